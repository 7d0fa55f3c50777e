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
    void setPlan(QList<PlanItem> plan, bool pending = false);
    bool pending() const { return m_pending; }
    // The words of a row whose status is not known yet.
    static QString PendingText();

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    QList<PlanItem> m_plan;
    bool m_pending = false;
};

// Shows every row, or only the rows with a problem.
class ProblemFilter final : public QSortFilterProxyModel {
    Q_OBJECT

public:
    using QSortFilterProxyModel::QSortFilterProxyModel;
    void setOnlyProblems(bool on);
    bool onlyProblems() const { return m_onlyProblems; }

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const override;

private:
    bool m_onlyProblems = false;
};
