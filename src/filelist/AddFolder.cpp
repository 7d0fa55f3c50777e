#include "filelist/AddFolder.h"

#include "app/SettingsStore.h"
#include "platform/Dialogs.h"
#include "support/BusyPointer.h"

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
