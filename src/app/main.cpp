#include "app/Form1.h"
#include "app/StartPaths.h"
#include "app/TerminationHandling.h"
#include "cli/CommandLine.h"
#include "cli/ConsoleCommand.h"
#include "platform/FontConfigurationLoad.h"
#include "platform/QtDialogs.h"
#include "support/ProgramFiles.h"

#include <QApplication>
#include <QScreen>

int main(int argc, char *argv[])
{
    if (Cli::IsConsoleCommand(Cli::ArgumentBytes(argc, argv)))
        return Cli::RunConsole(argc, argv);

    // The font configuration loads on a second core while the toolkit starts.
    FontConfigurationLoad fonts;
    QApplication app(argc, argv);
    // Ties the window to the desktop entry, its name and its icon.
    QGuiApplication::setDesktopFileName(QStringLiteral(VELMORA_APP_ID));
    // What the toolkit leaves of the arguments: the paths to open, and --extension.
    const Cli::Reading arguments = Cli::ReadArguments(Cli::ArgumentBytes(argc, argv));
    if (arguments.exitStatus)
        return *arguments.exitStatus;

    QtDialogs dialogs;
    fonts.wait();
    Form1 window(dialogs, ProgramFiles::folderFor(QCoreApplication::applicationDirPath()));
    dialogs.setOwner(&window);
    EndOnTerminationSignals(window);
    window.Form_Load();
    // Centred on the screen when first shown.
    if (const QScreen *screen = window.screen())
        window.move(screen->availableGeometry().center() - window.rect().center());
    window.show();
    AddStartPaths(window, arguments.request);
    return app.exec();
}
