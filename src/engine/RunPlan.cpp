#include "engine/RunPlan.h"

#include "engine/OperationCatalogue.h"
#include "filelist/FileList.h"
#include "platform/FileState.h"
#include "platform/FileSystem.h"
#include "support/AddFolderFiles.h"
#include "support/Failure.h"
#include "support/Main.h"

#include <QFile>
#include <QHash>

#include <cerrno>
#include <climits>
#include <memory>
#include <vector>

#include <unistd.h> // W_OK, X_OK

namespace {

using FileSystem::ListedEntry;

constexpr int Absent = -1; // attribute value of a name that is not there
constexpr int NotYetRead = -2;

// One name of a folder as the run would find it when it gets to the entry.
struct Name {
    quint64 inode = 0;
    ListedEntry::Type type = ListedEntry::Type::Unknown;
    int attributes = NotYetRead;
    bool writtenByRun = false; // a copy an earlier entry makes
};

// A folder read once, then changed as the run would change it.
struct Folder {
    QString text; // the first spelling met
    int error = 0; // 0: a folder that could be read
    bool known = false; // device and inode hold the folder's identity
    bool listed = false; // names holds every name; otherwise only what was looked at or changed
    quint64 device = 0;
    quint64 inode = 0;
    QHash<QString, Name> names;
    QHash<QString, int> targetedBy; // new name -> first row that wants it
    int writeError = NotYetRead;
    int nameMax = 0;
};

bool isHiddenName(const QString &name)
{
    return name.startsWith(u'.') && name != u"." && name != u"..";
}

bool isOnlySpaces(const QString &text)
{
    for (const QChar c : text)
        if (c != u' ')
            return false;
    return true;
}

class Planner {
public:
    Planner(const RunChoices &choices, const RunParameters &answers) : m_choices(choices), m_answers(answers)
    {
        m_operation = SelectOperation(choices.operationText);
    }

    QList<PlanItem> items;

    void plan(const QString &path)
    {
        PlanItem item;
        item.path = path;
        const qsizetype slash = path.lastIndexOf(u'/');
        const QString folderText = path.left(slash + 1);
        const QString name = path.mid(slash + 1);
        newName(name, &item);
        // Only ordinary spaces count as nothing; a name of no-break spaces is a name.
        if (item.newName.count(u' ') == item.newName.size())
            item.status = PlanStatus::CannotShorten;
        else if (m_choices.save == SaveOption::Copy)
            planCopy(path, &item);
        else
            planRename(folderText, name, &item);
        items.append(std::move(item));
    }

private:
    void newName(const QString &name, PlanItem *item)
    {
        if (!m_operation)
            return;
        try {
            item->newName = ApplyOperation(*m_operation, name, m_answers, m_choices.matchCase);
        } catch (const Failure &failure) {
            item->reason = failure.description();
        } catch (const std::exception &failure) {
            item->reason = QString::fromLocal8Bit(failure.what());
        }
    }

    Folder &folder(const QString &text)
    {
        if (m_last && m_last->text == text)
            return *m_last;
        if (Folder *known = m_byText.value(text)) {
            m_last = known;
            return *known;
        }
        FileSystem::FolderListing listing = FileSystem::listFolder(text);
        Folder *result = nullptr;
        if (listing.error == 0 || listing.device || listing.inode) {
            const auto key = std::make_pair(listing.device, listing.inode);
            result = m_byIdentity.value(key);
            if (!result) {
                m_folders.push_back(std::make_unique<Folder>());
                result = m_folders.back().get();
                result->text = text;
                result->known = true;
                result->device = listing.device;
                result->inode = listing.inode;
                result->listed = listing.error == 0;
                result->names.reserve(listing.entries.size());
                for (auto it = listing.entries.cbegin(); it != listing.entries.cend(); ++it)
                    result->names.insert(it.key(), Name{it->inode, it->type});
                m_byIdentity.insert(key, result);
            }
        } else {
            m_folders.push_back(std::make_unique<Folder>());
            result = m_folders.back().get();
            result->text = text;
            result->error = listing.error;
        }
        m_byText.insert(text, result);
        m_last = result;
        return *result;
    }

    // The name as the run would find it, or null when it is not there.
    Name *lookUp(Folder &f, const QString &folderText, const QString &name)
    {
        auto it = f.names.find(name);
        if (it == f.names.end()) {
            if (f.listed || !f.known)
                return nullptr;
            // A folder that may be entered but not read: the name is asked for directly.
            const FileSystem::Identity id = FileSystem::identity(folderText + name);
            Name looked{id.inode, ListedEntry::Type::Unknown, id.exists ? NotYetRead : Absent};
            it = f.names.insert(name, looked);
        }
        if (it->attributes == NotYetRead) {
            const int hidden = isHiddenName(name) ? FileSystem::Hidden : 0;
            if (it->type == ListedEntry::Type::File)
                it->attributes = FileSystem::Archive | hidden;
            else if (it->type == ListedEntry::Type::Folder)
                it->attributes = FileSystem::Directory | hidden;
            else
                it->attributes = FileSystem::attributes(folderText + name);
        }
        return it->attributes == Absent ? nullptr : &*it;
    }

    int writeError(Folder &f)
    {
        if (f.writeError == NotYetRead)
            f.writeError = FileSystem::accessError(f.text, W_OK | X_OK);
        return f.writeError;
    }

    int nameMax(Folder &f)
    {
        if (f.nameMax == 0)
            f.nameMax = FileSystem::nameMax(f.text);
        return f.nameMax;
    }

    void refuse(PlanItem *item, int error)
    {
        item->status = PlanStatus::Refused;
        item->reason = qt_error_string(error);
    }

    // The new path `name` in `f` is wanted by the current row: a second wish for it, and a later entry
    // that is listed under it, are conflicts.
    void claim(Folder &f, const QString &name, PlanItem *item)
    {
        const int row = int(items.size());
        const auto it = f.targetedBy.constFind(name);
        if (it != f.targetedBy.cend()) {
            item->conflicts |= SameNewName;
            if (item->conflictWith < 0)
                item->conflictWith = *it;
            PlanItem &first = items[*it];
            first.conflicts |= SameNewName;
            if (first.conflictWith < 0)
                first.conflictWith = row;
        } else {
            f.targetedBy.insert(name, row);
        }
    }

    // The current row's own path was wanted by an earlier row.
    void checkWanted(Folder &f, const QString &name, PlanItem *item)
    {
        if (f.targetedBy.isEmpty())
            return;
        const auto it = f.targetedBy.constFind(name);
        if (it == f.targetedBy.cend())
            return;
        const int row = int(items.size());
        item->conflicts |= NameWantedByEarlier;
        if (item->conflictWith < 0)
            item->conflictWith = *it;
        PlanItem &earlier = items[*it];
        earlier.conflicts |= NewNameOfLaterEntry;
        if (earlier.conflictWith < 0)
            earlier.conflictWith = row;
    }

    void planRename(const QString &folderText, const QString &name, PlanItem *item)
    {
        const QString &path = item->path;
        item->target = folderText + item->newName;

        // The run renames only an existing file that is neither hidden nor a folder.
        Folder *source = nullptr;
        int attributes;
        if (name.isEmpty() || name == u"." || name == u"..") {
            attributes = FileSystem::attributes(path);
        } else {
            source = &folder(folderText);
            const Name *found = lookUp(*source, folderText, name);
            attributes = found ? found->attributes : Absent;
            if (source->known)
                checkWanted(*source, name, item);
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

        const qsizetype slash = item->newName.lastIndexOf(u'/');
        const QString targetFolderText = slash < 0 ? folderText : folderText + item->newName.left(slash + 1);
        const QString targetName = slash < 0 ? item->newName : item->newName.mid(slash + 1);
        if (targetName.isEmpty()) {
            refuse(item, ENOTDIR);
            return;
        }
        if (targetName == u"." || targetName == u"..") {
            refuse(item, EBUSY);
            return;
        }
        Folder &target = slash < 0 ? *source : folder(targetFolderText);
        if (!target.known) {
            refuse(item, target.error);
            return;
        }
        if (&target == source && targetName == name) {
            item->status = PlanStatus::Unchanged;
            return;
        }
        claim(target, targetName, item);
        if (target.device != source->device) {
            refuse(item, EXDEV);
            return;
        }
        const int sourceWrite = writeError(*source);
        const int targetWrite = writeError(target);
        if (sourceWrite == EROFS || targetWrite == EROFS) {
            refuse(item, EROFS);
            return;
        }
        if (targetName.toUtf8().size() > nameMax(target) || QFile::encodeName(item->target).size() >= PATH_MAX) {
            refuse(item, ENAMETOOLONG);
            return;
        }
        if (lookUp(target, targetFolderText, targetName)) {
            refuse(item, EEXIST);
            return;
        }
        if (sourceWrite || targetWrite) {
            refuse(item, sourceWrite ? sourceWrite : targetWrite);
            return;
        }
        item->status = PlanStatus::Renamed;
        const auto moved = source->names.find(name);
        Name entry = *moved;
        if (source->listed)
            source->names.erase(moved);
        else
            moved->attributes = Absent;
        target.names.insert(targetName, entry);
    }

    void planCopy(const QString &path, PlanItem *item)
    {
        item->target = Main::NormalizePath(m_choices.outputFolder + u'/' + item->newName);
        if (isOnlySpaces(path)) {
            item->status = PlanStatus::PassedOverMissing;
            return;
        }
        // The copy is made only from an existing regular file into an existing folder.
        const QString source = Main::NormalizePath(path);
        const qsizetype slash = source.lastIndexOf(u'/');
        const QString sourceFolderText = source.left(slash + 1);
        const QString sourceName = source.mid(slash + 1);
        bool sourceIsFile = false;
        bool sourceWrittenByRun = false;
        if (sourceName.isEmpty() || sourceName == u"." || sourceName == u"..") {
            sourceIsFile = AddFolder::IsOpenableFile(source);
        } else {
            Folder &f = folder(sourceFolderText);
            if (f.known)
                checkWanted(f, sourceName, item);
            if (const Name *found = lookUp(f, sourceFolderText, sourceName)) {
                sourceWrittenByRun = found->writtenByRun;
                if (found->writtenByRun || found->type == ListedEntry::Type::File)
                    sourceIsFile = true;
                else if (found->type == ListedEntry::Type::Folder)
                    sourceIsFile = false;
                else
                    sourceIsFile = AddFolder::IsOpenableFile(source);
                if (!sourceIsFile && (found->attributes & FileSystem::Directory)) {
                    item->status = PlanStatus::PassedOverFolder;
                    return;
                }
            }
        }
        if (!sourceIsFile) {
            item->status = PlanStatus::PassedOverMissing;
            return;
        }

        const QString &destination = item->target;
        const qsizetype targetSlash = destination.lastIndexOf(u'/');
        const QString targetFolderText = destination.left(targetSlash + 1);
        const QString targetName = destination.mid(targetSlash + 1);
        Folder &target = folder(targetFolderText);
        if (!target.known) {
            refuse(item, target.error);
            return;
        }
        claim(target, targetName, item);
        Name *existing = lookUp(target, targetFolderText, targetName);
        if ((existing && existing->writtenByRun) || sourceWrittenByRun) {
            // What an earlier entry copies is not on the disk yet to be asked about.
            item->status = existing ? PlanStatus::CopiedOver : PlanStatus::Copied;
        } else {
            bool same = false;
            item->reason = CopyRefusal(source, destination, &same);
            if (same) {
                item->status = PlanStatus::Unchanged;
                item->reason.clear();
                return;
            }
            if (!item->reason.isEmpty()) {
                item->status = PlanStatus::Refused;
                return;
            }
            item->status = existing ? PlanStatus::CopiedOver : PlanStatus::Copied;
        }
        Name written{0, ListedEntry::Type::File,
            FileSystem::Archive | (isHiddenName(targetName) ? FileSystem::Hidden : 0), true};
        target.names.insert(targetName, written);
    }

    // Why the copy into the output folder would be refused; empty when it would be made.
    static QString CopyRefusal(const QString &source, const QString &destination, bool *sameFile)
    {
        return FileSystem::copyRefusal(source, destination, sameFile);
    }

    const RunChoices &m_choices;
    const RunParameters &m_answers;
    std::optional<Operation> m_operation;
    std::vector<std::unique_ptr<Folder>> m_folders;
    QHash<QString, Folder *> m_byText;
    QHash<std::pair<quint64, quint64>, Folder *> m_byIdentity;
    Folder *m_last = nullptr;
};

} // namespace

QList<PlanItem> PlanRun(const QStringList &entries, const RunChoices &choices, const RunParameters &answers)
{
    Planner planner(choices, answers);
    planner.items.reserve(entries.size());
    for (const QString &path : entries)
        planner.plan(path);
    return std::move(planner.items);
}

QList<PlanItem> PlanRun(const FileList &list, const RunChoices &choices, const RunParameters &answers)
{
    Planner planner(choices, answers);
    planner.items.reserve(list.count());
    for (int position = 1; position <= list.count(); ++position)
        planner.plan(list.textAt(position));
    return std::move(planner.items);
}

PlanSummary Summarize(const QList<PlanItem> &plan)
{
    PlanSummary summary;
    for (const PlanItem &item : plan) {
        ++summary.counts[int(item.status)];
        summary.conflicts += item.conflicts != NoConflict;
        summary.problems += IsProblem(item);
    }
    return summary;
}

bool IsProblem(const PlanItem &item)
{
    return item.conflicts != NoConflict || item.status == PlanStatus::Refused
        || item.status == PlanStatus::CannotShorten || item.status == PlanStatus::PassedOverMissing;
}

QString StatusText(PlanStatus status)
{
    switch (status) {
    case PlanStatus::Renamed:
        return QStringLiteral("renamed");
    case PlanStatus::Copied:
        return QStringLiteral("copied (new file)");
    case PlanStatus::CopiedOver:
        return QStringLiteral("copied over an existing file");
    case PlanStatus::Unchanged:
        return QStringLiteral("unchanged");
    case PlanStatus::CannotShorten:
        return QStringLiteral("Cannot shorten");
    case PlanStatus::PassedOverHidden:
        return QStringLiteral("passed over (hidden)");
    case PlanStatus::PassedOverFolder:
        return QStringLiteral("passed over (folder)");
    case PlanStatus::PassedOverMissing:
        return QStringLiteral("passed over (missing)");
    case PlanStatus::Refused:
        return QStringLiteral("refused");
    }
    return QString();
}

QString StatusKey(PlanStatus status)
{
    switch (status) {
    case PlanStatus::Renamed:
        return QStringLiteral("renamed");
    case PlanStatus::Copied:
        return QStringLiteral("copied");
    case PlanStatus::CopiedOver:
        return QStringLiteral("copied-over");
    case PlanStatus::Unchanged:
        return QStringLiteral("unchanged");
    case PlanStatus::CannotShorten:
        return QStringLiteral("cannot-shorten");
    case PlanStatus::PassedOverHidden:
        return QStringLiteral("hidden");
    case PlanStatus::PassedOverFolder:
        return QStringLiteral("folder");
    case PlanStatus::PassedOverMissing:
        return QStringLiteral("missing");
    case PlanStatus::Refused:
        return QStringLiteral("refused");
    }
    return QString();
}

QString DescribeItem(const PlanItem &item, const QList<PlanItem> &plan)
{
    QString text = StatusText(item.status);
    if (!item.reason.isEmpty())
        text += QStringLiteral(": ") + item.reason;
    const QString other = item.conflictWith >= 0 && item.conflictWith < plan.size()
        ? Main::FileNameFromPath(plan.at(item.conflictWith).path)
        : QString();
    if (item.conflicts & SameNewName)
        text += QStringLiteral("; same new name as %1").arg(other);
    if (item.conflicts & NewNameOfLaterEntry)
        text += QStringLiteral("; new name is that of a later entry, %1").arg(other);
    if (item.conflicts & NameWantedByEarlier)
        text += QStringLiteral("; an earlier entry, %1, takes this name").arg(other);
    return text;
}

QString SummaryText(const PlanSummary &summary)
{
    QStringList parts;
    for (int s = 0; s < PlanStatusCount; ++s) {
        if (summary.counts[s])
            parts << QStringLiteral("%1 %2").arg(summary.counts[s]).arg(StatusText(PlanStatus(s)));
    }
    if (summary.conflicts)
        parts << QStringLiteral("%1 in conflict").arg(summary.conflicts);
    if (parts.isEmpty())
        return QStringLiteral("nothing to do");
    return parts.join(QStringLiteral(", "));
}
