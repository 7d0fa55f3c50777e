// The program's window as main() sets it up (the real message boxes, the termination signals handled),
// offscreen, with a copy run started at once, for the tests that send the program a signal.
//
//   velmora_probe_window <output-folder> <path>...
//
// Copies every path, with "Remove All Spaces in Filename", into the output folder. Runs until the window
// is closed, as the program does, and returns what the program returns; 14 for bad arguments. Each message
// box, as it is shown, gives a line "box: <text>" on standard output. Settings and journals go where the
// XDG folders of its environment say.

#include "app/Form1.h"
#include "app/TerminationHandling.h"
#include "platform/QtDialogs.h"

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>

namespace {

// Tells of every message box shown, without changing what the program does.
class BoxWatch final : public QObject {
protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Show) {
            if (const auto *box = qobject_cast<QMessageBox *>(watched)) {
                std::printf("box: %s\n", qPrintable(box->text()));
                std::fflush(stdout);
            }
        }
        return false;
    }
};

} // namespace

int main(int argc, char **argv)
{
    if (argc < 3)
        return 14;
    QApplication app(argc, argv);
    BoxWatch boxes;
    app.installEventFilter(&boxes);
    QTemporaryDir programFolder;
    QtDialogs dialogs;
    Form1 window(dialogs, programFolder.path());
    dialogs.setOwner(&window);
    EndOnTerminationSignals(window);
    window.Form_Load();
    window.Combo1->setCurrentText(QStringLiteral("Remove All Spaces in Filename"));
    window.Option1->setChecked(true);
    window.Text1->setText(QFile::decodeName(argv[1]));
    for (int i = 2; i < argc; ++i)
        window.fileList().AppendEntry(QFile::decodeName(argv[i]));
    window.show();
    QTimer::singleShot(0, window.PushButton2, &QPushButton::click);
    return app.exec();
}
