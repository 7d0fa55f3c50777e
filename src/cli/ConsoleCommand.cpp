#include "cli/ConsoleCommand.h"

#include "cli/AddPaths.h"
#include "cli/CommandLine.h"
#include "cli/ConsoleDialogs.h"
#include "cli/ConsoleRun.h"
#include "cli/ConsoleText.h"
#include "cli/ConsoleWindow.h"
#include "filelist/FileList.h"

#include <QCoreApplication>

namespace Cli {

int RunConsole(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const Reading reading = ReadArguments(ArgumentBytes(argc, argv));
    if (reading.exitStatus)
        return *reading.exitStatus;
    const Request &request = reading.request;

    if (request.mode == Mode::Undo)
        return UndoLastRun(stdout, stderr);
    if (request.mode == Mode::Window) {
        WriteLine(stderr, QStringLiteral("velmora: nothing to do; try 'velmora --help'"));
        return ExitUsage;
    }

    // The folder scan's own reports (a folder it cannot walk) are messages on standard error.
    ConsoleWindow window(request.entry->text, request.matchCase, request.copyFolder);
    ConsoleDialogs dialogs;
    FileList list;
    AddPaths(list, request.paths, request.pattern, window, dialogs);
    return request.mode == Mode::DryRun ? PrintPlan(request, list, stdout, stderr)
                                        : ApplyToFiles(request, list, stdout, stderr);
}

} // namespace Cli
