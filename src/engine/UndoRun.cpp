#include "engine/UndoRun.h"

#include "engine/RunJournal.h"
#include "platform/FileSystem.h"
#include "platform/Trash.h"

#include <QFile>
#include <QHash>

namespace UndoRun {

namespace {

// Everything a journal says about one entry of the run.
struct Step {
    int entry = 0;
    char kind = 0; // 'R' or 'C'
    QString source; // R: old path, C: the copied file
    QString target; // R: new path, C: the copy
    bool failed = false;
    bool trashAnnounced = false;
    QString trashPath; // where a replaced destination went
    FileSystem::Identity trashIdentity; // the file it went there as (device and inode; unknown in version 1)
    bool notKept = false; // no trash could take the replaced destination
    QString notKeptReason;
    bool putBack = false;
    bool written = false;
    FileSystem::Identity writtenIdentity;
};

QList<Step> stepsOf(const RunJournal::Journal &journal)
{
    QList<Step> steps;
    QHash<int, qsizetype> byEntry;
    auto stepFor = [&](int entry) -> Step & {
        const auto it = byEntry.constFind(entry);
        if (it != byEntry.cend())
            return steps[*it];
        byEntry.insert(entry, steps.size());
        steps.append(Step{});
        steps.last().entry = entry;
        return steps.last();
    };
    steps.reserve(journal.records.size());
    for (const RunJournal::Record &record : journal.records) {
        Step &step = stepFor(record.entry);
        switch (record.kind) {
        case 'R':
        case 'C':
            step.kind = record.kind;
            step.source = record.first;
            step.target = record.second;
            break;
        case 'T':
            step.trashAnnounced = true;
            break;
        case 'X':
            step.trashPath = record.second;
            step.trashIdentity = record.identity;
            break;
        case 'N':
            step.notKept = true;
            step.notKeptReason = record.second;
            break;
        case 'W':
            step.written = true;
            step.writtenIdentity = record.written;
            break;
        case 'P':
            step.putBack = true;
            break;
        case 'F':
            step.failed = true;
            break;
        default:
            break;
        }
    }
    return steps;
}

// A step that changed something: a rename to the file's own name changed nothing, so it has nothing to
// restore and is no file restored.
bool counts(const Step &step)
{
    return step.kind != 0 && !step.failed && !(step.kind == 'R' && step.source == step.target);
}

class Undoer {
public:
    Result result;

    void rename(const Step &step)
    {
        const FileSystem::SystemStatus renamed = FileSystem::renameNoReplace(step.target, step.source);
        if (renamed.ok()) {
            ++result.restored;
            return;
        }
        const bool newNameThere = FileSystem::identity(step.target).exists;
        const bool oldNameThere = FileSystem::identity(step.source).exists;
        if (!newNameThere && oldNameThere)
            return; // the rename never happened: the run stopped before it, or it failed
        if (!newNameThere)
            notRestored(step.target, QStringLiteral("it is no longer there (renamed or deleted since the run)"));
        else if (oldNameThere)
            notRestored(step.target, QStringLiteral("its old name %1 is taken by another file").arg(step.source));
        else
            notRestored(step.target, renamed.description());
    }

    void copy(const Step &step)
    {
        bool restored = false;
        bool nameFree = true;
        if (step.written) {
            const FileSystem::Identity now = FileSystem::identity(step.target);
            if (FileSystem::sameFile(now, step.writtenIdentity)) {
                if (QFile::remove(step.target)) {
                    restored = true;
                } else {
                    nameFree = false;
                    notRestored(step.target, QStringLiteral("the copy cannot be removed"));
                }
            } else if (now.exists) {
                nameFree = false;
                notRestored(step.target, QStringLiteral("it has changed since the run, so it is left as it is"));
            }
        } else if (FileSystem::identity(step.target).exists) {
            nameFree = false;
        }

        if (!step.trashPath.isEmpty() && !step.putBack) {
            restored |= bringBack(step, nameFree);
        } else if (step.written && step.trashPath.isEmpty() && (step.notKept || step.trashAnnounced)) {
            // No trash took it, so the copy replaced it for good. (A version 1 journal tells this by a move
            // to the trash announced and no trash path after it.)
            notRestored(step.target,
                step.notKeptReason.isEmpty()
                    ? QStringLiteral("the file it replaced was not kept (no trash could take it)")
                    : QStringLiteral("the file it replaced was not kept (no trash could take it: %1)")
                          .arg(step.notKeptReason));
        }
        if (restored)
            ++result.restored;
    }

private:
    void notRestored(const QString &path, const QString &reason) { result.notRestored.append({path, reason}); }

    // The file a copy replaced comes back from the trash: only the entry the run made (its info file names
    // the copy's destination, and it is the file the run moved there), and only onto a free name.
    bool bringBack(const Step &step, bool nameFree)
    {
        switch (FileSystem::checkTrashEntry(step.trashPath, step.target, step.trashIdentity)) {
        case FileSystem::TrashEntry::Found:
            break;
        case FileSystem::TrashEntry::NotInTrash:
            // The journal may be damaged: nothing is taken from a place that is no trash.
            notRestored(step.target,
                QStringLiteral("the file it replaced is not where the journal says (%1)").arg(step.trashPath));
            return false;
        case FileSystem::TrashEntry::Missing:
        case FileSystem::TrashEntry::NoInfo:
            notRestored(step.target, QStringLiteral("the file it replaced is no longer in the trash"));
            return false;
        case FileSystem::TrashEntry::OtherPath:
        case FileSystem::TrashEntry::OtherFile:
            notRestored(step.target,
                QStringLiteral("the file it replaced is no longer in the trash: %1 is another file, so it stays there")
                    .arg(step.trashPath));
            return false;
        }
        if (!nameFree) {
            notRestored(step.target,
                QStringLiteral("the file it replaced stays in the trash (%1): its name is taken").arg(step.trashPath));
            return false;
        }
        const FileSystem::SystemStatus back = FileSystem::restoreFromTrash(step.trashPath, step.target);
        if (!back.ok()) {
            notRestored(step.target,
                QStringLiteral("the file it replaced cannot be brought back from the trash (%1): %2")
                    .arg(step.trashPath, back.description()));
        }
        return back.ok();
    }
};

} // namespace

Pending Find(const QString &journalFolder)
{
    Pending pending;
    pending.journal = RunJournal::NewestUndoable(journalFolder.isEmpty() ? RunJournal::Folder() : journalFolder);
    if (pending.journal.isEmpty())
        return pending;
    const std::optional<RunJournal::Journal> journal = RunJournal::Read(pending.journal);
    if (!journal)
        return pending; // damaged: nothing in it can be undone
    pending.complete = journal->complete;
    for (const Step &step : stepsOf(*journal))
        pending.files += counts(step);
    return pending;
}

Result Undo(const QString &path)
{
    Undoer undoer;
    if (const std::optional<RunJournal::Journal> journal = RunJournal::Read(path)) {
        const QList<Step> steps = stepsOf(*journal);
        for (auto it = steps.crbegin(); it != steps.crend(); ++it) {
            if (!counts(*it))
                continue;
            if (it->kind == 'R')
                undoer.rename(*it);
            else
                undoer.copy(*it);
        }
    }
    undoer.result.marked = RunJournal::MarkUndone(path);
    return undoer.result;
}

QString NotRestoredText(const QList<NotRestored> &notRestored)
{
    QStringList lines;
    for (const NotRestored &n : notRestored)
        lines << n.path + QStringLiteral(": ") + n.reason;
    return lines.join(u'\n');
}

} // namespace UndoRun
