/*
 * Takes the "Start Shortening" command from the window to a run: PushButton2_Click calls
 * AskForShortening, which calls CheckBeforeRun and then asks the shown operation's questions, and
 * only with answers goes on to RunShortening. RunShortening hands the answers, options and list to
 * a RenameJob, which does the run.
 */
#include "engine/ShorteningRun.h"

#include "engine/FileSteps.h"
#include "engine/OperationCatalogue.h"
#include "engine/RenameJob.h"
#include "engine/RunChoices.h"
#include "engine/RunSession.h"
#include "filelist/FileList.h"
#include "support/ErrorReport.h"
#include "support/Main.h"
#include "support/WindowPort.h"

QString UndoUnavailableText(const QString &why)
{
    return QStringLiteral("Undo is not available for this run: its journal cannot be written (%1).").arg(why);
}

using namespace RunSteps;

void PushButton2_Click(WindowPort &window, FileList &list, Dialogs &dialogs)
{
    // An empty optional means a check ended the run, or a run was already in progress, so nothing
    // runs.
    if (const std::optional<RunParameters> answers = AskForShortening(window, list, dialogs))
        RunShortening(window, list, dialogs, *answers);
}

bool CheckBeforeRun(WindowPort &window, const FileList &list, Dialogs &dialogs)
{
    if (window.runInProgress())
        return false;
    Guard guard(dialogs, RunLocation());

    if (guard.test(100, [&] { return list.count() == 0; })) {
        guard.run(266, [&] { dialogs.message(QStringLiteral("No files added.")); });
        return false;
    }
    // In rename mode each file stays in its own folder, so the output folder only has to exist for
    // copy mode.
    if (guard.test(102, [&] { return !(Main::IsFolder(window.outputFolderText()) || window.renameMode()); })) {
        guard.run(
            264, [&] { dialogs.message(QStringLiteral("Folder does not exist. Please select another folder.")); });
        return false;
    }
    return true;
}

std::optional<RunParameters> AskForShortening(WindowPort &window, const FileList &list, Dialogs &dialogs)
{
    if (!CheckBeforeRun(window, list, dialogs))
        return std::nullopt;
    Guard guard(dialogs, RunLocation());

    // Sets the run flag while the questions are open, so a second command does nothing meanwhile;
    // it is cleared when this function returns.
    const RunFlag runFlag(window);
    RunParameters parameters;
    guard.run(104, [&] { parameters = AskRunParameters(dialogs, window.shownOperationText()); });
    return parameters;
}

void RunShortening(WindowPort &window, const FileList &list, Dialogs &dialogs, const RunParameters &parameters,
    const RunOptions &options)
{
    RenameJob job(window, dialogs, parameters);
    job.setOptions(options);
    job.run(list, options.names);
}
