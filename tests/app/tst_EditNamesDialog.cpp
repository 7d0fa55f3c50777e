#include "app/EditNamesDialog.h"
#include "app/Form1.h"
#include "app/PlanComputation.h"
#include "app/PlanPanel.h"
#include "app/PreviewDialog.h"
#include "app/RulesDialog.h"
#include "app/SafetyNet.h"
#include "engine/NameLines.h"
#include "engine/RunJournal.h"
#include "rules/RulePresets.h"
#include "support/SettingsStore.h"

#include "WindowFixture.h"
#include "testsupport/TestFiles.h"

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QTimer>
#include <QTreeView>

#include <functional>

namespace {

QString spoken(QWidget *widget)
{
    QAccessibleInterface *face = QAccessible::queryAccessibleInterface(widget);
    return face ? face->text(QAccessible::Name) : QString();
}

QString focusName()
{
    QWidget *focus = QApplication::focusWidget();
    return focus ? QString::fromLatin1(focus->metaObject()->className()) + u' ' + spoken(focus)
                 : QStringLiteral("none");
}

// The operation the only journal of the run names.
QString JournalOperation()
{
    const QStringList journals = RunJournal::JournalFiles();
    if (journals.size() != 1)
        return QStringLiteral("%1 journals").arg(journals.size());
    const std::optional<RunJournal::Journal> journal = RunJournal::Read(journals.first());
    return journal ? journal->header.choices.operationText : QStringLiteral("unreadable");
}

// The editor's lines as the document holds them (toPlainText() would turn a no-break space into a space).
QStringList RawLines(const QPlainTextEdit *editor)
{
    return editor->document()->toRawText().split(QChar::ParagraphSeparator);
}

} // namespace

class TestEditNamesDialog : public ShownWindowTest {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> files;
    QString dir() const { return files->path(); }
    QString file(const QString &name, const QByteArray &content = "data")
    {
        return TestFiles::write(dir() + u'/' + name, content);
    }
    void list(const QStringList &paths, bool rename = true)
    {
        (rename ? w().Option2 : w().Option1)->setChecked(true);
        for (const QString &p : paths)
            w().fileList().AppendEntry(p);
    }
    // Opens a dialog by a key of the window and runs `inside` on it once it is shown; whatever `inside`
    // left open is closed, so that a failed check ends the test instead of waiting for a user.
    template <typename Dialog>
    void withModal(int key, Qt::KeyboardModifiers modifiers, const std::function<void(Dialog *)> &inside)
    {
        w().activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&w()));
        bool reached = false;
        QTimer::singleShot(0, this, [&] {
            auto *dialog = qobject_cast<Dialog *>(QApplication::activeModalWidget());
            reached = dialog;
            if (!dialog)
                return;
            if (QTest::qWaitFor([&] { return QApplication::activeWindow() == dialog; }))
                inside(dialog);
            if (dialog->isVisible())
                dialog->reject();
        });
        QTest::keyClick(&w(), Qt::Key(key), modifiers);
        QVERIFY(reached);
    }
    void withDialog(const std::function<void(EditNamesDialog *)> &inside)
    {
        withModal<EditNamesDialog>(Qt::Key_E, Qt::ControlModifier, inside);
    }
    // Replaces the whole text, as a paste over everything would.
    static void replaceText(EditNamesDialog *d, const QString &text)
    {
        d->editor->selectAll();
        d->editor->insertPlainText(text);
    }
    static QString cell(EditNamesDialog *d, int row, int column)
    {
        return d->panel->table->model()->index(row, column).data().toString();
    }
    static QString newName(EditNamesDialog *d, int row) { return cell(d, row, PlanModel::NewName); }
    static QString whatHappens(EditNamesDialog *d, int row) { return cell(d, row, PlanModel::WhatHappens); }
    void undoByKeyboard(int files)
    {
        f->dialogs.clear();
        f->dialogs.answer(MessageAnswer::Yes);
        w().activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&w()));
        QTest::keyClick(&w(), Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(f->dialogs.messageTexts(), (QStringList{UndoQuestionText(files), RestoredText(files)}));
    }

private slots:
    void initFiles()
    {
        files = std::make_unique<QTemporaryDir>();
        QDir(RunJournal::Folder()).removeRecursively();
    }

    void menuShortcutAndToolTip()
    {
        initFiles();
        QCOMPARE(w().EditNamesAction->text(), QStringLiteral("Edit Names as Text..."));
        QCOMPARE(w().EditNamesAction->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_E));
        QCOMPARE(w().EditNamesAction->shortcutContext(), Qt::WindowShortcut);
        QVERIFY(w().actions().contains(w().EditNamesAction));
        QCOMPARE(w().listMenuActions(),
            (QList<QAction *>{w().PreviewAction, w().RulesAction, w().EditNamesAction, w().UndoAction}));
        QVERIFY(w().ListView1->toolTip().endsWith(
            QStringLiteral("Rename with Rules (Ctrl+R), Edit Names as Text (Ctrl+E), Undo Last Run (Ctrl+Z).")));
    }

    // By keyboard alone: Ctrl+E, a line edited, the table following, Tab through the controls in their
    // order, Start with the space bar; Ctrl+Z in the window then restores the names.
    void keyboardEditStartUndo()
    {
        initFiles();
        const QString a = file(QStringLiteral("a.txt"), "A");
        const QString b = file(QStringLiteral("b.txt"), "B");
        list({a, b});
        f->dialogs.clear();
        withDialog([&](EditNamesDialog *d) {
            QVERIFY2(d->editor->hasFocus(), qPrintable(focusName()));
            QCOMPARE(d->editor->toPlainText(), QStringLiteral("a.txt\nb.txt\n"));
            QCOMPARE(d->lineCount(), 2);
            QTRY_VERIFY(d->panel->complete());
            QVERIFY(d->start->isEnabled());
            QCOMPARE(whatHappens(d, 0), QStringLiteral("unchanged"));

            QTest::keyClick(d->editor, Qt::Key_Home, Qt::ControlModifier);
            QTest::keyClicks(d->editor, QStringLiteral("new-"));
            // Start waits for the plan of the text as it is now.
            QVERIFY(!d->start->isEnabled());
            QTRY_COMPARE(newName(d, 0), QStringLiteral("new-a.txt"));
            QTRY_VERIFY(d->panel->complete());
            QVERIFY(d->start->isEnabled());
            QCOMPARE(whatHappens(d, 0), QStringLiteral("renamed"));
            QCOMPARE(newName(d, 1), QStringLiteral("b.txt"));
            QCOMPARE(whatHappens(d, 1), QStringLiteral("unchanged"));
            QCOMPARE(d->panel->summary->text(), QStringLiteral("1 renamed, 1 unchanged"));

            // Enter in the text starts a line; the plan waits until the lines match the files again.
            QTest::keyClick(d->editor, Qt::Key_Return);
            QVERIFY(d->isVisible());
            QCOMPARE(d->lineCount(), 3);
            QVERIFY(!d->start->isEnabled());
            QTest::keyClick(d->editor, Qt::Key_Backspace);
            QTRY_VERIFY(d->start->isEnabled());
            QCOMPARE(newName(d, 0), QStringLiteral("new-a.txt"));

            // Tab leaves the text and goes round the controls in their order; Ctrl+Tab leaves it too.
            QWidget *order[]
                = {d->panel->table, d->panel->onlyProblems, d->panel->numberDuplicates, d->start, d->close, d->editor};
            for (QWidget *next : order) {
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
                QVERIFY2(QApplication::focusWidget() == next, qPrintable(focusName()));
            }
            QTest::keyClick(d->editor, Qt::Key_Tab, Qt::ControlModifier);
            QVERIFY2(QApplication::focusWidget() != d->editor, qPrintable(focusName()));
            QCOMPARE(d->editor->toPlainText(), QStringLiteral("new-a.txt\nb.txt\n"));
            d->start->setFocus();
            QTest::keyClick(d->start, Qt::Key_Space);
        });
        QCOMPARE(TestFiles::names(dir()), (QStringList{QStringLiteral("b.txt"), QStringLiteral("new-a.txt")}));
        QCOMPARE(TestFiles::read(dir() + QStringLiteral("/new-a.txt")), QByteArray("A"));
        QCOMPARE(f->dialogs.messageTexts(), QStringList{QStringLiteral("Done.")});
        QCOMPARE(JournalOperation(), QStringLiteral("Edit Names as Text"));

        undoByKeyboard(1);
        QCOMPARE(TestFiles::names(dir()), (QStringList{QStringLiteral("a.txt"), QStringLiteral("b.txt")}));
    }

    // Lines not as many as the files: no plan, the count said, Start disabled until they match again.
    void lineCountHoldsStartBack()
    {
        initFiles();
        list({file(QStringLiteral("a.txt")), file(QStringLiteral("b.txt"))});
        withDialog([&](EditNamesDialog *d) {
            QTRY_VERIFY(d->start->isEnabled());
            QVERIFY(d->problems->isHidden());
            // The last line removed by keyboard.
            QTest::keyClick(d->editor, Qt::Key_End, Qt::ControlModifier);
            QTest::keyClick(d->editor, Qt::Key_Up, Qt::ShiftModifier);
            QTest::keyClick(d->editor, Qt::Key_Delete);
            QCOMPARE(d->editor->toPlainText(), QStringLiteral("a.txt\n"));
            QCOMPARE(d->lineCount(), 1);
            QVERIFY(!d->start->isEnabled());
            QVERIFY(!d->problems->isHidden());
            QCOMPARE(d->problems->text(), LineCountText(1, 2));
            QCOMPARE(d->problems->text(),
                QStringLiteral("The text has 1 line, but 2 are needed: one line for each file, in the list's order."));
            QTest::qWait(EditNamesDialog::PlanDelayMs + 200);
            QVERIFY(!d->start->isEnabled());
            QVERIFY(d->plan().isEmpty());
            QVERIFY(!d->panel->complete());

            // Two lines more than the files: still no plan.
            QTest::keyClicks(d->editor, QStringLiteral("b.txt"));
            QTest::keyClick(d->editor, Qt::Key_Return);
            QTest::keyClicks(d->editor, QStringLiteral("c.txt"));
            QTest::keyClick(d->editor, Qt::Key_Return, Qt::ShiftModifier);
            QTest::keyClicks(d->editor, QStringLiteral("d.txt"));
            QCOMPARE(d->lineCount(), 4);
            QCOMPARE(d->problems->text(), LineCountText(4, 2));
            QTest::qWait(EditNamesDialog::PlanDelayMs + 200);
            QVERIFY(!d->start->isEnabled());
            // A paste brings the count back: the plan comes, Start with it.
            replaceText(d, QStringLiteral("x.txt\r\ny.txt\r\n"));
            QVERIFY(d->problems->isHidden());
            QTRY_VERIFY(d->start->isEnabled());
            QCOMPARE(newName(d, 0), QStringLiteral("x.txt"));
            QCOMPARE(newName(d, 1), QStringLiteral("y.txt"));
        });
        QCOMPARE(TestFiles::names(dir()), (QStringList{QStringLiteral("a.txt"), QStringLiteral("b.txt")}));
    }

    // An empty line, a "/" or a NUL refuses that row alone; the others are renamed.
    void badLinesRefuseTheirRowOnly()
    {
        initFiles();
        list({file(QStringLiteral("a.txt")), file(QStringLiteral("b.txt")), file(QStringLiteral("c.txt")),
            file(QStringLiteral("d.txt"))});
        f->dialogs.clear();
        withDialog([&](EditNamesDialog *d) {
            replaceText(d, QStringLiteral("x.txt\n\nsub/c.txt\nnul\\x00.txt\n"));
            QTRY_VERIFY(d->start->isEnabled());
            QCOMPARE(whatHappens(d, 0), QStringLiteral("renamed"));
            QCOMPARE(whatHappens(d, 1), QStringLiteral("refused: the line is empty"));
            QCOMPARE(whatHappens(d, 2), QStringLiteral("refused: a name cannot hold \"/\""));
            QCOMPARE(whatHappens(d, 3), QStringLiteral("refused: a name cannot hold a NUL character"));
            QCOMPARE(d->panel->summary->text(), QStringLiteral("1 renamed, 3 refused"));
            d->start->click();
        });
        QCOMPARE(TestFiles::names(dir()),
            (QStringList{
                QStringLiteral("b.txt"), QStringLiteral("c.txt"), QStringLiteral("d.txt"), QStringLiteral("x.txt")}));
        QCOMPARE(f->dialogs.messageTexts().last(), QStringLiteral("Done."));
    }

    // Names with characters a line cannot show are written as escapes and, left as they are, name the
    // same file: the run leaves them unchanged.
    void escapedNamesRoundTrip()
    {
        initFiles();
        const QString control = QStringLiteral("a\x01z\tq\\.txt");
        const QString spaces = QString::fromUtf16(u"no\u00A0break\u2028sep.txt");
        const QString plain = QStringLiteral("plain.txt");
        list({file(control, "1"), file(spaces, "2"), file(plain, "3")});
        withDialog([&](EditNamesDialog *d) {
            const QStringList lines = RawLines(d->editor);
            QCOMPARE(lines.at(0), QStringLiteral("a\\x01z\\tq\\\\.txt"));
            QCOMPARE(lines.at(1), QString::fromUtf16(u"no\u00A0break\\u{2028}sep.txt"));
            QTRY_VERIFY(d->start->isEnabled());
            QCOMPARE(whatHappens(d, 0), QStringLiteral("unchanged"));
            QCOMPARE(whatHappens(d, 1), QStringLiteral("unchanged"));
            QCOMPARE(newName(d, 0), control);
            QCOMPARE(newName(d, 1), spaces);
            // The last line edited, so that the run renames something.
            QTest::keyClick(d->editor, Qt::Key_End, Qt::ControlModifier);
            QTest::keyClick(d->editor, Qt::Key_Up);
            QTest::keyClicks(d->editor, QStringLiteral("x"));
            QTRY_COMPARE(newName(d, 2), QStringLiteral("xplain.txt"));
            QTRY_VERIFY(d->start->isEnabled());
            QCOMPARE(whatHappens(d, 0), QStringLiteral("unchanged"));
            d->start->click();
        });
        QCOMPARE(TestFiles::names(dir()), (QStringList{control, spaces, QStringLiteral("xplain.txt")}));
        QCOMPARE(TestFiles::read(dir() + u'/' + control), QByteArray("1"));
    }

    // Two lines with one name: "Number duplicates" (by keyboard) gives the second "a (2).txt", and the box
    // is kept for every plan dialog. Needs the engine's numbering (PlanOptions::numberDuplicates).
    void numberDuplicates()
    {
        initFiles();
        list({file(QStringLiteral("x.txt"), "X"), file(QStringLiteral("y.txt"), "Y")});
        withDialog([&](EditNamesDialog *d) {
            QVERIFY(!d->panel->numberDuplicates->isChecked());
            replaceText(d, QStringLiteral("a.txt\na.txt\n"));
            QTRY_VERIFY(d->start->isEnabled());
            QCOMPARE(d->plan().at(1).status, PlanStatus::Conflict);
            d->panel->numberDuplicates->setFocus();
            QTest::keyClick(d->panel->numberDuplicates, Qt::Key_Space);
            QVERIFY(d->panel->numberDuplicates->isChecked());
            QVERIFY(!d->start->isEnabled());
            QTRY_VERIFY(d->start->isEnabled());
            QCOMPARE(newName(d, 0), QStringLiteral("a.txt"));
            QCOMPARE(newName(d, 1), QStringLiteral("a (2).txt"));
            QCOMPARE(whatHappens(d, 1), QStringLiteral("renamed"));
            d->start->click();
        });
        QCOMPARE(TestFiles::names(dir()), (QStringList{QStringLiteral("a (2).txt"), QStringLiteral("a.txt")}));
        QCOMPARE(TestFiles::read(dir() + QStringLiteral("/a (2).txt")), QByteArray("Y"));
        QCOMPARE(StoredSetting(SettingKeys::NumberDuplicates), QStringLiteral("True"));
        withModal<RulesDialog>(
            Qt::Key_R, Qt::ControlModifier, [](RulesDialog *d) { QVERIFY(d->panel->numberDuplicates->isChecked()); });
    }

    // F5 with "Number duplicates": Start runs the window's own run with the names the preview showed, the
    // journal naming the shown operation. Needs the engine's numbering.
    void previewNumbersDuplicates()
    {
        initFiles();
        SaveSetting(SettingKeys::NumberDuplicates, BooleanText(true));
        list({file(QStringLiteral("a b.txt"), "1"), file(QStringLiteral("a  b.txt"), "2")});
        w().Combo1->setCurrentText(QStringLiteral("Remove All Spaces in Filename"));
        f->dialogs.clear();
        withModal<PreviewDialog>(Qt::Key_F5, Qt::NoModifier, [](PreviewDialog *d) {
            QVERIFY(d->panel->numberDuplicates->isChecked());
            QTRY_VERIFY(d->start->isEnabled());
            QCOMPARE(d->table->model()->index(1, PlanModel::NewName).data().toString(), QStringLiteral("ab (2).txt"));
            d->start->click();
        });
        QCOMPARE(TestFiles::names(dir()), (QStringList{QStringLiteral("ab (2).txt"), QStringLiteral("ab.txt")}));
        QCOMPARE(TestFiles::read(dir() + QStringLiteral("/ab (2).txt")), QByteArray("2"));
        QCOMPARE(f->dialogs.messageTexts().last(), QStringLiteral("Done."));
        QCOMPARE(JournalOperation(), QStringLiteral("Remove All Spaces in Filename"));

        // Switched off in the preview, the plan follows at once and the window's run is as it always was.
        initFiles();
        list({file(QStringLiteral("c d.txt"))});
        withModal<PreviewDialog>(Qt::Key_F5, Qt::NoModifier, [](PreviewDialog *d) {
            QTRY_VERIFY(d->start->isEnabled());
            d->panel->numberDuplicates->click();
            QVERIFY(!d->start->isEnabled());
            QTRY_VERIFY(d->start->isEnabled());
            QVERIFY(!d->numbered());
        });
        QCOMPARE(StoredSetting(SettingKeys::NumberDuplicates), QStringLiteral("False"));
    }

    // Two names swapped through the text: both files renamed, nothing overwritten, and undone as one run.
    // Needs the engine's ordered apply (ApplyPlan with its exchanges).
    void swapTwoNames()
    {
        initFiles();
        list({file(QStringLiteral("a.txt"), "A"), file(QStringLiteral("b.txt"), "B")});
        f->dialogs.clear();
        withDialog([&](EditNamesDialog *d) {
            replaceText(d, QStringLiteral("b.txt\na.txt\n"));
            QTRY_VERIFY(d->start->isEnabled());
            QCOMPARE(whatHappens(d, 0), QStringLiteral("renamed"));
            QCOMPARE(whatHappens(d, 1), QStringLiteral("renamed"));
            d->start->click();
        });
        QCOMPARE(TestFiles::names(dir()), (QStringList{QStringLiteral("a.txt"), QStringLiteral("b.txt")}));
        QCOMPARE(TestFiles::read(dir() + QStringLiteral("/a.txt")), QByteArray("B"));
        QCOMPARE(TestFiles::read(dir() + QStringLiteral("/b.txt")), QByteArray("A"));
        QCOMPARE(f->dialogs.messageTexts(), QStringList{QStringLiteral("Done.")});
        undoByKeyboard(2);
        QCOMPARE(TestFiles::read(dir() + QStringLiteral("/a.txt")), QByteArray("A"));
        QCOMPARE(TestFiles::read(dir() + QStringLiteral("/b.txt")), QByteArray("B"));
    }

    // Start ends the dialog first, then the window's own checks speak; Close changes nothing.
    void startChecksCloseChangesNothing()
    {
        initFiles();
        f->dialogs.clear();
        withDialog([&](EditNamesDialog *d) {
            QCOMPARE(d->editor->toPlainText(), QString());
            QCOMPARE(d->lineCount(), 0);
            QTRY_VERIFY(d->start->isEnabled());
            d->start->click();
        });
        QCOMPARE(f->dialogs.messageTexts(), QStringList{QStringLiteral("No files added.")});

        list({file(QStringLiteral("a.txt"))});
        withDialog([&](EditNamesDialog *d) {
            replaceText(d, QStringLiteral("b.txt\n"));
            QTRY_VERIFY(d->start->isEnabled());
            d->close->click();
        });
        QCOMPARE(TestFiles::names(dir()), QStringList{QStringLiteral("a.txt")});
    }

    void copyModeCopies()
    {
        initFiles();
        QTemporaryDir output;
        list({file(QStringLiteral("a.txt"), "A")}, false);
        w().Text1->setText(output.path());
        withDialog([&](EditNamesDialog *d) {
            replaceText(d, QStringLiteral("copy of a.txt\n"));
            QTRY_VERIFY(d->start->isEnabled());
            QCOMPARE(whatHappens(d, 0), QStringLiteral("copied (new file)"));
            d->start->click();
        });
        QCOMPARE(TestFiles::names(dir()), QStringList{QStringLiteral("a.txt")});
        QCOMPARE(TestFiles::names(output.path()), QStringList{QStringLiteral("copy of a.txt")});
    }

    // A long list's text is made off the window's thread: the editor waits read-only, nothing is planned
    // until it comes, and a dialog closed before then goes at once.
    void longListLoadsOffThread()
    {
        initFiles();
        QStringList entries;
        for (int i = 0; i <= EditNamesDialog::NamesMadeAtOnce; ++i)
            entries << dir() + QStringLiteral("/f\x01%1.txt").arg(i);
        {
            PlanComputation computation(entries, ChoicesOf(w()));
            EditNamesDialog closedAtOnce(computation);
            QVERIFY(!closedAtOnce.loaded());
        }
        PlanComputation computation(entries, ChoicesOf(w()));
        EditNamesDialog d(computation);
        QVERIFY(!d.loaded());
        QVERIFY(d.editor->isReadOnly());
        QVERIFY(!d.start->isEnabled());
        QTRY_VERIFY_WITH_TIMEOUT(d.loaded(), 30'000);
        QVERIFY(!d.editor->isReadOnly());
        QCOMPARE(d.lineCount(), int(entries.size()));
        QCOMPARE(d.editor->document()->toRawText().replace(QChar::ParagraphSeparator, u'\n'), NameLines::Text(entries));
        QTRY_VERIFY_WITH_TIMEOUT(d.start->isEnabled(), 30'000);
        QCOMPARE(d.plan().size(), entries.size());
        QCOMPARE(d.plan().last().status, PlanStatus::PassedOverMissing);
        // The editor's own undo stops at the names as listed.
        QVERIFY(!d.editor->document()->isUndoAvailable());
    }

    void everyControlIsNamed()
    {
        initFiles();
        list({file(QStringLiteral("a.txt"))});
        withDialog([&](EditNamesDialog *d) {
            QStringList unnamed;
            for (QWidget *widget : d->findChildren<QWidget *>()) {
                if (widget->isVisible() && (widget->focusPolicy() & Qt::TabFocus) && spoken(widget).isEmpty())
                    unnamed << QString::fromLatin1(widget->metaObject()->className());
            }
            QCOMPARE(unnamed, QStringList());
            QCOMPARE(spoken(d->editor), QStringLiteral("Names"));
            QCOMPARE(spoken(d->panel->numberDuplicates), QStringLiteral("Number duplicates"));
            QVERIFY(d->editor->tabChangesFocus());
            QCOMPARE(d->editor->lineWrapMode(), QPlainTextEdit::NoWrap);
        });
    }
};

QTEST_MAIN(TestEditNamesDialog)
#include "tst_EditNamesDialog.moc"
