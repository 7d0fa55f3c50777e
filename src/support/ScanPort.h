#pragma once

#include <QByteArray>

#include <optional>

// What a long command that works through the file system for a while (the folder scan, a run, an undo)
// needs of whoever started it: a turn for its events, a busy pointer, a way to tell what the scan left out,
// and whether to stop. The window implements it (through WindowPort), and so does the command line, which
// stops on a termination signal; the tests drive both.
class ScanPort {
public:
    enum class Pointer { Default = 0, Busy = 11, Custom = 99 };

    virtual ~ScanPort() = default;

    // Lets the window repaint and handle input once (the command line: hands on a termination signal).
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

    // True once the window is closing (or a termination signal stopped the command line): long commands
    // stop before touching the next file.
    virtual bool isClosing() const = 0;
};
