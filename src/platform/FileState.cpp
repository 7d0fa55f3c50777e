#include "platform/FileState.h"

#include <QFile>

#include <cerrno>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace FileSystem {

namespace {

// The bytes the system knows a path by; false for a text that names no file (empty, or holding a NUL).
bool native(const QString &path, QByteArray *bytes)
{
    if (path.isEmpty() || path.contains(QChar(u'\0')))
        return false;
    *bytes = QFile::encodeName(path);
    return true;
}

ListedEntry::Type typeOf(unsigned char d_type)
{
    switch (d_type) {
    case DT_REG:
        return ListedEntry::Type::File;
    case DT_DIR:
        return ListedEntry::Type::Folder;
    case DT_LNK:
        return ListedEntry::Type::Link;
    case DT_UNKNOWN:
        return ListedEntry::Type::Unknown;
    default:
        return ListedEntry::Type::Other;
    }
}

} // namespace

Identity identity(const QString &path)
{
    Identity id;
    QByteArray bytes;
    struct stat st;
    if (!native(path, &bytes) || ::lstat(bytes.constData(), &st) != 0)
        return id;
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

FolderListing listFolder(const QString &folder, bool listNames)
{
    FolderListing listing;
    const QString path = folder.isEmpty() ? QStringLiteral(".") : folder;
    QByteArray bytes;
    if (!native(path, &bytes)) {
        listing.error = path.isEmpty() ? ENOENT : EINVAL;
        return listing;
    }
    const int fd = ::open(bytes.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        listing.error = errno;
        // A folder that may not be read can still be one: tell "not a folder" from "not listable".
        struct stat st;
        if (listing.error == EACCES && ::stat(bytes.constData(), &st) == 0 && S_ISDIR(st.st_mode)) {
            listing.device = st.st_dev;
            listing.inode = st.st_ino;
        }
        return listing;
    }
    struct stat st;
    if (::fstat(fd, &st) != 0) {
        listing.error = errno;
        ::close(fd);
        return listing;
    }
    listing.device = st.st_dev;
    listing.inode = st.st_ino;
    if (!listNames) {
        ::close(fd);
        return listing;
    }
    DIR *dir = ::fdopendir(fd);
    if (!dir) {
        listing.error = errno;
        ::close(fd);
        return listing;
    }
    while (const dirent *entry = ::readdir(dir)) {
        const char *name = entry->d_name;
        if (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0)))
            continue;
        listing.entries.insert(QFile::decodeName(name), ListedEntry{entry->d_ino, typeOf(entry->d_type)});
    }
    ::closedir(dir);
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

QString copyRefusal(const QString &source, const QString &destination, bool *sameFile)
{
    if (sameFile)
        *sameFile = false;
    QByteArray from, to;
    if (!native(source, &from))
        return qt_error_string(ENOENT);
    if (!native(destination, &to))
        return qt_error_string(ENOENT);
    struct stat in;
    if (::stat(from.constData(), &in) != 0)
        return qt_error_string(errno);
    if (!S_ISREG(in.st_mode))
        return QStringLiteral("The source is not a regular file");
    if (::faccessat(AT_FDCWD, from.constData(), R_OK, AT_EACCESS) != 0)
        return qt_error_string(errno);

    const qsizetype slash = to.lastIndexOf('/');
    const QByteArray folder = slash < 0 ? QByteArrayLiteral(".") : slash == 0 ? QByteArrayLiteral("/") : to.left(slash);
    const QByteArray name = to.mid(slash + 1);
    struct stat dir;
    if (::stat(folder.constData(), &dir) != 0)
        return qt_error_string(errno);
    if (!S_ISDIR(dir.st_mode))
        return qt_error_string(ENOTDIR);
    const long max = ::pathconf(folder.constData(), _PC_NAME_MAX);
    if (name.size() > (max > 0 ? max : 255) || to.size() >= PATH_MAX)
        return qt_error_string(ENAMETOOLONG);

    struct stat out;
    if (::lstat(to.constData(), &out) == 0) {
        if (S_ISLNK(out.st_mode) && ::stat(to.constData(), &out) != 0) {
            if (errno == ENOENT)
                return QStringLiteral("The destination is a link to a missing file");
            return qt_error_string(errno);
        }
        if (out.st_dev == in.st_dev && out.st_ino == in.st_ino) {
            if (sameFile)
                *sameFile = true;
            return QStringLiteral("The source and the destination are the same file");
        }
        if (!S_ISREG(out.st_mode))
            return QStringLiteral("The destination is not a regular file");
        if ((out.st_mode & S_IWUSR) == 0)
            return QStringLiteral("The destination is read-only");
        if (::faccessat(AT_FDCWD, to.constData(), W_OK, AT_EACCESS) != 0)
            return qt_error_string(errno);
    } else if (errno != ENOENT) {
        return qt_error_string(errno);
    }
    if (::faccessat(AT_FDCWD, folder.constData(), W_OK | X_OK, AT_EACCESS) != 0)
        return qt_error_string(errno);
    return QString();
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
    m_fd = ::open(bytes.constData(), O_WRONLY | O_CREAT | O_EXCL | O_APPEND | O_CLOEXEC, 0600);
    return m_fd >= 0 ? 0 : errno;
}

int AppendFile::write(const QByteArray &bytes)
{
    if (m_fd < 0)
        return EBADF;
    for (qsizetype written = 0; written < bytes.size();) {
        const ssize_t n = ::write(m_fd, bytes.constData() + written, std::size_t(bytes.size() - written));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return errno;
        written += n;
    }
    return 0;
}

int AppendFile::sync()
{
    if (m_fd < 0)
        return EBADF;
    return ::fsync(m_fd) == 0 ? 0 : errno;
}

int AppendFile::truncate()
{
    if (m_fd < 0)
        return EBADF;
    return ::ftruncate(m_fd, 0) == 0 ? 0 : errno;
}

void AppendFile::close()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
}

} // namespace FileSystem
