#pragma once

#include "platform/TerminationSignals.h"
#include "support/RunControl.h"

#include <QByteArray>
#include <QList>

// What the command line's long commands (the folder scan, the plan, the run, the undo) talk to in place of a
// window: progress goes nowhere, the pointer is only remembered, and a turn only hands on a termination
// signal that arrived (there is no window to repaint). The signal stops the command before its next step,
// as closing the window does.
class ConsoleControl final : public RunControl {
public:
    void setProgressValue(double) override { }
    void setProgressText(const QString &) override { }
    void yieldToEvents() override { TerminationSignals::deliverPending(); }
    // No event loop runs: nothing else of the program ever runs between two steps of a command (a signal
    // only stops it).
    std::optional<quint64> eventsHandled() const override { return 0; }
    void setPointer(Pointer pointer) override { m_pointer = pointer; }
    Pointer pointer() const override { return m_pointer; }
    bool isClosing() const override { return m_stoppedBy != 0; }
    void leftOut(const QByteArray &path, bool isFolder) override
    {
        (isFolder ? m_foldersLeftOut : m_filesLeftOut).append(path);
    }

    // A turn, then whether to go on: the test a long command makes before its next step.
    bool proceed()
    {
        yieldToEvents();
        return !isClosing();
    }

    // What the folder scan left out so far, as the system spells the paths.
    const QList<QByteArray> &filesLeftOut() const { return m_filesLeftOut; }
    const QList<QByteArray> &foldersLeftOut() const { return m_foldersLeftOut; }

    // Stops the commands for a termination signal.
    void stop(int signal) { m_stoppedBy = signal; }
    // The signal that stopped the commands; 0 while none did.
    int stoppedBy() const { return m_stoppedBy; }

private:
    Pointer m_pointer = Pointer::Default;
    QList<QByteArray> m_filesLeftOut;
    QList<QByteArray> m_foldersLeftOut;
    int m_stoppedBy = 0;
};
