#include "platform/FileSystem.h"

#include <QFile>
#include <QStandardPaths>
#include <QStringEncoder>

#include <algorithm>

#include <cerrno>
#include <cstdio> // renameat2 and RENAME_NOREPLACE (glibc)

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace FileSystem {

namespace {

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
    if (nameA != nameB || nameA.isEmpty() || isDotEntry(nameA.constData()))
        return false;
    struct stat sa, sb;
    return ::stat(folderA.constData(), &sa) == 0 && ::stat(folderB.constData(), &sb) == 0 && sa.st_dev == sb.st_dev
        && sa.st_ino == sb.st_ino;
}

// toNative()'s failure for a text that names no file.
SystemStatus unnamable(QStringView text)
{
    if (text.isEmpty())
        return SystemStatus{ENOENT};
    if (text.contains(QChar(u'\0')))
        return SystemStatus{EINVAL};
    return {};
}

// Renames source to target, both relative to folder (or the working folder for AT_FDCWD), without ever
// replacing an existing target.
SystemStatus exclusiveRename(int folder, const char *source, const char *target)
{
#ifdef RENAME_NOREPLACE
    if (::renameat2(folder, source, folder, target, RENAME_NOREPLACE) == 0)
        return {};
    // Only a file system (or kernel) without the exclusive rename goes on to the fallback.
    if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP)
        return SystemStatus::fromErrno();
#endif
    // A hard link takes the new name only while it is free; then the old name goes. A plain rename()
    // would silently replace a file that has the new name.
    if (::linkat(folder, source, folder, target, 0) != 0)
        return SystemStatus::fromErrno();
    if (::unlinkat(folder, source, 0) != 0) {
        const SystemStatus failure = SystemStatus::fromErrno();
        ::unlinkat(folder, target, 0);
        return failure;
    }
    return {};
}

SystemStatus exchangeNames(int firstFolder, const char *first, int secondFolder, const char *second)
{
#ifdef RENAME_EXCHANGE
    if (::renameat2(firstFolder, first, secondFolder, second, RENAME_EXCHANGE) == 0)
        return {};
    // A kernel without the call says ENOSYS; to the caller that is a file system that cannot exchange.
    return SystemStatus{errno == ENOSYS ? EINVAL : errno};
#else
    Q_UNUSED(firstFolder);
    Q_UNUSED(first);
    Q_UNUSED(secondFolder);
    Q_UNUSED(second);
    return SystemStatus{EINVAL};
#endif
}

} // namespace

void appendNative(QByteArray &out, QStringView text)
{
    // A surrogate goes the long way, so a lone one comes out exactly as encodeName makes it.
    if (std::any_of(text.begin(), text.end(), [](QChar c) { return c.isSurrogate(); })) {
        out += QFile::encodeName(text.toString());
        return;
    }
    const qsizetype start = out.size();
    QStringEncoder toUtf8(QStringEncoder::Utf8, QStringConverter::Flag::Stateless);
    out.resize(start + toUtf8.requiredSpace(text.size()));
    const char *end = toUtf8.appendToBuffer(out.data() + start, text);
    out.resize(end - out.constData());
}

SystemStatus toNative(const QString &path, QByteArray *native)
{
    if (const SystemStatus failure = unnamable(path); !failure.ok())
        return failure;
    *native = QFile::encodeName(path);
    return {};
}

bool isDotEntry(const char *name)
{
    return name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'));
}

bool isHiddenName(QStringView name)
{
    return name.startsWith(u'.') && !isDotEntry(name);
}

Status status(const QString &path)
{
    Status result;
    QByteArray native;
    if (result.system = toNative(path, &native); !result.system.ok())
        return result;
    // Without its trailing separators (the root keeps one): "link/" would make the system follow a link.
    while (native.size() > 1 && native.endsWith('/'))
        native.chop(1);
    struct stat st;
    if (::lstat(native.constData(), &st) != 0) {
        result.system = SystemStatus::fromErrno();
        return result;
    }
    int value = isHiddenName(lastComponent(path)) ? Hidden : 0;
    result.entryDevice = st.st_dev;
    result.entryInode = st.st_ino;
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
    result.inode = st.st_ino;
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
    return toNative(path, &native).ok() && ::stat(native.constData(), &st) == 0;
}

bool isRegularFile(const QString &path)
{
    QByteArray native;
    struct stat st;
    return toNative(path, &native).ok() && ::stat(native.constData(), &st) == 0 && S_ISREG(st.st_mode);
}

SystemStatus checkAccess(const QString &path, int mode)
{
    QByteArray native;
    if (!toNative(path.isEmpty() ? QStringLiteral(".") : path, &native).ok())
        return SystemStatus{EINVAL};
    return ::faccessat(AT_FDCWD, native.constData(), mode, AT_EACCESS) == 0 ? SystemStatus()
                                                                            : SystemStatus::fromErrno();
}

int nameMax(const QString &folder)
{
    QByteArray native;
    if (!toNative(folder.isEmpty() ? QStringLiteral(".") : folder, &native).ok())
        return 255;
    const long max = ::pathconf(native.constData(), _PC_NAME_MAX);
    return max > 0 ? int(max) : 255;
}

SystemStatus renameNoReplace(const QString &from, const QString &to)
{
    QByteArray source, target;
    if (const SystemStatus failure = toNative(from, &source); !failure.ok())
        return failure;
    if (const SystemStatus failure = toNative(to, &target); !failure.ok())
        return failure;

    if (sameEntry(source, target)) {
        struct stat st;
        if (::lstat(source.constData(), &st) != 0)
            return SystemStatus::fromErrno();
        return {};
    }
    return exclusiveRename(AT_FDCWD, source.constData(), target.constData());
}

SystemStatus exchange(const QString &first, const QString &second)
{
    QByteArray a, b;
    if (const SystemStatus failure = toNative(first, &a); !failure.ok())
        return failure;
    if (const SystemStatus failure = toNative(second, &b); !failure.ok())
        return failure;
    return exchangeNames(AT_FDCWD, a.constData(), AT_FDCWD, b.constData());
}

OpenFolder::OpenFolder(const QString &path, bool followLink)
{
    QByteArray native;
    if (m_status = toNative(path, &native); !m_status.ok())
        return;
    // Without trailing separators (the root keeps one): "link/" would make the system follow a link.
    while (native.size() > 1 && native.endsWith('/'))
        native.chop(1);
    m_fd = ::open(native.constData(), O_PATH | O_DIRECTORY | O_CLOEXEC | (followLink ? 0 : O_NOFOLLOW));
    if (m_fd < 0)
        m_status = SystemStatus::fromErrno();
}

OpenFolder::~OpenFolder()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

const Identity &OpenFolder::identity()
{
    if (!m_identityRead && m_fd >= 0)
        m_identity = openIdentity(m_fd);
    m_identityRead = true;
    return m_identity;
}

Identity OpenFolder::entry(QStringView name)
{
    if (m_fd < 0 || !unnamable(name).ok())
        return Identity();
    m_source.resize(0);
    appendNative(m_source, name);
    return entryIdentity(m_fd, m_source.constData());
}

SystemStatus OpenFolder::renameNoReplace(QStringView fromName, QStringView toName)
{
    for (QStringView name : {fromName, toName}) {
        if (const SystemStatus failure = unnamable(name); !failure.ok())
            return failure;
    }
    m_source.resize(0);
    appendNative(m_source, fromName);
    m_target.resize(0);
    appendNative(m_target, toName);
    if (m_source == m_target) {
        struct stat st;
        if (::fstatat(m_fd, m_source.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0)
            return SystemStatus::fromErrno();
        return {};
    }
    return exclusiveRename(m_fd, m_source.constData(), m_target.constData());
}

SystemStatus OpenFolder::exchange(QStringView firstName, QStringView secondName)
{
    for (QStringView name : {firstName, secondName}) {
        if (const SystemStatus failure = unnamable(name); !failure.ok())
            return failure;
    }
    m_source.resize(0);
    appendNative(m_source, firstName);
    m_target.resize(0);
    appendNative(m_target, secondName);
    return exchangeNames(m_fd, m_source.constData(), m_fd, m_target.constData());
}

QString desktopFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
}

} // namespace FileSystem
