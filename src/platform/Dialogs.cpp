#include "platform/Dialogs.h"

MessageAnswer Dialogs::message(const QString &text, MessageButtons buttons, MessageIcon icon,
                               const QString &title)
{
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
