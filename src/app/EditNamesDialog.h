#pragma once

#include "engine/RunPlan.h"

#include <QDialog>
#include <QThreadPool>
#include <QTimer>

#include <atomic>

class PlanComputation;
class PlanPanel;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QTextDocument;

// "Edit Names as Text...": the listed files' names as lines of text (engine/NameLines.h), one line per file
// in the list's order, to be edited in place, and beside them the order-safe plan of the edited names,
// computed off the window's thread a moment after the typing stops. While the lines are not as many as the
// files there is no plan: a line above the text says how many there are and how many are needed, and Start
// stays disabled (no line is ever guessed to belong to a file). "Start", enabled once the plan is whole,
// accepts (the caller then applies plan()); "Close" rejects. Enter in the text starts a new line and
// nothing else; no button is the default.
class EditNamesDialog final : public QDialog {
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

    // The whole plan of the text as it is; empty while it is computed or cannot be made.
    const QList<PlanItem> &plan() const { return m_plan; }
    // The lines of the text as NameLines::SplitLines() counts them.
    int lineCount() const;
    // How long the text rests unchanged before its plan is asked for.
    static constexpr int PlanDelayMs = 300;

    QPlainTextEdit *editor = nullptr;
    QLabel *problems = nullptr;
    PlanPanel *panel = nullptr;
    QPushButton *start = nullptr;
    QPushButton *close = nullptr;

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void textChanged();
    void requestPlan();
    void showNames(QTextDocument *document);

    PlanComputation &m_computation;
    QList<PlanItem> m_plan;
    QTimer m_delay;
    bool m_loaded = false;
    std::atomic<bool> m_stopLoading{false};
    QThreadPool m_loader;
};

// The problems line while the number of lines differs from the number of files.
QString LineCountText(int lines, int needed);
