#pragma once

#include "support/WindowPort.h"

#include <QCoreApplication>

// A window for the long commands to run against where no widget exists: no operation shown, saving in the
// folder of each original file, progress going nowhere, a pointer that is only remembered, never closing.
// Each yield runs the event loop once, as the real window's does.
class StandInWindow : public WindowPort {
public:
    QString shownOperationText() const override { return QString(); }
    bool matchCase() const override { return false; }
    bool copyMode() const override { return false; }
    bool renameMode() const override { return true; }
    QString outputFolderText() const override { return QString(); }
    void setProgressValue(double) override { }
    void setProgressText(const QString &) override { }
    void yieldToEvents() override { QCoreApplication::processEvents(); }
    void setPointer(Pointer pointer) override { m_pointer = pointer; }
    Pointer pointer() const override { return m_pointer; }
    bool isClosing() const override { return false; }

private:
    Pointer m_pointer = Pointer::Default;
};
