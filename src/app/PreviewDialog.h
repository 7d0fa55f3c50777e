#pragma once

#include "app/PlanPanel.h"

#include <QDialog>

class PlanComputation;
class QCheckBox;
class QLabel;
class QPushButton;
class QTableView;

// The preview of a run: a summary line, the table of every entry with its new name and what the run
// would do, a filter for the problems only, "Number duplicates" (computed with PlanComputation only), and
// "Start" (accepts) and "Close" (rejects).
class PreviewDialog final : public QDialog {
    Q_OBJECT

public:
    explicit PreviewDialog(QList<PlanItem> plan, QWidget *parent = nullptr);
    // Opens at once and shows the plans `computation` reports as they come; "Start" waits for the plan.
    // It sets the computation's PlanOptions::numberDuplicates from its check box before the first request,
    // and repeats the newest request when the box is switched.
    explicit PreviewDialog(PlanComputation &computation, QWidget *parent = nullptr);

    // The plan shown, once whole.
    const QList<PlanItem> &plan() const { return model().plan(); }
    // The user asked for numbered duplicates: the run is to give the plan's names (PlanNames).
    bool numbered() const;

    PlanPanel *panel = nullptr;
    QLabel *summary = nullptr;
    QCheckBox *onlyProblems = nullptr;
    QTableView *table = nullptr;
    QPushButton *start = nullptr;
    QPushButton *close = nullptr;

    PlanModel &model() { return panel->model(); }
    const PlanModel &model() const { return panel->model(); }
    ProblemFilter &filter() { return panel->filter(); }

private:
    void build();
};
