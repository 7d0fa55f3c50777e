/*
 * Serves a plan as a three-column table and filters it down to problem rows. PlanModel holds the
 * plan, an optional list of early names laid over the first rows, and a pending flag saying
 * statuses are not known yet; setPlan() and setFirstNames() are the only writers. ProblemFilter
 * reads the model's plan and pending flag, and refilters only on refilter() or when the box is
 * switched.
 */
#include "app/PlanModel.h"

#include "support/Main.h"

#include <QBrush>
#include <QColor>
#include <QDir>

PlanModel::PlanModel(QList<PlanItem> plan, QObject *parent) : QAbstractTableModel(parent), m_plan(std::move(plan)) { }

QList<PlanItem> PlanModel::setPlan(QList<PlanItem> plan, bool pending)
{
    // Same rows, new contents: the views keep their place and selection. Otherwise the rows start over.
    m_first.clear();
    // An empty plan always takes the reset path, because index(-1, ...) would make the change
    // range invalid. For example, 3 rows replaced by 3 rows emits dataChanged from (0,0) to (2,2).
    if (plan.size() == m_plan.size() && !m_plan.isEmpty()) {
        std::swap(m_plan, plan);
        m_pending = pending;
        emit dataChanged(index(0, 0), index(int(m_plan.size()) - 1, ColumnCount - 1));
        // The old plan goes back to the caller, which decides where it is freed.
        return plan;
    }
    beginResetModel();
    std::swap(m_plan, plan);
    m_pending = pending;
    endResetModel();
    return plan;
}

void PlanModel::setFirstNames(QList<PlanItem> first)
{
    if (m_plan.isEmpty())
        return;
    // Trimmed so that no overlaid row lies beyond the table: 50 names over 20 rows keep the first
    // 20.
    if (first.size() > m_plan.size())
        first.resize(m_plan.size());
    m_first = std::move(first);
    // Early names arrive before any status, so every row turns pending.
    m_pending = true;
    emit dataChanged(index(0, 0), index(int(m_plan.size()) - 1, ColumnCount - 1));
}

QString PlanModel::PendingText()
{
    return QStringLiteral("...");
}

int PlanModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_plan.size());
}

int PlanModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant PlanModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_plan.size())
        return QVariant();
    // An overlaid row shows the early name, while the descriptions still read the whole m_plan.
    const PlanItem &item = index.row() < m_first.size() ? m_first.at(index.row()) : m_plan.at(index.row());
    // Only a refusal is known before the plan is complete.
    const bool known = !m_pending || item.status == PlanStatus::Refused;
    if (role == Qt::DisplayRole) {
        switch (index.column()) {
        case CurrentName:
            return Main::FileNameFromPath(item.path);
        case NewName:
            return item.newName;
        case WhatHappens:
            return known ? DescribeItem(item, m_plan) : PendingText();
        default:
            return QVariant();
        }
    }
    if (role == Qt::ToolTipRole) {
        if (index.column() == CurrentName)
            return QDir::toNativeSeparators(item.path);
        // While a status is unknown, the other columns get no tooltip rather than a stale one.
        if (!known)
            return QVariant();
        if (index.column() == NewName) {
            const QString target = item.target();
            if (!target.isEmpty())
                return QDir::toNativeSeparators(target);
        }
        return DescribeItem(item, m_plan);
    }
    if (role == Qt::ForegroundRole && known && IsProblem(item))
        return QBrush(QColor(0xb0, 0x00, 0x20));
    return QVariant();
}

QVariant PlanModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Vertical headers and all other roles fall back to the base class.
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    switch (section) {
    case CurrentName:
        return QStringLiteral("Current name");
    case NewName:
        return QStringLiteral("New name");
    case WhatHappens:
        return QStringLiteral("What the run does");
    default:
        return QVariant();
    }
}

ProblemFilter::ProblemFilter(QObject *parent) : QSortFilterProxyModel(parent)
{
    // Without dynamic filtering, a dataChanged over every row does not refilter by itself;
    // refilter() does it on demand.
    setDynamicSortFilter(false);
}

void ProblemFilter::refilter()
{
    // With every row shown there is nothing to recompute.
    if (m_onlyProblems)
        invalidateRowsFilter();
}

void ProblemFilter::setOnlyProblems(bool on)
{
    if (on == m_onlyProblems)
        return;
    m_onlyProblems = on;
    invalidateRowsFilter();
}

bool ProblemFilter::filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const
{
    if (!m_onlyProblems)
        return true;
    const auto *model = static_cast<const PlanModel *>(sourceModel());
    Q_UNUSED(sourceParent);
    // Of a row whose status is still to come only a refusal is known.
    if (sourceRow >= model->plan().size())
        return false;
    const PlanItem &item = model->plan().at(sourceRow);
    // Goes by m_plan, not the early names overlaid in data(); once the plan is no longer pending,
    // IsProblem decides.
    return model->pending() ? item.status == PlanStatus::Refused : IsProblem(item);
}
