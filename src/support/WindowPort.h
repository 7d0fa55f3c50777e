#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// What the long commands (the shortening run, the folder scan, the list commands) need of the main
// window. They never touch a widget; the window implements this, and tests drive the same window.
class WindowPort {
public:
    enum class Pointer { Default = 0, Busy = 11, Custom = 99 };

    virtual ~WindowPort() = default;

    // The standing choices, read afresh whenever a command needs them.
    virtual QString shownOperationText() const = 0;
    virtual bool matchCase() const = 0;
    virtual bool copyMode() const = 0; // "Save results to this folder:"
    virtual bool renameMode() const = 0; // "Save results in folder of original file"
    virtual QString outputFolderText() const = 0;

    virtual void setProgressValue(double percent) = 0;
    virtual void setProgressText(const QString &text) = 0;

    // Lets the window repaint and handle input once.
    virtual void yieldToEvents() = 0;
    // How many events the program has handled so far (input, timers, calls posted to it), where the
    // window counts them. A long command that read something of the file system and then yielded can
    // tell by it whether anything of the program ran since: while the count stands still, nothing did.
    // Empty where the window does not count: then something may have run at every yield.
    virtual std::optional<quint64> eventsHandled() const { return std::nullopt; }

    // The window's pointer; the busy pointer is also its busy flag.
    virtual void setPointer(Pointer pointer) = 0;
    virtual Pointer pointer() const = 0;
    bool isBusy() const { return pointer() == Pointer::Busy; }

    // The folder scan leaves out a file or a folder (and what is in it) whose name is not valid UTF-8: no
    // text names it, so it can be neither listed nor renamed. `path` is how the system spells it.
    virtual void leftOut(const QByteArray &path, bool isFolder)
    {
        Q_UNUSED(path);
        Q_UNUSED(isFolder);
    }

    // True once the window is closing: long commands stop before touching the next file.
    virtual bool isClosing() const = 0;

    // Set while "Start Shortening" runs, so a second press does nothing.
    bool runInProgress() const { return m_runInProgress; }
    void setRunInProgress(bool on) { m_runInProgress = on; }

private:
    bool m_runInProgress = false;
};
