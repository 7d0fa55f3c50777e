// The controls that hold the user's standing choices: each stores its choice the moment it changes.
#include "app/Form1.h"

#include "filelist/AddFolder.h"
#include "filelist/SampleFiles.h"
#include "platform/Dialogs.h"
#include "support/ErrorReport.h"
#include "support/SettingsStore.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QRadioButton>

// Runs after followShownOperation has taken the new text, so the stored choice matches the
// operation a run reads.
void Form1::Combo1_Click()
{
    SaveSetting(SettingKeys::Combo, Combo1->currentText());
}

void Form1::Check1_Click()
{
    // The check box is stored as "1" or "0".
    SaveSetting(SettingKeys::Check1, Check1->isChecked() ? QStringLiteral("1") : QStringLiteral("0"));
}

// Runs only for the option that became checked; the other is already cleared, so the two stored
// values never both read as set.
void Form1::Option_Click()
{
    SaveSetting(SettingKeys::Option1, BooleanText(Option1->isChecked()));
    SaveSetting(SettingKeys::Option2, BooleanText(Option2->isChecked()));
    applyFrame3Rule();
}

void Form1::applyFrame3Rule()
{
    // The output folder's text box and browse button are usable only while results go to a chosen
    // folder.
    Frame3->setEnabled(Option1->isChecked());
}

void Form1::Text1_Change()
{
    SaveSetting(SettingKeys::Text1, Text1->text());
}

void Form1::PushButton9_Click()
{
    Guard guard(m_dialogs, LocationText(QStringLiteral("Form1"), QStringLiteral("PushButton9_Click")));
    QString chosen;
    guard.run(100, [&] {
        chosen = AddFolder::BrowseForFolder(m_dialogs, QStringLiteral("Please select folder:"),
            GetSetting(SettingKeys::LastFolderDot, SettingDefaults::LastFolderDot));
    });
    // An empty choice ends the handler before anything is saved or shown.
    if (guard.test(102, [&] { return chosen.isEmpty(); }))
        return;
    guard.run(104, [&] { SaveSetting(SettingKeys::LastFolderDot, chosen); });
    // A trailing "/" is added once: "C:/out" becomes "C:/out/", and "C:/out/" stays as it is.
    // Setting the text also stores it through Text1_Change.
    if (guard.test(106, [&] { return !chosen.endsWith(QLatin1Char('/')); }))
        guard.run(108, [&] { Text1->setText(chosen + QLatin1Char('/')); });
    else
        guard.run(110, [&] { Text1->setText(chosen); });
}

void Form1::PushButton6_Click()
{
    Guard guard(m_dialogs, LocationText(QStringLiteral("Form1"), QStringLiteral("PushButton6_Click")));
    guard.run(100, [&] {
        // The loader yields to the event loop as it goes and checks whether the window is closing,
        // which closeEvent marks.
        LoadSampleFiles(
            m_list, m_dialogs, m_programFolder, [this] { yieldToEvents(); }, [this] { return isClosing(); });
    });
}
