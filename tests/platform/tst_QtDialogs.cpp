// The real Qt boxes behind the dialogs interface, driven offscreen: each test answers the modal box the
// call opens, as a user would, and checks what the box showed and what the call gave back.
#include "platform/QtDialogs.h"

#include "testsupport/TestFiles.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QInputDialog>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <functional>

namespace {

// Waits in the event loop of the box that the call under test opens, until that box is the active modal
// widget, then hands it to the answer. The box's own event loop runs the timer, so the call does not
// return before the answer has closed the box.
class ModalAnswer : public QObject {
public:
    // The answer runs later, inside the event loop of the box, so the object must be built before
    // the call that opens the box.
    explicit ModalAnswer(std::function<void(QWidget *)> answer) : m_answer(std::move(answer))
    {
        // An interval of zero fires the poll on every pass of whichever event loop is running,
        // including the modal loop of the box.
        m_poll.setInterval(0);
        connect(&m_poll, &QTimer::timeout, this, [this] {
            // Until the box is the active modal widget and visible, the poll returns and tries
            // again on the next pass.
            QWidget *box = QApplication::activeModalWidget();
            if (!box || !box->isVisible())
                return;
            // Stopping first makes the answer run once only, even if it spins the event loop
            // itself.
            m_poll.stop();
            // The flag is set before the answer runs, so a check that fails inside the answer
            // still counts the box as seen.
            m_answered = true;
            // The guard turns null if answering deletes the box, so the close below never touches
            // a freed widget.
            const QPointer<QWidget> guard(box);
            m_answer(box);
            // An answer that failed a check part way must not leave the call waiting for ever.
            if (guard && guard->isVisible())
                guard->close();
        });
        m_poll.start();
    }
    // Each test checks this after the call, so a call that returns without ever showing a box
    // fails rather than passing with empty captures.
    bool answered() const { return m_answered; }

private:
    std::function<void(QWidget *)> m_answer;
    QTimer m_poll;
    bool m_answered = false;
};

} // namespace

// Every test makes its own QtDialogs over the shared owner window, sets up a ModalAnswer that
// reads the open box and answers it, and then makes the call and compares what was captured.
class TestQtDialogs : public QObject {
    Q_OBJECT

    QWidget m_owner;

private slots:
    // The owner is shown once for all tests and waited on until the window system exposes it, so
    // each box has a visible parent to open over.
    void initTestCase()
    {
        m_owner.resize(200, 100);
        m_owner.show();
        QVERIFY(QTest::qWaitForWindowExposed(&m_owner));
    }

    // The program breaks lines with carriage returns; the box shows them as line breaks, as plain text
    // (a path such as "<b>x</b>.txt" is not markup), with the buttons, icon and title asked for.
    void messageBoxShowsTheTextAsGiven_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("shown");
        // These columns hold the program's own enums; the last two hold the Qt values the box must
        // end up with.
        QTest::addColumn<MessageButtons>("buttons");
        QTest::addColumn<MessageIcon>("icon");
        QTest::addColumn<QMessageBox::StandardButton>("press");
        QTest::addColumn<MessageAnswer>("answer");
        QTest::addColumn<QMessageBox::Icon>("qtIcon");
        QTest::addColumn<QMessageBox::StandardButtons>("qtButtons");

        const auto yesNo = QMessageBox::StandardButtons(QMessageBox::Yes | QMessageBox::No);
        const auto ok = QMessageBox::StandardButtons(QMessageBox::Ok);
        // A carriage return and line feed pair turns into a single line break, not two.
        QTest::newRow("ok/cr-lf") << QStringLiteral("Cannot shorten\r\n/a/b.txt")
                                  << QStringLiteral("Cannot shorten\n/a/b.txt") << MessageButtons::Ok
                                  << MessageIcon::None << QMessageBox::Ok << MessageAnswer::Ok << QMessageBox::NoIcon
                                  << ok;
        // A lone carriage return also turns into a line break, and two in a row give an empty line
        // between "two" and "three".
        QTest::newRow("ok/lone-cr-and-doubled")
            << QStringLiteral("one\rtwo\r\rthree") << QStringLiteral("one\ntwo\n\nthree") << MessageButtons::Ok
            << MessageIcon::Critical << QMessageBox::Ok << MessageAnswer::Ok << QMessageBox::Critical << ok;
        // The entity stays as the literal text "&amp;" because the box must use plain text.
        QTest::newRow("ok/markup-is-text")
            << QStringLiteral("<b>bold</b> &amp; <i>x</i>.txt") << QStringLiteral("<b>bold</b> &amp; <i>x</i>.txt")
            << MessageButtons::Ok << MessageIcon::Information << QMessageBox::Ok << MessageAnswer::Ok
            << QMessageBox::Information << ok;
        QTest::newRow("yes-no/yes") << QStringLiteral("Open the folder?") << QStringLiteral("Open the folder?")
                                    << MessageButtons::YesNo << MessageIcon::Question << QMessageBox::Yes
                                    << MessageAnswer::Yes << QMessageBox::Question << yesNo;
        QTest::newRow("yes-no/no") << QStringLiteral("Open the folder?") << QStringLiteral("Open the folder?")
                                   << MessageButtons::YesNo << MessageIcon::Warning << QMessageBox::No
                                   << MessageAnswer::No << QMessageBox::Warning << yesNo;
        // NoButton in the press column means pressing Escape; on a Yes/No box this must count as
        // No.
        QTest::newRow("yes-no/escape-is-no")
            << QStringLiteral("Open?") << QStringLiteral("Open?") << MessageButtons::YesNo << MessageIcon::None
            << QMessageBox::NoButton << MessageAnswer::No << QMessageBox::NoIcon << yesNo;
    }
    void messageBoxShowsTheTextAsGiven()
    {
        QFETCH(QString, text);
        QFETCH(QString, shown);
        QFETCH(MessageButtons, buttons);
        QFETCH(MessageIcon, icon);
        QFETCH(QMessageBox::StandardButton, press);
        QFETCH(MessageAnswer, answer);
        QFETCH(QMessageBox::Icon, qtIcon);
        QFETCH(QMessageBox::StandardButtons, qtButtons);

        QtDialogs dialogs(&m_owner);
        dialogs.setApplicationTitle(QStringLiteral("Velmora"));
        QString seenText;
        QString seenTitle;
        // AutoText differs from the expected PlainText, so a box that was never read fails this
        // comparison.
        Qt::TextFormat seenFormat = Qt::AutoText;
        QMessageBox::Icon seenIcon = QMessageBox::NoIcon;
        QMessageBox::StandardButtons seenButtons;
        QWidget *seenParent = nullptr;
        // The lambda captures by reference and runs inside the message call, so the captured
        // values are ready once that call returns.
        ModalAnswer answerer([&](QWidget *widget) {
            auto *box = qobject_cast<QMessageBox *>(widget);
            // A failed QVERIFY here only leaves the lambda; ModalAnswer then closes the box so the
            // call can return.
            QVERIFY(box);
            seenText = box->text();
            seenTitle = box->windowTitle();
            seenFormat = box->textFormat();
            seenIcon = box->icon();
            seenButtons = box->standardButtons();
            seenParent = box->parentWidget();
            if (press == QMessageBox::NoButton)
                QTest::keyClick(box, Qt::Key_Escape);
            else
                box->button(press)->click();
        });

        // The answer has to match the button pressed, or No when Escape was used.
        QCOMPARE(dialogs.message(text, buttons, icon), answer);
        QVERIFY(answerer.answered());
        QCOMPARE(seenText, shown);
        QCOMPARE(seenFormat, Qt::PlainText);
        QCOMPARE(seenTitle, QStringLiteral("Velmora"));
        QCOMPARE(seenIcon, qtIcon);
        QCOMPARE(seenButtons, qtButtons);
        // The box must be parented to the window given to QtDialogs.
        QCOMPARE(seenParent, &m_owner);
    }

    // A title passed to message takes the place of the application title.
    void messageBoxKeepsItsOwnTitle()
    {
        QtDialogs dialogs(&m_owner);
        dialogs.setApplicationTitle(QStringLiteral("Velmora"));
        QString seenTitle;
        ModalAnswer answerer([&](QWidget *box) {
            seenTitle = box->windowTitle();
            qobject_cast<QMessageBox *>(box)->button(QMessageBox::Ok)->click();
        });
        QCOMPARE(dialogs.message(QStringLiteral("x"), MessageButtons::Ok, MessageIcon::Critical,
                     QStringLiteral("Application Error")),
            MessageAnswer::Ok);
        QCOMPARE(seenTitle, QStringLiteral("Application Error"));
    }

    // An input box gives what was typed, exactly; cancelling gives the empty text even when the box
    // held a default.
    void inputBoxGivesTheTypedTextOrNothing_data()
    {
        QTest::addColumn<QString>("defaultText");
        // A null value means the default is left alone, while the empty but non-null value in the
        // "emptied" row clears the field.
        QTest::addColumn<QString>("typed"); // null: keep the default
        QTest::addColumn<bool>("accept");
        QTest::addColumn<QString>("result");
        QTest::newRow("typed") << QString() << QStringLiteral("  two words ") << true << QStringLiteral("  two words ");
        QTest::newRow("default-kept") << QStringLiteral("7") << QString() << true << QStringLiteral("7");
        // Text typed before cancelling must not leak into the result.
        QTest::newRow("cancel") << QString() << QStringLiteral("typed then cancelled") << false << QString();
        QTest::newRow("cancel-with-default") << QStringLiteral("7") << QString() << false << QString();
        // Accepting a field that was cleared gives the empty text, not the default.
        QTest::newRow("emptied") << QStringLiteral("7") << QStringLiteral("") << true << QString();
    }
    void inputBoxGivesTheTypedTextOrNothing()
    {
        QFETCH(QString, defaultText);
        QFETCH(QString, typed);
        QFETCH(bool, accept);
        QFETCH(QString, result);

        QtDialogs dialogs(&m_owner);
        dialogs.setApplicationTitle(QStringLiteral("Velmora"));
        QString seenPrompt;
        QString seenTitle;
        QString seenDefault;
        ModalAnswer answerer([&](QWidget *widget) {
            auto *box = qobject_cast<QInputDialog *>(widget);
            QVERIFY(box);
            seenPrompt = box->labelText();
            seenTitle = box->windowTitle();
            seenDefault = box->textValue();
            if (!typed.isNull())
                box->setTextValue(typed);
            if (accept)
                box->accept();
            else
                box->reject();
        });
        // The prompt uses a carriage return and line feed, so the label check below also proves
        // that line breaks are converted for input boxes.
        const QString answer = dialogs.input(QStringLiteral("Enter number:\r\n(whole)"), QString(), defaultText);
        QVERIFY(answerer.answered());
        QCOMPARE(answer, result);
        QCOMPARE(answer.isEmpty(), result.isEmpty());
        QCOMPARE(seenPrompt, QStringLiteral("Enter number:\n(whole)"));
        QCOMPARE(seenTitle, QStringLiteral("Velmora"));
        // The box opens with the default already in its field.
        QCOMPARE(seenDefault, defaultText);
    }

    // The filter "Description (pattern)|pattern" shows its description part; "*.*" is shown to Qt as "*",
    // which would otherwise hide names without a dot.
    void fileDialogFilterAndResult_data()
    {
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QStringList>("nameFilters");
        QTest::addColumn<QStringList>("chosen");
        QTest::addColumn<bool>("multiSelect");
        // README has no dot, so only "*" as the pattern lets it be listed and chosen.
        QTest::newRow("all-files/one") << QStringLiteral("All Files (*.*)|*.*")
                                       << QStringList{QStringLiteral("All Files (*)")}
                                       << QStringList{QStringLiteral("README")} << true;
        QTest::newRow("all-files/two") << QStringLiteral("All Files (*.*)|*.*")
                                       << QStringList{QStringLiteral("All Files (*)")}
                                       << QStringList{QStringLiteral("a.txt"), QStringLiteral("README")} << true;
        QTest::newRow("text-files/single")
            << QStringLiteral("Text Files (*.txt)|*.txt") << QStringList{QStringLiteral("Text Files (*.txt)")}
            << QStringList{QStringLiteral("a.txt")} << false;
        // An empty chosen list means the answer rejects the box.
        QTest::newRow("cancel") << QStringLiteral("All Files (*.*)|*.*") << QStringList{QStringLiteral("All Files (*)")}
                                << QStringList() << true;
    }
    void fileDialogFilterAndResult()
    {
        QFETCH(QString, filter);
        QFETCH(QStringList, nameFilters);
        QFETCH(QStringList, chosen);
        QFETCH(bool, multiSelect);

        // The folder and its files are removed when the test function ends.
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        for (const char *name : {"a.txt", "README"})
            TestFiles::write(dir.path() + u'/' + QString::fromLatin1(name), "x");
        QStringList chosenPaths;
        for (const QString &name : chosen)
            chosenPaths << dir.path() + u'/' + name;

        QtDialogs dialogs(&m_owner);
        QStringList seenFilters;
        QString seenTitle;
        QFileDialog::FileMode seenMode = QFileDialog::AnyFile;
        ModalAnswer answerer([&](QWidget *widget) {
            auto *box = qobject_cast<QFileDialog *>(widget);
            QVERIFY(box);
            seenFilters = box->nameFilters();
            seenTitle = box->windowTitle();
            seenMode = box->fileMode();
            if (chosen.isEmpty()) {
                box->reject();
                return;
            }
            // Moving to the temporary folder first lets the bare names below resolve to its files.
            box->setDirectory(dir.path());
            QStringList quoted;
            for (const QString &name : chosen)
                quoted << u'"' + name + u'"';
            // One name is selected as it is, while several go as quoted names joined by spaces.
            box->selectFile(chosen.size() == 1 ? chosen.first() : quoted.join(u' '));
            static_cast<QDialog *>(box)->accept(); // what the Open button does
        });
        // The request gives title, filter and whether more than one file may be chosen, in that
        // order.
        const QString result = dialogs.openFiles({QStringLiteral("Add File(s)"), filter, multiSelect});
        QVERIFY(answerer.answered());
        QCOMPARE(seenFilters, nameFilters);
        QCOMPARE(seenTitle, QStringLiteral("Add File(s)"));
        // Allowing several files selects ExistingFiles, otherwise ExistingFile; both accept only
        // files that exist.
        QCOMPARE(seenMode, multiSelect ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
        // On cancel, the expected result is built from an empty list.
        QCOMPARE(result, ChosenFilesResult(chosenPaths));
    }

    void folderDialogStartsAtTheInitialFolder_data()
    {
        QTest::addColumn<bool>("accept");
        QTest::newRow("chosen") << true;
        QTest::newRow("cancel") << false;
    }
    void folderDialogStartsAtTheInitialFolder()
    {
        QFETCH(bool, accept);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        // Two separate folders let the test tell the folder the box opened in from the one that
        // was chosen.
        const QString initial = dir.path() + QStringLiteral("/start");
        const QString target = dir.path() + QStringLiteral("/target");
        QVERIFY(QDir().mkpath(initial) && QDir().mkpath(target));

        QtDialogs dialogs(&m_owner);
        QString seenTitle;
        QString seenFolder;
        ModalAnswer answerer([&](QWidget *widget) {
            auto *box = qobject_cast<QFileDialog *>(widget);
            QVERIFY(box);
            seenTitle = box->windowTitle();
            seenFolder = box->directory().absolutePath();
            if (!accept) {
                box->reject();
                return;
            }
            // Moving to target before accepting makes a correct result differ from the initial
            // folder.
            box->setDirectory(target);
            static_cast<QDialog *>(box)->accept(); // what the Choose button does
        });
        const QString result = dialogs.browseForFolder(QStringLiteral("Please select folder:"), initial);
        QVERIFY(answerer.answered());
        QCOMPARE(seenTitle, QStringLiteral("Please select folder:"));
        QCOMPARE(seenFolder, initial);
        // Cancelling gives the empty text rather than the initial folder.
        QCOMPARE(result, accept ? target : QString());
    }
};

// Builds a full QApplication, which the message, input and file boxes need.
QTEST_MAIN(TestQtDialogs)
#include "tst_QtDialogs.moc"
