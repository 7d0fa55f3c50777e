#include "app/PreviewDialog.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

PreviewDialog::PreviewDialog(QList<PlanItem> plan, QWidget *parent)
    : QDialog(parent), m_model(std::move(plan)), m_filter(this)
{
    setWindowTitle(QStringLiteral("Preview New Names"));
    m_filter.setSourceModel(&m_model);

    const PlanSummary counts = Summarize(m_model.plan());
    summary = new QLabel(SummaryText(counts), this);
    summary->setWordWrap(true);
    // A screen reader announces what the two show, counts and all: neither gets a name of its own.
    onlyProblems = new QCheckBox(QStringLiteral("Only problems (%1)").arg(counts.problems), this);
    connect(onlyProblems, &QCheckBox::toggled, this, [this](bool on) { m_filter.setOnlyProblems(on); });

    table = new QTableView(this);
    table->setModel(&m_filter);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setWordWrap(false);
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

    auto *buttons = new QDialogButtonBox(this);
    start = buttons->addButton(QStringLiteral("Start"), QDialogButtonBox::AcceptRole);
    close = buttons->addButton(QStringLiteral("Close"), QDialogButtonBox::RejectRole);
    close->setDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto *top = new QHBoxLayout;
    top->addWidget(summary, 1);
    top->addWidget(onlyProblems);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(table, 1);
    layout->addWidget(buttons);
    resize(760, 480);
}
