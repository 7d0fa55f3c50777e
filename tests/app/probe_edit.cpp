// Shows "Edit Names as Text..." over the real window for a look at it: a few files of a temporary folder
// listed (one with a control character in its name), one line edited to a name another line takes too, and
// one emptied. The program ends after the given number of seconds; with a file name, the dialog is drawn
// into that PNG once its plan is shown.
//
//   velmora_probe_edit <seconds> [picture.png]

#include "app/EditNamesDialog.h"
#include "app/Form1.h"

#include "WindowFixture.h"
#include "testsupport/TestFiles.h"

#include <QAction>
#include <QApplication>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextCursor>
#include <QTimer>

int main(int argc, char **argv)
{
    TestFiles::isolateSettings();
    QApplication app(argc, argv);
    const int seconds = app.arguments().value(1, QStringLiteral("5")).toInt();
    const QString picture = app.arguments().value(2);

    QTemporaryDir photos;
    const QString folder = photos.path() + QStringLiteral("/Holiday Photos");
    QStringList paths;
    for (const QString &name : {QStringLiteral("IMG 0001 beach.jpg"), QStringLiteral("IMG 0002 beach.jpg"),
             QStringLiteral("IMG 0003 dinner.jpg"), QStringLiteral("IMG 0004\ttab.jpg"),
             QStringLiteral("IMG 0005 boat.jpg"), QStringLiteral("IMG 0006 sunset.jpg")})
        paths << TestFiles::write(folder + u'/' + name, "picture");

    WindowFixture fixture;
    Form1 &window = fixture.start();
    window.show();
    window.Option2->setChecked(true);
    window.fileList().appendEntries(paths);
    QTimer::singleShot(seconds * 1000, &app, [] {
        if (QWidget *modal = QApplication::activeModalWidget())
            modal->close();
        QApplication::quit();
    });
    QTimer::singleShot(300, &window, [&] {
        QTimer::singleShot(0, &window, [&] {
            auto *dialog = qobject_cast<EditNamesDialog *>(QApplication::activeModalWidget());
            if (!dialog)
                return;
            // Line 1 edited, line 2 given line 1's new name, line 5 emptied.
            const auto replaceLine = [&](int line, const QString &text) {
                QTextCursor cursor(dialog->editor->document()->findBlockByNumber(line));
                cursor.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
                cursor.insertText(text);
            };
            replaceLine(0, QStringLiteral("2024 Beach 1.jpg"));
            replaceLine(1, QStringLiteral("2024 Beach 1.jpg"));
            replaceLine(2, QStringLiteral("2024 Dinner.jpg"));
            replaceLine(4, QString());
            if (picture.isEmpty())
                return;
            auto *poll = new QTimer(dialog);
            QObject::connect(poll, &QTimer::timeout, dialog, [dialog, poll, picture] {
                if (!dialog->start->isEnabled())
                    return;
                poll->stop();
                dialog->grab().save(picture);
            });
            poll->start(50);
        });
        window.EditNamesAction->trigger();
    });
    return app.exec();
}
