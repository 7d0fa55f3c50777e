#include "app/Form1.h"
#include "app/StartPaths.h"
#include "cli/CommandLine.h"
#include "cli/ConsoleCommand.h"
#include "platform/QtDialogs.h"

#include <QApplication>
#include <QScreen>

int main(int argc, char *argv[])
{
    if (Cli::IsConsoleCommand(Cli::ArgumentBytes(argc, argv)))
        return Cli::RunConsole(argc, argv);

    QApplication app(argc, argv);
    // What the toolkit leaves of the arguments: the paths to open, and --extension.
    const Cli::Reading arguments = Cli::ReadArguments(Cli::ArgumentBytes(argc, argv));
    if (arguments.exitStatus)
        return *arguments.exitStatus;

    QtDialogs dialogs;
    Form1 window(dialogs, QCoreApplication::applicationDirPath());
    dialogs.setOwner(&window);
    window.Form_Load();
    // Centred on the screen when first shown.
    if (const QScreen *screen = window.screen())
        window.move(screen->availableGeometry().center() - window.rect().center());
    window.show();
    AddStartPaths(window, arguments.request);
    return app.exec();
}
