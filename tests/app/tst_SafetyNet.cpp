#include "app/Form1.h"
#include "app/PreviewDialog.h"
#include "app/SafetyNet.h"
#include "app/TerminationHandling.h"
#include "engine/RunJournal.h"
#include "engine/UndoRun.h"

#include "WindowFixture.h"
#include "testsupport/TestFiles.h"

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QTimer>
#include <QTreeView>

#include <csignal>

namespace {

const QString RemoveSpaces = QStringLiteral("Remove All Spaces in Filename");

// Answers each box in turn and notes, as each is shown, whether the window has a run in progress and which
// pointer it shows.
class WatchingDialogs final : public Dialogs {
public:
    WatchingDialogs(const WindowPort &window, QList<MessageAnswer> answers)
        : m_window(window), m_answers(std::move(answers))
    {
    }
    QList<bool> inProgress;
    QList<ScanPort::Pointer> pointers;

protected:
    MessageAnswer showMessage(const MessageRequest &) override
    {
        inProgress << m_window.runInProgress();
        pointers << m_window.pointer();
        return m_answers.takeFirst();
    }
    QString askInput(const InputRequest &) override { return QString(); }
    QString askOpenFiles(const OpenFilesRequest &) override { return QString(); }
    QString askFolder(const QString &, const QString &) override { return QString(); }
    void showFolder(const QString &) override { }

private:
    const WindowPort &m_window;
    QList<MessageAnswer> m_answers;
};

} // namespace

class TestSafetyNet : public ShownWindowTest {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> files;
    QString dir() const { return files->path(); }
    QString file(const QString &name, const QByteArray &content = "data")
    {
        return TestFiles::write(dir() + u'/' + name, content);
    }
    void prepare(const QStringList &paths)
    {
        w().Combo1->setCurrentText(RemoveSpaces);
        w().Option2->setChecked(true);
        for (const QString &p : paths)
            w().fileList().AppendEntry(p);
    }
    // Runs `inside` on the modal dialog the next command opens, once it is open.
    void onModal(const std::function<void(QWidget *)> &inside)
    {
        QTimer::singleShot(0, this, [inside] {
            QWidget *modal = QApplication::activeModalWidget();
            QVERIFY(modal);
            inside(modal);
        });
    }

private slots:
    void initFiles()
    {
        files = std::make_unique<QTemporaryDir>();
        QDir(RunJournal::Folder()).removeRecursively();
    }

    void menuAndShortcuts()
    {
        initFiles();
        QCOMPARE(w().PreviewAction->shortcut(), QKeySequence(Qt::Key_F5));
        QCOMPARE(w().UndoAction->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Z));
        QVERIFY(w().actions().contains(w().PreviewAction));
        QVERIFY(w().actions().contains(w().UndoAction));
        QStringList shown;
        QTimer::singleShot(0, this, [&] {
            if (auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget())) {
                for (QAction *a : menu->actions())
                    shown << a->text();
                menu->close();
            }
        });
        emit w().ListView1->customContextMenuRequested(QPoint(5, 5));
        QCOMPARE(shown,
            (QStringList{QStringLiteral("Preview New Names..."), QStringLiteral("Rename with Rules..."),
                QStringLiteral("Edit Names as Text..."), QStringLiteral("Undo Last Run")}));

        // F5 asks the run's own questions first: with an empty list, the run's own message.
        f->dialogs.clear();
        w().activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&w()));
        QTest::keyClick(&w(), Qt::Key_F5);
        QCOMPARE(f->dialogs.messageTexts(), QStringList{QStringLiteral("No files added.")});
    }

    void previewThenStart()
    {
        initFiles();
        const QString a = file(QStringLiteral("a b"), "A");
        file(QStringLiteral("ab"), "taken");
        const QString c = file(QStringLiteral("c d"), "C");
        prepare({a, c, dir() + QStringLiteral("/gone x")});
        f->dialogs.clear();
        int rows = -1, problems = -1;
        QString summary;
        onModal([&](QWidget *modal) {
            auto *preview = qobject_cast<PreviewDialog *>(modal);
            QVERIFY(preview);
            // The plan is computed while the dialog is open; "Start" waits for it.
            QVERIFY(!preview->start->isEnabled() || preview->panel->complete());
            QTRY_VERIFY(preview->panel->complete());
            QVERIFY(preview->start->isEnabled());
            rows = preview->table->model()->rowCount();
            summary = preview->summary->text();
            preview->onlyProblems->setChecked(true);
            problems = preview->table->model()->rowCount();
            QCOMPARE(preview->table->model()->index(0, 2).data().toString(),
                QStringLiteral("refused: ") + qt_error_string(EEXIST));
            // Nothing has been touched while the preview is open.
            QCOMPARE(TestFiles::names(dir()),
                (QStringList{QStringLiteral("a b"), QStringLiteral("ab"), QStringLiteral("c d")}));
            preview->start->click();
        });
        w().activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&w()));
        QTest::keyClick(&w(), Qt::Key_F5);
        QCOMPARE(rows, 3);
        QCOMPARE(problems, 2);
        QCOMPARE(summary, QStringLiteral("1 renamed, 1 passed over (missing), 1 refused"));
        // "Start" ran the real run once, without asking again.
        const QStringList reports = ErrorReports(f->dialogs);
        QCOMPARE(reports.size(), 1);
        QVERIFY(reports.first().contains(QStringLiteral("PushButton2_Click at line 250")));
        QCOMPARE(f->dialogs.messageTexts().last(), QStringLiteral("Done."));
        QCOMPARE(
            TestFiles::names(dir()), (QStringList{QStringLiteral("a b"), QStringLiteral("ab"), QStringLiteral("cd")}));
    }

    void previewSummaryReachesScreenReaders()
    {
        initFiles();
        const QString a = file(QStringLiteral("a b"));
        RunChoices choices;
        choices.operationText = QStringLiteral("Remove All Spaces in Filename");
        PreviewDialog preview(PlanRun(QStringList{a, dir() + QStringLiteral("/gone x")}, choices, RunParameters()));
        const auto spoken = [](QWidget *widget) {
            QAccessibleInterface *face = QAccessible::queryAccessibleInterface(widget);
            return face ? face->text(QAccessible::Name) : QString();
        };
        QCOMPARE(spoken(preview.summary), QStringLiteral("1 renamed, 1 passed over (missing)"));
        QCOMPARE(spoken(preview.onlyProblems), QStringLiteral("Only problems (1)"));
    }

    void previewCloseChangesNothing()
    {
        initFiles();
        const QString a = file(QStringLiteral("a b"));
        prepare({a});
        f->dialogs.clear();
        onModal([](QWidget *modal) { qobject_cast<PreviewDialog *>(modal)->close->click(); });
        w().PreviewAction->trigger();
        QCOMPARE(f->dialogs.messageTexts(), QStringList());
        QCOMPARE(TestFiles::names(dir()), QStringList{QStringLiteral("a b")});
        QVERIFY(RunJournal::JournalFiles().isEmpty());
    }

    void undoByShortcut()
    {
        initFiles();
        const QString a = file(QStringLiteral("a b"), "A");
        const QString c = file(QStringLiteral("c d"), "C");
        prepare({a, c});
        w().PushButton2->click();
        QCOMPARE(TestFiles::names(dir()), (QStringList{QStringLiteral("ab"), QStringLiteral("cd")}));

        f->dialogs.clear();
        f->dialogs.answer(MessageAnswer::Yes);
        w().activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&w()));
        QTest::keyClick(&w(), Qt::Key_Z, Qt::ControlModifier);
        // The question, then one message of what was restored.
        QCOMPARE(f->dialogs.messageTexts(), (QStringList{UndoQuestionText(2), QStringLiteral("2 files restored.")}));
        QCOMPARE(f->dialogs.records().first().buttons, MessageButtons::YesNo);
        QCOMPARE(TestFiles::names(dir()), (QStringList{QStringLiteral("a b"), QStringLiteral("c d")}));

        f->dialogs.clear();
        w().UndoAction->trigger();
        QCOMPARE(f->dialogs.messageTexts(), QStringList{NothingToUndoText()});
    }

    // A termination signal that comes while the undo goes ends the program as it ends a run: the undo
    // stops before its next step, says nothing more, and the run stays to be undone.
    void terminationSignalStopsTheUndo()
    {
        initFiles();
        EndOnTerminationSignals(w());
        const QString a = file(QStringLiteral("a b"), "A");
        const QString c = file(QStringLiteral("c d"), "C");
        prepare({a, c});
        w().PushButton2->click();
        const QString journal = UndoRun::Find().journal;
        QVERIFY(!journal.isEmpty());
        f->dialogs.clear();
        f->dialogs.answer(MessageAnswer::Yes);
        // Raised before the command, with no turn of the event loop between: the undo finds it waiting.
        std::raise(SIGTERM);
        w().UndoAction->trigger();
        QVERIFY(w().isClosing());
        QCOMPARE(f->dialogs.messageTexts(), QStringList{UndoQuestionText(2)});
        QCOMPARE(TestFiles::names(dir()), (QStringList{QStringLiteral("ab"), QStringLiteral("cd")}));
        QCOMPARE(UndoRun::Find().journal, journal);
    }

    // The undo holds a run's frame: while it asks and until its last word a second command does nothing,
    // every box shows the pointer from before the undo, and at the end the flag is down.
    void undoHoldsTheRunFlag()
    {
        initFiles();
        const QString a = file(QStringLiteral("a b"), "A");
        const QString c = file(QStringLiteral("c d"), "C");
        prepare({a, c});
        w().PushButton2->click();
        const ScanPort::Pointer before = w().pointer();
        WatchingDialogs watching(w(), {MessageAnswer::Yes, MessageAnswer::Ok});
        UndoLastRun(w(), watching);
        QCOMPARE(watching.inProgress, (QList<bool>{true, true}));
        QCOMPARE(watching.pointers, (QList<ScanPort::Pointer>{before, before}));
        QVERIFY(!w().runInProgress());
        QCOMPARE(w().pointer(), before);
        QCOMPARE(TestFiles::names(dir()), (QStringList{QStringLiteral("a b"), QStringLiteral("c d")}));
    }

    void undoDeclinedOrPartly()
    {
        initFiles();
        const QString a = file(QStringLiteral("a b"), "A");
        const QString c = file(QStringLiteral("c d"), "C");
        prepare({a, c});
        w().PushButton2->click();
        f->dialogs.clear();
        f->dialogs.answer(MessageAnswer::No);
        w().UndoAction->trigger();
        QCOMPARE(TestFiles::names(dir()), (QStringList{QStringLiteral("ab"), QStringLiteral("cd")}));

        QVERIFY(QFile::remove(dir() + QStringLiteral("/cd")));
        f->dialogs.clear();
        f->dialogs.answer(MessageAnswer::Yes);
        w().UndoAction->trigger();
        const QStringList messages = f->dialogs.messageTexts();
        const QString gone = dir() + QStringLiteral("/cd: it is no longer there (renamed or deleted since the run)");
        QCOMPARE(messages,
            (QStringList{
                QStringLiteral("Undo the last run? 1 file will be restored.\n1 file cannot be restored:\n") + gone,
                QStringLiteral("1 file restored.\n") + NotRestoredMessageText(gone)}));
        QCOMPARE(TestFiles::names(dir()), QStringList{QStringLiteral("a b")});
    }

    // After a rename run some of whose renamed files were moved away, the question counts the files that
    // can be restored and lists those that cannot with why (a long list cut short), and the one message at
    // the end says what was restored. When nothing can be, nothing is asked and the run stays undoable.
    void undoSaysWhatItCanAndDid_data()
    {
        QTest::addColumn<int>("files");
        QTest::addColumn<int>("movedAway");
        QTest::newRow("all-there") << 3 << 0;
        QTest::newRow("some-moved-away") << 6 << 3;
        QTest::newRow("many-moved-away") << 26 << 25;
        QTest::newRow("all-moved-away") << 3 << 3;
    }
    void undoSaysWhatItCanAndDid()
    {
        QFETCH(int, files);
        QFETCH(int, movedAway);
        initFiles();
        QStringList paths;
        for (int i = 0; i < files; ++i)
            paths << file(QStringLiteral("f %1").arg(i, 2, 10, QLatin1Char('0')), QByteArray::number(i));
        prepare(paths);
        w().PushButton2->click();
        const QString aside = dir() + QStringLiteral("/aside");
        QVERIFY(QDir().mkpath(aside));
        QStringList gone; // as the undo meets them: from the last of the run to the first
        for (int i = 0; i < movedAway; ++i) {
            const QString name = QStringLiteral("f%1").arg(i, 2, 10, QLatin1Char('0'));
            QVERIFY(QFile::rename(dir() + u'/' + name, aside + u'/' + name));
            gone.prepend(
                dir() + u'/' + name + QStringLiteral(": it is no longer there (renamed or deleted since the run)"));
        }
        const int restorable = files - movedAway;
        QStringList listed = gone.mid(0, 20);
        if (gone.size() > 20)
            listed << QStringLiteral("and %1 more").arg(gone.size() - 20);
        const QString cannot = movedAway == 0
            ? QString()
            : (movedAway == 1 ? QStringLiteral("\n1 file cannot be restored:\n")
                              : QStringLiteral("\n%1 files cannot be restored:\n").arg(movedAway))
                + listed.join(u'\n');

        f->dialogs.clear();
        f->dialogs.answer(MessageAnswer::Yes);
        w().UndoAction->trigger();
        const QStringList messages = f->dialogs.messageTexts();
        if (restorable == 0) {
            QCOMPARE(messages,
                QStringList{
                    QStringLiteral("Nothing of the last run can be restored now; it stays undoable.") + cannot});
            QCOMPARE(f->dialogs.records().first().buttons, MessageButtons::Ok); // nothing asked
            QCOMPARE(TestFiles::names(aside).size(), movedAway);
            // Once the files are back, the run is undone after all.
            for (const QString &name : TestFiles::names(aside))
                QVERIFY(QFile::rename(aside + u'/' + name, dir() + u'/' + name));
            f->dialogs.clear();
            f->dialogs.answer(MessageAnswer::Yes);
            w().UndoAction->trigger();
            QCOMPARE(f->dialogs.messageTexts(),
                (QStringList{UndoQuestionText(files), QStringLiteral("%1 files restored.").arg(files)}));
            QCOMPARE(TestFiles::names(dir()).filter(QStringLiteral("f ")).size(), files);
            return;
        }
        QCOMPARE(messages,
            (QStringList{UndoQuestionText(restorable) + cannot,
                (restorable == 1 ? QStringLiteral("1 file restored.")
                                 : QStringLiteral("%1 files restored.").arg(restorable))
                    + (movedAway == 0
                            ? QString()
                            : QStringLiteral("\nThese files could not be restored:\n") + listed.join(u'\n'))}));
        // What the messages say is what happened.
        QCOMPARE(TestFiles::names(dir()).filter(QStringLiteral("f ")).size(), restorable);
        QCOMPARE(TestFiles::names(aside).size(), movedAway);
    }

    // A journal emptied by a full disk holds nothing to undo: no question, one message that says so, and
    // the journal is set aside, so that it does not stand in the way of the runs before it.
    void undoOfAnEmptiedJournal()
    {
        initFiles();
        const QString a = file(QStringLiteral("a b"));
        prepare({a});
        w().PushButton2->click();
        const QString journal = RunJournal::NewestUndoable();
        QVERIFY(!journal.isEmpty());
        TestFiles::write(journal, QByteArray());

        f->dialogs.clear();
        w().UndoAction->trigger();
        QCOMPARE(f->dialogs.messageTexts(),
            QStringList{QStringLiteral("The journal of the last run is empty (%1): nothing was undone. It is set "
                                       "aside, so the next undo goes to the run before it.")
                            .arg(journal)});
        QCOMPARE(TestFiles::names(dir()), QStringList{QStringLiteral("ab")});
        f->dialogs.clear();
        w().UndoAction->trigger();
        QCOMPARE(f->dialogs.messageTexts(), QStringList{NothingToUndoText()});
    }
};

QTEST_MAIN(TestSafetyNet)
#include "tst_SafetyNet.moc"
