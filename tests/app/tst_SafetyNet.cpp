#include "app/Form1.h"
#include "app/PreviewDialog.h"
#include "app/SafetyNet.h"
#include "engine/RunJournal.h"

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

namespace {

const QString RemoveSpaces = QStringLiteral("Remove All Spaces in Filename");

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
        QCOMPARE(shown, (QStringList{QStringLiteral("Preview New Names..."), QStringLiteral("Undo Last Run")}));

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
        QCOMPARE(f->dialogs.messageTexts(), QStringList{UndoQuestionText(2)});
        QCOMPARE(f->dialogs.records().first().buttons, MessageButtons::YesNo);
        QCOMPARE(TestFiles::names(dir()), (QStringList{QStringLiteral("a b"), QStringLiteral("c d")}));

        f->dialogs.clear();
        w().UndoAction->trigger();
        QCOMPARE(f->dialogs.messageTexts(), QStringList{NothingToUndoText()});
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
        QCOMPARE(messages.size(), 2);
        QCOMPARE(messages.last(),
            NotRestoredMessageText(
                dir() + QStringLiteral("/cd: it is no longer there (renamed or deleted since the run)")));
        QCOMPARE(TestFiles::names(dir()), QStringList{QStringLiteral("a b")});
    }
};

QTEST_MAIN(TestSafetyNet)
#include "tst_SafetyNet.moc"
