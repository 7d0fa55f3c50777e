/*
 * Drives whole shortening runs through the main window, or through RunShortening directly, on real
 * files in a temporary folder. It then checks the files left behind, the messages the scripted
 * dialogs collected, the listener's events, the journal and its undo. Each test starts a fresh
 * WindowFixture and folder in init(); choose() picks an operation and save mode, add() lists
 * paths, and run() clears the dialogs' record and presses the run button. EventRecorder writes the
 * run's listener calls as one-line strings with the two folders shortened to D and O, so whole
 * sequences compare as string lists, and TableNames supplies new names in place of an operation.
 * Tests that need a small or read-only file system, another user or a second process mount tmpfs
 * or run helper programs, and skip when they cannot.
 */
#include "app/Form1.h"
#include "app/TerminationHandling.h"
#include "engine/CopyFailures.h"
#include "engine/NameSource.h"
#include "engine/RunJournal.h"
#include "engine/RunListener.h"
#include "engine/RunMessages.h"
#include "engine/ShorteningRun.h"
#include "engine/UndoRun.h"
#include "support/SettingsStore.h"

#include "WindowFixture.h"
#include "testsupport/TestFiles.h"

#include <QComboBox>
#include <QProgressBar>

#include <QCheckBox>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <cerrno>
#include <csignal>
#include <functional>

#include <unistd.h>

namespace {

// Operation texts as chosen in the operation box; choose() checks that the window shows exactly
// this text.
const QString RemoveSpaces = QStringLiteral("Remove All Spaces in Filename");
const QString RemoveLetters = QStringLiteral("Remove Alphabet Character(s) in Filename");
const QString ReplaceSpaces = QStringLiteral("Replace All Spaces in Filename");
const QString RemoveFirstX = QStringLiteral("Remove First x Character(s) in Filename");

// Success only on a normal exit with code 0 within 10 seconds; a program that cannot start or
// hangs counts as failure, on which the callers skip.
bool runCommand(const QString &program, const QStringList &args)
{
    QProcess p;
    p.start(program, args);
    return p.waitForFinished(10000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

QString helperPath(const QString &name)
{
    // Helpers come from the folder in this variable when it is set, otherwise from the parent of
    // the test program's own folder.
    const QString helpers = qEnvironmentVariable("VELMORA_TEST_HELPER_DIR");
    return (helpers.isEmpty() ? QCoreApplication::applicationDirPath() + QStringLiteral("/..") : helpers)
        + QLatin1Char('/') + name;
}

// Writes down the run's events, each as one line, with the two folders' paths shortened to D and O.
class EventRecorder final : public RunListener {
public:
    // dir and out are the texts replaced by D and O in every path written down.
    EventRecorder(QString dir, QString out) : m_dir(std::move(dir)), m_out(std::move(out)) { }
    QStringList events;
    std::function<void(const FileOperation &)> beforeEach; // called at every aboutTo()

    // Records nothing itself; beforeEach lets a test act on the file system just before an
    // operation.
    void aboutTo(const FileOperation &operation) override
    {
        if (beforeEach)
            beforeEach(operation);
    }
    // One line per operation, e.g. "done rename 1 D/a b.txt -> D/ab.txt ok"; vanished is shown
    // ahead of the success flag, and a failure's error is kept so a following failed() can be
    // matched against it.
    void done(const FileOperation &operation, const OperationOutcome &outcome) override
    {
        if (!outcome.succeeded)
            m_lastError = outcome.error;
        events << QStringLiteral("done %1 %2 %3 -> %4 %5")
                      .arg(operation.kind == FileOperation::Kind::Rename ? QStringLiteral("rename")
                                                                         : QStringLiteral("copy"))
                      .arg(operation.entry)
                      .arg(shown(operation.source), shown(operation.target),
                          outcome.vanished        ? QStringLiteral("vanished")
                              : outcome.succeeded ? QStringLiteral("ok")
                                                  : QStringLiteral("failed"));
    }
    void finished() override { events << QStringLiteral("finished"); }
    void passedOver(int entry, const QString &path, PassedOver why) override
    {
        // Read by the reason's numeric value, so these words stand in the order of the PassedOver
        // values.
        static const QStringList Whys{QStringLiteral("hidden"), QStringLiteral("folder"), QStringLiteral("missing"),
            QStringLiteral("vanished"), QStringLiteral("not a file"), QStringLiteral("abandoned")};
        events << QStringLiteral("passed over %1 %2 (%3)").arg(entry).arg(shown(path), Whys.at(int(why)));
    }
    void cannotShorten(int entry, const QString &path) override
    {
        events << QStringLiteral("cannot shorten %1 %2").arg(entry).arg(shown(path));
    }
    void refused(int entry, const QString &path, const QString &why) override
    {
        events << QStringLiteral("refused %1 %2: %3").arg(entry).arg(shown(path), why);
    }
    // Two shapes: with an operation, "error" when the description repeats that operation's done()
    // error and "other error" plus the text when not; without one, statement and description, e.g.
    // "failed 224: Overflow: ...".
    void failed(const RunFailure &failure) override
    {
        // The failure of a rename carries the rename, with the error its done() told.
        if (failure.operation)
            events << QStringLiteral("failed %1: entry %2's %3")
                          .arg(failure.statement)
                          .arg(failure.operation->entry)
                          .arg(!failure.description.isEmpty() && failure.description == m_lastError
                                  ? QStringLiteral("error")
                                  : QStringLiteral("other error ") + failure.description);
        else
            events << QStringLiteral("failed %1: %2").arg(failure.statement).arg(failure.description);
    }
    void journalUnavailable(const QString &why) override { events << QStringLiteral("no journal: ") + why; }
    void copiesFailed(const CopyFailures &failures) override
    {
        // The message's \r line breaks become | so the event stays on one line.
        events << QStringLiteral("copies failed: ") + shown(failures.message()).replace(QLatin1Char('\r'), u'|');
    }
    void completed() override { events << QStringLiteral("completed"); }

private:
    // Replaces the folder first, then the output folder; text holding neither comes back
    // unchanged.
    QString shown(QString text) const
    {
        return text.replace(m_dir, QStringLiteral("D")).replace(m_out, QStringLiteral("O"));
    }
    QString m_dir;
    QString m_out;
    // The error of the latest failed done(), for failed() to compare with.
    QString m_lastError;
};

// New names from a table, one for each listed entry in order; "!why" refuses the entry for that reason.
class TableNames final : public NameSource {
public:
    explicit TableNames(QStringList names) : m_names(std::move(names)) { }
    // position counts from 1; a leading "!" refuses the entry with the rest of the text as the
    // reason.
    NewName next(int position, const QString &) override
    {
        const QString given = m_names.value(position - 1);
        if (given.startsWith(u'!'))
            return NewName{QString(), given.mid(1)};
        return NewName{given, QString()};
    }

private:
    QStringList m_names;
};

} // namespace

class TestShorteningRun : public QObject {
    Q_OBJECT

    std::unique_ptr<WindowFixture> f;
    std::unique_ptr<QTemporaryDir> files;

    Form1 &window() { return *f->window; }
    // The temporary folder itself; entries and their renamed files live directly in it.
    QString dir() const { return files->path(); }
    // Writes a file in the folder, with content "data" unless other bytes are given, and returns
    // its path.
    QString file(const QString &name, const QByteArray &content = "data")
    {
        return TestFiles::write(dir() + QLatin1Char('/') + name, content);
    }
    // Sets the operation by its text and checks the window shows it; rename mode checks Option2,
    // copy mode Option1.
    void choose(const QString &operation, bool renameMode)
    {
        window().Combo1->setCurrentText(operation);
        QCOMPARE(window().shownOperationText(), operation);
        (renameMode ? window().Option2 : window().Option1)->setChecked(true);
    }
    void add(const QStringList &paths)
    {
        for (const QString &p : paths)
            window().fileList().AppendEntry(p);
    }
    // Clears what earlier runs said, so messages() holds only this run's messages; the tests read
    // the results straight after the click, while timers set beforehand fire during the run's
    // yields.
    void run()
    {
        f->dialogs.clear();
        window().PushButton2->click();
    }
    QStringList messages() const { return f->dialogs.messageTexts(); }

private slots:
    void initTestCase() { TestFiles::isolateSettings(); }
    void init()
    {
        f = std::make_unique<WindowFixture>();
        f->start();
        files = std::make_unique<QTemporaryDir>();
    }
    void cleanup()
    {
        f.reset();
        files.reset();
    }

    // With nothing listed, the run ends with a single "No files added." box and nothing else.
    void preconditionsEndTheRunBeforeAnyQuestion()
    {
        choose(ReplaceSpaces, false);
        run();
        QCOMPARE(messages(), QStringList{QStringLiteral("No files added.")});
        QCOMPARE(f->dialogs.records().size(), 1);
        QCOMPARE(f->dialogs.records().first().title, QStringLiteral("Velmora"));

        // With a file listed, a copy into a folder that does not exist is stopped before the
        // replacement text is ever asked for.
        const QString a = file(QStringLiteral("a b.txt"));
        add({a});
        window().Text1->setText(dir() + QStringLiteral("/missing"));
        run();
        QCOMPARE(messages(), QStringList{QStringLiteral("Folder does not exist. Please select another folder.")});
        QCOMPARE(f->dialogs.prompts(), QStringList());

        // Rename mode never looks at the folder box.
        choose(RemoveSpaces, true);
        // Rename mode with an empty folder box still runs: "a b.txt" becomes "ab.txt".
        window().Text1->setText(QString());
        run();
        QCOMPARE(messages(), QStringList{QStringLiteral("Done.")});
        QCOMPARE(TestFiles::names(dir()), QStringList{QStringLiteral("ab.txt")});
    }

    void renameModeRenamesInPlaceAndKeepsTheList()
    {
        choose(RemoveSpaces, true);
        const QString original = file(QStringLiteral("my file.txt"), "content");
        add({original});
        run();
        QCOMPARE(messages(), QStringList{QStringLiteral("Done.")});
        QCOMPARE(TestFiles::names(dir()), QStringList{QStringLiteral("myfile.txt")});
        QCOMPARE(TestFiles::read(dir() + QStringLiteral("/myfile.txt")), QByteArray("content"));
        // The list keeps the path the user added, though the file now has another name.
        QCOMPARE(ListedPaths(window().fileList()), QStringList{original});
        // After the run the bar is back to 0 with its idle text, and the pointer is normal again.
        QCOMPARE(window().progressValue(), 0);
        QCOMPARE(window().progressText(), QStringLiteral("Progress Bar"));
        QCOMPARE(window().pointer(), WindowPort::Pointer::Default);
        // The listed path no longer exists: passed over without a word.
        run();
        QCOMPARE(messages(), QStringList{QStringLiteral("Done.")});
    }

    void copyModeCopiesUnderTheNewName_data()
    {
        QTest::addColumn<bool>("trailingSeparator");
        QTest::newRow("out") << false;
        QTest::newRow("out/") << true;
    }
    void copyModeCopiesUnderTheNewName()
    {
        QFETCH(bool, trailingSeparator);
        QTemporaryDir out;
        choose(RemoveSpaces, false);
        // With or without a trailing slash, the same target path must come out.
        window().Text1->setText(out.path() + (trailingSeparator ? QStringLiteral("/") : QString()));
        const QString original = file(QStringLiteral("my file.txt"), "copied bytes");
        // The existing target holds more bytes than the copy, so a copy that only wrote over it
        // would leave a tail behind.
        TestFiles::write(out.path() + QStringLiteral("/myfile.txt"), "old content, longer than the new one");
        add({original});
        run();
        QCOMPARE(messages(), QStringList{QStringLiteral("Done.")});
        QCOMPARE(TestFiles::read(out.path() + QStringLiteral("/myfile.txt")), QByteArray("copied bytes"));
        QCOMPARE(TestFiles::names(out.path()), QStringList{QStringLiteral("myfile.txt")});
        // The copy leaves the source under its old name.
        QCOMPARE(TestFiles::names(dir()), QStringList{QStringLiteral("my file.txt")});
    }

    // The file a copy replaces goes to the trash first, so the copy lands on a free name; it still takes
    // the replaced file's mode and, where the user may give it away (root may), its owner.
    void copyOverAFileKeepsItsModeAndOwner()
    {
        QTemporaryDir out;
        choose(RemoveSpaces, false);
        window().Text1->setText(out.path());
        // Source 0644, replaced file 0600: the copy must end with the replaced file's mode, not
        // the source's.
        const QString source = file(QStringLiteral("a b.txt"), "NEW");
        TestFiles::setMode(source, 0644);
        const QString replaced = TestFiles::write(out.path() + QStringLiteral("/ab.txt"), "OLD");
        TestFiles::setMode(replaced, 0600);
        // Only root can give the replaced file an owner and group other than its own, so only root
        // checks the owner.
        const bool root = ::geteuid() == 0;
        if (root)
            QCOMPARE(::chown(TestFiles::nativePath(replaced).constData(), 65534, 65534), 0);
        // The replaced file's inode; a copy written into that same file would keep it.
        const ino_t old = TestFiles::statOf(replaced).st_ino;
        add({source});
        run();
        QCOMPARE(messages(), QStringList{QStringLiteral("Done.")});
        QCOMPARE(TestFiles::read(replaced), QByteArray("NEW"));
        const struct stat copy = TestFiles::statOf(replaced);
        QVERIFY(copy.st_ino != old); // a new file, not the old one written over
        QCOMPARE(copy.st_mode & 07777, mode_t(0600));
        if (!root)
            QSKIP("the mode is kept; only root can show the owner kept too");
        QCOMPARE(copy.st_uid, uid_t(65534));
        QCOMPARE(copy.st_gid, gid_t(65534));
    }

    // A first run on a fresh account (no data folder yet, so no trash either): the replaced file goes to a
    // trash made for it, and nothing appears in the program's working folder.
    void copyOverAFileWithoutADataFolder()
    {
        QTemporaryDir out;
        QTemporaryDir working;
        QTemporaryDir home;
        // A data folder under a folder that does not exist, so neither it nor its trash is there
        // yet.
        const QString data = home.path() + QStringLiteral("/missing/share");
        const QByteArray savedData = qgetenv("XDG_DATA_HOME");
        qputenv("XDG_DATA_HOME", QFile::encodeName(data));
        // The working folder is moved to an empty one, to see that nothing lands there.
        const QString savedFolder = QDir::currentPath();
        QVERIFY(QDir::setCurrent(working.path()));
        // Environment and working folder are restored even when a check fails and returns early.
        const auto restore = qScopeGuard([&] {
            QDir::setCurrent(savedFolder);
            qputenv("XDG_DATA_HOME", savedData);
        });
        choose(RemoveSpaces, false);
        window().Text1->setText(out.path());
        TestFiles::write(out.path() + QStringLiteral("/ab.txt"), "OLD");
        add({file(QStringLiteral("a b.txt"), "NEW")});
        run();
        QCOMPARE(messages(), QStringList{QStringLiteral("Done.")});
        QCOMPARE(TestFiles::names(working.path()), QStringList());
        QCOMPARE(TestFiles::read(out.path() + QStringLiteral("/ab.txt")), QByteArray("NEW"));
        // The trash is made under the data folder, with the replaced file in its files folder.
        QCOMPARE(TestFiles::read(data + QStringLiteral("/Trash/files/ab.txt")), QByteArray("OLD"));
    }

    // On a volume where no trash can be made, with the home trash on another, a copy still replaces the
    // file, as a run without a journal does; the journal says so before the copy, and the window before
    // "Done.". A copy that then fails leaves the file as it was, and nothing is said of it.
    void replacedFilesNoTrashTakesAreTold_data()
    {
        QTest::addColumn<bool>("copyFails");
        QTest::newRow("replaced") << false;
        QTest::newRow("copy-fails") << true;
    }
    void replacedFilesNoTrashTakesAreTold()
    {
        QFETCH(bool, copyFails);
        // A 64 KiB tmpfs: a volume apart from the home trash, and too small for the copy-fails
        // row's 1 MiB source.
        QTemporaryDir mountPoint;
        const QString out = mountPoint.path();
        if (!runCommand(QStringLiteral("mount"),
                {QStringLiteral("-t"), QStringLiteral("tmpfs"), QStringLiteral("-o"), QStringLiteral("size=64k"),
                    QStringLiteral("tmpfs"), out}))
            QSKIP("cannot mount a file system here (needs root)");
        // Unmounted on every way out of the test.
        const auto unmount = qScopeGuard([out] { QProcess::execute(QStringLiteral("umount"), {out}); });
        // A file has the name of the volume's trash, so none can be made there (not even by root).
        const QString volumeTrash = out + QStringLiteral("/.Trash-") + QString::number(::getuid());
        TestFiles::write(volumeTrash, "not a folder");
        const QString replaced = TestFiles::write(out + QStringLiteral("/ab.txt"), "OLD");
        // 1 MiB cannot fit in 64 KiB, so that copy fails with ENOSPC.
        const QString source
            = file(QStringLiteral("a b.txt"), copyFails ? TestFiles::patterned(1024 * 1024, 'n') : QByteArray("NEW"));
        choose(RemoveSpaces, false);
        window().Text1->setText(out);
        add({source});
        QTemporaryDir journals;
        RunOptions options;
        options.journalFolder = journals.path();
        f->dialogs.clear();
        // Called directly to give the run a journal folder; RemoveSpaces needs no answers.
        RunShortening(window(), window().fileList(), f->dialogs, RunParameters(), options);

        // This run's journal read back; each record's kind is joined as one character to compare
        // the whole sequence at once.
        const auto journal = RunJournal::Read(RunJournal::NewestUndoable(journals.path()));
        QVERIFY(journal);
        QString kinds;
        for (const RunJournal::Record &record : journal->records)
            kinds += QLatin1Char(char(record.kind));
        // The two rows' sequences differ only in their last record.
        QCOMPARE(kinds, copyFails ? QStringLiteral("TNCF") : QStringLiteral("TNCW"));
        // The second record holds the replaced file and, as the reason, the trash path with the
        // system's complaint.
        QCOMPARE(journal->records.at(1).first, replaced);
        QCOMPARE(journal->records.at(1).second, volumeTrash + QStringLiteral(": not a folder"));
        // A failed copy: only the copy failure is told, and the replaced file still holds OLD.
        if (copyFails) {
            QCOMPARE(messages(),
                (QStringList{QStringLiteral("This file was not copied:\r\r") + source + QStringLiteral(": ")
                        + qt_error_string(ENOSPC),
                    QStringLiteral("Done.")}));
            QCOMPARE(TestFiles::read(replaced), QByteArray("OLD"));
            return;
        }
        // A successful copy: a warning lists the replaced file with that reason, ahead of "Done.".
        QCOMPARE(messages(),
            (QStringList{QStringLiteral("No trash could take this replaced file, so undo cannot bring it back:\r\r")
                    + replaced + QStringLiteral(": ") + volumeTrash + QStringLiteral(": not a folder"),
                QStringLiteral("Done.")}));
        QCOMPARE(f->dialogs.records().first().icon, MessageIcon::Warning);
        QCOMPARE(TestFiles::read(replaced), QByteArray("NEW"));
    }

    void notKeptMessageListsTheFirstOnes_data()
    {
        QTest::addColumn<bool>("refused");
        QTest::addColumn<QString>("heading");
        QTest::newRow("not-kept")
            << false << QStringLiteral("No trash could take these %1 replaced files, so undo cannot bring them back:");
        QTest::newRow("refused") << true << QStringLiteral("These %1 files were left alone:");
    }
    void notKeptMessageListsTheFirstOnes()
    {
        QFETCH(bool, refused);
        QFETCH(QString, heading);
        QList<RunMessages::FileReason> files;
        // Three more than MaxListed, so the list must be cut off.
        for (int i = 0; i < RunMessages::MaxListed + 3; ++i)
            files.append({QStringLiteral("/o/f%1").arg(i), QStringLiteral("why")});
        // Lines split at \r: heading, an empty line, then one line per listed file.
        const QStringList lines
            = (refused ? RunMessages::RefusedText(files) : RunMessages::NotKeptText(files)).split(QLatin1Char('\r'));
        QCOMPARE(lines.first(), heading.arg(files.size()));
        // Heading, empty line, MaxListed files and the "(and 3 more)" line.
        QCOMPARE(lines.size(), 2 + RunMessages::MaxListed + 1);
        QCOMPARE(lines.at(2), QStringLiteral("/o/f0: why"));
        QCOMPARE(lines.last(), QStringLiteral("(and 3 more)"));
    }

    // Each entry shows on the bar before its file is touched, with its name exactly as it is; from the
    // first file on the window is busy.
    void progressShowsEachEntryFirst()
    {
        choose(RemoveSpaces, true);
        // "%p" and "%v" are placeholders in a progress bar's format; this name checks that the bar
        // shows them as written.
        const QString a = file(QStringLiteral("50%p off %v.txt"));
        const QString b = file(QStringLiteral("b b"));
        add({a, b});
        QStringList seen;
        bool looking = false;
        QTimer ticker; // fires at every yield of the run
        ticker.setInterval(0);
        connect(&ticker, &QTimer::timeout, this, [&] {
            // looking keeps the handler from running inside itself while QTRY_VERIFY spins the
            // event loop, and nothing is read before the run starts or after it ends.
            if (looking || !window().runInProgress())
                return;
            looking = true;
            // The bar is drawn at display rate: wait until it shows what the run last set.
            QTRY_VERIFY(window().ProgressBar1->text() == window().progressText()
                && window().ProgressBar1->value() == window().progressValue());
            // One state of bar text, bar value, the folder's names and the busy flag; only changes
            // are kept, so each state appears once however often the timer fires.
            const QString state = window().ProgressBar1->text()
                + QStringLiteral(" | %1 | %2 | busy %3")
                      .arg(window().ProgressBar1->value())
                      .arg(TestFiles::names(dir()).join(QLatin1Char(',')))
                      .arg(window().isBusy());
            if (seen.isEmpty() || seen.last() != state)
                seen << state;
            looking = false;
        });
        ticker.start();
        run();
        ticker.stop();
        // Two entries give 50 then 100: the first state is read before any rename and before the
        // window is busy, the second after the first rename, the third after the second.
        QCOMPARE(seen,
            (QStringList{
                QStringLiteral("Processing: 50%p off %v.txt | 50 | 50%p off %v.txt,b b | busy 0"),
                QStringLiteral("Processing: b b | 100 | 50%poff%v.txt,b b | busy 1"),
                // The window goes on answering while the run's journal is synced after the last file.
                QStringLiteral("Processing: b b | 100 | 50%poff%v.txt,bb | busy 1"),
            }));
        // Back to the idle text and 0 once the run is over.
        QCOMPARE(window().ProgressBar1->text(), QStringLiteral("Progress Bar"));
        QCOMPARE(window().ProgressBar1->value(), 0);
    }

    void copyModeLetsTheLastOfTwoEqualNamesWin()
    {
        QTemporaryDir out;
        choose(RemoveSpaces, false);
        window().Text1->setText(out.path());
        // Both names become ab.txt in out: the second copy replaces the first, so one file with
        // the second's bytes is left.
        add({file(QStringLiteral("a b.txt"), "first"), file(QStringLiteral("ab .txt"), "second")});
        run();
        QCOMPARE(messages(), QStringList{QStringLiteral("Done.")});
        QCOMPARE(TestFiles::names(out.path()), QStringList{QStringLiteral("ab.txt")});
        QCOMPARE(TestFiles::read(out.path() + QStringLiteral("/ab.txt")), QByteArray("second"));
    }

    void emptyNamesCannotBeShortened()
    {
        choose(RemoveLetters, true);
        // "abc1.mp3" loses its letters and becomes "1.3"; "abc" keeps nothing and is told as
        // "Cannot shorten".
        const QString mp3 = file(QStringLiteral("abc1.mp3"));
        const QString bare = file(QStringLiteral("abc"));
        add({mp3, bare});
        run();
        QCOMPARE(messages(), (QStringList{QStringLiteral("Cannot shorten ") + bare, QStringLiteral("Done.")}));
        QCOMPARE(TestFiles::names(dir()), (QStringList{QStringLiteral("1.3"), QStringLiteral("abc")}));

        // Only ordinary spaces count as nothing.
        choose(RemoveLetters, true);
        const QString spaces = file(QStringLiteral("ab  cd"));
        const QString nbsp = file(QStringLiteral("ab\u00a0cd"));
        // Cleared so the first run's entries are not run again.
        window().fileList().clear();
        add({spaces, nbsp});
        run();
        QCOMPARE(messages(), (QStringList{QStringLiteral("Cannot shorten ") + spaces, QStringLiteral("Done.")}));
        QVERIFY(QFile::exists(dir() + QStringLiteral("/\u00a0")));
    }

    // With files of the same folder ahead of them, the two are renamed in the folder the run holds open.
    void sameNewNameNeverReplacesAFile_data()
    {
        QTest::addColumn<int>("filesAhead");
        QTest::newRow("alone") << 0;
        QTest::newRow("after-others") << 6;
    }
    void sameNewNameNeverReplacesAFile()
    {
        QFETCH(int, filesAhead);
        choose(RemoveSpaces, true);
        QStringList paths;
        QStringList expected;
        // The files ahead, "c 0" to "c0" and so on, are renamed before the pair.
        for (int i = 0; i < filesAhead; ++i) {
            paths << file(QStringLiteral("c %1").arg(i));
            expected << QStringLiteral("c%1").arg(i);
        }
        const QString a = file(QStringLiteral("a b.txt"), "first");
        const QString b = file(QStringLiteral("ab .txt"), "second");
        add(paths << a << b);
        run();
        // The second rename fails with EEXIST and is the only error report; it names the click
        // handler's statement 250, the one EventRecorder's failed() line shows for rename
        // failures.
        const QStringList reports = ErrorReports(f->dialogs);
        QCOMPARE(reports.size(), 1);
        QVERIFY2(
            reports.first().contains(QStringLiteral("in Quorvane2021/08/31.Form1.PushButton2_Click at line 250\r\r")),
            qPrintable(reports.first()));
        QVERIFY2(reports.first().contains(qt_error_string(EEXIST)), qPrintable(reports.first()));
        QCOMPARE(messages().last(), QStringLiteral("Done."));
        // Both files keep their contents: the first took ab.txt, the second keeps its old name.
        expected << QStringLiteral("ab .txt") << QStringLiteral("ab.txt");
        expected.sort();
        QCOMPARE(TestFiles::names(dir()), expected);
        QCOMPARE(TestFiles::read(dir() + QStringLiteral("/ab.txt")), QByteArray("first"));
        QCOMPARE(TestFiles::read(dir() + QStringLiteral("/ab .txt")), QByteArray("second"));
    }

    void numberAnswersApplyToEveryEntry_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QStringList>("after"); // names afterwards; empty when every entry fails
        // -1 is rejected and 40000 overflows the range -32768 to 32767, so every entry fails; 2.5
        // rounds to the even 2, so "abcdef" loses "ab" and "wxyz" loses "wx".
        QTest::newRow("-1/invalid") << QStringLiteral("-1") << QStringList();
        QTest::newRow("40000/overflow") << QStringLiteral("40000") << QStringList();
        QTest::newRow("2.5/half-to-even")
            << QStringLiteral("2.5") << QStringList{QStringLiteral("cdef"), QStringLiteral("yz")};
    }
    void numberAnswersApplyToEveryEntry()
    {
        QFETCH(QString, answer);
        QFETCH(QStringList, after);
        choose(RemoveFirstX, true);
        const QString a = file(QStringLiteral("abcdef"));
        const QString b = file(QStringLiteral("wxyz"));
        add({a, b});
        f->dialogs.clear();
        f->dialogs.answer(QStringLiteral("12abc")); // not a number: the box comes back
        f->dialogs.answer(answer);
        window().PushButton2->click();
        // Two prompts, the second after the non-number; the accepted number then serves both
        // entries.
        QCOMPARE(
            f->dialogs.prompts(), (QStringList{QStringLiteral("Enter number: "), QStringLiteral("Enter number: ")}));
        if (after.isEmpty()) {
            // Each failing entry gives one report of statement 224 and a "Cannot shorten" of its
            // own, and no file is renamed.
            const QStringList reports = ErrorReports(f->dialogs);
            QCOMPARE(reports.size(), 2);
            for (const QString &r : reports)
                QVERIFY2(r.contains(QStringLiteral("PushButton2_Click at line 224\r\r")), qPrintable(r));
            QStringList rest;
            for (const QString &m : messages())
                if (!reports.contains(m))
                    rest << m;
            QCOMPARE(rest,
                (QStringList{QStringLiteral("Cannot shorten ") + a, QStringLiteral("Cannot shorten ") + b,
                    QStringLiteral("Done.")}));
            QCOMPARE(TestFiles::names(dir()), (QStringList{QStringLiteral("abcdef"), QStringLiteral("wxyz")}));
        } else {
            QCOMPARE(messages(), QStringList{QStringLiteral("Done.")});
            QCOMPARE(TestFiles::names(dir()), after);
        }
    }

    // Once the run has tested enough files of one folder it reads the folder whole; the outcome must not
    // change: folders, hidden names, links to folders and missing entries are passed over, links to files
    // and a name an earlier entry took are renamed, a name an earlier entry gave up is passed over, and a
    // file that goes while the run is under way is passed over without a word.
    void aFolderReadWholeGivesTheSameOutcomes()
    {
        // Forty plain files first, so the run has tested many in this folder before the odd
        // entries come.
        choose(RemoveSpaces, true);
        QStringList paths;
        for (int i = 0; i < 40; ++i)
            paths << file(QStringLiteral("f %1.txt").arg(i, 2, 10, QLatin1Char('0')));
        // Two folders: one listed itself, one reached only through a link.
        QVERIFY(QDir(dir()).mkdir(QStringLiteral("sub dir")));
        QVERIFY(QDir(dir()).mkdir(QStringLiteral("target dir")));
        const QString hidden = file(QStringLiteral(".h x"));
        // "to folder" links to a folder, "to file" to the path of f 00.txt.
        QVERIFY(QFile::link(dir() + QStringLiteral("/target dir"), dir() + QStringLiteral("/to folder")));
        QVERIFY(QFile::link(paths.first(), dir() + QStringLiteral("/to file")));
        const QString twoSpaces = file(QStringLiteral("g  h"));
        const QString goesAway = file(QStringLiteral("goes away"));
        // Listed after the forty: the folder, the hidden file, both links, a name never made, f
        // 01.txt again after its rename, "g  h", the "gh" it becomes, and the file removed during
        // the run.
        paths << dir() + QStringLiteral("/sub dir") << hidden << dir() + QStringLiteral("/to folder")
              << dir() + QStringLiteral("/to file") << dir() + QStringLiteral("/never there") << paths.at(1)
              << twoSpaces << dir() + QStringLiteral("/gh") << goesAway;
        add(paths);

        // Removes "goes away" just before the rename of the entry ahead of it.
        struct Remover : RunListener {
            QString victim;
            void aboutTo(const FileOperation &operation) override
            {
                // Both "g  h"'s rename and "gh"'s own target end in /gh; removing the file a
                // second time finds nothing to remove.
                if (operation.target.endsWith(QStringLiteral("/gh")))
                    QFile::remove(victim);
            }
        } remover;
        remover.victim = goesAway;
        f->dialogs.clear();
        RunOptions options;
        options.listener = &remover;
        RunShortening(window(), window().fileList(), f->dialogs, RunParameters(), options);

        QCOMPARE(messages(), QStringList{QStringLiteral("Done.")});
        QStringList expected;
        for (int i = 0; i < 40; ++i)
            expected << QStringLiteral("f%1.txt").arg(i, 2, 10, QLatin1Char('0'));
        // Every f renamed, the hidden file, both folders and the folder link untouched, gh, and
        // the file link renamed to tofile; goes away is gone with no goesaway.
        expected << QStringLiteral(".h x") << QStringLiteral("gh") << QStringLiteral("sub dir")
                 << QStringLiteral("target dir") << QStringLiteral("to folder") << QStringLiteral("tofile");
        expected.sort();
        QStringList names = TestFiles::names(dir());
        names.sort();
        QCOMPARE(names, expected);
        // The rename moved the link itself, not the file it points to.
        QVERIFY(QFileInfo(dir() + QStringLiteral("/tofile")).isSymLink());
    }

    // What the run tells its listeners, entry by entry, and the window's messages made from it.
    void typedEventsOfARun_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<bool>("renameMode");
        QTest::addColumn<QString>("number");
        QTest::addColumn<QStringList>("entries"); // names in the test folder
        QTest::addColumn<QStringList>("events");
        QTest::addColumn<QStringList>("shown"); // an error report as "report <statement>"; D: the folder

        // Renamed, hidden, folder, never made, spaces only, already its own new name, and one
        // whose new name is taken.
        const QStringList entries{QStringLiteral("a b.txt"), QStringLiteral(".h x"), QStringLiteral("sub dir"),
            QStringLiteral("never there"), QStringLiteral("   "), QStringLiteral("plain"), QStringLiteral("c d")};
        // c d's rename meets the cd already in the folder and fails, reported as statement 250
        // with its done() error; plain is renamed onto itself.
        QTest::newRow("rename") << RemoveSpaces << true << QString() << entries
                                << QStringList{QStringLiteral("done rename 1 D/a b.txt -> D/ab.txt ok"),
                                       QStringLiteral("passed over 2 D/.h x (hidden)"),
                                       QStringLiteral("passed over 3 D/sub dir (folder)"),
                                       QStringLiteral("passed over 4 D/never there (missing)"),
                                       QStringLiteral("cannot shorten 5 D/   "),
                                       QStringLiteral("done rename 6 D/plain -> D/plain ok"),
                                       QStringLiteral("done rename 7 D/c d -> D/cd failed"),
                                       QStringLiteral("failed 250: entry 7's error"), QStringLiteral("finished"),
                                       QStringLiteral("completed")}
                                << QStringList{QStringLiteral("Cannot shorten D/   "), QStringLiteral("report 250"),
                                       QStringLiteral("Done.")};
        // The copy takes the hidden file too; cd in out is read-only, so c d's copy fails and is
        // told after finished in one message, not as an error report.
        QTest::newRow("copy") << RemoveSpaces << false << QString() << entries
                              << QStringList{QStringLiteral("done copy 1 D/a b.txt -> O/ab.txt ok"),
                                     QStringLiteral("done copy 2 D/.h x -> O/.hx ok"),
                                     QStringLiteral("passed over 3 D/sub dir (folder)"),
                                     QStringLiteral("passed over 4 D/never there (missing)"),
                                     QStringLiteral("cannot shorten 5 D/   "),
                                     QStringLiteral("done copy 6 D/plain -> O/plain ok"),
                                     QStringLiteral("done copy 7 D/c d -> O/cd failed"), QStringLiteral("finished"),
                                     QStringLiteral("copies failed: This file was not copied:||D/c d: The "
                                                    "destination is read-only"),
                                     QStringLiteral("completed")}
                              << QStringList{QStringLiteral("Cannot shorten D/   "),
                                     QStringLiteral("This file was not copied:\r\rD/c d: The destination is read-only"),
                                     QStringLiteral("Done.")};
        // An operation that fails is reported, and leaves the entry without a name.
        QTest::newRow("overflow")
            << RemoveFirstX << true << QStringLiteral("40000") << QStringList{QStringLiteral("a b.txt")}
            << QStringList{QStringLiteral("failed 224: Overflow: 40000 is outside the range -32768 to 32767"),
                   QStringLiteral("cannot shorten 1 D/a b.txt"), QStringLiteral("finished"),
                   QStringLiteral("completed")}
            << QStringList{
                   QStringLiteral("report 224"), QStringLiteral("Cannot shorten D/a b.txt"), QStringLiteral("Done.")};
    }
    void typedEventsOfARun()
    {
        QFETCH(QString, operation);
        QFETCH(bool, renameMode);
        QFETCH(QString, number);
        QFETCH(QStringList, entries);
        QFETCH(QStringList, events);
        QFETCH(QStringList, shown);

        QTemporaryDir out;
        QTemporaryDir journals;
        // Made for every row; "never there" is listed but never made, and cd exists so c d has no
        // free name in the folder.
        for (const QString &name : {QStringLiteral("a b.txt"), QStringLiteral(".h x"), QStringLiteral("   "),
                 QStringLiteral("plain"), QStringLiteral("c d"), QStringLiteral("cd")})
            file(name);
        QVERIFY(QDir(dir()).mkdir(QStringLiteral("sub dir")));
        // A read-only cd in out for c d's copy to fail on.
        TestFiles::setMode(TestFiles::write(out.path() + QStringLiteral("/cd"), "old"), 0444);
        choose(operation, renameMode);
        window().Text1->setText(out.path());
        for (const QString &name : entries)
            add({dir() + QLatin1Char('/') + name});

        EventRecorder recorder(dir(), out.path());
        RunOptions options;
        options.journalFolder = journals.path();
        options.listener = &recorder;
        // The number is given directly, so no box asks for it.
        RunParameters answers;
        answers.Number = number;
        f->dialogs.clear();
        RunShortening(window(), window().fileList(), f->dialogs, answers, options);

        QCOMPARE(recorder.events, events);
        QStringList messages;
        for (const ScriptedDialogs::Record &r : f->dialogs.records()) {
            // An error report is reduced to its statement: the three characters after
            // "PushButton2_Click at line ", which is 26 characters long; any other message gets
            // the folder written as D.
            if (r.title == QStringLiteral("Application Error")) {
                const qsizetype at = r.text.indexOf(QStringLiteral("PushButton2_Click at line "));
                QVERIFY2(at > 0, qPrintable(r.text));
                messages << QStringLiteral("report ") + r.text.mid(at + 26, 3);
            } else {
                messages << QString(r.text).replace(dir(), QStringLiteral("D"));
            }
        }
        QCOMPARE(messages, shown);
    }

    // An entry the run's name source gives no name a file can have is told once and left alone; the window
    // lists it before "Done.", and the journal undoes what the run did to the others.
    void refusedEntriesAreLeftAloneAndListed_data()
    {
        QTest::addColumn<bool>("renameMode");
        QTest::newRow("rename") << true;
        QTest::newRow("copy") << false;
    }
    void refusedEntriesAreLeftAloneAndListed()
    {
        QFETCH(bool, renameMode);
        QTemporaryDir out;
        QTemporaryDir journals;
        choose(RemoveSpaces, renameMode);
        window().Text1->setText(out.path());
        add({file(QStringLiteral("a a")), file(QStringLiteral("b b")), file(QStringLiteral("c c"))});
        const QString why = QStringLiteral("the new name holds \"/\"");
        // Entry 2 is refused with why; entries 1 and 3 get "aa" and "cc".
        TableNames names({QStringLiteral("aa"), u'!' + why, QStringLiteral("cc")});
        EventRecorder recorder(dir(), out.path());
        RunOptions options;
        options.journalFolder = journals.path();
        options.listener = &recorder;
        options.names = &names;
        // Given as the operation text, which the journal's header must then carry.
        options.operationText = QStringLiteral("Rules");
        f->dialogs.clear();
        RunShortening(window(), window().fileList(), f->dialogs, RunParameters(), options);

        const QString operation = renameMode ? QStringLiteral("rename") : QStringLiteral("copy");
        const QString to = renameMode ? QStringLiteral("D") : QStringLiteral("O");
        // The refusal is told once, with no operation for it, and the entries around it go on.
        QCOMPARE(recorder.events,
            (QStringList{QStringLiteral("done %1 1 D/a a -> %2/aa ok").arg(operation, to),
                QStringLiteral("refused 2 D/b b: ") + why,
                QStringLiteral("done %1 3 D/c c -> %2/cc ok").arg(operation, to), QStringLiteral("finished"),
                QStringLiteral("completed")}));
        // The refused file is listed in a warning before "Done.".
        QCOMPARE(messages(),
            (QStringList{QStringLiteral("This file was left alone:\r\r") + dir() + QStringLiteral("/b b: ") + why,
                QStringLiteral("Done.")}));
        QCOMPARE(f->dialogs.records().first().icon, MessageIcon::Warning);
        const QStringList before{QStringLiteral("a a"), QStringLiteral("b b"), QStringLiteral("c c")};
        QCOMPARE(TestFiles::names(dir()),
            renameMode ? (QStringList{QStringLiteral("aa"), QStringLiteral("b b"), QStringLiteral("cc")}) : before);
        QCOMPARE(TestFiles::names(out.path()),
            renameMode ? QStringList() : (QStringList{QStringLiteral("aa"), QStringLiteral("cc")}));

        // Undoing the newest journal reverses both changes, renames put back or copies removed,
        // while b b was never touched.
        const QString journal = RunJournal::NewestUndoable(journals.path());
        QCOMPARE(RunJournal::Read(journal)->header.choices.operationText, QStringLiteral("Rules"));
        const UndoRun::Result undone = UndoRun::Undo(journal);
        QCOMPARE(undone.restored, 2);
        QVERIFY(!undone.failed());
        QCOMPARE(TestFiles::names(dir()), before);
        QCOMPARE(TestFiles::names(out.path()), QStringList());
    }

    // A file that goes after the run found it (a rename: read its folder; a copy: tested it) is told as
    // done() without success, marked vanished, and as passed over; every entry is told once, as an
    // operation, a "Cannot shorten" or passed over. A vanished copy is no failed copy.
    void aVanishedFileIsPassedOver_data()
    {
        QTest::addColumn<bool>("renameMode");
        QTest::addColumn<int>("removedAt"); // the entry whose aboutTo() removes the last file
        QTest::addColumn<QString>("done");
        // A rename has read the folder earlier, so the file is removed one entry ahead, at entry
        // 40; a copy tests the file at its own turn, so it goes in entry 41's own aboutTo().
        QTest::newRow("rename") << true << 40 << QStringLiteral("done rename 41 D/goes away -> D/goesaway vanished");
        QTest::newRow("copy") << false << 41 << QStringLiteral("done copy 41 D/goes away -> O/goesaway vanished");
    }
    void aVanishedFileIsPassedOver()
    {
        QFETCH(bool, renameMode);
        QFETCH(int, removedAt);
        QFETCH(QString, done);
        QTemporaryDir out;
        choose(RemoveSpaces, renameMode);
        window().Text1->setText(out.path());
        QStringList paths;
        for (int i = 0; i < 40; ++i)
            paths << file(QStringLiteral("f %1").arg(i, 2, 10, QLatin1Char('0')));
        paths << file(QStringLiteral("goes away"));
        add(paths);
        EventRecorder recorder(dir(), out.path());
        // Runs inside the run, just before the chosen entry's operation.
        recorder.beforeEach = [&](const FileOperation &operation) {
            if (operation.entry == removedAt)
                QFile::remove(paths.last());
        };
        RunOptions options;
        options.listener = &recorder;
        f->dialogs.clear();
        RunShortening(window(), window().fileList(), f->dialogs, RunParameters(), options);

        QCOMPARE(messages(), QStringList{QStringLiteral("Done.")});
        // The last four events: the operation marked vanished, the pass-over, finished and
        // completed.
        QCOMPARE(recorder.events.mid(recorder.events.size() - 4),
            (QStringList{done, QStringLiteral("passed over 41 D/goes away (vanished)"), QStringLiteral("finished"),
                QStringLiteral("completed")}));
        // The other forty all succeed and no entry is told twice: forty done lines plus those
        // four.
        QCOMPARE(recorder.events.filter(QStringLiteral(" ok")).size(), 40);
        QCOMPARE(recorder.events.size(), 40 + 4);
    }

    void hiddenAndMissingFilesArePassedOver()
    {
        choose(RemoveSpaces, true);
        const QString hidden = file(QStringLiteral(".a b"));
        // A hidden file and a path that never existed: both passed over, with nothing said beyond
        // "Done.".
        add({hidden, dir() + QStringLiteral("/never existed.txt")});
        run();
        QCOMPARE(messages(), QStringList{QStringLiteral("Done.")});
        QCOMPARE(TestFiles::names(dir()), QStringList{QStringLiteral(".a b")});
    }

    void replacementWithSeparatorMovesIntoSubFolder()
    {
        choose(ReplaceSpaces, true);
        QVERIFY(QDir().mkpath(dir() + QStringLiteral("/sub")));
        const QString a = file(QStringLiteral("sub x.txt"), "moved");
        const QString b = file(QStringLiteral("other y.txt"), "stays");
        add({a, b});
        f->dialogs.clear();
        // "/" as replacement: "sub x.txt" becomes "sub/x.txt" inside the existing sub folder.
        f->dialogs.answer(QStringLiteral("/"));
        window().PushButton2->click();
        QCOMPARE(TestFiles::read(dir() + QStringLiteral("/sub/x.txt")), QByteArray("moved"));
        const QStringList reports = ErrorReports(f->dialogs);
        QCOMPARE(reports.size(), 1); // "other/" does not exist
        QVERIFY(reports.first().contains(QStringLiteral("at line 250")));
        QCOMPARE(TestFiles::read(b), QByteArray("stays"));
    }

    void overlongNameIsReportedAndNothingIsLost()
    {
        choose(ReplaceSpaces, true);
        const QString a = file(QStringLiteral("a b"), "keep");
        add({a});
        f->dialogs.clear();
        // 300 x's in place of the space make a name too long; it is reported and the file keeps
        // its name and content.
        f->dialogs.answer(QStringLiteral("x").repeated(300));
        window().PushButton2->click();
        QCOMPARE(ErrorReports(f->dialogs).size(), 1);
        QCOMPARE(TestFiles::read(a), QByteArray("keep"));
    }

    void noOperationSelectedAsksNothing()
    {
        choose(RemoveSpaces, true);
        // No operation selected: nothing is asked, and each entry, the same path listed twice, is
        // told as "Cannot shorten".
        window().Combo1->setCurrentIndex(-1);
        const QString a = file(QStringLiteral("a b"));
        add({a, a});
        run();
        QCOMPARE(f->dialogs.prompts(), QStringList());
        QCOMPARE(messages(),
            (QStringList{QStringLiteral("Cannot shorten ") + a, QStringLiteral("Cannot shorten ") + a,
                QStringLiteral("Done.")}));
        QCOMPARE(TestFiles::names(dir()), QStringList{QStringLiteral("a b")});
    }

    // During the yield the user may press the button again, change the choices or close the window.
    void eventsDuringTheRun()
    {
        choose(RemoveSpaces, true);
        const QString a = file(QStringLiteral("a a"));
        const QString b = file(QStringLiteral("b b"));
        const QString c = file(QStringLiteral("c c"));
        add({a, b, c});
        int presses = 0;
        // Fires at the run's first yield: the second press must be ignored, and the operation is
        // changed under the running run.
        QTimer::singleShot(0, this, [&] {
            ++presses;
            window().PushButton2->click(); // does nothing while the run is in progress
            window().Combo1->setCurrentText(QStringLiteral("Remove Extra Spaces at End in Filename"));
        });
        run();
        QCOMPARE(presses, 1);
        QCOMPARE(messages(), QStringList{QStringLiteral("Done.")});
        // The operation is read after the yield, so even the first entry got the changed one.
        QCOMPARE(TestFiles::names(dir()),
            (QStringList{QStringLiteral("a a"), QStringLiteral("b b"), QStringLiteral("c c")}));

        choose(RemoveSpaces, true);
        // Closing the window at the first yield stops the run before any file is renamed.
        QTimer::singleShot(0, this, [&] { window().close(); });
        run();
        QVERIFY(window().isClosing());
        QCOMPARE(messages(), QStringList()); // no "Done.": the run stopped
        QCOMPARE(TestFiles::names(dir()),
            (QStringList{QStringLiteral("a a"), QStringLiteral("b b"), QStringLiteral("c c")}));
    }

    // The copies that could not be made are told in one message before "Done."; a missing source and a
    // copy of a file onto itself are not failures.
    void copyFailuresAreToldBeforeDone()
    {
        // A 64 KiB tmpfs as output, too small for the 1 MiB file.
        QTemporaryDir mountPoint;
        const QString out = mountPoint.path();
        if (!runCommand(QStringLiteral("mount"),
                {QStringLiteral("-t"), QStringLiteral("tmpfs"), QStringLiteral("-o"), QStringLiteral("size=64k"),
                    QStringLiteral("tmpfs"), out}))
            QSKIP("cannot mount a small file system here (needs root): no full disk to copy into");
        const auto unmount = qScopeGuard([out] { QProcess::execute(QStringLiteral("umount"), {out}); });
        // small fits, big does not; read only.txt meets a read-only readonly.txt; ab.txt in out is
        // listed itself and keeps its name; gone x.txt is never made.
        const QString small = file(QStringLiteral("small one.txt"), "small");
        const QString big = file(QStringLiteral("big one.bin"), TestFiles::patterned(1024 * 1024, 'b'));
        const QString readOnly = file(QStringLiteral("read only.txt"), "new");
        TestFiles::setMode(TestFiles::write(out + QStringLiteral("/readonly.txt"), "kept"), 0444);
        const QString itself = TestFiles::write(out + QStringLiteral("/ab.txt"), "itself");
        const QString gone = dir() + QStringLiteral("/gone x.txt");
        choose(RemoveSpaces, false);
        window().Text1->setText(out);
        add({small, big, gone, itself, readOnly});

        run();

        // Only the two real failures are listed, in list order, in one warning before "Done.".
        QCOMPARE(messages(),
            (QStringList{QStringLiteral("These 2 files were not copied:\r\r") + big + QStringLiteral(": ")
                    + qt_error_string(ENOSPC) + QStringLiteral("\r") + readOnly
                    + QStringLiteral(": The destination is read-only"),
                QStringLiteral("Done.")}));
        QCOMPARE(f->dialogs.records().first().icon, MessageIcon::Warning);
        QCOMPARE(f->dialogs.records().first().title, QStringLiteral("Velmora"));
        // Nothing half written and no temporary file is left on the full disk.
        QCOMPARE(TestFiles::names(out),
            (QStringList{QStringLiteral("ab.txt"), QStringLiteral("readonly.txt"), QStringLiteral("smallone.txt")}));
        QCOMPARE(TestFiles::read(out + QStringLiteral("/readonly.txt")), QByteArray("kept"));
        QCOMPARE(TestFiles::read(itself), QByteArray("itself"));
        QCOMPARE(TestFiles::read(out + QStringLiteral("/smallone.txt")), QByteArray("small"));
    }

    void copySkipsThatAreNoFailuresStaySilent()
    {
        QTemporaryDir out;
        // ab.txt in out, listed itself, keeps its name: a copy onto itself is no failure and
        // leaves the file as it was.
        const QString itself = TestFiles::write(out.path() + QStringLiteral("/ab.txt"), "itself");
        TestFiles::makeLink(QStringLiteral("ab.txt"), out.path() + QStringLiteral("/linktoab.txt"));
        choose(RemoveSpaces, false);
        window().Text1->setText(out.path());
        // Missing; the file itself; a link to the file itself; not a regular file.
        QVERIFY(QDir().mkpath(dir() + QStringLiteral("/a folder")));
        add({dir() + QStringLiteral("/gone x.txt"), itself, out.path() + QStringLiteral("/linkto ab.txt"),
            dir() + QStringLiteral("/a folder")});
        run();
        // None of these entries gives a message or an error report.
        QCOMPARE(messages(), QStringList{QStringLiteral("Done.")});
        QCOMPARE(TestFiles::read(itself), QByteArray("itself"));
    }

    void copyFailureMessageListsTheFirstOnes()
    {
        QTemporaryDir out;
        choose(RemoveSpaces, false);
        window().Text1->setText(out.path());
        QStringList sources;
        // MaxListed + 2 sources, each meeting a read-only file of its new name in out.
        for (int i = 0; i < CopyFailures::MaxListed + 2; ++i) {
            sources << file(QStringLiteral("f %1.txt").arg(i, 2, 10, QLatin1Char('0')), "new");
            TestFiles::setMode(
                TestFiles::write(out.path() + QStringLiteral("/f%1.txt").arg(i, 2, 10, QLatin1Char('0')), "old"), 0444);
        }
        add(sources);
        run();
        QCOMPARE(messages().size(), 2);
        const QStringList lines = messages().first().split(QLatin1Char('\r'));
        QCOMPARE(lines.first(), QStringLiteral("These %1 files were not copied:").arg(sources.size()));
        // Heading, empty line, MaxListed files and "(and 2 more)"; the third line names the first
        // source and the line before the last the MaxListed-th.
        QCOMPARE(lines.size(), 2 + CopyFailures::MaxListed + 1);
        QCOMPARE(lines.at(2), sources.first() + QStringLiteral(": The destination is read-only"));
        QCOMPARE(lines.at(1 + CopyFailures::MaxListed),
            sources.at(CopyFailures::MaxListed - 1) + QStringLiteral(": The destination is read-only"));
        QCOMPARE(lines.last(), QStringLiteral("(and 2 more)"));
        QCOMPARE(messages().last(), QStringLiteral("Done."));
    }

    // Root may write any file, so the run is made by an unprivileged user in a program of its own.
    void copyFailureOfAnUnwritableDestination()
    {
        if (::geteuid() != 0)
            QSKIP("needs root to prepare a file that belongs to another user");
        // A folder anyone may enter, with src readable by others and out writable by all.
        QTemporaryDir work;
        TestFiles::openToOthers(work.path());
        const QString base = work.path() + QLatin1Char('/');
        const QString theirs = TestFiles::write(base + QStringLiteral("src/their file.txt"), "new");
        const QString mine = TestFiles::write(base + QStringLiteral("src/my file.txt"), "mine");
        TestFiles::openToOthers(base + QStringLiteral("src"));
        // theirfile.txt belongs to root with mode 0644, so the unprivileged copy of "their
        // file.txt" onto it fails with EACCES, while "my file.txt" becomes a new myfile.txt.
        TestFiles::write(base + QStringLiteral("out/theirfile.txt"), "root's"); // 0644, owned by root
        TestFiles::setMode(base + QStringLiteral("out"), 0777);
        // The probe writes what its window said into this file, which anyone may write.
        const QString report = TestFiles::write(base + QStringLiteral("messages"));
        TestFiles::setMode(report, 0666);
        const QString probe = helperPath(QStringLiteral("velmora_probe_run"));
        QVERIFY2(QFile::exists(probe), qPrintable(probe));

        QString why;
        // -1 means the probe could not be started as another user, with why telling the cause;
        // that skips rather than fails.
        const int code = TestFiles::runUnprivileged(probe, {report, base + QStringLiteral("out"), theirs, mine}, &why);
        if (code == -1)
            QSKIP(qPrintable(QStringLiteral("cannot run the probe unprivileged: ") + why));
        QCOMPARE(code, 10);

        // Messages are separated by NUL characters with one after the last, so the split ends in
        // an empty string.
        QStringList shown = QString::fromUtf8(TestFiles::read(report)).split(QChar(u'\0'));
        QCOMPARE(shown.takeLast(), QString());
        QCOMPARE(shown,
            (QStringList{QStringLiteral("This file was not copied:\r\r") + theirs + QStringLiteral(": ")
                    + qt_error_string(EACCES),
                QStringLiteral("Done.")}));
        QCOMPARE(TestFiles::read(base + QStringLiteral("out/theirfile.txt")), QByteArray("root's"));
        QCOMPARE(TestFiles::read(base + QStringLiteral("out/myfile.txt")), QByteArray("mine"));
        QCOMPARE(TestFiles::names(base + QStringLiteral("out")),
            (QStringList{QStringLiteral("myfile.txt"), QStringLiteral("theirfile.txt")}));
    }

    // SIGTERM (as at log-out) stops the run before the next file, as closing the window does, and leaves
    // no temporary file behind.
    void terminationSignalStopsTheRun()
    {
        // Installs the termination handling for this window before the signal is raised.
        EndOnTerminationSignals(window());
        QTemporaryDir out;
        choose(RemoveSpaces, false);
        window().Text1->setText(out.path());
        add({file(QStringLiteral("a a"), "one"), file(QStringLiteral("b b"), "two"), file(QStringLiteral("c c"))});
        QTimer ticker; // fires at every yield of the run
        ticker.setInterval(0);
        bool raised = false;
        connect(&ticker, &QTimer::timeout, this, [&] {
            // Raised once, when the bar shows the second entry: a a's copy is done and b b's has
            // not begun.
            if (!raised && window().progressText() == QStringLiteral("Processing: b b")) {
                raised = true;
                std::raise(SIGTERM);
            }
        });
        ticker.start();
        run();
        ticker.stop();
        QVERIFY(raised);
        QVERIFY(window().isClosing());
        QCOMPARE(messages(), QStringList()); // stopped: no "Done."
        // Only a a was copied; the run stopped before b b's file.
        QCOMPARE(TestFiles::names(out.path()), QStringList{QStringLiteral("aa")});
        QCOMPARE(TestFiles::read(out.path() + QStringLiteral("/aa")), QByteArray("one"));
    }

    // SIGTERM, as a session manager sends it at log-out, while the window copies its last file: the copy
    // is completed and the program ends, with no "Done." box left waiting for an answer nobody gives.
    void terminationSignalDuringTheLastCopyEndsTheProgram()
    {
        const QString probe = helperPath(QStringLiteral("velmora_probe_window"));
        QVERIFY2(QFile::exists(probe), qPrintable(probe));
        QTemporaryDir home; // the program's settings and journals
        QTemporaryDir out;
        // Large enough that the signal comes while it is copied.
        constexpr qint64 BigSize = 384LL << 20;
        const QString big = TestFiles::writeLarge(dir() + QStringLiteral("/big one.bin"), BigSize);
        QProcess program;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // Settings, state and data folders all point into the temporary home, so the probe's
        // journal is found there and nothing of the user's is touched.
        for (const char *variable : {"XDG_CONFIG_HOME", "XDG_STATE_HOME", "XDG_DATA_HOME"})
            environment.insert(QString::fromLatin1(variable), home.path() + QLatin1Char('/') + QLatin1String(variable));
        // The offscreen platform lets the probe run its window without a display.
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        program.setProcessEnvironment(environment);
        program.setProcessChannelMode(QProcess::SeparateChannels);
        // stderr is thrown away; stdout is kept and must stay empty, since no box may appear.
        program.setStandardErrorFile(QProcess::nullDevice());
        program.start(probe, {out.path(), big});
        QVERIFY(program.waitForStarted());
        // Kills the probe if the test leaves early, so no process outlives it.
        const auto stop = qScopeGuard([&] {
            program.kill();
            program.waitForFinished();
        });

        // The copy is under way once the journal records it.
        const QString journals = home.path() + QStringLiteral("/XDG_STATE_HOME/velmora");
        // Looks in the first 64 KiB of the first journal for the record the copy adds; false while
        // no journal can be opened.
        const auto copying = [&] {
            QFile journal(RunJournal::JournalFiles(journals).value(0));
            return journal.open(QIODevice::ReadOnly) && journal.read(1 << 16).contains("\nC\t1\t");
        };
        // Polls every half millisecond for up to 60 seconds, stopping early if the probe ends.
        QDeadlineTimer deadline(60'000);
        while (!copying() && program.state() == QProcess::Running && !deadline.hasExpired())
            QThread::usleep(500);
        QVERIFY2(copying(), "the copy was never seen in progress");
        // SIGTERM is sent while the 384 MiB copy is in progress.
        QCOMPARE(::kill(pid_t(program.processId()), SIGTERM), 0);

        QVERIFY2(program.waitForFinished(10'000), "the program was still running 10 s after SIGTERM");
        // Whether a box would have been left waiting depends on when the toolkit gets round to quitting: the
        // box must not come at all.
        QCOMPARE(QString::fromUtf8(program.readAllStandardOutput()), QString());
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QCOMPARE(program.exitCode(), 0);
        // The copy was finished, not cut off: the full size is there and the journal is marked
        // complete.
        QCOMPARE(TestFiles::names(out.path()), QStringList{QStringLiteral("bigone.bin")});
        QCOMPARE(QFileInfo(out.path() + QStringLiteral("/bigone.bin")).size(), BigSize);
        const auto journal = RunJournal::Read(RunJournal::JournalFiles(journals).value(0));
        QVERIFY(journal && journal->complete);
    }

    // A run that ends right after a copy, however abruptly (SIGKILL, a crash), leaves a journal that undoes
    // the copy: the journal's bytes as they are on disk after the first of two copies undo that copy.
    void journalOnDiskAfterACopyUndoesIt()
    {
        QTemporaryDir out;
        QTemporaryDir journals;
        choose(RemoveSpaces, false);
        window().Text1->setText(out.path());
        add({file(QStringLiteral("a a"), "one"), file(QStringLiteral("b b"), "two")});
        // Keeps the journal's bytes as they are right after entry 1's done(), before entry 2 is
        // touched.
        struct Snapshot : RunListener {
            QString folder;
            QByteArray bytes;
            void done(const FileOperation &operation, const OperationOutcome &) override
            {
                if (operation.entry == 1)
                    bytes = TestFiles::read(RunJournal::JournalFiles(folder).value(0));
            }
        } snapshot;
        snapshot.folder = journals.path();
        RunOptions options;
        options.journalFolder = journals.path();
        options.listener = &snapshot;
        f->dialogs.clear();
        RunShortening(window(), window().fileList(), f->dialogs, RunParameters(), options);
        QCOMPARE(messages(), QStringList{QStringLiteral("Done.")});
        QCOMPARE(TestFiles::names(out.path()), (QStringList{QStringLiteral("aa"), QStringLiteral("bb")}));

        QTemporaryDir ended;
        // The snapshot becomes a journal of its own in another folder, with the suffix journals
        // carry.
        const QString journal
            = TestFiles::write(ended.path() + QStringLiteral("/run-ended") + RunJournal::JournalSuffix, snapshot.bytes);
        const UndoRun::Result undone = UndoRun::Undo(journal);
        // Only the first copy is undone: aa goes, and bb, made after the snapshot, stays.
        QCOMPARE(undone.restored, 1);
        QCOMPARE(TestFiles::names(out.path()), QStringList{QStringLiteral("bb")});
    }

    void readOnlyFileSystemIsReportedAndTheRunGoesOn()
    {
        QTemporaryDir mountPoint;
        // Same test of success as runCommand, for mount.
        auto mount = [](const QStringList &args) {
            QProcess p;
            p.start(QStringLiteral("mount"), args);
            return p.waitForFinished(10000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
        };
        // A 1 MiB tmpfs, written to before it is remounted read-only.
        if (!mount({QStringLiteral("-t"), QStringLiteral("tmpfs"), QStringLiteral("-o"), QStringLiteral("size=1m"),
                QStringLiteral("tmpfs"), mountPoint.path()}))
            QSKIP("cannot mount a file system here (needs root): a read-only folder cannot be made for root");
        const QString a = TestFiles::write(mountPoint.path() + QStringLiteral("/a a"), "one");
        const QString b = TestFiles::write(mountPoint.path() + QStringLiteral("/b b"), "two");
        const bool readOnly = mount({QStringLiteral("-o"), QStringLiteral("remount,ro"), mountPoint.path()});
        if (readOnly) {
            choose(RemoveSpaces, true);
            add({a, b});
            run();
        }
        // Results are read first, the file system is made writable and unmounted, and only then
        // checked, so a failing check never leaves it mounted.
        const QStringList reports = ErrorReports(f->dialogs);
        const QStringList names = TestFiles::names(mountPoint.path());
        mount({QStringLiteral("-o"), QStringLiteral("remount,rw"), mountPoint.path()});
        QProcess::execute(QStringLiteral("umount"), {mountPoint.path()});
        QVERIFY2(readOnly, "could not make the file system read-only");
        // Both renames fail and are reported, the run still reaches "Done.", and both names stay.
        QCOMPARE(reports.size(), 2);
        QCOMPARE(messages().last(), QStringLiteral("Done."));
        QCOMPARE(names, (QStringList{QStringLiteral("a a"), QStringLiteral("b b")}));
    }
};

// A full application, as the window needs one.
QTEST_MAIN(TestShorteningRun)
#include "tst_ShorteningRun.moc"
