#include "engine/RenameJob.h"

#include "engine/CopyFailures.h"
#include "engine/FileSteps.h"
#include "engine/NameSource.h"
#include "engine/PlainFileTest.h"
#include "engine/PlanApply.h"
#include "engine/RunJournal.h"
#include "engine/RunListener.h"
#include "engine/RunMessages.h"
#include "engine/RunSession.h"
#include "filelist/FileList.h"
#include "platform/FileSystem.h"
#include "platform/PathParts.h"
#include "support/ErrorReport.h"
#include "support/Main.h"
#include "support/RunControl.h"
#include "support/WindowPort.h"

#include <memory>
#include <optional>

using namespace RunSteps;

// What every run holds from its start to its end: the guard, the frame every command that changes files
// runs in (the run flag, the busy pointer, the stop: RunSession, which an undo holds too), the journal, the
// window's messages and the file steps that tell the listeners. Declared in the order they are taken up, so
// a run that stops early lets them go in the reverse order.
class RenameJob::Session {
public:
    Session(RenameJob &job, bool listCannotShorten)
        : guard(job.m_dialogs, RunLocation()), frame(job.m_control), m_control(job.m_control)
    {
        if (job.m_options.journal) {
            journal.emplace();
            RunChoices choices = job.m_choices;
            choices.operationText = job.m_operationText;
            journal->open(RunJournal::Header{QDateTime::currentDateTimeUtc(), choices, job.m_answers},
                job.m_options.journalFolder.isEmpty() ? RunJournal::Folder() : job.m_options.journalFolder);
        }
        messages.emplace(job.m_dialogs, RunLocation());
        messages->setListCannotShorten(listCannotShorten);
        steps.emplace(journal ? &*journal : nullptr, job.m_options.listener,
            job.m_options.presenter ? job.m_options.presenter : &*messages);
        // The failures are told as the run's events; the presenter shows the error report.
        guard.handFailuresTo(
            [this](int statement, const QString &description) { steps->failed(statement, description); });
    }

    // The run got to its end: the journal is closed and synced, and, unless the control closed meanwhile,
    // the progress is reset, the pointer put back, the copies that failed told, then the end.
    void end(const CopyFailures &copyFailures)
    {
        steps->end([&] { m_control.yieldToEvents(); });
        // A window closed during the last file or the journal's syncing (by its user, or by a termination
        // signal that came meanwhile and is handed on now) ends the run as one closed earlier does.
        if (!frame.end())
            return;
        guard.run(256, [&] { frame.restorePointer(); });
        guard.run(258, [&] { m_control.setProgressValue(0); });
        guard.run(260, [&] { m_control.setProgressText(QStringLiteral("Progress Bar")); });
        guard.run(261, [&] { steps->copiesFailed(copyFailures); });
        guard.run(262, [&] { steps->completed(); });
    }

    Guard guard;
    RunSession frame;
    std::optional<RunJournal::Writer> journal;
    std::optional<RunMessages> messages;
    std::optional<FileSteps> steps;

private:
    RunControl &m_control;
};

RenameJob::RenameJob(RunControl &control, Dialogs &dialogs, RunChoices choices, RunParameters answers)
    : m_control(control), m_dialogs(dialogs), m_choices(std::move(choices)), m_answers(std::move(answers)),
      m_operationText(m_choices.operationText)
{
}

RenameJob::RenameJob(WindowPort &window, Dialogs &dialogs, RunParameters answers)
    : RenameJob(window, dialogs, ChoicesOf(window), std::move(answers))
{
    m_window = &window;
}

void RenameJob::setOptions(const RunOptions &options)
{
    m_options = options;
    if (!options.operationText.isEmpty())
        m_operationText = options.operationText;
}

void RenameJob::run(const FileList &list, NameSource *names)
{
    runEntries(list, names, false);
}

void RenameJob::apply(const FileList &list, const QList<PlanItem> &plan)
{
    if (m_choices.save != SaveOption::Rename) {
        // Copies have no order to keep: the window's run makes them, with the plan's names.
        const std::unique_ptr<NameSource> names = PlanNames(plan);
        runEntries(list, names.get(), true);
        return;
    }
    if (m_control.runInProgress())
        return;
    Session session(*this, true);
    session.guard.run(132, [&] { session.frame.showBusyPointer(); });
    if (!ApplyInOrder(m_control, session.guard, *session.steps, plan))
        return;
    session.end(CopyFailures());
}

void RenameJob::runEntries(const FileList &list, NameSource *names, bool listCannotShorten)
{
    if (m_control.runInProgress())
        return;
    Session session(*this, listCannotShorten);
    Guard &guard = session.guard;
    FileSteps &steps = *session.steps;

    // Nothing removes entries while a run is in progress, so positions 1 to n stay valid.
    const int n = list.count();
    PlainFileTest plainFiles;
    HeldFolder heldFolder;
    CopyFailures copyFailures; // told once the run is over, before "Done."
    for (int i = 1; i <= n; ++i) {
        QString path;
        guard.run(124, [&] { path = list.textAt(i); });
        steps.startEntry(i, path);
        guard.run(126, [&] { m_control.setProgressValue(double(i) / double(list.count()) * 100.0); });
        guard.run(
            128, [&] { m_control.setProgressText(QStringLiteral("Processing: ") + Main::FileNameFromPath(path)); });
        guard.run(130, [&] { m_control.yieldToEvents(); });
        if (session.frame.closing())
            return;
        // The choices are read after the turn: even the first entry gets those the user changed during it.
        if (m_window)
            m_choices = ChoicesOf(*m_window);
        guard.run(132, [&] { session.frame.showBusyPointer(); });

        QString folder;
        QString name;
        // Every piece before the last, each with its separator, is the text up to the last separator.
        guard.run(136, [&] {
            const PathParts parts(path);
            folder = parts.folder().toString();
            name = parts.name().toString();
        });

        QString newName;
        if (names) {
            NewName given;
            guard.run(134, [&] { given = names->next(i, path); });
            if (!given.refusal.isEmpty()) {
                steps.refused(i, path, given.refusal);
                continue;
            }
            newName = std::move(given.name);
        } else if (const CatalogueEntry *operation = SelectOperation(m_choices.operationText)) {
            guard.run(operation->statement, [&] { newName = operation->apply(name, m_answers, m_choices.matchCase); });
        }

        // Only ordinary spaces count as nothing; a name of no-break spaces is a name.
        if (guard.test(238, [&] { return Main::IsOnlySpaces(newName); })) {
            guard.run(252, [&] { steps.cannotShorten(i, path); });
            continue;
        }
        if (guard.test(240, [&] { return m_choices.save == SaveOption::Copy; })) {
            guard.run(242, [&] {
                const Main::CopyOutcome outcome
                    = steps.copy(i, path, Main::NormalizePath(m_choices.outputFolder + QLatin1Char('/') + newName));
                if (outcome.kind == Main::CopyOutcome::Failed)
                    copyFailures.note(path, outcome.reason);
            });
        } else if (guard.test(244, [&] { return m_choices.save == SaveOption::Rename; })) {
            QString target;
            guard.run(246, [&] { target = folder + newName; });
            if (guard.test(248, [&] { return plainFiles.test(folder, name, path); })) {
                guard.run(250, [&] {
                    // A new name holding a separator leads out of the folder: that rename goes by path, and
                    // no one folder is the folder it is renamed in.
                    const PathParts newParts(newName);
                    const bool inFolder = !newParts.hasFolder() && !newParts.isDotEntry();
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
    session.end(copyFailures);
}
