#pragma once

#include <QString>
#include <QStringList>

class FileList;
class ScanPort;

namespace Cli {

// Puts paths into the list as the window takes them: with the pattern "*.*" exactly as a drop does (a
// file as it is, a folder with every admitted file of its tree); with another pattern, a folder's tree
// is scanned for that pattern as "Add All Files In Folder" does, and a file still goes in as it is.
void AddPaths(FileList &list, const QStringList &paths, const QString &pattern, ScanPort &control);

} // namespace Cli
