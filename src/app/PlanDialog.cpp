/*
 * Builds the shared frame of the plan-editing dialogs. The constructor makes the plan column, the
 * Start and Close buttons and an empty vertical layout, and wires the PlanComputation's signals to
 * the panel; arrange() later fills that layout with the subclass's editor. Names and progress go
 * to the panel as they arrive, but only planReady stores a plan and can enable Start, through the
 * subclass's startable(). planOutdated() undoes that until the next planReady, and keyPressEvent
 * keeps Enter on the focused button.
 */
#include "app/PlanDialog.h"

#include "app/PlanComputation.h"
#include "app/PlanPanel.h"
#include "app/RuleEditing.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QSplitter>
#include <QTableView>
#include <QVBoxLayout>

QPushButton *CommandButton(const QString &text, QWidget *parent)
{
    auto *button = new QPushButton(text, parent);
    button->setAccessibleName(WithoutMnemonic(text));
    // With auto-default off, a button that takes the focus does not become the dialog's default;
    // Enter is handled by PlanDialog::keyPressEvent instead.
    button->setAutoDefault(false);
    return button;
}

QLabel *ProblemLabel(QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setWordWrap(true);
    label->setTextFormat(Qt::PlainText);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    QPalette warning = label->palette();
    // The same warning colour PlanModel gives the text of problem rows.
    warning.setColor(QPalette::WindowText, QColor(0xb0, 0x00, 0x20));
    label->setPalette(warning);
    return label;
}

PlanDialog::PlanDialog(PlanComputation &computation, const QString &title, QWidget *parent)
    : QDialog(parent), m_computation(computation)
{
    setWindowTitle(title);

    m_planColumn = new QWidget(this);
    auto *previewLabel = new QLabel(QStringLiteral("Previe&w:"), m_planColumn);
    panel = new PlanPanel(m_planColumn);
    previewLabel->setBuddy(panel->table);
    auto *planLayout = new QVBoxLayout(m_planColumn);
    planLayout->setContentsMargins(0, 0, 0, 0);
    planLayout->addWidget(previewLabel);
    planLayout->addWidget(panel, 1);

    // No mnemonic: a stray Alt key never starts a run; Tab reaches it.
    start = CommandButton(QStringLiteral("Start"), this);
    start->setEnabled(false);
    close = CommandButton(QStringLiteral("Close"), this);
    // Left empty and owned by the dialog: arrange() fetches it through QDialog::layout() and casts
    // it back to this QVBoxLayout.
    new QVBoxLayout(this);

    connect(start, &QPushButton::clicked, this, &QDialog::accept);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);

    // Early names follow the same rule as namesReady below: with Only problems checked they are
    // not shown.
    connect(&m_computation, &PlanComputation::firstNamesReady, this, [this](const QList<PlanItem> &first) {
        if (!panel->onlyProblems->isChecked())
            panel->showFirstNames(first);
    });
    connect(&m_computation, &PlanComputation::namesReady, this, [this](const QList<PlanItem> &names) {
        // "Only problems" needs what the run does with each entry: it waits for the whole plan.
        if (!panel->onlyProblems->isChecked())
            panel->showNames(names);
    });
    connect(&m_computation, &PlanComputation::progress, this,
        [this](qsizetype planned, qsizetype total) { panel->showComputing(planned, total); });
    connect(&m_computation, &PlanComputation::readingProgress, this,
        [this](qsizetype read, qsizetype total) { panel->showReading(read, total); });
    // Only here does the dialog keep a plan. startable() is virtual and answers for the subclass,
    // since this lambda runs after construction has finished.
    connect(&m_computation, &PlanComputation::planReady, this, [this](const QList<PlanItem> &plan) {
        m_plan = plan;
        panel->showPlan(plan);
        start->setEnabled(startable());
    });

    // Start applies the plan in an order that frees each name before it is taken: swaps and chains work.
    m_computation.setOrderSafe(true);
    // Set from the check box before any requestPlan(), so the first plan is numbered as the box
    // shows; each switch after that asks the subclass for a new plan.
    m_computation.setNumberDuplicates(panel->numberDuplicates->isChecked());
    connect(panel, &PlanPanel::numberDuplicatesToggled, this, [this](bool on) {
        m_computation.setNumberDuplicates(on);
        requestPlan();
    });
}

void PlanDialog::arrange(QWidget *editor, Qt::Orientation orientation)
{
    // The cast relies on the QVBoxLayout installed by the constructor.
    auto *layout = static_cast<QVBoxLayout *>(QDialog::layout());
    if (orientation == Qt::Vertical) {
        editor->setParent(this);
        layout->addWidget(editor, 2);
        layout->addWidget(m_planColumn, 3);
    } else {
        auto *splitter = new QSplitter(Qt::Horizontal, this);
        splitter->addWidget(editor);
        splitter->addWidget(m_planColumn);
        // Stretch 2 to 3 gives the plan column the larger share, as the weights in the vertical
        // case do.
        splitter->setStretchFactor(0, 2);
        splitter->setStretchFactor(1, 3);
        splitter->setChildrenCollapsible(false);
        layout->addWidget(splitter, 1);
    }
    auto *buttonRow = new QHBoxLayout;
    buttonRow->addStretch(1);
    buttonRow->addWidget(start);
    buttonRow->addWidget(close);
    layout->addLayout(buttonRow);
}

void PlanDialog::planOutdated()
{
    start->setEnabled(false);
    m_plan.clear();
}

void PlanDialog::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // Enter is consumed even when the focus is on no button or on a disabled one, so QDialog
        // never sees it and cannot accept or reject on it; other keys, Escape among them, go to
        // the base class.
        if (auto *button = qobject_cast<QPushButton *>(focusWidget()); button && button->isEnabled())
            button->click();
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}
