#pragma once

#include "app/PlanModel.h"

#include <QDialog>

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

    QLabel *summary = nullptr;
    QCheckBox *onlyProblems = nullptr;
    QTableView *table = nullptr;
    QPushButton *start = nullptr;
    QPushButton *close = nullptr;

    PlanModel &model() { return m_model; }
    ProblemFilter &filter() { return m_filter; }

private:
    PlanModel m_model;
    ProblemFilter m_filter;
};
