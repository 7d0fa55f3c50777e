#pragma once

#include "support/RunControl.h"

#include <QString>

// What the window's own commands (its run, the list commands) need of the main window besides a run's
// control: the standing choices, read afresh whenever a command starts. They never touch a widget; the
// window implements this, and tests drive the same window.
class WindowPort : public RunControl {
public:
    virtual QString shownOperationText() const = 0;
    virtual bool matchCase() const = 0;
    virtual bool copyMode() const = 0; // "Save results to this folder:"
    virtual bool renameMode() const = 0; // "Save results in folder of original file"
    virtual QString outputFolderText() const = 0;
};
