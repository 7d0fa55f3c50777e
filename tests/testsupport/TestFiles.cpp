/*
 * Builds and inspects file trees for the tests. It writes and reads files, describes a folder tree
 * as comparable text, and sets modes, times, links and FIFOs through POSIX calls. It can also run
 * a program as an unprivileged user. A set-up step that fails ends the program with qFatal, and
 * require adds the system's reason from errno. isolateSettings points the XDG locations at
 * temporary folders, so it has to run before the code under test looks those locations up.
 */
#include "TestFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace TestFiles {

// Static folders live until the program exits, so repeated calls reuse the same three paths.
QString isolateSettings()
{
    static QTemporaryDir folder;
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(folder.path()));
    // Run journals and the trash too stay apart from the real user's.
    static QTemporaryDir state;
    qputenv("XDG_STATE_HOME", QFile::encodeName(state.path()));
    static QTemporaryDir data;
    qputenv("XDG_DATA_HOME", QFile::encodeName(data.path()));
    return folder.path();
}

QString write(const QString &path, const QByteArray &content)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    // A short write counts as a failure, the same as a failed open.
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size())
        qFatal("cannot write test file %s", qPrintable(path));
    return path;
}

QByteArray read(const QString &path)
{
    QFile file(path);
    // A missing or unreadable file reads as empty, just like an empty file.
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    return file.readAll();
}

QStringList names(const QString &folder)
{
    // Hidden and system entries are listed too, so dot files and FIFOs show up; the list is sorted
    // by name.
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

QByteArray nativePath(const QString &path)
{
    return QFile::encodeName(path);
}

struct stat statOf(const QString &path)
{
    // lstat describes a link itself, not its target. A failed call is marked by inode 0.
    struct stat st { };
    if (::lstat(nativePath(path).constData(), &st) != 0)
        st.st_ino = 0;
    return st;
}

QByteArray patterned(qsizetype size, char seed)
{
    QByteArray bytes(size, Qt::Uninitialized);
    // With seed 'b' (98): byte 0 is 98, byte 1 is 105, and byte 251 is 98+1757+1=1856, which wraps
    // to 64. The i/251 term keeps the pattern from repeating every 256 bytes.
    for (qsizetype i = 0; i < size; ++i)
        bytes[i] = static_cast<char>(seed + i * 7 + i / 251);
    return bytes;
}

QString writeLarge(const QString &path, qint64 size)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        qFatal("cannot create %s", qPrintable(path));
    const QByteArray block = patterned(1 << 20, 'b');
    // Only whole 1 MiB blocks are written, so the size rounds up: 1.5 MiB writes 2 MiB, and 0
    // leaves an empty file.
    for (qint64 written = 0; written < size; written += block.size()) {
        if (file.write(block) != block.size())
            qFatal("cannot write %s", qPrintable(path));
    }
    return path;
}

QMap<QString, QString> snapshot(const QString &folder)
{
    QMap<QString, QString> entries;
    const QStringList entryNames = names(folder);
    for (const QString &name : entryNames) {
        const QString path = folder + u'/' + name;
        const struct stat st = statOf(path);
        if (st.st_ino == 0)
            continue; // gone since the listing: it is not there to describe
        // The description is the octal mode and inode, plus the first 64 Base64 characters (48
        // bytes) and the size for regular files. A rename keeps the inode, and a hard link shares
        // it.
        QString description = QString::number(st.st_mode, 8) + u' ' + QString::number(st.st_ino);
        if (S_ISREG(st.st_mode))
            description
                += u' ' + QString::fromLatin1(read(path).toBase64().left(64)) + u' ' + QString::number(st.st_size);
        entries.insert(name, description);
        // Entries inside a directory get keys with the relative path. A link to a directory is not
        // followed, because statOf uses lstat.
        if (S_ISDIR(st.st_mode)) {
            const auto inner = snapshot(path);
            for (auto it = inner.cbegin(); it != inner.cend(); ++it)
                entries.insert(name + u'/' + it.key(), it.value());
        }
    }
    return entries;
}

QStringList treePaths(const QString &folder)
{
    QStringList paths = snapshot(folder).keys();
    paths.sort();
    return paths;
}

namespace {

// Ends the test program when a set-up step failed, naming the step, the path and the system's reason.
void require(bool done, const char *what, const QString &path)
{
    if (done)
        return;
    const int error = errno; // before anything else can change it
    qFatal("%s %s: %s", what, qPrintable(path), qPrintable(qt_error_string(error)));
}

} // namespace

void setMode(const QString &path, mode_t mode)
{
    require(::chmod(nativePath(path).constData(), mode) == 0, "cannot change mode of", path);
}

void setModified(const QString &path, qint64 seconds, long nanoseconds)
{
    // Access and modification times get the same value, and flags 0 follows a link to its target.
    const timespec times[2] = {{seconds, nanoseconds}, {seconds, nanoseconds}};
    require(::utimensat(AT_FDCWD, nativePath(path).constData(), times, 0) == 0, "cannot set the time of", path);
}

void makeLink(const QString &target, const QString &link)
{
    require(::symlink(nativePath(target).constData(), nativePath(link).constData()) == 0, "cannot create link", link);
}

void makeHardLink(const QString &existing, const QString &link)
{
    require(
        ::link(nativePath(existing).constData(), nativePath(link).constData()) == 0, "cannot create hard link", link);
}

void makeFifo(const QString &path)
{
    require(::mkfifo(nativePath(path).constData(), 0644) == 0, "cannot create FIFO", path);
}

void openToOthers(const QString &folder)
{
    setMode(folder, 0755);
}

int runUnprivileged(const QString &program, const QStringList &arguments, QString *why)
{
    const QString setpriv = QStandardPaths::findExecutable(QStringLiteral("setpriv"));
    if (setpriv.isEmpty()) {
        if (why)
            *why = QStringLiteral("setpriv is not installed");
        return -1;
    }
    // A program that crashes or does not finish within 60 seconds gives -1.
    if (::geteuid() != 0) {
        // Already unprivileged: permissions apply to this user as they are.
        QProcess p;
        p.start(program, arguments);
        p.waitForFinished(60000);
        return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    }
    QProcess p;
    // As root, the program runs as user and group 65534 with no supplementary groups, so
    // permission bits are checked as for any other user. This is why openToOthers gives folders
    // mode 0755.
    p.start(setpriv,
        QStringList{
            QStringLiteral("--reuid=65534"), QStringLiteral("--regid=65534"), QStringLiteral("--clear-groups"), program}
            + arguments);
    // After a timeout or crash, why gets the helper's standard error and the result is -1.
    if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit) {
        if (why)
            *why = QStringLiteral("the unprivileged helper did not finish: ")
                + QString::fromLocal8Bit(p.readAllStandardError());
        return -1;
    }
    return p.exitCode();
}

} // namespace TestFiles
