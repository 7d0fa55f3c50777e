#pragma once

#include <QByteArray>
#include <QByteArrayView>

#include <QString>
#include <QtGlobal>
#include <functional>

// What the preview, the journal and the undo need to know about files beyond the run's own tests: an
// entry's identity, a folder's names read at once, access tests, and a file that only grows.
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
inline bool sameFile(const Identity &a, const Identity &b)
{
    return a.exists && b.exists && a.device == b.device && a.inode == b.inode && a.size == b.size
        && a.modifiedNs == b.modifiedNs;
}

// One name of a folder listing: what the listing says it is (a link is a link, whatever it points to).
struct ListedEntry {
    enum class Type : quint8 { Unknown, File, Folder, Link, Other };
    Type type = Type::Unknown;
};

// A folder read once. error is 0 when the path names a folder (links followed) that could be listed,
// otherwise the errno of the failure (ENOTDIR for a path that is not a folder).
struct FolderListing {
    int error = 0;
    quint64 device = 0;
    quint64 inode = 0;
};
// Hands each name to `each` as it is read, in the order the folder lists them and in the system's own
// bytes, for a caller that files the names in a table of its own and makes no string of each. The bytes
// are valid only during the call.
FolderListing listFolder(
    const QString &folder, const std::function<void(QByteArrayView name, ListedEntry entry)> &each);

// 0 when this user may access the path in the given way (R_OK, W_OK, X_OK of <unistd.h>), else the
// errno; EROFS for writing on a read-only file system, also for root.
int accessError(const QString &path, int mode);

// The longest name a folder's file system takes, in bytes (255 where it cannot be asked).
int nameMax(const QString &folder);

// A file created for appending records. Each write is in the system's page cache when it returns (the
// file is mapped into memory, so writing costs no system call), and survives the program even when it
// crashes; sync() makes it durable and trims the file to what was written. Room is reserved ahead on the
// disk, so a full disk shows as an error of write(), never as a fault.
class AppendFile {
public:
    AppendFile() = default;
    ~AppendFile();
    AppendFile(const AppendFile &) = delete;
    AppendFile &operator=(const AppendFile &) = delete;

    // Creates the file (never opening an existing one), readable by its owner only; 0 or the errno.
    int create(const QString &path);
    bool isOpen() const { return m_fd >= 0; }
    // Writes all bytes; 0 or the errno.
    int write(const QByteArray &bytes);
    int sync();
    // Cuts the file to nothing, so a reader sees no record of it.
    int truncate();
    void close();

private:
    int reserve(qint64 size);

    int m_fd = -1;
    char *m_map = nullptr;
    qint64 m_capacity = 0;
    qint64 m_size = 0;
};

} // namespace FileSystem
