#pragma once

#include "platform/TerminationSignals.h"
#include "support/BusyPointer.h"
#include "support/RunControl.h"

// Set while a command that changes files asks or runs, so a second command does nothing meanwhile.
class RunFlag {
public:
    explicit RunFlag(RunControl &control) : m_control(control) { m_control.setRunInProgress(true); }
    ~RunFlag() { m_control.setRunInProgress(false); }
    RunFlag(const RunFlag &) = delete;
    RunFlag &operator=(const RunFlag &) = delete;

private:
    RunControl &m_control;
};

// What every command that changes files holds from its start to its end, whoever starts it and whatever
// it changes: the window's run and the order-safe apply (RenameJob) and the undo of the last run. It holds
// the run flag, so that a second command does nothing while this one asks or runs (a command that finds
// RunControl::runInProgress() set makes no session: it does nothing); the busy pointer, shown while the
// command works through the file system and put back before it says a word, and at the latest at its end;
// and the one way a command stops: after the step in progress, once the control is closing (the window
// closed, or a termination signal came, which is handed on first).
class RunSession {
public:
    // Remembers the pointer shown now (a command started while a folder scan yields leaves the scan's busy
    // pointer in place) and sets the run flag.
    explicit RunSession(RunControl &control) : m_busy(control, BusyPointer::Later), m_flag(control), m_control(control)
    {
    }
    RunSession(const RunSession &) = delete;
    RunSession &operator=(const RunSession &) = delete;

    void showBusyPointer() { m_busy.show(); }
    // Puts back the pointer remembered, when the busy pointer is shown.
    void restorePointer() { m_busy.restore(); }

    // True once the control is closing: the command stops before its next step.
    bool closing() const { return m_control.isClosing(); }
    // The test before the next step of a command that gives the control no turn of its own: a termination
    // signal that came meanwhile is handed on (it closes the control), then closing().
    bool stopping()
    {
        TerminationSignals::deliverPending();
        return closing();
    }
    // The command got to its end: a termination signal that came during its last step is handed on. False
    // when the control is closing: the command ends as one stopped earlier does, without a message that
    // would keep the program waiting for an answer; true when it may go on to say how it ended.
    bool end() { return !stopping(); }

private:
    // Declared in the order they are taken up: the flag goes before the pointer is put back.
    BusyPointer m_busy;
    const RunFlag m_flag;
    RunControl &m_control;
};
