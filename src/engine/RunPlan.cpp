#include "engine/RunPlan.h"

#include "engine/OperationCatalogue.h"
#include "filelist/FileList.h"
#include "platform/FileCopy.h"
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
    int wantedBy = -1; // the first row whose new path this is
};

// A folder read once, then changed as the run would change it.
struct Folder {
    QString text; // the first spelling met
    int error = 0; // 0: a folder that could be read
    bool known = false; // device and inode hold the folder's identity
    bool listed = false; // names holds every name; otherwise only what was looked at or changed
    quint64 device = 0;
    quint64 inode = 0;
    // Names there now, names gone (attributes Absent) and names an entry wants (wantedBy).
    QHash<QString, Name> names;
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
        const QString name = path.mid(slash + 1);
        newName(name, &item);
        // Only ordinary spaces count as nothing; a name of no-break spaces is a name.
        if (item.newName.count(u' ') == item.newName.size())
            item.status = PlanStatus::CannotShorten;
        else if (m_choices.save == SaveOption::Copy)
            planCopy(path, &item);
        else
            planRename(QStringView(path).left(slash + 1), name, &item);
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

    Folder &folder(QStringView spelling)
    {
        // Entries of one folder come together: the last folder is checked without making a text.
        if (m_last && m_lastSpelling == spelling)
            return *m_last;
        const QString text = spelling.toString();
        m_lastSpelling = text;
        if (Folder *known = m_byText.value(text)) {
            m_last = known;
            return *known;
        }
        // The names are gathered in a buffer kept from folder to folder, so that the table is made once
        // at its final size: room for every name and for as many new names as the run may give them.
        m_readNames.clear();
        const FileSystem::FolderListing listing = FileSystem::listFolder(
            text, [this](QString name, ListedEntry listed) { m_readNames.emplace_back(std::move(name), listed); });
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
                result->names.reserve(2 * qsizetype(m_readNames.size()));
                for (auto &[name, listed] : m_readNames)
                    result->names.emplace(std::move(name), Name{listed.inode, listed.type});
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

    // The entry for a name, made when missing: Absent when the name is not there.
    Name &entry(Folder &f, QStringView folderText, const QString &name)
    {
        auto it = f.names.find(name);
        if (it == f.names.end()) {
            Name looked{0, ListedEntry::Type::Unknown, Absent};
            if (!f.listed && f.known) {
                // A folder that may be entered but not read: the name is asked for directly.
                const FileSystem::Identity id = FileSystem::identity(folderText.toString() + name);
                looked.inode = id.inode;
                looked.attributes = id.exists ? NotYetRead : Absent;
            }
            it = f.names.insert(name, looked);
        }
        if (it->attributes == NotYetRead) {
            const int hidden = isHiddenName(name) ? FileSystem::Hidden : 0;
            if (it->type == ListedEntry::Type::File)
                it->attributes = FileSystem::Archive | hidden;
            else if (it->type == ListedEntry::Type::Folder)
                it->attributes = FileSystem::Directory | hidden;
            else
                it->attributes = FileSystem::attributes(folderText.toString() + name);
        }
        return *it;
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

    // The current row wants `wanted` as its new path: a second wish for it is a conflict.
    void claim(Name &wanted, PlanItem *item)
    {
        const int row = int(items.size());
        if (wanted.wantedBy < 0) {
            wanted.wantedBy = row;
            return;
        }
        item->conflicts |= SameNewName;
        if (item->conflictWith < 0)
            item->conflictWith = wanted.wantedBy;
        PlanItem &first = items[wanted.wantedBy];
        first.conflicts |= SameNewName;
        if (first.conflictWith < 0)
            first.conflictWith = row;
    }

    // The current row's own path is what an earlier row wants (a rename chain).
    void checkWanted(const Name &own, PlanItem *item)
    {
        if (own.wantedBy < 0)
            return;
        const int row = int(items.size());
        item->conflicts |= NameWantedByEarlier;
        if (item->conflictWith < 0)
            item->conflictWith = own.wantedBy;
        PlanItem &earlier = items[own.wantedBy];
        earlier.conflicts |= NewNameOfLaterEntry;
        if (earlier.conflictWith < 0)
            earlier.conflictWith = row;
    }

    void planRename(QStringView folderSpelling, const QString &name, PlanItem *item)
    {
        const QString &path = item->path;
        item->target.reserve(folderSpelling.size() + item->newName.size());
        item->target.append(folderSpelling).append(item->newName);

        // The run renames only an existing file that is neither hidden nor a folder.
        Folder *source = nullptr;
        int attributes;
        if (name.isEmpty() || name == u"." || name == u"..") {
            attributes = FileSystem::attributes(path);
        } else {
            source = &folder(folderSpelling);
            Name &own = entry(*source, folderSpelling, name);
            attributes = own.attributes;
            checkWanted(own, item);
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
        const QString targetFolderText = slash < 0 ? QString() : item->target.left(folderSpelling.size() + slash + 1);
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
        // From here on the source's entry may move in its table: it is looked up again when needed.
        Name &wanted = entry(target, slash < 0 ? folderSpelling : QStringView(targetFolderText), targetName);
        claim(wanted, item);
        const bool taken = wanted.attributes != Absent;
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
        if (tooLong(target, targetName, item->target)) {
            refuse(item, ENAMETOOLONG);
            return;
        }
        if (taken) {
            refuse(item, EEXIST);
            return;
        }
        if (sourceWrite || targetWrite) {
            refuse(item, sourceWrite ? sourceWrite : targetWrite);
            return;
        }
        item->status = PlanStatus::Renamed;
        // The source's name is in its table (entry() put it there), so finding it again adds nothing and
        // leaves `wanted` where it is: the file moves from one to the other.
        Name &moved = *source->names.find(name);
        const Name file = moved;
        moved.attributes = Absent;
        moved.inode = 0;
        Name &arrived = wanted;
        arrived.inode = file.inode;
        arrived.type = file.type;
        arrived.attributes = file.attributes;
        arrived.writtenByRun = file.writtenByRun;
    }

    // Whether a name or a path is longer than the system takes. UTF-8 needs at most three bytes for each
    // UTF-16 unit, so the bytes are counted only for names that might be too long.
    bool tooLong(Folder &folder, const QString &name, const QString &path)
    {
        if (name.size() * 3 > nameMax(folder) && name.toUtf8().size() > nameMax(folder))
            return true;
        return path.size() * 3 >= PATH_MAX && QFile::encodeName(path).size() >= PATH_MAX;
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
            const Name &own = entry(f, sourceFolderText, sourceName);
            checkWanted(own, item);
            if (own.attributes != Absent) {
                sourceWrittenByRun = own.writtenByRun;
                if (own.writtenByRun || own.type == ListedEntry::Type::File)
                    sourceIsFile = true;
                else if (own.type != ListedEntry::Type::Folder)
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

        const QString &destination = item->target;
        const qsizetype targetSlash = destination.lastIndexOf(u'/');
        const QString targetFolderText = destination.left(targetSlash + 1);
        const QString targetName = destination.mid(targetSlash + 1);
        Folder &target = folder(targetFolderText);
        if (!target.known) {
            refuse(item, target.error);
            return;
        }
        Name &existing = entry(target, targetFolderText, targetName);
        claim(existing, item);
        const bool exists = existing.attributes != Absent;
        if ((exists && existing.writtenByRun) || sourceWrittenByRun) {
            // What an earlier entry copies is not on the disk yet to be asked about.
            item->status = exists ? PlanStatus::CopiedOver : PlanStatus::Copied;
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
            item->status = exists ? PlanStatus::CopiedOver : PlanStatus::Copied;
        }
        existing.inode = 0;
        existing.type = ListedEntry::Type::File;
        existing.attributes = FileSystem::Archive | (isHiddenName(targetName) ? FileSystem::Hidden : 0);
        existing.writtenByRun = true;
    }

    const RunChoices &m_choices;
    const RunParameters &m_answers;
    std::optional<Operation> m_operation;
    std::vector<std::unique_ptr<Folder>> m_folders;
    QHash<QString, Folder *> m_byText;
    QHash<std::pair<quint64, quint64>, Folder *> m_byIdentity;
    Folder *m_last = nullptr;
    QString m_lastSpelling;
    std::vector<std::pair<QString, ListedEntry>> m_readNames;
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

QString CopyRefusal(const QString &source, const QString &destination, bool *sameFile)
{
    const FileSystem::CopyStatus status = FileSystem::checkCopy(source, destination);
    if (sameFile)
        *sameFile = status.problem == FileSystem::CopyProblem::SameFile;
    return status.ok() ? QString() : status.description();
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
