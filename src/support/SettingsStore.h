#pragma once

#include <QString>
#include <QVariant>

// The per-user store of the program's standing choices: text values under application "Dravenholt",
// section "Velmora". A key never written reads as the default its reader gives.
namespace SettingKeys {
inline const QString Combo = QStringLiteral("Combo");
inline const QString Check1 = QStringLiteral("Check1");
inline const QString Text1 = QStringLiteral("Text1");
inline const QString Option1 = QStringLiteral("Option1");
inline const QString Option2 = QStringLiteral("Option2");
inline const QString LastFolderDot = QStringLiteral("LastFolderDot");
inline const QString LastFolder = QStringLiteral("LastFolder");
inline const QString Extension = QStringLiteral("Extension");
inline const QString Snapshot = QStringLiteral("Snapshot");
// The plan dialogs' "Number duplicates" check box, shared by the three.
inline const QString NumberDuplicates = QStringLiteral("NumberDuplicates");
} // namespace SettingKeys

// The defaults the readers give, in one place. "Text1" defaults to the desktop folder, which only the
// window knows how to find.
namespace SettingDefaults {
inline const QString Combo = QStringLiteral("Remove All Spaces in Filename");
inline constexpr int Check1 = 1;
inline constexpr bool Option1 = true;
inline constexpr bool Option2 = false;
inline const QString LastFolderDot;
inline const QString LastFolder;
inline const QString Extension = QStringLiteral("*");
inline const QString Snapshot;
inline constexpr bool NumberDuplicates = false;
} // namespace SettingDefaults

// The stored text, or the default as text when the key is absent. A boolean default becomes "True" or
// "False", a number its decimal text.
QString GetSetting(const QString &key, const QVariant &defaultValue);
void SaveSetting(const QString &key, const QString &value);

// The text form of a boolean in the store.
QString BooleanText(bool value);

// Readings of stored texts. Both throw Failure when the text cannot be converted.
qint16 ReadIntegerSetting(const QString &text);
bool ReadBooleanSetting(const QString &text);
