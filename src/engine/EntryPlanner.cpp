/*
 * Builds the run's plan one path at a time. Each path gets its new name from the given name source
 * or from the selected operation, and then planRename or planCopy decides its PlanStatus. The
 * decision is checked against the PlanFolders model in `folders`, not against the disk. The model
 * records which row claims each name (wantedBy) and what the run has already written, so later
 * rows see the effects of earlier ones, and each clash is marked on both rows by markConflict. A
 * RenameOrder chosen in the constructor decides how taken names and the entry's own name are
 * treated.
 */
#include "engine/EntryPlanner.h"

#include "engine/NameSource.h"
#include "engine/OperationCatalogue.h"
#include "engine/OrderSafeResolver.h"
#include "platform/FileSystem.h"
#include "platform/Memory.h"
#include "platform/PathParts.h"
#include "support/AddFolderFiles.h"
#include "support/Failure.h"
#include "support/Main.h"

#include <cerrno>

using FileSystem::EntryType;
using Name = PlanFolders::Name;
using Folder = PlanFolders::Folder;

namespace {

// The attributes value of a name that holds no entry, neither on the disk nor in the model.
constexpr int Absent = PlanFolders::Absent;

// The window's run: it finds a name taken when it gets to the entry, and each rename is made before the
// next entry, so the folders change as it goes.
class WindowOrder final : public RenameOrder {
public:
    // `number` says whether a clashing new name gets a numbered variant instead of a conflict.
    WindowOrder(EntryPlanner &planner, bool number) : m_planner(planner), m_number(number) { }

    // In the window's order an entry's own name is never gone before the entry is reached. The
    // only thing done here is to mark a conflict when an earlier row wants this entry's current
    // name.
    bool ownNameGone(Name &own, PlanItem *item) override
    {
        m_planner.checkWanted(own, item);
        return false;
    }

    int want(Folder &target, QStringView targetFolder, int wanted, PlanItem *item) override
    {
        // Numbering applies when another row already claims the name or an entry holds it. The
        // numbered name is derived from the plain name before item->newName is rewritten, and the
        // rewritten name keeps the folder part of the new name.
        if (m_number && (target.names[wanted].wantedBy >= 0 || target.names[wanted].attributes != Absent)) {
            const PathParts newName(item->newName);
            const QString numbered = m_planner.folders.numberedName(target, targetFolder, newName.name());
            m_planner.folders.keepOutside(target.names[wanted], item->newName);
            item->newName = newName.folder().toString() + numbered;
            // The numbered name is looked up again, so `wanted` now indexes the name that is
            // actually claimed.
            wanted = m_planner.folders.entry(target, targetFolder, PathParts(item->newName).name(), true);
        }
        // The claim is made after numbering, so a numbered name that still collides marks both
        // rows with SameNewName.
        m_planner.claim(target.names[wanted], item);
        return wanted;
    }

    // In the window's order, a name that is still taken when the entry is reached makes planRename
    // refuse with EEXIST.
    bool takenNameRefuses() const override { return true; }

    void renamed(Folder &source, int own, Folder &target, int wanted, PlanItem *) override
    {
        // The file moves from its name to the wanted one.
        Name &moved = source.names[own];
        // The source name is marked Absent so later rows find it free, and the target takes over
        // the file's type, attributes and written-by-run flag, so later rows find it taken. The
        // name's wantedBy is not moved.
        const Name file = moved;
        moved.attributes = Absent;
        Name &arrived = target.names[wanted];
        arrived.type = file.type;
        arrived.attributes = file.attributes;
        arrived.writtenByRun = file.writtenByRun;
    }

private:
    EntryPlanner &m_planner;
    bool m_number;
};

} // namespace

// With given names no operation is selected, and copy runs always use WindowOrder, even when
// orderSafe is asked for.
EntryPlanner::EntryPlanner(const RunChoices &choices, const RunParameters &answers, const PlanOptions &options)
    : m_choices(choices), m_answers(answers), m_names(options.names), m_number(options.numberDuplicates)
{
    if (!m_names)
        m_operation = SelectOperation(choices.operationText);
    if (options.orderSafe && choices.save != SaveOption::Copy)
        m_order = std::make_unique<OrderSafeResolver>(*this, m_number);
    else
        m_order = std::make_unique<WindowOrder>(*this, m_number);
}

EntryPlanner::~EntryPlanner() = default;

void EntryPlanner::reserve(qsizetype count)
{
    items.reserve(count);
    Memory::prefault(items.data(), std::size_t(items.capacity()) * sizeof(PlanItem));
}

// A refusal from the name source makes the item Refused with nameRefused set, before any folder
// check is made.
void EntryPlanner::plan(const QString &path)
{
    PlanItem item;
    item.path = path;
    const PathParts parts(path);
    if (m_names) {
        // The name source counts rows from 1.
        NewName given = m_names->next(row() + 1, path);
        item.newName = std::move(given.name);
        if (!given.refusal.isEmpty()) {
            item.status = PlanStatus::Refused;
            item.nameRefused = true;
            item.reason = std::move(given.refusal);
            items.append(std::move(item));
            return;
        }
    } else {
        newName(parts.name(), &item);
    }
    if (Main::IsOnlySpaces(item.newName))
        item.status = PlanStatus::CannotShorten;
    else if (m_choices.save == SaveOption::Copy)
        planCopy(path, &item);
    else
        planRename(parts.folder(), parts.name(), &item);
    items.append(std::move(item));
}

// Without an operation (names were given) newName stays empty. An operation that throws leaves
// newName as it was and records the text of the exception as the reason.
void EntryPlanner::newName(QStringView name, PlanItem *item)
{
    if (!m_operation)
        return;
    // The operation reads the name where the path holds it; what it gives back is its own string, or a
    // copy made here when it hands back the name itself.
    const QChar *raw = name.data();
    // `borrowed` points into the caller's path without copying it. When the result points into
    // that same memory (for example, the name handed back unchanged), it is copied, so the item
    // never refers to the caller's buffer.
    const QString borrowed = QString::fromRawData(raw, name.size());
    try {
        item->newName = m_operation->apply(borrowed, m_answers, m_choices.matchCase);
        const QChar *given = item->newName.constData();
        if (given >= raw && given <= raw + name.size())
            item->newName = QString(given, item->newName.size());
    } catch (const Failure &failure) {
        item->reason = failure.description();
    } catch (const std::exception &failure) {
        item->reason = QString::fromLocal8Bit(failure.what());
    }
}

// The reason is the system's text for the errno value, for example that of EEXIST.
void EntryPlanner::refuse(PlanItem *item, int error)
{
    item->status = PlanStatus::Refused;
    item->reason = qt_error_string(error);
}

// Marks the current row and an earlier one as in conflict with each other, each with its own mark; a row
// names the first row it conflicts with.
void EntryPlanner::markConflict(PlanItem *item, quint8 mark, int earlierRow, quint8 earlierMark)
{
    item->conflicts |= mark;
    if (item->conflictWith < 0)
        item->conflictWith = earlierRow;
    PlanItem &earlier = items[earlierRow];
    earlier.conflicts |= earlierMark;
    if (earlier.conflictWith < 0)
        earlier.conflictWith = row();
}

// Later claimants conflict with the first claimant, not with the previous one. If rows 2, 5 and 7
// want the same name, rows 5 and 7 are each marked against row 2, and row 2's conflictWith stays
// 5.
void EntryPlanner::claim(Name &wanted, PlanItem *item)
{
    if (wanted.wantedBy < 0)
        wanted.wantedBy = row();
    else
        markConflict(item, SameNewName, wanted.wantedBy, SameNewName);
}

void EntryPlanner::checkWanted(const Name &own, PlanItem *item)
{
    // The earlier row gets NewNameOfLaterEntry, and this row gets NameWantedByEarlier.
    if (own.wantedBy >= 0)
        markConflict(item, NameWantedByEarlier, own.wantedBy, NewNameOfLaterEntry);
}

// The checks run in a fixed order: missing, hidden, folder, bad new name, unknown target folder,
// unchanged, and then, after the claim, device, read-only, length, taken, other write errors. The
// first match decides the reason.
void EntryPlanner::planRename(QStringView folderSpelling, QStringView name, PlanItem *item)
{
    const QString &path = item->path;
    item->setTargetBesideEntry();

    // The run renames only an existing file that is neither hidden nor a folder.
    Folder *source = nullptr;
    int own = -1;
    int attributes;
    // For an empty name or a dot entry the system is asked directly, and source stays null.
    if (name.isEmpty() || PathParts::isDotEntry(name)) {
        attributes = FileSystem::attributes(path);
    } else {
        source = &folders.folder(folderSpelling);
        own = folders.entry(*source, folderSpelling, name, true);
        attributes = source->names[own].attributes;
        // When the order reports the own name as gone, the entry counts as missing.
        if (m_order->ownNameGone(source->names[own], item))
            attributes = Absent;
    }
    if (attributes == Absent) {
        item->status = PlanStatus::PassedOverMissing;
        return;
    }
    if (attributes & (FileSystem::Hidden | FileSystem::System)) {
        item->status = PlanStatus::PassedOverHidden;
        return;
    }
    if (attributes & FileSystem::Directory) {
        item->status = PlanStatus::PassedOverFolder;
        return;
    }
    if (!source) {
        // A path that ends in a separator or a dot entry: the system decides, not a folder listing.
        item->status = PlanStatus::Renamed;
        return;
    }

    const QString &newName = item->newName;
    const PathParts newParts(newName);
    // A new name with a separator lands in a folder under the entry's own.
    const QString targetFolderText
        = newParts.hasFolder() ? folderSpelling.toString().append(newParts.folder()) : QString();
    // A new name that ends in a separator has no last component.
    if (newParts.name().isEmpty()) {
        refuse(item, ENOTDIR);
        return;
    }
    // The run's rename never replaces, and the system refuses such a rename to "." or ".." as one onto a name
    // that exists.
    if (newParts.isDotEntry()) {
        refuse(item, EEXIST);
        return;
    }
    Folder &target = newParts.hasFolder() ? folders.folder(targetFolderText) : *source;
    if (!target.known) {
        refuse(item, target.error);
        return;
    }
    // The comparison is exact, so "A.txt" to "a.txt" goes on as a rename. An unchanged entry
    // claims no name.
    if (&target == source && newParts.name() == name) {
        item->status = PlanStatus::Unchanged;
        return;
    }
    const QStringView targetFolder = newParts.hasFolder() ? QStringView(targetFolderText) : folderSpelling;
    int wanted = folders.entry(target, targetFolder, newParts.name(), true);
    wanted = m_order->want(target, targetFolder, wanted, item);
    // The name the entry is given: numbering may have changed it.
    const QStringView targetName = PathParts(newName).name();
    const bool taken = target.names[wanted].attributes != Absent;
    // The claim made by want() stays even when the rename is refused below.
    if (target.device != source->device) {
        refuse(item, EXDEV);
        return;
    }
    const int sourceWrite = folders.writeError(*source);
    const int targetWrite = folders.writeError(target);
    // A read-only file system on either side is reported before the length and taken checks, while
    // other write errors are reported last.
    if (sourceWrite == EROFS || targetWrite == EROFS) {
        refuse(item, EROFS);
        return;
    }
    if (folders.tooLong(target, targetName, folderSpelling, newName)) {
        refuse(item, ENAMETOOLONG);
        return;
    }
    if (taken && m_order->takenNameRefuses()) {
        refuse(item, EEXIST);
        return;
    }
    if (sourceWrite || targetWrite) {
        refuse(item, sourceWrite ? sourceWrite : targetWrite);
        return;
    }
    // The model moves the file only for a rename that passed every check.
    item->status = PlanStatus::Renamed;
    m_order->renamed(*source, own, target, wanted, item);
}

void EntryPlanner::planCopy(const QString &path, PlanItem *item)
{
    // The target is the output folder joined with the new name, so a new name with a separator
    // lands in a subfolder of the output folder.
    item->setTarget(Main::NormalizePath(m_choices.outputFolder + u'/' + item->newName));
    if (Main::IsOnlySpaces(path)) {
        item->status = PlanStatus::PassedOverMissing;
        return;
    }
    // The copy is made only from an existing regular file into an existing folder.
    const QString source = Main::NormalizePath(path);
    const PathParts sourceParts(source);
    const QString sourceFolderText = sourceParts.folder().toString();
    bool sourceIsFile = false;
    bool sourceWrittenByRun = false;
    if (sourceParts.name().isEmpty() || sourceParts.isDotEntry()) {
        sourceIsFile = AddFolder::IsOpenableFile(source);
    } else {
        Folder &f = folders.folder(sourceFolderText);
        const Name &own = f.names[folders.entry(f, sourceFolderText, sourceParts.name(), false)];
        // A copy whose source is an earlier row's new name is marked as a conflict with that row.
        checkWanted(own, item);
        if (own.attributes != Absent) {
            sourceWrittenByRun = own.writtenByRun;
            // A file written by an earlier row counts as a regular file even though it is not on
            // the disk yet. Types other than folder and regular file are probed on the disk.
            if (own.writtenByRun || own.type == EntryType::RegularFile)
                sourceIsFile = true;
            else if (own.type != EntryType::Folder)
                sourceIsFile = AddFolder::IsOpenableFile(source);
            if (!sourceIsFile && (own.attributes & FileSystem::Directory)) {
                item->status = PlanStatus::PassedOverFolder;
                return;
            }
        }
    }
    if (!sourceIsFile) {
        item->status = PlanStatus::PassedOverMissing;
        return;
    }

    QString destination = item->target();
    const QString targetFolderText = PathParts(destination).folder().toString();
    QStringView targetName = PathParts(destination).name();
    Folder &target = folders.folder(targetFolderText);
    if (!target.known) {
        refuse(item, target.error);
        return;
    }
    int index = folders.entry(target, targetFolderText, targetName, true);
    // Copies are numbered only when another row claims the destination. An existing file is copied
    // over instead (CopiedOver).
    if (m_number && target.names[index].wantedBy >= 0) {
        const QString numbered = folders.numberedName(target, targetFolderText, targetName);
        item->newName = PathParts(item->newName).folder().toString() + numbered;
        item->setTarget(targetFolderText + numbered);
        destination = item->target();
        targetName = PathParts(destination).name();
        index = folders.entry(target, targetFolderText, numbered, false);
    }
    Name &existing = target.names[index];
    claim(existing, item);
    const bool exists = existing.attributes != Absent;
    // When either side is the run's own output, CopyRefusal is not asked.
    if ((exists && existing.writtenByRun) || sourceWrittenByRun) {
        // What an earlier entry copies is not on the disk yet to be asked about.
        item->status = exists ? PlanStatus::CopiedOver : PlanStatus::Copied;
    } else {
        bool same = false;
        item->reason = CopyRefusal(source, destination, &same);
        // Source and destination are the same file, so the entry is Unchanged with no reason,
        // though its claim stays.
        if (same) {
            item->status = PlanStatus::Unchanged;
            item->reason.clear();
            return;
        }
        if (!item->reason.isEmpty()) {
            item->status = PlanStatus::Refused;
            return;
        }
        item->status = exists ? PlanStatus::CopiedOver : PlanStatus::Copied;
    }
    // The destination becomes a regular file written by the run, Hidden when its name is hidden,
    // so later rows see it as taken and as a file that can be copied.
    existing.type = EntryType::RegularFile;
    existing.attributes = FileSystem::Archive | (FileSystem::isHiddenName(targetName) ? FileSystem::Hidden : 0);
    existing.writtenByRun = true;
}
