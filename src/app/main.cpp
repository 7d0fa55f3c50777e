#include "app/Form1.h"
#include "app/TerminationHandling.h"
#include "platform/QtDialogs.h"

#include <QApplication>
#include <QScreen>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QtDialogs dialogs;
    Form1 window(dialogs, QCoreApplication::applicationDirPath());
    dialogs.setOwner(&window);
    EndOnTerminationSignals(window);
    window.Form_Load();
    // Centred on the screen when first shown.
    if (const QScreen *screen = window.screen())
        window.move(screen->availableGeometry().center() - window.rect().center());
    window.show();
    return app.exec();
}
