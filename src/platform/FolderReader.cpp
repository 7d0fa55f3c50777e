#include "platform/FolderReader.h"

#include "platform/FileSystem.h"

#include <QByteArray>

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#ifdef __linux__
#include <sys/vfs.h>
#endif

namespace FileSystem {

namespace {

// The folder as the system opens it: without trailing separators (the root keeps one), since a trailing
// "/" makes the system follow a final symbolic link even when told not to. Empty when it names nothing.
QByteArray folderPath(const QString &folder, SystemStatus *status)
{
    QByteArray native;
    *status = toNative(folder, &native);
    while (native.size() > 1 && native.endsWith('/'))
        native.chop(1);
    return native;
}

EntryType typeOf(mode_t mode)
{
    if (S_ISREG(mode))
        return EntryType::RegularFile;
    if (S_ISDIR(mode))
        return EntryType::Folder;
    if (S_ISLNK(mode))
        return EntryType::Link;
    return EntryType::Other;
}

} // namespace

FolderReader::FolderReader(const QString &folder, bool followLink, bool resolveTypes) : m_resolveTypes(resolveTypes)
{
    const QByteArray native = folderPath(folder, &m_status);
    if (!m_status.ok())
        return;
    m_fd = ::open(native.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | (followLink ? 0 : O_NOFOLLOW));
    if (m_fd < 0)
        m_status = SystemStatus::fromErrno();
}

FolderReader::~FolderReader()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

SystemStatus FolderReader::folderStatus(struct stat *st) const
{
    if (m_fd < 0)
        return m_status.ok() ? SystemStatus{EBADF} : m_status;
    return ::fstat(m_fd, st) == 0 ? SystemStatus() : SystemStatus::fromErrno();
}

// Reads the next block of the listing; false at its end or on a failure.
bool FolderReader::fill()
{
    for (;;) {
        const ssize_t read = ::getdents64(m_fd, m_buffer.data(), m_buffer.size());
        if (read < 0 && errno == EINTR)
            continue;
        if (read <= 0) {
            m_status = read < 0 ? SystemStatus::fromErrno() : SystemStatus();
            return false;
        }
        m_filled = std::size_t(read);
        m_offset = 0;
        return true;
    }
}

bool FolderReader::next()
{
    if (m_fd < 0 || !m_status.ok())
        return false;
    for (;;) {
        if (m_offset >= m_filled && !fill())
            return false;
        m_entry = reinterpret_cast<const struct dirent64 *>(m_buffer.data() + m_offset);
        m_offset += m_entry->d_reclen;
        if (isDotEntry(m_entry->d_name))
            continue;
        switch (m_entry->d_type) {
        case DT_REG:
            m_type = EntryType::RegularFile;
            return true;
        case DT_DIR:
            m_type = EntryType::Folder;
            return true;
        case DT_LNK:
            m_type = EntryType::Link;
            return true;
        case DT_UNKNOWN:
            if (!m_resolveTypes) {
                m_type = EntryType::Unknown;
                return true;
            }
            break;
        default:
            m_type = EntryType::Other;
            return true;
        }
        // The file system does not tell the type in its listing: one status read does.
        struct stat st;
        if (::fstatat(m_fd, m_entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) {
            if (errno == ENOENT)
                continue;
            m_status = SystemStatus::fromErrno();
            return false;
        }
        m_type = typeOf(st.st_mode);
        return true;
    }
}

bool FolderReader::isRegularFile() const
{
    if (m_type == EntryType::RegularFile)
        return true;
    if (m_type != EntryType::Link)
        return false;
    struct stat st;
    return ::fstatat(m_fd, m_entry->d_name, &st, 0) == 0 && S_ISREG(st.st_mode);
}

FolderListing listFolder(
    const QString &folder, const std::function<void(QByteArrayView name, EntryType type, quint64 inode)> &each)
{
    FolderListing listing;
    const QString path = folder.isEmpty() ? QStringLiteral(".") : folder;
    // Types the listing does not give are left to the caller, which asks about the names it looks at.
    FolderReader reader(path, true, false);
    struct stat st;
    if (const SystemStatus failure = reader.status().ok() ? reader.folderStatus(&st) : reader.status(); !failure.ok()) {
        listing.system = failure;
        // A folder that may not be read can still be one: tell "not a folder" from "not listable".
        QByteArray native;
        if (failure.error == EACCES && toNative(path, &native).ok() && ::stat(native.constData(), &st) == 0
            && S_ISDIR(st.st_mode)) {
            listing.device = st.st_dev;
            listing.inode = st.st_ino;
        }
        return listing;
    }
    listing.device = st.st_dev;
    listing.inode = st.st_ino;
    while (reader.next())
        each(QByteArrayView(reader.name()), reader.type(), reader.inode());
    // A listing cut short by a failure is no listing of the folder.
    listing.system = reader.status();
    return listing;
}

SystemStatus checkListable(const QString &folder)
{
    SystemStatus status;
    const QByteArray native = folderPath(folder, &status);
    if (!status.ok())
        return status;
    return ::faccessat(AT_FDCWD, native.constData(), R_OK | X_OK, AT_EACCESS) == 0 ? SystemStatus()
                                                                                   : SystemStatus::fromErrno();
}

namespace {

// The type of the folder's file system (statfs's f_type), 0 where it cannot be asked.
unsigned long fileSystemType(const QString &folder)
{
#ifdef __linux__
    SystemStatus status;
    const QByteArray native = folderPath(folder, &status);
    struct statfs fs;
    if (!status.ok() || ::statfs(native.constData(), &fs) != 0)
        return 0;
    return static_cast<unsigned long>(fs.f_type);
#else
    Q_UNUSED(folder);
    return 0;
#endif
}

constexpr unsigned long Ext = 0xEF53UL; // ext2, ext3, ext4
constexpr unsigned long Xfs = 0x58465342UL;
constexpr unsigned long Btrfs = 0x9123683EUL;
constexpr unsigned long Tmpfs = 0x01021994UL;

} // namespace

bool countsSubFoldersInLinks(const QString &folder)
{
    const unsigned long type = fileSystemType(folder);
    return type == Ext || type == Xfs || type == Tmpfs;
}

bool listingIdentifiesFiles(const QString &folder)
{
    const unsigned long type = fileSystemType(folder);
    return type == Ext || type == Xfs || type == Btrfs || type == Tmpfs;
}

} // namespace FileSystem
