#include "engine/UndoRun.h"

#include "engine/RunJournal.h"
#include "platform/FileSystem.h"
#include "platform/PathParts.h"
#include "platform/Trash.h"

#include <QFile>
#include <QHash>
#include <QSet>

#include <cerrno>
#include <memory>
#include <optional>

#include <unistd.h>

namespace UndoRun {

namespace {

using RunJournal::RecordKind;
using RunJournal::Step;

// A step that changed something: a rename to the file's own name changed nothing, so it has nothing to
// restore and is no file restored; nor did a failed operation, unless it was a copy whose replaced file
// went to the trash and was not put back.
bool counts(const Step &step)
{
    if (step.kind == RecordKind::None || (step.kind == RecordKind::Rename && step.source == step.target))
        return false;
    return !step.failed || (step.kind == RecordKind::Copy && !step.trashPath.isEmpty() && !step.putBack);
}

// The files as the undo sees them: as they are on the disk; for the check before an undo, with what the
// steps decided so far would do laid over them, so that each step sees its files where the steps undone
// before it would leave them.
class Files {
public:
    explicit Files(bool checking) : m_checking(checking) { }

    bool checking() const { return m_checking; }
    FileSystem::Identity identity(const QString &path) const
    {
        if (const std::optional<FileSystem::Identity> over = laidOver(path))
            return *over;
        return FileSystem::identity(path);
    }
    bool exists(const QString &path) const { return identity(path).exists; }
    // The same for the entry `name` of an open folder, `path` being its path.
    FileSystem::Identity entry(FileSystem::OpenFolder &folder, const QString &path, QStringView name) const
    {
        if (const std::optional<FileSystem::Identity> over = laidOver(path))
            return *over;
        return folder.entry(name);
    }
    // What a move or a removal the check decided on would do.
    void moved(const QString &from, const QString &to)
    {
        const FileSystem::Identity id = identity(from);
        m_laidOver.insert(from, FileSystem::Identity());
        m_laidOver.insert(to, id);
    }
    void removed(const QString &path) { m_laidOver.insert(path, FileSystem::Identity()); }
    void exchanged(const QString &first, const QString &second)
    {
        const FileSystem::Identity a = identity(first);
        const FileSystem::Identity b = identity(second);
        m_laidOver.insert(first, b);
        m_laidOver.insert(second, a);
    }

private:
    // What the check decided on for the path, if anything.
    std::optional<FileSystem::Identity> laidOver(const QString &path) const
    {
        if (m_checking) {
            const auto it = m_laidOver.constFind(path);
            if (it != m_laidOver.cend())
                return *it;
        }
        return std::nullopt;
    }

    bool m_checking;
    QHash<QString, FileSystem::Identity> m_laidOver;
};

// One change the undo makes to the files.
struct Action {
    enum class Kind {
        RenameBack, // the renamed file gets its old name back
        RemoveCopy, // the copy the run wrote is removed
        BringBack, // the file a copy replaced comes back from the trash
        ExchangeBack, // two names exchanged by the run are exchanged again
    };
    Kind kind;
    QString from; // RenameBack: the new name; RemoveCopy: the copy; BringBack: the file in the trash
    QString to; // RenameBack: the old name; BringBack: the name it had
    // Why this is not restored when an earlier action of the same step failed and this one is not tried.
    QString notTried = QString();
    // RenameBack: both names are in the folder the undo holds open (see Undoer::openFolder).
    bool inHeldFolder = false;
};

// What the undo does for one step, decided from the files as they are: the actions in their order, and
// what it cannot restore with why. A step with neither never happened, or has nothing left to restore.
struct Decision {
    QString file; // the step's file as the user knows it now: the new name, or the copy
    QList<int> entries; // the entries whose files the actions restore
    QList<Action> actions;
    QList<NotRestored> notRestored;

    void cannot(const QString &reason) { Note(notRestored, file, reason); }

    // One entry per file: a second reason for the same file joins the first.
    static void Note(QList<NotRestored> &list, const QString &file, const QString &reason)
    {
        if (!list.isEmpty() && list.last().path == file)
            list.last().reason += QStringLiteral("; ") + reason;
        else
            list.append({file, reason});
    }
};

class Undoer {
public:
    explicit Undoer(bool checking) : m_files(checking) { }

    Result result;

    void undo(const Step &step)
    {
        Decision decision = step.kind == RecordKind::Rename ? rename(step)
            : step.kind == RecordKind::Exchange             ? exchange(step)
                                                            : copy(step);
        decision.entries << step.entry;
        if (step.kind == RecordKind::Exchange && step.otherEntry > 0)
            decision.entries << step.otherEntry;
        carryOut(decision);
    }

    // The files restored, each entry counted once however many steps it took.
    int restoredCount() const { return int(m_restored.size()); }

    // Two names the run exchanged are exchanged again while each holds the file the other held before
    // the run's exchange, in the folder the run exchanged them in. Where each still holds its own, the
    // exchange never happened.
    Decision exchange(const Step &step)
    {
        Decision decision{step.source, {}, {}, {}};
        if (!step.renamedIdentity.exists || !step.otherIdentity.exists) {
            decision.cannot(QStringLiteral("the journal does not say which files were exchanged"));
            return decision;
        }
        const PathParts source(step.source);
        const PathParts target(step.target);
        const QStringView folder = source.folder();
        const bool sameFolder = source.hasFolder() && target.folder() == folder && step.renamedInFolder.exists;
        FileSystem::Identity first, second;
        if (sameFolder) {
            FileSystem::OpenFolder *open = openFolder(folder, true);
            if (!open->isOpen()) {
                decision.cannot(open->status().description());
                return decision;
            }
            if (!FileSystem::sameNode(open->identity(), step.renamedInFolder)) {
                decision.cannot(NotItsFolder);
                return decision;
            }
            first = m_files.entry(*open, step.source, source.name());
            second = m_files.entry(*open, step.target, target.name());
        } else {
            first = m_files.identity(step.source);
            second = m_files.identity(step.target);
        }
        if (FileSystem::sameNode(first, step.otherIdentity) && FileSystem::sameNode(second, step.renamedIdentity))
            decision.actions.append({Action::Kind::ExchangeBack, step.source, step.target, QString(), sameFolder});
        else if (!FileSystem::sameNode(first, step.renamedIdentity)
            || !FileSystem::sameNode(second, step.otherIdentity))
            decision.cannot(
                QStringLiteral("%1 and %2 do not hold the files the run exchanged, so they are left as they are")
                    .arg(step.source, step.target));
        return decision;
    }

    // A renamed file gets its old name back when it is still the file the run renamed (where the journal
    // records it), in the folder the run renamed it in, and the old name is free. The check and the undo
    // look at the entries through the same folder, held open from one step to the next.
    Decision rename(const Step &step)
    {
        Decision decision{step.target, {}, {}, {}};
        const PathParts target(step.target);
        const PathParts source(step.source);
        const QStringView folder = target.folder();
        const QStringView name = target.name();
        const QStringView oldName = source.name();
        // A rename out of its folder (a new name holding a separator) goes back by path.
        if (!target.hasFolder() || source.folder() != folder || name.isEmpty() || oldName.isEmpty())
            return renameByPath(step);
        FileSystem::OpenFolder *open = openFolder(folder, step.renamedInFolder.exists);
        if (!open->isOpen()) {
            const bool newNameThere = m_files.exists(step.target);
            if (!newNameThere && m_files.exists(step.source))
                return decision; // the rename never happened
            decision.cannot(newNameThere ? open->status().description() : NoLongerThere);
            return decision;
        }
        if (step.renamedInFolder.exists && !FileSystem::sameNode(open->identity(), step.renamedInFolder)) {
            decision.cannot(NotItsFolder);
            return decision;
        }
        const FileSystem::Identity now = m_files.entry(*open, step.target, name);
        if (!now.exists || (step.renamedIdentity.exists && !FileSystem::sameNode(now, step.renamedIdentity))) {
            // Where the run's file still has (or something has) its old name, the rename never happened.
            const FileSystem::Identity old = m_files.entry(*open, step.source, oldName);
            const bool neverHappened
                = step.renamedIdentity.exists ? FileSystem::sameNode(old, step.renamedIdentity) : old.exists;
            if (!neverHappened)
                decision.cannot(now.exists ? NotItsFile : NoLongerThere);
            return decision;
        }
        // The undo lets the rename itself find the old name taken (it never replaces); the check asks.
        if (m_files.checking() && m_files.entry(*open, step.source, oldName).exists)
            decision.cannot(oldNameTaken(step));
        else
            decision.actions.append({Action::Kind::RenameBack, step.target, step.source, QString(), true});
        return decision;
    }

    // A copy the run wrote is removed while it is still that file; the file it replaced comes back from
    // the trash once its name is free.
    Decision copy(const Step &step) const
    {
        Decision decision{step.target, {}, {}, {}};
        const FileSystem::Identity now = m_files.identity(step.target);
        // The replaced file has its name again (an undo that went this far before, or a run that put it
        // back and stopped before saying so): nothing is left to restore.
        if (!step.trashPath.isEmpty() && step.trashIdentity.exists && FileSystem::sameNode(now, step.trashIdentity)
            && !m_files.exists(step.trashPath))
            return decision;
        bool nameFree = !now.exists;
        if (step.written) {
            if (FileSystem::sameFile(now, step.writtenIdentity)) {
                decision.actions.append({Action::Kind::RemoveCopy, step.target, QString()});
                nameFree = true;
            } else if (now.exists) {
                decision.cannot(QStringLiteral("it has changed since the run, so it is left as it is"));
            }
        } else if (now.exists && !step.failed && step.copyAnnounced) {
            // The run was stopped during the copy or right after it: what is there may be the copy, whole or
            // in part, or a file the run never touched.
            decision.cannot(
                QStringLiteral("its copy's outcome was not recorded (the run was stopped), so it is left as it is"));
        }

        if (!step.trashPath.isEmpty() && !step.putBack) {
            bringBack(step, nameFree, decision);
        } else if (step.written && step.trashPath.isEmpty() && (step.notKept || step.trashAnnounced)) {
            // No trash took it, so the copy replaced it for good. (A version 1 journal tells this by a move
            // to the trash announced and no trash path after it.)
            decision.cannot(step.notKeptReason.isEmpty()
                    ? QStringLiteral("the file it replaced was not kept (no trash could take it)")
                    : QStringLiteral("the file it replaced was not kept (no trash could take it: %1)")
                          .arg(step.notKeptReason));
        } else if (!step.copyAnnounced && step.trashAnnounced && step.trashPath.isEmpty() && !step.notKept
            && !now.exists) {
            // The run was stopped while it moved the file to the trash: the trash may hold it, under a name
            // the journal does not know.
            decision.cannot(QStringLiteral("the file it replaced may be in the trash: the run was stopped while "
                                           "it moved it there"));
        }
        return decision;
    }

private:
    // The file a copy replaced comes back from the trash: only the entry the run made (its info file names
    // the copy's destination, and it is the file the run moved there), and only onto a free name.
    void bringBack(const Step &step, bool nameFree, Decision &decision) const
    {
        switch (FileSystem::checkTrashEntry(step.trashPath, step.target, step.trashIdentity)) {
        case FileSystem::TrashEntry::Found:
            break;
        case FileSystem::TrashEntry::NotInTrash:
            // The journal may be damaged: nothing is taken from a place that is no trash.
            decision.cannot(
                QStringLiteral("the file it replaced is not where the journal says (%1)").arg(step.trashPath));
            return;
        case FileSystem::TrashEntry::Missing:
        case FileSystem::TrashEntry::NoInfo:
            decision.cannot(QStringLiteral("the file it replaced is no longer in the trash"));
            return;
        case FileSystem::TrashEntry::OtherPath:
        case FileSystem::TrashEntry::OtherFile:
            decision.cannot(
                QStringLiteral("the file it replaced is no longer in the trash: %1 is another file, so it stays there")
                    .arg(step.trashPath));
            return;
        }
        const QString nameTaken
            = QStringLiteral("the file it replaced stays in the trash (%1): its name is taken").arg(step.trashPath);
        if (!nameFree)
            decision.cannot(nameTaken);
        else
            decision.actions.append({Action::Kind::BringBack, step.trashPath, step.target, nameTaken});
    }

    // Makes the decided actions (or, for the check, lays them over the files) and counts the step's file
    // restored when one of them was made.
    void carryOut(const Decision &decision)
    {
        result.notRestored += decision.notRestored;
        bool restored = false;
        bool stopped = false;
        for (const Action &action : decision.actions) {
            if (stopped) {
                Decision::Note(result.notRestored, decision.file, action.notTried);
                continue;
            }
            const QString failure = make(action);
            if (failure.isEmpty()) {
                restored = true;
            } else {
                Decision::Note(result.notRestored, decision.file, failure);
                stopped = true;
            }
        }
        if (restored) {
            for (const int entry : decision.entries)
                m_restored.insert(entry);
        }
    }

    // Empty when done, else why not.
    QString make(const Action &action)
    {
        if (m_files.checking()) {
            if (action.kind == Action::Kind::RemoveCopy)
                m_files.removed(action.from);
            else if (action.kind == Action::Kind::ExchangeBack)
                m_files.exchanged(action.from, action.to);
            else
                m_files.moved(action.from, action.to);
            if (action.kind == Action::Kind::BringBack)
                m_files.removed(FileSystem::trashInfoPath(action.from));
            return QString();
        }
        switch (action.kind) {
        case Action::Kind::RenameBack:
            return renameBack(action);
        case Action::Kind::ExchangeBack: {
            const FileSystem::SystemStatus exchanged = action.inHeldFolder
                ? m_folder->exchange(PathParts(action.from).name(), PathParts(action.to).name())
                : FileSystem::exchange(action.from, action.to);
            return exchanged.ok() ? QString() : exchanged.description();
        }
        case Action::Kind::RemoveCopy:
            return QFile::remove(action.from) ? QString() : QStringLiteral("the copy cannot be removed");
        case Action::Kind::BringBack:
            if (const FileSystem::SystemStatus back = FileSystem::restoreFromTrash(action.from, action.to);
                !back.ok()) {
                return QStringLiteral("the file it replaced cannot be brought back from the trash (%1): %2")
                    .arg(action.from, back.description());
            }
            return QString();
        }
        return QString();
    }

    Files m_files;
    QSet<int> m_restored;

    const QString NoLongerThere = QStringLiteral("it is no longer there (renamed or deleted since the run)");
    const QString NotItsFile
        = QStringLiteral("it is not the file the run renamed (replaced since the run), so it is left as it is");
    const QString NotItsFolder
        = QStringLiteral("its folder is not the one the run renamed it in, so it is left as it is");
    static QString oldNameTaken(const Step &step)
    {
        return QStringLiteral("its old name %1 is taken by another file").arg(step.source);
    }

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
    Decision renameByPath(const Step &step) const
    {
        Decision decision{step.target, {}, {}, {}};
        const FileSystem::Identity now = m_files.identity(step.target);
        const FileSystem::Identity old = m_files.identity(step.source);
        if (!now.exists || (step.renamedIdentity.exists && !FileSystem::sameNode(now, step.renamedIdentity))) {
            const bool neverHappened
                = step.renamedIdentity.exists ? FileSystem::sameNode(old, step.renamedIdentity) : old.exists;
            if (!neverHappened)
                decision.cannot(now.exists ? NotItsFile : NoLongerThere);
        } else if (old.exists) {
            decision.cannot(oldNameTaken(step));
        } else {
            decision.actions.append({Action::Kind::RenameBack, step.target, step.source});
        }
        return decision;
    }

    // The rename back the decision made: in the held folder, or by path for a rename out of its folder.
    // Empty when done, else why not.
    QString renameBack(const Action &action)
    {
        const FileSystem::SystemStatus renamed = action.inHeldFolder
            ? m_folder->renameNoReplace(PathParts(action.from).name(), PathParts(action.to).name())
            : FileSystem::renameNoReplace(action.from, action.to);
        if (renamed.ok())
            return QString();
        if (renamed.error == EEXIST)
            return QStringLiteral("its old name %1 is taken by another file").arg(action.to);
        if (renamed.error == ENOENT)
            return NoLongerThere;
        return renamed.description();
    }

    std::unique_ptr<FileSystem::OpenFolder> m_folder;
    QString m_folderPath;
    bool m_folderIdentified = false;
};

// A journal as read for an undo, or what is wrong with it.
struct Reading {
    std::optional<RunJournal::Journal> journal;
    bool unreadable = false; // the file cannot be opened: perhaps for a while only (permissions, a disk away)
    QString fault; // without a journal, what is wrong: "is empty (path)" and the like
};

Reading read(const QString &path)
{
    Reading reading;
    reading.journal = RunJournal::Read(path);
    if (reading.journal)
        return reading;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        reading.unreadable = true;
        reading.fault = QStringLiteral("cannot be read (%1: %2)").arg(path, file.errorString());
    } else if (file.size() == 0) {
        reading.fault = QStringLiteral("is empty (%1)").arg(path); // what a journal that failed to be written leaves
    } else {
        reading.fault = QStringLiteral("is damaged (%1)").arg(path);
    }
    return reading;
}

QString journalProblem(const QString &fault, bool checking)
{
    return QStringLiteral("The journal of the last run %1: %2")
        .arg(fault, checking ? QStringLiteral("nothing can be undone.") : QStringLiteral("nothing was undone."));
}

// A journal that gave nothing to restore for what is wrong with it is set aside: it would otherwise be
// found again as the newest to undo, each time, and keep the runs before it from being undone.
QString setAside(const QString &path)
{
    return RunJournal::SetAside(path) ? QStringLiteral(" It is set aside, so the next undo goes to the run before it.")
                                      : QStringLiteral(" It cannot be set aside, so the next undo will find it again.");
}

// Undoes (or only checks) the journal's steps from the last to the first, then decides what becomes of
// the journal.
Result go(const QString &path, bool checking, const std::function<bool()> &proceed = {})
{
    const Reading reading = read(path);
    if (!reading.journal) {
        Result result;
        result.problems << journalProblem(reading.fault, checking)
                + (checking || reading.unreadable ? QString() : setAside(path));
        return result;
    }
    const RunJournal::Journal &journal = *reading.journal;
    Undoer undoer(checking);
    const QList<Step> steps = RunJournal::StepsOf(journal);
    bool stopped = false;
    for (auto it = steps.crbegin(); it != steps.crend(); ++it) {
        if (!counts(*it))
            continue;
        if (proceed && !proceed()) {
            stopped = true;
            break;
        }
        undoer.undo(*it);
    }
    Result &result = undoer.result;
    result.restored = undoer.restoredCount();
    if (stopped) {
        // What is left is undone by the next undo.
        result.stopped = true;
        return result;
    }
    const bool nothingRestored = result.restored == 0;
    if (journal.damaged) {
        const QString damage
            = QStringLiteral("is damaged at line %1 (%2)").arg(QString::number(journal.damagedLine), path);
        if (nothingRestored && result.notRestored.isEmpty()) {
            // Nothing it names is left to restore, and what it named after the damage is lost.
            result.problems << journalProblem(damage, checking) + (checking ? QString() : setAside(path));
            return result;
        }
        result.problems << QStringLiteral(
            "The journal of the last run %1: what the run did after that line is not known, so it cannot be undone.")
                               .arg(damage);
    }
    if (checking)
        return result;
    if (nothingRestored && !result.notRestored.isEmpty()) {
        // Once what keeps the files from being restored is fixed, the run can be undone after all.
        result.problems << QStringLiteral("Nothing was restored, so the last run stays undoable.");
        return result;
    }
    result.marked = RunJournal::MarkUndone(path);
    if (!result.marked) {
        const FileSystem::SystemStatus writable
            = FileSystem::checkAccess(PathParts(path).folderWithoutSlash().toString(), W_OK);
        result.problems << QStringLiteral("The journal of the last run cannot be marked undone (%1): the run stays "
                                          "undoable, and undoing it again will try its files again.")
                               .arg(writable.ok() ? path : path + QStringLiteral(": ") + writable.description());
    }
    return result;
}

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
    QSet<int> entries;
    for (const Step &step : RunJournal::StepsOf(*journal)) {
        if (!counts(step))
            continue;
        entries.insert(step.entry);
        if (step.kind == RecordKind::Exchange && step.otherEntry > 0)
            entries.insert(step.otherEntry);
    }
    pending.files = int(entries.size());
    return pending;
}

Result Undo(const QString &journal, const std::function<bool()> &proceed)
{
    return go(journal, false, proceed);
}

Result Check(const QString &journal)
{
    return go(journal, true);
}

QString NotRestoredText(const QList<NotRestored> &notRestored, int limit)
{
    QStringList lines;
    for (const NotRestored &n : notRestored) {
        if (lines.size() == limit) {
            lines << QStringLiteral("and %1 more").arg(notRestored.size() - limit);
            break;
        }
        lines << n.path + QStringLiteral(": ") + n.reason;
    }
    return lines.join(u'\n');
}

} // namespace UndoRun
