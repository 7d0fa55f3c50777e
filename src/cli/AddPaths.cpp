/*
 * Puts paths into the list the way the window's own commands take them: the pattern "*.*" hands
 * the whole list to the drop handler, and any other pattern loops over the paths, scanning folders
 * for that pattern and appending files, until the window is closing.
 */
#include "cli/AddPaths.h"

#include "filelist/AddFolder.h"
#include "filelist/AddingFiles.h"
#include "filelist/FileList.h"
#include "support/BusyPointer.h"
#include "support/Main.h"
#include "support/ScanPort.h"

namespace Cli {

void AddPaths(FileList &list, const QStringList &paths, const QString &pattern, ScanPort &control)
{
    if (pattern == QLatin1String("*.*")) {
        ListView1_OLEDragDrop(paths, list, control);
        return;
    }
    for (const QString &path : paths) {
        if (control.isClosing())
            break;
        if (Main::IsFolder(path)) {
            // "Add All Files In Folder" shows the busy pointer while it scans.
            const BusyPointer busy(control);
            AddFolder::AddFolderTreeFiles(list, path, pattern, control);
        } else {
            list.AppendEntry(path);
        }
    }
}

} // namespace Cli
