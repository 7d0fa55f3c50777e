#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace TestFiles {

// Points XDG_CONFIG_HOME at a fresh temporary folder for the rest of the process, so no test touches the
// real user's settings. Call before anything reads a setting.
QString isolateSettings();

// Creates the file (and its folders) with the given bytes; returns the path.
QString write(const QString &path, const QByteArray &content = QByteArray());
QByteArray read(const QString &path);
// The names in a folder, sorted, dot entries left out.
QStringList names(const QString &folder);

// Runs a program as the unprivileged user 65534 (root ignores file permissions). Returns the exit code,
// or -1 when privileges cannot be dropped here; *why then says why.
int runUnprivileged(const QString &program, const QStringList &arguments, QString *why = nullptr);

} // namespace TestFiles
