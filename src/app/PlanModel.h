#pragma once

#include "engine/RunPlan.h"

#include <QAbstractTableModel>
#include <QSortFilterProxyModel>

// The preview's table: one row per listed entry with its current name, its new name and what the run
// would do with it. Rows are computed from the plan when the view asks for them.
class PlanModel final : public QAbstractTableModel {
    Q_OBJECT

public:
    enum Column { CurrentName, NewName, WhatHappens, ColumnCount };

    explicit PlanModel(QList<PlanItem> plan = {}, QObject *parent = nullptr);

    const QList<PlanItem> &plan() const { return m_plan; }
    // Replaces the plan in one go. A pending plan holds the new names only: what the run would do with
    // each entry is not known yet, and the rows say so (a refused name is known at once and shown).
    // Gives back the plan it replaces.
    QList<PlanItem> setPlan(QList<PlanItem> plan, bool pending = false);
    bool pending() const { return m_pending; }
    // The new names of the first rows, ahead of the rest: those rows show them, every row's status turns
    // pending, and the next setPlan() replaces them. Nothing happens while the model has no rows.
    void setFirstNames(QList<PlanItem> first);
    // The words of a row whose status is not known yet.
    static QString PendingText();

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    QList<PlanItem> m_plan;
    QList<PlanItem> m_first; // see setFirstNames()
    bool m_pending = false;
};

// Shows every row, or only the rows with a problem.
class ProblemFilter final : public QSortFilterProxyModel {
    Q_OBJECT

public:
    // The filter follows a change of the rows only when told (a million rows changed at once would
    // otherwise be checked one by one, even while every row is shown).
    ProblemFilter(QObject *parent = nullptr);
    void setOnlyProblems(bool on);
    bool onlyProblems() const { return m_onlyProblems; }
    // The rows' contents changed: only problems are shown again.
    void refilter();

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const override;

private:
    bool m_onlyProblems = false;
};
