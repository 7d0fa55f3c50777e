#include "filelist/AddFolder.h"

#include "platform/Dialogs.h"
#include "support/BusyPointer.h"
#include "support/SettingsStore.h"
#include "support/WindowPort.h"

namespace AddFolder {

QString BrowseForFolder(Dialogs &dialogs, const QString &title, const QString &initialFolder)
{
    const QString chosen = dialogs.browseForFolder(title, initialFolder);
    const qsizetype nul = chosen.indexOf(QChar(u'\0'));
    return nul >= 0 ? chosen.left(nul) : chosen;
}

bool HasUnsafeCharacters(const QString &name)
{
    for (qsizetype i = 0; i < name.size(); ++i) {
        const QChar c = name.at(i);
        if (c.isHighSurrogate() && i + 1 < name.size() && name.at(i + 1).isLowSurrogate()) {
            ++i; // a character beyond U+FFFF is an ordinary character
            continue;
        }
        const char16_t code = c.unicode();
        // A lone surrogate has no UTF-8 form, and U+FFFD stands for bytes that were not UTF-8: both read
        // as "?", the character that stands for one the file name cannot hold.
        if (code < 32 || (code >= 127 && code <= 159) || code == u'?' || code == QChar::ReplacementCharacter
            || c.isSurrogate())
            return true;
    }
    return false;
}

} // namespace AddFolder

void PushButton4_Click(WindowPort &window, FileList &list, Dialogs &dialogs)
{
    const QString extension = GetSetting(SettingKeys::Extension, SettingDefaults::Extension);
    const QString answer = dialogs.input(QStringLiteral("Enter file extension to load:") + QStringLiteral("\r\r")
            + QStringLiteral("(* for all files, txt for all txt files, doc for all "
                             "doc files, etc.)"),
        QString(), extension);
    if (!answer.isEmpty())
        SaveSetting(SettingKeys::Extension, answer);
    if (answer.isEmpty())
        return;

    const QString lastFolder = GetSetting(SettingKeys::LastFolder, SettingDefaults::LastFolder);
    const QString chosen = AddFolder::BrowseForFolder(dialogs, QStringLiteral("Please select folder:"), lastFolder);
    if (chosen.isEmpty())
        return;
    SaveSetting(SettingKeys::LastFolder, chosen);

    const BusyPointer busy(window);
    // The answer goes into the pattern exactly as typed: "*" gives "*.*", ".txt" gives "*..txt".
    AddFolder::AddFolderTreeFiles(list, chosen, QStringLiteral("*.") + answer, window);
}
