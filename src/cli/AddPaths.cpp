#include "cli/AddPaths.h"

#include "filelist/AddFolder.h"
#include "filelist/AddingFiles.h"
#include "filelist/FileList.h"
#include "support/BusyPointer.h"
#include "support/Main.h"
#include "support/WindowPort.h"

namespace Cli {

void AddPaths(FileList &list, const QStringList &paths, const QString &pattern, WindowPort &window)
{
    if (pattern == QLatin1String("*.*")) {
        ListView1_OLEDragDrop(paths, list, window);
        return;
    }
    for (const QString &path : paths) {
        if (window.isClosing())
            break;
        if (Main::IsFolder(path)) {
            // "Add All Files In Folder" shows the busy pointer while it scans.
            const BusyPointer busy(window);
            AddFolder::AddFolderTreeFiles(list, path, pattern, window);
        } else {
            list.AppendEntry(path);
        }
    }
}

} // namespace Cli
