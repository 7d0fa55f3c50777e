#pragma once

// The plan's picture of the folders its entries lie in (part of engine/RunPlan.h's plan; not for other
// callers): each folder is read once, then changed as the planned renames and copies would change it.

#include "platform/FileIdentity.h"
#include "platform/FileSystem.h"
#include "platform/FolderReader.h"
#include "platform/Memory.h"
#include "support/NameTable.h"

#include <QHash>
#include <QString>
#include <QStringDecoder>
#include <QStringView>

#include <memory>
#include <memory_resource>
#include <utility>
#include <vector>

class PlanFolders {
public:
    static constexpr int Absent = -1; // attribute value of a name that is not there
    static constexpr int NotYetRead = -2;

    // One name of a folder as the run would find it when it gets to the entry.
    struct Name {
        const char16_t *chars = nullptr; // in the plan's arena, or in a string one of the plan's items holds
        int length = 0;
        int attributes = NotYetRead;
        int wantedBy = -1; // the first row whose new path this is
        FileSystem::EntryType type = FileSystem::EntryType::Unknown;
        bool writtenByRun = false; // a copy an earlier entry makes
        // An order-safe plan: the row whose path this is, and the move (of OrderSafeResolver's) that takes
        // its file away; -1 for none.
        int sourceRow = -1;
        int leaving = -1;
        quint64 inode = 0; // as the folder's listing gives it; 0 when not listed

        QStringView text() const { return QStringView(chars, length); }
    };

    // The names of one folder: an array of them, and a table that finds a name's index in it by the name's
    // hash (seeded as the process's hashes are). Names are only added, never taken out (a name that goes
    // is marked Absent), so an index stays valid for as long as the folder lives, whatever is added after
    // it; the array and the table come from the plan's arena, made at the size the folder needs and
    // replaced by ones twice as large if it needs more.
    class Names {
    public:
        explicit Names(std::pmr::memory_resource *arena) : m_arena(arena), m_table(arena) { }

        void reserve(qsizetype count);
        static size_t hash(QStringView name) { return qHash(name, QHashSeed::globalSeed()); }
        // The index of the name, or -1.
        int find(QStringView name, size_t hash) const
        {
            const qsizetype slot
                = m_table.find(hash, [this, name](quint32 index) { return m_names[index].text() == name; });
            return slot < 0 ? -1 : int(m_table.value(slot));
        }
        // Adds a name that is not in the table; its characters must outlive the table. Inline, as find():
        // a folder's listing adds every name it holds.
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
        void grow();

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
        Names names;
        int writeError = NotYetRead;
        int nameMax = 0;
        int identifiesFiles = -1; // the listing's inodes are the files' own (1), or not (0); -1 not yet asked
    };

    PlanFolders();
    PlanFolders(const PlanFolders &) = delete;
    PlanFolders &operator=(const PlanFolders &) = delete;

    // The folder of this spelling (its text up to and including the last "/"), read the first time it or
    // another spelling of it is met.
    Folder &folder(QStringView spelling)
    {
        // Entries of one folder come together: the last folder is checked without making a text.
        if (m_last && m_lastSpelling == spelling)
            return *m_last;
        return find(spelling);
    }

    // The index of the entry for a name, made when missing: Absent when the name is not there. A name
    // that lies in a string the item being planned holds (its path, new name or target) is kept where
    // it is, since the items outlive the tables; any other is copied into the arena.
    // Inline (below): every entry of the plan looks up its name and its new name.
    inline int entry(Folder &f, QStringView folderText, QStringView name, bool heldByItem);

    // "stem (n).ext" with the first n from 2 whose name is free in the folder: no file has it now and no
    // entry wants it. The search for the next number of a name goes on where the last one stopped, so
    // many duplicates of one name cost one look each.
    QString numberedName(Folder &f, QStringView folderText, QStringView name);

    // The name's characters copied into the arena when they lie in `text`, a string about to be replaced.
    void keepOutside(Name &name, const QString &text);

    // Why nothing may be renamed or written in the folder (an errno), or 0.
    int writeError(Folder &f);
    // Whether a name, or the path of the folder's spelling followed by a new name, is longer than the
    // system takes.
    bool tooLong(Folder &f, QStringView name, QStringView folderSpelling, const QString &newName);
    // The listing's inodes are those of the files themselves.
    bool identifiesFiles(Folder &f);

private:
    struct ReadName {
        qsizetype offset;
        qsizetype length;
        FileSystem::EntryType type;
        quint64 inode;
    };

    // The first block of the arena; later ones grow with what the plan needs.
    static constexpr std::size_t ArenaStart = 256 * 1024;

    Folder &find(QStringView spelling);
    FileSystem::FolderListing read(const QString &text);
    void fill(Folder *f);
    const char16_t *keep(QStringView name);
    int nameMax(Folder &f);

    // The folders' tables and the names they keep live here and go all at once with the plan.
    Memory::PrefaultedPages m_pages;
    std::pmr::monotonic_buffer_resource m_arena;
    std::vector<std::unique_ptr<Folder>> m_folders;
    QHash<QString, Folder *> m_byText;
    QHash<std::pair<quint64, quint64>, Folder *> m_byIdentity;
    QHash<std::pair<Folder *, QString>, qint64> m_nextNumber;
    Folder *m_last = nullptr;
    QString m_lastSpelling;
    // What the last folder read held, kept from folder to folder.
    std::vector<char16_t> m_readChars;
    QStringDecoder m_decodeName{
        QStringDecoder::System, QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom};
    std::vector<ReadName> m_readNames;
};

inline int PlanFolders::entry(Folder &f, QStringView folderText, QStringView name, bool heldByItem)
{
    const size_t hash = Names::hash(name);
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
        if (found.type == FileSystem::EntryType::RegularFile)
            found.attributes = FileSystem::Archive | hidden;
        else if (found.type == FileSystem::EntryType::Folder)
            found.attributes = FileSystem::Directory | hidden;
        else
            found.attributes = FileSystem::attributes(folderText.toString().append(name));
    }
    return index;
}
