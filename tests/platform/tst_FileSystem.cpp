/*
 * Tests the platform file layer: file attributes, renames that refuse to overwrite (by path or
 * through a held folder), copies that replace a destination, how modes and owners carry over,
 * cleanup after termination signals, a full disk, name rules and folder listing. Each test builds
 * a fresh tree in a QTemporaryDir with the TestFiles helpers, calls FileSystem, and compares the
 * result with snapshots of the tree taken before and after. Every copy test drives both
 * copyReplacing and detail::copyReplacingThroughNamedFile. The copy table also requires checkCopy
 * to predict the outcome and the exact problem without touching the tree.
 */
#include "platform/FileCopy.h"
#include "platform/FileSystem.h"
#include "platform/FolderReader.h"

#include "testsupport/TestFiles.h"

#include <QDir>
#include <QFile>
#include <QMap>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <clocale>
#include <csignal>

#include <sys/stat.h>
#include <unistd.h>

class TestFileSystem : public QObject {
    Q_OBJECT

private slots:
    // Runs once before every test function, so each description() and qt_error_string comparison
    // below sees the same message language.
    void initTestCase()
    {
        // The descriptions compared below are the system's English ones.
        std::setlocale(LC_MESSAGES, "C");
    }

    // appendNative gives exactly the bytes every file operation passes, also for broken UTF-16.
    void appendNativeMatchesEncodeName_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("ascii") << QStringLiteral("/a/my file.txt");
        QTest::newRow("accents") << QStringLiteral("/a/caf\u00e9 \u00fc.txt");
        // A well-formed surrogate pair, then unpaired halves inside, at the end and alone. The
        // expected bytes are whatever QFile::encodeName makes of each, so appendNative is held to
        // exactly that result.
        QTest::newRow("pair") << QStringLiteral("/a/") + QChar(0xD83D) + QChar(0xDE00);
        QTest::newRow("lone-high-inside") << QStringLiteral("/a/b") + QChar(0xD800) + QStringLiteral("c");
        QTest::newRow("lone-high-at-end") << QStringLiteral("/a/b") + QChar(0xD800);
        QTest::newRow("lone-low") << QStringLiteral("/a/") + QChar(0xDC00) + QStringLiteral("x");
    }
    void appendNativeMatchesEncodeName()
    {
        QFETCH(QString, text);
        // The prefix shows that appendNative adds to the buffer rather than replacing it.
        QByteArray out("prefix");
        FileSystem::appendNative(out, text);
        QCOMPARE(out, "prefix" + QFile::encodeName(text));
    }

    void attributes_data()
    {
        QTest::addColumn<QString>("path"); // relative to a folder prepared below; "" stays empty
        QTest::addColumn<int>("expected");
        // As the rows build them: a regular file is 32 and a folder 16, read-only adds 1 and a dot
        // name adds 2. A link adds 1024 to what its target gives, a fifo is 0, and a path that
        // cannot be looked up is -1.
        QTest::newRow("file") << "file.txt" << 32;
        QTest::newRow("file/read-only") << "ro.txt" << 33;
        QTest::newRow("dotfile") << ".dot" << 34;
        QTest::newRow("dotfile/read-only") << ".rodot" << 35;
        QTest::newRow("folder") << "folder" << 16;
        QTest::newRow("folder/trailing-separator") << "folder/" << 16;
        QTest::newRow("folder/hidden") << ".folder" << 18;
        QTest::newRow("folder/hidden-trailing-separator") << ".folder//" << 18;
        // Mode 0555 removes the write bits from the folder, so it gains the read-only 1 just as a
        // file does.
        QTest::newRow("folder/read-only") << "rofolder" << 17;
        // The name ends in ".", but a dot entry does not count as hidden, so this stays a plain
        // folder.
        QTest::newRow("folder/dot-entry-not-hidden") << "folder/." << 16;
        QTest::newRow("link/to-file") << "link-file" << 1024 + 32;
        // Read-only is taken from the target: link-ro leads to ro.txt, which has mode 0444.
        QTest::newRow("link/to-read-only-file") << "link-ro" << 1024 + 32 + 1;
        QTest::newRow("link/to-folder") << "link-folder" << 1024 + 16;
        // Hidden comes from the link's own name, so this link to a plainly named file gains 2,
        // while link-dot (a plain name leading to .dot) does not.
        QTest::newRow("link/hidden-name") << ".link-file" << 1024 + 32 + 2;
        QTest::newRow("link/to-dotfile-not-hidden") << "link-dot" << 1024 + 32;
        // With no target to follow, only the link's own 1024 is left.
        QTest::newRow("link/dangling") << "link-dead" << 1024;
        QTest::newRow("fifo") << "fifo" << 0;
        QTest::newRow("missing") << "missing.txt" << -1;
        QTest::newRow("empty") << "" << -1;
        // A NUL inside the name cannot be passed to the system, so it fails like a missing file.
        QTest::newRow("nul-inside") << QStringLiteral("folder") + QChar(u'\0') + QStringLiteral("x") << -1;
    }
    void attributes()
    {
        QFETCH(QString, path);
        QFETCH(int, expected);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString base = dir.path() + u'/';
        TestFiles::write(base + "file.txt", "f");
        // write returns the path it wrote, so setMode can be chained onto it.
        TestFiles::setMode(TestFiles::write(base + "ro.txt", "r"), 0444);
        TestFiles::write(base + ".dot", "d");
        TestFiles::setMode(TestFiles::write(base + ".rodot", "d"), 0400);
        QVERIFY(QDir().mkpath(base + "folder"));
        QVERIFY(QDir().mkpath(base + ".folder"));
        QVERIFY(QDir().mkpath(base + "rofolder"));
        TestFiles::setMode(base + "rofolder", 0555);
        TestFiles::makeLink(base + "file.txt", base + "link-file");
        // A relative target resolves against the link's folder, which here is base.
        TestFiles::makeLink("ro.txt", base + "link-ro");
        TestFiles::makeLink(base + "folder", base + "link-folder");
        TestFiles::makeLink("file.txt", base + ".link-file");
        TestFiles::makeLink(".dot", base + "link-dot");
        TestFiles::makeLink("gone.txt", base + "link-dead");
        TestFiles::makeFifo(base + "fifo");

        // An empty row is passed as empty; joined to base it would name the prepared folder itself
        // and give 16.
        QCOMPARE(FileSystem::attributes(path.isEmpty() ? path : base + path), expected);
    }

    void renameNoReplace_data()
    {
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        QTest::addColumn<bool>("succeeds");
        QTest::addColumn<QString>("description"); // expected on failure
        QTest::addColumn<QStringList>("expectedNames"); // the folder afterwards, sorted
        QTest::addColumn<QString>("movedTo"); // where a.txt's content ends up

        // The sorted tree as prepared, expected by every row whose rename must change nothing.
        const QStringList untouched{"a.txt", "b.txt", "hard.txt", "link.txt", "sub"};
        QTest::newRow("new-name") << "a.txt"
                                  << "c.txt" << true << QString()
                                  << QStringList{"b.txt", "c.txt", "hard.txt", "link.txt", "sub"} << "c.txt";
        QTest::newRow("target-exists") << "a.txt"
                                       << "b.txt" << false << "File exists" << untouched << "a.txt";
        // hard.txt is a second name for b.txt, so the rename is refused even though a different
        // file holds that name.
        QTest::newRow("target-is-hard-link") << "a.txt"
                                             << "hard.txt" << false << "File exists" << untouched << "a.txt";
        QTest::newRow("target-is-folder") << "a.txt"
                                          << "sub" << false << "File exists" << untouched << "a.txt";
        QTest::newRow("same-path") << "a.txt"
                                   << "a.txt" << true << QString() << untouched << "a.txt";
        // base already ends in "/", so this row names a.txt as base plus "/a.txt", with a doubled
        // separator.
        QTest::newRow("same-path/doubled-separator") << "a.txt"
                                                     << "/a.txt" << true << QString() << untouched << "a.txt";
        // sub/../a.txt resolves back to a.txt, so spellings that lead to the same entry are
        // accepted and leave it in place.
        QTest::newRow("same-path/dot-segments") << "a.txt"
                                                << "sub/../a.txt" << true << QString() << untouched << "a.txt";
        QTest::newRow("into-sub-folder") << "a.txt"
                                         << "sub/a.txt" << true << QString()
                                         << QStringList{"b.txt", "hard.txt", "link.txt", "sub", "sub/a.txt"}
                                         << "sub/a.txt";
        QTest::newRow("into-missing-folder")
            << "a.txt"
            << "none/a.txt" << false << "No such file or directory" << untouched << "a.txt";
        QTest::newRow("missing-source") << "gone.txt"
                                        << "c.txt" << false << "No such file or directory" << untouched << "a.txt";
        // Even when both names are the same, the source must exist, so a same-name rename is not
        // reported as done without checking.
        QTest::newRow("missing-source/same-path")
            << "gone.txt"
            << "gone.txt" << false << "No such file or directory" << untouched << "a.txt";
        // Renaming a link moves the link itself; checkRenameNoReplace then confirms that it still
        // points at b.txt.
        QTest::newRow("link/renamed-itself")
            << "link.txt"
            << "link2.txt" << true << QString() << QStringList{"a.txt", "b.txt", "hard.txt", "link2.txt", "sub"}
            << "a.txt";
        QTest::newRow("folder") << "sub"
                                << "sub2" << true << QString()
                                << QStringList{"a.txt", "b.txt", "hard.txt", "link.txt", "sub2"} << "a.txt";
    }
    void renameNoReplace() { checkRenameNoReplace(false); }

    // The same renames between two names of a folder held open.
    void renameNoReplaceInHeldFolder_data() { renameNoReplace_data(); }
    // The held variant skips every row whose names contain "/", since it renames only within one
    // folder.
    void renameNoReplaceInHeldFolder() { checkRenameNoReplace(true); }

    // A held folder stays the folder it was: moved meanwhile, its files are renamed where it went. A name
    // the system cannot take is refused as by path.
    void heldFolderFollowsTheFolder()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString base = dir.path() + u'/';
        QVERIFY(QDir().mkpath(base + "before"));
        TestFiles::write(base + "before/a b", "content");
        // The folder is opened by its old name before it is moved.
        FileSystem::OpenFolder folder(base + "before/");
        QVERIFY(folder.isOpen());
        QVERIFY(QDir(base).rename("before", "after"));
        // The path base + "before" no longer exists here, so this rename can work only through the
        // handle opened above.
        QVERIFY(folder.renameNoReplace(u"a b", u"ab").ok());
        QCOMPARE(TestFiles::treePaths(dir.path()), (QStringList{"after", "after/ab"}));

        // QStringLiteral keeps the embedded NUL in the string's length, so the full
        // three-character name reaches renameNoReplace instead of being cut to "a".
        FileSystem::SystemStatus refused = folder.renameNoReplace(u"ab", QStringLiteral("a\0b"));
        QVERIFY(!refused.ok());
        QCOMPARE(refused.description(), QStringLiteral("Invalid argument"));
        // An empty target name is refused with the system's "missing entry" description, not
        // "invalid argument".
        refused = folder.renameNoReplace(u"ab", u"");
        QVERIFY(!refused.ok());
        QCOMPARE(refused.description(), QStringLiteral("No such file or directory"));
        // The old path is now gone, so the folder cannot be opened under it again.
        QVERIFY(!FileSystem::OpenFolder(base + "before/").isOpen());
    }

    // A folder opened without following a link refuses a link in its place, even written with a
    // trailing separator; followed, the link leads to its folder. The identities are the system's: the
    // folder's own, and each entry's own (a link's, not its file's).
    void openFolderIdentities()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString base = dir.path() + u'/';
        TestFiles::write(base + "real/a", "content");
        TestFiles::makeLink(base + "real/a", base + "real/l");
        TestFiles::makeLink(base + "real", base + "link");

        // False means a link in the folder's place is not followed.
        FileSystem::OpenFolder folder(base + "real/", false);
        QVERIFY(folder.isOpen());
        const FileSystem::Identity real = FileSystem::identity(base + "real");
        QVERIFY(real.isFolder);
        QVERIFY(FileSystem::sameNode(folder.identity(), real));
        QVERIFY(FileSystem::sameNode(folder.entry(u"a"), FileSystem::identity(base + "real/a")));
        // entry() gives the link's own identity, which matches identity() of the same path; so
        // identity() does not follow the last link either.
        const FileSystem::Identity link = folder.entry(u"l");
        QVERIFY(link.isLink);
        QVERIFY(FileSystem::sameNode(link, FileSystem::identity(base + "real/l")));
        // Neither a missing name nor an empty one is reported as an existing entry.
        QVERIFY(!folder.entry(u"missing").exists);
        QVERIFY(!folder.entry(u"").exists);

        // Both spellings are checked, because a trailing separator usually makes the system
        // resolve the link.
        for (const QString &path : {base + "link", base + "link/"}) {
            FileSystem::OpenFolder notFollowed(path, false);
            QVERIFY(!notFollowed.isOpen());
            // A refused open still reports the system's reason through status().
            QCOMPARE(notFollowed.status().error, ENOTDIR);
            QVERIFY(!notFollowed.identity().exists);
            FileSystem::OpenFolder followed(path);
            QVERIFY(followed.isOpen());
            QVERIFY(FileSystem::sameNode(followed.identity(), real));
        }

        // One status read of a link tells both what it leads to and the link itself.
        const FileSystem::Status status = FileSystem::status(base + "real/l");
        const FileSystem::Identity file = FileSystem::identity(base + "real/a");
        // inode describes the target; entryInode and entryDevice match the link's own identity
        // from entry(u"l").
        QCOMPARE(quint64(status.inode), file.inode);
        QCOMPARE(quint64(status.entryInode), link.inode);
        QCOMPARE(quint64(status.entryDevice), link.device);
    }

private:
    // Shared by both rename tests. It builds a.txt, b.txt, a folder sub, link.txt (a link to
    // b.txt's absolute path) and hard.txt (a second name for b.txt), then checks status,
    // description, the tree, where the contents ended up, and that nothing else changed.
    void checkRenameNoReplace(bool held)
    {
        QFETCH(QString, from);
        QFETCH(QString, to);
        QFETCH(bool, succeeds);
        QFETCH(QString, description);
        QFETCH(QStringList, expectedNames);
        QFETCH(QString, movedTo);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString base = dir.path() + u'/';
        TestFiles::write(base + "a.txt", "content of a");
        TestFiles::write(base + "b.txt", "content of b");
        QVERIFY(QDir().mkpath(base + "sub"));
        QVERIFY(QFile::link(base + "b.txt", base + "link.txt"));
        QCOMPARE(::link(TestFiles::nativePath(base + "b.txt").constData(),
                     TestFiles::nativePath(base + "hard.txt").constData()),
            0);
        // Taken before the rename, so failed and same-name rows can be compared with it in full.
        const auto before = TestFiles::snapshot(dir.path());

        FileSystem::SystemStatus status;
        if (held) {
            if (from.contains(u'/') || to.contains(u'/'))
                QSKIP("not two names of one folder");
            // The folder handle exists only for this one rename.
            FileSystem::OpenFolder folder(base);
            status = folder.renameNoReplace(from, to);
        } else {
            status = FileSystem::renameNoReplace(base + from, base + to);
        }

        QCOMPARE(status.ok(), succeeds);
        QCOMPARE(status.description(), description);
        QCOMPARE(TestFiles::treePaths(dir.path()), expectedNames);
        // In every row, failures included, a.txt's content must be found whole at movedTo.
        QCOMPARE(TestFiles::read(base + movedTo), QByteArray("content of a"));
        // b.txt shares its data with hard.txt, so this also shows that a refused rename onto
        // hard.txt wrote nothing.
        QCOMPARE(TestFiles::read(base + "b.txt"), QByteArray("content of b"));
        // The whole snapshot is compared, not only the names, so neither a refusal nor a rename to
        // the same name may leave any trace.
        if (!succeeds || from == to)
            QCOMPARE(TestFiles::snapshot(dir.path()), before);
        // The link's target was written as an absolute path at creation, so after the rename it
        // still names base + "b.txt".
        if (from.startsWith(u"link"))
            QCOMPARE(QFile::symLinkTarget(base + to), base + "b.txt");
    }

private slots:
    void copyReplacing_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("destination");
        QTest::addColumn<bool>("copies");

        QTest::newRow("new-file") << "src.bin"
                                  << "out/new.bin" << true;
        QTest::newRow("replaces-longer-file") << "src.bin"
                                              << "out/old.bin" << true;
        QTest::newRow("source-through-link") << "link-src"
                                             << "out/new.bin" << true;
        QTest::newRow("onto-itself") << "src.bin"
                                     << "src.bin" << false;
        // out/../src.bin and the hard link both lead to the source itself, and so does the link at
        // 435. A copy onto its own source is refused however the destination is spelled.
        QTest::newRow("onto-itself/other-spelling") << "src.bin"
                                                    << "out/../src.bin" << false;
        QTest::newRow("onto-itself/hard-link") << "src.bin"
                                               << "out/hard.bin" << false;
        QTest::newRow("onto-itself/link-to-source") << "src.bin"
                                                    << "out/link-src" << false;
        QTest::newRow("source-fifo") << "fifo"
                                     << "out/new.bin" << false;
        QTest::newRow("source-folder") << "out"
                                       << "out/new.bin" << false;
        QTest::newRow("source-missing") << "gone.bin"
                                        << "out/new.bin" << false;
        // The 0444 destination is refused. So is a link leading to it (454), while a link to a
        // writable file (452) is replaced.
        QTest::newRow("destination-read-only") << "src.bin"
                                               << "out/ro.bin" << false;
        QTest::newRow("destination-fifo") << "src.bin"
                                          << "out/fifo" << false;
        QTest::newRow("destination-folder") << "src.bin"
                                            << "out" << false;
        // A link at the destination is replaced; nothing is written where it points.
        QTest::newRow("destination-dangling-link") << "src.bin"
                                                   << "out/dead" << true;
        QTest::newRow("destination-link-to-file") << "src.bin"
                                                  << "out/link-other" << true;
        QTest::newRow("destination-link-to-read-only") << "src.bin"
                                                       << "out/link-ro" << false;
        // A link that leads to a folder is refused, though links at the destination are otherwise
        // replaced.
        QTest::newRow("destination-link-to-folder") << "src.bin"
                                                    << "out/link-folder" << false;
        QTest::newRow("destination-folder-missing") << "src.bin"
                                                    << "none/new.bin" << false;
    }
    // Both ways of writing the copy, each preceded by checkCopy(), which must foretell the outcome and
    // the reason of a refusal without changing anything.
    void copyReplacing()
    {
        QFETCH(QString, source);
        QFETCH(QString, destination);
        QFETCH(bool, copies);
        // Runs the unnamed-file path first and then the named one. QCOMPARE inside the helper
        // returns only from the helper, so currentTestFailed stops the second pass and the warning
        // names the one that failed.
        for (const bool named : {false, true}) {
            copyReplacingOnce(source, destination, copies, named);
            if (QTest::currentTestFailed()) {
                qWarning("failed with the %s temporary file", named ? "named" : "unnamed");
                return;
            }
        }
    }
    void copyReplacingOnce(const QString &source, const QString &destination, bool copies, bool named)
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString base = dir.path() + u'/';
        // Larger than one read, so a copy that stops early or repeats a block shows.
        const QByteArray content = TestFiles::patterned(600 * 1024 + 13, 'a');
        TestFiles::write(base + "src.bin", content);
        // 900 KiB against the source's 600 KiB plus 13 bytes, so the replaced file must come out
        // shorter, not keep a tail of z bytes.
        TestFiles::write(base + "out/old.bin", TestFiles::patterned(900 * 1024, 'z'));
        TestFiles::setMode(TestFiles::write(base + "out/ro.bin", "read-only"), 0444);
        TestFiles::makeLink("src.bin", base + "link-src");
        // This link sits in out and points back at the source, for the onto-itself/link-to-source
        // row.
        TestFiles::makeLink("../src.bin", base + "out/link-src");
        // The link's target folder exists, so only a refusal keeps a file from appearing there.
        QVERIFY(QDir().mkpath(base + "elsewhere"));
        TestFiles::makeLink("../elsewhere/missing.bin", base + "out/dead");
        TestFiles::write(base + "elsewhere/other.bin", "must stay");
        TestFiles::makeLink("../elsewhere/other.bin", base + "out/link-other");
        TestFiles::makeLink("ro.bin", base + "out/link-ro");
        // The link's target, elsewhere, exists as a folder.
        TestFiles::makeLink("../elsewhere", base + "out/link-folder");
        QCOMPARE(::link(TestFiles::nativePath(base + "src.bin").constData(),
                     TestFiles::nativePath(base + "out/hard.bin").constData()),
            0);
        TestFiles::makeFifo(base + "fifo");
        TestFiles::makeFifo(base + "out/fifo");
        // The tree before anything runs; checkCopy must leave it exactly so.
        auto expected = TestFiles::snapshot(dir.path());

        const FileSystem::CopyStatus foretold = FileSystem::checkCopy(base + source, base + destination);
        QCOMPARE(TestFiles::snapshot(dir.path()), expected);

        FileSystem::CopyStatus status;
        QString why;
        if (named) {
            // The named-file path is run once, and its status is compared with the prediction.
            status = FileSystem::detail::copyReplacingThroughNamedFile(base + source, base + destination);
            QCOMPARE(status.ok(), copies);
            why = status.description();
        } else {
            // The first call's outcome is checked, then the same copy runs again onto what the
            // first one left. The second status is the one compared with the prediction, so a
            // repeated copy must give the same result.
            const FileSystem::CopyStatus first = FileSystem::copyReplacing(base + source, base + destination);
            QCOMPARE(first.ok(), copies);
            why = first.description();
            status = FileSystem::copyReplacing(base + source, base + destination);
        }

        QCOMPARE(foretold.ok(), copies);
        // The problem is compared as int values, so checkCopy must predict the exact kind of
        // refusal, and the system error as well.
        QCOMPARE(int(foretold.problem), int(status.problem));
        QCOMPARE(foretold.system.error, status.system.error);
        auto after = TestFiles::snapshot(dir.path());
        if (copies) {
            QVERIFY(why.isEmpty());
            QCOMPARE(TestFiles::read(base + destination), content);
            QVERIFY(!S_ISLNK(TestFiles::statOf(base + destination).st_mode));
            // After a copy, the destination is a regular file holding the source's bytes. It is
            // then removed from both snapshots, so every other entry, including link targets and
            // elsewhere/other.bin, must be unchanged.
            after.remove(destination);
            expected.remove(destination);
        } else {
            // Every refusal carries a description, and every success carries none.
            QVERIFY(!why.isEmpty());
        }
        QCOMPARE(after, expected);
    }

    void copyReplacingModes_data()
    {
        QTest::addColumn<int>("umask");
        QTest::addColumn<int>("sourceMode");
        QTest::addColumn<int>("existingMode"); // -1: no destination yet; -2: a link to another file
        QTest::addColumn<int>("expectedMode");
        // A new copy gets the source's permission bits less the umask, never wider.
        QTest::newRow("new/0600-stays-private") << 022 << 0600 << -1 << 0600;
        QTest::newRow("new/0755-keeps-execute") << 022 << 0755 << -1 << 0755;
        QTest::newRow("new/0755-umask-077") << 077 << 0755 << -1 << 0700;
        QTest::newRow("new/0666-umask-002") << 002 << 0666 << -1 << 0664;
        QTest::newRow("new/0644-umask-027") << 027 << 0644 << -1 << 0640;
        QTest::newRow("new/0444-read-only") << 022 << 0444 << -1 << 0444;
        // Setuid (04000) is not carried over; only the permission bits reach the new copy.
        QTest::newRow("new/setuid-dropped") << 022 << 04755 << -1 << 0755;
        // A link at the destination counts as no file at all, so the copy takes the source's mode,
        // as if it were new.
        QTest::newRow("link/replaced-as-new") << 022 << 0640 << -2 << 0640;
        // A replaced file keeps its own mode.
        QTest::newRow("existing/0640-kept") << 022 << 0600 << 0640 << 0640;
        // Under umask 077, a new file could not be 0606, so this row shows that a replaced file's
        // mode is not filtered through the umask.
        QTest::newRow("existing/0606-kept") << 077 << 0600 << 0606 << 0606;
    }
    void copyReplacingModes()
    {
        QFETCH(int, umask);
        QFETCH(int, sourceMode);
        QFETCH(int, existingMode);
        QFETCH(int, expectedMode);
        for (const bool named : {false, true}) {
            QTemporaryDir dir;
            QVERIFY(dir.isValid());
            const QString source = TestFiles::write(dir.path() + "/src.txt", "new");
            TestFiles::setMode(source, static_cast<mode_t>(sourceMode));
            const QString destination = dir.path() + "/dst.txt";
            // existingMode decides what stands at the destination: a file with that mode, a link
            // to other.txt (-2), or nothing (-1).
            if (existingMode >= 0)
                TestFiles::setMode(TestFiles::write(destination, "old"), static_cast<mode_t>(existingMode));
            if (existingMode == -2)
                TestFiles::makeLink(TestFiles::write(dir.path() + "/other.txt", "other"), destination);

            // The umask changes only around the copy. The guard restores it at the end of each
            // pass, even when QVERIFY returns early.
            const mode_t previous = ::umask(static_cast<mode_t>(umask));
            const auto restore = qScopeGuard([previous] { ::umask(previous); });
            QVERIFY((named ? FileSystem::detail::copyReplacingThroughNamedFile(source, destination)
                           : FileSystem::copyReplacing(source, destination))
                        .ok());

            QCOMPARE(TestFiles::read(destination), QByteArray("new"));
            QVERIFY(S_ISREG(TestFiles::statOf(destination).st_mode));
            // Masking with 07777 keeps the permission, setuid, setgid and sticky bits and drops
            // the file type.
            QCOMPARE(static_cast<int>(TestFiles::statOf(destination).st_mode & 07777), expectedMode);
        }
    }

    void copyReplacingKeepsOwner()
    {
        if (::geteuid() != 0)
            QSKIP("only root can create a file that belongs to another user");
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString source = TestFiles::write(dir.path() + "/src.txt", "new");
        const QString destination = TestFiles::write(dir.path() + "/dst.txt", "old");
        // The destination is given to an id other than root, so root's own copy must not become
        // its owner.
        QCOMPARE(::chown(TestFiles::nativePath(destination).constData(), 65534, 65534), 0);

        QVERIFY(FileSystem::copyReplacing(source, destination).ok());

        QCOMPARE(TestFiles::read(destination), QByteArray("new"));
        QCOMPARE(TestFiles::statOf(destination).st_uid, uid_t(65534));
        QCOMPARE(TestFiles::statOf(destination).st_gid, gid_t(65534));
    }

    // A caller that moved the old file away first hands its mode and owner over: the copy, which lands on
    // a free name, takes them as it would take the old file's own.
    void copyReplacingGivesKeptAttributes_data()
    {
        QTest::addColumn<bool>("named");
        QTest::newRow("unnamed-file") << false;
        QTest::newRow("named-file") << true;
    }
    void copyReplacingGivesKeptAttributes()
    {
        QFETCH(bool, named);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString source = TestFiles::write(dir.path() + "/src.txt", "new");
        TestFiles::setMode(source, 0644);
        const QString old = TestFiles::write(dir.path() + "/dst.txt", "old");
        TestFiles::setMode(old, 0600);
        const bool root = ::geteuid() == 0;
        if (root)
            QCOMPARE(::chown(TestFiles::nativePath(old).constData(), 65534, 65534), 0);
        // The attributes are read from the old file while it still stands at the destination name.
        const std::optional<FileSystem::KeptAttributes> kept = FileSystem::keptAttributes(old);
        QVERIFY(kept);
        // Moving it away leaves the destination name free, so the copy lands as a new file and
        // gets mode and owner only from kept.
        QVERIFY(QFile::rename(old, dir.path() + "/moved away.txt"));

        const FileSystem::CopyStatus copied = named
            ? FileSystem::detail::copyReplacingThroughNamedFile(source, old, &*kept)
            : FileSystem::copyReplacing(source, old, &*kept);

        QVERIFY2(copied.ok(), qPrintable(copied.description()));
        QCOMPARE(TestFiles::read(old), QByteArray("new"));
        // 0600 is the old file's mode, not the source's 0644 and not one filtered by the umask.
        QCOMPARE(TestFiles::statOf(old).st_mode & 07777, mode_t(0600));
        // copied.written names the file the copy created, and it is the one now found at the
        // destination.
        QVERIFY(FileSystem::sameFile(FileSystem::identity(old), copied.written));
        if (root) {
            QCOMPARE(TestFiles::statOf(old).st_uid, uid_t(65534));
            QCOMPARE(TestFiles::statOf(old).st_gid, gid_t(65534));
        }
        // A link has no attributes of its own to hand over.
        TestFiles::makeLink("src.txt", dir.path() + "/link");
        QVERIFY(!FileSystem::keptAttributes(dir.path() + "/link"));
    }

    // A link planted at the destination (in a shared folder, pointing at another user's file) is replaced
    // by the copy; the file it pointed to stays as it was.
    void copyReplacingReplacesLink()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString source = TestFiles::write(dir.path() + "/src.txt", "new content");
        const QString target = TestFiles::write(dir.path() + "/elsewhere/file.txt", "old");
        TestFiles::setMode(target, 0640);
        QVERIFY(QDir().mkpath(dir.path() + "/out"));
        TestFiles::makeLink("../elsewhere/file.txt", dir.path() + "/out/link.txt");
        // The target's folder is snapshotted, so any write through the link would show.
        const auto elsewhere = TestFiles::snapshot(dir.path() + "/elsewhere");

        QVERIFY(FileSystem::copyReplacing(source, dir.path() + "/out/link.txt").ok());

        QVERIFY(S_ISREG(TestFiles::statOf(dir.path() + "/out/link.txt").st_mode));
        QCOMPARE(TestFiles::read(dir.path() + "/out/link.txt"), QByteArray("new content"));
        QCOMPARE(TestFiles::read(target), QByteArray("old"));
        QCOMPARE(TestFiles::snapshot(dir.path() + "/elsewhere"), elsewhere);
        // Only the replaced name remains in out; no temporary file is left beside it.
        QCOMPARE(TestFiles::names(dir.path() + "/out"), QStringList{"link.txt"});
    }

    // A program that does not get round to ending after a termination signal is ended by the next one, and
    // the named temporary file of the copy it was making goes with it.
    void secondSignalRemovesTheTemporaryFile_data()
    {
        QTest::addColumn<int>("first");
        QTest::addColumn<int>("second");
        QTest::newRow("TERM-then-INT") << SIGTERM << SIGINT;
        QTest::newRow("HUP-then-TERM") << SIGHUP << SIGTERM;
    }
    void secondSignalRemovesTheTemporaryFile()
    {
        QFETCH(int, first);
        QFETCH(int, second);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        // The probe is given this file to hold as a copy's temporary file; its content does not
        // matter.
        const QString temporary = TestFiles::write(dir.path() + "/.velmora-copy-abcdef", "partial");
        const QString helpers = qEnvironmentVariable("VELMORA_TEST_HELPER_DIR");
        // The helper is looked up in the folder the environment variable names, or else one level
        // above the test's own folder.
        const QString probe
            = (helpers.isEmpty() ? QCoreApplication::applicationDirPath() + "/.." : helpers) + "/velmora_probe_signal";
        QVERIFY2(QFile::exists(probe), qPrintable(probe));
        QProcess process;
        process.start(probe, {temporary});
        QVERIFY(process.waitForStarted());
        // Reads until a whole line has arrived. The "ready" line means the probe already holds the
        // file.
        while (!process.canReadLine())
            QVERIFY(process.waitForReadyRead());
        QCOMPARE(process.readLine(), QByteArray("ready\n"));

        // The signals are sent back to back. The probe's callback does nothing, and its main
        // thread sits blocked in read, so only the signal handling itself can end the program and
        // remove the file.
        QCOMPARE(::kill(pid_t(process.processId()), first), 0);
        QCOMPARE(::kill(pid_t(process.processId()), second), 0);

        QVERIFY(process.waitForFinished());
        // CrashExit means the probe was ended by the signal rather than returning from main.
        QCOMPARE(process.exitStatus(), QProcess::CrashExit);
        QVERIFY(!QFile::exists(temporary));
        // The whole folder must be empty afterwards, not just the named file gone.
        QCOMPARE(TestFiles::names(dir.path()), QStringList());
    }

    void copyReplacingOnFullDiskKeepsDestination()
    {
        if (::geteuid() != 0)
            QSKIP("mounting a small file system needs root");
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString mount = dir.path() + "/small";
        QVERIFY(QDir().mkpath(mount));
        QProcess mounting;
        // A 64 KiB file system, while the source written at 712 is 1 MiB, so the copy cannot fit.
        mounting.start(QStringLiteral("mount"), {"-t", "tmpfs", "-o", "size=64k", "tmpfs", mount});
        if (!mounting.waitForFinished() || mounting.exitStatus() != QProcess::NormalExit || mounting.exitCode() != 0)
            QSKIP(qPrintable("cannot mount a tmpfs here: " + QString::fromLocal8Bit(mounting.readAllStandardError())));
        // The guard unmounts even when a check below returns early.
        const auto unmount = qScopeGuard([mount] { QProcess::execute(QStringLiteral("umount"), {mount}); });
        const QString destination = TestFiles::write(mount + "/dst.bin", "old content");
        const QString source = TestFiles::write(dir.path() + "/src.bin", TestFiles::patterned(1024 * 1024, 'q'));

        const FileSystem::CopyStatus full = FileSystem::copyReplacing(source, destination);
        QVERIFY(!full.ok());

        // The description is the system's own text for "no space left".
        QCOMPARE(full.description(), qt_error_string(ENOSPC));
        QCOMPARE(TestFiles::read(destination), QByteArray("old content"));
        // The old file keeps its content, and no partial copy is left beside it.
        QCOMPARE(TestFiles::names(mount), QStringList{"dst.bin"});

        // A new file, and the named temporary file where unnamed ones are missing, leave nothing either.
        const FileSystem::CopyStatus status = FileSystem::copyReplacing(source, mount + "/new.bin");
        QVERIFY(!status.ok());
        // Copying to a new name fails with WriteFailed, carrying the system's "no space left"
        // error.
        QCOMPARE(int(status.problem), int(FileSystem::CopyProblem::WriteFailed));
        QCOMPARE(status.system.error, ENOSPC);
        QVERIFY(!FileSystem::detail::copyReplacingThroughNamedFile(source, mount + "/new.bin").ok());
        // The named path is tried both for a new name and over the existing file, and neither may
        // leave anything behind.
        QVERIFY(!FileSystem::detail::copyReplacingThroughNamedFile(source, destination).ok());
        QCOMPARE(TestFiles::read(destination), QByteArray("old content"));
        QCOMPARE(TestFiles::names(mount), QStringList{"dst.bin"});
    }

    void nameRules_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("last");
        QTest::addColumn<bool>("hidden");
        QTest::addColumn<bool>("dotEntry");
        QTest::newRow("plain") << "/a/b.txt"
                               << "b.txt" << false << false;
        QTest::newRow("dotfile") << "/a/.b"
                                 << ".b" << true << false;
        // Trailing separators are skipped before the last component is taken, so ".b//" yields
        // ".b" and stays hidden.
        QTest::newRow("hidden-folder-trailing") << "/a/.b//"
                                                << ".b" << true << false;
        QTest::newRow("dot") << "/a/."
                             << "." << false << true;
        QTest::newRow("dot-dot") << ".."
                                 << ".." << false << true;
        // Only "." and ".." are dot entries; "..." is an ordinary name starting with a dot, so it
        // is hidden.
        QTest::newRow("three-dots") << "/..."
                                    << "..." << true << false;
        // The root and the empty path have no last component: it comes back empty, and neither
        // hidden nor a dot entry.
        QTest::newRow("root") << "/"
                              << "" << false << false;
        QTest::newRow("empty") << ""
                               << "" << false << false;
        QTest::newRow("bare-name") << "name"
                                   << "name" << false << false;
    }
    void nameRules()
    {
        QFETCH(QString, path);
        QFETCH(QString, last);
        QFETCH(bool, hidden);
        QFETCH(bool, dotEntry);
        const QStringView component = FileSystem::lastComponent(path);
        QCOMPARE(component.toString(), last);
        QCOMPARE(FileSystem::isHiddenName(component), hidden);
        QCOMPARE(FileSystem::isDotEntry(component), dotEntry);
        // The byte-string overload of isDotEntry must agree on the encoded form of the same
        // component.
        QCOMPARE(FileSystem::isDotEntry(QFile::encodeName(last).constData()), dotEntry);
    }

    // The reader tells each entry's own type (a link is a link), follows a link only when asked whether
    // the entry is a regular file, and reports why a folder cannot be read.
    void folderReader()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString base = dir.path() + u'/';
        TestFiles::write(base + "file.txt", "f");
        QVERIFY(QDir().mkdir(base + "folder"));
        QVERIFY(QFile::link(base + "file.txt", base + "link-file"));
        QVERIFY(QFile::link(base + "folder", base + "link-folder"));
        QVERIFY(QFile::link(base + "gone", base + "link-dead"));
        TestFiles::makeFifo(base + "fifo");

        // Doubled trailing separators still open the folder, and false means a link in its place
        // is refused.
        FileSystem::FolderReader reader(dir.path() + "//", false);
        QCOMPARE(reader.status().error, 0);
        QMap<QString, QString> seen;
        while (reader.next()) {
            // Indexed by int(reader.type()), so the order here must follow the order of the
            // reader's type values.
            static const char *const types[] = {"file", "folder", "link", "other"};
            seen.insert(QFile::decodeName(reader.name()),
                QString::fromLatin1(types[int(reader.type())]) + (reader.isRegularFile() ? "+regular" : ""));
            // The listing's inode is the entry's own.
            QCOMPARE(reader.inode(), FileSystem::identity(base + QFile::decodeName(reader.name())).inode);
        }
        QCOMPARE(reader.status().error, 0);
        // Only link-file gains "+regular", because isRegularFile follows a link and the other two
        // links lead to a folder and to nothing.
        const QMap<QString, QString> expected{{"file.txt", "file+regular"}, {"folder", "folder"},
            {"link-file", "link+regular"}, {"link-folder", "link"}, {"link-dead", "link"}, {"fifo", "other"}};
        QCOMPARE(seen, expected);

        // Without following, a link is refused whether or not a trailing separator is added.
        QCOMPARE(FileSystem::FolderReader(base + "link-folder", false).status().error, ENOTDIR);
        QCOMPARE(FileSystem::FolderReader(base + "link-folder/", false).status().error, ENOTDIR);
        QCOMPARE(FileSystem::FolderReader(base + "link-folder", true).status().error, 0);
        QCOMPARE(FileSystem::FolderReader(base + "missing", true).status().error, ENOENT);
        QCOMPARE(FileSystem::FolderReader(base + "file.txt", true).status().error, ENOTDIR);
        // An empty path reads as a missing folder, while a NUL inside it is refused as an invalid
        // argument.
        QCOMPARE(FileSystem::FolderReader(QString(), true).status().error, ENOENT);
        QCOMPARE(FileSystem::FolderReader(base + QChar(u'\0'), true).status().error, EINVAL);
        // A reader that could not open its folder yields no entries.
        FileSystem::FolderReader missing(base + "missing", true);
        QVERIFY(!missing.next());
        QCOMPARE(FileSystem::checkListable(dir.path()).error, 0);
        QCOMPARE(FileSystem::checkListable(base + "missing").error, ENOENT);
    }
};

// QTEST_GUILESS_MAIN creates a QCoreApplication, which QCoreApplication::applicationDirPath needs
// when the probe is looked up.
QTEST_GUILESS_MAIN(TestFileSystem)
#include "tst_FileSystem.moc"
