#pragma once

#include <QString>
#include <QtGlobal>

// Which file a directory entry is, as the journal and the undo tell a file they wrote from one put there
// since.
namespace FileSystem {

// The status of one directory entry, links not followed.
struct Identity {
    bool exists = false;
    quint64 device = 0;
    quint64 inode = 0;
    qint64 size = 0;
    qint64 modifiedNs = 0; // nanoseconds since the epoch
    bool isFolder = false;
    bool isRegular = false;
    bool isLink = false;
};
Identity identity(const QString &path);
// The same for an open file.
Identity openIdentity(int fd);
// The same for the entry `name` of the folder open as folderFd.
Identity entryIdentity(int folderFd, const char *name);
inline bool sameFile(const Identity &a, const Identity &b)
{
    return a.exists && b.exists && a.device == b.device && a.inode == b.inode && a.size == b.size
        && a.modifiedNs == b.modifiedNs;
}
// The same file, by device and inode alone, whatever became of its content: what a rename keeps.
inline bool sameNode(const Identity &a, const Identity &b)
{
    return a.exists && b.exists && a.device == b.device && a.inode == b.inode;
}

} // namespace FileSystem
