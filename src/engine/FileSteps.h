#pragma once

#include "engine/CopyFailures.h"
#include "engine/PlainFileTest.h"
#include "engine/RunJournal.h"
#include "engine/RunListener.h"
#include "engine/RunPlan.h"
#include "platform/FileCopy.h"
#include "platform/FileSystem.h"
#include "platform/Trash.h"
#include "support/AddFolderFiles.h"
#include "support/ErrorReport.h"
#include "support/Main.h"
#include "support/RunControl.h"

#include <functional>
#include <memory>
#include <optional>

// What the window's run and the order-safe apply of a plan share below the job: the file operations told
// to the run's listeners (the journal first) and the folder held open for renames. The run flag, the busy
// pointer and the stop, which an undo shares too, are the RunSession (engine/RunSession.h).
namespace RunSteps {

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
        QStringView toName = {}, bool partial = false)
    {
        // A held folder is the very folder the rename happens in.
        FileOperation operation{
            FileOperation::Kind::Rename, entry, from, to, file, heldFolder ? heldFolder->identity() : folder};
        operation.partial = partial;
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

    // Exchanges the files of two names (a step of the order-safe apply's cycles): the status of the
    // exchange, told through done() as well. Nothing is thrown: the caller decides what becomes of the
    // rest of the cycle. firstFile, secondFile: the files the names hold now; heldFolder, when given, is
    // the folder both names are in (firstName, secondName).
    FileSystem::SystemStatus exchange(int entry, int otherEntry, const QString &first, const QString &second,
        const FileSystem::Identity &firstFile, const FileSystem::Identity &secondFile,
        FileSystem::OpenFolder *heldFolder, QStringView firstName, QStringView secondName)
    {
        FileOperation operation{FileOperation::Kind::Exchange, entry, first, second, firstFile,
            heldFolder ? heldFolder->identity() : FileSystem::Identity()};
        operation.otherIdentity = secondFile;
        operation.otherEntry = otherEntry;
        operation.partial = true;
        announce(operation);
        const FileSystem::SystemStatus status
            = heldFolder ? heldFolder->exchange(firstName, secondName) : FileSystem::exchange(first, second);
        finish(operation, OperationOutcome{status.ok(), status.ok() ? QString() : status.description(), {}});
        return status;
    }

    // The entry reached its new path through the partial operations told before.
    void placed(int entry, const QString &from, const QString &to)
    {
        m_settled = true;
        for (RunListener *l : m_listeners)
            l->placed(entry, from, to);
    }

    // An entry told without a file operation of its own: a rename to its own name (unchanged), which the
    // window's run makes and the order-safe apply only tells.
    void unchanged(int entry, const QString &path, const FileSystem::Identity &file)
    {
        const FileOperation operation{FileOperation::Kind::Rename, entry, path, path, file, {}};
        announce(operation);
        finish(operation, OperationOutcome{true, QString(), {}});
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

inline QString RunLocation()
{
    return LocationText(QStringLiteral("Form1"), QStringLiteral("PushButton2_Click"));
}

} // namespace RunSteps
