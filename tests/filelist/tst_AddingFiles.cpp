/*
 * Tests both ways of adding entries to the window's file list: the add button, whose file dialog
 * is answered by the fixture's scripted dialogs, and drag and drop onto the list's viewport. Each
 * test reads the result back through ListedPaths on the window's file list and compares it with
 * the expected paths in order.
 */
#include "WindowFixture.h"

#include "testsupport/TestFiles.h"

#include <QDir>
#include <QMimeData>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeView>
#include <QUrl>

class TestAddingFiles : public ShownWindowTest {
    Q_OBJECT

    // Sends a drag and a drop of the given URLs to the list, as the desktop would.
    bool dragAndDrop(const QList<QUrl> &urls, const QString &text = QString())
    {
        QMimeData data;
        if (!urls.isEmpty())
            data.setUrls(urls);
        if (!text.isEmpty())
            data.setText(text);
        QWidget *viewport = w().ListView1->viewport();
        const QPoint at(20, 20);
        QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(viewport, &enter);
        // If the enter event is refused, the drop is never sent and false is returned, so a test
        // can assert that the drag was rejected.
        if (!enter.isAccepted())
            return false;
        QDropEvent drop(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(viewport, &drop);
        return true;
    }

private slots:
    // Each row pairs the raw string the file dialog returns with the paths the list should then
    // show; an empty string stands for a cancelled dialog and adds nothing.
    void fileDialogResults_data()
    {
        QTest::addColumn<QString>("result");
        QTest::addColumn<QStringList>("added");
        const QChar nul(u'\0');
        QTest::newRow("cancelled") << QString() << QStringList();
        // A single returned path is listed exactly as given, doubled slash included.
        QTest::newRow("one-file/unchanged") << QStringLiteral("/a//b.txt") << QStringList{QStringLiteral("/a//b.txt")};
        // For several files the answer is the folder, then each name, separated by NUL characters;
        // a root folder "/" yields "/a.txt", not "//a.txt", and names keep their order and spaces.
        QTest::newRow("several/in-root") << QStringLiteral("/") + nul + QStringLiteral("a.txt") + nul
                + QStringLiteral("b.txt") + nul + QStringLiteral("c.txt")
                                         << QStringList{QStringLiteral("/a.txt"), QStringLiteral("/b.txt"),
                                                QStringLiteral("/c.txt")};
        QTest::newRow("several/in-folder") << QStringLiteral("/x/y") + nul + QStringLiteral("b b.txt") + nul
                + QStringLiteral("a.txt") << QStringList{QStringLiteral("/x/y/b b.txt"), QStringLiteral("/x/y/a.txt")};
    }
    void fileDialogResults()
    {
        QFETCH(QString, result);
        QFETCH(QStringList, added);
        f->dialogs.answer(result);
        w().PushButton1->click();
        QCOMPARE(ListedPaths(w().fileList()), added);
        // The last record is the dialog opened by this click, so its kind, title and filter text
        // can be checked.
        const ScriptedDialogs::Record &asked = f->dialogs.records().last();
        QCOMPARE(asked.kind, ScriptedDialogs::Kind::OpenFiles);
        QCOMPARE(asked.title, QStringLiteral("Add File(s) - Use Ctrl & Shift to select multiple files"));
        QCOMPARE(asked.defaultText, QStringLiteral("All Files (*.*)|*.*"));
        // The same choice again adds the same entries again.
        f->dialogs.answer(result);
        w().PushButton1->click();
        QCOMPARE(ListedPaths(w().fileList()), added + added);
    }

    void droppedFilesGoInAsDroppedAndFoldersAreWalked()
    {
        QTemporaryDir dir;
        const QString lock = TestFiles::write(dir.path() + QStringLiteral("/~lock.tmp"));
        const QString hidden = TestFiles::write(dir.path() + QStringLiteral("/.hidden"));
        TestFiles::write(dir.path() + QStringLiteral("/one/~lock.tmp"));
        TestFiles::write(dir.path() + QStringLiteral("/one/.hidden"));
        const QString inOne = TestFiles::write(dir.path() + QStringLiteral("/one/a.txt"));
        const QString inTwo = TestFiles::write(dir.path() + QStringLiteral("/two/b.txt"));
        QVERIFY(dragAndDrop({QUrl::fromLocalFile(lock), QUrl::fromLocalFile(dir.path() + QStringLiteral("/one")),
            QUrl::fromLocalFile(hidden), QUrl::fromLocalFile(dir.path() + QStringLiteral("/two")),
            QUrl::fromLocalFile(dir.path() + QStringLiteral("/vanished.txt"))}));
        // The retry waits until the list matches. Files dropped by name stay, even "~lock.tmp" and
        // ".hidden", but the same names inside walked folders are left out, and the missing
        // "vanished.txt" adds nothing.
        QTRY_COMPARE(ListedPaths(w().fileList()), (QStringList{lock, inOne, hidden, inTwo}));
        QCOMPARE(w().pointer(), WindowPort::Pointer::Default);
        QCOMPARE(f->dialogs.records().size(), 0);
    }

    void dragsWithoutFilesAreRefused()
    {
        QVERIFY(!dragAndDrop({}, QStringLiteral("some text")));
        // A URL that is not a local file counts as a drag without files.
        QVERIFY(!dragAndDrop({QUrl(QStringLiteral("https://example.invalid/a.txt"))}));
        QCOMPARE(w().fileList().count(), 0);
    }
};

QTEST_MAIN(TestAddingFiles)
#include "tst_AddingFiles.moc"
