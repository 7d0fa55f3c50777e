#pragma once

#include "platform/FileIdentity.h"
#include "platform/PathParts.h"
#include "platform/SystemStatus.h"

#include <QByteArray>
#include <QString>
#include <QStringView>

#include <sys/types.h>

// The few file-system services the program needs beyond Qt, with the attribute values its rules compare.
namespace FileSystem {

enum Attribute : int {
    ReadOnly = 1, // the owner's write bit is clear
    Hidden = 2, // the name begins with "."
    System = 4, // never set on a POSIX file system
    Directory = 16,
    Archive = 32, // every regular file
    Alias = 1024, // a symbolic link
};

// The bytes the system knows a path by, in *native. Fails with the errno that fits a text that names no
// file: ENOENT for the empty text, EINVAL for a text holding a NUL (the system would read it only up to
// the NUL and so name another file).
SystemStatus toNative(const QString &path, QByteArray *native);
// The same bytes (QFile::encodeName's), appended to out without a temporary copy, for callers that turn
// many names into bytes; no check for NUL or the empty text.
void appendNative(QByteArray &out, QStringView text);

// "." and "..", the names every folder lists for itself and for its parent (PathParts::isDotEntry).
inline bool isDotEntry(QStringView name)
{
    return PathParts::isDotEntry(name);
}
bool isDotEntry(const char *name);
// A name the file managers hide: it begins with "." and is no dot entry.
bool isHiddenName(QStringView name);
// The last component of a path, trailing separators ignored ("/a/.b/" gives ".b", "/" gives ""). Unlike
// PathParts::name(), which is empty for a path that ends in "/", this names the folder such a path
// stands for: the status of "a/" is that of "a".
inline QStringView lastComponent(QStringView path)
{
    return PathParts(path).lastComponent();
}

// What one status read tells of a path.
struct Status {
    int attributes = -1; // the attribute value, -1 when the status cannot be read
    SystemStatus system; // why it cannot be read
    nlink_t links = 0; // of the path, links followed
    dev_t device = 0;
    ino_t inode = 0;
    // The directory entry itself, links not followed: the file a rename of the path renames.
    dev_t entryDevice = 0;
    ino_t entryInode = 0;

    bool isFolder() const { return attributes >= 0 && (attributes & Directory) != 0; }
    bool isLink() const { return attributes >= 0 && (attributes & Alias) != 0; }
};

// The status of a path as its last component stands (trailing separators do not make a link be
// followed): a symbolic link gives what it points to plus the alias bit, a dangling link the alias bit
// alone.
Status status(const QString &path);
// The attribute value of a path, or -1 when its status cannot be read.
int attributes(const QString &path);
// The path's status can be read, links followed.
bool exists(const QString &path);
// The path names an existing regular file, links followed.
bool isRegularFile(const QString &path);

// Whether this user may access the path in the given way (R_OK, W_OK, X_OK of <unistd.h>); EROFS for
// writing on a read-only file system, also for root. The empty path stands for the working folder.
SystemStatus checkAccess(const QString &path, int mode);

// The longest name a folder's file system takes, in bytes (255 where it cannot be asked).
int nameMax(const QString &folder);

// Renames without ever replacing an existing file. Renaming a path to itself succeeds and changes nothing.
SystemStatus renameNoReplace(const QString &from, const QString &to);

// Swaps the files of two existing names in one step (renameat2's RENAME_EXCHANGE): each name then holds
// the other's file, and at no moment is either name missing. EINVAL where the file system (or the kernel)
// does not exchange names; nothing falls back to a rename.
SystemStatus exchange(const QString &first, const QString &second);

// A folder held open, so that many of its entries are renamed without the system walking the folder's
// path for each. It stays the folder it was when opened, wherever that folder is moved since.
class OpenFolder {
public:
    // With followLink false, a path whose last component is a symbolic link is not opened (ENOTDIR), so
    // that a folder swapped for a link is not taken for the folder it replaced.
    explicit OpenFolder(const QString &path, bool followLink = true);
    ~OpenFolder();
    OpenFolder(const OpenFolder &) = delete;
    OpenFolder &operator=(const OpenFolder &) = delete;

    bool isOpen() const { return m_fd >= 0; }
    // Why it is not open.
    SystemStatus status() const { return m_status; }
    // The open folder's own identity (device and inode), read once when first asked; exists false when
    // it is not open.
    const Identity &identity();
    // The identity of one of its entries (a name without a separator), links not followed; exists false
    // when there is no such entry (or its status cannot be read).
    Identity entry(QStringView name);
    // renameNoReplace() for two names in this folder (names without a separator).
    SystemStatus renameNoReplace(QStringView fromName, QStringView toName);
    // exchange() for two names in this folder (names without a separator).
    SystemStatus exchange(QStringView firstName, QStringView secondName);

private:
    int m_fd = -1;
    SystemStatus m_status;
    bool m_identityRead = false;
    Identity m_identity;
    QByteArray m_source, m_target; // kept from one rename to the next
};

// The user's desktop folder, or the empty text when it is unknown.
QString desktopFolder();

} // namespace FileSystem
