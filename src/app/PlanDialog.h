#pragma once

#include "app/PlanComputation.h"
#include "engine/RunPlan.h"

#include <QDialog>

#include <optional>

class PlanPanel;
class QLabel;
class QPushButton;

// The frame of a dialog that edits the listed files' new names and shows their plan as it follows each
// change ("Rename with Rules...", "Edit Names as Text..."): the editor is the dialog's own; the frame gives
// it the plan panel under "Preview:", "Start" and "Close", the keys, and the wiring to its
// PlanComputation. The plans are order-safe (PlanOptions::orderSafe: chains and swaps of names are no
// conflict) and numbered as "Number duplicates" says. "Start", enabled once the plan is whole (and
// startable()), accepts: the caller then applies plan(). "Close" rejects. Enter presses the button that
// has the focus and nothing else (no button is the default): typed into a field, it never starts a run
// nor closes the dialog; Escape still closes it.
//
// A dialog of this kind makes its editor, lays it out with arrange() and asks for plans in requestPlan(),
// which the frame also calls when "Number duplicates" is switched. Before asking, it calls
// planOutdated(): the plan shown is no longer the editor's, and Start waits for the next.
class PlanDialog : public QDialog {
    Q_OBJECT

public:
    // The whole plan of the editor's content as it is; empty while it is computed or cannot be made.
    const QList<PlanItem> &plan() const { return m_plan; }

    PlanPanel *panel = nullptr;
    QPushButton *start = nullptr;
    QPushButton *close = nullptr;

protected:
    PlanDialog(PlanComputation &computation, const QString &title, QWidget *parent);

    // Puts the editor and the plan in the dialog, above the buttons: the editor above the plan
    // (Qt::Vertical) or beside it, left of a splitter (Qt::Horizontal). Widgets the dialog added to
    // layout() before go above both.
    void arrange(QWidget *editor, Qt::Orientation orientation);

    // Asks for the plan of the editor's content as it is now.
    virtual void requestPlan() = 0;
    // A whole plan may be started (rules with no step switched on would rename nothing).
    virtual bool startable() const { return true; }
    // The plan shown, or one still being computed, is no longer the editor's.
    void planOutdated();

    void keyPressEvent(QKeyEvent *event) override;

    PlanComputation &m_computation;

private:
    QWidget *m_planColumn = nullptr;
    QList<PlanItem> m_plan;
};

// Opens a dialog of this kind, Dialog(computation, arguments..., parent), over `entries` with the window's
// `choices`, and gives the plan its Start accepted, or nothing when it was closed. The dialog and its
// computation are gone when this returns: the window shows the run that follows.
template <typename Dialog, typename... Arguments>
std::optional<QList<PlanItem>> AcceptedPlan(
    const QStringList &entries, const RunChoices &choices, QWidget *parent, Arguments &&...arguments)
{
    PlanComputation computation(entries, choices);
    Dialog dialog(computation, std::forward<Arguments>(arguments)..., parent);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.plan();
}

// A command of a plan dialog: its accessible name is its text without the mnemonic, and it never stands
// for the dialog (see PlanDialog::keyPressEvent).
QPushButton *CommandButton(const QString &text, QWidget *parent);

// A line in the warning colour for what stands in the way of a plan, plain text that can be selected.
QLabel *ProblemLabel(QWidget *parent);
