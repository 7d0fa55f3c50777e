/*
 * Drives the program's main window, taken from the ShownWindowTest fixture through w() and f,
 * through its list-editing commands: removal by text from two buttons, "Clear List", the Delete
 * key, double-click and dragging an entry. Dialog answers are queued in advance with
 * f->dialogs.answer, and the shown dialogs are read back from f->dialogs.records(). The pointer
 * shape is used as the busy state: a busy pointer blocks most removals. To test that blocking, the
 * tests start a long command (the folder scan on PushButton4 or the run on PushButton2). A
 * QTimer::singleShot(0) callback then tries the removals while that command yields. Dragging is
 * checked both through real mouse events and by calling ListDrag directly.
 */
#include "WindowFixture.h"

#include "filelist/ListEditing.h"

#include "testsupport/TestFiles.h"

#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeView>

#include <vector>

class TestListEditing : public ShownWindowTest {
    Q_OBJECT

    void fill(const QStringList &paths)
    {
        // Clearing first makes every data row start from only its own paths.
        w().fileList().clear();
        for (const QString &p : paths)
            w().fileList().AppendEntry(p);
    }
    // Takes a 1-based position and gives the centre of its row in viewport coordinates, which is
    // where the mouse events are sent.
    QPoint rowCenter(int position) { return w().ListView1->visualRect(w().fileList().index(position - 1)).center(); }

private slots:
    void removalByText_data()
    {
        // true uses PushButton3 ("containing"), false uses PushButton11 ("not containing"), as the
        // prompt check below confirms.
        QTest::addColumn<bool>("containing");
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QStringList>("before");
        QTest::addColumn<QStringList>("after");
        const QStringList docs{
            QStringLiteral("/docs/a.txt"), QStringLiteral("/x/report.doc"), QStringLiteral("/x/b.txt")};
        // "DOC" matches "/docs/a.txt" through the folder and "/x/report.doc" through the name, so
        // case is ignored and the whole path is searched.
        QTest::newRow("containing/case-and-folders")
            << true << QStringLiteral("DOC") << docs << QStringList{QStringLiteral("/x/b.txt")};
        const QStringList music{QStringLiteral("/m/a.MP3"), QStringLiteral("/m/b.wav"), QStringLiteral("/m/c.mp3"),
            QStringLiteral("/m/d.mp3.txt")};
        // Only "/m/b.wav" lacks ".mp3" once case is ignored. "d.mp3.txt" is kept because it
        // contains the text anywhere.
        QTest::newRow("not-containing/keeps-matches")
            << false << QStringLiteral(".mp3") << music
            << QStringList{QStringLiteral("/m/a.MP3"), QStringLiteral("/m/c.mp3"), QStringLiteral("/m/d.mp3.txt")};
        QTest::newRow("containing/all-match") << true << QStringLiteral("/") << docs << QStringList();
        QTest::newRow("containing/none-match") << true << QStringLiteral("zzz") << docs << docs;
        // Case is ignored for accented letters as well: "ÉCOLE" matches "école".
        QTest::newRow("containing/accented-case")
            << true << QStringLiteral("école") << QStringList{QStringLiteral("/ÉCOLE/a"), QStringLiteral("/b")}
            << QStringList{QStringLiteral("/b")};
        QTest::newRow("containing/duplicates")
            << true << QStringLiteral("a")
            << QStringList{QStringLiteral("/a"), QStringLiteral("/b"), QStringLiteral("/a")}
            << QStringList{QStringLiteral("/b")};
    }
    void removalByText()
    {
        QFETCH(bool, containing);
        QFETCH(QString, answer);
        QFETCH(QStringList, before);
        QFETCH(QStringList, after);
        fill(before);
        // This answer is used by the prompt that the clicked button shows.
        f->dialogs.answer(answer);
        (containing ? w().PushButton3 : w().PushButton11)->click();
        QCOMPARE(ListedPaths(w().fileList()), after);
        // The last dialog record is that prompt, whose wording, title and empty default are
        // checked.
        const ScriptedDialogs::Record &asked = f->dialogs.records().last();
        QCOMPARE(asked.text,
            containing ? QStringLiteral("Remove entries containing: ")
                       : QStringLiteral("Remove entries not containing: "));
        QCOMPARE(asked.title, QStringLiteral("Velmora"));
        QCOMPARE(asked.defaultText, QString());
        QCOMPARE(w().pointer(), WindowPort::Pointer::Default);
    }

    void cancelledRemovalChangesNothing()
    {
        const QStringList entries{QStringLiteral("/a"), QStringLiteral("/b")};
        fill(entries);
        w().setPointer(WindowPort::Pointer::Custom);
        // An empty answer acts as a cancel: neither button changes the list or the pointer that
        // was set.
        f->dialogs.answer(QString());
        w().PushButton3->click();
        f->dialogs.answer(QString());
        w().PushButton11->click();
        QCOMPARE(ListedPaths(w().fileList()), entries);
        QCOMPARE(w().pointer(), WindowPort::Pointer::Custom);
    }

    // Removal by text shows the busy pointer while it removes, then puts back the pointer that was there:
    // the hand over the button, or the busy pointer of a command that is yielding.
    void removalByTextPutsBackThePointer_data()
    {
        // The pointer is stored as an int, so the data column needs no registered enum type.
        QTest::addColumn<int>("pointer");
        QTest::newRow("default") << int(WindowPort::Pointer::Default);
        QTest::newRow("hand") << int(WindowPort::Pointer::Custom);
        QTest::newRow("busy") << int(WindowPort::Pointer::Busy);
    }
    void removalByTextPutsBackThePointer()
    {
        QFETCH(int, pointer);
        const auto before = WindowPort::Pointer(pointer);
        fill({QStringLiteral("/a"), QStringLiteral("/b")});
        w().setPointer(before);
        std::vector<WindowPort::Pointer> whileRemoving;
        const QMetaObject::Connection seen = connect(
            &w().fileList(), &QAbstractItemModel::rowsRemoved, this, [&] { whileRemoving.push_back(w().pointer()); });
        f->dialogs.answer(QStringLiteral("a"));
        w().PushButton3->click();
        // The connection captures local variables by reference, so it must be cut before they go
        // out of scope.
        disconnect(seen);
        QCOMPARE(ListedPaths(w().fileList()), QStringList{QStringLiteral("/b")});
        QCOMPARE(whileRemoving, std::vector{WindowPort::Pointer::Busy});
        QCOMPARE(w().pointer(), before);
        // This resets the pointer so that the next data row and the next test start from the
        // default.
        w().setPointer(WindowPort::Pointer::Default);
    }

    // Removal by text while a folder scan yields: it removes, and afterwards the scan's busy pointer is
    // back, so "Clear List", Delete and double-click still do nothing until the scan ends.
    void removalByTextDuringAScan()
    {
        QTemporaryDir tree;
        // The tree holds one .txt file, so the scan adds exactly that path.
        const QString scanned = TestFiles::write(tree.path() + QStringLiteral("/sub/found.txt"), "x");
        fill({QStringLiteral("/keep/a"), QStringLiteral("/drop/b"), QStringLiteral("/keep/c")});
        w().fileList().select(1);
        int attempts = 0;
        // This runs while the scan yields; attempts shows that it ran exactly once.
        QTimer::singleShot(0, this, [&] {
            ++attempts;
            QVERIFY(w().isBusy());
            // Uses the third queued answer, "DROP", which matches "/drop/b" once case is ignored.
            w().PushButton3->click();
            QCOMPARE(ListedPaths(w().fileList()), (QStringList{QStringLiteral("/keep/a"), QStringLiteral("/keep/c")}));
            QCOMPARE(w().pointer(), WindowPort::Pointer::Busy);
            w().fileList().select(1);
            w().PushButton5->click();
            QTest::keyClick(w().ListView1, Qt::Key_Delete);
            QTest::mouseDClick(w().ListView1->viewport(), Qt::LeftButton, {}, rowCenter(1));
            // After the removal by text, "Clear List", Delete and double-click all left the two
            // remaining entries in place.
            QCOMPARE(w().fileList().count(), 2);
        });
        // The answers are used in order: the first two by the scan's own prompts, the third by the
        // removal inside the timer.
        f->dialogs.answer(QStringLiteral("txt"));
        f->dialogs.answer(tree.path());
        f->dialogs.answer(QStringLiteral("DROP"));
        w().PushButton4->click();
        QCOMPARE(attempts, 1);
        QCOMPARE(
            ListedPaths(w().fileList()), (QStringList{QStringLiteral("/keep/a"), QStringLiteral("/keep/c"), scanned}));
        QCOMPARE(w().pointer(), WindowPort::Pointer::Default);
        // Once the scan is over, the same removals act again.
        w().fileList().select(1);
        // With the scan over, Delete removes the selected entry (3 becomes 2), and "Clear List"
        // then empties the list.
        QTest::keyClick(w().ListView1, Qt::Key_Delete);
        QCOMPARE(w().fileList().count(), 2);
        w().PushButton5->click();
        QCOMPARE(w().fileList().count(), 0);
    }

    void clearListIsIgnoredWhileBusy()
    {
        fill({QStringLiteral("/a"), QStringLiteral("/b")});
        // The busy pointer alone is enough to make "Clear List" ignored.
        w().setPointer(WindowPort::Pointer::Busy);
        w().PushButton5->click();
        QCOMPARE(w().fileList().count(), 2);
        w().setPointer(WindowPort::Pointer::Default);
        w().PushButton5->click();
        QCOMPARE(w().fileList().count(), 0);
        w().PushButton5->click(); // an empty list: nothing happens, nothing is reported
        QCOMPARE(f->dialogs.records().size(), 0);
    }

    void deleteKeyAndDoubleClickRemoveTheSelectedEntry()
    {
        fill({QStringLiteral("/a"), QStringLiteral("/b"), QStringLiteral("/c"), QStringLiteral("/d")});
        w().fileList().select(2);
        QTest::keyClick(w().ListView1, Qt::Key_A);
        // Keys other than Delete, Backspace included, remove nothing.
        QTest::keyClick(w().ListView1, Qt::Key_Backspace);
        QCOMPARE(w().fileList().count(), 4);
        QTest::keyClick(w().ListView1, Qt::Key_Delete);
        QCOMPARE(ListedPaths(w().fileList()),
            (QStringList{QStringLiteral("/a"), QStringLiteral("/c"), QStringLiteral("/d")}));

        // A double-click below the last entry still removes the selected one.
        w().fileList().select(3);
        // A point near the bottom of the viewport, below the last of the three entries, where
        // entryAtPoint finds no entry (0).
        const QPoint below(10, w().ListView1->viewport()->height() - 3);
        QCOMPARE(w().fileList().entryAtPoint(below), 0);
        // Position 3, "/d", is removed even though the double-click hit no entry.
        QTest::mouseDClick(w().ListView1->viewport(), Qt::LeftButton, {}, below);
        QCOMPARE(ListedPaths(w().fileList()), (QStringList{QStringLiteral("/a"), QStringLiteral("/c")}));

        // With the busy pointer, neither Delete nor double-click removes anything.
        w().setPointer(WindowPort::Pointer::Busy);
        w().fileList().select(1);
        QTest::keyClick(w().ListView1, Qt::Key_Delete);
        QTest::mouseDClick(w().ListView1->viewport(), Qt::LeftButton, {}, below);
        QCOMPARE(w().fileList().count(), 2);
    }

    // While a folder scan or a run yields, "Clear List", Delete and double-click do nothing; removal by
    // text still works during a scan, but not during a run, whose positions it would shift.
    void removalsWaitForLongCommands()
    {
        QTemporaryDir tree;
        const QString scanned = TestFiles::write(tree.path() + QStringLiteral("/sub/found.txt"), "x");
        const QStringList kept{QStringLiteral("/keep/a"), QStringLiteral("/keep/b"), QStringLiteral("/keep/c")};
        fill(kept);
        w().fileList().select(1);
        int attempts = 0;
        // Shared by both long commands, so attempts counts one call for each of them.
        auto tryToRemove = [&] {
            ++attempts;
            // A run's first yield comes before its busy pointer: the run itself keeps the list intact.
            QVERIFY(w().isBusy() || w().runInProgress());
            w().PushButton5->click();
            QTest::keyClick(w().ListView1, Qt::Key_Delete);
            QTest::mouseDClick(w().ListView1->viewport(), Qt::LeftButton, {}, rowCenter(1));
        };
        QTimer::singleShot(0, this, tryToRemove);
        f->dialogs.answer(QStringLiteral("txt"));
        f->dialogs.answer(tree.path());
        w().PushButton4->click();
        QCOMPARE(attempts, 1);
        // The scan still adds its file, and the attempts left the three entries intact.
        QCOMPARE(ListedPaths(w().fileList()), kept + QStringList{scanned});
        QCOMPARE(w().pointer(), WindowPort::Pointer::Default);

        // During a run every removal waits, removal by text included.
        const QString file = TestFiles::write(tree.path() + QStringLiteral("/a b.txt"), "x");
        // A real file, listed twice, for the run to work on.
        fill({file, file});
        w().Option2->setChecked(true);
        QTimer::singleShot(0, this, [&] {
            tryToRemove();
            // Removal by text is tried on top of the other removals.
            w().PushButton3->click(); // asks nothing while the run is in progress
        });
        // The records are cleared so that the check below covers only prompts shown from here on.
        f->dialogs.clear();
        w().PushButton2->click();
        QCOMPARE(attempts, 2);
        QCOMPARE(ListedPaths(w().fileList()), (QStringList{file, file}));
        // No prompt was recorded at all, so removal by text asked nothing during the run.
        QCOMPARE(f->dialogs.prompts(), QStringList());
    }

    void draggingAnEntrySwapsTexts()
    {
        // Copies the cursor image into the program folder, so that the press shows a bitmap
        // cursor.
        QFile::copy(QStringLiteral(RESOURCES_DIR "/drag.ico"), f->programPath() + QStringLiteral("/drag.ico"));
        fill({QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")});
        QWidget *viewport = w().ListView1->viewport();
        QTest::mousePress(viewport, Qt::LeftButton, {}, rowCenter(1));
        QCOMPARE(viewport->cursor().shape(), Qt::BitmapCursor);
        // Moving onto row 2 swaps A and B, and the selection follows the dragged entry to position
        // 2.
        QTest::mouseMove(viewport, rowCenter(2));
        QCOMPARE(
            ListedPaths(w().fileList()), (QStringList{QStringLiteral("B"), QStringLiteral("A"), QStringLiteral("C")}));
        QCOMPARE(w().fileList().selectedEntry(), 2);
        QTest::mouseMove(viewport, rowCenter(3));
        QCOMPARE(
            ListedPaths(w().fileList()), (QStringList{QStringLiteral("B"), QStringLiteral("C"), QStringLiteral("A")}));
        QCOMPARE(w().fileList().selectedEntry(), 3);
        QTest::mouseRelease(viewport, Qt::LeftButton, {}, rowCenter(3));
        // Releasing the button brings back the arrow cursor.
        QCOMPARE(viewport->cursor().shape(), Qt::ArrowCursor);
        // Without a button held, moving swaps nothing.
        QTest::mouseMove(viewport, rowCenter(1));
        QCOMPARE(
            ListedPaths(w().fileList()), (QStringList{QStringLiteral("B"), QStringLiteral("C"), QStringLiteral("A")}));

        // A jump over an entry trades the two ends directly.
        fill({QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")});
        QTest::mousePress(viewport, Qt::LeftButton, {}, rowCenter(1));
        // A move from position 1 straight to position 3 swaps those two ends, giving C B A rather
        // than B C A.
        QTest::mouseMove(viewport, rowCenter(3));
        QTest::mouseRelease(viewport, Qt::LeftButton, {}, rowCenter(3));
        QCOMPARE(
            ListedPaths(w().fileList()), (QStringList{QStringLiteral("C"), QStringLiteral("B"), QStringLiteral("A")}));

        // Equal texts never trade places.
        fill({QStringLiteral("A"), QStringLiteral("A"), QStringLiteral("B")});
        QTest::mousePress(viewport, Qt::LeftButton, {}, rowCenter(1));
        QTest::mouseMove(viewport, rowCenter(2));
        // Equal texts are not swapped, and the selection stays at position 1.
        QCOMPARE(w().fileList().selectedEntry(), 1);
        QTest::mouseRelease(viewport, Qt::LeftButton, {}, rowCenter(2));
    }

    // The neighbour above shows when the pointer is high on the screen, the one below when it is low,
    // and between the two heights nothing scrolls.
    void draggingScrollsByTheScreenHeight_data()
    {
        // The screen height of the pointer, passed to pointerMoved; the drag decides from this
        // value alone whether to scroll.
        QTest::addColumn<int>("screenY");
        QTest::addColumn<bool>("atBottom"); // hover the last row in view instead of the first
        QTest::addColumn<int>("scrolled"); // rows the view moves: -1 up, 0 none, 1 down
        QTest::newRow("high/above-shows") << 100 << false << -1;
        QTest::newRow("middle/no-scroll") << 330 << false << 0;
        QTest::newRow("middle/no-scroll-at-bottom") << 364 << true << 0;
        QTest::newRow("low/below-shows") << 400 << true << 1;
    }
    void draggingScrollsByTheScreenHeight()
    {
        QFETCH(int, screenY);
        QFETCH(bool, atBottom);
        QFETCH(int, scrolled);
        QStringList many;
        // Sixty entries make the view scroll.
        for (int i = 1; i <= 60; ++i)
            many << QStringLiteral("/f%1").arg(i);
        fill(many);
        QTreeView *view = w().ListView1;
        // Row 29, which is position 30, is put at the top, so rows exist both above and below the
        // view.
        view->scrollTo(w().fileList().index(29), QAbstractItemView::PositionAtTop);
        // The row at the top-left of the viewport, converted to a 1-based position.
        const auto firstInView = [&] { return view->indexAt(QPoint(5, 2)).row() + 1; };
        const int top = firstInView();
        QVERIFY(top > 1);
        // The last row that is wholly in view.
        int bottom = top;
        // index(bottom) is position bottom+1. The loop stops when that position no longer fits
        // wholly, which leaves bottom at the last position that does fit.
        while (view->visualRect(w().fileList().index(bottom)).bottom() < view->viewport()->height())
            ++bottom;
        const int hover = atBottom ? bottom : top;
        ListDrag drag;
        // The drag starts two positions away from the hovered row, on the side away from the
        // scroll direction.
        w().fileList().select(atBottom ? hover - 2 : hover + 2);
        drag.itemClicked(w().fileList());
        // itemClicked and buttonPressed begin the drag from the selected entry, just as a press on
        // the list would.
        drag.buttonPressed();
        // The hovered row's centre gives the position in the list, and screenY decides the scroll.
        drag.pointerMoved(w().fileList(), w(), rowCenter(hover), screenY);
        QCOMPARE(w().fileList().selectedEntry(), hover);
        QCOMPARE(drag.dragged.row() + 1, hover);
        // The change in the first visible position is the number of rows scrolled: -1, 0 or 1.
        QCOMPARE(firstInView() - top, scrolled);
    }
};

QTEST_MAIN(TestListEditing)
#include "tst_ListEditing.moc"
