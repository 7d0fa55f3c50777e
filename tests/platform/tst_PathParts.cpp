/*
 * Checks, through a table of cases, how PathParts splits a path text into folder, name, last
 * component, stem and extension. It also checks that those parts are views into the caller's
 * string, not copies. Each row of parts_data goes through parts, which compares every accessor of
 * one PathParts, and the result of splitName, with the row's columns. ofName covers the separate
 * entry point that treats the whole text as one name, so a slash never starts a folder there.
 */
#include "platform/PathParts.h"

#include <QTest>

class TestPathParts : public QObject {
    Q_OBJECT

private slots:
    // Each row: a path and every part of it. "-" as the extension stands for none (hasExtension false).
    void parts_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("folderWithoutSlash");
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("dotEntry");
        QTest::addColumn<QString>("lastComponent");
        QTest::addColumn<QString>("stem");
        QTest::addColumn<QString>("extension");

        // The lambda keeps each case on one line in column order; the tag names the case in the
        // test output.
        auto row = [](const char *tag, const QString &path, const QString &folder, const QString &withoutSlash,
                       const QString &name, bool dotEntry, const QString &last, const QString &stem,
                       const QString &extension) {
            QTest::newRow(tag) << path << folder << withoutSlash << name << dotEntry << last << stem << extension;
        };
        // The folder keeps its trailing slash and folderWithoutSlash drops just that one
        // character, so "/a/b/" becomes "/a/b".
        row("folders", "/a/b/c.txt", "/a/b/", "/a/b", "c.txt", false, "c.txt", "c", "txt");
        row("relative", "a/c.txt", "a/", "a", "c.txt", false, "c.txt", "c", "txt");
        row("bare-name", "c.txt", "", "", "c.txt", false, "c.txt", "c", "txt");
        // For "/c.txt" the folder is "/" and dropping its one slash leaves the empty text, the
        // same as for the root.
        row("in-root", "/c.txt", "/", "", "c.txt", false, "c.txt", "c", "txt");
        // The root has an empty name, so it has neither stem nor extension, and hasExtension is
        // false.
        row("root", "/", "/", "", "", false, "", "", "-");
        row("empty", "", "", "", "", false, "", "", "-");
        // A path that ends in "/" names no file by its text; its last component is the folder's name.
        row("trailing-slash", "/a/b/", "/a/b/", "/a/b", "", false, "b", "", "-");
        // Only the final slash goes from folderWithoutSlash ("/a/.b//" gives "/a/.b/"), while
        // lastComponent skips every trailing slash to reach ".b"; stem and extension still come
        // from the empty name.
        row("trailing-slashes", "/a/.b//", "/a/.b//", "/a/.b/", "", false, ".b", "", "-");
        row("double-slash", "a//c", "a//", "a/", "c", false, "c", "c", "-");
        // A text of slashes alone has no component at all, so lastComponent is empty too.
        row("only-slashes", "//", "//", "/", "", false, "", "", "-");
        // The only dot of "." is its first character, so it has no extension and its stem is the
        // whole name.
        row("dot", "/a/.", "/a/", "/a", ".", true, ".", ".", "-");
        // The rule holds for a dot entry too: ".." is a stem "." and an empty extension.
        row("dot-dot", "..", "", "", "..", true, "..", ".", "");
        row("dot-dot-slash", "a/../", "a/../", "a/..", "", false, "..", "", "-");
        // In "..." the last dot is at index 2, which gives stem ".." and an empty but present
        // extension; three dots are not a dot entry.
        row("three-dots", "/...", "/", "", "...", false, "...", "..", "");
        // The extension rule: after the last "." that is not the name's first character.
        row("hidden-no-extension", "/a/.bashrc", "/a/", "/a", ".bashrc", false, ".bashrc", ".bashrc", "-");
        // The last dot of ".config.json" is at index 7, so the leading dot stays part of the stem.
        row("hidden-with-extension", ".config.json", "", "", ".config.json", false, ".config.json", ".config", "json");
        row("no-extension", "notes", "", "", "notes", false, "notes", "notes", "-");
        row("two-dots", "a.tar.gz", "", "", "a.tar.gz", false, "a.tar.gz", "a.tar", "gz");
        // A name ending in "." has an extension that is present but empty, which is why the table
        // needs "-" to mean none.
        row("empty-extension", "a.", "", "", "a.", false, "a.", "a", "");
        // Dots in the folder never count: the extension rule looks only at the name.
        row("dot-in-folder-only", "x.d/notes", "x.d/", "x.d", "notes", false, "notes", "notes", "-");
        // A backslash is an ordinary character, not a separator, so it stays inside the name and
        // the stem.
        row("backslash-ordinary", "/A/b\\c.t", "/A/", "/A", "b\\c.t", false, "b\\c.t", "b\\c", "t");
        // Spaces are not trimmed: in " . " the dot at index 1 gives stem " " and extension " ".
        row("spaces", "/a/ . ", "/a/", "/a", " . ", false, " . ", " ", " ");
    }
    void parts()
    {
        QFETCH(QString, path);
        QFETCH(QString, folder);
        QFETCH(QString, folderWithoutSlash);
        QFETCH(QString, name);
        QFETCH(bool, dotEntry);
        QFETCH(QString, lastComponent);
        QFETCH(QString, stem);
        QFETCH(QString, extension);

        const PathParts parts(path);
        // path() gives back the whole text it was built from.
        QCOMPARE(parts.path(), QStringView(path));
        QCOMPARE(parts.folder().toString(), folder);
        // hasFolder follows the folder text exactly, so even the root "/" has a folder.
        QCOMPARE(parts.hasFolder(), !folder.isEmpty());
        QCOMPARE(parts.folderWithoutSlash().toString(), folderWithoutSlash);
        QCOMPARE(parts.name().toString(), name);
        QCOMPARE(parts.isDotEntry(), dotEntry);
        // The static form, given the name text alone, must agree with the member for every row.
        QCOMPARE(PathParts::isDotEntry(name), dotEntry);
        QCOMPARE(parts.lastComponent().toString(), lastComponent);
        QCOMPARE(parts.stem().toString(), stem);
        QCOMPARE(parts.hasExtension(), extension != u"-");
        QCOMPARE(parts.extension().toString(), extension == u"-" ? QString() : extension);
        // splitName must give the same three answers as the separate accessors.
        const PathParts::NameSplit split = parts.splitName();
        QCOMPARE(split.stem.toString(), stem);
        QCOMPARE(split.hasExtension, extension != u"-");
        QCOMPARE(split.extension.toString(), extension == u"-" ? QString() : extension);

        // Views of the caller's text, never copies: folder and name make the path again.
        QCOMPARE(parts.folder().data(), path.constData());
        // The name must start right after the folder inside the same buffer.
        QCOMPARE(parts.name().data(), path.constData() + folder.size());
        // With the pointer checks, this proves that folder and name cover the whole path, with
        // nothing dropped and nothing overlapping.
        QCOMPARE(parts.folder().size() + parts.name().size(), path.size());
    }

    // A text that is a name alone keeps a "/" in its name: the extension rule sees the whole text.
    void ofName_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("stem");
        QTest::addColumn<QString>("extension"); // "-" for none
        QTest::newRow("plain") << "c.txt"
                               << "c"
                               << "txt";
        // With no folder split, the slash after the dot lands in the extension: "a.b/c" gives stem
        // "a" and extension "b/c".
        QTest::newRow("slash-after-dot") << "a.b/c"
                                         << "a"
                                         << "b/c";
        // In "a/.c" the dot at index 2 is not the first character, so it splits stem "a/" from
        // extension "c".
        QTest::newRow("slash-before-dot") << "a/.c"
                                          << "a/"
                                          << "c";
        // The only dot is the first character, so ".a/b" has no extension even though a slash
        // follows it.
        QTest::newRow("leading-dot") << ".a/b"
                                     << ".a/b"
                                     << "-";
        QTest::newRow("empty") << ""
                               << ""
                               << "-";
    }
    void ofName()
    {
        QFETCH(QString, name);
        QFETCH(QString, stem);
        QFETCH(QString, extension);
        // The parts view the fetched string, which stays alive for the rest of this function.
        const PathParts parts = PathParts::ofName(name);
        // Whatever slashes the text holds, ofName gives no folder.
        QVERIFY(!parts.hasFolder());
        QCOMPARE(parts.folder().toString(), QString());
        QCOMPARE(parts.name().toString(), name);
        QCOMPARE(parts.stem().toString(), stem);
        QCOMPARE(parts.hasExtension(), extension != u"-");
        QCOMPARE(parts.extension().toString(), extension == u"-" ? QString() : extension);
    }
};

// Runs the tests without a GUI application, since PathParts only works on text.
QTEST_GUILESS_MAIN(TestPathParts)
#include "tst_PathParts.moc"
