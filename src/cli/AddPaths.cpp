#include "cli/AddPaths.h"

#include "filelist/AddFolder.h"
#include "filelist/AddingFiles.h"
#include "filelist/FileList.h"
#include "support/Main.h"
#include "support/WindowPort.h"

namespace Cli {

void AddPaths(FileList &list, const QStringList &paths, const QString &pattern, WindowPort &window, Dialogs &dialogs)
{
    if (pattern == QLatin1String("*.*")) {
        ListView1_OLEDragDrop(paths, list, window, dialogs);
        return;
    }
    // "Add All Files In Folder" shows the busy pointer while it scans.
    const WindowPort::Pointer before = window.pointer();
    for (const QString &path : paths) {
        if (window.isClosing())
            break;
        if (Main::IsFolder(path)) {
            window.setPointer(WindowPort::Pointer::Busy);
            AddFolder::AddFolderTreeFiles(list, path, pattern, window, dialogs);
            window.setPointer(before);
        } else {
            list.AppendEntry(path);
        }
    }
}

} // namespace Cli
