#pragma once

#include <QString>
#include <QStringList>

class Dialogs;
class FileList;
class ScanPort;
class WindowPort;

// The folder services: the folder-browse dialog, the breadth-first walk of a folder tree, and the step
// that adds the admitted files of a whole tree to the list.
namespace AddFolder {

// The chosen folder, or the empty text when the user cancelled.
QString BrowseForFolder(Dialogs &dialogs, const QString &title, const QString &initialFolder);

// True when a folder name holds a control character, a character from 127 to 159, or "?" (which is also
// what a byte that is not UTF-8 reads as).
bool HasUnsafeCharacters(const QString &name);

// Appends to folders, level by level, every qualifying sub-folder below its entries (each ending with
// "/"); within a level, the sub-folders of each folder follow in the order a file manager shows them.
// Symbolic links to folders are never followed. An entry whose folder cannot be listed for lack of
// permission, or because it is gone, is removed. Yields to the window between folders and stops early
// when the window is closing.
void GetSubDirectories2016(QStringList &folders, bool recurse, ScanPort &window);

// Appends every admitted file of the folder and of all its sub-folders that matches the pattern, folder
// by folder in walk order, each folder's files in the order a file manager shows them.
void AddFolderTreeFiles(FileList &list, const QString &folder, const QString &pattern, ScanPort &window);

} // namespace AddFolder

// "Add All Files In Folder": asks for an extension and a folder, then adds the tree's matching files.
void PushButton4_Click(WindowPort &window, FileList &list, Dialogs &dialogs);
