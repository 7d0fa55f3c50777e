#pragma once

#include <QString>
#include <QStringList>

// The file tests of the folder scan: which paths are files the program can work on, and which of a
// folder's files match a name pattern.
namespace AddFolder {

// The path names an existing regular file (links followed). The file is not opened: opening a FIFO
// would wait for a writer. "*" and "?" are ordinary characters in a file name here.
bool IsOpenableFile(const QString &path);

// The names (without the folder) of the folder's regular files, links followed, that match the
// pattern, in the order the folder lists them; hidden files included, folders left out. "*.*" matches
// every name; otherwise "*" stands for any run of characters and "?" for one character, and letter case
// does not matter. A trailing "/" on the folder makes no difference; a folder that cannot be listed
// gives an empty list. With followFolderLink false, a folder that is a symbolic link lists nothing:
// a folder tree walk must not be led out of its tree by a folder swapped for a link.
QStringList ListFolderFiles(const QString &folder, const QString &pattern, bool followFolderLink = true);

} // namespace AddFolder
