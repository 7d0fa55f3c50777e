#include "engine/RunJournal.h"
#include "engine/ShorteningRun.h"
#include "engine/UndoRun.h"
#include "filelist/FileList.h"
#include "platform/FileIdentity.h"
#include "platform/Trash.h"

#include "testsupport/ChoiceWindow.h"
#include "testsupport/ScriptedDialogs.h"
#include "testsupport/TestFiles.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>

namespace {

const QString RemoveSpaces = QStringLiteral("Remove All Spaces in Filename");

} // namespace

class TestUndoRun : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> files;
    QString journals;

    QString dir() const { return files->path(); }
    QString file(const QString &name, const QByteArray &content = "data")
    {
        return TestFiles::write(dir() + u'/' + name, content);
    }
    // Remove All Spaces, copied into the folder "out" of the test folder.
    void chooseCopy(ChoiceWindow &window) const
    {
        window.choices.operationText = RemoveSpaces;
        window.choices.save = SaveOption::Copy;
        window.choices.outputFolder = dir() + QStringLiteral("/out");
    }

    QStringList run(ChoiceWindow &window, const QStringList &paths, const RunParameters &answers = {})
    {
        FileList list;
        list.appendEntries(paths);
        ScriptedDialogs dialogs;
        RunOptions options;
        options.journalFolder = journals;
        RunShortening(window, list, dialogs, answers, options);
        return dialogs.messageTexts();
    }

    // A journal's text with every line that starts with `prefix` taken out.
    static void dropLines(const QString &journal, const QByteArray &prefix)
    {
        QList<QByteArray> lines = TestFiles::read(journal).split('\n');
        lines.removeIf([&](const QByteArray &line) { return line.startsWith(prefix); });
        TestFiles::write(journal, lines.join('\n'));
    }
    static QStringList lines(const QList<UndoRun::NotRestored> &notRestored)
    {
        return UndoRun::NotRestoredText(notRestored).split(u'\n', Qt::SkipEmptyParts);
    }
    // The check of the journal, which must leave every file as it is, then its undo: both give the same
    // account of the files.
    UndoRun::Result checkThenUndo(const QString &journal)
    {
        const auto before = TestFiles::snapshot(dir());
        const UndoRun::Result check = UndoRun::Check(journal);
        [&] { QCOMPARE(TestFiles::snapshot(dir()), before); }();
        const UndoRun::Result result = UndoRun::Undo(journal);
        [&] {
            QCOMPARE(check.restored, result.restored);
            QCOMPARE(lines(check.notRestored), lines(result.notRestored));
        }();
        return result;
    }
    void writeJournal(const QString &name, const QByteArray &records)
    {
        RunJournal::Header header;
        header.time = QDateTime(QDate(2026, 3, 4), QTime(5, 6, 7), Qt::UTC);
        header.choices.operationText = RemoveSpaces;
        TestFiles::write(journals + u'/' + name, RunJournal::EncodeHeader(header) + records);
    }

private slots:
    void initTestCase() { TestFiles::isolateSettings(); }
    void init()
    {
        files = std::make_unique<QTemporaryDir>();
        journals = dir() + QStringLiteral("/.journals");
        QDir(qEnvironmentVariable("XDG_DATA_HOME") + QStringLiteral("/Trash")).removeRecursively();
    }
    void cleanup() { files.reset(); }

    void undoOfARenameRun()
    {
        ChoiceWindow window;
        window.choices.operationText = RemoveSpaces;
        const QString a = file(QStringLiteral("a a.txt"), "A");
        const QString b = file(QStringLiteral("b b.txt"), "B");
        QCOMPARE(run(window, {a, b}), QStringList{QStringLiteral("Done.")});
        QCOMPARE(TestFiles::names(dir()),
            (QStringList{QStringLiteral(".journals"), QStringLiteral("aa.txt"), QStringLiteral("bb.txt")}));

        const UndoRun::Pending pending = UndoRun::Find(journals);
        QCOMPARE(pending.files, 2);
        QVERIFY(pending.complete);
        const UndoRun::Result result = UndoRun::Undo(pending.journal);
        QCOMPARE(result.restored, 2);
        QVERIFY(result.notRestored.isEmpty());
        QVERIFY(result.marked);
        QCOMPARE(TestFiles::read(a), QByteArray("A"));
        QCOMPARE(TestFiles::read(b), QByteArray("B"));
        QVERIFY(UndoRun::Find(journals).journal.isEmpty());
    }

    // An undo told to stop before a step leaves that step and those before it, and the journal undoable:
    // the next undo restores exactly the rest, taking the steps undone already as never made.
    void stoppedUndoLeavesTheRest_data()
    {
        QTest::addColumn<int>("stepsAllowed");
        QTest::newRow("before the first") << 0;
        QTest::newRow("part way") << 2;
        QTest::newRow("before the last") << 3;
    }
    void stoppedUndoLeavesTheRest()
    {
        QFETCH(int, stepsAllowed);
        ChoiceWindow window;
        window.choices.operationText = RemoveSpaces;
        QStringList paths;
        for (const char *name : {"a a", "b b", "c c", "d d"})
            paths << file(QString::fromLatin1(name), name);
        QCOMPARE(run(window, paths), QStringList{QStringLiteral("Done.")});

        const QString journal = UndoRun::Find(journals).journal;
        int asked = 0;
        const UndoRun::Result stopped = UndoRun::Undo(journal, [&] { return asked++ < stepsAllowed; });
        QVERIFY(stopped.stopped);
        QVERIFY(!stopped.marked);
        QCOMPARE(stopped.restored, stepsAllowed);
        QVERIFY(!stopped.failed());
        // The last entries come back first.
        for (int i = 0; i < paths.size(); ++i)
            QCOMPARE(QFileInfo::exists(paths.at(i)), i >= paths.size() - stepsAllowed);

        QCOMPARE(UndoRun::Find(journals).journal, journal);
        const UndoRun::Result rest = UndoRun::Undo(journal);
        QVERIFY(!rest.stopped);
        QVERIFY(rest.marked);
        QCOMPARE(rest.restored, int(paths.size()) - stepsAllowed);
        QVERIFY(rest.notRestored.isEmpty());
        for (const QString &path : paths)
            QVERIFY(QFileInfo::exists(path));
    }

    void unchangedEntryIsNoFileRestored()
    {
        ChoiceWindow window;
        window.choices.operationText = RemoveSpaces;
        const QString a = file(QStringLiteral("a a.txt"), "A");
        const QString same = file(QStringLiteral("same.txt"), "S");
        QCOMPARE(run(window, {a, same}), QStringList{QStringLiteral("Done.")});

        const UndoRun::Pending pending = UndoRun::Find(journals);
        QCOMPARE(pending.files, 1);
        const UndoRun::Result result = UndoRun::Undo(pending.journal);
        QCOMPARE(result.restored, 1);
        QVERIFY(result.notRestored.isEmpty());
        QCOMPARE(TestFiles::names(dir()),
            (QStringList{QStringLiteral(".journals"), QStringLiteral("a a.txt"), QStringLiteral("same.txt")}));
    }

    void undoOfACopyRun()
    {
        ChoiceWindow window;
        chooseCopy(window);
        const QString a = file(QStringLiteral("a a.txt"), "new A");
        const QString b = file(QStringLiteral("b b.txt"), "new B");
        const QString replaced = file(QStringLiteral("out/bb.txt"), "old B");
        QCOMPARE(run(window, {a, b}), QStringList{QStringLiteral("Done.")});
        QCOMPARE(TestFiles::read(dir() + QStringLiteral("/out/aa.txt")), QByteArray("new A"));
        QCOMPARE(TestFiles::read(replaced), QByteArray("new B"));
        // The replaced file waits in the trash.
        const QString trash = qEnvironmentVariable("XDG_DATA_HOME") + QStringLiteral("/Trash");
        QCOMPARE(TestFiles::names(trash + QStringLiteral("/files")).size(), 1);

        const UndoRun::Pending pending = UndoRun::Find(journals);
        QCOMPARE(pending.files, 2);
        const UndoRun::Result result = UndoRun::Undo(pending.journal);
        QCOMPARE(UndoRun::NotRestoredText(result.notRestored), QString());
        QCOMPARE(result.restored, 2);
        QCOMPARE(TestFiles::names(dir() + QStringLiteral("/out")), QStringList{QStringLiteral("bb.txt")});
        QCOMPARE(TestFiles::read(replaced), QByteArray("old B"));
        QCOMPARE(TestFiles::names(trash + QStringLiteral("/files")), QStringList());
        QCOMPARE(TestFiles::names(trash + QStringLiteral("/info")), QStringList());
        QCOMPARE(TestFiles::read(a), QByteArray("new A"));
    }

    // What happened to the files after the run: nothing is ever replaced, and what cannot be put back is
    // listed with the reason.
    void undoAfterFilesChanged_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<QStringList>("after"); // names in the folder after the undo
        QTest::addColumn<QString>("reason"); // start of the one reason given, or empty
        QTest::newRow("renamed-again") << QStringLiteral("rename") << QStringList{"a a.txt", "moved"}
                                       << QStringLiteral("it is no longer there");
        QTest::newRow("deleted") << QStringLiteral("delete") << QStringList{"a a.txt"}
                                 << QStringLiteral("it is no longer there");
        QTest::newRow("old-name-taken") << QStringLiteral("take") << QStringList{"a a.txt", "aa.txt", "x y", "xy"}
                                        << QStringLiteral("its old name");
        QTest::newRow("unchanged") << QStringLiteral("none") << QStringList{"a a.txt", "x y"} << QString();
    }
    void undoAfterFilesChanged()
    {
        QFETCH(QString, change);
        QFETCH(QStringList, after);
        QFETCH(QString, reason);
        ChoiceWindow window;
        window.choices.operationText = RemoveSpaces;
        const QString a = file(QStringLiteral("a a.txt"), "A");
        const QString x = file(QStringLiteral("x y"), "X");
        QCOMPARE(run(window, {a, x}), QStringList{QStringLiteral("Done.")});
        const QString xy = dir() + QStringLiteral("/xy");
        if (change == u"rename")
            QVERIFY(QFile::rename(xy, dir() + QStringLiteral("/moved")));
        else if (change == u"delete")
            QVERIFY(QFile::remove(xy));
        else if (change == u"take")
            file(QStringLiteral("x y"), "someone else's");
        if (change == u"take")
            file(QStringLiteral("a a.txt"), "taken too");

        const UndoRun::Result result = UndoRun::Undo(UndoRun::Find(journals).journal);
        QStringList names = TestFiles::names(dir());
        names.removeAll(QStringLiteral(".journals"));
        QCOMPARE(names, after);
        if (reason.isEmpty()) {
            QVERIFY(result.notRestored.isEmpty());
            QCOMPARE(result.restored, 2);
            return;
        }
        if (change == u"take") {
            QCOMPARE(result.notRestored.size(), 2);
            QCOMPARE(TestFiles::read(dir() + QStringLiteral("/x y")), QByteArray("someone else's"));
            QCOMPARE(TestFiles::read(xy), QByteArray("X"));
        } else {
            QCOMPARE(result.notRestored.size(), 1);
            QCOMPARE(result.notRestored.first().path, xy);
            QCOMPARE(result.restored, 1);
        }
        QVERIFY2(result.notRestored.first().reason.startsWith(reason), qPrintable(result.notRestored.first().reason));
        // A run of which nothing was restored while something could not be stays to be undone.
        QCOMPARE(result.marked, result.restored > 0);
    }

    // After the run its file moved on and another file took the new name: that one is not the file the
    // run renamed, and keeps its name. In a small folder the run knows the file from its own status, in a
    // larger one from the folder's listing: both record it.
    void replacedFileStays_data()
    {
        QTest::addColumn<int>("others"); // files of the same folder renamed before it
        QTest::newRow("file-status") << 0;
        QTest::newRow("folder-listing") << 99;
    }
    void replacedFileStays()
    {
        QFETCH(int, others);
        ChoiceWindow window;
        window.choices.operationText = RemoveSpaces;
        QStringList paths;
        for (int i = 0; i < others; ++i)
            paths << file(QStringLiteral("f %1").arg(i, 3, 10, QLatin1Char('0')), "F");
        const QString a = file(QStringLiteral("a b.txt"), "A");
        paths << a;
        QCOMPARE(run(window, paths), QStringList{QStringLiteral("Done.")});
        const QString renamed = dir() + QStringLiteral("/ab.txt");
        QVERIFY(QFile::rename(renamed, dir() + QStringLiteral("/final.txt")));
        TestFiles::write(renamed, "IMPORTANT");

        const UndoRun::Result result = UndoRun::Undo(UndoRun::Find(journals).journal);
        QCOMPARE(result.restored, others);
        QCOMPARE(result.notRestored.size(), 1);
        QCOMPARE(result.notRestored.first().path, renamed);
        QVERIFY2(result.notRestored.first().reason.startsWith(QStringLiteral("it is not the file the run renamed")),
            qPrintable(result.notRestored.first().reason));
        QCOMPARE(TestFiles::read(renamed), QByteArray("IMPORTANT"));
        QCOMPARE(TestFiles::read(dir() + QStringLiteral("/final.txt")), QByteArray("A"));
        QVERIFY(!QFile::exists(a));
        if (others > 0)
            QCOMPARE(TestFiles::read(dir() + QStringLiteral("/f 000")), QByteArray("F"));
    }

    // A new name holding a separator led the file out of its folder, into a sub-folder whose path is longer
    // than the old path: it goes back by path.
    void renameOutOfItsFolder()
    {
        ChoiceWindow window;
        window.choices.operationText = QStringLiteral("Replace User-Defined Character(s) in Filename");
        QVERIFY(QDir().mkpath(dir() + QStringLiteral("/a/xyzlong")));
        const QString original = file(QStringLiteral("ab"), "AB");
        RunParameters answers;
        answers.UserText = QStringLiteral("b");
        answers.ReplaceWith = QStringLiteral("/xyzlong/b");
        QCOMPARE(run(window, {original}, answers), QStringList{QStringLiteral("Done.")});
        QCOMPARE(TestFiles::read(dir() + QStringLiteral("/a/xyzlong/b")), QByteArray("AB"));

        const UndoRun::Result result = checkThenUndo(UndoRun::Find(journals).journal);
        QCOMPARE(lines(result.notRestored), QStringList());
        QCOMPARE(result.restored, 1);
        QCOMPARE(TestFiles::read(original), QByteArray("AB"));
    }

    // A copy run stopped while it made room for its copy (after T, or after X: before its C record) still
    // moved the replaced file: undo brings it back from the trash, or says where it may be.
    void stoppedWhileMakingRoom_data()
    {
        QTest::addColumn<QByteArray>("keptUpTo"); // the last record kept of the copy's step
        QTest::addColumn<bool>("movedToTrash");
        QTest::addColumn<QString>("reason"); // empty: restored
        QTest::newRow("after-the-trash") << QByteArray("X") << true << QString();
        QTest::newRow("while-trashing") << QByteArray("T") << true
                                        << QStringLiteral("the file it replaced may be in the trash: the run was "
                                                          "stopped while it moved it there");
        QTest::newRow("before-trashing") << QByteArray("T") << false << QString();
    }
    void stoppedWhileMakingRoom()
    {
        QFETCH(QByteArray, keptUpTo);
        QFETCH(bool, movedToTrash);
        QFETCH(QString, reason);
        ChoiceWindow window;
        chooseCopy(window);
        const QString a = file(QStringLiteral("a a"), "new");
        const QString copy = file(QStringLiteral("out/aa"), "old");
        run(window, {a});
        // As a run stopped there leaves it: the records from the copy's on are gone, and so is the copy.
        const QString journal = UndoRun::Find(journals).journal;
        QList<QByteArray> lines = TestFiles::read(journal).split('\n');
        const qsizetype cut = std::find_if(lines.cbegin(), lines.cend(), [&](const QByteArray &line) {
            return line.startsWith(keptUpTo + '\t');
        }) - lines.cbegin();
        QVERIFY(cut < lines.size());
        TestFiles::write(journal, lines.mid(0, cut + 1).join('\n') + '\n');
        QVERIFY(QFile::remove(copy));
        const QString trash = qEnvironmentVariable("XDG_DATA_HOME") + QStringLiteral("/Trash");
        if (!movedToTrash) {
            // Not moved yet: the old file is where it was.
            QVERIFY(QFile::rename(trash + QStringLiteral("/files/aa"), copy));
            QVERIFY(QFile::remove(trash + QStringLiteral("/info/aa.trashinfo")));
        }

        const UndoRun::Result result = checkThenUndo(journal);
        if (reason.isEmpty()) {
            QCOMPARE(this->lines(result.notRestored), QStringList());
        } else {
            QCOMPARE(this->lines(result.notRestored), QStringList{copy + QStringLiteral(": ") + reason});
        }
        if (keptUpTo == "X" || !movedToTrash)
            QCOMPARE(TestFiles::read(copy), QByteArray("old"));
        QCOMPARE(result.restored, keptUpTo == "X" ? 1 : 0);
    }

    // An undo that went through a copy step before (the journal could not be marked undone, or the undo
    // was stopped) finds the replaced file back under its name: nothing is left to do, and nothing to say.
    void copyStepAlreadyUndone()
    {
        ChoiceWindow window;
        chooseCopy(window);
        const QString a = file(QStringLiteral("a a"), "new");
        const QString copy = file(QStringLiteral("out/aa"), "old");
        run(window, {a});
        const QString journal = UndoRun::Find(journals).journal;
        QCOMPARE(UndoRun::Undo(journal).restored, 1);
        QCOMPARE(TestFiles::read(copy), QByteArray("old"));
        QVERIFY(QFile::rename(journal.chopped(RunJournal::JournalSuffix.size()) + RunJournal::UndoneSuffix, journal));

        const UndoRun::Result result = checkThenUndo(journal);
        QCOMPARE(lines(result.notRestored), QStringList());
        QVERIFY(result.problems.isEmpty());
        QCOMPARE(TestFiles::read(copy), QByteArray("old"));
    }

    // On an overlay whose files come from another file system than their folder's, a folder's listing
    // gives other numbers than the files' own status: the run must not take the files' identities from
    // it, or undo would take every file for another one.
    void overlayFolder()
    {
        QTemporaryDir root;
        const QString lower = root.path() + QStringLiteral("/lower");
        const QString merged = root.path() + QStringLiteral("/merged");
        for (const QString &name :
            {QStringLiteral("lower"), QStringLiteral("upper"), QStringLiteral("work"), QStringLiteral("merged")})
            QVERIFY(QDir(root.path()).mkdir(name));
        const auto mount
            = [](const QStringList &arguments) { return QProcess::execute(QStringLiteral("mount"), arguments) == 0; };
        if (!mount({QStringLiteral("-t"), QStringLiteral("tmpfs"), QStringLiteral("tmpfs"), lower}))
            QSKIP("cannot mount a file system here (needs root)");
        const auto lowerGone = qScopeGuard([&] { QProcess::execute(QStringLiteral("umount"), {lower}); });
        QStringList names;
        for (int i = 0; i < 60; ++i)
            names << TestFiles::write(lower + QStringLiteral("/f %1.txt").arg(i, 2, 10, QLatin1Char('0')), "F");
        if (!mount({QStringLiteral("-t"), QStringLiteral("overlay"), QStringLiteral("overlay"), QStringLiteral("-o"),
                QStringLiteral("lowerdir=%1,upperdir=%2/upper,workdir=%2/work").arg(lower, root.path()), merged}))
            QSKIP("cannot mount an overlay here");
        const auto mergedGone = qScopeGuard([&] { QProcess::execute(QStringLiteral("umount"), {merged}); });
        QStringList paths;
        for (const QString &name : std::as_const(names))
            paths << merged + name.mid(lower.size());

        ChoiceWindow window;
        window.choices.operationText = RemoveSpaces;
        QCOMPARE(run(window, paths), QStringList{QStringLiteral("Done.")});
        QVERIFY(QFile::exists(merged + QStringLiteral("/f59.txt")));
        const UndoRun::Result result = UndoRun::Undo(UndoRun::Find(journals).journal);
        QCOMPARE(lines(result.notRestored), QStringList());
        QCOMPARE(result.restored, 60);
        for (const QString &path : std::as_const(paths))
            QVERIFY2(QFile::exists(path), qPrintable(path));
    }

    // The run's folder was replaced after the run: nothing is renamed in a folder other than the one the
    // run renamed in, not even a second link of the run's own file. The same folder reached through a
    // link is that folder.
    void folderReplacedAfterTheRun_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<bool>("restored");
        QTest::newRow("link-to-another-folder") << QStringLiteral("link") << false;
        QTest::newRow("link-to-a-second-link-of-the-file") << QStringLiteral("hard-link") << false;
        QTest::newRow("another-folder") << QStringLiteral("folder") << false;
        QTest::newRow("link-to-the-moved-folder") << QStringLiteral("moved") << true;
        QTest::newRow("run-through-a-link") << QStringLiteral("none") << true;
    }
    void folderReplacedAfterTheRun()
    {
        QFETCH(QString, change);
        QFETCH(bool, restored);
        ChoiceWindow window;
        window.choices.operationText = RemoveSpaces;
        const QString w = dir() + QStringLiteral("/w");
        const QString moved = dir() + QStringLiteral("/w-moved");
        const QString other = dir() + QStringLiteral("/other");
        file(QStringLiteral("w/a b.txt"), "A");
        QString through = w;
        if (change == u"none") {
            through = dir() + QStringLiteral("/link");
            TestFiles::makeLink(w, through);
        }
        QCOMPARE(run(window, {through + QStringLiteral("/a b.txt")}), QStringList{QStringLiteral("Done.")});
        if (change != u"none")
            QVERIFY(QDir(dir()).rename(QStringLiteral("w"), QStringLiteral("w-moved")));
        if (change == u"link" || change == u"hard-link") {
            QVERIFY(QDir().mkpath(other));
            if (change == u"link")
                TestFiles::write(other + QStringLiteral("/ab.txt"), "O");
            else
                TestFiles::makeHardLink(moved + QStringLiteral("/ab.txt"), other + QStringLiteral("/ab.txt"));
            TestFiles::makeLink(other, w);
        } else if (change == u"folder") {
            TestFiles::write(w + QStringLiteral("/ab.txt"), "O");
        } else if (change == u"moved") {
            TestFiles::makeLink(moved, w);
        }
        const QString home = change == u"none" ? w : moved; // where the run's file is now
        const auto others = TestFiles::snapshot(change == u"folder" ? w : other);

        const UndoRun::Result result = UndoRun::Undo(UndoRun::Find(journals).journal);
        if (restored) {
            QCOMPARE(UndoRun::NotRestoredText(result.notRestored), QString());
            QCOMPARE(result.restored, 1);
            QCOMPARE(TestFiles::read(home + QStringLiteral("/a b.txt")), QByteArray("A"));
            return;
        }
        QCOMPARE(result.restored, 0);
        QCOMPARE(result.notRestored.size(), 1);
        QVERIFY2(result.notRestored.first().reason.startsWith(
                     QStringLiteral("its folder is not the one the run renamed it in")),
            qPrintable(result.notRestored.first().reason));
        QCOMPARE(TestFiles::snapshot(change == u"folder" ? w : other), others);
        QCOMPARE(TestFiles::read(home + QStringLiteral("/ab.txt")), QByteArray("A"));
    }

    // A journal of version 1 knows no identities: its renames are undone as they always were.
    void versionOneJournal()
    {
        file(QStringLiteral("w/aa"), "A");
        file(QStringLiteral("w/bb"), "B");
        QVERIFY(QDir().mkpath(journals));
        RunJournal::Header header;
        header.time = QDateTime(QDate(2026, 3, 4), QTime(5, 6, 7), Qt::UTC);
        header.choices.operationText = RemoveSpaces;
        QByteArray bytes = RunJournal::EncodeHeader(header);
        bytes.replace("velmora-journal " + QByteArray::number(RunJournal::FormatVersion) + "\n", "velmora-journal 1\n");
        bytes.replace("sequence\t0\n", "");
        const QString w = dir() + QStringLiteral("/w/");
        bytes += QFile::encodeName(QStringLiteral("R\t1\t%1a a\t%1aa\nR\t2\t%1b b\t%1bb\nend\n").arg(w));
        TestFiles::write(journals + QStringLiteral("/run-20260304-050607-000-42.journal"), bytes);

        const UndoRun::Pending pending = UndoRun::Find(journals);
        QCOMPARE(pending.files, 2);
        const UndoRun::Result result = UndoRun::Undo(pending.journal);
        QCOMPARE(UndoRun::NotRestoredText(result.notRestored), QString());
        QCOMPARE(result.restored, 2);
        QCOMPARE(TestFiles::names(dir() + QStringLiteral("/w")), (QStringList{"a a", "b b"}));
    }

    // The clock was set back an hour between two runs: the second run is still the newer one, undone
    // first, and the first run after it.
    void undoAfterTheClockWentBack()
    {
        ChoiceWindow window;
        window.choices.operationText = RemoveSpaces;
        const QString a = file(QStringLiteral("a a"), "A");
        const QString b = file(QStringLiteral("b b"), "B");
        QCOMPARE(run(window, {a}), QStringList{QStringLiteral("Done.")});
        const QString first = RunJournal::NewestUndoable(journals);
        const std::optional<RunJournal::Journal> firstJournal = RunJournal::Read(first);
        QVERIFY(firstJournal);

        // The second run, as the run writes its journal, with its time an hour before the first's.
        RunJournal::Header header = firstJournal->header;
        header.time = header.time.addSecs(-3600);
        {
            RunJournal::Writer writer;
            writer.open(header, journals);
            const FileOperation operation{FileOperation::Kind::Rename, 1, b, dir() + QStringLiteral("/bb")};
            writer.aboutTo(operation);
            QVERIFY(QFile::rename(b, dir() + QStringLiteral("/bb")));
            writer.done(operation, OperationOutcome{true, QString(), {}});
            writer.finished();
            QVERIFY2(writer.ok(), qPrintable(writer.error()));
        }

        const UndoRun::Pending second = UndoRun::Find(journals);
        QVERIFY(second.journal != first);
        UndoRun::Result result = UndoRun::Undo(second.journal);
        QCOMPARE(UndoRun::NotRestoredText(result.notRestored), QString());
        QCOMPARE(result.restored, 1);
        QCOMPARE(TestFiles::read(b), QByteArray("B"));
        QCOMPARE(TestFiles::read(dir() + QStringLiteral("/aa")), QByteArray("A"));

        QCOMPARE(UndoRun::Find(journals).journal, first);
        result = UndoRun::Undo(first);
        QCOMPARE(result.restored, 1);
        QCOMPARE(TestFiles::read(a), QByteArray("A"));
    }

    // A copy that was changed after the run is not the file the run wrote: it stays, and so does the file
    // it replaced, in the trash.
    void changedCopyStays()
    {
        ChoiceWindow window;
        chooseCopy(window);
        const QString a = file(QStringLiteral("a a"), "A");
        file(QStringLiteral("out/aa"), "old");
        run(window, {a});
        TestFiles::write(dir() + QStringLiteral("/out/aa"), "edited after the run");
        const UndoRun::Result result = UndoRun::Undo(UndoRun::Find(journals).journal);
        QCOMPARE(result.restored, 0);
        // One file, told once with both reasons: the copy changed, and so the replaced file stays in the trash.
        QCOMPARE(result.notRestored.size(), 1);
        QVERIFY2(
            result.notRestored.first().reason.contains(QStringLiteral("; the file it replaced stays in the trash")),
            qPrintable(result.notRestored.first().reason));
        QCOMPARE(TestFiles::read(dir() + QStringLiteral("/out/aa")), QByteArray("edited after the run"));
    }

    // The trash entry the journal names is taken out only while it is the file the run put there: a file
    // trashed since under the same name (the trash emptied in between) stays in the trash.
    void undoLeavesAForeignTrashEntry_data()
    {
        QTest::addColumn<QString>("foreign");
        QTest::newRow("trashed-from-elsewhere") << QStringLiteral("elsewhere");
        QTest::newRow("same-path-other-file") << QStringLiteral("same-path");
        QTest::newRow("identity-unknown") << QStringLiteral("unknown-identity");
    }
    void undoLeavesAForeignTrashEntry()
    {
        QFETCH(QString, foreign);
        ChoiceWindow window;
        chooseCopy(window);
        const QString trash = qEnvironmentVariable("XDG_DATA_HOME") + QStringLiteral("/Trash");
        for (const QString &part : {QStringLiteral("/files"), QStringLiteral("/info")})
            QVERIFY(QDir(trash + part).removeRecursively());
        const QString replaced = file(QStringLiteral("out/bb.txt"), "old B");
        QCOMPARE(run(window, {file(QStringLiteral("b b.txt"), "new B")}), QStringList{QStringLiteral("Done.")});
        const QString entry = trash + QStringLiteral("/files/bb.txt");
        QCOMPARE(TestFiles::read(entry), QByteArray("old B"));

        // The trash is emptied; then another file takes the entry's name. (Made before, so that it cannot
        // get the inode number the emptying freed.)
        const QString other = file(QStringLiteral("elsewhere/bb.txt"), "someone else's");
        for (const QString &part : {QStringLiteral("/files"), QStringLiteral("/info")})
            QVERIFY(QDir(trash + part).removeRecursively());
        if (foreign == u"same-path") {
            QVERIFY(QDir().mkpath(trash + QStringLiteral("/files")));
            QVERIFY(QFile::rename(other, entry));
            TestFiles::write(FileSystem::trashInfoPath(entry),
                "[Trash Info]\nPath=" + QFile::encodeName(replaced).toPercentEncoding("/")
                    + "\nDeletionDate=2026-01-02T03:04:05\n");
        } else {
            const FileSystem::TrashOutcome trashed = FileSystem::moveToTrash(other);
            QCOMPARE(trashed.trashPath, entry);
        }
        const QString journal = RunJournal::NewestUndoable(journals);
        if (foreign == u"unknown-identity") {
            // As a version 1 journal has it: the Path in the trash's info file still tells.
            QString text = QString::fromUtf8(TestFiles::read(journal));
            const QRegularExpression identity(
                QStringLiteral("^(X\t.*)\t\\d+\t\\d+$"), QRegularExpression::MultilineOption);
            QVERIFY(text.contains(identity));
            text.replace(identity, QStringLiteral("\\1\t0\t0"));
            QFile::remove(journal);
            TestFiles::write(journal, text.toUtf8());
        }

        const UndoRun::Result result = UndoRun::Undo(journal);
        QCOMPARE(TestFiles::names(dir() + QStringLiteral("/out")), QStringList());
        QCOMPARE(TestFiles::read(entry), QByteArray("someone else's"));
        QVERIFY(QFile::exists(FileSystem::trashInfoPath(entry)));
        QCOMPARE(result.notRestored.size(), 1);
        QCOMPARE(result.notRestored.first().path, replaced);
        QCOMPARE(result.notRestored.first().reason,
            QStringLiteral("the file it replaced is no longer in the trash: %1 is another file, so it stays there")
                .arg(entry));
        QVERIFY(QDir(trash + QStringLiteral("/files")).removeRecursively());
        QVERIFY(QDir(trash + QStringLiteral("/info")).removeRecursively());
    }

    // A file the copy replaced that no trash could take is gone for good: undo says so (and never that it
    // may be in the trash), and still removes the copy the run made.
    void undoOfAReplacedFileNotKept_data()
    {
        QTest::addColumn<int>("version");
        QTest::addColumn<QString>("reason");
        QTest::newRow("not-kept")
            << 2
            << QStringLiteral("the file it replaced was not kept (no trash could take it: /v/.Trash-0: not a folder)");
        QTest::newRow("version-1-no-trash-path")
            << 1 << QStringLiteral("the file it replaced was not kept (no trash could take it)");
    }
    void undoOfAReplacedFileNotKept()
    {
        QFETCH(int, version);
        QFETCH(QString, reason);
        const QString source = file(QStringLiteral("a a"), "A");
        const QString copy = file(QStringLiteral("out/aa"), "A");
        RunJournal::Record written{
            RunJournal::RecordKind::Written, 1, QString(), QString(), FileSystem::identity(copy), {}, {}, {}, 0};
        QByteArray records = "T\t1\t@/out/aa\n";
        if (version == 2)
            records += "N\t1\t@/out/aa\t/v/.Trash-0: not a folder\n";
        records += "C\t1\t@/a a\t@/out/aa\n" + RunJournal::EncodeRecord(written) + "end\n";
        records.replace('@', QFile::encodeName(dir()));
        RunJournal::Header header;
        header.time = QDateTime(QDate(2026, 3, 4), QTime(5, 6, 7), Qt::UTC);
        header.choices.operationText = RemoveSpaces;
        header.choices.save = SaveOption::Copy;
        QByteArray head = RunJournal::EncodeHeader(header);
        if (version == 1)
            head = "velmora-journal 1\ntime\t2026-03-04T05:06:07.000Z\nsave\tcopy\nbegin\n";
        QVERIFY(QDir().mkpath(journals));
        TestFiles::write(journals + QStringLiteral("/run-20260304T050607000.journal"), head + records);

        const UndoRun::Result result = UndoRun::Undo(UndoRun::Find(journals).journal);
        QCOMPARE(result.restored, 1);
        QCOMPARE(result.notRestored.size(), 1);
        QCOMPARE(result.notRestored.first().path, copy);
        QCOMPARE(result.notRestored.first().reason, reason);
        QVERIFY(!QFile::exists(copy));
        QCOMPARE(TestFiles::read(source), QByteArray("A"));
    }

    // The window closed after the first file: what was done is undone, and a record written ahead of an
    // operation that never happened (as a crash leaves it, with a torn line after it) is passed over.
    void undoOfAnInterruptedRun()
    {
        ChoiceWindow window;
        window.choices.operationText = RemoveSpaces;
        window.closeAfterYields = 1;
        const QString a = file(QStringLiteral("a a"), "A");
        const QString b = file(QStringLiteral("b b"), "B");
        const QString c = file(QStringLiteral("c c"), "C");
        QCOMPARE(run(window, {a, b, c}), QStringList());
        QCOMPARE(TestFiles::names(dir()),
            (QStringList{
                QStringLiteral(".journals"), QStringLiteral("aa"), QStringLiteral("b b"), QStringLiteral("c c")}));
        const QString journal = RunJournal::NewestUndoable(journals);
        QFile f(journal);
        QVERIFY(f.open(QIODevice::Append));
        f.write(RunJournal::EncodeRecord(RunJournal::Record{
            RunJournal::RecordKind::Rename, 2, b, dir() + QStringLiteral("/bb"), {}, {}, {}, {}, 0}));
        f.write("R\t3\t" + c.toUtf8());
        f.close();

        const UndoRun::Pending pending = UndoRun::Find(journals);
        QVERIFY(!pending.complete);
        QCOMPARE(pending.files, 2);
        const UndoRun::Result result = UndoRun::Undo(pending.journal);
        QCOMPARE(result.restored, 1);
        QVERIFY(result.notRestored.isEmpty());
        QCOMPARE(TestFiles::read(a), QByteArray("A"));
        QCOMPARE(TestFiles::read(b), QByteArray("B"));
        QCOMPARE(TestFiles::read(c), QByteArray("C"));
    }

    // A damaged journal moves no file it does not name as a file of the run: names that are not
    // absolute (they would be taken in whatever folder the undo runs in) and a replaced file said to be
    // in the trash where the trash knows of no such file.
    void damagedJournalMovesNothingElse_data()
    {
        QTest::addColumn<QByteArray>("records"); // "@" stands for the folder "work"

        QTest::newRow("relative-names") << QByteArray("R\t1\tb\ta\nend\n");
        QTest::newRow("relative-old-name") << QByteArray("R\t1\tb\t@/a\nend\n");
        QTest::newRow("relative-trash") << QByteArray("C\t1\t@/a\t@/x\nT\t1\t@/x\nX\t1\t@/x\ta\nend\n");
        QTest::newRow("trash-path-outside-trash") << QByteArray("C\t1\t@/a\t@/x\nT\t1\t@/x\nX\t1\t@/x\t@/a\nend\n");
    }
    void damagedJournalMovesNothingElse()
    {
        QFETCH(QByteArray, records);
        const QString work = dir() + QStringLiteral("/work");
        file(QStringLiteral("work/a"), "A");
        QVERIFY(QDir().mkpath(journals));
        RunJournal::Header header;
        header.time = QDateTime(QDate(2026, 3, 4), QTime(5, 6, 7), Qt::UTC);
        header.choices.operationText = RemoveSpaces;
        records.replace('@', QFile::encodeName(work));
        TestFiles::write(
            journals + QStringLiteral("/run-20260304T050607000.journal"), RunJournal::EncodeHeader(header) + records);

        const QString previous = QDir::currentPath();
        QVERIFY(QDir::setCurrent(work));
        const auto before = TestFiles::snapshot(work);
        const UndoRun::Result result = UndoRun::Undo(UndoRun::Find(journals).journal);
        const auto after = TestFiles::snapshot(work);
        QVERIFY(QDir::setCurrent(previous));
        QCOMPARE(after, before);
        QCOMPARE(result.restored, 0);
        // Damaged before anything it names could be undone: set aside, not taken for undone.
        QVERIFY(!result.marked);
        QCOMPARE(result.problems.size(), 1);
        QVERIFY2(result.problems.first().startsWith(QStringLiteral("The journal of the last run is damaged at line")),
            qPrintable(result.problems.first()));
        QCOMPARE(TestFiles::names(journals), QStringList{QStringLiteral("run-20260304T050607000.damaged")});
    }

    // The check before the question decides as the undo does, step after step: here the second copy onto
    // one name sent the first copy to the trash, and only once the second is removed does the first come
    // back, to be removed in its turn.
    void checkFollowsTheSteps_data()
    {
        QTest::addColumn<bool>("copy");
        QTest::addColumn<int>("moveAway"); // renamed files moved away after the run
        QTest::addColumn<int>("restored");
        QTest::newRow("renames") << false << 0 << 4;
        QTest::newRow("renames/some-moved") << false << 2 << 2;
        QTest::newRow("copies-onto-one-name") << true << 0 << 2;
    }
    void checkFollowsTheSteps()
    {
        QFETCH(bool, copy);
        QFETCH(int, moveAway);
        QFETCH(int, restored);
        ChoiceWindow window;
        window.choices.operationText = RemoveSpaces;
        QStringList paths;
        if (copy) {
            window.choices.save = SaveOption::Copy;
            window.choices.outputFolder = dir() + QStringLiteral("/out");
            QVERIFY(QDir().mkpath(window.choices.outputFolder));
            paths << file(QStringLiteral("a b"), "first") << file(QStringLiteral("ab"), "second");
        } else {
            for (const char *name : {"a 1", "a 2", "a 3", "a 4"})
                paths << file(QString::fromLatin1(name), name);
        }
        run(window, paths);
        for (int i = 0; i < moveAway; ++i)
            QVERIFY(
                QFile::rename(dir() + QStringLiteral("/a%1").arg(i + 1), dir() + QStringLiteral("/moved%1").arg(i)));
        const UndoRun::Result result = checkThenUndo(UndoRun::Find(journals).journal);
        QCOMPARE(result.restored, restored);
        QCOMPARE(result.notRestored.size(), moveAway);
        if (copy) {
            QCOMPARE(TestFiles::names(dir() + QStringLiteral("/out")), QStringList());
            QCOMPARE(TestFiles::names(qEnvironmentVariable("XDG_DATA_HOME") + QStringLiteral("/Trash/files")),
                QStringList());
        }
    }

    // A copy whose outcome the journal lacks (the run was stopped during it or right after it) is named,
    // and what is at its name is left as it is; the file it replaced stays in the trash. When nothing is
    // at its name, there is nothing to do.
    void copyWithoutItsOutcome_data()
    {
        QTest::addColumn<bool>("replacing");
        QTest::addColumn<bool>("copyThere");
        QTest::addColumn<QStringList>("reasons");
        QTest::newRow("copy-there") << false << true
                                    << QStringList{QStringLiteral("its copy's outcome was not recorded (the run was "
                                                                  "stopped), so it is left as it is")};
        QTest::newRow("copy-there/replacing")
            << true << true
            << QStringList{
                   QStringLiteral("its copy's outcome was not recorded (the run was stopped), so it is left as it is"),
                   QStringLiteral("the file it replaced stays in the trash (@): its name is taken")};
        QTest::newRow("no-copy") << false << false << QStringList();
        QTest::newRow("no-copy/replacing") << true << false << QStringList();
    }
    void copyWithoutItsOutcome()
    {
        QFETCH(bool, replacing);
        QFETCH(bool, copyThere);
        QFETCH(QStringList, reasons);
        ChoiceWindow window;
        chooseCopy(window);
        const QString a = file(QStringLiteral("a a"), "new");
        const QString copy = dir() + QStringLiteral("/out/aa");
        QVERIFY(QDir().mkpath(window.choices.outputFolder));
        if (replacing)
            file(QStringLiteral("out/aa"), "old");
        run(window, {a});
        const QString journal = UndoRun::Find(journals).journal;
        dropLines(journal, "W\t");
        if (!copyThere)
            QVERIFY(QFile::remove(copy));
        const QString trash = qEnvironmentVariable("XDG_DATA_HOME") + QStringLiteral("/Trash/files");
        const QStringList trashed = TestFiles::names(trash);
        QCOMPARE(trashed.size(), replacing ? 1 : 0);

        const UndoRun::Result result = checkThenUndo(journal);
        // A file's reasons are told on its one line.
        QStringList expected;
        if (!reasons.isEmpty())
            expected << copy + QStringLiteral(": ")
                    + reasons.join(QStringLiteral("; ")).replace(u'@', trash + u'/' + trashed.value(0));
        QCOMPARE(lines(result.notRestored), expected);
        if (copyThere) {
            QCOMPARE(result.restored, 0);
            QCOMPARE(TestFiles::read(copy), QByteArray("new"));
            QCOMPARE(TestFiles::names(trash), trashed);
            QVERIFY(!result.marked);
        } else {
            // The replaced file comes back to the free name.
            QCOMPARE(result.restored, replacing ? 1 : 0);
            QCOMPARE(QFile::exists(copy), replacing);
            if (replacing)
                QCOMPARE(TestFiles::read(copy), QByteArray("old"));
            QVERIFY(result.marked);
        }
    }

    // A copy that failed after its destination went to the trash, where the run could not put it back:
    // the undo brings it back.
    void failedCopyLeftItsReplacedFileInTheTrash()
    {
        const QString out = dir() + QStringLiteral("/out/x");
        const QString trashed = file(QStringLiteral("Trash/files/x"), "old X");
        file(QStringLiteral("Trash/info/x.trashinfo"),
            "[Trash Info]\nPath=" + QFile::encodeName(out).toPercentEncoding("/") + "\n");
        const QByteArray o = QFile::encodeName(out), t = QFile::encodeName(trashed),
                         src = QFile::encodeName(file(QStringLiteral("x")));
        QVERIFY(QDir().mkpath(dir() + QStringLiteral("/out")));
        writeJournal(QStringLiteral("run-20260304T050607000.journal"),
            "T\t1\t" + o + "\nX\t1\t" + o + "\t" + t + "\t0\t0\nC\t1\t" + src + "\t" + o
                + "\nF\t1\tNo space left on device\nend\n");
        QCOMPARE(UndoRun::Check(UndoRun::Find(journals).journal).restored, 1);
        const UndoRun::Result result = checkThenUndo(UndoRun::Find(journals).journal);
        QCOMPARE(result.restored, 1);
        QVERIFY(result.notRestored.isEmpty());
        QCOMPARE(TestFiles::read(out), QByteArray("old X"));
        QCOMPARE(TestFiles::names(dir() + QStringLiteral("/Trash/files")), QStringList());
        QCOMPARE(TestFiles::names(dir() + QStringLiteral("/Trash/info")), QStringList());
    }

    // A journal that holds nothing to undo because of what is wrong with it says so, changes no file, and
    // is set aside, so that the next undo goes to the run before it. A record cut off at the end is what a
    // stop leaves before an operation that never happened: no problem, and the run is marked undone.
    void journalWithNothingToUndo_data()
    {
        QTest::addColumn<QByteArray>("bytes"); // "@" stands for the run's journal as written
        QTest::addColumn<QString>("problem"); // the start of the one problem told, or empty
        QTest::newRow("emptied") << QByteArray() << QStringLiteral("The journal of the last run is empty (");
        QTest::newRow("not-a-journal") << QByteArray("velmora-jour")
                                       << QStringLiteral("The journal of the last run is damaged (");
        QTest::newRow("damaged-first-record") << QByteArray("@begin\nR\t1\tnot a path\n")
                                              << QStringLiteral("The journal of the last run is damaged at line");
        QTest::newRow("cut-off-first-record") << QByteArray("@begin\nR\t1\t/a") << QString();
    }
    void journalWithNothingToUndo()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, problem);
        ChoiceWindow window;
        window.choices.operationText = RemoveSpaces;
        const QString first = file(QStringLiteral("a a"));
        run(window, {first});
        const QString older = UndoRun::Find(journals).journal;
        const QString second = file(QStringLiteral("b b"));
        run(window, {second});
        const QString journal = UndoRun::Find(journals).journal;
        QVERIFY(journal != older);
        // The header of the run as written, up to its records.
        QByteArray written = TestFiles::read(journal);
        written.truncate(written.indexOf("begin\n"));
        TestFiles::write(journal, bytes.replace('@', written));

        const auto files = [this] {
            QMap<QString, QString> files = TestFiles::snapshot(dir());
            files.removeIf([](const auto &file) { return file.key().startsWith(QStringLiteral(".journals")); });
            return files;
        };
        const auto before = files();
        const UndoRun::Result check = UndoRun::Check(journal);
        const UndoRun::Result result = UndoRun::Undo(journal);
        QCOMPARE(files(), before);
        QCOMPARE(result.restored, 0);
        QVERIFY(result.notRestored.isEmpty());
        QCOMPARE(check.problems.size(), result.problems.size());
        if (problem.isEmpty()) {
            QCOMPARE(result.problems, QStringList());
            QVERIFY(result.marked);
        } else {
            QCOMPARE(result.problems.size(), 1);
            QVERIFY2(result.problems.first().startsWith(problem), qPrintable(result.problems.first()));
            QVERIFY2(result.problems.first().contains(journal
                         + QStringLiteral("): nothing was undone. It is set "
                                          "aside, so the next undo goes to the run "
                                          "before it.")),
                qPrintable(result.problems.first()));
            QVERIFY(!result.marked);
            QVERIFY(QFile::exists(journal.chopped(8) + QStringLiteral(".damaged")));
        }
        // Either way, the next undo goes to the run before.
        QCOMPARE(UndoRun::Find(journals).journal, older);
        QCOMPARE(UndoRun::Undo(older).restored, 1);
        QVERIFY(QFile::exists(first));
    }

    // Damage after some records: what they name is undone, and the rest is said to be unknown.
    void damagedAfterSomeRecords()
    {
        ChoiceWindow window;
        window.choices.operationText = RemoveSpaces;
        const QString a = file(QStringLiteral("a a"));
        const QString b = file(QStringLiteral("b b"));
        run(window, {a, b});
        const QString journal = UndoRun::Find(journals).journal;
        QList<QByteArray> lines = TestFiles::read(journal).split('\n');
        const qsizetype second = std::find_if(lines.cbegin(), lines.cend(), [](const QByteArray &line) {
            return line.startsWith("R\t2\t");
        }) - lines.cbegin();
        QVERIFY(second < lines.size());
        lines[second] = "R\t2\tdamaged";
        TestFiles::write(journal, lines.join('\n'));

        const UndoRun::Result result = checkThenUndo(journal);
        QCOMPARE(result.restored, 1);
        QVERIFY(QFile::exists(a));
        QVERIFY(QFile::exists(dir() + QStringLiteral("/bb")));
        QCOMPARE(result.problems,
            QStringList{QStringLiteral("The journal of the last run is damaged at line %1 (%2): what the run did after "
                                       "that line is not known, so it cannot be undone.")
                            .arg(second + 1)
                            .arg(journal)});
        QVERIFY(result.marked);
    }

    // Nothing restored while something could not be: the run stays to be undone, and once the cause is
    // gone, undoing it again restores the files.
    void nothingRestoredKeepsTheRun()
    {
        ChoiceWindow window;
        window.choices.operationText = RemoveSpaces;
        const QString a = file(QStringLiteral("a a"), "A");
        const QString b = file(QStringLiteral("b b"), "B");
        run(window, {a, b});
        const QString journal = UndoRun::Find(journals).journal;
        const QString aside = dir() + QStringLiteral("/aside");
        QVERIFY(QDir().mkpath(aside));
        for (const char *name : {"aa", "bb"})
            QVERIFY(QFile::rename(dir() + u'/' + QLatin1String(name), aside + u'/' + QLatin1String(name)));

        const UndoRun::Result result = checkThenUndo(journal);
        QCOMPARE(result.restored, 0);
        QCOMPARE(result.notRestored.size(), 2);
        QVERIFY(!result.marked);
        QCOMPARE(result.problems, QStringList{QStringLiteral("Nothing was restored, so the last run stays undoable.")});
        QCOMPARE(UndoRun::Find(journals).journal, journal);

        for (const char *name : {"aa", "bb"})
            QVERIFY(QFile::rename(aside + u'/' + QLatin1String(name), dir() + u'/' + QLatin1String(name)));
        const UndoRun::Result again = checkThenUndo(journal);
        QCOMPARE(again.restored, 2);
        QVERIFY(again.marked);
        QVERIFY(!again.failed());
        QCOMPARE(TestFiles::read(a), QByteArray("A"));
        QCOMPARE(TestFiles::read(b), QByteArray("B"));
    }

    // A journal that cannot be written gives one message, and the run goes on.
    void journalInAFilesPlace()
    {
        TestFiles::write(journals, "a file where the folder should be");
        ChoiceWindow window;
        window.choices.operationText = RemoveSpaces;
        const QString a = file(QStringLiteral("a a"));
        const QString b = file(QStringLiteral("b b"));
        const QStringList messages = run(window, {a, b});
        QCOMPARE(messages.size(), 2);
        QVERIFY2(messages.first().startsWith(QStringLiteral("Undo is not available for this run")),
            qPrintable(messages.first()));
        QCOMPARE(messages.last(), QStringLiteral("Done."));
        QVERIFY(QFile::exists(dir() + QStringLiteral("/aa")));
        QVERIFY(QFile::exists(dir() + QStringLiteral("/bb")));
    }

    void journalFolderReadOnly()
    {
        const QString files = dir() + QStringLiteral("/files");
        QVERIFY(QDir().mkpath(files));
        QVERIFY(QDir().mkpath(journals));
        TestFiles::setMode(dir(), 0755);
        TestFiles::setMode(files, 0777);
        TestFiles::setMode(journals, 0555);
        const QString a = TestFiles::write(files + QStringLiteral("/a a"));
        TestFiles::setMode(a, 0666);
        QString why;
        const int code = TestFiles::runUnprivileged(
            qEnvironmentVariable("VELMORA_TEST_HELPER_DIR") + QStringLiteral("/velmora_probe_journal"), {journals, a},
            &why);
        if (code == -1)
            QSKIP(qPrintable(why));
        QCOMPARE(code, 10);
        QVERIFY(QFile::exists(files + QStringLiteral("/aa")));
        QCOMPARE(TestFiles::names(journals), QStringList());
    }
};

QTEST_GUILESS_MAIN(TestUndoRun)
#include "tst_UndoRun.moc"
