#include "platform/FileCopy.h"

#include "platform/FileSystem.h"
#include "platform/TerminationSignals.h"

#include <QFile>
#include <QRandomGenerator>

#include <array>
#include <atomic>
#include <cerrno>
#include <cstdio> // renameat2 and RENAME_NOREPLACE (glibc)
#include <cstdlib> // mkostemp
#include <optional>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace FileSystem {

namespace {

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

CopyStatus problem(CopyProblem kind, SystemStatus system = {})
{
    return CopyStatus{kind, system, {}};
}

// The folder a path's entry lies in: "." for a bare name, "/" for an entry of the root.
QByteArray folderOf(const QByteArray &path)
{
    const qsizetype slash = path.lastIndexOf('/');
    if (slash < 0)
        return QByteArrayLiteral(".");
    if (slash == 0)
        return QByteArrayLiteral("/");
    return path.left(slash);
}

// What the destination's name stands for.
struct Destination {
    bool entry = false; // something has the name: it is replaced, never written through
    bool file = false; // the name leads to an existing file the rules look at (a link: what it points to)
    bool link = false;
    struct stat status = {};
};

// One look at the destination's own entry; only a link costs a second one, for what it points to. A link
// that leads nowhere (dangling, a loop) counts as free: it is replaced and nothing is written where it
// points.
CopyStatus examineDestination(const QByteArray &destination, Destination *d)
{
    if (::lstat(destination.constData(), &d->status) != 0) {
        if (errno == ENOENT)
            return {};
        return problem(CopyProblem::DestinationUnavailable, SystemStatus::fromErrno());
    }
    d->entry = true;
    d->file = true;
    d->link = S_ISLNK(d->status.st_mode);
    if (d->link && ::stat(destination.constData(), &d->status) != 0) {
        if (errno != ENOENT && errno != ELOOP && errno != ENOTDIR)
            return problem(CopyProblem::DestinationUnavailable, SystemStatus::fromErrno());
        d->file = false;
    }
    return {};
}

// The rules of a copy, applied to the source's status and to what the destination's name stands for.
CopyStatus judge(const struct stat &source, const QByteArray &destination, const Destination &d)
{
    if (!S_ISREG(source.st_mode))
        return problem(CopyProblem::SourceNotRegular);
    if (!d.file)
        return {};
    if (d.status.st_dev == source.st_dev && d.status.st_ino == source.st_ino)
        return problem(CopyProblem::SameFile);
    if (!S_ISREG(d.status.st_mode))
        return problem(CopyProblem::DestinationNotRegular);
    // Root may write anything, so the owner's write bit is checked apart from access().
    if ((d.status.st_mode & S_IWUSR) == 0)
        return problem(CopyProblem::DestinationReadOnly);
    // The copy replaces the destination by a rename, which only asks whether the folder is writable: a
    // file this user may not write would be replaced all the same.
    if (::access(destination.constData(), W_OK) != 0)
        return problem(CopyProblem::DestinationNotWritable, SystemStatus::fromErrno());
    return {};
}

// Copies `size` bytes (everything up to the end where the size says 0, as files of /proc do) from one
// descriptor to another. Stopping at the size the source had when opened saves the call that would only
// find the end.
SystemStatus copyContents(int from, int to, off_t size)
{
    off_t copiedSoFar = 0;
    for (;;) {
        if (size > 0 && copiedSoFar >= size)
            return {};
        const ssize_t copied = ::copy_file_range(from, nullptr, to, nullptr, 1 << 30, 0);
        if (copied > 0) {
            copiedSoFar += copied;
            continue;
        }
        if (copied == 0)
            return {};
        if (errno == EINTR)
            continue;
        if (copiedSoFar > 0 || (errno != EXDEV && errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP))
            return SystemStatus::fromErrno();
        break; // this pair of file systems cannot copy in the kernel: copy through a buffer
    }
    std::array<char, 64 * 1024> buffer;
    for (;;) {
        const ssize_t count = ::read(from, buffer.data(), buffer.size());
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0)
            return SystemStatus::fromErrno();
        if (count == 0)
            return {};
        for (ssize_t written = 0; written < count;) {
            const ssize_t n = ::write(to, buffer.data() + written, std::size_t(count - written));
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0)
                return SystemStatus::fromErrno();
            written += n;
        }
    }
}

// A free name for a temporary entry in the folder: hidden, and recognisably this program's.
QByteArray temporaryName(const QByteArray &folder)
{
    static constexpr char Letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    QByteArray name = folder + QByteArrayLiteral("/.velmora-copy-");
    for (int i = 0; i < 6; ++i)
        name += Letters[QRandomGenerator::global()->bounded(int(sizeof Letters - 1))];
    return name;
}

// Whether linkat() can name an unnamed file by its descriptor alone (AT_EMPTY_PATH, which needs a
// privilege) or has to go through /proc/self/fd. Learnt once: it is a property of the process.
std::atomic<bool> g_emptyPathRefused{false};

// Gives the unnamed file open at fd the name `path`; fails with EEXIST when the name is taken.
SystemStatus linkUnnamed(int fd, const QByteArray &path)
{
    if (!g_emptyPathRefused.load(std::memory_order_relaxed)) {
        if (::linkat(fd, "", AT_FDCWD, path.constData(), AT_EMPTY_PATH) == 0)
            return {};
        if (errno != ENOENT && errno != EPERM && errno != EINVAL)
            return SystemStatus::fromErrno();
        // ENOENT is also what a missing folder gives; only the /proc way tells the two apart.
    }
    const QByteArray procPath = QByteArrayLiteral("/proc/self/fd/") + QByteArray::number(fd);
    if (::linkat(AT_FDCWD, procPath.constData(), AT_FDCWD, path.constData(), AT_SYMLINK_FOLLOW) == 0) {
        g_emptyPathRefused.store(true, std::memory_order_relaxed);
        return {};
    }
    return SystemStatus::fromErrno();
}

// Puts a complete copy in place of the destination's entry in one rename, through a temporary name that
// the termination signals remove too. `place` gives the copy the temporary name.
template <typename Place> SystemStatus replaceThroughTemporary(const QByteArray &destination, Place &&place)
{
    const QByteArray folder = folderOf(destination);
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QByteArray temporary = temporaryName(folder);
        TerminationSignals::holdTemporary(temporary);
        if (const SystemStatus placed = place(temporary); !placed.ok()) {
            TerminationSignals::releaseTemporary();
            if (placed.error == EEXIST)
                continue;
            return placed;
        }
        const SystemStatus renamed = ::rename(temporary.constData(), destination.constData()) == 0
            ? SystemStatus()
            : SystemStatus::fromErrno();
        if (!renamed.ok())
            ::unlink(temporary.constData());
        TerminationSignals::releaseTemporary();
        return renamed;
    }
    return SystemStatus{EEXIST};
}

// Gives a replacement the old file's mode and, where this user may give it away (root may), its owner; at
// least its group otherwise; failing both, it belongs to this user, as a new file would.
void keepModeAndOwner(int fd, const KeptAttributes &old)
{
    ::fchmod(fd, old.mode & 07777);
    if (old.owner != ::geteuid() || old.group != ::getegid()) {
        if (::fchown(fd, old.owner, old.group) != 0)
            (void)::fchown(fd, static_cast<uid_t>(-1), old.group);
    }
}

KeptAttributes attributesOf(const struct stat &st)
{
    return KeptAttributes{st.st_mode & 07777, st.st_uid, st.st_gid};
}

// The copy through an unnamed file (O_TMPFILE): nothing in the folder bears a name until the copy is
// complete, so nothing can be left behind, however the program ends. The finished copy first tries to take
// the destination's name: for a new destination, the usual case, that one call both finds the name free
// and puts the copy in place. Only a name that is taken costs a look at what has it, and the rules decide
// whether it is replaced; a refused copy simply vanishes with its descriptor. Nothing when the file system
// has no unnamed files.
std::optional<SystemStatus> copyThroughUnnamedFile(int in, const struct stat &from, const QByteArray &destination,
    const KeptAttributes *keep, CopyStatus *refusal, Identity *written)
{
    // A new file gets the source's permission bits less the umask, as the kernel applies it to this mode.
    const int fd = ::open(folderOf(destination).constData(), O_TMPFILE | O_WRONLY | O_CLOEXEC, from.st_mode & 0777);
    if (fd < 0) {
        if (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL)
            return std::nullopt;
        return SystemStatus::fromErrno();
    }
    const FileDescriptor out(fd);
    if (const SystemStatus copied = copyContents(in, fd, from.st_size); !copied.ok())
        return copied;
    if (keep)
        keepModeAndOwner(fd, *keep);
    *written = openIdentity(fd);
    const SystemStatus linked = linkUnnamed(fd, destination);
    if (linked.error != EEXIST)
        return linked;
    Destination to;
    *refusal = examineDestination(destination, &to);
    if (refusal->ok())
        *refusal = judge(from, destination, to);
    if (!refusal->ok())
        return SystemStatus();
    if (to.entry && !to.link && to.file)
        keepModeAndOwner(fd, attributesOf(to.status));
    return replaceThroughTemporary(
        destination, [fd](const QByteArray &temporary) { return linkUnnamed(fd, temporary); });
}

// The copy through a named temporary file beside the destination, for file systems without unnamed files.
// The name is held for the termination signals while it exists.
SystemStatus copyThroughNamedFile(int in, const struct stat &from, const QByteArray &destination, const Destination &to,
    const KeptAttributes *keep, Identity *written)
{
    QByteArray temporary = folderOf(destination) + QByteArrayLiteral("/.velmora-copy-XXXXXX");
    const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0)
        return SystemStatus::fromErrno();
    TerminationSignals::holdTemporary(temporary);
    if (to.entry && !to.link && to.file) {
        keepModeAndOwner(fd, attributesOf(to.status));
    } else if (keep) {
        keepModeAndOwner(fd, *keep);
    } else {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        ::fchmod(fd, from.st_mode & 0777 & ~mask);
    }
    SystemStatus status = copyContents(in, fd, from.st_size);
    *written = openIdentity(fd);
    if (::close(fd) != 0 && status.ok())
        status = SystemStatus::fromErrno();
    bool renamed = false;
    if (status.ok()) {
        if (to.entry) {
            renamed = ::rename(temporary.constData(), destination.constData()) == 0;
            status = renamed ? SystemStatus() : SystemStatus::fromErrno();
        } else {
            renamed = ::renameat2(AT_FDCWD, temporary.constData(), AT_FDCWD, destination.constData(), RENAME_NOREPLACE)
                == 0;
            status = renamed ? SystemStatus() : SystemStatus::fromErrno();
            // A file system without the exclusive rename: a hard link takes the name only while it is free.
            if (status.error == EINVAL || status.error == ENOSYS || status.error == EOPNOTSUPP)
                status = ::link(temporary.constData(), destination.constData()) == 0 ? SystemStatus()
                                                                                     : SystemStatus::fromErrno();
        }
    }
    if (!renamed)
        ::unlink(temporary.constData());
    TerminationSignals::releaseTemporary();
    return status;
}

CopyStatus copyFile(const QString &source, const QString &destination, bool unnamedAllowed, const KeptAttributes *keep)
{
    QByteArray sourceNative, destinationNative;
    if (const SystemStatus failure = toNative(source, &sourceNative); !failure.ok())
        return problem(CopyProblem::SourceUnavailable, failure);
    if (const SystemStatus failure = toNative(destination, &destinationNative); !failure.ok())
        return problem(CopyProblem::DestinationUnavailable, failure);

    // Non-blocking, so that a FIFO is refused at once instead of waiting for a writer. The flag makes no
    // difference to reading a regular file, so it stays.
    const FileDescriptor in(::open(sourceNative.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (in.get() < 0)
        return problem(CopyProblem::SourceUnavailable, SystemStatus::fromErrno());
    struct stat from;
    if (::fstat(in.get(), &from) != 0)
        return problem(CopyProblem::SourceUnavailable, SystemStatus::fromErrno());
    if (!S_ISREG(from.st_mode))
        return problem(CopyProblem::SourceNotRegular);

    // Unlike QSaveFile this does not force every file to the disk: a run copies thousands of files, and a
    // flush each costs far more than the copy itself.
    CopyStatus refusal;
    Identity written;
    std::optional<SystemStatus> copied;
    if (unnamedAllowed)
        copied = copyThroughUnnamedFile(in.get(), from, destinationNative, keep, &refusal, &written);
    if (!refusal.ok())
        return refusal;
    if (!copied) {
        Destination to;
        if (const CopyStatus s = examineDestination(destinationNative, &to); !s.ok())
            return s;
        if (const CopyStatus s = judge(from, destinationNative, to); !s.ok())
            return s;
        copied = copyThroughNamedFile(in.get(), from, destinationNative, to, keep, &written);
    }
    const int error = copied->error;
    if (error == ENOENT || error == ENOTDIR || error == EACCES || error == EPERM || error == EROFS)
        return problem(CopyProblem::DestinationUnavailable, *copied); // the folder cannot take the copy
    if (error)
        return problem(CopyProblem::WriteFailed, *copied);
    CopyStatus done;
    done.written = written;
    return done;
}

} // namespace

CopyStatus detail::copyReplacingThroughNamedFile(
    const QString &source, const QString &destination, const KeptAttributes *keep)
{
    return copyFile(source, destination, false, keep);
}

bool CopyStatus::sourceMissing() const
{
    return problem == CopyProblem::SourceUnavailable && (system.error == ENOENT || system.error == ENOTDIR);
}

QString CopyStatus::description() const
{
    switch (problem) {
    case CopyProblem::None:
        return QString();
    case CopyProblem::SourceNotRegular:
        return QStringLiteral("The source is not a regular file");
    case CopyProblem::SameFile:
        return QStringLiteral("The source and the destination are the same file");
    case CopyProblem::DestinationNotRegular:
        return QStringLiteral("The destination is not a regular file");
    case CopyProblem::DestinationReadOnly:
        return QStringLiteral("The destination is read-only");
    case CopyProblem::SourceUnavailable:
    case CopyProblem::DestinationNotWritable:
    case CopyProblem::DestinationUnavailable:
    case CopyProblem::WriteFailed:
        break;
    }
    return system.description();
}

CopyStatus checkCopy(const QString &source, const QString &destination)
{
    QByteArray sourceNative, destinationNative;
    if (const SystemStatus failure = toNative(source, &sourceNative); !failure.ok())
        return problem(CopyProblem::SourceUnavailable, failure);
    if (const SystemStatus failure = toNative(destination, &destinationNative); !failure.ok())
        return problem(CopyProblem::DestinationUnavailable, failure);

    // In the order the copy meets them: opening the source for reading, then its status.
    if (::access(sourceNative.constData(), R_OK) != 0)
        return problem(CopyProblem::SourceUnavailable, SystemStatus::fromErrno());
    struct stat from;
    if (::stat(sourceNative.constData(), &from) != 0)
        return problem(CopyProblem::SourceUnavailable, SystemStatus::fromErrno());
    Destination to;
    if (const CopyStatus status = examineDestination(destinationNative, &to); !status.ok())
        return status;
    if (const CopyStatus status = judge(from, destinationNative, to); !status.ok())
        return status;
    if (::access(folderOf(destinationNative).constData(), W_OK | X_OK) != 0)
        return problem(CopyProblem::DestinationUnavailable, SystemStatus::fromErrno());
    return {};
}

std::optional<KeptAttributes> keptAttributes(const QString &path)
{
    QByteArray bytes;
    struct stat st;
    if (!toNative(path, &bytes).ok() || ::lstat(bytes.constData(), &st) != 0 || !S_ISREG(st.st_mode))
        return std::nullopt;
    return attributesOf(st);
}

CopyStatus copyReplacing(const QString &source, const QString &destination, const KeptAttributes *keep)
{
    return copyFile(source, destination, true, keep);
}

} // namespace FileSystem
