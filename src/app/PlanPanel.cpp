#include "app/PlanPanel.h"

#include "support/Failure.h"
#include "support/SettingsStore.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QProgressBar>
#include <QTableView>
#include <QThreadPool>
#include <QVBoxLayout>

PlanPanel::PlanPanel(QWidget *parent) : QWidget(parent), m_filter(this)
{
    m_filter.setSourceModel(&m_model);

    summary = new QLabel(this);
    summary->setWordWrap(true);
    // A screen reader announces what the two show, counts and all: neither gets a name of its own.
    onlyProblems = new QCheckBox(QStringLiteral("Only problems"), this);
    connect(onlyProblems, &QCheckBox::toggled, this, [this](bool on) { m_filter.setOnlyProblems(on); });
    numberDuplicates = new QCheckBox(QStringLiteral("Number duplicates"), this);
    numberDuplicates->setToolTip(QStringLiteral("A second file that would take the same name gets \"name (2).ext\"."));
    bool numbered = SettingDefaults::NumberDuplicates;
    try {
        numbered = ReadBooleanSetting(GetSetting(SettingKeys::NumberDuplicates, SettingDefaults::NumberDuplicates));
    } catch (const Failure &) {
        // A value edited by hand that is no boolean: the box starts clear.
    }
    numberDuplicates->setChecked(numbered);
    connect(numberDuplicates, &QCheckBox::toggled, this, [this](bool on) {
        SaveSetting(SettingKeys::NumberDuplicates, BooleanText(on));
        emit numberDuplicatesToggled(on);
    });

    progress = new QProgressBar(this);
    progress->setAccessibleName(QStringLiteral("Preview progress"));
    progress->setTextVisible(false);
    progress->setMaximumHeight(summary->fontMetrics().height());
    progress->hide();

    table = new QTableView(this);
    table->setModel(&m_filter);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setWordWrap(false);
    // Tab leaves the table for the next control; the arrow keys move within it.
    table->setTabKeyNavigation(false);
    table->setAlternatingRowColors(true);
    table->verticalHeader()->setVisible(false);
    // Fixed row heights and column widths: the view never measures a million rows.
    table->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    table->verticalHeader()->setDefaultSectionSize(table->fontMetrics().height() + 6);
    table->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    table->horizontalHeader()->setStretchLastSection(true);
    table->setColumnWidth(PlanModel::CurrentName, 220);
    table->setColumnWidth(PlanModel::NewName, 220);
    table->setAccessibleName(QStringLiteral("New names"));

    auto *top = new QHBoxLayout;
    top->addWidget(summary, 1);
    top->addWidget(progress);
    // The check boxes have a row of their own: beside a long summary they would be cut short.
    auto *boxes = new QHBoxLayout;
    boxes->addWidget(onlyProblems);
    boxes->addWidget(numberDuplicates);
    boxes->addStretch(1);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addLayout(top);
    layout->addLayout(boxes);
    layout->addWidget(table, 1);
}

namespace {

// A plan of a million entries takes a while to free: the window's thread hands that to another.
void Release(QList<PlanItem> plan)
{
    if (plan.size() < 10'000 || !plan.isDetached())
        return;
    QThreadPool::globalInstance()->start([plan = std::move(plan)]() mutable { plan = QList<PlanItem>(); });
}

} // namespace

QString PlanPanel::ComputingText()
{
    return QStringLiteral("Computing preview...");
}

void PlanPanel::showPlan(QList<PlanItem> plan)
{
    const PlanSummary counts = Summarize(plan);
    Release(m_model.setPlan(std::move(plan)));
    m_filter.refilter();
    table->setEnabled(true);
    m_complete = true;
    summary->setText(SummaryText(counts));
    onlyProblems->setText(QStringLiteral("Only problems (%1)").arg(counts.problems));
    progress->hide();
}

void PlanPanel::showNames(QList<PlanItem> names)
{
    Release(m_model.setPlan(std::move(names), true));
    m_filter.refilter();
    table->setEnabled(true);
    m_complete = false;
}

void PlanPanel::showFirstNames(QList<PlanItem> first)
{
    m_model.setFirstNames(std::move(first));
    m_filter.refilter();
    m_complete = false;
}

int PlanPanel::lastRowInView() const
{
    const QModelIndex last = table->indexAt(QPoint(0, table->viewport()->height() - 1));
    if (last.isValid())
        return m_filter.mapToSource(last).row();
    return table->model()->rowCount() > 0 ? int(m_model.rowCount()) - 1 : 0;
}

void PlanPanel::showComputing(qsizetype planned, qsizetype total)
{
    m_complete = false;
    summary->setText(ComputingText());
    onlyProblems->setText(QStringLiteral("Only problems"));
    // The bar's range is an int; a count beyond it is shown in thousandths.
    progress->setRange(0, 1000);
    progress->setValue(total > 0 ? int(planned * 1000 / total) : 0);
    progress->show();
}

void PlanPanel::showReading(qsizetype read, qsizetype total)
{
    m_complete = false;
    const QLocale locale;
    summary->setText(QStringLiteral("Reading file data: %1 of %2")
                         .arg(locale.toString(qint64(read)), locale.toString(qint64(total))));
    onlyProblems->setText(QStringLiteral("Only problems"));
    progress->setRange(0, 1000);
    progress->setValue(total > 0 ? int(read * 1000 / total) : 0);
    progress->show();
}

void PlanPanel::showStale(const QString &why)
{
    table->setEnabled(false);
    m_complete = false;
    summary->setText(why);
    onlyProblems->setText(QStringLiteral("Only problems"));
    progress->hide();
}
