#pragma once

#include "app/Form1.h"

#include "testsupport/ScriptedDialogs.h"
#include "testsupport/TestFiles.h"

#include <QObject>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

// A program folder of its own, an emptied settings store and the real window with scripted dialogs.
struct WindowFixture {
    QTemporaryDir programFolder;
    ScriptedDialogs dialogs;
    std::unique_ptr<Form1> window;

    WindowFixture();
    // Creates the window and runs its start-up.
    Form1 &start();
    // start(), then shows the window and waits until it is on screen; false when it never gets there.
    bool startShown();
    QString programPath() const { return programFolder.path(); }
};

// The frame of a test class whose every test function works on a freshly started window, shown on
// screen: settings kept apart from the user's for the whole run, a new fixture before each function and
// none after it. Qt Test runs these inherited slots as its own.
class ShownWindowTest : public QObject {
    Q_OBJECT

protected:
    std::unique_ptr<WindowFixture> f;
    Form1 &w() { return *f->window; }

private slots:
    void initTestCase() { TestFiles::isolateSettings(); }
    void init()
    {
        f = std::make_unique<WindowFixture>();
        QVERIFY(f->startShown());
    }
    void cleanup() { f.reset(); }
};

// The texts of the list's entries, first to last.
QStringList ListedPaths(const FileList &list);
// Removes every stored setting, so each test starts as on a first start.
void ClearSettings();
// Reads a stored setting; the null text when absent.
QString StoredSetting(const QString &key);
// Every message shown with the error report's title.
QStringList ErrorReports(const ScriptedDialogs &dialogs);
