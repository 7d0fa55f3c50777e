// One run through RenameJob with its choices as a value and a control that is no window: the journal's
// operation, the end of the run, and a control that stops it.
#include "engine/OperationNames.h"
#include "engine/PlanPipeline.h"
#include "engine/RenameJob.h"
#include "engine/RunJournal.h"
#include "filelist/FileList.h"
#include "testsupport/ChoiceWindow.h"
#include "testsupport/ScriptedDialogs.h"
#include "testsupport/TestFiles.h"

#include <QTemporaryDir>
#include <QTest>

namespace {

const QString RemoveSpaces = QStringLiteral("Remove All Spaces in Filename");

} // namespace

class TestRenameJob : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_files;
    QString dir() const { return m_files->path(); }
    QString journals() const { return dir() + QStringLiteral("/.journals"); }

    // "a a" and "b b" listed, the choices removing their spaces in place.
    void list(FileList &listed)
    {
        listed.appendEntries({TestFiles::write(dir() + QStringLiteral("/a a"), "A"),
            TestFiles::write(dir() + QStringLiteral("/b b"), "B")});
    }
    static RunChoices choices()
    {
        RunChoices chosen;
        chosen.operationText = RemoveSpaces;
        return chosen;
    }
    // The job's run, or its apply of the order-safe plan of the same choices.
    static void start(RenameJob &job, const FileList &listed, bool apply)
    {
        if (!apply) {
            job.run(listed);
            return;
        }
        PlanOptions options;
        options.orderSafe = true;
        const std::optional<QList<PlanItem>> plan
            = ComputePlan(listed.texts(), choices(), RunParameters(), nullptr, options, PlanControl());
        QVERIFY(plan);
        job.apply(listed, *plan);
    }

private slots:
    void initTestCase() { TestFiles::isolateSettings(); }
    void init() { m_files = std::make_unique<QTemporaryDir>(); }

    // The journal names the operation whoever starts the run names, and else the operation the choices
    // show, for a run and an apply alike; the run ends with "Done.", the pointer and the flag put back.
    void journalNamesTheOperation_data()
    {
        QTest::addColumn<bool>("apply");
        QTest::addColumn<QString>("named");
        QTest::addColumn<QString>("expected");
        QTest::newRow("run/shown") << false << QString() << RemoveSpaces;
        QTest::newRow("run/named") << false << RulesOperationText << RulesOperationText;
        QTest::newRow("apply/shown") << true << QString() << RemoveSpaces;
        QTest::newRow("apply/named") << true << EditOperationText << EditOperationText;
    }
    void journalNamesTheOperation()
    {
        QFETCH(bool, apply);
        QFETCH(QString, named);
        QFETCH(QString, expected);
        FileList listed;
        list(listed);
        CountingControl control;
        ScriptedDialogs dialogs;
        RenameJob job(control, dialogs, choices());
        RunOptions options;
        options.journalFolder = journals();
        job.setOptions(options);
        if (!named.isEmpty())
            job.setOperationText(named);
        start(job, listed, apply);

        QCOMPARE(TestFiles::names(dir()),
            (QStringList{QStringLiteral(".journals"), QStringLiteral("aa"), QStringLiteral("bb")}));
        QCOMPARE(dialogs.messageTexts(), QStringList{QStringLiteral("Done.")});
        QVERIFY(!control.runInProgress());
        QCOMPARE(control.pointer(), ScanPort::Pointer::Default);
        const auto journal = RunJournal::Read(RunJournal::NewestUndoable(journals()));
        QVERIFY(journal);
        QVERIFY(journal->complete);
        QCOMPARE(journal->header.choices.operationText, expected);
    }

    // A control that closes stops the run before its next file: the journal is closed without its end,
    // nothing is said, and the flag and the pointer are put back.
    void stopsWhenTheControlCloses_data()
    {
        QTest::addColumn<bool>("apply");
        QTest::newRow("run") << false;
        QTest::newRow("apply") << true;
    }
    void stopsWhenTheControlCloses()
    {
        QFETCH(bool, apply);
        FileList listed;
        list(listed);
        CountingControl control;
        control.closeAfterYields = 1;
        ScriptedDialogs dialogs;
        RenameJob job(control, dialogs, choices());
        RunOptions options;
        options.journalFolder = journals();
        job.setOptions(options);
        start(job, listed, apply);

        QCOMPARE(TestFiles::names(dir()),
            (QStringList{QStringLiteral(".journals"), QStringLiteral("aa"), QStringLiteral("b b")}));
        QCOMPARE(dialogs.messageTexts(), QStringList());
        QVERIFY(!control.runInProgress());
        QCOMPARE(control.pointer(), ScanPort::Pointer::Default);
        const auto journal = RunJournal::Read(RunJournal::NewestUndoable(journals()));
        QVERIFY(journal);
        QVERIFY(!journal->complete);
        QCOMPARE(journal->records.size(), 1);
        QCOMPARE(journal->records.first().kind, RunJournal::RecordKind::Rename);
    }

    // A run already in progress makes a second job do nothing.
    void nothingWhileARunIsInProgress()
    {
        FileList listed;
        list(listed);
        CountingControl control;
        control.setRunInProgress(true);
        ScriptedDialogs dialogs;
        RenameJob job(control, dialogs, choices());
        RunOptions options;
        options.journalFolder = journals();
        job.setOptions(options);
        job.run(listed);
        QCOMPARE(TestFiles::names(dir()), (QStringList{QStringLiteral("a a"), QStringLiteral("b b")}));
        QCOMPARE(dialogs.messageTexts(), QStringList());
    }
};

QTEST_GUILESS_MAIN(TestRenameJob)
#include "tst_RenameJob.moc"
