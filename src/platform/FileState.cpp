#include "platform/FileState.h"

#include "platform/FileSystem.h"
#include "platform/FolderReader.h"
#include "platform/Memory.h"

#include <QFile>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace FileSystem {

namespace {

// The bytes the system knows a path by; false for a text that names no file (empty, or holding a NUL).
bool native(const QString &path, QByteArray *bytes)
{
    return toNative(path, bytes) == 0;
}

ListedEntry::Type typeOf(EntryType type)
{
    switch (type) {
    case EntryType::RegularFile:
        return ListedEntry::Type::File;
    case EntryType::Folder:
        return ListedEntry::Type::Folder;
    case EntryType::Link:
        return ListedEntry::Type::Link;
    case EntryType::Unknown:
        return ListedEntry::Type::Unknown;
    case EntryType::Other:
        break;
    }
    return ListedEntry::Type::Other;
}

} // namespace

namespace {

Identity identityOf(const struct stat &st)
{
    Identity id;
    id.exists = true;
    id.device = st.st_dev;
    id.inode = st.st_ino;
    id.size = st.st_size;
    id.modifiedNs = qint64(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec;
    id.isFolder = S_ISDIR(st.st_mode);
    id.isRegular = S_ISREG(st.st_mode);
    id.isLink = S_ISLNK(st.st_mode);
    return id;
}

} // namespace

Identity identity(const QString &path)
{
    QByteArray bytes;
    struct stat st;
    if (!native(path, &bytes) || ::lstat(bytes.constData(), &st) != 0)
        return Identity();
    return identityOf(st);
}

Identity openIdentity(int fd)
{
    struct stat st;
    if (::fstat(fd, &st) != 0)
        return Identity();
    return identityOf(st);
}

FolderListing listFolder(const QString &folder, const std::function<void(QByteArrayView name, ListedEntry entry)> &each)
{
    FolderListing listing;
    const QString path = folder.isEmpty() ? QStringLiteral(".") : folder;
    // Types the listing does not give are left to the caller, which asks about the names it looks at.
    FolderReader reader(path, true, false);
    struct stat st;
    if (const int error = reader.error() ? reader.error() : reader.folderStatus(&st)) {
        listing.error = error;
        // A folder that may not be read can still be one: tell "not a folder" from "not listable".
        QByteArray bytes;
        if (error == EACCES && native(path, &bytes) && ::stat(bytes.constData(), &st) == 0 && S_ISDIR(st.st_mode)) {
            listing.device = st.st_dev;
            listing.inode = st.st_ino;
        }
        return listing;
    }
    listing.device = st.st_dev;
    listing.inode = st.st_ino;
    while (reader.next())
        each(QByteArrayView(reader.name()), ListedEntry{typeOf(reader.type())});
    // A listing cut short by a failure is no listing of the folder.
    listing.error = reader.error();
    return listing;
}

int accessError(const QString &path, int mode)
{
    QByteArray bytes;
    if (!native(path.isEmpty() ? QStringLiteral(".") : path, &bytes))
        return EINVAL;
    return ::faccessat(AT_FDCWD, bytes.constData(), mode, AT_EACCESS) == 0 ? 0 : errno;
}

int nameMax(const QString &folder)
{
    QByteArray bytes;
    if (!native(folder.isEmpty() ? QStringLiteral(".") : folder, &bytes))
        return 255;
    const long max = ::pathconf(bytes.constData(), _PC_NAME_MAX);
    return max > 0 ? int(max) : 255;
}

AppendFile::~AppendFile()
{
    close();
}

int AppendFile::create(const QString &path)
{
    close();
    QByteArray bytes;
    if (!native(path, &bytes))
        return EINVAL;
    m_fd = ::open(bytes.constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    return m_fd >= 0 ? 0 : errno;
}

// Grows the file and its mapping to hold at least `size` bytes, with the blocks allocated.
int AppendFile::reserve(qint64 size)
{
    constexpr qint64 Step = 1 << 20;
    const qint64 capacity = (size + Step - 1) / Step * Step;
    if (const int error = ::posix_fallocate(m_fd, m_capacity, capacity - m_capacity))
        return error;
    void *map = m_map ? ::mremap(m_map, std::size_t(m_capacity), std::size_t(capacity), MREMAP_MAYMOVE)
                      : ::mmap(nullptr, std::size_t(capacity), PROT_READ | PROT_WRITE, MAP_SHARED, m_fd, 0);
    if (map == MAP_FAILED) {
        const int error = errno;
        ::ftruncate(m_fd, m_size);
        return error;
    }
    m_map = static_cast<char *>(map);
    // The new room is mapped in with one call rather than a page fault for each page the records reach.
    Memory::prefault(m_map + m_capacity, std::size_t(capacity - m_capacity));
    m_capacity = capacity;
    return 0;
}

int AppendFile::write(const QByteArray &bytes)
{
    if (m_fd < 0)
        return EBADF;
    if (m_size + bytes.size() > m_capacity) {
        if (const int error = reserve(m_size + bytes.size()))
            return error;
    }
    std::memcpy(m_map + m_size, bytes.constData(), std::size_t(bytes.size()));
    m_size += bytes.size();
    return 0;
}

int AppendFile::sync()
{
    if (m_fd < 0)
        return EBADF;
    // Only the pages that hold records: the room beyond them goes next.
    const auto page = qint64(::sysconf(_SC_PAGESIZE));
    const qint64 used = (m_size + page - 1) / page * page;
    if (m_map && used > 0 && ::msync(m_map, std::size_t(used), MS_SYNC) != 0)
        return errno;
    // The room reserved beyond the records goes; what is left ends with the last record.
    if (::ftruncate(m_fd, m_size) != 0)
        return errno;
    return ::fsync(m_fd) == 0 ? 0 : errno;
}

int AppendFile::truncate()
{
    if (m_fd < 0)
        return EBADF;
    m_size = 0;
    return ::ftruncate(m_fd, 0) == 0 ? 0 : errno;
}

void AppendFile::close()
{
    if (m_map) {
        ::munmap(m_map, std::size_t(m_capacity));
        m_map = nullptr;
    }
    if (m_fd >= 0) {
        // Never leave the reserved room behind: a reader would take it for a torn record.
        ::ftruncate(m_fd, m_size);
        ::close(m_fd);
    }
    m_fd = -1;
    m_capacity = 0;
    m_size = 0;
}

} // namespace FileSystem
