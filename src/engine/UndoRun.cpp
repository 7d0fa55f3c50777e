#include "engine/UndoRun.h"

#include "engine/RunJournal.h"
#include "platform/FileSystem.h"

#include <QFile>
#include <QHash>

#include <cerrno>
#include <memory>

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
    bool putBack = false;
    bool written = false;
    FileSystem::Identity writtenIdentity;
    // R: the file the run renamed and the folder it renamed it in (exists false where not known).
    FileSystem::Identity renamedIdentity;
    FileSystem::Identity renamedInFolder;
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
            if (record.kind == 'R') {
                step.renamedIdentity = record.identity;
                step.renamedInFolder = record.folder;
            }
            break;
        case 'T':
            step.trashAnnounced = true;
            break;
        case 'X':
            step.trashPath = record.second;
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

    // Gives the file its old name back, when it is still the file the run renamed, in the folder the
    // run renamed it in, and the old name is free.
    void rename(const Step &step)
    {
        const qsizetype slash = step.target.lastIndexOf(u'/');
        const QStringView folder = QStringView(step.target).first(slash + 1);
        const QStringView name = QStringView(step.target).sliced(slash + 1);
        const QStringView oldName = QStringView(step.source).sliced(slash + 1);
        // A rename out of its folder (a new name holding a separator) goes back by path.
        if (slash < 0 || !step.source.startsWith(folder) || oldName.contains(u'/') || name.isEmpty()
            || oldName.isEmpty()) {
            renameByPath(step);
            return;
        }
        FileSystem::OpenFolder *open = openFolder(folder, step.renamedInFolder.exists);
        if (!open->isOpen()) {
            const bool newNameThere = FileSystem::identity(step.target).exists;
            if (!newNameThere && FileSystem::identity(step.source).exists)
                return; // the rename never happened
            notRestored(step.target, newNameThere ? open->status().description() : NoLongerThere);
            return;
        }
        if (step.renamedInFolder.exists && !FileSystem::sameNode(open->identity(), step.renamedInFolder)) {
            notRestored(step.target, NotItsFolder);
            return;
        }
        const FileSystem::Identity now = open->entry(name);
        if (step.renamedIdentity.exists && now.exists && !FileSystem::sameNode(now, step.renamedIdentity)) {
            // Another file has the new name. Where the run's file still has its old name, the rename
            // never happened.
            if (!FileSystem::sameNode(open->entry(oldName), step.renamedIdentity))
                notRestored(step.target, NotItsFile);
            return;
        }
        const FileSystem::SystemStatus renamed
            = now.exists ? open->renameNoReplace(name, oldName) : FileSystem::SystemStatus{ENOENT};
        if (renamed.ok()) {
            ++result.restored;
            return;
        }
        explainFailure(step, renamed, now.exists && open->entry(name).exists, open->entry(oldName).exists);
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
            if (!nameFree) {
                notRestored(step.target,
                    QStringLiteral("the file it replaced stays in the trash (%1): its name is taken")
                        .arg(step.trashPath));
            } else if (!FileSystem::identity(step.trashPath).exists
                || !FileSystem::identity(RunJournal::TrashInfoPath(step.trashPath)).exists) {
                // Only a file the trash knows of comes back from it: the journal may be damaged.
                notRestored(step.target, QStringLiteral("the file it replaced is no longer in the trash"));
            } else {
                const FileSystem::SystemStatus back = FileSystem::renameNoReplace(step.trashPath, step.target);
                if (back.ok()) {
                    QFile::remove(RunJournal::TrashInfoPath(step.trashPath));
                    restored = true;
                } else {
                    notRestored(step.target,
                        QStringLiteral("the file it replaced cannot be brought back from the trash (%1): %2")
                            .arg(step.trashPath, back.description()));
                }
            }
        } else if (step.trashAnnounced && step.trashPath.isEmpty() && !step.putBack && step.written) {
            notRestored(step.target, QStringLiteral("the file it replaced may be in the trash"));
        }
        if (restored)
            ++result.restored;
    }

private:
    const QString NoLongerThere = QStringLiteral("it is no longer there (renamed or deleted since the run)");
    const QString NotItsFile
        = QStringLiteral("it is not the file the run renamed (replaced since the run), so it is left as it is");
    const QString NotItsFolder
        = QStringLiteral("its folder is not the one the run renamed it in, so it is left as it is");

    void notRestored(const QString &path, const QString &reason) { result.notRestored.append({path, reason}); }

    // The folder of a rename, held open from one step to the next while they are in the same folder (a
    // run mostly renames many files of one). A folder whose identity the journal records is opened
    // without following a link, so that a folder swapped for one is not taken for it; where its path
    // now is a link, the folder it leads to is opened, and only its identity decides (the run may have
    // been given the folder's path through that very link). Without a recorded identity (a version 1
    // journal) the path is followed, as the run followed it.
    FileSystem::OpenFolder *openFolder(QStringView folder, bool identified)
    {
        if (m_folder && m_folderIdentified == identified && m_folderPath == folder)
            return m_folder.get();
        m_folderPath = folder.toString();
        m_folderIdentified = identified;
        m_folder = std::make_unique<FileSystem::OpenFolder>(m_folderPath, !identified);
        if (identified && !m_folder->isOpen()
            && (m_folder->status().error == ENOTDIR || m_folder->status().error == ELOOP))
            m_folder = std::make_unique<FileSystem::OpenFolder>(m_folderPath, true);
        return m_folder.get();
    }

    // A rename out of its folder, by path: its file is checked by its own status first.
    void renameByPath(const Step &step)
    {
        if (step.renamedIdentity.exists) {
            const FileSystem::Identity now = FileSystem::identity(step.target);
            if (now.exists && !FileSystem::sameNode(now, step.renamedIdentity)) {
                if (!FileSystem::sameNode(FileSystem::identity(step.source), step.renamedIdentity))
                    notRestored(step.target, NotItsFile);
                return;
            }
        }
        const FileSystem::SystemStatus renamed = FileSystem::renameNoReplace(step.target, step.source);
        if (renamed.ok()) {
            ++result.restored;
            return;
        }
        explainFailure(
            step, renamed, FileSystem::identity(step.target).exists, FileSystem::identity(step.source).exists);
    }

    // Why a rename back failed, from what has the new name and the old one now.
    void explainFailure(const Step &step, FileSystem::SystemStatus renamed, bool newNameThere, bool oldNameThere)
    {
        if (!newNameThere && oldNameThere)
            return; // the rename never happened: the run stopped before it, or it failed
        if (!newNameThere)
            notRestored(step.target, NoLongerThere);
        else if (oldNameThere)
            notRestored(step.target, QStringLiteral("its old name %1 is taken by another file").arg(step.source));
        else
            notRestored(step.target, renamed.description());
    }

    std::unique_ptr<FileSystem::OpenFolder> m_folder;
    QString m_folderPath;
    bool m_folderIdentified = false;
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
