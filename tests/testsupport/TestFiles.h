#pragma once

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QStringList>

#include <sys/stat.h>

namespace TestFiles {

// Points XDG_CONFIG_HOME (settings), XDG_STATE_HOME (run journals) and XDG_DATA_HOME (the trash) at fresh
// temporary folders for the rest of the process, so no test touches the real user's files. Call before
// anything reads a setting.
QString isolateSettings();

// Creates the file (and its folders) with the given bytes; returns the path.
QString write(const QString &path, const QByteArray &content = QByteArray());
QByteArray read(const QString &path);
// The names in a folder, sorted, dot entries left out.
QStringList names(const QString &folder);

// The path as the system takes it (the bytes QFile uses for the name).
QByteArray nativePath(const QString &path);
// The status of the entry itself (a link is not followed); st_ino is 0 when there is no such entry.
struct stat statOf(const QString &path);

// Bytes of the given size in a pattern that does not repeat at any block size (a step of 7, shifted by one
// every 251 bytes), so a copy that stops early, repeats or skips a block differs from the original. The
// seed tells files apart.
QByteArray patterned(qsizetype size, char seed);
// Writes a file of `size` bytes (a whole number of MiB) of patterned content, a MiB at a time, so that a
// file large enough to be caught while it is copied needs no buffer of its size; returns the path.
QString writeLarge(const QString &path, qint64 size);

// Every entry below a folder, keyed by its path relative to the folder and described by kind, mode,
// inode and (for a file) size and start of content, so that comparing two snapshots shows any entry
// replaced, changed, added (a left-over temporary file) or removed.
QMap<QString, QString> snapshot(const QString &folder);
// Every path below a folder, relative to it, sorted.
QStringList treePaths(const QString &folder);

// These end the test program when the system refuses, with the system's reason: the tests that call
// them cannot mean anything without the entry.
void setMode(const QString &path, mode_t mode);
// Sets the modification (and access) time, to the nanosecond since the epoch.
void setModified(const QString &path, qint64 seconds, long nanoseconds = 0);
void makeLink(const QString &target, const QString &link); // a symbolic link
void makeHardLink(const QString &existing, const QString &link);
void makeFifo(const QString &path);
// Lets every user enter and list the folder (QTemporaryDir makes its folder 0700), so that a program
// run unprivileged reaches what a test prepared there.
void openToOthers(const QString &folder);

// Runs a program as the unprivileged user 65534 (root ignores file permissions). Returns the exit code,
// or -1 when privileges cannot be dropped here; *why then says why.
int runUnprivileged(const QString &program, const QStringList &arguments, QString *why = nullptr);

} // namespace TestFiles
