/*
 * Builds and drives the rules dialog: a list of steps with add, remove and move commands, a form
 * for the selected step built from its kind's fields, a problem label, and a row of preset
 * commands. Every edit goes into m_edited, updates that step's line in the list, then calls
 * rulesChanged, which compiles the rules once, shows their problems, and either requests a new
 * plan from the shared PlanComputation or stops it and leaves the panel stale. The list and the
 * form are rebuilt whole by fillSteps and fillStepEditor, with the list's signals blocked so that
 * rebuilding never counts as an edit. Preset commands ask and report through Dialogs, then refill
 * the preset box and select by name. On closing, done keeps the rules only when they differ from
 * those the dialog opened with.
 */
#include "app/RulesDialog.h"

#include "app/PlanComputation.h"
#include "app/PlanPanel.h"
#include "platform/Dialogs.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

namespace {

// Both the presets box's accessible name and the title of every preset question and message box.
const QString PresetTitle = QStringLiteral("Presets");

} // namespace

// m_opened holds the opening rules so that done can tell whether the dialog changed anything.
RulesDialog::RulesDialog(PlanComputation &computation, Dialogs &dialogs, const Rules::RuleSet &rules, QWidget *parent)
    : PlanDialog(computation, QStringLiteral("Rename with Rules"), parent), m_dialogs(dialogs), m_edited(rules),
      m_opened(rules)
{
    // The steps: the list, a kind to add, and the commands on the selected step.
    auto *stepsLabel = new QLabel(QStringLiteral("&List of steps:"), this);
    steps = new QListWidget(this);
    steps->setAccessibleName(QStringLiteral("Steps"));
    // Each item's check state mirrors its step's enabled flag; the itemChanged handler below
    // writes a toggle back into m_edited.
    steps->setAccessibleDescription(QStringLiteral("Each step's check box switches it on or off."));
    stepsLabel->setBuddy(steps);
    steps->setWordWrap(true);
    kinds = new QComboBox(this);
    // The item data is the kind's id, which the Add command looks up again with FindStepKind.
    for (const Rules::StepKind &kind : Rules::StepKinds())
        kinds->addItem(kind.title, kind.kind);
    kinds->setAccessibleName(QStringLiteral("Kind of step to add"));
    auto *kindLabel = new QLabel(QStringLiteral("&Kind:"), this);
    kindLabel->setBuddy(kinds);
    add = CommandButton(QStringLiteral("A&dd Step"), this);
    remove = CommandButton(QStringLiteral("Remo&ve Step"), this);
    moveUp = CommandButton(QStringLiteral("Move &Up"), this);
    moveDown = CommandButton(QStringLiteral("Move Dow&n"), this);

    auto *stepCommands = new QVBoxLayout;
    auto *kindRow = new QHBoxLayout;
    kindRow->addWidget(kindLabel);
    kindRow->addWidget(kinds, 1);
    stepCommands->addLayout(kindRow);
    stepCommands->addWidget(add);
    stepCommands->addWidget(remove);
    stepCommands->addWidget(moveUp);
    stepCommands->addWidget(moveDown);
    stepCommands->addStretch(1);

    // The selected step's fields, made from its kind's.
    auto *editorBox = new QGroupBox(QStringLiteral("Selected step"), this);
    editorBox->setAccessibleName(QStringLiteral("Selected step"));
    stepEditor = new QWidget(editorBox);
    m_stepForm = new QFormLayout(stepEditor);
    auto *boxLayout = new QVBoxLayout(editorBox);
    boxLayout->addWidget(stepEditor);
    boxLayout->addStretch(1);

    auto *stepsRow = new QHBoxLayout;
    auto *listColumn = new QVBoxLayout;
    listColumn->addWidget(stepsLabel);
    listColumn->addWidget(steps, 1);
    stepsRow->addLayout(listColumn, 5);
    stepsRow->addLayout(stepCommands, 2);
    stepsRow->addWidget(editorBox, 5);

    problems = ProblemLabel(this);

    // Presets.
    auto *presetLabel = new QLabel(QStringLiteral("&Presets:"), this);
    presets = new QComboBox(this);
    presets->setAccessibleName(PresetTitle);
    presets->setMinimumContentsLength(16);
    presetLabel->setBuddy(presets);
    load = CommandButton(QStringLiteral("L&oad"), this);
    saveAs = CommandButton(QStringLiteral("&Save As..."), this);
    renamePreset = CommandButton(QStringLiteral("Rena&me..."), this);
    deletePreset = CommandButton(QStringLiteral("D&elete"), this);
    renamePreset->setAccessibleName(QStringLiteral("Rename preset"));
    deletePreset->setAccessibleName(QStringLiteral("Delete preset"));
    load->setAccessibleName(QStringLiteral("Load preset"));
    saveAs->setAccessibleName(QStringLiteral("Save rules as preset"));
    presetNote = new QLabel(this);
    presetNote->setWordWrap(true);
    presetNote->setTextFormat(Qt::PlainText);
    // Borrows the problem label's palette so that a preset that cannot be read is shown in the
    // same colours as the rules' problems.
    presetNote->setPalette(problems->palette());
    presetNote->hide();
    auto *presetRow = new QHBoxLayout;
    presetRow->addWidget(presetLabel);
    presetRow->addWidget(presets, 1);
    presetRow->addWidget(load);
    presetRow->addWidget(saveAs);
    presetRow->addWidget(renamePreset);
    presetRow->addWidget(deletePreset);

    auto *editor = new QWidget(this);
    auto *editorLayout = new QVBoxLayout(editor);
    editorLayout->setContentsMargins(0, 0, 0, 0);
    editorLayout->addLayout(stepsRow, 1);
    editorLayout->addWidget(problems);
    editorLayout->addLayout(presetRow);
    editorLayout->addWidget(presetNote);
    arrange(editor, Qt::Vertical);
    resize(860, 640);

    // Tab order: as the controls are laid out, top to bottom and left to right.
    QWidget *order[] = {steps, kinds, add, remove, moveUp, moveDown, presets, load, saveAs, renamePreset, deletePreset,
        panel->onlyProblems, panel->numberDuplicates, panel->table, start, close};
    // Starting at 1 links each widget to the one before it: 16 widgets give 15 setTabOrder calls.
    for (std::size_t i = 1; i < std::size(order); ++i)
        setTabOrder(order[i - 1], order[i]);

    connect(steps, &QListWidget::currentRowChanged, this, [this] { selectedStepChanged(); });
    // itemChanged also fires for text changes; updateStepLine blocks signals, and the check below
    // ignores a state equal to the step's flag, so only a real toggle counts as an edit.
    connect(steps, &QListWidget::itemChanged, this, [this](QListWidgetItem *item) {
        const int index = steps->row(item);
        const bool on = item->checkState() == Qt::Checked;
        if (index < 0 || index >= m_edited.count() || m_edited.step(index).enabled == on)
            return;
        m_edited.setEnabled(index, on);
        rulesChanged();
    });
    connect(add, &QPushButton::clicked, this, [this] {
        // Null for an unknown kind id, in which case nothing is added.
        const Rules::StepKind *kind = Rules::FindStepKind(kinds->currentData().toString());
        if (!kind)
            return;
        // The new step goes after the selected one, or at the end when none is selected (-1).
        // fillSteps selects it and rebuilds the form first, so the focus step below finds the new
        // step's fields.
        fillSteps(m_edited.add(*kind, selectedStep()));
        rulesChanged();
        // The new step's first field takes the focus, ready to be typed in.
        if (QWidget *first
            = m_stepForm->rowCount() > 0 ? m_stepForm->itemAt(0, QFormLayout::FieldRole)->widget() : nullptr)
            first->setFocus(Qt::TabFocusReason);
    });
    connect(remove, &QPushButton::clicked, this, [this] {
        const int index = selectedStep();
        if (index < 0)
            return;
        m_edited.remove(index);
        // Keeping the index selects the step that followed the removed one; removing the last of 3
        // (index 2) selects qMin(2, 1) = 1, and removing the only step passes -1, so nothing is
        // selected.
        fillSteps(qMin(index, m_edited.count() - 1));
        rulesChanged();
    });
    connect(moveUp, &QPushButton::clicked, this, [this] {
        // Move Up is enabled only for index > 0 (selectedStepChanged); fillSteps reselects the
        // step at the index move returns.
        fillSteps(m_edited.move(selectedStep(), -1));
        rulesChanged();
    });
    connect(moveDown, &QPushButton::clicked, this, [this] {
        fillSteps(m_edited.move(selectedStep(), 1));
        rulesChanged();
    });
    // Choosing a preset only updates the preset commands and the note; the rules change only
    // through Load.
    connect(presets, &QComboBox::currentIndexChanged, this, [this] { presetChosen(); });
    connect(load, &QPushButton::clicked, this, [this] { loadPreset(); });
    connect(saveAs, &QPushButton::clicked, this, [this] { savePresetAs(); });
    connect(renamePreset, &QPushButton::clicked, this, [this] { renameSelectedPreset(); });
    connect(deletePreset, &QPushButton::clicked, this, [this] { deleteSelectedPreset(); });
    // Presets first, since they do not touch the rules; then the steps with the first one
    // selected; then rulesChanged computes the first plan.
    fillPresets(QString());
    fillSteps(m_edited.count() > 0 ? 0 : -1);
    rulesChanged();
    steps->setFocus();
}

int RulesDialog::selectedStep() const
{
    // Any row outside m_edited's steps, including -1 for no current row, reads as no selection.
    const int row = steps->currentRow();
    return row >= 0 && row < m_edited.count() ? row : -1;
}

void RulesDialog::fillSteps(int select)
{
    {
        // With signals blocked, clearing and refilling fire neither currentRowChanged nor
        // itemChanged; selectedStepChanged then runs once, after the block ends, for the final
        // row.
        const QSignalBlocker quiet(steps);
        steps->clear();
        for (int i = 0; i < m_edited.count(); ++i) {
            auto *item = new QListWidgetItem(steps);
            item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
            item->setCheckState(m_edited.step(i).enabled ? Qt::Checked : Qt::Unchecked);
            updateStepLine(i);
        }
        steps->setCurrentRow(select);
    }
    selectedStepChanged();
}

void RulesDialog::updateStepLine(int index)
{
    QListWidgetItem *item = steps->item(index);
    if (!item)
        return;
    const QSignalBlocker quiet(steps);
    // Numbers count from 1, so index 0 shows "1. " before StepLine's text. Each field edit calls
    // this, so the line follows the typing.
    item->setText(QStringLiteral("%1. %2").arg(index + 1).arg(StepLine(m_edited.step(index))));
}

void RulesDialog::selectedStepChanged()
{
    const int index = selectedStep();
    // With 3 steps and row 2 selected, Remove and Move Up are enabled and Move Down is not.
    remove->setEnabled(index >= 0);
    moveUp->setEnabled(index > 0);
    moveDown->setEnabled(index >= 0 && index + 1 < m_edited.count());
    fillStepEditor();
}

void RulesDialog::fillStepEditor()
{
    // removeRow deletes the row's widgets, so m_fieldEditors and scope are cleared with them
    // rather than left pointing at deleted editors.
    while (m_stepForm->rowCount() > 0)
        m_stepForm->removeRow(0);
    m_fieldEditors.clear();
    scope = nullptr;
    const int index = selectedStep();
    if (index < 0) {
        auto *none = new QLabel(QStringLiteral("Add a step, or select one in the list."), stepEditor);
        none->setWordWrap(true);
        m_stepForm->addRow(none);
        return;
    }
    const Rules::Step &step = m_edited.step(index);
    const Rules::StepKind *kind = Rules::FindStepKind(step.kind);
    // A step whose kind is unknown gets an empty form.
    if (!kind)
        return;
    // Starting from moveDown puts this step's editors between moveDown and presets in the Tab
    // order.
    QWidget *previous = moveDown;
    const auto chain = [&](QWidget *editor) {
        setTabOrder(previous, editor);
        previous = editor;
    };
    for (const Rules::Field &field : kind->fields) {
        const QString name = WithoutMnemonic(field.label);
        QWidget *editor = nullptr;
        switch (field.type) {
        case Rules::Field::Type::Text:
        case Rules::Field::Type::Integer: {
            // Shows the text kept aside when it is not yet a valid number, else the field's value.
            auto *edit = new QLineEdit(m_edited.text(index, field), stepEditor);
            // textEdited fires only for the user's typing, not for the text set above. Edits never
            // rebuild the form, so the focus stays in the editor; the captured index stays right
            // because any move or selection change rebuilds the form.
            connect(edit, &QLineEdit::textEdited, this, [this, index, field](const QString &typed) {
                m_edited.setText(index, field, typed);
                updateStepLine(index);
                rulesChanged();
            });
            editor = edit;
            break;
        }
        case Rules::Field::Type::Flag: {
            auto *box = new QCheckBox(field.label, stepEditor);
            // A missing key reads as false, showing the box unchecked.
            box->setChecked(step.values.value(field.key).toBool());
            connect(box, &QCheckBox::toggled, this, [this, index, key = field.key](bool on) {
                m_edited.setValue(index, key, on);
                updateStepLine(index);
                rulesChanged();
            });
            editor = box;
            break;
        }
        case Rules::Field::Type::Choice: {
            auto *combo = new QComboBox(stepEditor);
            for (qsizetype c = 0; c < field.choices.size(); ++c)
                combo->addItem(
                    c < field.choiceTexts.size() ? field.choiceTexts.at(c) : field.choices.at(c), field.choices.at(c));
            // A value not among the choices (indexOf gives -1) shows the first choice. The handler
            // is connected afterwards, so this is not written back to the step.
            combo->setCurrentIndex(qMax(0, int(field.choices.indexOf(step.values.value(field.key).toString()))));
            connect(combo, &QComboBox::currentIndexChanged, this, [this, index, key = field.key, combo] {
                m_edited.setValue(index, key, combo->currentData().toString());
                updateStepLine(index);
                rulesChanged();
            });
            editor = combo;
            break;
        }
        }
        editor->setAccessibleName(name);
        if (!field.help.isEmpty())
            editor->setToolTip(field.help);
        // Keyed by the field's key for fieldEditor(); a later field with the same key replaces the
        // earlier entry.
        m_fieldEditors.insert(field.key, editor);
        chain(editor);
        // A check box carries its own label and takes the whole row; other fields get a label
        // whose mnemonic moves the focus to the editor.
        if (field.type == Rules::Field::Type::Flag) {
            m_stepForm->addRow(editor);
        } else {
            auto *label = new QLabel(field.label, stepEditor);
            label->setBuddy(editor);
            m_stepForm->addRow(label, editor);
        }
    }
    if (kind->scoped) {
        scope = new QComboBox(stepEditor);
        // The casts below map combo row to Scope and back by plain int, so this list must follow
        // Scope's order: row 0 is Stem. The index is set before connecting, so showing the scope
        // is not an edit.
        for (Rules::Scope s : {Rules::Scope::Stem, Rules::Scope::Extension, Rules::Scope::Name})
            scope->addItem(ScopeText(s), QVariant::fromValue(int(s)));
        scope->setCurrentIndex(int(step.scope));
        scope->setAccessibleName(QStringLiteral("Apply to"));
        connect(scope, &QComboBox::currentIndexChanged, this, [this, index](int chosen) {
            m_edited.setScope(index, Rules::Scope(chosen));
            updateStepLine(index);
            rulesChanged();
        });
        auto *label = new QLabel(QStringLiteral("Appl&y to:"), stepEditor);
        label->setBuddy(scope);
        m_stepForm->addRow(label, scope);
        chain(scope);
    }
    // Closes the chain: the last editor, or moveDown when the step has none, leads to presets.
    setTabOrder(previous, presets);
}

void RulesDialog::rulesChanged()
{
    // One compilation serves both problemText and runnable, so the shown problems and the decision
    // to plan agree.
    const Rules::CompiledRules compiled(m_edited.rules());
    const QString problemText = m_edited.problemText(compiled);
    problems->setText(problemText);
    problems->setVisible(!problemText.isEmpty());
    planOutdated();
    if (m_edited.runnable(compiled)) {
        // Counts the rows up to the last one in view, e.g. 20 when row 19 is the last one visible.
        m_computation.setFirstRows(panel->lastRowInView() + 1);
        m_computation.request(compiled);
        panel->showComputing(0, m_computation.entries().size());
    } else {
        // The last plan stays in view, dimmed; the summary says why there is no new one.
        m_computation.stop();
        panel->showStale(QStringLiteral("No preview while the rules have a problem."));
    }
}

void RulesDialog::fillPresets(const QString &select)
{
    // Reread on every refill; the box's rows match m_presets index for index, which presetChosen
    // and each preset command rely on.
    m_presets = Rules::ListPresets();
    const QSignalBlocker quiet(presets);
    presets->clear();
    for (const Rules::Preset &preset : m_presets) {
        // The item data is the bare name, so findData finds a preset by name whether or not it
        // reads.
        presets->addItem(
            preset.reading.ok() ? preset.name : QStringLiteral("%1 (cannot be read)").arg(preset.name), preset.name);
        if (!preset.reading.ok())
            presets->setItemData(presets->count() - 1, preset.reading.error, Qt::ToolTipRole);
    }
    // This placeholder row has no entry in m_presets, so every check against m_presets.size()
    // treats it as no preset.
    if (m_presets.isEmpty())
        presets->addItem(QStringLiteral("(no presets saved)"));
    const int found = presets->findData(select);
    // When the name is not found, the first row is selected.
    presets->setCurrentIndex(found >= 0 ? found : 0);
    presets->setEnabled(!m_presets.isEmpty());
    // Called directly because the blocker suppressed currentIndexChanged.
    presetChosen();
}

void RulesDialog::presetChosen()
{
    const int index = presets->currentIndex();
    const bool any = index >= 0 && index < m_presets.size();
    // A preset that cannot be read can still be renamed or deleted, but not loaded.
    const bool readable = any && m_presets.at(index).reading.ok();
    load->setEnabled(readable);
    renamePreset->setEnabled(any);
    deletePreset->setEnabled(any);
    if (any && !readable) {
        presetNote->setText(QStringLiteral("The preset \"%1\" cannot be read: %2")
                                .arg(m_presets.at(index).name, m_presets.at(index).reading.error));
        presetNote->show();
    } else {
        presetNote->hide();
    }
}

void RulesDialog::loadPreset()
{
    const int index = presets->currentIndex();
    if (index < 0 || index >= m_presets.size() || !m_presets.at(index).reading.ok())
        return;
    // m_opened stays as it was, so closing after a load keeps the loaded rules whenever they
    // differ from the opening ones.
    m_edited = EditedRules(m_presets.at(index).reading.rules);
    fillSteps(m_edited.count() > 0 ? 0 : -1);
    rulesChanged();
}

void RulesDialog::savePresetAs()
{
    const int index = presets->currentIndex();
    // Suggests the selected preset's name, or nothing when the placeholder is shown.
    const QString suggested = index >= 0 && index < m_presets.size() ? m_presets.at(index).name : QString();
    const QString name = m_dialogs.input(QStringLiteral("Save the rules as the preset named:"), PresetTitle, suggested);
    // An empty answer saves nothing.
    if (name.isEmpty())
        return;
    if (const QString problem = Rules::PresetNameProblem(name); !problem.isEmpty()) {
        m_dialogs.message(QStringLiteral("\"%1\" cannot be a preset's name: %2").arg(name, problem), MessageButtons::Ok,
            MessageIcon::Warning, PresetTitle);
        return;
    }
    bool replace = false;
    // The name is looked up before saving; replace tells SavePreset that writing over an existing
    // preset was agreed to.
    if (const std::optional<Rules::Preset> existing = Rules::FindPreset(name)) {
        // A file that does not read may be someone's work in progress: it is never written over.
        if (!existing->reading.ok()) {
            m_dialogs.message(
                QStringLiteral("The preset \"%1\" cannot be read, so it is left as it is. Choose another name.")
                    .arg(name),
                MessageButtons::Ok, MessageIcon::Warning, PresetTitle);
            return;
        }
        if (m_dialogs.message(QStringLiteral("Replace the preset \"%1\"?").arg(name), MessageButtons::YesNo,
                MessageIcon::Question, PresetTitle)
            != MessageAnswer::Yes)
            return;
        replace = true;
    }
    if (const QString failure = Rules::SavePreset(name, m_edited.rules(), replace); !failure.isEmpty()) {
        m_dialogs.message(QStringLiteral("The preset \"%1\" was not saved: %2").arg(name, failure), MessageButtons::Ok,
            MessageIcon::Warning, PresetTitle);
        return;
    }
    // Refilling selects the preset just saved.
    fillPresets(name);
}

void RulesDialog::renameSelectedPreset()
{
    const int index = presets->currentIndex();
    if (index < 0 || index >= m_presets.size())
        return;
    const QString from = m_presets.at(index).name;
    const QString to = m_dialogs.input(QStringLiteral("New name of the preset \"%1\":").arg(from), PresetTitle, from);
    // An empty name, or the same one, leaves the preset as it is.
    if (to.isEmpty() || to == from)
        return;
    // Each check runs only if the one before found nothing: an invalid name, then a name already
    // taken, then the rename itself. Whichever fails first is reported in one message.
    QString failure = Rules::PresetNameProblem(to);
    if (failure.isEmpty() && Rules::FindPreset(to))
        failure = QStringLiteral("a preset of that name exists");
    if (failure.isEmpty())
        failure = Rules::RenamePreset(from, to);
    if (!failure.isEmpty()) {
        m_dialogs.message(QStringLiteral("The preset \"%1\" was not renamed: %2").arg(from, failure),
            MessageButtons::Ok, MessageIcon::Warning, PresetTitle);
        return;
    }
    fillPresets(to);
}

void RulesDialog::deleteSelectedPreset()
{
    const int index = presets->currentIndex();
    if (index < 0 || index >= m_presets.size())
        return;
    const QString name = m_presets.at(index).name;
    if (m_dialogs.message(QStringLiteral("Delete the preset \"%1\"?").arg(name), MessageButtons::YesNo,
            MessageIcon::Question, PresetTitle)
        != MessageAnswer::Yes)
        return;
    if (const QString failure = Rules::DeletePreset(name); !failure.isEmpty()) {
        m_dialogs.message(QStringLiteral("The preset \"%1\" was not deleted: %2").arg(name, failure),
            MessageButtons::Ok, MessageIcon::Warning, PresetTitle);
        return;
    }
    // After a deletion the first row is selected.
    fillPresets(QString());
}

bool RulesDialog::startable() const
{
    // Rules with no step switched on would run through every file and rename none.
    return m_edited.runnable(Rules::CompiledRules(m_edited.rules())) && m_edited.anyEnabled();
}

void RulesDialog::done(int result)
{
    // Start, Close, Escape and the window's close button alike keep the rules for the next time. Rules
    // left as they were are kept already, or came from kept rules that do not read (written by hand, or
    // by a later version), which a mere look at the dialog must not write over.
    if (m_edited.rules() != m_opened)
        Rules::KeepLastRules(m_edited.rules());
    QDialog::done(result);
}
