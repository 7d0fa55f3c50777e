#pragma once

#include <QString>

// The few file-system services the program needs beyond Qt, with the attribute values its rules compare.
namespace FileSystem {

enum Attribute : int {
    ReadOnly = 1, // the owner's write bit is clear
    Hidden = 2, // the name begins with "."
    System = 4, // never set on a POSIX file system
    Directory = 16,
    Archive = 32, // every regular file
    Alias = 1024, // a symbolic link
};

// The attribute value of a path, or -1 when its status cannot be read.
int attributes(const QString &path);

// Renames without ever replacing an existing file. Renaming a path to itself succeeds and changes nothing.
// On failure, *errorDescription (when given) receives the system's one-line description.
bool renameNoReplace(const QString &from, const QString &to, QString *errorDescription = nullptr);

// The user's desktop folder, or the empty text when it is unknown.
QString desktopFolder();

} // namespace FileSystem
