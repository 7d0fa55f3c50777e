#include "cli/ConsoleCommand.h"

#include "cli/AddPaths.h"
#include "cli/CommandLine.h"
#include "cli/ConsoleControl.h"
#include "cli/ConsoleDialogs.h"
#include "cli/ConsoleRun.h"
#include "cli/ConsoleText.h"
#include "cli/EditNames.h"
#include "cli/ShowData.h"
#include "filelist/FileList.h"
#include "platform/TerminationSignals.h"

#include <QCoreApplication>

#include <cstdio>

namespace Cli {

namespace {

// The scan leaves out names that are not UTF-8 (no text names them): each is told, then how many.
void ReportLeftOut(const ConsoleControl &control, std::FILE *err)
{
    const qsizetype files = control.filesLeftOut().size();
    const qsizetype folders = control.foldersLeftOut().size();
    if (files == 0 && folders == 0)
        return;
    for (const QByteArray &path : control.filesLeftOut())
        WriteLine(err, QStringLiteral("velmora: '%1' left out: its name is not valid UTF-8").arg(PrintableBytes(path)));
    for (const QByteArray &path : control.foldersLeftOut())
        WriteLine(err,
            QStringLiteral("velmora: '%1' left out with everything in it: its name is not valid UTF-8")
                .arg(PrintableBytes(path)));
    QStringList parts;
    if (files)
        parts << (files == 1 ? QStringLiteral("1 file") : QStringLiteral("%1 files").arg(files));
    if (folders)
        parts << (folders == 1 ? QStringLiteral("1 folder") : QStringLiteral("%1 folders").arg(folders));
    WriteLine(err,
        QStringLiteral("velmora: left out of the scan: %1, whose names are not valid UTF-8")
            .arg(parts.join(QStringLiteral(" and "))));
}

} // namespace

int RunConsole(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const Reading reading = ReadArguments(ArgumentBytes(argc, argv));
    if (reading.exitStatus)
        return *reading.exitStatus;
    const Request &request = reading.request;

    if (request.mode == Mode::ShowData)
        return ShowFileData(request.paths, stdout, stderr);
    if (request.mode == Mode::Window) {
        WriteLine(stderr, QStringLiteral("velmora: nothing to do; try 'velmora --help'"));
        return ExitUsage;
    }

    // SIGTERM, SIGINT and SIGHUP stop the command as closing the window stops the window's: the scan, the
    // run or the undo stops before its next file (the copy in progress is completed, or removed by a
    // second signal) and the journal is closed; the summary is printed and the program then ends by the
    // signal.
    ConsoleControl control;
    QObject signalContext;
    TerminationSignals::install(&signalContext, [&control](int signal) { control.stop(signal); });
    const auto endIfStopped = [&control] {
        TerminationSignals::deliverPending();
        if (control.isClosing()) {
            std::fflush(stdout);
            std::fflush(stderr);
            TerminationSignals::endAsSignalled(control.stoppedBy());
        }
    };

    if (request.mode == Mode::Undo) {
        const int status = UndoLastRun(control, stdout, stderr);
        endIfStopped();
        return status;
    }

    // The folder scan's own reports (a folder it cannot walk) are messages on standard error.
    ConsoleDialogs dialogs;
    FileList list;
    AddPaths(list, request.paths, request.pattern, control);
    ReportLeftOut(control, stderr);
    int status = ExitSuccess;
    if (request.mode == Mode::Edit) {
        if (!control.isClosing())
            status = EditNames(request, list, control, stdout, stderr);
    } else if (request.mode != Mode::DryRun)
        status = ApplyToFiles(request, list, control, stdout, stderr);
    else if (!control.isClosing()) // a plan of part of the list would mislead
        status = PrintPlan(request, list, control, stdout, stderr);
    endIfStopped();
    return status;
}

} // namespace Cli
