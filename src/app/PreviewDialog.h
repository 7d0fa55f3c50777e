#pragma once

#include "app/PlanPanel.h"

#include <QDialog>

class PlanComputation;
class QCheckBox;
class QLabel;
class QPushButton;
class QTableView;

// The preview of a run: a summary line, the table of every entry with its new name and what the run
// would do, a filter for the problems only, and "Start" (accepts) and "Close" (rejects).
class PreviewDialog final : public QDialog {
    Q_OBJECT

public:
    explicit PreviewDialog(QList<PlanItem> plan, QWidget *parent = nullptr);
    // Opens at once and shows the plans `computation` reports as they come; "Start" waits for the plan.
    explicit PreviewDialog(PlanComputation &computation, QWidget *parent = nullptr);

    PlanPanel *panel = nullptr;
    QLabel *summary = nullptr;
    QCheckBox *onlyProblems = nullptr;
    QTableView *table = nullptr;
    QPushButton *start = nullptr;
    QPushButton *close = nullptr;

    PlanModel &model() { return panel->model(); }
    ProblemFilter &filter() { return panel->filter(); }

private:
    void build();
};
