#include "app/Form1.h"
#include "app/TerminationHandling.h"
#include "platform/QtDialogs.h"
#include "support/ProgramFiles.h"

#include <QApplication>
#include <QScreen>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    // Ties the window to the desktop entry, its name and its icon.
    QGuiApplication::setDesktopFileName(QStringLiteral(VELMORA_APP_ID));
    QtDialogs dialogs;
    Form1 window(dialogs, ProgramFiles::folderFor(QCoreApplication::applicationDirPath()));
    dialogs.setOwner(&window);
    EndOnTerminationSignals(window);
    window.Form_Load();
    // Centred on the screen when first shown.
    if (const QScreen *screen = window.screen())
        window.move(screen->availableGeometry().center() - window.rect().center());
    window.show();
    return app.exec();
}
