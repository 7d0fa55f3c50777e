#pragma once

#include "app/PlanModel.h"

#include <QWidget>

class QCheckBox;
class QLabel;
class QProgressBar;
class QTableView;

// The plan as the dialogs show it: a summary line, "Only problems", "Number duplicates", the table of every
// entry with its new name and what the run would do, and while a plan is computed, a bar of how far it has
// got. "Number duplicates" is kept in the settings for every dialog that shows it; the dialog asks for a
// plan with PlanOptions::numberDuplicates as it says, and again when it is switched (numberDuplicatesToggled).
class PlanPanel final : public QWidget {
    Q_OBJECT

public:
    explicit PlanPanel(QWidget *parent = nullptr);

    // The whole plan: the summary counts it.
    void showPlan(QList<PlanItem> plan);
    // The new names while the rest of the plan is computed.
    void showNames(QList<PlanItem> names);
    // The new names of the first rows, ahead of the others.
    void showFirstNames(QList<PlanItem> first);
    // The last row the table shows (in the rows of the plan), for the names to come first.
    int lastRowInView() const;
    // A plan is being computed; `planned` of `total` entries so far.
    void showComputing(qsizetype planned, qsizetype total);
    // The files' own data is being read: `read` of `total` files so far ("Reading file data: 1,234 of
    // 10,000").
    void showReading(qsizetype read, qsizetype total);
    // No plan can be made now: the last one stays in view, dimmed, and the summary says why.
    void showStale(const QString &why);

    // The shown plan is complete (not names alone, and nothing being computed).
    bool complete() const { return m_complete; }
    static QString ComputingText();

    QLabel *summary = nullptr;
    QCheckBox *onlyProblems = nullptr;
    QCheckBox *numberDuplicates = nullptr;
    QProgressBar *progress = nullptr;
    QTableView *table = nullptr;

    PlanModel &model() { return m_model; }
    const PlanModel &model() const { return m_model; }
    ProblemFilter &filter() { return m_filter; }

signals:
    // The user switched "Number duplicates" (already kept in the settings).
    void numberDuplicatesToggled(bool on);

private:
    PlanModel m_model;
    ProblemFilter m_filter;
    bool m_complete = false;
};
