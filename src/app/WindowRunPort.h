#pragma once

#include "support/WindowPort.h"

#include <QCursor>
#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <optional>

class ProgressBar;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QRadioButton;
class QWidget;

// The main window's side of its long commands (WindowPort): the standing choices read from its controls,
// the progress bar drawn at most every 16 ms while the window is busy, the pointer, the turns for events
// and the closing flag. The window is one (Form1 derives from it) and attaches its controls once it has
// made them; the commands never touch a widget themselves.
class WindowRunPort : public WindowPort {
public:
    // The controls the choices are read from and the progress is drawn on; `window` shows the pointer.
    struct Controls {
        QWidget *window = nullptr;
        QComboBox *operation = nullptr; // Combo1
        QCheckBox *matchCase = nullptr; // Check1
        QRadioButton *copyMode = nullptr; // Option1
        QRadioButton *renameMode = nullptr; // Option2
        QLineEdit *outputFolder = nullptr; // Text1
        ProgressBar *progress = nullptr; // ProgressBar1
    };

    WindowRunPort();
    void attach(const Controls &controls);

    // WindowPort
    QString shownOperationText() const override;
    bool matchCase() const override;
    bool copyMode() const override;
    bool renameMode() const override;
    QString outputFolderText() const override;
    void setProgressValue(double percent) override;
    void setProgressText(const QString &text) override;
    void yieldToEvents() override;
    std::optional<quint64> eventsHandled() const override { return m_eventsHandled.count; }
    void setPointer(Pointer pointer) override;
    Pointer pointer() const override { return m_pointer; }
    bool isClosing() const override { return m_closing; }

    // The progress bar as the user sees it once pending updates are drawn.
    int progressValue() const { return m_progressValue; }
    QString progressText() const { return m_progressText; }
    bool hasHandPointer() const { return m_hand.has_value(); }

protected:
    // A run reads the shown operation for every file: the window keeps the text as it changes, before the
    // change's handler reads it.
    void followShownOperation(const QString &text) { m_shownOperation = text; }
    // The pointer shown over the buttons (Pointer::Custom).
    void setHandPointer(const QCursor &hand) { m_hand = hand; }
    // A long command running below the close sees the flag at its next yield and stops.
    void markClosing() { m_closing = true; }
    // Rows were added to the list: the view lays them out at the next yield.
    void listGrew() { m_listGrew = true; }

private:
    void flushProgress(bool force);

    Controls m_controls;
    std::optional<QCursor> m_hand;
    Pointer m_pointer = Pointer::Default;
    bool m_closing = false;
    bool m_listGrew = false;
    int m_progressValue = 0;
    QString m_progressText = QStringLiteral("Progress Bar");
    QString m_shownOperation; // Combo1's current text
    // Sees every event the program handles, before its receiver does.
    struct EventCount final : QObject {
        quint64 count = 0;
        bool eventFilter(QObject *, QEvent *) override
        {
            ++count;
            return false;
        }
    } m_eventsHandled;
    QElapsedTimer m_sinceProgressDrawn;
    QTimer m_progressFlush;
};
