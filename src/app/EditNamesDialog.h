#pragma once

#include "app/PlanDialog.h"

#include <QThreadPool>
#include <QTimer>

#include <atomic>

class PlanComputation;
class QLabel;
class QPlainTextEdit;
class QTextDocument;

// "Edit Names as Text...": the listed files' names as lines of text (engine/NameLines.h), one line per file
// in the list's order, to be edited in place, and beside them the plan of the edited names (PlanDialog),
// asked for a moment after the typing stops. While the lines are not as many as the files there is no
// plan: a line above the text says how many there are and how many are needed, and Start stays disabled
// (no line is ever guessed to belong to a file). Enter in the text starts a new line and nothing else.
class EditNamesDialog final : public PlanDialog {
    Q_OBJECT

public:
    explicit EditNamesDialog(PlanComputation &computation, QWidget *parent = nullptr);
    // Stops the text being made, if it still is, and waits for it.
    ~EditNamesDialog() override;

    // The text holds every name: a long list's text is made off the window's thread, and until it comes
    // the editor is read-only and nothing is planned.
    bool loaded() const { return m_loaded; }
    // Lists up to this long get their text at once.
    static constexpr int NamesMadeAtOnce = 20'000;

    // The lines of the text as NameLines::SplitLines() counts them.
    int lineCount() const;
    // How long the text rests unchanged before its plan is asked for.
    static constexpr int PlanDelayMs = 300;

    QPlainTextEdit *editor = nullptr;
    QLabel *problems = nullptr;

private:
    void textChanged();
    void requestPlan() override;
    void showNames(QTextDocument *document);

    QTimer m_delay;
    bool m_loaded = false;
    std::atomic<bool> m_stopLoading{false};
    QThreadPool m_loader;
};

// The problems line while the number of lines differs from the number of files.
QString LineCountText(int lines, int needed);
