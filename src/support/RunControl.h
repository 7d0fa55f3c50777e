#pragma once

#include "support/ScanPort.h"

#include <QString>

// What a run (engine/RenameJob.h) needs of whoever started it besides its choices: the scan's turns, busy
// pointer and stop, the progress shown, and the flag that marks a run in progress. The window implements
// it through WindowPort; the command line with its console control, which shows no progress and stops on
// a termination signal.
class RunControl : public ScanPort {
public:
    virtual void setProgressValue(double percent) = 0;
    virtual void setProgressText(const QString &text) = 0;

    // Set while a run asks or runs, so a second press does nothing.
    bool runInProgress() const { return m_runInProgress; }
    void setRunInProgress(bool on) { m_runInProgress = on; }

private:
    bool m_runInProgress = false;
};
