#pragma once

#include "support/ScanPort.h"

// Shows the window's busy pointer for a long command and puts back the pointer that was there before: a
// command that runs while another yields (a removal or a run during a folder scan) leaves the other's
// busy pointer, and with it the busy flag, in place.
class BusyPointer {
public:
    enum Moment { Now, Later };

    // Remembers the pointer shown now; shows the busy pointer at once, or with show().
    explicit BusyPointer(ScanPort &window, Moment moment = Now) : m_window(window), m_before(window.pointer())
    {
        if (moment == Now)
            show();
    }
    ~BusyPointer() { restore(); }
    BusyPointer(const BusyPointer &) = delete;
    BusyPointer &operator=(const BusyPointer &) = delete;

    void show()
    {
        m_shown = true;
        m_window.setPointer(ScanPort::Pointer::Busy);
    }
    // Puts back the pointer remembered; once only, and only after the busy pointer was shown.
    void restore()
    {
        if (!m_shown)
            return;
        m_shown = false;
        m_window.setPointer(m_before);
    }

private:
    ScanPort &m_window;
    ScanPort::Pointer m_before;
    bool m_shown = false;
};
