#pragma once

#include "engine/RunChoices.h"
#include "support/WindowPort.h"

#include <QCoreApplication>

// A window without widgets whose choices a test sets: the run, the preview and the undo run against it as
// against the real window (each yield runs the event loop once). closeAfterYields makes it close at the
// given yield, as a user closing the window in the middle of a run.
class ChoiceWindow : public WindowPort {
public:
    RunChoices choices;
    int closeAfterYields = -1;

    QString shownOperationText() const override { return choices.operationText; }
    bool matchCase() const override { return choices.matchCase; }
    bool copyMode() const override { return choices.save == SaveOption::Copy; }
    bool renameMode() const override { return choices.save == SaveOption::Rename; }
    QString outputFolderText() const override { return choices.outputFolder; }
    void setProgressValue(double) override { }
    void setProgressText(const QString &) override { }
    void yieldToEvents() override
    {
        QCoreApplication::processEvents();
        if (closeAfterYields >= 0 && m_yields++ >= closeAfterYields)
            m_closing = true;
    }
    void setPointer(Pointer pointer) override { m_pointer = pointer; }
    Pointer pointer() const override { return m_pointer; }
    bool isClosing() const override { return m_closing; }

private:
    Pointer m_pointer = Pointer::Default;
    int m_yields = 0;
    bool m_closing = false;
};
