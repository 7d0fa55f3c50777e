/*
 * Drives the main window through first start, restored and changed settings, the skin file, the
 * pointer, the folder picker and accessibility, and checks each result on the widgets and in the
 * settings store. Each test builds a WindowFixture, may seed settings or files under the fixture's
 * program path, and then calls start, which returns the Form1 to inspect. Dialogs are scripted
 * through the fixture: their answers are queued before the click that asks, and error reports are
 * read back from them. initTestCase isolates settings and points HOME at a temporary folder that
 * holds a Desktop, so the default output folder is known.
 */
#include "WindowFixture.h"

#include "filelist/SampleFiles.h"
#include "support/SettingsStore.h"

#include "testsupport/TestFiles.h"

#include <QAccessible>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeView>

// Counts the pointer's moves over one widget, as the window's own pointer rule sees them.
class PointerMoves : public QObject {
public:
    // Installing itself as the widget's event filter routes every event sent to that widget
    // through eventFilter first. The object is created on the test's stack and goes away with that
    // scope.
    explicit PointerMoves(QWidget *widget) { widget->installEventFilter(this); }
    // Stays zero until a move event has reached the widget, so a test can wait on it before
    // checking the pointer.
    int seen = 0;

protected:
    // Any of the three types counts, so the count rises whichever of them the synthetic move
    // produces.
    bool eventFilter(QObject *, QEvent *event) override
    {
        const QEvent::Type type = event->type();
        if (type == QEvent::MouseMove || type == QEvent::Enter || type == QEvent::HoverMove)
            ++seen;
        // Returning false passes the event on to the widget and the window's own handling, so
        // counting never changes what the pointer does.
        return false;
    }
};

class TestForm1 : public QObject {
    Q_OBJECT

    QTemporaryDir m_home;
    // Ends in a slash, as the output folder is shown and stored, so it compares directly with
    // Text1.
    QString desktop() const { return m_home.path() + QStringLiteral("/Desktop/"); }

private slots:
    void initTestCase()
    {
        // Runs before any window is built, so stored values from outside this run cannot reach
        // Form_Load.
        TestFiles::isolateSettings();
        QVERIFY(m_home.isValid());
        // The Desktop must exist before any start; without it the default output folder falls back
        // to the home folder, as the data test below shows.
        QVERIFY(QDir().mkpath(desktop()));
        qputenv("HOME", TestFiles::nativePath(m_home.path()));
    }

    void firstStartShowsDefaults()
    {
        WindowFixture f;
        Form1 &w = f.start();
        // An empty list proves no step of start-up reported an error, so the defaults below are
        // not left over from a failed restore.
        QCOMPARE(ErrorReports(f.dialogs), QStringList());
        QCOMPARE(w.windowTitle(), QStringLiteral("Velmora"));
        QCOMPARE(w.dialogs().applicationTitle(), QStringLiteral("Velmora"));
        QCOMPARE(w.Combo1->count(), 23);
        QCOMPARE(w.Combo1->currentText(), QStringLiteral("Remove All Spaces in Filename"));
        QVERIFY(w.Check1->isChecked());
        QVERIFY(w.Option1->isChecked());
        QVERIFY(!w.Option2->isChecked());
        QCOMPARE(w.Text1->text(), desktop());
        QVERIFY(w.Frame3->isEnabled());
        QCOMPARE(w.size(), QSize(536, 587));
        QCOMPARE(w.ProgressBar1->text(), QStringLiteral("Progress Bar"));
        QCOMPARE(w.fileList().headerData(0, Qt::Horizontal).toString(), QStringLiteral("File(s)"));
        QCOMPARE(w.ListView1->columnWidth(0), 467);
        QCOMPARE(w.palette().color(QPalette::Window), QColor(Qt::white));
        // Each of these four must fill its own background with the palette's white; without
        // autoFillBackground the palette colour would not be painted behind it.
        for (QWidget *c : {static_cast<QWidget *>(w.Check1), static_cast<QWidget *>(w.Option1),
                 static_cast<QWidget *>(w.Option2), static_cast<QWidget *>(w.Frame4)}) {
            QVERIFY(c->autoFillBackground());
            QCOMPARE(c->palette().color(c->backgroundRole()), QColor(Qt::white));
        }
        // No skin file exists under the program path here, which is why the window keeps its
        // white.
        QVERIFY(!w.skinApplied());
        // The restore wrote the shown choices back, as a user's edit would.
        QCOMPARE(StoredSetting(SettingKeys::Combo), QStringLiteral("Remove All Spaces in Filename"));
        QCOMPARE(StoredSetting(SettingKeys::Text1), desktop());
    }

    // The first start's output folder is the desktop folder, or the home folder where there is no
    // desktop folder to copy into.
    void firstStartFolderIsTheDesktopOrHome_data()
    {
        QTest::addColumn<QString>("desktopKind"); // what stands at ~/Desktop
        QTest::addColumn<QString>("expected"); // "~" stands for the home folder
        QTest::newRow("desktop-folder") << QStringLiteral("folder") << QStringLiteral("~/Desktop/");
        QTest::newRow("no-desktop") << QStringLiteral("nothing") << QStringLiteral("~/");
        QTest::newRow("desktop-is-a-file") << QStringLiteral("file") << QStringLiteral("~/");
        // A link to a folder counts as the folder, and the expected text keeps the link's own
        // name, not the name of the folder it points to.
        QTest::newRow("desktop-is-a-link-to-a-folder") << QStringLiteral("link") << QStringLiteral("~/Desktop/");
    }
    void firstStartFolderIsTheDesktopOrHome()
    {
        QFETCH(QString, desktopKind);
        QFETCH(QString, expected);
        QTemporaryDir home;
        QVERIFY(home.isValid());
        // HOME is saved and put back by the scope guard, so later tests see the home from
        // initTestCase again even if a check returns early.
        const QByteArray oldHome = qgetenv("HOME");
        const auto restore = qScopeGuard([&] { qputenv("HOME", oldHome); });
        qputenv("HOME", TestFiles::nativePath(home.path()));
        const QString desktopPath = home.path() + QStringLiteral("/Desktop");
        if (desktopKind == QLatin1String("folder"))
            QVERIFY(QDir().mkpath(desktopPath));
        else if (desktopKind == QLatin1String("file"))
            TestFiles::write(desktopPath, "not a folder");
        else if (desktopKind == QLatin1String("link"))
            QVERIFY(QDir().mkpath(home.path() + QStringLiteral("/elsewhere"))
                && QFile::link(home.path() + QStringLiteral("/elsewhere"), desktopPath));
        // For example "~/Desktop/" becomes the temporary home path followed by "/Desktop/".
        expected.replace(u'~', home.path());

        WindowFixture f;
        Form1 &w = f.start();
        QCOMPARE(ErrorReports(f.dialogs), QStringList());
        QCOMPARE(w.Text1->text(), expected);
        // The chosen default is also written to the store on first start, not only shown.
        QCOMPARE(StoredSetting(SettingKeys::Text1), expected);
    }

    // Inside each frame, below its controls, the window's white shows; the outline is still drawn.
    void framesAreWhiteInside()
    {
        WindowFixture f;
        Form1 &w = f.start();
        for (QGroupBox *frame : {w.Frame1, w.Frame2, w.Frame3, w.Frame4}) {
            const QImage image = frame->grab().toImage();
            // Samples the row four pixels above the frame's bottom edge.
            const int y = image.height() - 4;
            // The row must lie below every child, so only the frame's own inside is sampled and no
            // control's pixels.
            QVERIFY2(y > frame->childrenRect().bottom(), qPrintable(frame->accessibleName()));
            // Four pixels are skipped at each side to stay clear of the outline.
            for (int x = 4; x < image.width() - 4; ++x)
                QVERIFY2(image.pixelColor(x, y) == QColor(Qt::white),
                    qPrintable(QStringLiteral("%1 at %2,%3: %4")
                                   .arg(frame->accessibleName())
                                   .arg(x)
                                   .arg(y)
                                   .arg(image.pixelColor(x, y).name())));
            // The leftmost pixel of the row must not be white, proving the outline is still drawn
            // over the white inside.
            QVERIFY2(image.pixelColor(0, y) != QColor(Qt::white), qPrintable(frame->accessibleName()));
        }
    }

    void restoresStoredChoices()
    {
        WindowFixture f;
        // Settings are saved after the fixture exists but before start, so Form_Load reads them;
        // booleans are stored as "0" or "True"/"False".
        SaveSetting(SettingKeys::Combo, QStringLiteral("Remove Last x Character(s) in Filename"));
        SaveSetting(SettingKeys::Check1, QStringLiteral("0"));
        SaveSetting(SettingKeys::Text1, QStringLiteral("/srv/out/"));
        SaveSetting(SettingKeys::Option1, QStringLiteral("False"));
        SaveSetting(SettingKeys::Option2, QStringLiteral("True"));
        Form1 &w = f.start();
        QCOMPARE(ErrorReports(f.dialogs), QStringList());
        QCOMPARE(w.Combo1->currentText(), QStringLiteral("Remove Last x Character(s) in Filename"));
        QVERIFY(!w.Check1->isChecked());
        QCOMPARE(w.Text1->text(), QStringLiteral("/srv/out/"));
        QVERIFY(!w.Option1->isChecked());
        QVERIFY(w.Option2->isChecked());
        // With Option2 restored, the output folder controls Frame3, Text1 and PushButton9 all
        // start disabled.
        QVERIFY(!w.Frame3->isEnabled());
        QVERIFY(!w.Text1->isEnabled());
        QVERIFY(!w.PushButton9->isEnabled());
    }

    void restoreFailuresAreReportedAndLeaveInitialState_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value");
        QTest::addColumn<int>("statement");
        // The third column is the line number the single error report must name. The combo value
        // differs only in letter case from a real entry and is still rejected.
        QTest::newRow("combo-unknown") << SettingKeys::Combo << QStringLiteral("remove all spaces in filename") << 182;
        QTest::newRow("check1-not-a-number") << SettingKeys::Check1 << QStringLiteral("abc") << 184;
        // "yes" is not read as a true value; only the "True"/"False" form succeeds in
        // restoresStoredChoices.
        QTest::newRow("option1-yes") << SettingKeys::Option1 << QStringLiteral("yes") << 188;
        QTest::newRow("option2-garbage") << SettingKeys::Option2 << QStringLiteral("maybe") << 190;
    }
    void restoreFailuresAreReportedAndLeaveInitialState()
    {
        QFETCH(QString, key);
        QFETCH(QString, value);
        QFETCH(int, statement);
        WindowFixture f;
        SaveSetting(key, value);
        Form1 &w = f.start();
        const QStringList reports = ErrorReports(f.dialogs);
        // Exactly one report: a bad value stops only the step that reads it.
        QCOMPARE(reports.size(), 1);
        QVERIFY2(reports.first().contains(
                     QStringLiteral("\r\nin Quorvane2021/08/31.Form1.Form_Load at line %1\r\r").arg(statement)),
            qPrintable(reports.first()));
        // Each branch checks that the control whose restore failed kept its initial state; for the
        // combo that is no selection and an empty shown operation.
        if (statement == 182) {
            QCOMPARE(w.Combo1->currentIndex(), -1);
            QCOMPARE(w.shownOperationText(), QString());
        }
        if (statement == 184)
            QVERIFY(!w.Check1->isChecked());
        // A failed option restore leaves Option1 checked and the output folder frame enabled, as
        // on a first start.
        if (statement == 188 || statement == 190) {
            QVERIFY(w.Option1->isChecked());
            QVERIFY(w.Frame3->isEnabled());
        }
        // The rest of start-up still ran.
        QCOMPARE(w.Combo1->count(), 23);
        // Text1 still gets the desktop default, showing the steps after the failed one ran.
        QCOMPARE(w.Text1->text(), desktop());
    }

    void skinTurnsTheWindowToTheFaceColour()
    {
        WindowFixture f;
        // A stylesheet in x/o.cjs under the program path is the skin; its mere presence makes
        // start-up apply it.
        TestFiles::write(
            f.programPath() + QStringLiteral("/x/o.cjs"), QByteArrayLiteral("QPushButton { color: navy; }"));
        Form1 &w = f.start();
        QVERIFY(w.skinApplied());
        // Once skinned, the window, Frame4 and Check1 all leave the white used on a plain start.
        QVERIFY(w.palette().color(QPalette::Window) != QColor(Qt::white));
        QVERIFY(w.Frame4->palette().color(QPalette::Window) != QColor(Qt::white));
        QVERIFY(w.Check1->palette().color(w.Check1->backgroundRole()) != QColor(Qt::white));
        // The file's text becomes the window's style sheet unchanged.
        QCOMPARE(w.styleSheet(), QStringLiteral("QPushButton { color: navy; }"));
    }

    void unreadableSkinIsReportedAsStatement100()
    {
        WindowFixture f;
        QVERIFY(QDir().mkpath(f.programPath() + QStringLiteral("/x/o.cjs"))); // a folder cannot be read as a file
        Form1 &w = f.start();
        const QStringList reports = ErrorReports(f.dialogs);
        QCOMPARE(reports.size(), 1);
        QVERIFY(reports.first().contains(QStringLiteral("Form_Load at line 100")));
        QCOMPARE(w.windowTitle(), QStringLiteral("Velmora")); // start-up went on
    }

    void pointerFollowsTheMouseUnlessBusy()
    {
        WindowFixture f;
        // The cursor file is found under the program path at start, which is what gives
        // hasHandPointer.
        QFile::copy(QStringLiteral(RESOURCES_DIR "/HAND-M.CUR"), f.programPath() + QStringLiteral("/HAND-M.CUR"));
        Form1 &w = f.start();
        QVERIFY(w.hasHandPointer());
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QTest::mouseMove(w.PushButton6);
        // QTRY is needed because the pointer changes only once the move event has been handled.
        QTRY_COMPARE(w.pointer(), WindowPort::Pointer::Custom);
        QCOMPARE(w.cursor().shape(), Qt::BitmapCursor);
        // Over the window's own background, away from any button, the pointer returns to the
        // default.
        QTest::mouseMove(&w, QPoint(3, 3));
        QTRY_COMPARE(w.pointer(), WindowPort::Pointer::Default);
        // From here on the busy pointer must hold, whatever the mouse passes over.
        w.setPointer(WindowPort::Pointer::Busy);
        // The pointer is checked once both moves have reached their widgets, so a check that comes
        // before the events cannot pass for one that came after them.
        PointerMoves overButton(w.PushButton2);
        PointerMoves overFrame(w.Frame2);
        QTest::mouseMove(w.PushButton2);
        // Waiting on the counter guarantees the move was delivered before the pointer is compared.
        QTRY_VERIFY(overButton.seen > 0);
        QCOMPARE(w.pointer(), WindowPort::Pointer::Busy);
        QTest::mouseMove(w.Frame2);
        QTRY_VERIFY(overFrame.seen > 0);
        QCOMPARE(w.pointer(), WindowPort::Pointer::Busy);
        // Busy shows as the standard wait cursor.
        QCOMPARE(w.cursor().shape(), Qt::WaitCursor);
    }

    void titleLosesWordsFromTheEnd_data()
    {
        QTest::addColumn<QString>("product");
        QTest::addColumn<QString>("title");
        // Both multi-word cases end with their first three words; a single word is kept whole.
        QTest::newRow("four-words") << QStringLiteral("Alpha Beta Gamma Delta") << QStringLiteral("Alpha Beta Gamma");
        QTest::newRow("one-word") << QStringLiteral("Velmora") << QStringLiteral("Velmora");
        QTest::newRow("long") << QStringLiteral("Aaaaaaaaaa Bbbbbbbbbb Cccccccccc Dddddddddd Eeeeeeeeee Ffff")
                              << QStringLiteral("Aaaaaaaaaa Bbbbbbbbbb Cccccccccc");
    }
    void titleLosesWordsFromTheEnd()
    {
        QFETCH(QString, product);
        QFETCH(QString, title);
        // ShortTitle is static, so no window is built for this test.
        QCOMPARE(Form1::ShortTitle(product), title);
    }

    void snapshotIsTakenOnceAndRetakenWhileEmpty()
    {
        WindowFixture f;
        f.start();
        QCOMPARE(StoredSetting(SettingKeys::Snapshot), QString()); // no Samples folder: the empty record
        TestFiles::write(f.programPath() + QStringLiteral("/Samples/Café menu.txt"), "x");
        f.start(); // taken again, since the record was empty
        const QString first = StoredSetting(SettingKeys::Snapshot);
        // Decoding the stored record gives the one sample file's full path; the accented name
        // shows that non-ASCII names survive the record.
        QCOMPARE(ShiftDecode(first, SnapshotKey), f.programPath() + QStringLiteral("/Samples/Café menu.txt"));
        TestFiles::write(f.programPath() + QStringLiteral("/Samples/later.txt"), "x");
        // A start after a non-empty record leaves it alone, so the later file is never added.
        f.start();
        QCOMPARE(StoredSetting(SettingKeys::Snapshot), first);
    }

    void choicesAreStoredAsTheyChange()
    {
        WindowFixture f;
        Form1 &w = f.start();
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));

        // Each click is stored at once, as "0" or "1", without closing the window.
        w.Check1->click();
        QCOMPARE(StoredSetting(SettingKeys::Check1), QStringLiteral("0"));
        w.Check1->click();
        QCOMPARE(StoredSetting(SettingKeys::Check1), QStringLiteral("1"));

        w.Combo1->setCurrentIndex(6);
        QCOMPARE(StoredSetting(SettingKeys::Combo), QStringLiteral("Replace Alphabet Character(s) in Filename"));

        // Text1 is set before switching to Option2 to show that disabling the folder frame keeps
        // its text.
        w.Text1->setText(QStringLiteral("/keep/"));
        w.Option2->click();
        QCOMPARE(StoredSetting(SettingKeys::Option1), QStringLiteral("False"));
        QCOMPARE(StoredSetting(SettingKeys::Option2), QStringLiteral("True"));
        QVERIFY(!w.Frame3->isEnabled());
        QCOMPARE(w.Text1->text(), QStringLiteral("/keep/"));
        w.Option1->click();
        QCOMPARE(StoredSetting(SettingKeys::Option1), QStringLiteral("True"));
        QCOMPARE(StoredSetting(SettingKeys::Option2), QStringLiteral("False"));
        QVERIFY(w.Frame3->isEnabled());

        // Cleared before connecting, so the clear's own textChanged is not recorded.
        w.Text1->clear();
        QStringList stored;
        // The expected list shows the store already holds each new text when this slot runs, one
        // write per keystroke.
        connect(w.Text1, &QLineEdit::textChanged, this, [&] { stored << StoredSetting(SettingKeys::Text1); });
        w.Text1->setFocus();
        QTest::keyClicks(w.Text1, QStringLiteral("abc"));
        QCOMPARE(stored, (QStringList{QStringLiteral("a"), QStringLiteral("ab"), QStringLiteral("abc")}));

        // What is stored is what the next start shows.
        Form1 next(f.dialogs, f.programPath());
        next.Form_Load();
        QCOMPARE(next.Text1->text(), QStringLiteral("abc"));
        QCOMPARE(next.Combo1->currentText(), QStringLiteral("Replace Alphabet Character(s) in Filename"));
    }

    void focusSelectsTheWholeFolderText()
    {
        WindowFixture f;
        Form1 &w = f.start();
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        w.Text1->setText(QStringLiteral("/some/folder/"));
        // Deselecting first ensures any selection seen later comes from the focus change alone.
        w.Text1->deselect();
        w.Combo1->setFocus();
        w.Text1->setFocus(Qt::TabFocusReason);
        // QTRY allows the selection to be made after the focus event has been handled.
        QTRY_COMPARE(w.Text1->selectedText(), QStringLiteral("/some/folder/"));
    }

    void browseButtonChoosesTheOutputFolder_data()
    {
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<QString>("text1");
        // An empty answer stands for a cancelled dialog: Text1 and the remembered folder stay as
        // they were.
        QTest::newRow("cancelled") << QString() << QStringLiteral("/before/");
        QTest::newRow("root") << QStringLiteral("/") << QStringLiteral("/");
        // A chosen folder gets a trailing slash added, while the root "/" is kept as is rather
        // than doubled.
        QTest::newRow("folder") << QStringLiteral("/data/out") << QStringLiteral("/data/out/");
    }
    void browseButtonChoosesTheOutputFolder()
    {
        QFETCH(QString, chosen);
        QFETCH(QString, text1);
        WindowFixture f;
        // The remembered folder is offered as the dialog's starting place even when it no longer
        // exists.
        SaveSetting(SettingKeys::LastFolderDot, QStringLiteral("/gone/long/ago"));
        SaveSetting(SettingKeys::Text1, QStringLiteral("/before/"));
        Form1 &w = f.start();
        f.dialogs.answer(chosen);
        w.PushButton9->click();
        const ScriptedDialogs::Record &asked = f.dialogs.records().last();
        QCOMPARE(asked.kind, ScriptedDialogs::Kind::Folder);
        QCOMPARE(asked.text, QStringLiteral("Please select folder:"));
        QCOMPARE(asked.defaultText, QStringLiteral("/gone/long/ago"));
        QCOMPARE(w.Text1->text(), text1);
        QCOMPARE(StoredSetting(SettingKeys::Text1), text1);
        QCOMPARE(
            StoredSetting(SettingKeys::LastFolderDot), chosen.isEmpty() ? QStringLiteral("/gone/long/ago") : chosen);
    }

    // What a screen reader is told: the main window is a window named by its caption, not a filler, and
    // the progress bar tells its text, which follows the run.
    void accessibleWindowAndProgressText()
    {
        WindowFixture f;
        Form1 &w = f.start();
        QAccessibleInterface *window = QAccessible::queryAccessibleInterface(&w);
        QVERIFY(window);
        QCOMPARE(window->role(), QAccessible::Window);
        QCOMPARE(window->text(QAccessible::Name), QStringLiteral("Velmora"));
        // The progress bar must be reachable as a child of the window's interface.
        QVERIFY(window->indexOfChild(QAccessible::queryAccessibleInterface(w.ProgressBar1)) >= 0);

        QAccessibleInterface *bar = QAccessible::queryAccessibleInterface(w.ProgressBar1);
        QVERIFY(bar);
        QCOMPARE(bar->role(), QAccessible::ProgressBar);
        QCOMPARE(bar->text(QAccessible::Description), QStringLiteral("Progress Bar"));
        w.setProgressValue(50);
        // The text holds %p, which QProgressBar's own format would turn into a percentage; the
        // description must still show it exactly as given.
        w.setProgressText(QStringLiteral("Processing: 50%p off.txt"));
        QCOMPARE(bar->text(QAccessible::Description), QStringLiteral("Processing: 50%p off.txt"));
        QVERIFY(bar->valueInterface());
        QCOMPARE(bar->valueInterface()->currentValue().toInt(), 50);

        // Another top-level widget keeps the role Qt gives it.
        QWidget plain;
        // A plain top-level widget reports Client, so the Window role on the main window is its
        // own doing.
        QCOMPARE(QAccessible::queryAccessibleInterface(&plain)->role(), QAccessible::Client);
    }

    void controlsHaveAccessibleNames()
    {
        WindowFixture f;
        Form1 &w = f.start();
        // findChildren searches all descendants, so controls nested inside frames are checked too.
        const QList<QWidget *> controls = w.findChildren<QWidget *>();
        for (QWidget *c : controls) {
            if (qobject_cast<QPushButton *>(c) || qobject_cast<QComboBox *>(c) || qobject_cast<QLineEdit *>(c)
                || qobject_cast<QProgressBar *>(c) || qobject_cast<QTreeView *>(c) || qobject_cast<QCheckBox *>(c)
                || qobject_cast<QRadioButton *>(c)) {
                // Widgets inside a combo box are skipped, since only the combo box itself is
                // expected to carry a name.
                if (c->parentWidget() && qobject_cast<QComboBox *>(c->parentWidget()))
                    continue; // the combo box's own inner parts
                QVERIFY2(!c->accessibleName().isEmpty(), c->metaObject()->className());
            }
        }
        QCOMPARE(w.Combo1->accessibleName(), QStringLiteral("Shorten Option"));
        QCOMPARE(w.PushButton2->accessibleName(), QStringLiteral("Start Shortening"));
    }
};

// Creates the application and runs every private slot of TestForm1 in order, including
// initTestCase first.
QTEST_MAIN(TestForm1)
#include "tst_Form1.moc"
