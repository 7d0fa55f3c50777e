#include "filelist/AddFolder.h"

#include "filelist/FileList.h"
#include "platform/FileSystem.h"
#include "support/AddFolderFiles.h"
#include "support/Main.h"
#include "support/NameOrder.h"
#include "support/ScanPort.h"

#include <QElapsedTimer>
#include <QFile>

#include <algorithm>
#include <climits>

namespace AddFolder {

namespace {

// The system takes no path from PATH_MAX bytes on, so such a file could not be opened or renamed.
constexpr qsizetype PathBound = PATH_MAX;

// What a file must not be to be added: hidden plus archive and nothing else, i.e. a writable dotfile.
constexpr int HiddenArchiveFile = FileSystem::Hidden | FileSystem::Archive;

// Adding the files of a large tree takes seconds, so the window runs every YieldMs meanwhile, to repaint
// and answer. After rows are added the view lays the whole list out again at the next pass, which costs
// more as the list grows: the files found are handed to the list only every AppendMs at first, then
// further apart, so that the passes that lay the list out take at most a fifth of the time. Each hand-over
// is followed by its pass at once, so that no stretch holds both the work of finding files and a layout.
constexpr qint64 YieldMs = 50;
constexpr qint64 AppendMs = 250;

} // namespace

void AddFolderTreeFiles(FileList &list, const QString &folder, const QString &pattern, ScanPort &window)
{
    // An empty folder names nothing; joined with "/" it would name the root of the whole file system.
    if (folder.isEmpty())
        return;
    QStringList folders{folder + u'/'};
    GetSubDirectories2016(folders, true, window);
    if (window.isClosing())
        return;

    const NamePattern namePattern(pattern);
    const NameOrder order;
    FileList::Batch pending;
    QElapsedTimer sinceYield;
    sinceYield.start();
    QElapsedTimer sinceAppend;
    sinceAppend.start();
    qint64 appendAfter = AppendMs;
    const auto yield = [&] {
        window.yieldToEvents();
        sinceYield.restart();
        return !window.isClosing();
    };
    for (qsizetype k = 0; k < folders.size(); ++k) {
        const QString &base = folders.at(k);
        // Only a chosen root folder gives a doubled separator; elsewhere the joined path is normalised.
        const bool normalised = !base.contains(QStringLiteral("//"));
        // The listing admits only regular files (links followed); a folder that vanished since the
        // walk lists nothing. Only the chosen folder may itself be a link: a sub-folder swapped for
        // one since the walk would lead out of the tree.
        // The listing takes the folder with its trailing separator as it is.
        QList<QByteArray> notUtf8;
        const QStringList names = ListFolderFiles(base, namePattern, order, k == 0, &notUtf8);
        for (const QByteArray &name : std::as_const(notUtf8))
            window.leftOut(QFile::encodeName(base) + name, false);
        for (const QString &name : names) {
            if (name.startsWith(u'~'))
                continue;
            // A UTF-16 unit takes at most three bytes, so short paths need no conversion.
            if ((base.size() + name.size()) * 3 >= PathBound && QFile::encodeName(base + name).size() >= PathBound)
                continue;
            // Only a name that starts with "." can be hidden, so only those need their attributes read.
            if (name.startsWith(u'.') && FileSystem::attributes(base + name) == HiddenArchiveFile)
                continue;
            if (normalised)
                pending.add(base, name);
            else
                pending.add(Main::NormalizePath(base + name));
        }
        if (sinceAppend.elapsed() >= appendAfter) {
            // One notice to the view for many folders: it lays itself out once, not once per file.
            list.appendEntries(pending);
            QElapsedTimer pass;
            pass.start();
            if (!yield())
                return;
            appendAfter = std::max(AppendMs, 4 * pass.elapsed());
            sinceAppend.restart();
        } else if (sinceYield.elapsed() >= YieldMs && !yield()) {
            return;
        }
    }
    list.appendEntries(pending);
}

} // namespace AddFolder
