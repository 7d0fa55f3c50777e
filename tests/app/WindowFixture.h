#pragma once

#include "app/Form1.h"

#include "testsupport/ScriptedDialogs.h"

#include <QTemporaryDir>

#include <memory>

// A program folder of its own, an emptied settings store and the real window with scripted dialogs.
struct WindowFixture {
    QTemporaryDir programFolder;
    ScriptedDialogs dialogs;
    std::unique_ptr<Form1> window;

    WindowFixture();
    // Creates the window and runs its start-up.
    Form1 &start();
    QString programPath() const { return programFolder.path(); }
};

// Removes every stored setting, so each test starts as on a first start.
void ClearSettings();
// Reads a stored setting; the null text when absent.
QString StoredSetting(const QString &key);
// Every message shown with the error report's title.
QStringList ErrorReports(const ScriptedDialogs &dialogs);
