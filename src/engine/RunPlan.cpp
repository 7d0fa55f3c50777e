#include "engine/RunPlan.h"

#include "engine/NameSource.h"
#include "engine/OperationCatalogue.h"
#include "filelist/FileList.h"
#include "platform/FileCopy.h"
#include "platform/FileIdentity.h"
#include "platform/FileSystem.h"
#include "platform/FolderReader.h"
#include "platform/Memory.h"
#include "support/AddFolderFiles.h"
#include "support/Failure.h"
#include "support/Main.h"
#include "support/NameTable.h"

#include <QFile>
#include <QHash>
#include <QStringDecoder>

#include <algorithm>

#include <cerrno>
#include <climits>
#include <memory>
#include <memory_resource>
#include <vector>

#include <unistd.h> // W_OK, X_OK

namespace {

using FileSystem::EntryType;

constexpr int Absent = -1; // attribute value of a name that is not there
constexpr int NotYetRead = -2;

// One name of a folder as the run would find it when it gets to the entry.
struct Name {
    const char16_t *chars = nullptr; // in the plan's arena, or in a string one of the plan's items holds
    int length = 0;
    int attributes = NotYetRead;
    int wantedBy = -1; // the first row whose new path this is
    EntryType type = EntryType::Unknown;
    bool writtenByRun = false; // a copy an earlier entry makes
    // An order-safe plan: the row whose path this is, and the move (of Planner's) that takes its file
    // away; -1 for none.
    int sourceRow = -1;
    int leaving = -1;
    quint64 inode = 0; // as the folder's listing gives it; 0 when not listed

    QStringView text() const { return QStringView(chars, length); }
};

// The names of one folder: an array of them, and a table that finds a name's index in it by the name's
// hash (seeded as the process's hashes are). Names are only added, never taken out (a name that goes is
// marked Absent), so an index stays valid for as long as the folder lives, whatever is added after it; the
// array and the table come from the plan's arena, made at the size the folder needs and replaced by ones
// twice as large if it needs more.
class FolderNames {
public:
    explicit FolderNames(std::pmr::memory_resource *arena) : m_arena(arena), m_table(arena) { }

    void reserve(qsizetype count)
    {
        m_capacity = std::max<qsizetype>(count, 8);
        m_names = static_cast<Name *>(m_arena->allocate(sizeof(Name) * std::size_t(m_capacity), alignof(Name)));
        m_table.reset(m_capacity);
    }

    static size_t hash(QStringView name) { return qHash(name, QHashSeed::globalSeed()); }

    // The index of the name, or -1.
    int find(QStringView name, size_t hash) const
    {
        const qsizetype slot
            = m_table.find(hash, [this, name](quint32 index) { return m_names[index].text() == name; });
        return slot < 0 ? -1 : int(m_table.value(slot));
    }

    // Adds a name that is not in the table; its characters must outlive the table.
    int add(const Name &name, size_t hash)
    {
        if (m_count == m_capacity)
            grow();
        const int index = int(m_count++);
        new (m_names + index) Name(name);
        m_table.add(hash, quint32(index));
        return index;
    }

    Name &operator[](int index) { return m_names[index]; }

private:
    void grow()
    {
        Name *const names = m_names;
        m_capacity *= 2;
        m_names = static_cast<Name *>(m_arena->allocate(sizeof(Name) * std::size_t(m_capacity), alignof(Name)));
        std::uninitialized_copy_n(names, m_count, m_names);
    }

    std::pmr::memory_resource *m_arena;
    Name *m_names = nullptr;
    qsizetype m_count = 0;
    qsizetype m_capacity = 0;
    NameTable<32> m_table; // the index of each name
};

// A folder read once, then changed as the run would change it.
struct Folder {
    explicit Folder(std::pmr::memory_resource *arena) : names(arena) { }

    QString text; // the first spelling met
    int error = 0; // 0: a folder that could be read
    bool known = false; // device and inode hold the folder's identity
    bool listed = false; // names holds every name; otherwise only what was looked at or changed
    quint64 device = 0;
    quint64 inode = 0;
    // Names there now, names gone (attributes Absent) and names an entry wants (wantedBy).
    FolderNames names;
    int writeError = NotYetRead;
    int nameMax = 0;
    int identifiesFiles = -1; // the listing's inodes are the files' own (1), or not (0); -1 not yet asked
};

class Planner {
public:
    Planner(const RunChoices &choices, const RunParameters &answers, const PlanOptions &options)
        : m_choices(choices), m_answers(answers), m_names(options.names),
          m_orderSafe(options.orderSafe && choices.save != SaveOption::Copy), m_number(options.numberDuplicates),
          m_arena(ArenaStart, &m_pages)
    {
        if (!m_names)
            m_operation = SelectOperation(choices.operationText);
    }

    QList<PlanItem> items;

    // Room for `count` items, their memory made present at once rather than page by page as they come.
    void reserve(qsizetype count)
    {
        items.reserve(count);
        Memory::prefault(items.data(), std::size_t(items.capacity()) * sizeof(PlanItem));
    }

    void plan(const QString &path)
    {
        PlanItem item;
        item.path = path;
        const qsizetype slash = path.lastIndexOf(u'/');
        const QStringView name = QStringView(path).sliced(slash + 1);
        if (m_names) {
            NewName given = m_names->next(int(items.size()) + 1, path);
            item.newName = std::move(given.name);
            if (!given.refusal.isEmpty()) {
                item.status = PlanStatus::Refused;
                item.nameRefused = true;
                item.reason = std::move(given.refusal);
                items.append(std::move(item));
                return;
            }
        } else {
            newName(name, &item);
        }
        if (Main::IsOnlySpaces(item.newName))
            item.status = PlanStatus::CannotShorten;
        else if (m_choices.save == SaveOption::Copy)
            planCopy(path, &item);
        else
            planRename(QStringView(path).left(slash + 1), name, &item);
        items.append(std::move(item));
    }

    // After the last entry: an order-safe plan decides which renames can be made (see resolve()).
    void finish()
    {
        if (!m_orderSafe)
            return;
        // A second wish for a name is numbered once every wish is known, so that no entry gets as its
        // number a name that a later entry asks for.
        for (Move &move : m_moves) {
            if (move.numberLater)
                renumber(move);
        }
        resolve();
    }

private:
    // A rename of an order-safe plan: the row, and the name it wants. Its own name's Name::leaving
    // names the move.
    struct Move {
        int row;
        Folder *to;
        int wanted;
        bool numberLater = false; // numberDuplicates: wanted is another entry's wish, to be numbered
        bool refused = false; // its numbered name is too long: the item is Refused
    };

    bool identifiesFiles(Folder &f)
    {
        if (f.identifiesFiles < 0)
            f.identifiesFiles = f.listed && FileSystem::listingIdentifiesFiles(f.text) ? 1 : 0;
        return f.identifiesFiles == 1;
    }

    // "stem (n).ext" with the first n from 2 whose name is free in the folder: no file has it now and no
    // entry wants it. The search for the next number of a name goes on where the last one stopped, so
    // many duplicates of one name cost one look each.
    QString numberedName(Folder &f, QStringView folderText, QStringView name)
    {
        const qsizetype dot = name.lastIndexOf(u'.');
        const QStringView stem = dot > 0 ? name.first(dot) : name;
        const QStringView extension = dot > 0 ? name.sliced(dot) : QStringView();
        qint64 &next = m_nextNumber[std::make_pair(&f, name.toString())];
        for (qint64 n = std::max<qint64>(next, 2);; ++n) {
            QString candidate;
            candidate.reserve(name.size() + 24);
            candidate.append(stem).append(u" ("_qs).append(QString::number(n)).append(u')').append(extension);
            const Name &there = f.names[entry(f, folderText, candidate, false)];
            if (there.attributes == Absent && there.wantedBy < 0) {
                next = n + 1;
                return candidate;
            }
        }
    }

    // Decides, once every entry of an order-safe plan is known, which renames can be made: a rename
    // whose new name is free now, or held by a file that another rename takes away and that can be
    // made, or that closes a cycle of such renames. Entries that want the same new name, and renames
    // whose new name stays taken (by a file no rename takes away, or by one whose rename cannot be made),
    // are passed over as conflicts; with numberDuplicates a name that stays taken gives way to a numbered
    // one instead. Each rename has at most one rename that takes its new name away and, without
    // duplicates, at most one that wants its name: the renames make chains and cycles.
    void resolve()
    {
        enum State : quint8 { Unknown, Visiting, Made, Blocked };
        std::vector<State> state(m_moves.size(), Unknown);
        std::vector<int> blocker(m_moves.size(), -1); // Blocked: the row that keeps the name taken
        std::vector<std::size_t> path;
        for (std::size_t first = 0; first < m_moves.size(); ++first) {
            path.clear();
            std::size_t current = first;
            State result = Made;
            int heldBy = -1;
            while (true) {
                if (state[current] == Made || state[current] == Blocked) {
                    result = state[current];
                    heldBy = state[current] == Blocked ? m_moves[current].row : -1;
                    break;
                }
                if (state[current] == Visiting) {
                    result = Made; // a cycle: every rename in it can be made
                    break;
                }
                state[current] = Visiting;
                path.push_back(current);
                Move &move = m_moves[current];
                if (move.refused) {
                    result = Blocked;
                    heldBy = -3; // refused
                    break;
                }
                if (items[move.row].conflicts & SameNewName) {
                    result = Blocked;
                    heldBy = -2; // its own conflict
                    break;
                }
                Name &wanted = move.to->names[move.wanted];
                if (wanted.attributes == Absent)
                    break; // free now
                if (wanted.leaving >= 0) {
                    current = std::size_t(wanted.leaving);
                    continue;
                }
                if (m_number) {
                    if (!renumber(move)) {
                        result = Blocked;
                        heldBy = -3;
                    }
                    break;
                }
                result = Blocked;
                heldBy = wanted.sourceRow;
                break;
            }
            // Along the path each rename waits for the next one; the last waits for heldBy.
            for (std::size_t i = path.size(); i-- > 0;) {
                state[path[i]] = result;
                if (result == Blocked) {
                    blocker[path[i]] = heldBy;
                    heldBy = m_moves[path[i]].row;
                }
            }
        }
        for (std::size_t i = 0; i < m_moves.size(); ++i) {
            if (state[i] != Blocked || blocker[i] == -3)
                continue;
            PlanItem &item = items[m_moves[i].row];
            item.status = PlanStatus::Conflict;
            item.device = item.inode = 0;
            if (blocker[i] == -2)
                continue; // marked with the entries that want the same name
            item.conflicts |= NameStaysTaken;
            if (item.conflictWith < 0)
                item.conflictWith = blocker[i];
        }
    }

    // The name's characters copied into the arena when they lie in `text`, a string about to be replaced.
    void keepOutside(Name &name, const QString &text)
    {
        const char16_t *chars = QStringView(text).utf16();
        if (name.chars >= chars && name.chars < chars + text.size())
            name.chars = keep(name.text());
    }

    // A rename of an order-safe plan whose new name stays taken, or that another entry wants too, gets a
    // numbered one instead; false when that name is too long, and the item is Refused as the rename would be.
    bool renumber(Move &move)
    {
        PlanItem &item = items[move.row];
        const qsizetype slash = item.newName.lastIndexOf(u'/');
        const QString base = item.newName.mid(slash + 1);
        const QString numbered = numberedName(*move.to, move.to->text, base);
        keepOutside(move.to->names[move.wanted], item.newName);
        item.newName = item.newName.left(slash + 1) + numbered;
        move.wanted = entry(*move.to, move.to->text, numbered, false);
        move.to->names[move.wanted].wantedBy = move.row;
        const QStringView folderSpelling = QStringView(item.path).first(item.path.lastIndexOf(u'/') + 1);
        if (!tooLong(*move.to, numbered, folderSpelling, item.newName))
            return true;
        refuse(&item, ENAMETOOLONG);
        item.device = item.inode = 0;
        move.refused = true;
        return false;
    }

    void newName(QStringView name, PlanItem *item)
    {
        if (!m_operation)
            return;
        // The operation reads the name where the path holds it; what it gives back is its own string, or
        // a copy made here when it hands back the name itself.
        const QChar *raw = name.data();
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

    // The name's characters copied into the arena, for a name the table keeps that no folder listing holds.
    const char16_t *keep(QStringView name)
    {
        auto *chars = static_cast<char16_t *>(
            m_arena.allocate(sizeof(char16_t) * std::size_t(std::max<qsizetype>(name.size(), 1)), alignof(char16_t)));
        std::copy_n(name.utf16(), name.size(), chars);
        return chars;
    }

    // Reads the folder's names into the scratch buffers, decoded as QFile::decodeName decodes a path. A name
    // is decoded on its own, so a U+FEFF at its start is kept: it is no byte order mark there.
    FileSystem::FolderListing read(const QString &text)
    {
        m_readChars.clear();
        m_readNames.clear();
        return FileSystem::listFolder(text, [this](QByteArrayView bytes, EntryType type, quint64 inode) {
            const qsizetype offset = qsizetype(m_readChars.size());
            if (std::all_of(bytes.begin(), bytes.end(), [](char c) { return uchar(c) < 0x80; })) {
                m_readChars.insert(m_readChars.end(), bytes.begin(), bytes.end());
            } else {
                const QString decoded = m_decodeName(bytes);
                m_readChars.insert(m_readChars.end(), decoded.utf16(), decoded.utf16() + decoded.size());
            }
            m_readNames.push_back(ReadName{offset, qsizetype(m_readChars.size()) - offset, type, inode});
        });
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
        const FileSystem::FolderListing listing = read(text);
        Folder *result = nullptr;
        if (listing.system.ok() || listing.device || listing.inode) {
            const auto key = std::make_pair(listing.device, listing.inode);
            result = m_byIdentity.value(key);
            if (!result) {
                m_folders.push_back(std::make_unique<Folder>(&m_arena));
                result = m_folders.back().get();
                result->text = text;
                result->known = true;
                result->device = listing.device;
                result->inode = listing.inode;
                result->listed = listing.system.ok();
                fill(result);
                m_byIdentity.insert(key, result);
            }
        } else {
            m_folders.push_back(std::make_unique<Folder>(&m_arena));
            result = m_folders.back().get();
            result->text = text;
            result->error = listing.system.error;
            result->names.reserve(0);
        }
        m_byText.insert(text, result);
        m_last = result;
        return *result;
    }

    // Files the names just read in the folder's table, made once at the size the run needs: room for
    // every name and for as many new names as the run may give them.
    void fill(Folder *f)
    {
        auto *chars = static_cast<char16_t *>(
            m_arena.allocate(sizeof(char16_t) * std::max<std::size_t>(m_readChars.size(), 1), alignof(char16_t)));
        std::copy(m_readChars.begin(), m_readChars.end(), chars);
        f->names.reserve(2 * qsizetype(m_readNames.size()));
        for (const ReadName &read : m_readNames) {
            Name name;
            name.chars = chars + read.offset;
            name.length = int(read.length);
            name.type = read.type;
            name.inode = read.inode;
            const size_t hash = FolderNames::hash(name.text());
            const int index = f->names.find(name.text(), hash);
            if (index < 0) {
                f->names.add(name, hash);
            } else {
                // Two spellings that decode alike: the later one stands, as it would in a map of names.
                f->names[index].type = name.type;
            }
        }
    }

    // The index of the entry for a name, made when missing: Absent when the name is not there. A name
    // that lies in a string the item being planned holds (its path, new name or target) is kept where
    // it is, since the items outlive the tables; any other is copied into the arena.
    int entry(Folder &f, QStringView folderText, QStringView name, bool heldByItem)
    {
        const size_t hash = FolderNames::hash(name);
        int index = f.names.find(name, hash);
        if (index < 0) {
            Name looked;
            looked.attributes = Absent;
            if (!f.listed && f.known) {
                // A folder that may be entered but not read: the name is asked for directly.
                const FileSystem::Identity id = FileSystem::identity(folderText.toString().append(name));
                looked.attributes = id.exists ? NotYetRead : Absent;
            }
            looked.chars = heldByItem ? name.utf16() : keep(name);
            looked.length = int(name.size());
            index = f.names.add(looked, hash);
        }
        Name &found = f.names[index];
        if (found.attributes == NotYetRead) {
            const int hidden = FileSystem::isHiddenName(name) ? FileSystem::Hidden : 0;
            if (found.type == EntryType::RegularFile)
                found.attributes = FileSystem::Archive | hidden;
            else if (found.type == EntryType::Folder)
                found.attributes = FileSystem::Directory | hidden;
            else
                found.attributes = FileSystem::attributes(folderText.toString().append(name));
        }
        return index;
    }

    int writeError(Folder &f)
    {
        if (f.writeError == NotYetRead)
            f.writeError = FileSystem::checkAccess(f.text, W_OK | X_OK).error;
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

    // Marks the current row and an earlier one as in conflict with each other, each with its own mark; a
    // row names the first row it conflicts with.
    void markConflict(PlanItem *item, quint8 mark, int earlierRow, quint8 earlierMark)
    {
        item->conflicts |= mark;
        if (item->conflictWith < 0)
            item->conflictWith = earlierRow;
        PlanItem &earlier = items[earlierRow];
        earlier.conflicts |= earlierMark;
        if (earlier.conflictWith < 0)
            earlier.conflictWith = int(items.size());
    }

    // The current row wants `wanted` as its new path: a second wish for it is a conflict.
    void claim(Name &wanted, PlanItem *item)
    {
        if (wanted.wantedBy < 0)
            wanted.wantedBy = int(items.size());
        else
            markConflict(item, SameNewName, wanted.wantedBy, SameNewName);
    }

    // The current row's own path is what an earlier row wants (a rename chain).
    void checkWanted(const Name &own, PlanItem *item)
    {
        if (own.wantedBy >= 0)
            markConflict(item, NameWantedByEarlier, own.wantedBy, NewNameOfLaterEntry);
    }

    void planRename(QStringView folderSpelling, QStringView name, PlanItem *item)
    {
        const QString &path = item->path;
        item->setTargetBesideEntry();

        // The run renames only an existing file that is neither hidden nor a folder.
        Folder *source = nullptr;
        int own = -1;
        int attributes;
        if (name.isEmpty() || name == u"." || name == u"..") {
            attributes = FileSystem::attributes(path);
        } else {
            source = &folder(folderSpelling);
            own = entry(*source, folderSpelling, name, true);
            attributes = source->names[own].attributes;
            // In an order-safe plan a chain is no conflict: the apply renames it from its free end. A file
            // listed again after an entry that renames it is gone by then, as in the window's run.
            if (m_orderSafe && source->names[own].leaving >= 0)
                attributes = Absent;
            else if (m_orderSafe)
                source->names[own].sourceRow = int(items.size());
            else
                checkWanted(source->names[own], item);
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
        const qsizetype slash = newName.lastIndexOf(u'/');
        // A new name with a separator lands in a folder under the entry's own.
        const QString targetFolderText
            = slash < 0 ? QString() : folderSpelling.toString().append(QStringView(newName).left(slash + 1));
        QStringView targetName = QStringView(newName).sliced(slash + 1);
        if (targetName.isEmpty()) {
            refuse(item, ENOTDIR);
            return;
        }
        // The run's rename never replaces, and the system refuses such a rename to "." or ".." as one onto a
        // name that exists.
        if (targetName == u"." || targetName == u"..") {
            refuse(item, EEXIST);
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
        const QStringView targetFolder = slash < 0 ? folderSpelling : QStringView(targetFolderText);
        int wanted = entry(target, targetFolder, targetName, true);
        // The window's run finds a name taken when it gets to the entry; an order-safe plan numbers a name
        // another entry wants, or one that stays taken, once every wish is known (finish()).
        const bool numberLater = m_orderSafe && m_number && target.names[wanted].wantedBy >= 0;
        if (m_number && !m_orderSafe
            && (target.names[wanted].wantedBy >= 0 || target.names[wanted].attributes != Absent)) {
            const QString numbered = numberedName(target, targetFolder, targetName);
            keepOutside(target.names[wanted], item->newName);
            item->newName = newName.left(slash + 1) + numbered;
            targetName = QStringView(item->newName).sliced(slash + 1);
            wanted = entry(target, targetFolder, targetName, true);
        }
        if (!numberLater)
            claim(target.names[wanted], item);
        const bool taken = target.names[wanted].attributes != Absent;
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
        if (tooLong(target, targetName, folderSpelling, newName)) {
            refuse(item, ENAMETOOLONG);
            return;
        }
        if (taken && !m_orderSafe) {
            refuse(item, EEXIST);
            return;
        }
        if (sourceWrite || targetWrite) {
            refuse(item, sourceWrite ? sourceWrite : targetWrite);
            return;
        }
        item->status = PlanStatus::Renamed;
        if (m_orderSafe) {
            // Nothing moves until every entry is planned (see resolve()).
            Name &own_ = source->names[own];
            own_.leaving = int(m_moves.size());
            m_moves.push_back(Move{int(items.size()), &target, wanted, numberLater});
            if (own_.inode && identifiesFiles(*source)) {
                item->device = source->device;
                item->inode = own_.inode;
            }
            return;
        }
        // The file moves from its name to the wanted one.
        Name &moved = source->names[own];
        const Name file = moved;
        moved.attributes = Absent;
        Name &arrived = target.names[wanted];
        arrived.type = file.type;
        arrived.attributes = file.attributes;
        arrived.writtenByRun = file.writtenByRun;
    }

    // Whether a name, or the path of the folder's spelling followed by a new name, is longer than the
    // system takes. UTF-8 needs at most three bytes for each UTF-16 unit, so the bytes are counted only
    // for names and paths that might be too long.
    bool tooLong(Folder &folder, QStringView name, QStringView folderSpelling, const QString &newName)
    {
        if (name.size() * 3 > nameMax(folder) && name.toUtf8().size() > nameMax(folder))
            return true;
        return (folderSpelling.size() + newName.size()) * 3 >= PATH_MAX
            && QFile::encodeName(folderSpelling.toString().append(newName)).size() >= PATH_MAX;
    }

    void planCopy(const QString &path, PlanItem *item)
    {
        item->setTarget(Main::NormalizePath(m_choices.outputFolder + u'/' + item->newName));
        if (Main::IsOnlySpaces(path)) {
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
            const Name &own = f.names[entry(f, sourceFolderText, sourceName, false)];
            checkWanted(own, item);
            if (own.attributes != Absent) {
                sourceWrittenByRun = own.writtenByRun;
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
        const qsizetype targetSlash = destination.lastIndexOf(u'/');
        const QString targetFolderText = destination.left(targetSlash + 1);
        QStringView targetName = QStringView(destination).sliced(targetSlash + 1);
        Folder &target = folder(targetFolderText);
        if (!target.known) {
            refuse(item, target.error);
            return;
        }
        int index = entry(target, targetFolderText, targetName, true);
        if (m_number && target.names[index].wantedBy >= 0) {
            const QString numbered = numberedName(target, targetFolderText, targetName);
            item->newName = item->newName.left(item->newName.lastIndexOf(u'/') + 1) + numbered;
            item->setTarget(targetFolderText + numbered);
            destination = item->target();
            targetName = QStringView(destination).sliced(targetSlash + 1);
            index = entry(target, targetFolderText, numbered, false);
        }
        Name &existing = target.names[index];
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
        existing.type = EntryType::RegularFile;
        existing.attributes = FileSystem::Archive | (FileSystem::isHiddenName(targetName) ? FileSystem::Hidden : 0);
        existing.writtenByRun = true;
    }

    struct ReadName {
        qsizetype offset;
        qsizetype length;
        EntryType type;
        quint64 inode;
    };

    // The first block of the arena; later ones grow with what the plan needs.
    static constexpr std::size_t ArenaStart = 256 * 1024;

    const RunChoices &m_choices;
    const RunParameters &m_answers;
    NameSource *m_names;
    bool m_orderSafe;
    bool m_number;
    std::vector<Move> m_moves;
    QHash<std::pair<Folder *, QString>, qint64> m_nextNumber;
    const CatalogueEntry *m_operation = nullptr;
    // The folders' tables and the names they keep live here and go all at once with the plan.
    Memory::PrefaultedPages m_pages;
    std::pmr::monotonic_buffer_resource m_arena;
    std::vector<std::unique_ptr<Folder>> m_folders;
    QHash<QString, Folder *> m_byText;
    QHash<std::pair<quint64, quint64>, Folder *> m_byIdentity;
    Folder *m_last = nullptr;
    QString m_lastSpelling;
    // What the last folder read held, kept from folder to folder.
    std::vector<char16_t> m_readChars;
    QStringDecoder m_decodeName{
        QStringDecoder::System, QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom};
    std::vector<ReadName> m_readNames;
};

} // namespace

namespace {

// How many entries are planned between two questions to PlanOptions::proceed.
constexpr qsizetype ProceedEvery = 4096;

template <typename PathAt>
QList<PlanItem> PlanEntries(
    qsizetype count, PathAt pathAt, const RunChoices &choices, const RunParameters &answers, const PlanOptions &options)
{
    Planner planner(choices, answers, options);
    planner.reserve(count);
    for (qsizetype i = 0; i < count; ++i) {
        if (options.proceed && i % ProceedEvery == 0 && i > 0 && !options.proceed(i))
            break;
        planner.plan(pathAt(i));
    }
    planner.finish();
    return std::move(planner.items);
}

} // namespace

QList<PlanItem> PlanRun(
    const QStringList &entries, const RunChoices &choices, const RunParameters &answers, const PlanOptions &options)
{
    return PlanEntries(
        entries.size(), [&](qsizetype i) -> const QString & { return entries.at(i); }, choices, answers, options);
}

QList<PlanItem> PlanRun(
    const FileList &list, const RunChoices &choices, const RunParameters &answers, const PlanOptions &options)
{
    return PlanEntries(
        list.count(), [&](qsizetype i) { return list.textAt(int(i) + 1); }, choices, answers, options);
}

QString PlanItem::target() const
{
    if (!m_besideEntry)
        return m_target;
    const qsizetype slash = path.lastIndexOf(u'/');
    QString target;
    target.reserve(slash + 1 + newName.size());
    return target.append(QStringView(path).left(slash + 1)).append(newName);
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
    return item.conflicts != NoConflict || item.status == PlanStatus::Refused || item.status == PlanStatus::Conflict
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
    case PlanStatus::Conflict:
        return QStringLiteral("passed over (conflict)");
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
    case PlanStatus::Conflict:
        return QStringLiteral("conflict");
    }
    return QString();
}

QString ConflictText(const PlanItem &item, const QList<PlanItem> &plan, ConflictWording wording)
{
    const bool preview = wording == ConflictWording::Preview;
    const bool named = item.conflictWith >= 0 && item.conflictWith < plan.size();
    // The preview names the other entry by its file name in every mark, the listing by its path once,
    // after the last mark.
    const QString other = named
        ? (preview ? Main::FileNameFromPath(plan.at(item.conflictWith).path) : plan.at(item.conflictWith).path)
        : QString();
    QStringList marks;
    if (item.conflicts & SameNewName)
        marks << (preview ? QStringLiteral("same new name as %1").arg(other)
                          : QStringLiteral("conflict: another file gets the same new name"));
    if (item.conflicts & NewNameOfLaterEntry)
        marks << (preview ? QStringLiteral("new name is that of a later entry, %1").arg(other)
                          : QStringLiteral("conflict: the new name is that of a later file"));
    if (item.conflicts & NameWantedByEarlier)
        marks << (preview ? QStringLiteral("an earlier entry, %1, takes this name").arg(other)
                          : QStringLiteral("conflict: an earlier file wants this name"));
    if (item.conflicts & NameStaysTaken) {
        if (preview)
            marks << (named ? QStringLiteral("new name stays taken by %1").arg(other)
                            : QStringLiteral("new name stays taken by a file not in the list"));
        else
            marks << QStringLiteral("conflict: the new name stays taken");
    }
    if (!preview && named && !marks.isEmpty())
        marks.last() += QStringLiteral(" (") + other + QLatin1Char(')');
    return marks.join(QStringLiteral("; "));
}

QString DescribeItem(const PlanItem &item, const QList<PlanItem> &plan)
{
    QString text = StatusText(item.status);
    if (!item.reason.isEmpty())
        text += QStringLiteral(": ") + item.reason;
    const QString conflicts = ConflictText(item, plan, ConflictWording::Preview);
    if (!conflicts.isEmpty())
        text += QStringLiteral("; ") + conflicts;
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
