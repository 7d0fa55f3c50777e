/*
 * Packs a file dialog's chosen paths into one text. Each public Dialogs call goes to a protected
 * virtual, with a null title first replaced by the application title.
 */
#include "platform/Dialogs.h"

#include <QDir>
#include <QFileInfo>

QString ChosenFilesResult(const QStringList &files)
{
    if (files.isEmpty())
        return {};
    if (files.size() == 1)
        return files.first();
    // A dialog may return files of different folders (recent files, search results): the folder is
    // the deepest one they all lie in.
    QString common = QFileInfo(files.first()).absolutePath();
    for (const QString &file : files) {
        const QString folder = QFileInfo(file).absolutePath();
        // Climbs until folder is common or lies below it; the appended slash keeps /a/bc out of
        // /a/b. Example: /a/b/x and /a/c/y climb from /a/b to /a, giving /a, b/x and c/y.
        while (folder != common
            && !folder.startsWith(common.endsWith(QLatin1Char('/')) ? common : common + QLatin1Char('/')))
            common = QFileInfo(common).path();
    }
    QStringList parts{common};
    const QDir base(common);
    for (const QString &file : files)
        parts << base.relativeFilePath(QFileInfo(file).absoluteFilePath());
    return parts.join(QChar(u'\0'));
}

MessageAnswer Dialogs::message(const QString &text, MessageButtons buttons, MessageIcon icon, const QString &title)
{
    // Only a null title is replaced; an empty one is shown as given.
    return showMessage({text, title.isNull() ? m_applicationTitle : title, buttons, icon});
}

QString Dialogs::input(const QString &prompt, const QString &title, const QString &defaultText)
{
    return askInput({prompt, title.isNull() ? m_applicationTitle : title, defaultText});
}

QString Dialogs::openFiles(const OpenFilesRequest &request)
{
    return askOpenFiles(request);
}

QString Dialogs::browseForFolder(const QString &title, const QString &initialFolder)
{
    return askFolder(title, initialFolder);
}

void Dialogs::openFolder(const QString &path)
{
    showFolder(path);
}
