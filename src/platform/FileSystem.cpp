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
    if (nameA != nameB || nameA.isEmpty() || nameA == "." || nameA == "..")
        return false;
    struct stat sa, sb;
    return ::stat(folderA.constData(), &sa) == 0 && ::stat(folderB.constData(), &sb) == 0 && sa.st_dev == sb.st_dev
        && sa.st_ino == sb.st_ino;
}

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

// toNative()'s errno for a text that names no file, or 0.
int unnamable(QStringView text)
{
    if (text.isEmpty())
        return ENOENT;
    if (text.contains(QChar(u'\0')))
        return EINVAL;
    return 0;
}

// Renames source to target, both relative to folder (or the working folder for AT_FDCWD), without ever
// replacing an existing target.
bool exclusiveRename(int folder, const char *source, const char *target, QString *errorDescription)
{
#ifdef RENAME_NOREPLACE
    if (::renameat2(folder, source, folder, target, RENAME_NOREPLACE) == 0)
        return true;
    // Only a file system (or kernel) without the exclusive rename goes on to the fallback.
    if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP)
        return failWithErrno(errorDescription, errno);
#endif
    // A hard link takes the new name only while it is free; then the old name goes. A plain rename()
    // would silently replace a file that has the new name.
    if (::linkat(folder, source, folder, target, 0) != 0)
        return failWithErrno(errorDescription, errno);
    if (::unlinkat(folder, source, 0) != 0) {
        const int error = errno;
        ::unlinkat(folder, target, 0);
        return failWithErrno(errorDescription, error);
    }
    return true;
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

int toNative(const QString &path, QByteArray *native)
{
    if (const int error = unnamable(path))
        return error;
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
    return exclusiveRename(AT_FDCWD, source.constData(), target.constData(), errorDescription);
}

OpenFolder::OpenFolder(const QString &path)
{
    QByteArray native;
    if (toNative(path, &native) == 0)
        m_fd = ::open(native.constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
}

OpenFolder::~OpenFolder()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

bool OpenFolder::renameNoReplace(QStringView fromName, QStringView toName, QString *errorDescription)
{
    for (QStringView name : {fromName, toName}) {
        if (const int error = unnamable(name))
            return failWithErrno(errorDescription, error);
    }
    m_source.resize(0);
    appendNative(m_source, fromName);
    m_target.resize(0);
    appendNative(m_target, toName);
    if (m_source == m_target) {
        struct stat st;
        if (::fstatat(m_fd, m_source.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0)
            return failWithErrno(errorDescription, errno);
        return true;
    }
    return exclusiveRename(m_fd, m_source.constData(), m_target.constData(), errorDescription);
}

QString desktopFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
}

} // namespace FileSystem
