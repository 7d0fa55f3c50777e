#pragma once

#include "platform/SystemStatus.h"

#include <QByteArrayView>
#include <QString>
#include <QtGlobal>

#include <dirent.h>
#include <sys/stat.h>

#include <array>
#include <functional>

// Reading a folder's names, with what the listing tells of each entry's type, a folder read at once, and
// the two questions a walk asks of a folder before reading it.
namespace FileSystem {

// What a directory entry itself is (a symbolic link is a link, whatever it points to). Unknown only where
// the reader was told to leave types the listing does not give unresolved.
enum class EntryType : quint8 { RegularFile, Folder, Link, Other, Unknown };

class FolderReader {
public:
    // Opens the folder. With followLink false, a folder that is a symbolic link is refused as no folder
    // (ENOTDIR): a walk must not be led out of its tree by a folder swapped for a link. Where the file
    // system gives no type in its listing, each entry's status tells it, unless resolveTypes is false:
    // a caller that looks at few of the names then asks only about those.
    FolderReader(const QString &folder, bool followLink, bool resolveTypes = true);
    ~FolderReader();
    FolderReader(const FolderReader &) = delete;
    FolderReader &operator=(const FolderReader &) = delete;

    // Ok while the folder is open and read without a failure; else the failure.
    SystemStatus status() const { return m_status; }
    // The open folder's own status into *st.
    SystemStatus folderStatus(struct stat *st) const;

    // Moves to the next entry other than "." and ".."; false at the end or on a failure. An entry that
    // vanished between the listing and the status read that its type needed is passed over.
    bool next();
    // The entry's name as the system gives it, valid until the next call of next().
    const char *name() const { return m_entry->d_name; }
    // What the entry itself is: a symbolic link is a link, whatever it points to.
    EntryType type() const { return m_type; }
    // The entry's inode as the listing gives it (the entry itself, links not followed); its device is
    // the folder's.
    quint64 inode() const { return m_entry->d_ino; }
    // The entry, links followed, is a regular file.
    bool isRegularFile() const;

private:
    bool fill();

    int m_fd = -1;
    const struct dirent64 *m_entry = nullptr;
    // The listing is read in blocks straight from the system; a typical folder fits in one.
    alignas(struct dirent64) std::array<char, 32 * 1024> m_buffer;
    std::size_t m_filled = 0;
    std::size_t m_offset = 0;
    EntryType m_type = EntryType::Other;
    SystemStatus m_status;
    bool m_resolveTypes = true;
};

// A folder read once. system is ok when the path names a folder (links followed) that could be listed,
// otherwise the failure (ENOTDIR for a path that is not a folder).
struct FolderListing {
    SystemStatus system;
    quint64 device = 0;
    quint64 inode = 0;
};
// Hands each name to `each` as it is read, with what the listing says it is and its inode, in the order the folder
// lists them and in the system's own bytes, for a caller that files the names in a table of its own and
// makes no string of each. The bytes are valid only during the call. Types the listing does not give are
// left Unknown.
FolderListing listFolder(
    const QString &folder, const std::function<void(QByteArrayView name, EntryType type, quint64 inode)> &each);

// Ok when this user may both read the folder's names and reach its entries through it; else the failure.
// A folder that may be read but not searched lists names of which none can be opened.
SystemStatus checkListable(const QString &folder);

// True when the folder's file system counts a folder's sub-folders in its link count, so that a folder
// with two links (its name and its own ".") holds none. Others (btrfs, network and FUSE file systems)
// say nothing by it.
bool countsSubFoldersInLinks(const QString &folder);

// True when the folder's listing gives each file's inode as the file's own status does, and the file is
// on its folder's device: so on the common local file systems (ext2 to ext4, xfs, btrfs, tmpfs). An
// overlay (whose files come from other file systems), FUSE and network file systems may give other
// numbers.
bool listingIdentifiesFiles(const QString &folder);

} // namespace FileSystem
