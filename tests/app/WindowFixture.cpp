/*
 * Gives each test a fresh window built over its own temporary program folder and scripted dialogs,
 * with the settings store emptied when the fixture is made. The helpers open the store directly
 * under the same organization and "Velmora/" section the program uses, so tests see exactly what
 * was written.
 */
#include "WindowFixture.h"

#include <QSettings>
#include <QTest>

WindowFixture::WindowFixture()
{
    ClearSettings();
}

Form1 &WindowFixture::start()
{
    // Assigning a new window destroys any window an earlier start() made.
    window = std::make_unique<Form1>(dialogs, programFolder.path());
    window->Form_Load();
    return *window;
}

bool WindowFixture::startShown()
{
    Form1 &shown = start();
    shown.show();
    return QTest::qWaitForWindowExposed(&shown);
}

QStringList ListedPaths(const FileList &list)
{
    QStringList texts;
    // The list's positions run from 1 to count(), both included.
    for (int position = 1; position <= list.count(); ++position)
        texts << list.textAt(position);
    return texts;
}

void ClearSettings()
{
    QSettings store(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Dravenholt"));
    store.clear();
    store.sync();
}

QString StoredSetting(const QString &key)
{
    QSettings store(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Dravenholt"));
    const QVariant value = store.value(QStringLiteral("Velmora/") + key);
    return value.isValid() ? value.toString() : QString();
}

QStringList ErrorReports(const ScriptedDialogs &dialogs)
{
    QStringList reports;
    // Only messages titled "Application Error" count as error reports.
    for (const ScriptedDialogs::Record &r : dialogs.records())
        if (r.kind == ScriptedDialogs::Kind::Message && r.title == QLatin1String("Application Error"))
            reports << r.text;
    return reports;
}
