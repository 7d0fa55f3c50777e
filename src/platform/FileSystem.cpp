#include "platform/FileSystem.h"

#include <QFile>
#include <QStandardPaths>

#include <array>
#include <cerrno>
#include <cstdio> // renameat2 and RENAME_NOREPLACE (glibc)
#include <cstdlib> // mkostemp

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace FileSystem {

namespace {

// The process's file-creation mask, which new files honour.
mode_t currentUmask()
{
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return mask;
}

// Copies everything from one descriptor to another; 0 or the errno of the failure.
int copyContents(int from, int to)
{
    for (;;) {
        const ssize_t copied = ::copy_file_range(from, nullptr, to, nullptr, 1 << 30, 0);
        if (copied > 0)
            continue;
        if (copied == 0)
            return 0;
        if (errno == EINTR)
            continue;
        if (errno != EXDEV && errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP)
            return errno;
        break; // this pair of file systems cannot copy in the kernel: copy through a buffer
    }
    std::array<char, 64 * 1024> buffer;
    for (;;) {
        const ssize_t count = ::read(from, buffer.data(), buffer.size());
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0)
            return errno;
        if (count == 0)
            return 0;
        for (ssize_t written = 0; written < count;) {
            const ssize_t n = ::write(to, buffer.data() + written, std::size_t(count - written));
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0)
                return errno;
            written += n;
        }
    }
}

// A uniquely named file in the destination's folder that takes the destination's place on commit and
// is removed otherwise.
class TemporaryFile {
public:
    explicit TemporaryFile(const QByteArray &destination) : m_destination(destination)
    {
        const qsizetype slash = destination.lastIndexOf('/');
        m_path = (slash < 0 ? QByteArray() : destination.left(slash + 1)) + QByteArrayLiteral(".velmora-copy-XXXXXX");
        m_fd = ::mkostemp(m_path.data(), O_CLOEXEC);
    }
    ~TemporaryFile()
    {
        if (m_fd >= 0)
            ::close(m_fd);
        if (!m_committed && m_fd >= 0)
            ::unlink(m_path.constData());
    }
    TemporaryFile(const TemporaryFile &) = delete;
    TemporaryFile &operator=(const TemporaryFile &) = delete;

    int fd() const { return m_fd; }

    // Closes the file and renames it over the destination; 0 or the errno of the failure.
    int commit()
    {
        const int closed = ::close(m_fd);
        const int closeError = errno;
        m_fd = -2; // closed, but still to be removed on failure
        if (closed != 0) {
            ::unlink(m_path.constData());
            return closeError;
        }
        if (::rename(m_path.constData(), m_destination.constData()) != 0) {
            const int error = errno;
            ::unlink(m_path.constData());
            return error;
        }
        m_committed = true;
        return 0;
    }

private:
    QByteArray m_destination;
    QByteArray m_path;
    int m_fd = -1;
    bool m_committed = false;
};

// The folder part and the name of a path, for telling whether two spellings name one directory entry.
void splitEntry(const QByteArray &path, QByteArray *folder, QByteArray *name)
{
    qsizetype end = path.size();
    while (end > 1 && path.at(end - 1) == '/')
        --end;
    const qsizetype slash = path.lastIndexOf('/', end - 1);
    *name = path.mid(slash + 1, end - slash - 1);
    if (slash < 0)
        *folder = QByteArrayLiteral(".");
    else if (slash == 0)
        *folder = QByteArrayLiteral("/");
    else
        *folder = path.left(slash);
}

// True when both spellings name the same entry of the same folder ("a/b" and "a//b", "./b" and "b").
// A second hard link of a file is another entry and does not count.
bool sameEntry(const QByteArray &a, const QByteArray &b)
{
    if (a == b)
        return true;
    QByteArray folderA, nameA, folderB, nameB;
    splitEntry(a, &folderA, &nameA);
    splitEntry(b, &folderB, &nameB);
    if (nameA != nameB || nameA.isEmpty() || nameA == "." || nameA == "..")
        return false;
    struct stat sa, sb;
    return ::stat(folderA.constData(), &sa) == 0 && ::stat(folderB.constData(), &sb) == 0 && sa.st_dev == sb.st_dev
        && sa.st_ino == sb.st_ino;
}

class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : m_fd(fd) { }
    ~FileDescriptor()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    FileDescriptor(const FileDescriptor &) = delete;
    FileDescriptor &operator=(const FileDescriptor &) = delete;
    int get() const { return m_fd; }

private:
    int m_fd;
};

bool failWith(QString *errorDescription, const QString &description)
{
    if (errorDescription)
        *errorDescription = description;
    return false;
}

bool failWithErrno(QString *errorDescription, int error)
{
    return failWith(errorDescription, qt_error_string(error));
}

} // namespace

int toNative(const QString &path, QByteArray *native)
{
    if (path.isEmpty())
        return ENOENT;
    if (path.contains(QChar(u'\0')))
        return EINVAL;
    *native = QFile::encodeName(path);
    return 0;
}

bool isDotEntry(QStringView name)
{
    return name == u"." || name == u"..";
}

bool isDotEntry(const char *name)
{
    return name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'));
}

bool isHiddenName(QStringView name)
{
    return name.startsWith(u'.') && !isDotEntry(name);
}

QStringView lastComponent(QStringView path)
{
    qsizetype end = path.size();
    while (end > 0 && path.at(end - 1) == u'/')
        --end;
    if (end == 0)
        return QStringView();
    const qsizetype start = path.lastIndexOf(u'/', end - 1) + 1;
    return path.mid(start, end - start);
}

Status status(const QString &path)
{
    Status result;
    QByteArray native;
    if ((result.error = toNative(path, &native)) != 0)
        return result;
    // Without its trailing separators (the root keeps one): "link/" would make the system follow a link.
    while (native.size() > 1 && native.endsWith('/'))
        native.chop(1);
    struct stat st;
    if (::lstat(native.constData(), &st) != 0) {
        result.error = errno;
        return result;
    }
    int value = isHiddenName(lastComponent(path)) ? Hidden : 0;
    if (S_ISLNK(st.st_mode)) {
        // A link reports what it points to, plus the alias bit, so a link to a folder is a folder that
        // a walk can recognise and leave alone. A dangling link is only a link.
        value |= Alias;
        if (::stat(native.constData(), &st) != 0) {
            result.attributes = value;
            return result;
        }
    }
    if (S_ISDIR(st.st_mode))
        value |= Directory;
    else if (S_ISREG(st.st_mode))
        value |= Archive;
    if ((st.st_mode & S_IWUSR) == 0)
        value |= ReadOnly;
    result.attributes = value;
    result.links = st.st_nlink;
    result.device = st.st_dev;
    return result;
}

int attributes(const QString &path)
{
    return status(path).attributes;
}

bool exists(const QString &path)
{
    QByteArray native;
    struct stat st;
    return toNative(path, &native) == 0 && ::stat(native.constData(), &st) == 0;
}

bool isRegularFile(const QString &path)
{
    QByteArray native;
    struct stat st;
    return toNative(path, &native) == 0 && ::stat(native.constData(), &st) == 0 && S_ISREG(st.st_mode);
}

bool renameNoReplace(const QString &from, const QString &to, QString *errorDescription)
{
    QByteArray source, target;
    if (const int error = toNative(from, &source))
        return failWithErrno(errorDescription, error);
    if (const int error = toNative(to, &target))
        return failWithErrno(errorDescription, error);

    if (sameEntry(source, target)) {
        struct stat st;
        if (::lstat(source.constData(), &st) != 0)
            return failWithErrno(errorDescription, errno);
        return true;
    }

#ifdef RENAME_NOREPLACE
    if (::renameat2(AT_FDCWD, source.constData(), AT_FDCWD, target.constData(), RENAME_NOREPLACE) == 0)
        return true;
    // Only a file system (or kernel) without the exclusive rename goes on to the fallback.
    if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP)
        return failWithErrno(errorDescription, errno);
#endif
    // A hard link takes the new name only while it is free; then the old name goes. A plain rename()
    // would silently replace a file that has the new name.
    if (::linkat(AT_FDCWD, source.constData(), AT_FDCWD, target.constData(), 0) != 0)
        return failWithErrno(errorDescription, errno);
    if (::unlink(source.constData()) != 0) {
        const int error = errno;
        ::unlink(target.constData());
        return failWithErrno(errorDescription, error);
    }
    return true;
}

bool copyReplacing(const QString &source, const QString &destination, QString *errorDescription)
{
    QByteArray sourceNative, destinationNative;
    if (const int error = toNative(source, &sourceNative))
        return failWithErrno(errorDescription, error);
    if (const int error = toNative(destination, &destinationNative))
        return failWithErrno(errorDescription, error);

    // Non-blocking, so that a FIFO is refused at once instead of waiting for a writer.
    const FileDescriptor in(::open(sourceNative.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (in.get() < 0)
        return failWithErrno(errorDescription, errno);
    struct stat from;
    if (::fstat(in.get(), &from) != 0)
        return failWithErrno(errorDescription, errno);
    if (!S_ISREG(from.st_mode))
        return failWith(errorDescription, QStringLiteral("The source is not a regular file"));
    ::fcntl(in.get(), F_SETFL, ::fcntl(in.get(), F_GETFL) & ~O_NONBLOCK);

    // One look at the destination's own entry; only a link costs a second one, for its target.
    struct stat to;
    const bool replacing = ::lstat(destinationNative.constData(), &to) == 0;
    if (!replacing && errno != ENOENT)
        return failWithErrno(errorDescription, errno);
    const bool link = replacing && S_ISLNK(to.st_mode);
    if (link && ::stat(destinationNative.constData(), &to) != 0) {
        if (errno == ENOENT)
            return failWith(errorDescription, QStringLiteral("The destination is a link to a missing file"));
        return failWithErrno(errorDescription, errno);
    }
    if (replacing) {
        if (to.st_dev == from.st_dev && to.st_ino == from.st_ino)
            return failWith(errorDescription, QStringLiteral("The source and the destination are the same file"));
        if (!S_ISREG(to.st_mode))
            return failWith(errorDescription, QStringLiteral("The destination is not a regular file"));
        // Root may write anything, so the owner's write bit is checked apart from access().
        if ((to.st_mode & S_IWUSR) == 0)
            return failWith(errorDescription, QStringLiteral("The destination is read-only"));
        // The temporary file replaces the destination by a rename, which only asks whether the folder is
        // writable: a file this user may not write would be replaced all the same.
        if (::access(destinationNative.constData(), W_OK) != 0)
            return failWithErrno(errorDescription, errno);
    }

    // The copy is written to a temporary file beside the destination and renamed over it only when it
    // is complete, so the destination is never seen half written. Unlike QSaveFile this does not force
    // every file to the disk: a run copies thousands of files, and a flush each costs far more than the
    // copy itself.
    // A destination that is a link to a file is written through: the file it points to is replaced and
    // the link stays.
    if (link) {
        char *resolved = ::realpath(destinationNative.constData(), nullptr);
        if (!resolved)
            return failWithErrno(errorDescription, errno);
        destinationNative = resolved;
        ::free(resolved);
    }
    TemporaryFile out(destinationNative);
    if (out.fd() < 0)
        return failWithErrno(errorDescription, errno);
    if (replacing) {
        ::fchmod(out.fd(), to.st_mode & 07777);
        // The replacement keeps the old file's owner where this user may give it away (root may); at
        // least its group otherwise; failing both, it belongs to this user, as a new file would.
        if (to.st_uid != ::geteuid() || to.st_gid != ::getegid()) {
            if (::fchown(out.fd(), to.st_uid, to.st_gid) != 0)
                (void)::fchown(out.fd(), static_cast<uid_t>(-1), to.st_gid);
        }
    } else {
        ::fchmod(out.fd(), 0666 & ~currentUmask());
    }
    if (const int error = copyContents(in.get(), out.fd()))
        return failWithErrno(errorDescription, error);
    if (const int error = out.commit())
        return failWithErrno(errorDescription, error);
    return true;
}

QString desktopFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
}

} // namespace FileSystem
