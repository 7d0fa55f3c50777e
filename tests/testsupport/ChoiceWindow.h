#pragma once

#include "engine/RunChoices.h"
#include "support/RunControl.h"
#include "support/WindowPort.h"

#include <QCoreApplication>

// A control without widgets whose turns a test counts: each yield runs the event loop once, and
// closeAfterYields makes it close at the given yield (from 0), as a user closing the window in the middle
// of a run. `Port` is what it stands in for: a run's control, or the window (ChoiceWindow).
template <class Port> class CountingControlOf : public Port {
public:
    int closeAfterYields = -1;

    void setProgressValue(double) override { }
    void setProgressText(const QString &) override { }
    void yieldToEvents() override
    {
        QCoreApplication::processEvents();
        if (closeAfterYields >= 0 && m_yields++ >= closeAfterYields)
            m_closing = true;
    }
    void setPointer(ScanPort::Pointer pointer) override { m_pointer = pointer; }
    ScanPort::Pointer pointer() const override { return m_pointer; }
    bool isClosing() const override { return m_closing; }

private:
    ScanPort::Pointer m_pointer = ScanPort::Pointer::Default;
    int m_yields = 0;
    bool m_closing = false;
};

// A run's control that is no window (no choices of its own).
using CountingControl = CountingControlOf<RunControl>;

// A window without widgets whose choices a test sets: the run, the preview and the undo run against it as
// against the real window.
class ChoiceWindow : public CountingControlOf<WindowPort> {
public:
    RunChoices choices;

    QString shownOperationText() const override { return choices.operationText; }
    bool matchCase() const override { return choices.matchCase; }
    bool copyMode() const override { return choices.save == SaveOption::Copy; }
    bool renameMode() const override { return choices.save == SaveOption::Rename; }
    QString outputFolderText() const override { return choices.outputFolder; }
};
