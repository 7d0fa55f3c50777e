#include "engine/ShorteningRun.h"

#include "engine/CopyFailures.h"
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

namespace {

// Tells the run's listeners (the journal, the presenter of its messages, the command line's report) of
// each file operation and of what became of each entry, and moves a file that a copy replaces to the
// trash first while a journal can bring it back.
class FileSteps {
public:
    FileSteps(RunJournal::Writer *journal, RunListener *listener, RunListener *presenter) : m_journal(journal)
    {
        for (RunListener *l : {static_cast<RunListener *>(journal), listener, presenter}) {
            if (l)
                m_listeners.append(l);
        }
    }
    // A run that stops early (the window closed) still closes its journal, without a word.
    ~FileSteps()
    {
        if (m_ended)
            return;
        for (RunListener *l : m_listeners) {
            if (l == m_journal)
                m_journal->stopped();
            else
                l->finished();
        }
    }
    FileSteps(const FileSteps &) = delete;
    FileSteps &operator=(const FileSteps &) = delete;

    // The run takes up the entry at list position `entry`. The one before it, when nothing was told of
    // it yet, was left alone by a failure (or by a window in neither mode): see settle().
    void startEntry(int entry, const QString &path)
    {
        settle();
        m_entry = entry;
        m_path = path;
        m_settled = false;
    }

    // The run got to its end: the journal is closed and synced, while `whileSyncing` keeps the window
    // answering.
    void end(const std::function<void()> &whileSyncing)
    {
        settle();
        m_ended = true;
        for (RunListener *l : m_listeners) {
            if (l == m_journal)
                m_journal->finish(whileSyncing);
            else
                l->finished();
        }
        checkJournal();
    }

    // Reports a journal that cannot be written, once, and goes on without it.
    void checkJournal()
    {
        if (!m_journal || m_journal->ok() || m_journalReported)
            return;
        m_journalReported = true;
        m_listeners.removeAll(m_journal);
        const QString why = m_journal->error();
        for (RunListener *l : m_listeners)
            l->journalUnavailable(why);
    }

    void passedOver(int entry, const QString &path, PassedOver why)
    {
        m_settled = true;
        for (RunListener *l : m_listeners)
            l->passedOver(entry, path, why);
    }
    void cannotShorten(int entry, const QString &path)
    {
        m_settled = true;
        for (RunListener *l : m_listeners)
            l->cannotShorten(entry, path);
    }
    void refused(int entry, const QString &path, const QString &why)
    {
        m_settled = true;
        for (RunListener *l : m_listeners)
            l->refused(entry, path, why);
    }
    // A failure the run's guard caught at `statement`; when it is the failure of the rename just told
    // through done(), it names that rename.
    void failed(int statement, const QString &description)
    {
        RunFailure failure{statement, description, std::move(m_failedOperation)};
        m_failedOperation.reset();
        for (RunListener *l : m_listeners)
            l->failed(failure);
    }
    void copiesFailed(const CopyFailures &failures)
    {
        if (failures.isEmpty())
            return;
        for (RunListener *l : m_listeners)
            l->copiesFailed(failures);
    }
    void completed()
    {
        for (RunListener *l : m_listeners)
            l->completed();
    }

    // True when the file has its new name. mayHaveGone: the file was found by reading its folder a
    // while ago, so a failure is first checked against the file as it is now. file, folder: the file's
    // identity and its folder's, as far as the run knows them (for the journal).
    // heldFolder: when given, the folder both from and to are in, held open (see HeldFolder), with the
    // two names in it.
    bool rename(int entry, const QString &from, const QString &to, bool mayHaveGone, const FileSystem::Identity &file,
        const FileSystem::Identity &folder, FileSystem::OpenFolder *heldFolder = nullptr, QStringView fromName = {},
        QStringView toName = {})
    {
        // A held folder is the very folder the rename happens in.
        const FileOperation operation{
            FileOperation::Kind::Rename, entry, from, to, file, heldFolder ? heldFolder->identity() : folder};
        announce(operation);
        try {
            if (heldFolder)
                Main::RenameFile(*heldFolder, fromName, toName);
            else
                Main::RenameFile(from, to);
        } catch (const Failure &failure) {
            if (mayHaveGone && !PlainFileTest::testStatus(from)) {
                finish(operation, OperationOutcome{false, failure.description(), {}, true});
                passedOver(entry, from, PassedOver::Vanished);
                return false;
            }
            finish(operation, OperationOutcome{false, failure.description(), {}});
            // The failure goes on to the run's error report, which names this rename.
            m_failedOperation = operation;
            throw;
        }
        finish(operation, OperationOutcome{true, QString(), {}});
        return true;
    }

    Main::CopyOutcome copy(int entry, const QString &source, const QString &destination)
    {
        // Only a file is copied; anything else is passed over without a word, and is no operation.
        Main::CopyOutcome outcome;
        if (!AddFolder::IsOpenableFile(Main::NormalizePath(source))) {
            Main::SafeCopyFile(source, destination, &outcome);
            passedOver(entry, source, whyNotCopied(source));
            return outcome;
        }
        const FileOperation operation{FileOperation::Kind::Copy, entry, source, destination};
        QString trashPath;
        std::optional<FileSystem::KeptAttributes> kept;
        if (journalWorks() && FileSystem::identity(destination).exists
            && CopyRefusal(Main::NormalizePath(source), destination).isEmpty()) {
            for (RunListener *l : m_listeners)
                l->aboutToTrash(operation);
            checkJournal();
            // Without a journal nothing could bring the file back: the copy replaces it as it always has.
            if (journalWorks()) {
                // Taken before the move: the copy then lands on a free name, and is to look like the old file.
                kept = FileSystem::keptAttributes(destination);
                const FileSystem::TrashOutcome trashed = FileSystem::moveToTrash(destination);
                if (trashed.ok()) {
                    trashPath = trashed.trashPath;
                    for (RunListener *l : m_listeners)
                        l->trashed(operation, trashPath, trashed.identity);
                } else {
                    // Told (and journaled) before the copy replaces the file for good.
                    for (RunListener *l : m_listeners)
                        l->notKept(operation, trashed.failure);
                    checkJournal();
                }
            }
        }
        announce(operation);
        Main::SafeCopyFile(source, destination, &outcome, true, kept ? &*kept : nullptr);
        const bool written = outcome.kind == Main::CopyOutcome::Copied;
        OperationOutcome result{written, outcome.reason, written ? outcome.written : FileSystem::Identity()};
        result.unchanged = outcome.sameFile;
        // Skipped without being the same file: the source went between the test above and the copy.
        result.vanished = outcome.kind == Main::CopyOutcome::Skipped && !outcome.sameFile;
        finish(operation, result);
        if (!written && !trashPath.isEmpty()) {
            // The copy failed after the old file made room for it: it comes back.
            const bool back = FileSystem::restoreFromTrash(trashPath, destination).ok();
            for (RunListener *l : m_listeners)
                l->putBack(operation, back);
        }
        if (result.vanished)
            passedOver(entry, source, PassedOver::Vanished);
        return outcome;
    }

    // Why a rename-mode entry is no plain file: the run's test said no, so its status tells which.
    static PassedOver whyNotRenamed(const QString &name, const QString &path)
    {
        const int attributes = FileSystem::attributes(path);
        if (attributes == -1)
            return PassedOver::Missing;
        if (FileSystem::isHiddenName(name) || (attributes & (FileSystem::Hidden | FileSystem::System)))
            return PassedOver::Hidden;
        if (attributes & FileSystem::Directory)
            return PassedOver::Folder;
        // A plain file now, which was not there when the run tested it.
        return PassedOver::Missing;
    }

private:
    static PassedOver whyNotCopied(const QString &source)
    {
        const int attributes = FileSystem::attributes(Main::NormalizePath(source));
        if (attributes == -1)
            return PassedOver::Missing;
        return attributes & FileSystem::Directory ? PassedOver::Folder : PassedOver::NotAFile;
    }

    // The entry taken up last, when nothing was told of it, was left alone.
    void settle()
    {
        if (m_entry == 0 || m_settled)
            return;
        passedOver(m_entry, m_path, PassedOver::Abandoned);
    }

    bool journalWorks() const { return m_journal && m_journal->ok(); }
    void announce(const FileOperation &operation)
    {
        m_failedOperation.reset();
        for (RunListener *l : m_listeners)
            l->aboutTo(operation);
        checkJournal();
    }
    void finish(const FileOperation &operation, const OperationOutcome &outcome)
    {
        if (!outcome.vanished)
            m_settled = true;
        for (RunListener *l : m_listeners)
            l->done(operation, outcome);
    }

    RunJournal::Writer *m_journal;
    QList<RunListener *> m_listeners;
    bool m_journalReported = false;
    bool m_ended = false;
    int m_entry = 0; // the entry taken up last, from 1; 0 before the first
    QString m_path;
    bool m_settled = true;
    std::optional<FileOperation> m_failedOperation;
};

// The folder whose files the run is renaming, held open from the few-th of its files in a row on: a run
// mostly takes a folder's files one after another, and renaming in a held folder spares the system
// walking the folder's path for every file. Opening it costs about what a few of those walks do, so a
// folder that comes up for a file or two is never held.
class HeldFolder {
public:
    // The held folder for a rename of a file in `folder` to a name in the same folder, or null.
    FileSystem::OpenFolder *forRename(const QString &folder)
    {
        if (folder != m_path) {
            m_path = folder;
            m_inARow = 0;
            m_open.reset();
        }
        if (++m_inARow == HeldFrom)
            m_open = std::make_unique<FileSystem::OpenFolder>(folder);
        return m_open && m_open->isOpen() ? m_open.get() : nullptr;
    }

private:
    static constexpr int HeldFrom = 4;
    QString m_path;
    int m_inARow = 0;
    std::unique_ptr<FileSystem::OpenFolder> m_open;
};

} // namespace

QString UndoUnavailableText(const QString &why)
{
    return QStringLiteral("Undo is not available for this run: its journal cannot be written (%1).").arg(why);
}

void PushButton2_Click(WindowPort &window, FileList &list, Dialogs &dialogs)
{
    if (const std::optional<RunParameters> answers = AskForShortening(window, list, dialogs))
        RunShortening(window, list, dialogs, *answers);
}

namespace {

// Set while "Start Shortening" asks or runs, so a second press does nothing.
struct RunFlag {
    WindowPort &window;
    explicit RunFlag(WindowPort &w) : window(w) { window.setRunInProgress(true); }
    ~RunFlag() { window.setRunInProgress(false); }
    RunFlag(const RunFlag &) = delete;
    RunFlag &operator=(const RunFlag &) = delete;
};

QString runLocation()
{
    return LocationText(QStringLiteral("Form1"), QStringLiteral("PushButton2_Click"));
}

} // namespace

bool CheckBeforeRun(WindowPort &window, const FileList &list, Dialogs &dialogs)
{
    if (window.runInProgress())
        return false;
    Guard guard(dialogs, runLocation());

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
    Guard guard(dialogs, runLocation());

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
    Guard guard(dialogs, runLocation());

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
    RunMessages messages(dialogs, runLocation());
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
