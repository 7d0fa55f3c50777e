#include "engine/ShorteningRun.h"

#include "engine/CopyFailures.h"
#include "engine/FileSteps.h"
#include "engine/NameSource.h"
#include "engine/OperationCatalogue.h"
#include "engine/PlainFileTest.h"
#include "engine/RunChoices.h"
#include "engine/RunJournal.h"
#include "engine/RunListener.h"
#include "engine/RunMessages.h"
#include "engine/RunPlan.h"
#include "filelist/FileList.h"
#include "platform/FileCopy.h"
#include "platform/FileSystem.h"
#include "platform/TerminationSignals.h"
#include "platform/Trash.h"
#include "support/AddFolderFiles.h"
#include "support/BusyPointer.h"
#include "support/ErrorReport.h"
#include "support/Main.h"
#include "support/WindowPort.h"

#include <functional>
#include <memory>

QString UndoUnavailableText(const QString &why)
{
    return QStringLiteral("Undo is not available for this run: its journal cannot be written (%1).").arg(why);
}

using namespace RunSteps;

void PushButton2_Click(WindowPort &window, FileList &list, Dialogs &dialogs)
{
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

    const RunFlag runFlag(window);
    RunParameters parameters;
    guard.run(104, [&] { parameters = AskRunParameters(dialogs, window.shownOperationText()); });
    return parameters;
}

void RunShortening(WindowPort &window, const FileList &list, Dialogs &dialogs, const RunParameters &parameters,
    const RunOptions &options)
{
    if (window.runInProgress())
        return;
    Guard guard(dialogs, RunLocation());

    // A run started while a folder scan yields must leave the scan's busy pointer in place.
    BusyPointer busy(window, BusyPointer::Later);
    const RunFlag runFlag(window);

    std::optional<RunJournal::Writer> journal;
    if (options.journal) {
        journal.emplace();
        RunChoices choices = ChoicesOf(window);
        if (options.names)
            choices.operationText = options.operationText;
        journal->open(RunJournal::Header{QDateTime::currentDateTimeUtc(), choices, parameters},
            options.journalFolder.isEmpty() ? RunJournal::Folder() : options.journalFolder);
    }
    RunMessages messages(dialogs, RunLocation());
    FileSteps steps(journal ? &*journal : nullptr, options.listener, options.presenter ? options.presenter : &messages);
    // The failures are told as the run's events; the presenter shows the error report.
    guard.handFailuresTo([&](int statement, const QString &description) { steps.failed(statement, description); });

    // Nothing removes entries while a run is in progress, so positions 1 to n stay valid.
    const int n = list.count();
    PlainFileTest plainFiles;
    HeldFolder heldFolder;
    CopyFailures copyFailures; // told once the run is over, before "Done."
    for (int i = 1; i <= n; ++i) {
        QString path;
        guard.run(124, [&] { path = list.textAt(i); });
        steps.startEntry(i, path);
        guard.run(126, [&] { window.setProgressValue(double(i) / double(list.count()) * 100.0); });
        guard.run(128, [&] { window.setProgressText(QStringLiteral("Processing: ") + Main::FileNameFromPath(path)); });
        guard.run(130, [&] { window.yieldToEvents(); });
        if (window.isClosing())
            return;
        guard.run(132, [&] { busy.show(); });

        QString folder;
        QString name;
        // Every piece before the last, each with its separator, is the text up to the last separator.
        guard.run(136, [&] {
            const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
            folder = path.left(slash + 1);
            name = path.mid(slash + 1);
        });

        QString newName;
        if (options.names) {
            NewName given;
            guard.run(134, [&] { given = options.names->next(i, path); });
            if (!given.refusal.isEmpty()) {
                steps.refused(i, path, given.refusal);
                continue;
            }
            newName = std::move(given.name);
        } else if (const auto operation = SelectOperation(window.shownOperationText())) {
            guard.run(operation->statement, [&] { newName = operation->apply(name, parameters, window.matchCase()); });
        }

        // Only ordinary spaces count as nothing; a name of no-break spaces is a name.
        if (guard.test(238, [&] { return Main::IsOnlySpaces(newName); })) {
            guard.run(252, [&] { steps.cannotShorten(i, path); });
            continue;
        }
        if (guard.test(240, [&] { return window.copyMode(); })) {
            guard.run(242, [&] {
                const Main::CopyOutcome outcome
                    = steps.copy(i, path, Main::NormalizePath(window.outputFolderText() + QLatin1Char('/') + newName));
                if (outcome.kind == Main::CopyOutcome::Failed)
                    copyFailures.note(path, outcome.reason);
            });
        } else if (guard.test(244, [&] { return window.renameMode(); })) {
            QString target;
            guard.run(246, [&] { target = folder + newName; });
            if (guard.test(248, [&] { return plainFiles.test(folder, name, path); })) {
                guard.run(250, [&] {
                    // A new name holding a separator leads out of the folder: that rename goes by path, and
                    // no one folder is the folder it is renamed in.
                    const bool inFolder = !newName.contains(QLatin1Char('/')) && !FileSystem::isDotEntry(newName);
                    FileSystem::OpenFolder *held = inFolder ? heldFolder.forRename(folder) : nullptr;
                    if (steps.rename(i, path, target, plainFiles.lastAnsweredFromReading(), plainFiles.lastFile(),
                            inFolder ? plainFiles.lastFolder() : FileSystem::Identity(), held, name, newName))
                        plainFiles.renamed(folder, name, newName);
                });
            } else {
                steps.passedOver(i, path, FileSteps::whyNotRenamed(name, path));
            }
        }
    }

    steps.end([&] { window.yieldToEvents(); });
    // A window closed during the last file or the journal's syncing (by its user, or by a termination
    // signal that came meanwhile and is handed on now) ends the run as one closed earlier does: without a
    // message that would keep the program waiting for an answer.
    TerminationSignals::deliverPending();
    if (window.isClosing())
        return;
    guard.run(256, [&] { busy.restore(); });
    guard.run(258, [&] { window.setProgressValue(0); });
    guard.run(260, [&] { window.setProgressText(QStringLiteral("Progress Bar")); });
    guard.run(261, [&] { steps.copiesFailed(copyFailures); });
    guard.run(262, [&] { steps.completed(); });
}
