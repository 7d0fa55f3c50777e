#include "cli/ConsoleCommand.h"

#include "cli/AddPaths.h"
#include "cli/CommandLine.h"
#include "cli/ConsoleDialogs.h"
#include "cli/ConsoleText.h"
#include "cli/ConsoleWindow.h"
#include "filelist/FileList.h"

#include <QCoreApplication>

namespace Cli {

namespace {

int Apply(const Request &request, FileList &list, ConsoleWindow &window, ConsoleDialogs &dialogs)
{
    Q_UNUSED(request);
    Q_UNUSED(list);
    Q_UNUSED(window);
    Q_UNUSED(dialogs);
    return ExitSuccess;
}

} // namespace

int RunConsole(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const Reading reading = ReadArguments(ArgumentBytes(argc, argv));
    if (reading.exitStatus)
        return *reading.exitStatus;
    const Request &request = reading.request;

    ConsoleDialogs dialogs;
    if (request.mode == Mode::Undo)
        return ExitSuccess;
    if (request.mode == Mode::Window) {
        WriteLine(stderr, QStringLiteral("velmora: nothing to do; try 'velmora --help'"));
        return ExitUsage;
    }

    ConsoleWindow window(request.entry->text, request.matchCase, request.copyFolder);
    FileList list;
    AddPaths(list, request.paths, request.pattern, window, dialogs);
    return Apply(request, list, window, dialogs);
}

} // namespace Cli
