/*
 * Tests the rules dialog and the plan computation behind its preview, mostly through the keyboard
 * and the main window as a user meets them. Each test resets its folders with initFiles, writes
 * files into a temporary folder, lists them in the main window and often stores rules with
 * KeepLastRules, which the dialog then opens with. withDialog opens the dialog with Ctrl+R and
 * runs the checks from a zero-delay timer, inside the dialog's modal loop. After the dialog
 * closes, the test checks the folder's file names and contents and the messages recorded by the
 * scripted dialogs. A few tests drive PlanComputation, PlanPanel or EditedRules directly, without
 * a dialog.
 */
#include "app/Form1.h"
#include "app/PlanComputation.h"
#include "app/PlanPanel.h"
#include "app/RuleEditing.h"
#include "app/RulesDialog.h"
#include "app/SafetyNet.h"
#include "engine/RunJournal.h"
#include "rules/RulePresets.h"
#include "rules/RulesFile.h"

#include "WindowFixture.h"
#include "testsupport/TestFiles.h"

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QTableView>
#include <QThread>
#include <QTimer>
#include <QTreeView>

#include <algorithm>
#include <functional>

#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The name given to assistive tools for `widget`, or an empty string when Qt has no accessible
// interface for it.
QString spoken(QWidget *widget)
{
    QAccessibleInterface *face = QAccessible::queryAccessibleInterface(widget);
    return face ? face->text(QAccessible::Name) : QString();
}

// One step of the "template" kind holding `pattern`; the result of FindStepKind is dereferenced
// directly, so the kind must exist.
Rules::RuleSet TemplateRules(const QString &pattern)
{
    Rules::Step step = Rules::NewStep(*Rules::FindStepKind(QStringLiteral("template")));
    step.values.insert(QStringLiteral("template"), pattern);
    return Rules::RuleSet{{step}};
}

// One insert step. With the default `at` of 0 the text goes first ("new-" and a.txt give
// new-a.txt); with 1 it follows the first character (anew-.txt).
Rules::RuleSet InsertRules(const QString &text, qint64 at = 0)
{
    Rules::Step step = Rules::NewStep(*Rules::FindStepKind(QStringLiteral("insert")));
    step.values.insert(QStringLiteral("text"), text);
    step.values.insert(QStringLiteral("at"), at);
    return Rules::RuleSet{{step}};
}

} // namespace

// The slots share the temporary folder made by initFiles; every test calls initFiles before it
// lists or writes anything.
class TestRulesDialog : public ShownWindowTest {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> files;
    // `files` must already be set by initFiles, or this dereferences an empty pointer.
    QString dir() const { return files->path(); }
    // Writes `content` under the temporary folder and returns TestFiles::write's result, which the
    // tests use as the entry's path.
    QString file(const QString &name, const QByteArray &content = "data")
    {
        return TestFiles::write(dir() + u'/' + name, content);
    }
    // Option2 is checked for a renaming run and Option1 for a copying one (copyModeCopies passes
    // false). Paths are appended as given, so a path that was never written is also listed.
    void list(const QStringList &paths, bool rename = true)
    {
        (rename ? w().Option2 : w().Option1)->setChecked(true);
        for (const QString &p : paths)
            w().fileList().AppendEntry(p);
    }
    // Opens the dialog by its shortcut and runs `inside` on it once it is shown; whatever `inside` left
    // open is closed, so that a failed check ends the test instead of waiting for a user.
    void withDialog(const std::function<void(RulesDialog *)> &inside)
    {
        // The Ctrl+R shortcut has window context (see menuShortcutAndToolTip), so the main window
        // must be active before the key press can reach it.
        w().activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&w()));
        // The dialog is modal, so keyClick below does not return until the dialog closes. The
        // zero-delay timer fires inside the dialog's own event loop, which is why the checks run
        // there; `reached` records whether the timer found the dialog at all.
        bool reached = false;
        QTimer::singleShot(0, this, [&] {
            // Any modal widget other than a RulesDialog leaves `reached` false, and nothing is
            // closed.
            auto *dialog = qobject_cast<RulesDialog *>(QApplication::activeModalWidget());
            reached = dialog;
            if (!dialog)
                return;
            // If the dialog does not become active within qWaitFor's timeout, `inside` is skipped,
            // but the dialog is still rejected below.
            if (QTest::qWaitFor([&] { return QApplication::activeWindow() == dialog; }))
                inside(dialog);
            // `inside` may already have ended the dialog with Start, accept or Close. Otherwise
            // reject ends the modal loop so keyClick returns, even after a failed check.
            if (dialog->isVisible())
                dialog->reject();
        });
        QTest::keyClick(&w(), Qt::Key_R, Qt::ControlModifier);
        // False when no RulesDialog was the active modal widget as the timer fired, for example
        // when the shortcut opened nothing.
        QVERIFY(reached);
    }
    // Rows are counted in the table's model as shown, so after onlyProblems is checked, row 0 is
    // the first problem row and not the first listed entry.
    static QString newName(RulesDialog *dialog, int row)
    {
        return dialog->panel->table->model()->index(row, PlanModel::NewName).data().toString();
    }
    // The text of the WhatHappens column, such as "renamed", "Cannot shorten" or a refusal.
    static QString whatHappens(RulesDialog *dialog, int row)
    {
        return dialog->panel->table->model()->index(row, PlanModel::WhatHappens).data().toString();
    }
    // Focus comes first, so the keys go to `editor` and not to the widget that held focus before.
    static void typeInto(QWidget *editor, const QString &text)
    {
        editor->setFocus();
        QTest::keyClicks(editor, text);
    }

private slots:
    // A new temporary folder replaces the previous one, which is deleted with its unique_ptr. The
    // journal and preset folders are removed and the last rules are emptied, so Ctrl+Z, the preset
    // list and the dialog's starting rules depend on nothing from earlier tests.
    void initFiles()
    {
        files = std::make_unique<QTemporaryDir>();
        QDir(RunJournal::Folder()).removeRecursively();
        QDir(Rules::PresetFolder()).removeRecursively();
        Rules::KeepLastRules(Rules::RuleSet());
    }

    void menuShortcutAndToolTip()
    {
        initFiles();
        // The action is added to the window itself (checked below), so its window shortcut works
        // without any menu open.
        QCOMPARE(w().RulesAction->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_R));
        QCOMPARE(w().RulesAction->shortcutContext(), Qt::WindowShortcut);
        QVERIFY(w().actions().contains(w().RulesAction));
        QStringList shown;
        // The context menu runs its own event loop while it is open. The timer reads its items
        // then and closes it, so the emit below can return.
        QTimer::singleShot(0, this, [&] {
            if (auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget())) {
                for (QAction *a : menu->actions())
                    shown << a->text() + u'\t' + a->shortcut().toString();
                menu->close();
            }
        });
        // The signal is emitted directly with a point in ListView1's coordinates, so no real
        // right-click is needed.
        emit w().ListView1->customContextMenuRequested(QPoint(5, 5));
        QCOMPARE(shown,
            (QStringList{QStringLiteral("Preview New Names...\tF5"), QStringLiteral("Rename with Rules...\tCtrl+R"),
                QStringLiteral("Edit Names as Text...\tCtrl+E"), QStringLiteral("Undo Last Run\tCtrl+Z")}));
        // The list's own words stay; one line after them names the menu's commands.
        const QStringList tip = w().ListView1->toolTip().split(u'\n');
        // Exactly two lines: the list's own text, then the line naming the menu's commands.
        QCOMPARE(tip.size(), 2);
        QCOMPARE(tip.first(),
            QStringLiteral("Drag and drop files here. Double-click item to remove it. Move | line to right and out of "
                           "window to reveal full names."));
        QCOMPARE(tip.last(),
            QStringLiteral("Right-click the list or press the Menu key for: Preview New Names (F5), Rename with Rules "
                           "(Ctrl+R), Edit Names as Text (Ctrl+E), Undo Last Run (Ctrl+Z)."));
    }

    // By keyboard alone: a step added, typed in, the preview following; a bad number holds Start back,
    // Enter in a field starts nothing, and Start runs the rules, which Ctrl+Z undoes.
    void keyboardStepPreviewStartUndo()
    {
        initFiles();
        const QString a = file(QStringLiteral("a.txt"), "A");
        const QString b = file(QStringLiteral("b.txt"), "B");
        list({a, b});
        // Only messages from this test are recorded, so messageTexts below holds just the run's
        // "Done.".
        f->dialogs.clear();
        withDialog([&](RulesDialog *d) {
            // initFiles emptied the last rules, so the dialog opens with no steps and Start
            // switched off.
            QCOMPARE(d->rules().steps.size(), 0);
            QVERIFY(!d->start->isEnabled());
            // On failure, the message names the class of the widget that has focus instead, or
            // "none".
            QVERIFY2(d->steps->hasFocus(),
                qPrintable(
                    QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className() : "none"));
            // Alt+K must move focus to the box of step kinds.
            QTest::keyClick(d, Qt::Key_K, Qt::AltModifier);
            QVERIFY(d->kinds->hasFocus());
            // Keyboard search in the combo box selects the first item that starts with the typed
            // letters, here "Insert".
            QTest::keyClicks(d->kinds, QStringLiteral("Ins"));
            QCOMPARE(d->kinds->currentText(), QStringLiteral("Insert"));
            // Alt+D adds a step of the chosen kind. QTRY_COMPARE waits for the step list to
            // follow.
            QTest::keyClick(d, Qt::Key_D, Qt::AltModifier);
            QTRY_COMPARE(d->rules().steps.size(), 1);
            // The new step's first field has the focus.
            QTRY_COMPARE(QApplication::focusWidget(), d->fieldEditor(QStringLiteral("text")));
            QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("new-"));
            // The preview is computed away from the key presses, so the first row is polled until
            // it shows the new name.
            QTRY_COMPARE(newName(d, 0), QStringLiteral("new-a.txt"));
            // Once the panel is complete, the whole plan has arrived, so the rest of the rows and
            // the summary are compared without waiting.
            QTRY_VERIFY(d->panel->complete());
            QCOMPARE(newName(d, 1), QStringLiteral("new-b.txt"));
            QCOMPARE(whatHappens(d, 0), QStringLiteral("renamed"));
            QCOMPARE(d->panel->summary->text(), QStringLiteral("2 renamed"));
            QVERIFY(d->start->isEnabled());
            QCOMPARE(d->steps->item(0)->text(),
                QStringLiteral("1. Insert \"new-\" at 0 from the start (name without "
                               "extension)"));

            // The next field: a number that is not one shows the problem and holds Start back.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            // Tab moves from the text field to the next field of the step, "at".
            QCOMPARE(QApplication::focusWidget(), d->fieldEditor(QStringLiteral("at")));
            // The editor keeps "x" as typed instead of refusing the key. The problem line names
            // the step and the field's label.
            QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("x"));
            QCOMPARE(qobject_cast<QLineEdit *>(d->fieldEditor(QStringLiteral("at")))->text(), QStringLiteral("x"));
            QCOMPARE(d->problems->text(), QStringLiteral("Step 1: At character needs a whole number of at least 0"));
            QVERIFY(!d->start->isEnabled());
            // A short wait shows that Start stays off and is not switched back on by a later
            // update.
            QTest::qWait(50);
            QVERIFY(!d->start->isEnabled());
            // Backspace removes "x" and "1" makes at = 1: "new-" then follows the first character
            // of the name without extension, giving anew-.txt.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backspace);
            QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("1"));
            QCOMPARE(d->problems->text(), QString());
            QTRY_COMPARE(newName(d, 0), QStringLiteral("anew-.txt"));
            QTRY_VERIFY(d->start->isEnabled());

            // Enter in a field neither starts nor closes.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
            // Enough time for a run or a close queued by Return to happen. The files and the step
            // count show that none did.
            QTest::qWait(200);
            QVERIFY(d->isVisible());
            QCOMPARE(d->rules().steps.size(), 1);
            QCOMPARE(TestFiles::names(dir()), (QStringList{QStringLiteral("a.txt"), QStringLiteral("b.txt")}));

            // Start, reached by Tab and pressed with the space bar.
            for (int tabs = 0; tabs < 20 && QApplication::focusWidget() != d->start; ++tabs)
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QCOMPARE(QApplication::focusWidget(), d->start);
            QTest::keyClick(d->start, Qt::Key_Space);
        });
        // After the dialog has closed, the run has renamed both files and reported one "Done.".
        QCOMPARE(TestFiles::names(dir()), (QStringList{QStringLiteral("anew-.txt"), QStringLiteral("bnew-.txt")}));
        QCOMPARE(f->dialogs.messageTexts(), QStringList{QStringLiteral("Done.")});
        // The rule set is kept for the next time.
        QCOMPARE(Rules::LastRules(), InsertRules(QStringLiteral("new-"), 1));

        // The Yes answer is set before Ctrl+Z, for the undo question that names 2 files.
        f->dialogs.clear();
        f->dialogs.answer(MessageAnswer::Yes);
        w().activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&w()));
        QTest::keyClick(&w(), Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(f->dialogs.messageTexts(), (QStringList{UndoQuestionText(2), QStringLiteral("2 files restored.")}));
        QCOMPARE(TestFiles::names(dir()), (QStringList{QStringLiteral("a.txt"), QStringLiteral("b.txt")}));
    }

    // The dialog's plan is the order-safe plan of the rules, conflicts and all, worded as the preview words
    // them: a chain of names (a.txt -> xa.txt -> xxa.txt) is no conflict, the ordered apply runs it.
    void previewShowsThePlan()
    {
        initFiles();
        const QString a = file(QStringLiteral("a.txt"));
        const QString xa = file(QStringLiteral("xa.txt"));
        // This path is never written, so one listed entry does not exist.
        const QString gone = dir() + QStringLiteral("/gone.txt");
        list({a, xa, gone});
        Rules::KeepLastRules(InsertRules(QStringLiteral("x")));
        withDialog([&](RulesDialog *d) {
            // The dialog opens with the rules stored by KeepLastRules above.
            QCOMPARE(d->rules(), InsertRules(QStringLiteral("x")));
            QTRY_VERIFY(d->panel->complete());
            // The plan is rebuilt outside the dialog from the compiled rules' names, order-safe,
            // with the main window's choices. `options` only borrows the pointer from `names`,
            // which must live while PlanRun runs.
            const Rules::CompiledRules compiled(d->rules());
            const auto names = compiled.names();
            PlanOptions options;
            options.names = names.get();
            options.orderSafe = true;
            RunChoices choices = ChoicesOf(w());
            const QList<PlanItem> plan = PlanRun(QStringList{a, xa, gone}, choices, RunParameters(), options);
            QCOMPARE(d->panel->table->model()->rowCount(), 3);
            for (int row = 0; row < 3; ++row) {
                QCOMPARE(newName(d, row), plan.at(row).newName);
                QCOMPARE(whatHappens(d, row), DescribeItem(plan.at(row), plan));
            }
            // a.txt takes xa.txt's name while xa.txt becomes xxa.txt; the order-safe plan treats
            // this chain as two renames and not as a conflict.
            QCOMPARE(whatHappens(d, 0), QStringLiteral("renamed"));
            QCOMPARE(whatHappens(d, 1), QStringLiteral("renamed"));
            QCOMPARE(d->panel->summary->text(), SummaryText(Summarize(plan)));
            // With only problems shown, the table keeps exactly as many rows as Summarize counts
            // problems.
            d->panel->onlyProblems->setChecked(true);
            QCOMPARE(d->panel->table->model()->rowCount(), Summarize(plan).problems);
        });
        // The preview changes nothing on disk; gone.txt was never created, so only two names
        // remain.
        QCOMPARE(TestFiles::names(dir()), (QStringList{QStringLiteral("a.txt"), QStringLiteral("xa.txt")}));
    }

    // Start applies the dialog's order-safe plan: a chain of names runs from its free end, and Ctrl+Z
    // undoes it.
    void startAppliesAChain()
    {
        initFiles();
        // The different contents let the checks below tell which file ended up under which name.
        list({file(QStringLiteral("a.txt"), "A"), file(QStringLiteral("xa.txt"), "XA")});
        Rules::KeepLastRules(InsertRules(QStringLiteral("x")));
        f->dialogs.clear();
        withDialog([&](RulesDialog *d) {
            QTRY_VERIFY(d->start->isEnabled());
            QCOMPARE(d->plan().size(), 2);
            d->start->click();
        });
        // xa.txt now holds "A" and xxa.txt holds "XA": xa.txt moved to xxa.txt before a.txt took
        // its name.
        QCOMPARE(TestFiles::names(dir()), (QStringList{QStringLiteral("xa.txt"), QStringLiteral("xxa.txt")}));
        QCOMPARE(TestFiles::read(dir() + QStringLiteral("/xa.txt")), QByteArray("A"));
        QCOMPARE(TestFiles::read(dir() + QStringLiteral("/xxa.txt")), QByteArray("XA"));
        QCOMPARE(f->dialogs.messageTexts(), QStringList{QStringLiteral("Done.")});
        f->dialogs.clear();
        f->dialogs.answer(MessageAnswer::Yes);
        w().activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&w()));
        QTest::keyClick(&w(), Qt::Key_Z, Qt::ControlModifier);
        // Undo brings back both names, and a.txt again holds its own contents.
        QCOMPARE(TestFiles::names(dir()), (QStringList{QStringLiteral("a.txt"), QStringLiteral("xa.txt")}));
        QCOMPARE(TestFiles::read(dir() + QStringLiteral("/a.txt")), QByteArray("A"));
    }

    void badExpressionHoldsStartBack()
    {
        initFiles();
        const Rules::StepKind *replace = Rules::FindStepKind(QStringLiteral("replace"));
        QVERIFY(replace);
        // Without a "find" and a "regex" field, the rest of this test cannot be set up.
        if (!replace->field(QStringLiteral("find")) || !replace->field(QStringLiteral("regex")))
            QSKIP("the replace step is not built in this tree");
        list({file(QStringLiteral("a1.txt"))});
        withDialog([&](RulesDialog *d) {
            d->kinds->setCurrentIndex(d->kinds->findData(QStringLiteral("replace")));
            d->add->click();
            // With regex on, "(\\d" has an unclosed group and does not compile.
            qobject_cast<QCheckBox *>(d->fieldEditor(QStringLiteral("regex")))->setChecked(true);
            typeInto(d->fieldEditor(QStringLiteral("find")), QStringLiteral("(\\d"));
            // The expected problem is taken from the compiled rules, so the test does not depend
            // on the regex library's wording, only on the "Step 1: " prefix.
            const QString expected = Rules::CompiledRules(d->rules()).problemText();
            QVERIFY(expected.startsWith(QStringLiteral("Step 1: ")));
            QCOMPARE(d->problems->text(), expected);
            QVERIFY(d->problems->isVisible());
            QTest::qWait(50);
            QVERIFY(!d->start->isEnabled());
            // Start cannot be pressed; the dialog's result would run nothing either.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
            QVERIFY(d->isVisible());
            // ")" closes the group; the problem line clears and Start comes back.
            QTest::keyClicks(QApplication::focusWidget(), QStringLiteral(")"));
            QCOMPARE(d->problems->text(), QString());
            QTRY_VERIFY(d->start->isEnabled());
        });
        QCOMPARE(TestFiles::names(dir()), QStringList{QStringLiteral("a1.txt")});
    }

    void copyModeCopies()
    {
        initFiles();
        const QString a = file(QStringLiteral("a.txt"), "A");
        QTemporaryDir output;
        // Passing false selects copying, and Text1 names the output folder the copy goes to.
        list({a}, false);
        w().Text1->setText(output.path());
        Rules::KeepLastRules(InsertRules(QStringLiteral("copy of ")));
        withDialog([&](RulesDialog *d) {
            QTRY_VERIFY(d->start->isEnabled());
            QCOMPARE(whatHappens(d, 0), QStringLiteral("copied (new file)"));
            d->start->click();
        });
        // The source stays where it was; the copy in the output folder has the inserted prefix and
        // the same contents.
        QCOMPARE(TestFiles::names(dir()), QStringList{QStringLiteral("a.txt")});
        QCOMPARE(TestFiles::names(output.path()), QStringList{QStringLiteral("copy of a.txt")});
        QCOMPARE(TestFiles::read(output.path() + QStringLiteral("/copy of a.txt")), QByteArray("A"));
    }

    // A step that empties every name leaves the files alone, told in the one message of the entries left
    // alone instead of a "Cannot shorten" box per file, whether the run renames or copies.
    void emptiedNamesToldOnce_data()
    {
        // Each row runs the same emptying step, once renaming and once copying.
        QTest::addColumn<bool>("rename");
        QTest::newRow("rename") << true;
        QTest::newRow("copy") << false;
    }
    void emptiedNamesToldOnce()
    {
        QFETCH(bool, rename);
        initFiles();
        const Rules::StepKind *replace = Rules::FindStepKind(QStringLiteral("replace"));
        QVERIFY(replace);
        if (!replace->field(QStringLiteral("find")) || !replace->field(QStringLiteral("regex")))
            QSKIP("the replace step is not built in this tree");
        // On the name scope, ".+" as a regex replaced by nothing leaves every name empty.
        Rules::Step empties = Rules::NewStep(*replace);
        empties.scope = Rules::Scope::Name;
        empties.values.insert(QStringLiteral("find"), QStringLiteral(".+"));
        empties.values.insert(QStringLiteral("with"), QString());
        empties.values.insert(QStringLiteral("regex"), true);
        const QStringList paths{
            file(QStringLiteral("a.txt")), file(QStringLiteral("b.txt")), file(QStringLiteral("c.txt"))};
        QTemporaryDir output;
        list(paths, rename);
        // The output folder is set for both rows; the copying row needs it, and the renaming row
        // should not use it.
        w().Text1->setText(output.path());
        Rules::KeepLastRules(Rules::RuleSet{{empties}});
        f->dialogs.clear();
        withDialog([&](RulesDialog *d) {
            QTRY_VERIFY(d->start->isEnabled());
            // Each row of the preview already shows the refusal that the run reports.
            QCOMPARE(whatHappens(d, 0), QStringLiteral("Cannot shorten"));
            d->start->click();
        });
        QCOMPARE(TestFiles::names(dir()),
            (QStringList{QStringLiteral("a.txt"), QStringLiteral("b.txt"), QStringLiteral("c.txt")}));
        QCOMPARE(TestFiles::names(output.path()), QStringList());
        // One message lists all three paths, joined by "\r", then "Done." follows; the folders
        // stay as they were.
        QCOMPARE(f->dialogs.messageTexts(),
            (QStringList{QStringLiteral("These 3 files were left alone:\r\r%1: Cannot shorten\r%2: Cannot shorten\r%3: "
                                        "Cannot shorten")
                             .arg(paths.at(0), paths.at(1), paths.at(2)),
                QStringLiteral("Done.")}));
    }

    // Start ends the dialog first, then the window's own checks speak.
    void startChecksLikeTheRun()
    {
        initFiles();
        Rules::KeepLastRules(InsertRules(QStringLiteral("x")));
        f->dialogs.clear();
        withDialog([&](RulesDialog *d) {
            QTRY_VERIFY(d->panel->complete());
            // Nothing is listed, so the plan has no rows.
            QCOMPARE(d->panel->table->model()->rowCount(), 0);
            // accept ends the dialog the way Start does; the main window's own check then says "No
            // files added.".
            d->accept();
        });
        QCOMPARE(f->dialogs.messageTexts(), QStringList{QStringLiteral("No files added.")});

        list({file(QStringLiteral("a.txt"))}, false);
        // A copying run to a folder that does not exist is stopped by the window's check before
        // any file is touched.
        w().Text1->setText(dir() + QStringLiteral("/no such folder"));
        f->dialogs.clear();
        withDialog([&](RulesDialog *d) { d->accept(); });
        QCOMPARE(f->dialogs.messageTexts(),
            QStringList{QStringLiteral("Folder does not exist. Please select another folder.")});
        QCOMPARE(TestFiles::names(dir()), QStringList{QStringLiteral("a.txt")});
    }

    void presetsSaveLoadDamaged()
    {
        initFiles();
        QVERIFY(QDir().mkpath(Rules::PresetFolder()));
        const QString broken = Rules::PresetFolder() + QStringLiteral("/broken.json");
        // Cut-off JSON, so reading the preset fails with a parser error.
        const QByteArray brokenBytes = "{ \"version\": 1, \"steps\": [ ";
        TestFiles::write(broken, brokenBytes);
        // FindPreset must still find the damaged preset, with its reading error filled in.
        const QString error = Rules::FindPreset(QStringLiteral("broken"))->reading.error;
        QVERIFY(!error.isEmpty());
        Rules::KeepLastRules(InsertRules(QStringLiteral("saved ")));
        list({file(QStringLiteral("a.txt"))});

        withDialog([&](RulesDialog *d) {
            // The damaged preset is listed with the parser's words, and cannot be loaded.
            QCOMPARE(d->presets->itemData(0).toString(), QStringLiteral("broken"));
            QCOMPARE(d->presets->currentIndex(), 0);
            QVERIFY(d->presetNote->isVisible());
            QCOMPARE(d->presetNote->text(), QStringLiteral("The preset \"broken\" cannot be read: ") + error);
            QVERIFY(!d->load->isEnabled());

            // Saving under its name leaves it as it is.
            f->dialogs.clear();
            // The scripted answer gives "broken" as the name for Save As, which leaves the damaged
            // file as it is and says so in one message.
            f->dialogs.answer(QStringLiteral("broken"));
            d->saveAs->click();
            QCOMPARE(f->dialogs.messageTexts().size(), 1);
            QVERIFY(f->dialogs.messageTexts().first().contains(QStringLiteral("left as it is")));

            // Save As by its mnemonic, then load it back over other rules.
            f->dialogs.clear();
            f->dialogs.answer(QStringLiteral("mine"));
            // Alt+S must reach Save As. The prompt is polled because it appears after the key
            // press is handled.
            QTest::keyClick(d, Qt::Key_S, Qt::AltModifier);
            QTRY_COMPARE(f->dialogs.prompts(), QStringList{QStringLiteral("Save the rules as the preset named:")});
            QCOMPARE(d->presets->currentData().toString(), QStringLiteral("mine"));
            // The saved preset holds the dialog's current rules, the ones stored by KeepLastRules.
            QCOMPARE(Rules::FindPreset(QStringLiteral("mine"))->reading.rules, InsertRules(QStringLiteral("saved ")));
            // Removing the only step empties the rules, so loading "mine" visibly brings them
            // back.
            d->steps->setCurrentRow(0);
            d->remove->click();
            QCOMPARE(d->rules().steps.size(), 0);
            QVERIFY(d->load->isEnabled());
            d->load->click();
            QCOMPARE(d->rules(), InsertRules(QStringLiteral("saved ")));
            // The preview follows the loaded rules.
            QTRY_COMPARE(newName(d, 0), QStringLiteral("saved a.txt"));

            // Rename and delete, each by the dialogs the tests script.
            f->dialogs.clear();
            f->dialogs.answer(QStringLiteral("theirs"));
            // The rename takes its new name from the scripted answer; the old name is gone and the
            // new one is selected.
            d->renamePreset->click();
            QVERIFY(Rules::FindPreset(QStringLiteral("theirs")));
            QVERIFY(!Rules::FindPreset(QStringLiteral("mine")));
            QCOMPARE(d->presets->currentData().toString(), QStringLiteral("theirs"));
            // Delete asks first; Yes removes "theirs", leaving only the damaged preset in the
            // list.
            f->dialogs.answer(MessageAnswer::Yes);
            d->deletePreset->click();
            QVERIFY(!Rules::FindPreset(QStringLiteral("theirs")));
            QCOMPARE(d->presets->count(), 1);
        });
        // None of the preset actions rewrote the damaged file's bytes.
        QCOMPARE(TestFiles::read(broken), brokenBytes);
    }

    // The rule set last used comes back, switched-off steps and all; Close keeps it as Start does.
    void lastRulesRestored()
    {
        initFiles();
        list({file(QStringLiteral("a.txt"))});
        withDialog([&](RulesDialog *d) {
            d->kinds->setCurrentIndex(d->kinds->findData(QStringLiteral("insert")));
            // Two insert steps. The text typed goes to the editor shown for the current step, the
            // second one, which Move Up then puts first.
            d->add->click();
            d->add->click();
            typeInto(d->fieldEditor(QStringLiteral("text")), QStringLiteral("two "));
            d->moveUp->click();
            QCOMPARE(d->steps->currentRow(), 0);
            // The space bar switches the current step off, and it stays in the list.
            d->steps->setFocus();
            // Down selects the other step, and the space bar unchecks it, which switches it off
            // without removing it.
            QTest::keyClick(d->steps, Qt::Key_Down);
            QCOMPARE(d->steps->currentRow(), 1);
            QTest::keyClick(d->steps, Qt::Key_Space);
            QCOMPARE(d->steps->item(1)->checkState(), Qt::Unchecked);
            QVERIFY(!d->rules().steps.at(1).enabled);
            // The preview shows only the step that is still on.
            QTRY_COMPARE(newName(d, 0), QStringLiteral("two a.txt"));
            d->close->click();
        });
        // Close ran nothing.
        QCOMPARE(TestFiles::names(dir()), QStringList{QStringLiteral("a.txt")});
        // Reopened, the dialog shows both steps, the second still unchecked, and the first step's
        // text in the field editor.
        withDialog([&](RulesDialog *d) {
            QCOMPARE(d->rules().steps.size(), 2);
            QCOMPARE(d->rules().steps.at(0).values.value(QStringLiteral("text")).toString(), QStringLiteral("two "));
            QVERIFY(!d->rules().steps.at(1).enabled);
            QCOMPARE(d->steps->item(1)->checkState(), Qt::Unchecked);
            QCOMPARE(qobject_cast<QLineEdit *>(d->fieldEditor(QStringLiteral("text")))->text(), QStringLiteral("two "));
        });
    }

    // Last rules that do not read (written by hand, or by a later version) open as no rules, and are left as
    // they are by a dialog closed without a change; rules made in the dialog take their place.
    void unreadableLastRulesKeptUntilChanged()
    {
        initFiles();
        list({file(QStringLiteral("a.txt"))});
        // The last rules file sits in the parent of the preset folder.
        const QString path = QFileInfo(Rules::PresetFolder()).path() + QStringLiteral("/last-rules.json");
        // A newer version and an unknown step kind, so the file cannot be read.
        const QByteArray newer(R"({"version": 2, "steps": [{"kind": "rotate"}]})");
        TestFiles::write(path, newer);
        withDialog([&](RulesDialog *d) {
            QCOMPARE(d->rules().steps.size(), 0);
            d->close->click();
        });
        // A dialog closed without a change leaves the unreadable file byte for byte.
        QCOMPARE(TestFiles::read(path), newer);
        withDialog([&](RulesDialog *d) {
            d->kinds->setCurrentIndex(d->kinds->findData(QStringLiteral("insert")));
            d->add->click();
            d->close->click();
        });
        // Once a step has been added, Close replaces the file with the dialog's rules.
        QCOMPARE(Rules::LastRules().steps.size(), 1);
    }

    void everyControlIsNamed()
    {
        initFiles();
        list({file(QStringLiteral("a.txt"))});
        Rules::KeepLastRules(InsertRules(QStringLiteral("x")));
        withDialog([&](RulesDialog *d) {
            QVERIFY(d->scope);
            QStringList unnamed;
            for (QWidget *widget : d->findChildren<QWidget *>()) {
                // Each visible widget that Tab can reach must have an accessible name; the class
                // names of those without one appear in the failure.
                if (widget->isVisible() && (widget->focusPolicy() & Qt::TabFocus) && spoken(widget).isEmpty())
                    unnamed << QString::fromLatin1(widget->metaObject()->className());
            }
            QCOMPARE(unnamed, QStringList());
            // A field editor is named by its field's label.
            QCOMPARE(spoken(d->fieldEditor(QStringLiteral("at"))), QStringLiteral("At character"));
            QCOMPARE(d->scope->accessibleName(), QStringLiteral("Apply to"));
        });
    }

    // Requests made in a row supersede each other: only the newest plan is ever reported.
    void supersededPlansAreDropped()
    {
        // 3000 files make one computation long enough that all twenty requests arrive while it is
        // still running.
        initFiles();
        QStringList entries;
        for (int i = 0; i < 3000; ++i)
            entries << file(QStringLiteral("f%1.txt").arg(i));
        PlanComputation computation(entries, RunChoices());
        QList<QList<PlanItem>> plans;
        int names = 0;
        connect(&computation, &PlanComputation::planReady, this, [&](const QList<PlanItem> &plan) { plans << plan; });
        connect(&computation, &PlanComputation::namesReady, this, [&] { ++names; });
        for (int i = 0; i < 20; ++i)
            computation.request(Rules::CompiledRules(InsertRules(QString::number(i))));
        QVERIFY(computation.computing());
        QTRY_VERIFY(!computation.computing());
        // A short wait for any late signal from a superseded request.
        QTest::qWait(20);
        // Only the last request's plan arrives: inserting "19" before f0.txt gives 19f0.txt.
        QCOMPARE(plans.size(), 1);
        QVERIFY(names <= 1);
        const QList<PlanItem> &plan = plans.first();
        QCOMPARE(plan.size(), 3000);
        QCOMPARE(plan.first().newName, QStringLiteral("19f0.txt"));
        QCOMPARE(plan.first().status, PlanStatus::Renamed);

        // A stopped request reports nothing.
        computation.request(Rules::CompiledRules(InsertRules(QStringLiteral("z"))));
        computation.stop();
        QTest::qWait(200);
        QCOMPARE(plans.size(), 1);
    }

    // A template's Start renames exactly as the preview shows.
    void templatePreviewEqualsRun()
    {
        initFiles();
        const QString old = file(QStringLiteral("old.txt"), "O");
        const QString recent = file(QStringLiteral("recent.txt"), "R");
        // Built in local time, as a QDateTime without a time spec is; both files get this
        // modification time, and the template is expected to show it back with the "HH.mm.ss"
        // format.
        const QDateTime when(QDate(2020, 2, 29), QTime(23, 59, 58));
        for (const QString &path : {old, recent})
            TestFiles::setModified(path, when.toSecsSinceEpoch());
        // notes.txt keeps the time it was written.
        const QString photoless = file(QStringLiteral("notes.txt"), "N");
        list({old, recent, photoless});
        Rules::KeepLastRules(TemplateRules(QStringLiteral("{mtime:yyyy-MM-dd HH.mm.ss} {name}")));
        f->dialogs.clear();
        QList<PlanItem> shown;
        withDialog([&](RulesDialog *d) {
            QTRY_VERIFY(d->start->isEnabled());
            // The plan is copied before Start, so it can be compared with the folder after the
            // dialog has closed.
            shown = d->plan();
            QCOMPARE(newName(d, 0), QStringLiteral("2020-02-29 23.59.58 old.txt"));
            QCOMPARE(whatHappens(d, 0), QStringLiteral("renamed"));
            d->start->click();
        });
        // The folder's sorted names equal the sorted new names of the plan that was shown.
        QCOMPARE(shown.size(), 3);
        QStringList expected;
        for (const PlanItem &item : shown)
            expected << item.newName;
        expected.sort();
        QCOMPARE(TestFiles::names(dir()), expected);
    }

    // {taken} has no value in a text file: the row is a problem, and Start leaves the file alone.
    void templateWithoutValue()
    {
        initFiles();
        const QString text = file(QStringLiteral("a.txt"), "A");
        const QString other = file(QStringLiteral("b.txt"), "B");
        list({text, other});
        Rules::KeepLastRules(TemplateRules(QStringLiteral("{taken} {name}")));
        f->dialogs.clear();
        withDialog([&](RulesDialog *d) {
            QTRY_VERIFY(d->panel->complete());
            // A text file has no value for {taken}, so each row is refused.
            QCOMPARE(whatHappens(d, 0), QStringLiteral("refused: no value for {taken}"));
            d->panel->onlyProblems->setChecked(true);
            // Both rows are problems.
            QCOMPARE(d->panel->table->model()->rowCount(), 2);
            // Start stays on with refused rows; the run then leaves those files alone and says
            // why.
            QVERIFY(d->start->isEnabled());
            d->start->click();
        });
        QCOMPARE(TestFiles::names(dir()), (QStringList{QStringLiteral("a.txt"), QStringLiteral("b.txt")}));
        const QString told = f->dialogs.messageTexts().join(u'\n');
        QVERIFY2(told.contains(QStringLiteral("These 2 files were left alone:")), qPrintable(told));
        QVERIFY2(told.contains(QStringLiteral("no value for {taken}")), qPrintable(told));
    }

    // The reading ahead reports how far it got, up to every file, before the names come.
    void templateReadingIsReported()
    {
        initFiles();
        QStringList entries;
        for (int i = 0; i < 500; ++i)
            entries << file(QStringLiteral("f%1.txt").arg(i));
        PlanComputation computation(entries, RunChoices());
        QList<qsizetype> read;
        bool namesBeforeAllRead = false;
        // Every report must name all 500 entries as the total.
        connect(&computation, &PlanComputation::readingProgress, this, [&](qsizetype done, qsizetype total) {
            QCOMPARE(total, qsizetype(500));
            read << done;
        });
        // True when the names come before the reading has reported all 500.
        connect(&computation, &PlanComputation::namesReady, this,
            [&] { namesBeforeAllRead = read.isEmpty() || read.last() != 500; });
        computation.request(Rules::CompiledRules(TemplateRules(QStringLiteral("{taken|mtime:yyyy} {name}"))));
        QTRY_VERIFY(!computation.computing());
        QVERIFY(!read.isEmpty());
        // Reports start at 0, end at 500 and never go down.
        QCOMPARE(read.first(), qsizetype(0));
        QCOMPARE(read.last(), qsizetype(500));
        QVERIFY(std::is_sorted(read.cbegin(), read.cend()));
        QVERIFY(!namesBeforeAllRead);

        // A modification time is read with each name: there is nothing to read ahead, and nothing to tell.
        read.clear();
        // With only {mtime}, nothing is read ahead, so no progress is reported.
        computation.request(Rules::CompiledRules(TemplateRules(QStringLiteral("{mtime:yyyy} {name}"))));
        QTRY_VERIFY(!computation.computing());
        QCOMPARE(read, QList<qsizetype>());

        PlanPanel panel;
        // The panel shows the reading with locale-formatted numbers and is not complete while
        // reading.
        panel.showReading(1234, 10000);
        QCOMPARE(panel.summary->text(),
            QStringLiteral("Reading file data: %1 of %2").arg(QLocale().toString(1234), QLocale().toString(10000)));
        QVERIFY(!panel.complete());
    }

    // Closing the dialog while the first rows' names read their files: the end of the computation waits
    // for the file in progress, not for every first row. Each TIFF is read whole (16 MiB, sparse); the
    // files opened are counted through inotify.
    void templateFirstRowsStop()
    {
        initFiles();
        QStringList entries;
        for (int i = 0; i < 100; ++i) {
            // Ten bytes are written, then truncate extends each file to 16 << 20 = 16,777,216
            // bytes; the added part is a hole in the file.
            entries << file(QStringLiteral("%1.tif").arg(i), QByteArray("II*\0\x08\0\0\0\0\0", 10));
            QVERIFY(::truncate(TestFiles::nativePath(entries.last()).constData(), 16 << 20) == 0);
        }
        // Non-blocking, so countOpens returns as soon as no events are pending; the descriptor is
        // closed by the scope guard.
        const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        QVERIFY(watch >= 0);
        const auto closeWatch = qScopeGuard([&] { ::close(watch); });
        // IN_OPEN on the folder reports each open of a file inside it.
        QVERIFY(::inotify_add_watch(watch, TestFiles::nativePath(dir()).constData(), IN_OPEN) >= 0);
        int opened = 0;
        const auto countOpens = [&] {
            alignas(inotify_event) char buffer[4096];
            // Reads every pending event. Each one is a header followed by `len` bytes of name;
            // only events with a name, that is for a file in the folder, are counted.
            for (ssize_t got; (got = ::read(watch, buffer, sizeof buffer)) > 0;) {
                for (ssize_t at = 0; at < got;) {
                    const auto *event = reinterpret_cast<const inotify_event *>(buffer + at);
                    if (event->len > 0)
                        ++opened;
                    // The next event starts right after this event's name bytes.
                    at += ssize_t(sizeof(inotify_event) + event->len);
                }
            }
        };
        {
            // The computation lives only in this block; leaving it destroys the computation, as
            // closing the dialog does.
            PlanComputation computation(entries, RunChoices());
            computation.request(Rules::CompiledRules(TemplateRules(QStringLiteral("{taken|mtime:yyyy} {name}"))));
            QDeadlineTimer deadline(30'000);
            // Polls every 200 µs, for at most 30 s, until the first file has been opened.
            while (opened == 0 && !deadline.hasExpired()) {
                QThread::usleep(200);
                countOpens();
            }
            QVERIFY(opened > 0);
        }
        // Counts the opens that happened while the computation was being destroyed.
        countOpens();
        // Fewer than 32 of the 100 files opened: the end waited for the file in progress and not
        // for the rest.
        QVERIFY2(opened < 32, qPrintable(QStringLiteral("%1 files were read").arg(opened)));
    }

    void numberFieldsTakeAnyText_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("problem");
        QTest::addColumn<qint64>("value");
        const QString atLeast = QStringLiteral("Step 1: At character needs a whole number of at least 0");
        QTest::newRow("number") << QStringLiteral("12") << QString() << qint64(12);
        QTest::newRow("spaces around") << QStringLiteral(" 7 ") << QString() << qint64(7);
        // Empty text, a negative number, 20 digits beyond qint64 and trailing letters are all
        // refused, and the stored value stays 0.
        QTest::newRow("empty") << QString() << atLeast << qint64(0);
        QTest::newRow("below the range") << QStringLiteral("-1") << atLeast << qint64(0);
        QTest::newRow("beyond 64 bits") << QStringLiteral("99999999999999999999") << atLeast << qint64(0);
        QTest::newRow("not a number") << QStringLiteral("3x") << atLeast << qint64(0);
        // 2^63 - 1, the largest qint64, is still taken.
        QTest::newRow("largest") << QStringLiteral("9223372036854775807") << QString()
                                 << std::numeric_limits<qint64>::max();
    }
    void numberFieldsTakeAnyText()
    {
        QFETCH(QString, typed);
        QFETCH(QString, problem);
        QFETCH(qint64, value);
        const Rules::StepKind &insert = *Rules::FindStepKind(QStringLiteral("insert"));
        // EditedRules holds the rules and the texts typed into them without any dialog.
        EditedRules edited;
        edited.add(insert);
        edited.setText(0, *insert.field(QStringLiteral("at")), typed);
        const Rules::CompiledRules compiled(edited.rules());
        QCOMPARE(edited.problemText(compiled), problem);
        // The rules can run exactly when there is no problem text.
        QCOMPARE(edited.runnable(compiled), problem.isEmpty());
        // A valid entry reads back as its number (" 7 " becomes "7"); an invalid one keeps the
        // text as typed.
        QCOMPARE(
            edited.text(0, *insert.field(QStringLiteral("at"))), problem.isEmpty() ? QString::number(value) : typed);
        QCOMPARE(edited.step(0).values.value(QStringLiteral("at")).toInteger(), value);
        // A step switched off does not stand in the way.
        edited.setEnabled(0, false);
        QVERIFY(edited.runnable(Rules::CompiledRules(edited.rules())));
    }
};

// QTEST_MAIN builds the application object and runs each private slot as a test function, with
// each _data slot supplying the rows of its test.
QTEST_MAIN(TestRulesDialog)
#include "tst_RulesDialog.moc"
