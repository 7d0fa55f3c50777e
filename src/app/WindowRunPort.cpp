#include "app/WindowRunPort.h"

#include "app/ProgressBar.h"
#include "platform/EventLoopPolls.h"
#include "platform/TerminationSignals.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QLineEdit>
#include <QRadioButton>
#include <QWidget>

#include <utility>

WindowRunPort::WindowRunPort()
{
    m_sinceProgressDrawn.start();
    m_progressFlush.setSingleShot(true);
    m_progressFlush.setInterval(16);
    QObject::connect(&m_progressFlush, &QTimer::timeout, &m_progressFlush, [this] { flushProgress(true); });
    // A run or a scan hands control to the event loop between every two files; those passes need not each
    // ask every descriptor of the program (see EventLoopPolls).
    EventLoopPolls::limitBusyPolls();
    QCoreApplication::instance()->installEventFilter(&m_eventsHandled);
}

void WindowRunPort::attach(const Controls &controls)
{
    m_controls = controls;
    m_shownOperation = controls.operation->currentText();
}

QString WindowRunPort::shownOperationText() const
{
    return m_shownOperation;
}

bool WindowRunPort::matchCase() const
{
    return m_controls.matchCase->checkState() == Qt::Checked;
}

bool WindowRunPort::copyMode() const
{
    return m_controls.copyMode->isChecked();
}

bool WindowRunPort::renameMode() const
{
    return m_controls.renameMode->isChecked();
}

QString WindowRunPort::outputFolderText() const
{
    return m_controls.outputFolder->text();
}

void WindowRunPort::setProgressValue(double percent)
{
    m_progressValue = qBound(0, qRound(percent), 100);
    flushProgress(false);
}

void WindowRunPort::setProgressText(const QString &text)
{
    m_progressText = text;
    flushProgress(false);
}

// Drawing the bar for every file of a long run would cost more than the files themselves: while the
// window is busy the bar is brought up to date at most every 16 ms, and a deferred update is drawn by a
// timer. Once the command is done the last state is drawn at once.
void WindowRunPort::flushProgress(bool force)
{
    if (!force && isBusy() && m_sinceProgressDrawn.elapsed() < 16) {
        if (!m_progressFlush.isActive())
            m_progressFlush.start();
        return;
    }
    m_progressFlush.stop();
    // The text first: a new value draws the bar at once, text and all; the other order would draw it a
    // second time for the text.
    m_controls.progress->setDisplayedText(m_progressText);
    m_controls.progress->setValue(m_progressValue);
    m_sinceProgressDrawn.restart();
}

void WindowRunPort::yieldToEvents()
{
    // The view lays out rows added since the last pass during this one, which takes longer the longer
    // the list: a second pass follows at once, so that the layout and the work after it are separate
    // stretches without answer, not one.
    const bool relayout = std::exchange(m_listGrew, false);
    QCoreApplication::processEvents();
    if (relayout)
        QCoreApplication::processEvents();
    // A termination signal that arrived meanwhile counts now, as a click on the close button would have.
    TerminationSignals::deliverPending();
}

void WindowRunPort::setPointer(Pointer pointer)
{
    // A run sets the busy pointer for every file; changing the cursor is not free.
    if (pointer == m_pointer)
        return;
    m_pointer = pointer;
    switch (pointer) {
    case Pointer::Busy:
        m_controls.window->setCursor(Qt::WaitCursor);
        break;
    case Pointer::Custom:
        if (m_hand)
            m_controls.window->setCursor(*m_hand);
        else
            m_controls.window->unsetCursor();
        break;
    case Pointer::Default:
        m_controls.window->unsetCursor();
        break;
    }
}
