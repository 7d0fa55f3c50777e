#pragma once

#include "platform/TerminationSignals.h"
#include "support/WindowPort.h"

#include <QByteArray>
#include <QList>
#include <QString>

// The window the long commands talk to when the program runs from the command line: the choices come
// from the options, progress goes nowhere, the pointer is only remembered, and a yield only hands on a
// termination signal that arrived (there is no window to repaint): the signal closes this window, as the
// window's close button would, so the command stops before its next step.
class ConsoleWindow final : public WindowPort {
public:
    ConsoleWindow(QString operationText, bool matchCase, QString copyFolder)
        : m_operationText(std::move(operationText)), m_matchCase(matchCase), m_copyFolder(std::move(copyFolder))
    {
    }

    QString shownOperationText() const override { return m_operationText; }
    bool matchCase() const override { return m_matchCase; }
    bool copyMode() const override { return !m_copyFolder.isEmpty(); }
    bool renameMode() const override { return m_copyFolder.isEmpty(); }
    QString outputFolderText() const override { return m_copyFolder; }
    void setProgressValue(double) override { }
    void setProgressText(const QString &) override { }
    void yieldToEvents() override { TerminationSignals::deliverPending(); }
    // No event loop runs: nothing else of the program ever runs between two steps of a command (a signal
    // only closes this window).
    std::optional<quint64> eventsHandled() const override { return 0; }
    void setPointer(Pointer pointer) override { m_pointer = pointer; }
    Pointer pointer() const override { return m_pointer; }
    bool isClosing() const override { return m_closedBy != 0; }
    void leftOut(const QByteArray &path, bool isFolder) override
    {
        (isFolder ? m_foldersLeftOut : m_filesLeftOut).append(path);
    }

    // What the folder scan left out so far, as the system spells the paths.
    const QList<QByteArray> &filesLeftOut() const { return m_filesLeftOut; }
    const QList<QByteArray> &foldersLeftOut() const { return m_foldersLeftOut; }

    // Closes the window for a termination signal.
    void close(int signal) { m_closedBy = signal; }
    // The signal that closed the window; 0 while it is open.
    int closedBy() const { return m_closedBy; }

private:
    QString m_operationText;
    bool m_matchCase;
    QString m_copyFolder;
    Pointer m_pointer = Pointer::Default;
    QList<QByteArray> m_filesLeftOut;
    QList<QByteArray> m_foldersLeftOut;

    int m_closedBy = 0;
};
