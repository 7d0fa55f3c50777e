#include "VelmoraProcess.h"

#include "engine/OperationCatalogue.h"
#include "testsupport/TestFiles.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

class TestCommandLine : public QObject {
    Q_OBJECT

    VelmoraProcess velmora;

private slots:
    void applyEachOperation_data();
    void applyEachOperation();
    void optionsAnywhere_data();
    void optionsAnywhere();
    void failuresAndExitStatus();
    void neverReplacesInRenameMode();
    void hiddenFilePassedOver();
    void copyTo();
    void copyOntoItselfIsUnchanged();
    void folders_data();
    void folders();
    void dryRunChangesNothing();
    void undo();
    void undoLeavesWhatTheRunDidNotRename_data();
    void undoLeavesWhatTheRunDidNotRename();
    void usageErrors_data();
    void usageErrors();
    void nameNotUtf8();
    void pathBeyondTheSystemLimit();
    void helpVersionAndList();
};

void TestCommandLine::applyEachOperation_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QStringList>("answers");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("newName");

    QTest::newRow("remove-spaces") << u"remove-spaces"_s << QStringList() << u"a b1 c.txt"_s << u"ab1c.txt"_s;
    QTest::newRow("replace-spaces") << u"replace-spaces"_s << QStringList{u"--with"_s, u"_"_s} << u"a b1 c.txt"_s
                                    << u"a_b1_c.txt"_s;
    QTest::newRow("remove-text") << u"remove-text"_s << QStringList{u"--text"_s, u"b1"_s} << u"a b1 c.txt"_s
                                 << u"a  c.txt"_s;
    QTest::newRow("remove-text/ignore-case")
        << u"remove-text"_s << QStringList{u"--text"_s, u"B1"_s, u"--ignore-case"_s} << u"a b1 c.txt"_s
        << u"a  c.txt"_s;
    QTest::newRow("remove-text/match-case")
        << u"remove-text"_s << QStringList{u"--text"_s, u"B1"_s} << u"a b1 c.txt"_s << u"a b1 c.txt"_s;
    QTest::newRow("replace-text") << u"replace-text"_s << QStringList{u"--text"_s, u"b1"_s, u"--with"_s, u"X"_s}
                                  << u"a b1 c.txt"_s << u"a X c.txt"_s;
    QTest::newRow("single-spaces") << u"single-spaces"_s << QStringList() << u"a  b   c.txt"_s << u"a b c.txt"_s;
    QTest::newRow("remove-letters") << u"remove-letters"_s << QStringList() << u"ab12.txt"_s << u"12."_s;
    QTest::newRow("replace-letters") << u"replace-letters"_s << QStringList{u"--with"_s, u"z"_s} << u"ab12.txt"_s
                                     << u"zz12.zzz"_s;
    QTest::newRow("remove-digits") << u"remove-digits"_s << QStringList() << u"ab12.txt"_s << u"ab.txt"_s;
    QTest::newRow("replace-digits") << u"replace-digits"_s << QStringList{u"--with"_s, u"#"_s} << u"ab12.txt"_s
                                    << u"ab##.txt"_s;
    QTest::newRow("remove-alphanumerics") << u"remove-alphanumerics"_s << QStringList() << u"ab-12.txt"_s << u"-."_s;
    QTest::newRow("replace-alphanumerics")
        << u"replace-alphanumerics"_s << QStringList{u"--with"_s, u"_"_s} << u"ab-12.txt"_s << u"__-__.___"_s;
    QTest::newRow("remove-non-alphanumerics")
        << u"remove-non-alphanumerics"_s << QStringList() << u"ab-12.txt"_s << u"ab12txt"_s;
    QTest::newRow("replace-non-alphanumerics")
        << u"replace-non-alphanumerics"_s << QStringList{u"--with"_s, u"_"_s} << u"ab-12.txt"_s << u"ab_12_txt"_s;
    QTest::newRow("remove-after-text") << u"remove-after-text"_s << QStringList{u"--text"_s, u"-"_s} << u"a-b-c"_s
                                       << u"a-"_s;
    QTest::newRow("replace-after-text") << u"replace-after-text"_s
                                        << QStringList{u"--text"_s, u"-"_s, u"--with"_s, u"X"_s} << u"a-b-c"_s
                                        << u"a-X"_s;
    QTest::newRow("remove-before-text") << u"remove-before-text"_s << QStringList{u"--text"_s, u"-"_s} << u"a-b-c"_s
                                        << u"-b-c"_s;
    QTest::newRow("replace-before-text") << u"replace-before-text"_s
                                         << QStringList{u"--text"_s, u"-"_s, u"--with"_s, u"X"_s} << u"a-b-c"_s
                                         << u"X-b-c"_s;
    QTest::newRow("remove-first") << u"remove-first"_s << QStringList{u"--count"_s, u"2"_s} << u"abcdef"_s << u"cdef"_s;
    QTest::newRow("remove-first/half-to-even")
        << u"remove-first"_s << QStringList{u"--count"_s, u"2.5"_s} << u"abcdef"_s << u"cdef"_s;
    QTest::newRow("remove-last") << u"remove-last"_s << QStringList{u"--count"_s, u"2"_s} << u"abcdef"_s << u"abcd"_s;
    QTest::newRow("remove-after-position")
        << u"remove-after-position"_s << QStringList{u"--count"_s, u"2"_s} << u"abcdef"_s << u"ab"_s;
    QTest::newRow("remove-before-position")
        << u"remove-before-position"_s << QStringList{u"--count"_s, u"2"_s} << u"abcdef"_s << u"cdef"_s;
    QTest::newRow("remove-leading-spaces")
        << u"remove-leading-spaces"_s << QStringList() << u"  ab.txt"_s << u"ab.txt"_s;
    QTest::newRow("remove-trailing-spaces")
        << u"remove-trailing-spaces"_s << QStringList() << u"ab.txt  "_s << u"ab.txt"_s;
}

void TestCommandLine::applyEachOperation()
{
    QFETCH(QString, key);
    QFETCH(QStringList, answers);
    QFETCH(QString, name);
    QFETCH(QString, newName);

    QTemporaryDir folder;
    const QString path = TestFiles::write(folder.path() + u'/' + name, "content");
    const auto result = velmora.run(QStringList{u"--apply"_s, key} + answers + QStringList{path});
    QCOMPARE(result.exitCode, 0);
    QCOMPARE(TestFiles::names(folder.path()), QStringList{newName});
    QCOMPARE(TestFiles::read(folder.path() + u'/' + newName), QByteArray("content"));
    // Only a file whose name changed gets a line.
    const QStringList expected
        = newName == name ? QStringList() : QStringList{path + u" -> "_s + folder.path() + u'/' + newName};
    QCOMPARE(result.outLines(), expected);
}

void TestCommandLine::optionsAnywhere_data()
{
    QTest::addColumn<QStringList>("arguments"); // "@" stands for the file's path
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QString>("newName");

    QTest::newRow("options-first") << QStringList{u"--apply"_s, u"remove-spaces"_s, u"@"_s} << u"a b"_s << u"ab"_s;
    QTest::newRow("options-after-path") << QStringList{u"@"_s, u"--apply"_s, u"remove-spaces"_s} << u"a b"_s << u"ab"_s;
    QTest::newRow("equals-form") << QStringList{u"--apply=replace-spaces"_s, u"--with=+"_s, u"@"_s} << u"a b"_s
                                 << u"a+b"_s;
    QTest::newRow("double-dash-ends-options")
        << QStringList{u"--apply"_s, u"remove-spaces"_s, u"--"_s, u"@"_s} << u"--apply x"_s << u"--applyx"_s;
    QTest::newRow("answer-looks-like-option")
        << QStringList{u"--apply"_s, u"replace-spaces"_s, u"--with"_s, u"--"_s, u"@"_s} << u"a b"_s << u"a--b"_s;
}

void TestCommandLine::optionsAnywhere()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, fileName);
    QFETCH(QString, newName);

    QTemporaryDir folder;
    TestFiles::write(folder.path() + u'/' + fileName);
    // The path is given relative to the working folder, as a user types it.
    arguments.replace(arguments.indexOf(u"@"_s), fileName);
    const auto result = velmora.run(arguments, folder.path());
    QCOMPARE(result.exitCode, 0);
    QCOMPARE(TestFiles::names(folder.path()), QStringList{newName});
}

void TestCommandLine::failuresAndExitStatus()
{
    QTemporaryDir folder;
    const QString spaced = TestFiles::write(folder.path() + u"/a b.txt"_s);
    const QString letters = TestFiles::write(folder.path() + u"/abc"_s);
    const QString digits = TestFiles::write(folder.path() + u"/1 2.txt"_s);

    const auto result = velmora.run({u"--apply"_s, u"remove-letters"_s, spaced, letters, digits});
    // 'abc' has nothing left: the window's own report, and the others are still handled.
    QCOMPARE(result.exitCode, 1);
    QVERIFY2(result.err.contains(u"Cannot shorten "_s + letters), qPrintable(result.err));
    QCOMPARE(TestFiles::names(folder.path()), (QStringList{u" ."_s, u"1 2."_s, u"abc"_s}));
    QCOMPARE(result.outLines(),
        (QStringList{spaced + u" -> "_s + folder.path() + u"/ ."_s, digits + u" -> "_s + folder.path() + u"/1 2."_s}));
    QVERIFY2(!result.err.trimmed().isEmpty(), "a summary line");

    // A number that reads but fails every file, as the window's run fails them.
    const auto negative = velmora.run({u"--apply"_s, u"remove-first"_s, u"--count"_s, u"-1"_s, letters});
    QCOMPARE(negative.exitCode, 1);
    QVERIFY2(negative.err.contains(u"Cannot shorten "_s + letters), qPrintable(negative.err));
    QCOMPARE(TestFiles::names(folder.path()), (QStringList{u" ."_s, u"1 2."_s, u"abc"_s}));
}

void TestCommandLine::neverReplacesInRenameMode()
{
    QTemporaryDir folder;
    const QString first = TestFiles::write(folder.path() + u"/a b"_s, "first");
    const QString second = TestFiles::write(folder.path() + u"/a  b"_s, "second");

    const auto result = velmora.run({u"--apply"_s, u"remove-spaces"_s, first, second});
    QCOMPARE(result.exitCode, 1);
    QCOMPARE(TestFiles::read(folder.path() + u"/ab"_s), QByteArray("first"));
    QCOMPARE(TestFiles::read(second), QByteArray("second"));
    QVERIFY2(result.err.contains(second), qPrintable(result.err));
    QCOMPARE(result.outLines(), QStringList{first + u" -> "_s + folder.path() + u"/ab"_s});
}

void TestCommandLine::hiddenFilePassedOver()
{
    QTemporaryDir folder;
    const QString hidden = TestFiles::write(folder.path() + u"/.a b"_s);
    const QString plain = TestFiles::write(folder.path() + u"/c d"_s);

    // Passed over by the run's rules, without a complaint: that is no failure.
    const auto result = velmora.run({u"--apply"_s, u"remove-spaces"_s, hidden, plain});
    QCOMPARE(result.exitCode, 0);
    QCOMPARE(TestFiles::names(folder.path()), (QStringList{u".a b"_s, u"cd"_s}));
    QCOMPARE(result.outLines(), QStringList{plain + u" -> "_s + folder.path() + u"/cd"_s});
    QVERIFY2(result.err.contains(u"1 file renamed, 1 passed over, 0 failed"_s), qPrintable(result.err));
}

void TestCommandLine::copyTo()
{
    QTemporaryDir folder;
    QTemporaryDir output;
    const QString source = TestFiles::write(folder.path() + u"/a b.txt"_s, "new");
    TestFiles::write(output.path() + u"/ab.txt"_s, "old");

    const auto result = velmora.run({u"--copy-to"_s, output.path(), u"--apply"_s, u"remove-spaces"_s, source});
    QCOMPARE(result.exitCode, 0);
    QCOMPARE(TestFiles::names(folder.path()), QStringList{u"a b.txt"_s});
    QCOMPARE(TestFiles::read(output.path() + u"/ab.txt"_s), QByteArray("new"));
    QCOMPARE(result.outLines(), QStringList{source + u" -> "_s + output.path() + u"/ab.txt"_s});
}

void TestCommandLine::copyOntoItselfIsUnchanged()
{
    QTemporaryDir folder;
    const QString file = TestFiles::write(folder.path() + u"/ab.txt"_s, "mine");

    // The new name is the old one, in the file's own folder: the dry run and the run agree on "unchanged".
    const auto dry
        = velmora.run({u"--dry-run"_s, u"--copy-to"_s, folder.path(), u"--apply"_s, u"remove-spaces"_s, file});
    QVERIFY2(dry.out.contains(u"\tunchanged"_s), qPrintable(dry.out));
    const auto result = velmora.run({u"--copy-to"_s, folder.path(), u"--apply"_s, u"remove-spaces"_s, file});
    QCOMPARE(result.exitCode, 0);
    QVERIFY2(result.err.contains(u"0 files copied, 1 unchanged, 0 failed"_s), qPrintable(result.err));
    QCOMPARE(TestFiles::names(folder.path()), QStringList{u"ab.txt"_s});
    QCOMPARE(TestFiles::read(file), QByteArray("mine"));
}

void TestCommandLine::folders_data()
{
    QTest::addColumn<QStringList>("extension");
    QTest::addColumn<QStringList>("after");

    // As a dropped folder: every admitted file of the tree; "~" names and folders themselves stay.
    QTest::newRow("every-file") << QStringList()
                                << QStringList{u"a.doc"_s, u"b.txt"_s, u"sub"_s, u"sub/c.txt"_s, u"~d e.txt"_s};
    QTest::newRow("one-extension") << QStringList{u"--extension"_s, u"txt"_s}
                                   << QStringList{u"a .doc"_s, u"b.txt"_s, u"sub"_s, u"sub/c.txt"_s, u"~d e.txt"_s};
}

void TestCommandLine::folders()
{
    QFETCH(QStringList, extension);
    QFETCH(QStringList, after);

    QTemporaryDir folder;
    TestFiles::write(folder.path() + u"/a .doc"_s);
    TestFiles::write(folder.path() + u"/b .txt"_s);
    TestFiles::write(folder.path() + u"/sub/c .txt"_s);
    TestFiles::write(folder.path() + u"/~d e.txt"_s);

    const auto result = velmora.run(QStringList{u"--apply"_s, u"remove-spaces"_s, folder.path()} + extension);
    QCOMPARE(result.exitCode, 0);
    QCOMPARE(TestFiles::treePaths(folder.path()), after);
}

void TestCommandLine::dryRunChangesNothing()
{
    const VelmoraProcess velmora; // no journal of an earlier run
    QTemporaryDir folder;
    const QString first = TestFiles::write(folder.path() + u"/a b"_s);
    const QString second = TestFiles::write(folder.path() + u"/a  b"_s);
    const QString letters = TestFiles::write(folder.path() + u"/abc"_s);
    const auto before = TestFiles::snapshot(folder.path());

    const auto result = velmora.run({u"--dry-run"_s, u"--apply"_s, u"remove-spaces"_s, first, second, letters});
    QCOMPARE(TestFiles::snapshot(folder.path()), before);
    QCOMPARE(result.exitCode, 0);
    // One line per entry: current name, new name, what would happen; the two entries that meet at one
    // name are both marked.
    const QStringList lines = result.outLines();
    QVERIFY2(lines.size() >= 3, qPrintable(result.out));
    const auto lineOf = [&](const QString &path) {
        for (const QString &line : lines) {
            if (line.startsWith(path + u'\t'))
                return line;
        }
        return QString();
    };
    QVERIFY2(lineOf(first).contains(u"\tab\t"_s), qPrintable(result.out));
    QVERIFY2(lineOf(second).contains(u"\tab\t"_s), qPrintable(result.out));
    QVERIFY2(lineOf(first).contains(u"conflict"_s, Qt::CaseInsensitive), qPrintable(result.out));
    QVERIFY2(lineOf(second).contains(u"conflict"_s, Qt::CaseInsensitive), qPrintable(result.out));
    QVERIFY2(!lineOf(letters).isEmpty(), qPrintable(result.out));
    // Nothing happened, so there is nothing to undo.
    QCOMPARE(TestFiles::treePaths(velmora.stateFolder()).filter(u".journal"_s), QStringList());
}

void TestCommandLine::undo()
{
    const VelmoraProcess velmora; // no journal of an earlier run
    QTemporaryDir folder;
    const QString first = TestFiles::write(folder.path() + u"/a b.txt"_s, "1");
    const QString second = TestFiles::write(folder.path() + u"/c d.txt"_s, "2");
    const auto before = TestFiles::snapshot(folder.path());

    QCOMPARE(velmora.run({u"--apply"_s, u"remove-spaces"_s, first, second}).exitCode, 0);
    QCOMPARE(TestFiles::names(folder.path()), (QStringList{u"ab.txt"_s, u"cd.txt"_s}));

    const auto undone = velmora.run({u"--undo"_s});
    QCOMPARE(undone.exitCode, 0);
    QCOMPARE(TestFiles::snapshot(folder.path()), before);

    // That run is undone; nothing older is left to undo.
    const auto again = velmora.run({u"--undo"_s});
    QCOMPARE(again.exitCode, 1);
    QVERIFY(!again.err.isEmpty());
    QCOMPARE(TestFiles::snapshot(folder.path()), before);
}

void TestCommandLine::undoLeavesWhatTheRunDidNotRename_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<QString>("reason");
    // The renamed file moved on, and a new file took its name.
    QTest::newRow("file-replaced") << u"file"_s << u"it is not the file the run renamed"_s;
    // The folder moved on, and a link to another folder took its name.
    QTest::newRow("folder-replaced-by-link") << u"folder"_s << u"its folder is not the one the run renamed it in"_s;
}

void TestCommandLine::undoLeavesWhatTheRunDidNotRename()
{
    QFETCH(QString, change);
    QFETCH(QString, reason);
    const VelmoraProcess velmora;
    QTemporaryDir folder;
    const QString w = folder.path() + u"/w"_s;
    TestFiles::write(w + u"/a b.txt"_s, "A");
    QCOMPARE(velmora.run({u"--apply"_s, u"remove-spaces"_s, w + u"/a b.txt"_s}).exitCode, 0);
    QCOMPARE(TestFiles::names(w), QStringList{u"ab.txt"_s});

    QString watched; // the folder the undo must leave as it is
    if (change == u"file") {
        QVERIFY(QFile::rename(w + u"/ab.txt"_s, w + u"/final.txt"_s));
        TestFiles::write(w + u"/ab.txt"_s, "IMPORTANT");
        watched = w;
    } else {
        QVERIFY(QDir(folder.path()).rename(u"w"_s, u"w-moved"_s));
        watched = folder.path() + u"/other"_s;
        TestFiles::write(watched + u"/ab.txt"_s, "IMPORTANT");
        TestFiles::makeLink(watched, w);
    }
    const auto before = TestFiles::snapshot(watched);

    const auto undone = velmora.run({u"--undo"_s});
    QVERIFY2(undone.err.contains(reason), qPrintable(undone.err));
    QVERIFY(undone.exitCode != 0);
    QCOMPARE(TestFiles::snapshot(watched), before);
    QCOMPARE(TestFiles::read(watched + u"/ab.txt"_s), QByteArray("IMPORTANT"));
    QCOMPARE(TestFiles::read(folder.path() + (change == u"file" ? u"/w/final.txt"_s : u"/w-moved/ab.txt"_s)),
        QByteArray("A"));
}

void TestCommandLine::usageErrors_data()
{
    QTest::addColumn<QStringList>("arguments"); // "@" stands for the file "a b", "#" for the folder
    QTest::addColumn<QString>("message");

    QTest::newRow("unknown-key") << QStringList{u"--apply"_s, u"remove-everything"_s, u"@"_s}
                                 << u"unknown operation 'remove-everything'"_s;
    QTest::newRow("key-in-other-case") << QStringList{u"--apply"_s, u"Remove-Spaces"_s, u"@"_s}
                                       << u"unknown operation"_s;
    QTest::newRow("unknown-option") << QStringList{u"--apply"_s, u"remove-spaces"_s, u"--force"_s, u"@"_s}
                                    << u"force"_s;
    QTest::newRow("missing-replacement") << QStringList{u"--apply"_s, u"replace-spaces"_s, u"@"_s}
                                         << u"replace-spaces needs --with"_s;
    QTest::newRow("missing-text") << QStringList{u"--apply"_s, u"replace-text"_s, u"--with"_s, u"x"_s, u"@"_s}
                                  << u"replace-text needs --text"_s;
    QTest::newRow("missing-count") << QStringList{u"--apply"_s, u"remove-first"_s, u"@"_s}
                                   << u"remove-first needs --count"_s;
    QTest::newRow("empty-replacement") << QStringList{u"--apply"_s, u"replace-spaces"_s, u"--with="_s, u"@"_s}
                                       << u"--with must not be empty"_s;
    QTest::newRow("not-a-number") << QStringList{u"--apply"_s, u"remove-first"_s, u"--count"_s, u"12abc"_s, u"@"_s}
                                  << u"'12abc' is not a number"_s;
    QTest::newRow("number-out-of-range") << QStringList{u"--apply"_s, u"remove-first"_s, u"--count"_s, u"40000"_s,
        u"@"_s} << u"40000"_s;
    QTest::newRow("answer-not-asked") << QStringList{u"--apply"_s, u"remove-spaces"_s, u"--with"_s, u"x"_s, u"@"_s}
                                      << u"remove-spaces takes no --with"_s;
    QTest::newRow("path-twice") << QStringList{u"--apply"_s, u"remove-spaces"_s, u"@"_s, u"#/./a b"_s}
                                << u"given more than once"_s;
    QTest::newRow("folder-twice") << QStringList{u"--apply"_s, u"remove-spaces"_s, u"#"_s, u"#/"_s}
                                  << u"given more than once"_s;
    QTest::newRow("missing-path") << QStringList{u"--apply"_s, u"remove-spaces"_s, u"@"_s, u"#/nothing"_s}
                                  << u"no such file or folder"_s;
    QTest::newRow("no-paths") << QStringList{u"--apply"_s, u"remove-spaces"_s} << u"no files given"_s;
    QTest::newRow("copy-to-missing-folder") << QStringList{u"--apply"_s, u"remove-spaces"_s, u"--copy-to"_s,
        u"#/nothing"_s, u"@"_s} << u"Folder does not exist."_s;
    QTest::newRow("dry-run-alone") << QStringList{u"--dry-run"_s, u"@"_s} << u"--dry-run needs --apply"_s;
    QTest::newRow("answer-without-apply") << QStringList{u"--with"_s, u"x"_s, u"@"_s} << u"needs --apply"_s;
    QTest::newRow("undo-with-paths") << QStringList{u"--undo"_s, u"@"_s} << u"--undo takes no paths"_s;
    QTest::newRow("two-commands") << QStringList{u"--undo"_s, u"--apply"_s, u"remove-spaces"_s, u"@"_s}
                                  << u"one at a time"_s;
}

void TestCommandLine::usageErrors()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, message);

    QTemporaryDir folder;
    const QString file = TestFiles::write(folder.path() + u"/a b"_s);
    for (QString &argument : arguments) {
        if (argument == u"@"_s)
            argument = file;
        else
            argument.replace(u"#"_s, folder.path());
    }
    const auto before = TestFiles::snapshot(folder.path());
    const auto result = velmora.run(arguments);
    QCOMPARE(result.exitCode, 2);
    QVERIFY2(result.err.contains(message), qPrintable(result.err));
    QVERIFY(result.out.isEmpty());
    QCOMPARE(TestFiles::snapshot(folder.path()), before);
}

void TestCommandLine::pathBeyondTheSystemLimit()
{
    // A file named by a relative path well within the system's limit, from a working folder whose own
    // path is too, while the two together exceed it: the system cannot take the absolute path.
    QTemporaryDir folder;
    const QByteArray component(200, 'd');
    QString working = folder.path();
    for (int i = 0; i < 12; ++i) {
        working += u'/' + QString::fromLatin1(component);
        QVERIFY(QDir().mkdir(working));
    }
    std::vector<int> levels{::open(QFile::encodeName(working).constData(), O_RDONLY | O_DIRECTORY)};
    QString relative;
    for (int i = 0; i < 10; ++i) {
        QCOMPARE(::mkdirat(levels.back(), component.constData(), 0700), 0);
        levels.push_back(::openat(levels.back(), component.constData(), O_RDONLY | O_DIRECTORY));
        QVERIFY(levels.back() >= 0);
        relative += QString::fromLatin1(component) + u'/';
    }
    const int file = ::openat(levels.back(), "a b", O_CREAT | O_WRONLY, 0600);
    QVERIFY(file >= 0);
    ::close(file);
    relative += u"a b"_s;
    QVERIFY(working.size() + 1 + relative.size() > PATH_MAX);

    const auto result = velmora.run({u"--apply"_s, u"remove-spaces"_s, relative}, working);

    // The folders are too deep for a removal by path: each goes from the one holding it.
    ::unlinkat(levels.back(), "a b", 0);
    for (std::size_t i = levels.size() - 1; i > 0; --i) {
        ::close(levels[i]);
        ::unlinkat(levels[i - 1], component.constData(), AT_REMOVEDIR);
    }
    ::close(levels.front());

    QCOMPARE(result.exitCode, 2);
    // The program runs in the C locale (VelmoraProcess), so the system's words are its English ones.
    QVERIFY2(result.err.contains(u"': File name too long\n"_s), qPrintable(result.err.right(200)));
}

void TestCommandLine::nameNotUtf8()
{
    QTemporaryDir folder;
    const QString valid = TestFiles::write(folder.path() + u"/a b"_s);
    const QByteArray invalid = QFile::encodeName(folder.path()) + "/caf\xE9 x";
    // Made through the raw bytes: no QString can hold the name.
    const int fd = ::open(invalid.constData(), O_WRONLY | O_CREAT | O_EXCL, 0644);
    QVERIFY(fd >= 0);
    ::close(fd);
    const auto before = TestFiles::snapshot(folder.path());
    const auto result = velmora.runBytes({"--apply", "remove-spaces", QFile::encodeName(valid), invalid});
    QCOMPARE(result.exitCode, 2);
    QVERIFY2(result.err.contains(u"caf\\xE9 x"_s), qPrintable(result.err));
    QVERIFY2(result.err.contains(u"not valid UTF-8"_s), qPrintable(result.err));
    QCOMPARE(TestFiles::snapshot(folder.path()), before);
    // QTemporaryDir cannot name it to remove it.
    QCOMPARE(::unlink(invalid.constData()), 0);
}

void TestCommandLine::helpVersionAndList()
{
    const auto help = velmora.run({u"--help"_s});
    QCOMPARE(help.exitCode, 0);
    QVERIFY(help.out.contains(u"--apply"_s));
    QVERIFY(help.err.isEmpty());

    const auto version = velmora.run({u"--version"_s});
    QCOMPARE(version.exitCode, 0);
    QVERIFY2(version.out.startsWith(u"velmora "_s), qPrintable(version.out));

    const auto list = velmora.run({u"--list-operations"_s});
    QCOMPARE(list.exitCode, 0);
    const QStringList lines = list.outLines();
    QCOMPARE(lines.size(), OperationCatalogue().size());
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const CatalogueEntry &entry = OperationCatalogue().at(i);
        QVERIFY2(lines[i].startsWith(entry.key + u' '), qPrintable(lines[i]));
        QVERIFY2(lines[i].contains(entry.text), qPrintable(lines[i]));
        QCOMPARE(lines[i].contains(u"--with TEXT"_s), AsksForReplacement(entry.text));
        QCOMPARE(lines[i].contains(u"--text TEXT"_s), AsksForUserText(entry.text));
        QCOMPARE(lines[i].contains(u"--count N"_s), AsksForNumber(entry.text));
    }
}

QTEST_GUILESS_MAIN(TestCommandLine)
#include "tst_CommandLine.moc"
