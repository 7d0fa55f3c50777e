/*
 * Checks the path helpers, copying, renaming and desktop-folder lookup of Main against real files
 * in temporary folders. The text-only helpers share two columns and one comparer taking a function
 * pointer; the file-system tests build a fresh folder per row, put it in place of "@", and compare
 * snapshots taken before and after. Rows that need another user run velmora_probe_fs through
 * TestFiles::runUnprivileged and judge it by exit code, skipping when the probe cannot give a
 * meaningful answer. initTestCase fixes LC_MESSAGES so the compared failure descriptions stay the
 * same.
 */
#include "support/Main.h"

#include "probe_fs.h"
#include "support/Failure.h"
#include "testsupport/TestFiles.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <clocale>

#include <unistd.h>

namespace {

QString probePath()
{
    // VELMORA_TEST_HELPER_DIR, when set, names the probe's folder; otherwise the probe is looked
    // for one level above the test binary.
    const QString helpers = qEnvironmentVariable("VELMORA_TEST_HELPER_DIR");
    const QString folder = helpers.isEmpty() ? QCoreApplication::applicationDirPath() + QStringLiteral("/..") : helpers;
    return folder + QStringLiteral("/velmora_probe_fs");
}

// Why the probe cannot show what permissions do here: it cannot be started unprivileged, still runs as
// root, or cannot read `readable`, a file the test prepared. Empty when it can.
QString whyProbeCannotRun(const QString &probe, const QString &readable)
{
    QString why;
    // runUnprivileged returns the probe's exit code, or -1 when it could not start it, leaving a
    // reason in why when one is known. The probe reads a file the test prepared, so Privileged or
    // any code but Done means its answers would not reflect the permissions under test.
    const int reach = TestFiles::runUnprivileged(probe, {"read", readable}, &why);
    if (reach == -1)
        return why.isEmpty() ? QStringLiteral("the probe could not be run unprivileged") : why;
    if (reach == FsProbe::Privileged)
        return QStringLiteral("the probe still ran as root");
    if (reach != FsProbe::Done)
        return QStringLiteral("the unprivileged user cannot read files in the temporary folder");
    return QString();
}

// The columns of the tests of a helper that turns a path into a text.
void addPathTextColumns()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("expected");
}

// Checks that the helper turns the current row's path into the row's expected text.
void comparePathText(QString (*helper)(const QString &))
{
    QFETCH(QString, path);
    QFETCH(QString, expected);
    QCOMPARE(helper(path), expected);
}

} // namespace

class TestMain : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // The failure descriptions compared below are the system's English ones.
        std::setlocale(LC_MESSAGES, "C");
    }

    // Each non-overlapping pair of separators, read left to right, becomes one and a lone
    // separator stays: a run of 2 gives 1, 3 gives 2 (a pair plus a single), 4 gives 2, 5 gives 3.
    // The same rule turns "//" alone into "/" and a leading run of 3 into "//".
    void normalizePath_data()
    {
        addPathTextColumns();
        QTest::newRow("empty") << ""
                               << "";
        QTest::newRow("single-separators-kept") << "/A/my file.txt"
                                                << "/A/my file.txt";
        QTest::newRow("relative-kept") << "A/b.txt"
                                       << "A/b.txt";
        QTest::newRow("run-of-2-inside") << "/A//b.txt"
                                         << "/A/b.txt";
        QTest::newRow("run-of-3-inside") << "/A///b.txt"
                                         << "/A//b.txt";
        QTest::newRow("run-of-4-inside") << "/A////b.txt"
                                         << "/A//b.txt";
        QTest::newRow("run-of-5-inside") << "/A/////b.txt"
                                         << "/A///b.txt";
        QTest::newRow("root-joined-with-name") << "//a.txt"
                                               << "/a.txt";
        QTest::newRow("leading-run-of-3") << "///srv/share"
                                          << "//srv/share";
        QTest::newRow("leading-run-of-4") << "////srv"
                                          << "//srv";
        QTest::newRow("root-alone") << "/"
                                    << "/";
        QTest::newRow("two-separators-alone") << "//"
                                              << "/";
        QTest::newRow("trailing-run") << "/A//"
                                      << "/A/";
        QTest::newRow("several-runs") << "a//b///c////d"
                                      << "a/b//c//d";
        // Only forward slashes are separators; backslashes pass through untouched.
        QTest::newRow("backslashes-ordinary") << "/A\\\\b\\\\\\c"
                                              << "/A\\\\b\\\\\\c";
    }
    void normalizePath() { comparePathText(Main::NormalizePath); }

    // The name is whatever follows the last "/", empty when the path ends with one or is empty.
    void fileNameFromPath_data()
    {
        addPathTextColumns();
        QTest::newRow("with-folders") << "/A/B/c.txt"
                                      << "c.txt";
        QTest::newRow("bare-name") << "c.txt"
                                   << "c.txt";
        QTest::newRow("ends-with-separator") << "/A/B/"
                                             << "";
        QTest::newRow("root") << "/"
                              << "";
        QTest::newRow("empty") << ""
                               << "";
        QTest::newRow("hidden-name") << "/A/.c"
                                     << ".c";
        QTest::newRow("backslash-ordinary") << "/A/b\\c.txt"
                                            << "b\\c.txt";
    }
    void fileNameFromPath() { comparePathText(Main::FileNameFromPath); }

    // The folder is everything up to and including the last "/", empty when there is none; a
    // backslash does not count.
    void folderFromPath_data()
    {
        addPathTextColumns();
        QTest::newRow("with-folders") << "/A/B/c.txt"
                                      << "/A/B/";
        QTest::newRow("bare-name") << "c.txt"
                                   << "";
        QTest::newRow("in-root") << "/c.txt"
                                 << "/";
        QTest::newRow("ends-with-separator") << "/A/B/"
                                             << "/A/B/";
        QTest::newRow("empty") << ""
                               << "";
        QTest::newRow("backslash-ordinary") << "A\\b.txt"
                                            << "";
    }
    void folderFromPath() { comparePathText(Main::FolderFromPath); }

    // Links are followed, so a link answers as its target does; a fifo exists without being a
    // folder, a pattern is not expanded, and a dangling link does not exist.
    void pathTests_data()
    {
        QTest::addColumn<QString>("path"); // "@" stands for a folder prepared below
        QTest::addColumn<bool>("isFolder");
        QTest::addColumn<bool>("exists");
        QTest::newRow("file") << "@/file.txt" << false << true;
        QTest::newRow("folder") << "@/folder" << true << true;
        QTest::newRow("folder/trailing-separator") << "@/folder/" << true << true;
        QTest::newRow("missing") << "@/missing.txt" << false << false;
        QTest::newRow("empty") << "" << false << false;
        QTest::newRow("fifo") << "@/fifo" << false << true;
        QTest::newRow("name-with-wildcards") << "@/a*b?.txt" << false << true;
        QTest::newRow("pattern") << "@/*.txt" << false << false;
        QTest::newRow("link/to-folder") << "@/link-folder" << true << true;
        QTest::newRow("link/to-file") << "@/link-file" << false << true;
        QTest::newRow("link/dangling") << "@/link-dead" << false << false;
        // Cut at the NUL this would name the existing folder, so both answers must be false.
        QTest::newRow("nul-inside") << QStringLiteral("@/folder") + QChar(u'\0') + QStringLiteral("junk") << false
                                    << false;
    }
    void pathTests()
    {
        QFETCH(QString, path);
        QFETCH(bool, isFolder);
        QFETCH(bool, exists);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        TestFiles::write(dir.path() + "/file.txt");
        TestFiles::write(dir.path() + "/a*b?.txt");
        QVERIFY(QDir().mkpath(dir.path() + "/folder"));
        TestFiles::makeFifo(dir.path() + "/fifo");
        QVERIFY(QFile::link(dir.path() + "/folder", dir.path() + "/link-folder"));
        QVERIFY(QFile::link(dir.path() + "/file.txt", dir.path() + "/link-file"));
        QVERIFY(QFile::link(dir.path() + "/gone", dir.path() + "/link-dead"));
        path.replace(u'@', dir.path());

        QCOMPARE(Main::IsFolder(path), isFolder);
        QCOMPARE(Main::PathExists(path), exists);
    }

    void safeCopyFile_data()
    {
        QTest::addColumn<QString>("source"); // "@" stands for a folder prepared below
        QTest::addColumn<QString>("destination");
        QTest::addColumn<QString>("copiedTo"); // relative to that folder; "" when nothing may change
        QTest::addColumn<QString>("copiedFrom");
        // What the run is told: a missing or unusable source and a copy onto itself are no failures.
        QTest::addColumn<int>("outcome");

        // A Copied row names the file that must now match its source; every other file must stay
        // as it was.
        QTest::newRow("new-destination") << "@/src.bin"
                                         << "@/out/new.bin"
                                         << "out/new.bin"
                                         << "src.bin" << int(Main::CopyOutcome::Copied);
        // old.bin is 900 KiB, longer than the source, so its tail must not survive the copy.
        QTest::newRow("replaces-longer-destination") << "@/src.bin"
                                                     << "@/out/old.bin"
                                                     << "out/old.bin"
                                                     << "src.bin" << int(Main::CopyOutcome::Copied);
        QTest::newRow("doubled-separators") << "@//src.bin"
                                            << "@/out//old.bin"
                                            << "out/old.bin"
                                            << "src.bin" << int(Main::CopyOutcome::Copied);
        QTest::newRow("source-name-with-star") << "@/a*b.bin"
                                               << "@/out/star.bin"
                                               << "out/star.bin"
                                               << "a*b.bin" << int(Main::CopyOutcome::Copied);
        // A wildcard in the source is taken literally; no file has that name, so nothing is
        // copied.
        QTest::newRow("source-pattern") << "@/*.bin"
                                        << "@/out/new.bin"
                                        << ""
                                        << "" << int(Main::CopyOutcome::Skipped);
        // A missing destination folder is a failure with a reason, not a skip.
        QTest::newRow("destination-folder-missing") << "@/src.bin"
                                                    << "@/none/new.bin"
                                                    << ""
                                                    << "" << int(Main::CopyOutcome::Failed);
        // A bare destination name is skipped rather than resolved against the current folder.
        QTest::newRow("destination-bare-name") << "@/src.bin"
                                               << "new.bin"
                                               << ""
                                               << "" << int(Main::CopyOutcome::Skipped);
        QTest::newRow("source-folder") << "@/out"
                                       << "@/out/new.bin"
                                       << ""
                                       << "" << int(Main::CopyOutcome::Skipped);
        QTest::newRow("source-missing") << "@/gone.bin"
                                        << "@/out/new.bin"
                                        << ""
                                        << "" << int(Main::CopyOutcome::Skipped);
        QTest::newRow("source-fifo") << "@/fifo"
                                     << "@/out/new.bin"
                                     << ""
                                     << "" << int(Main::CopyOutcome::Skipped);
        // The blank source is skipped even though a file named with three spaces waits in the
        // current folder.
        QTest::newRow("source-only-spaces") << "   "
                                            << "@/out/new.bin"
                                            << ""
                                            << "" << int(Main::CopyOutcome::Skipped);
        QTest::newRow("source-empty") << ""
                                      << "@/out/new.bin"
                                      << ""
                                      << "" << int(Main::CopyOutcome::Skipped);
        QTest::newRow("destination-only-spaces") << "@/src.bin"
                                                 << "   "
                                                 << ""
                                                 << "" << int(Main::CopyOutcome::Skipped);
        // Each onto-itself row reaches the source under another spelling: the same text, doubled
        // separators, a .. segment through out, or a hard link to the same file; none may be
        // touched.
        QTest::newRow("onto-itself/same-path") << "@/src.bin"
                                               << "@/src.bin"
                                               << ""
                                               << "" << int(Main::CopyOutcome::Skipped);
        QTest::newRow("onto-itself/doubled-separators") << "@/src.bin"
                                                        << "@//src.bin"
                                                        << ""
                                                        << "" << int(Main::CopyOutcome::Skipped);
        QTest::newRow("onto-itself/dot-segments") << "@/src.bin"
                                                  << "@/out/../src.bin"
                                                  << ""
                                                  << "" << int(Main::CopyOutcome::Skipped);
        QTest::newRow("onto-itself/hard-link") << "@/src.bin"
                                               << "@/out/hard.bin"
                                               << ""
                                               << "" << int(Main::CopyOutcome::Skipped);
        // The destination has mode 0444, so writing it fails and the outcome is Failed.
        QTest::newRow("destination-read-only") << "@/src.bin"
                                               << "@/out/ro.bin"
                                               << ""
                                               << "" << int(Main::CopyOutcome::Failed);
    }
    void safeCopyFile()
    {
        QFETCH(QString, source);
        QFETCH(QString, destination);
        QFETCH(QString, copiedTo);
        QFETCH(QString, copiedFrom);
        QFETCH(int, outcome);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString base = dir.path() + u'/';
        // Larger than one read, and the old destination longer than the source, so a short copy or a
        // copy that leaves the old tail behind shows.
        TestFiles::write(base + "src.bin", TestFiles::patterned(600 * 1024 + 13, 'a'));
        TestFiles::write(base + "a*b.bin", "star");
        TestFiles::write(base + "out/old.bin", TestFiles::patterned(900 * 1024, 'z'));
        // write returns the path it wrote, which setMode then makes read-only.
        TestFiles::setMode(TestFiles::write(base + "out/ro.bin", "read-only"), 0444);
        // hard.bin is a second name for src.bin, the same file on disk.
        TestFiles::makeHardLink(base + "src.bin", base + "out/hard.bin");
        TestFiles::makeFifo(base + "fifo");
        // Relative names resolve here, where a file named with spaces waits to be copied by mistake.
        TestFiles::write(base + "   ", "spaces");
        const QString previous = QDir::currentPath();
        // Relative names resolve inside the temporary folder from here on; the scope guard moves
        // back even when a QVERIFY or QCOMPARE returns early.
        QVERIFY(QDir::setCurrent(dir.path()));
        const auto restore = qScopeGuard([previous] { QDir::setCurrent(previous); });
        // Snapshot of every file before the copy; only the destination of a Copied row may differ
        // afterwards.
        auto expected = TestFiles::snapshot(dir.path());
        source.replace(u'@', dir.path());
        destination.replace(u'@', dir.path());

        Main::CopyOutcome told;
        Main::SafeCopyFile(source, destination, &told);

        QCOMPARE(int(told.kind), outcome);
        // A reason is given exactly when the outcome is Failed.
        QCOMPARE(told.reason.isEmpty(), outcome != Main::CopyOutcome::Failed);
        auto after = TestFiles::snapshot(dir.path());
        // The copied destination must equal its source byte for byte and is then dropped from both
        // snapshots, so the comparison below checks that nothing else changed.
        if (!copiedTo.isEmpty()) {
            QCOMPARE(TestFiles::read(base + copiedTo), TestFiles::read(base + copiedFrom));
            after.remove(copiedTo);
            expected.remove(copiedTo);
        }
        QCOMPARE(after, expected);
    }

    void safeCopyFileUnprivileged_data()
    {
        QTest::addColumn<QString>("destination");
        QTest::addColumn<bool>("needsOtherOwner");
        // Each row names a destination the unprivileged probe may not write: a new or existing
        // file in a folder without write permission, or a file owned by someone else.
        QTest::newRow("folder-not-writable/new-file") << "closed/new.txt" << false;
        QTest::newRow("folder-not-writable/existing-file") << "closed/old.txt" << false;
        QTest::newRow("file-of-another-user") << "open/theirs.txt" << true;
    }
    void safeCopyFileUnprivileged()
    {
        QFETCH(QString, destination);
        QFETCH(bool, needsOtherOwner);
        if (needsOtherOwner && ::geteuid() != 0)
            QSKIP("only root can create a file that belongs to another user");
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString base = dir.path() + u'/';
        // Opens the temporary folder so the unprivileged probe can reach into it.
        TestFiles::openToOthers(dir.path());
        const QString source = TestFiles::write(base + "src.txt", "fresh content");
        TestFiles::write(base + "open/theirs.txt", "theirs");
        TestFiles::setMode(base + "open", 0777);
        TestFiles::write(base + "closed/old.txt", "old");
        // 0555 leaves closed readable and searchable but not writable, while open is 0777.
        TestFiles::setMode(base + "closed", 0555);
        const QString probe = probePath();
        QVERIFY2(QFile::exists(probe), qPrintable(probe));
        if (const QString why = whyProbeCannotRun(probe, source); !why.isEmpty())
            QSKIP(qPrintable(why));
        const auto before = TestFiles::snapshot(dir.path());

        // The probe still exits with Done when the copy is refused; the snapshot below shows
        // nothing was written.
        QCOMPARE(TestFiles::runUnprivileged(probe, {"copy", source, base + destination}), FsProbe::Done);

        QCOMPARE(TestFiles::snapshot(dir.path()), before);
        // The same user, source and program do copy where the user may write: the refusal above came
        // from the permissions alone.
        QCOMPARE(TestFiles::runUnprivileged(probe, {"copy", source, base + "open/control.txt"}), FsProbe::Done);
        QCOMPARE(TestFiles::read(base + "open/control.txt"), QByteArray("fresh content"));
    }

    // description holds the system's text for the error, in the C locale set by initTestCase;
    // expectedNames lists every path left in the folder, folders included.
    void renameFile_data()
    {
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        QTest::addColumn<QString>("description"); // "" when the rename succeeds
        QTest::addColumn<QStringList>("expectedNames");
        const QStringList untouched{"a.txt", "b.txt", "sub"};
        // Renaming onto an existing file fails instead of replacing it.
        QTest::newRow("target-exists") << "a.txt"
                                       << "b.txt"
                                       << "File exists" << untouched;
        // Renaming a file onto its own path succeeds and leaves everything as it was.
        QTest::newRow("same-path") << "a.txt"
                                   << "a.txt"
                                   << "" << untouched;
        QTest::newRow("new-name") << "a.txt"
                                  << "c.txt"
                                  << "" << QStringList{"b.txt", "c.txt", "sub"};
        QTest::newRow("into-sub-folder") << "a.txt"
                                         << "sub/a.txt"
                                         << "" << QStringList{"b.txt", "sub", "sub/a.txt"};
        QTest::newRow("into-missing-sub-folder") << "a.txt"
                                                 << "none/a.txt"
                                                 << "No such file or directory" << untouched;
    }
    void renameFile()
    {
        QFETCH(QString, from);
        QFETCH(QString, to);
        QFETCH(QString, description);
        QFETCH(QStringList, expectedNames);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString base = dir.path() + u'/';
        TestFiles::write(base + "a.txt", "content of a");
        TestFiles::write(base + "b.txt", "content of b");
        QVERIFY(QDir().mkpath(base + "sub"));

        QString thrown;
        try {
            // RenameFile reports failure by throwing Failure, whose description must not be empty.
            Main::RenameFile(base + from, base + to);
        } catch (const Failure &failure) {
            thrown = failure.description();
            QVERIFY(!thrown.isEmpty());
        }

        QCOMPARE(thrown, description);
        QCOMPARE(TestFiles::treePaths(dir.path()), expectedNames);
        // The content of a is found under the new name after a success and under the old one after
        // a failure.
        QCOMPARE(TestFiles::read(base + (description.isEmpty() ? to : from)), QByteArray("content of a"));
        QCOMPARE(TestFiles::read(base + "b.txt"), QByteArray("content of b"));
    }

    void renameFileUnprivileged_data()
    {
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QStringList>("expectedNames");
        // Renaming inside or out of a folder the probe cannot write fails and leaves the tree as
        // it was; renaming within open works.
        QTest::newRow("folder-not-writable")
            << "closed/a.txt"
            << "closed/b.txt" << FsProbe::RenameFailed << QStringList{"closed", "closed/a.txt", "open", "open/c.txt"};
        QTest::newRow("out-of-folder-not-writable")
            << "closed/a.txt"
            << "open/a.txt" << FsProbe::RenameFailed << QStringList{"closed", "closed/a.txt", "open", "open/c.txt"};
        QTest::newRow("writable-folder") << "open/c.txt"
                                         << "open/d.txt" << FsProbe::Done
                                         << QStringList{"closed", "closed/a.txt", "open", "open/d.txt"};
    }
    void renameFileUnprivileged()
    {
        QFETCH(QString, from);
        QFETCH(QString, to);
        QFETCH(int, exitCode);
        QFETCH(QStringList, expectedNames);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString base = dir.path() + u'/';
        TestFiles::openToOthers(dir.path());
        TestFiles::write(base + "closed/a.txt", "a");
        TestFiles::setMode(base + "closed", 0555);
        TestFiles::write(base + "open/c.txt", "c");
        TestFiles::setMode(base + "open", 0777);
        const QString probe = probePath();
        QVERIFY2(QFile::exists(probe), qPrintable(probe));
        if (const QString why = whyProbeCannotRun(probe, base + "closed/a.txt"); !why.isEmpty())
            QSKIP(qPrintable(why));

        QCOMPARE(TestFiles::runUnprivileged(probe, {"rename", base + from, base + to}), exitCode);

        QCOMPARE(TestFiles::treePaths(dir.path()), expectedNames);
    }

    void specialFolderPath_data()
    {
        QTest::addColumn<QByteArray>("userDirs"); // the desktop line of user-dirs.dirs; empty: no such file
        QTest::addColumn<QString>("expected"); // "~" stands for the home folder
        QTest::newRow("user-dirs") << QByteArray("XDG_DESKTOP_DIR=\"$HOME/Schreibtisch\"\n") << "~/Schreibtisch";
        QTest::newRow("default") << QByteArray() << "~/Desktop";
        const QString deep = QStringLiteral("d").repeated(600);
        // 600 characters push the path past 512, so the returned text must grow to the path plus
        // one.
        QTest::newRow("longer-than-buffer") << "XDG_DESKTOP_DIR=\"$HOME/" + deep.toUtf8() + "\"\n"
                                            << "~/" + deep;
    }
    void specialFolderPath()
    {
        QFETCH(QByteArray, userDirs);
        QFETCH(QString, expected);
        QTemporaryDir home;
        QVERIFY(home.isValid());
        // HOME and XDG_CONFIG_HOME are pointed at the temporary folder and restored by the scope
        // guard however the row ends.
        const QByteArray oldHome = qgetenv("HOME");
        const QByteArray oldConfig = qgetenv("XDG_CONFIG_HOME");
        const auto restore = qScopeGuard([&] {
            qputenv("HOME", oldHome);
            qputenv("XDG_CONFIG_HOME", oldConfig);
        });
        qputenv("HOME", TestFiles::nativePath(home.path()));
        qputenv("XDG_CONFIG_HOME", TestFiles::nativePath(home.path() + "/config"));
        // Without user-dirs.dirs the expected desktop is Desktop under HOME.
        if (!userDirs.isEmpty())
            TestFiles::write(home.path() + "/config/user-dirs.dirs", userDirs);
        expected.replace(u'~', home.path());

        // Id 0 returns the desktop path padded like a fixed buffer: the path, a NUL, then spaces
        // up to at least 512 characters. For a path of length 20 the result is 512 long, NUL at
        // index 20 and 491 spaces after it; a path of 511 or more ends with the NUL and no spaces.
        const QString buffer = Main::GetSpecialFolderPath(0);

        QCOMPARE(buffer.indexOf(QChar(u'\0')), expected.size());
        QCOMPARE(buffer.left(expected.size()), expected);
        QCOMPARE(buffer.size(), std::max<qsizetype>(512, expected.size() + 1));
        QCOMPARE(buffer.mid(expected.size() + 1), QString(buffer.size() - expected.size() - 1, u' '));
    }

    // Ids other than 0, negative ones included, return an empty text.
    void specialFolderPathOfOtherFolders_data()
    {
        QTest::addColumn<int>("folderId");
        QTest::newRow("1") << 1;
        QTest::newRow("5") << 5;
        QTest::newRow("negative") << -1;
    }
    void specialFolderPathOfOtherFolders()
    {
        QFETCH(int, folderId);
        QCOMPARE(Main::GetSpecialFolderPath(folderId), QString());
    }
};

QTEST_GUILESS_MAIN(TestMain)
#include "tst_Main.moc"
