#include "platform/Trash.h"

#include "platform/FileSystem.h"
#include "platform/PathParts.h"

#include <QDateTime>
#include <QDir>
#include <QFile>

#include <cerrno>
#include <cstdlib>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace FileSystem {

namespace {

const QString InfoSuffix = QStringLiteral(".trashinfo");
// The longest name most file systems take, in bytes; the info file's name is the entry's and its suffix.
constexpr qsizetype NameMax = 255;
// An info file is a few lines; anything much longer is no info file of ours.
constexpr qint64 InfoMax = 64 * 1024;

QByteArray native(const QString &path)
{
    return QFile::encodeName(path);
}

QString said(const QString &path, const QString &why)
{
    return path + QStringLiteral(": ") + why;
}

// The parent of an absolute path ("/" for an entry of the root).
QString parentOf(const QString &path)
{
    const QStringView parent = PathParts(path).folderWithoutSlash();
    return parent.isEmpty() ? QStringLiteral("/") : parent.toString();
}

// Why a folder of a trash cannot serve: it must be a real folder (a symbolic link is not followed) on the
// file's device and this user's. Empty when it serves.
QString refusalOf(const QString &folder, dev_t device)
{
    struct stat st;
    if (::lstat(native(folder).constData(), &st) != 0)
        return said(folder, SystemStatus::fromErrno().description());
    if (S_ISLNK(st.st_mode))
        return said(folder, QStringLiteral("a symbolic link, not a folder"));
    if (!S_ISDIR(st.st_mode))
        return said(folder, QStringLiteral("not a folder"));
    if (st.st_uid != ::geteuid())
        return said(folder, QStringLiteral("a folder of another user"));
    if (st.st_dev != device)
        return said(folder, QStringLiteral("on another device"));
    return QString();
}

// Makes the folder with mode 0700 when nothing has its name, then checks it as refusalOf() does.
QString prepareFolder(const QString &folder, dev_t device)
{
    if (::mkdir(native(folder).constData(), 0700) != 0 && errno != EEXIST)
        return said(folder, SystemStatus::fromErrno().description());
    return refusalOf(folder, device);
}

// A trash folder with its "files" and "info", made when missing.
QString prepareTrash(const QString &trash, dev_t device)
{
    QString refused = prepareFolder(trash, device);
    for (const QString &part : {QStringLiteral("/files"), QStringLiteral("/info")}) {
        if (refused.isEmpty())
            refused = prepareFolder(trash + part, device);
    }
    return refused;
}

QString homeTrash()
{
    const QString data = qEnvironmentVariable("XDG_DATA_HOME");
    // Clean, so that the paths of its entries are as undo expects a trash entry's path to be.
    if (data.startsWith(u'/'))
        return QDir::cleanPath(data + QStringLiteral("/Trash"));
    return QDir::cleanPath(QDir::homePath() + QStringLiteral("/.local/share/Trash"));
}

// The device a path is on, or would be on once made: that of the nearest of its folders that exists.
bool deviceOf(QString path, dev_t *device)
{
    for (;;) {
        struct stat st;
        if (::stat(native(path).constData(), &st) == 0) {
            *device = st.st_dev;
            return true;
        }
        if (errno != ENOENT || path == u"/")
            return false;
        path = parentOf(path);
    }
}

// Makes every missing folder of an absolute path, each with mode 0700, as the base folders of the home
// trash are made.
SystemStatus makePath(const QString &path)
{
    const QByteArray bytes = native(path);
    for (qsizetype slash = bytes.indexOf('/', 1);; slash = bytes.indexOf('/', slash + 1)) {
        const QByteArray part = slash < 0 ? bytes : bytes.left(slash);
        if (::mkdir(part.constData(), 0700) != 0 && errno != EEXIST)
            return SystemStatus::fromErrno();
        if (slash < 0)
            return {};
    }
}

// The home trash, made when missing, for a file on `device`. The trash itself may be reached through a
// link (a home folder kept elsewhere); what matters is the device it is on.
QString prepareHomeTrash(const QString &trash, dev_t device)
{
    if (const SystemStatus made = makePath(trash); !made.ok())
        return said(trash, made.description());
    struct stat st;
    if (::stat(native(trash).constData(), &st) != 0)
        return said(trash, SystemStatus::fromErrno().description());
    if (!S_ISDIR(st.st_mode))
        return said(trash, QStringLiteral("not a folder"));
    if (st.st_dev != device)
        return said(trash, QStringLiteral("on another device"));
    QString refused;
    for (const QString &part : {QStringLiteral("/files"), QStringLiteral("/info")}) {
        if (refused.isEmpty())
            refused = prepareFolder(trash + part, device);
    }
    return refused;
}

// The top folder of the volume a folder is on: the highest folder above it (links resolved) on the same
// device. Empty when the folder itself is not on that device.
QString topFolderOf(const QString &folder, dev_t device)
{
    char *real = ::realpath(native(folder).constData(), nullptr);
    if (!real)
        return QString();
    QString top = QFile::decodeName(real);
    std::free(real);
    struct stat st;
    if (::stat(native(top).constData(), &st) != 0 || st.st_dev != device)
        return QString();
    while (top != u"/") {
        const QString parent = parentOf(top);
        if (::stat(native(parent).constData(), &st) != 0 || st.st_dev != device)
            break;
        top = parent;
    }
    return top;
}

// The trash of a volume's top folder for this user: $topdir/.Trash/$uid where the administrator made
// $topdir/.Trash a real folder with the sticky bit, else $topdir/.Trash-$uid. *trash is set when one
// serves; else the answer says why the last one tried does not.
QString prepareTopTrash(const QString &top, dev_t device, QString *trash)
{
    const QString base = top == u"/" ? QString() : top;
    const QString uid = QString::number(::getuid());
    const QString shared = base + QStringLiteral("/.Trash");
    struct stat st;
    if (::lstat(native(shared).constData(), &st) == 0 && S_ISDIR(st.st_mode) && (st.st_mode & S_ISVTX) != 0
        && st.st_dev == device) {
        const QString mine = shared + u'/' + uid;
        if (prepareTrash(mine, device).isEmpty()) {
            *trash = mine;
            return QString();
        }
    }
    const QString own = base + QStringLiteral("/.Trash-") + uid;
    const QString refused = prepareTrash(own, device);
    if (refused.isEmpty())
        *trash = own;
    return refused;
}

// The name the entry takes in the trash: the file's own, then with a number before its extension
// ("a.txt", "a.2.txt", ...), cut short where the info file's name would be too long.
QString entryName(const QString &name, int attempt)
{
    const PathParts parts = PathParts::ofName(name);
    QString stem = parts.stem().toString();
    QString rest = attempt > 1 ? u'.' + QString::number(attempt) : QString();
    if (parts.hasExtension())
        rest.append(u'.').append(parts.extension());
    while (native(stem + rest + InfoSuffix).size() > NameMax && stem.size() > 1) {
        stem.chop(1);
        if (!stem.isEmpty() && stem.back().isHighSurrogate())
            stem.chop(1);
    }
    return stem + rest;
}

SystemStatus writeAll(int fd, const QByteArray &bytes)
{
    for (qsizetype written = 0; written < bytes.size();) {
        const ssize_t n = ::write(fd, bytes.constData() + written, size_t(bytes.size() - written));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return SystemStatus::fromErrno();
        written += n;
    }
    return {};
}

// Moves the file into a prepared trash: its info file first, under a name nothing in the trash has, then
// the file itself, never replacing an entry.
TrashOutcome putInto(const QString &trash, const QString &path, const QString &name)
{
    TrashOutcome outcome;
    const QByteArray info = QByteArrayLiteral("[Trash Info]\nPath=") + native(path).toPercentEncoding("/")
        + QByteArrayLiteral("\nDeletionDate=")
        + QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss")).toLatin1() + '\n';
    for (int attempt = 1; attempt <= 1000; ++attempt) {
        const QString entry = entryName(name, attempt);
        const QString infoPath = trash + QStringLiteral("/info/") + entry + InfoSuffix;
        const QByteArray infoNative = native(infoPath);
        const int fd = ::open(infoNative.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0) {
            if (errno == EEXIST)
                continue;
            outcome.failure = said(infoPath, SystemStatus::fromErrno().description());
            return outcome;
        }
        SystemStatus written = writeAll(fd, info);
        if (::close(fd) != 0 && written.ok())
            written = SystemStatus::fromErrno();
        if (!written.ok()) {
            ::unlink(infoNative.constData());
            outcome.failure = said(infoPath, written.description());
            return outcome;
        }
        const QString target = trash + QStringLiteral("/files/") + entry;
        const SystemStatus moved = renameNoReplace(path, target);
        if (!moved.ok()) {
            ::unlink(infoNative.constData());
            if (moved.error == EEXIST)
                continue; // an entry without its info file has the name
            outcome.failure = moved.description();
            return outcome;
        }
        outcome.trashPath = target;
        outcome.identity = identity(target);
        return outcome;
    }
    outcome.failure = said(trash, SystemStatus{EEXIST}.description());
    return outcome;
}

// The folder holding a trash's "files" and "info" when path is an entry of its "files" folder; else empty.
QString trashOf(const QString &trashPath)
{
    if (!trashPath.startsWith(u'/') || QDir::cleanPath(trashPath) != trashPath)
        return QString();
    const QString files = parentOf(trashPath);
    if (!files.endsWith(QStringLiteral("/files")) || files.size() <= 6)
        return QString();
    const QString trash = files.chopped(6);
    const QStringView trashName = PathParts(trash).name();
    const bool named = trashName == u"Trash" || trashName.startsWith(QStringLiteral(".Trash-"))
        || parentOf(trash).endsWith(QStringLiteral("/.Trash"));
    return named ? trash : QString();
}

// The Path an info file holds, as the system's bytes; empty when it holds none.
QByteArray pathInInfo(const QString &infoPath)
{
    QFile file(infoPath);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    const QByteArray bytes = file.read(InfoMax);
    bool inGroup = false;
    for (const QByteArray &raw : bytes.split('\n')) {
        const QByteArray line = raw.trimmed();
        if (line.startsWith('['))
            inGroup = line == "[Trash Info]";
        else if (inGroup && line.startsWith("Path="))
            return QByteArray::fromPercentEncoding(line.mid(5));
    }
    return QByteArray();
}

} // namespace

TrashOutcome moveToTrash(const QString &path)
{
    TrashOutcome outcome;
    const QString absolute = path.startsWith(u'/') ? path : QDir::cleanPath(QDir::currentPath() + u'/' + path);
    QByteArray bytes;
    if (const SystemStatus unnamed = toNative(absolute, &bytes); !unnamed.ok()) {
        outcome.failure = unnamed.description();
        return outcome;
    }
    // A path that ends in "/" stands for a folder: refused, as the last component "." or "..".
    const PathParts parts(absolute);
    if (parts.name().isEmpty() || parts.isDotEntry()) {
        outcome.failure = SystemStatus{EINVAL}.description();
        return outcome;
    }
    struct stat file;
    if (::lstat(bytes.constData(), &file) != 0) {
        outcome.failure = SystemStatus::fromErrno().description();
        return outcome;
    }

    QString trash;
    QString refused;
    const QString home = homeTrash();
    dev_t homeDevice = 0;
    if (deviceOf(home, &homeDevice) && homeDevice == file.st_dev) {
        refused = prepareHomeTrash(home, file.st_dev);
        if (refused.isEmpty())
            trash = home;
    } else {
        const QString folder = parentOf(absolute);
        const QString top = topFolderOf(folder, file.st_dev);
        if (top.isEmpty())
            refused = said(folder, QStringLiteral("its volume has no trash for this file"));
        else
            refused = prepareTopTrash(top, file.st_dev, &trash);
    }
    if (trash.isEmpty()) {
        outcome.failure = refused;
        return outcome;
    }
    return putInto(trash, absolute, parts.name().toString());
}

TrashEntry checkTrashEntry(const QString &trashPath, const QString &originalPath, const Identity &trashed)
{
    if (trashOf(trashPath).isEmpty())
        return TrashEntry::NotInTrash;
    const Identity now = identity(trashPath);
    if (!now.exists)
        return TrashEntry::Missing;
    QByteArray infoPath = pathInInfo(trashInfoPath(trashPath));
    if (infoPath.isEmpty())
        return TrashEntry::NoInfo;
    if (!infoPath.startsWith('/')) {
        // A volume's own trash may name the file relative to the volume's top folder, as other programs
        // write it (and this one did once): the top holds ".Trash-<uid>", or ".Trash" holding "<uid>".
        const QString trash = trashOf(trashPath);
        QString top;
        if (PathParts(trash).name().startsWith(QStringLiteral(".Trash-")))
            top = parentOf(trash);
        else if (parentOf(trash).endsWith(QStringLiteral("/.Trash")))
            top = parentOf(parentOf(trash));
        if (top.isEmpty())
            return TrashEntry::OtherPath;
        infoPath = native(top == u"/" ? QString() : top) + '/' + infoPath;
    }
    if (infoPath != native(originalPath))
        return TrashEntry::OtherPath;
    if (trashed.exists && (trashed.device != now.device || trashed.inode != now.inode))
        return TrashEntry::OtherFile;
    return TrashEntry::Found;
}

QString trashInfoPath(const QString &trashPath)
{
    // "<trash>/files/<name>" has its information in "<trash>/info/<name>.trashinfo"; a path with no folder
    // above its own has none.
    const PathParts parts(trashPath);
    const PathParts files(parts.folderWithoutSlash());
    if (!files.hasFolder())
        return QString();
    const QStringView trash = files.folderWithoutSlash();
    QString info;
    return info.append(trash).append(QStringLiteral("/info/")).append(parts.name()).append(InfoSuffix);
}

SystemStatus restoreFromTrash(const QString &trashPath, const QString &to)
{
    const SystemStatus back = renameNoReplace(trashPath, to);
    if (back.ok())
        QFile::remove(trashInfoPath(trashPath));
    return back;
}

} // namespace FileSystem
