/*
 * Puts user-chosen paths into the FileList. The file dialog's answer is split at NUL characters,
 * and each resulting path is appended on its own. Dropped paths are each checked with one status
 * read: a file is appended, a folder goes through AddFolderTreeFiles with the pattern "*.*".
 */
#include "filelist/AddingFiles.h"

#include "filelist/AddFolder.h"
#include "filelist/FileList.h"
#include "platform/Dialogs.h"
#include "platform/FileSystem.h"
#include "support/ErrorReport.h"
#include "support/Main.h"
#include "support/WindowPort.h"

void PushButton1_Click(FileList &list, Dialogs &dialogs)
{
    Guard guard(dialogs, LocationText(QStringLiteral("Form1"), QStringLiteral("PushButton1_Click")));

    // The dialog is set up afresh every time.
    OpenFilesRequest request;
    guard.run(104, [&] { request = OpenFilesRequest{}; });
    guard.run(106, [&] { request.multiSelect = true; });
    guard.run(108, [&] { request.title = QStringLiteral("Add File(s) - Use Ctrl & Shift to select multiple files"); });
    guard.run(110, [&] { request.filter = QStringLiteral("All Files (*.*)|*.*"); });
    QString result;
    guard.run(112, [&] { result = dialogs.openFiles(request); });
    if (guard.test(114, [&] { return result.isEmpty(); }))
        return;

    QStringList parts;
    // A single pick comes back as one part, the whole path. A multiple pick comes back as the
    // folder followed by the names: "dir\0a\0b" gives three parts, so n = 2, and the paths dir/a
    // and dir/b.
    guard.run(116, [&] { parts = result.split(QChar(u'\0')); });
    const qsizetype n = parts.size() - 1;
    if (guard.test(118, [&] { return n == 0; })) {
        QString path;
        guard.run(120, [&] { path = parts.value(0); });
        guard.run(122, [&] { list.AppendEntry(path); });
        return;
    }
    for (qsizetype i = 1; i <= n; ++i) {
        QString path;
        // Every joined path is passed through NormalizePath before it is appended, so a folder
        // that already ends with "/" is handled there.
        guard.run(136, [&] { path = parts[0] + QLatin1Char('/') + parts[i]; });
        guard.run(138, [&] { path = Main::NormalizePath(path); });
        guard.run(140, [&] { list.AppendEntry(path); });
    }
}

void ListView1_OLEDragDrop(const QStringList &paths, FileList &list, ScanPort &window)
{
    for (const QString &path : paths) {
        // Tested before each path: adding a folder's tree yields to the window, which may be
        // closed meanwhile.
        if (window.isClosing())
            return;
        // One status read tells whether the path is there and whether it is a folder (a link to one
        // counts); a path that vanished since the drag is skipped.
        const int attributes = FileSystem::attributes(path);
        if (attributes == -1)
            continue;
        if (attributes & FileSystem::Directory)
            AddFolder::AddFolderTreeFiles(list, path, QStringLiteral("*.*"), window);
        else
            list.AppendEntry(path);
    }
}
