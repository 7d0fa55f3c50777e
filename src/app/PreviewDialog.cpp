/*
 * Shows a plan in a PlanPanel with Start and Close, either a plan given whole or one that a
 * PlanComputation delivers later; build() makes the same widgets for both. With a computation,
 * only planReady enables Start, and switching Number duplicates disables it again and repeats the
 * request.
 */
#include "app/PreviewDialog.h"

#include "app/PlanComputation.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QVBoxLayout>

PreviewDialog::PreviewDialog(QList<PlanItem> plan, QWidget *parent) : QDialog(parent)
{
    build();
    // A plan given whole cannot be made again with numbers.
    panel->numberDuplicates->hide();
    panel->showPlan(std::move(plan));
}

PreviewDialog::PreviewDialog(PlanComputation &computation, QWidget *parent) : QDialog(parent)
{
    build();
    start->setEnabled(false);
    panel->showComputing(0, computation.entries().size());
    connect(&computation, &PlanComputation::progress, this,
        [this](qsizetype planned, qsizetype total) { panel->showComputing(planned, total); });
    connect(&computation, &PlanComputation::planReady, this, [this](const QList<PlanItem> &plan) {
        panel->showPlan(plan);
        start->setEnabled(true);
    });
    computation.setNumberDuplicates(panel->numberDuplicates->isChecked());
    connect(panel, &PlanPanel::numberDuplicatesToggled, this, [this, &computation](bool on) {
        start->setEnabled(false);
        computation.setNumberDuplicates(on);
        computation.repeat();
        // The bar starts again at zero of all entries, because the request starts over.
        panel->showComputing(0, computation.entries().size());
    });
}

bool PreviewDialog::numbered() const
{
    // A hidden box never counts, checked or not, so a plan given whole is never numbered.
    return !panel->numberDuplicates->isHidden() && panel->numberDuplicates->isChecked();
}

void PreviewDialog::build()
{
    setWindowTitle(QStringLiteral("Preview New Names"));
    panel = new PlanPanel(this);
    summary = panel->summary;
    onlyProblems = panel->onlyProblems;
    table = panel->table;

    auto *buttons = new QDialogButtonBox(this);
    start = buttons->addButton(QStringLiteral("Start"), QDialogButtonBox::AcceptRole);
    close = buttons->addButton(QStringLiteral("Close"), QDialogButtonBox::RejectRole);
    // Unlike in PlanDialog, Close is the default button here, so Enter pressed on a control that
    // is not a button closes the dialog rather than starting the run.
    close->setDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(panel, 1);
    layout->addWidget(buttons);
    resize(760, 480);
}
