/*
 * Cuts the dialog's answer at its first NUL character; an answer without one, including the empty
 * one for cancel, is returned unchanged.
 */
#include "filelist/AddFolder.h"

#include "platform/Dialogs.h"

namespace AddFolder {

QString BrowseForFolder(Dialogs &dialogs, const QString &title, const QString &initialFolder)
{
    const QString chosen = dialogs.browseForFolder(title, initialFolder);
    const qsizetype nul = chosen.indexOf(QChar(u'\0'));
    return nul >= 0 ? chosen.left(nul) : chosen;
}

} // namespace AddFolder
