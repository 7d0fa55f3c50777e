#pragma once

#include "app/PlanDialog.h"
#include "app/RuleEditing.h"
#include "engine/RunPlan.h"
#include "rules/RulePresets.h"

#include <QHash>

class Dialogs;
class FileList;
class PlanComputation;
class QCheckBox;
class QComboBox;
class QFormLayout;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class WindowPort;

// "Rename with Rules...": the steps of a rule set, the selected step's fields, the rule set's problems and
// saved presets, over the plan of the listed files with the rules, following every change (PlanDialog).
// "Start" waits for rules that can run with a step switched on. Start, Close, Escape alike keep a rule set
// changed in the dialog for the next time (kept rules that did not read are left as they are until then).
class RulesDialog final : public PlanDialog {
    Q_OBJECT

public:
    RulesDialog(PlanComputation &computation, Dialogs &dialogs, const Rules::RuleSet &rules, QWidget *parent = nullptr);

    const Rules::RuleSet &rules() const { return m_edited.rules(); }
    const EditedRules &edited() const { return m_edited; }

    // The editor of a field of the selected step, by its key; null when the step has no such field.
    QWidget *fieldEditor(const QString &key) const { return m_fieldEditors.value(key); }

    QListWidget *steps = nullptr;
    QComboBox *kinds = nullptr;
    QPushButton *add = nullptr;
    QPushButton *remove = nullptr;
    QPushButton *moveUp = nullptr;
    QPushButton *moveDown = nullptr;
    QWidget *stepEditor = nullptr;
    QComboBox *scope = nullptr; // null while the selected step has none
    QLabel *problems = nullptr;
    QComboBox *presets = nullptr;
    QLabel *presetNote = nullptr;
    QPushButton *load = nullptr;
    QPushButton *saveAs = nullptr;
    QPushButton *renamePreset = nullptr;
    QPushButton *deletePreset = nullptr;

    // The preset commands, as their buttons call them.
    void loadPreset();
    void savePresetAs();
    void renameSelectedPreset();
    void deleteSelectedPreset();

    void done(int result) override;

private:
    void requestPlan() override { rulesChanged(); }
    bool startable() const override;
    void fillSteps(int select);
    void fillStepEditor();
    void fillPresets(const QString &select);
    void presetChosen();
    void selectedStepChanged();
    void updateStepLine(int index);
    // After every change of the rules: their problems, and a new plan when they can have one.
    void rulesChanged();
    int selectedStep() const;

    Dialogs &m_dialogs;
    EditedRules m_edited;
    const Rules::RuleSet m_opened; // the rules it opened with
    QFormLayout *m_stepForm = nullptr;
    QHash<QString, QWidget *> m_fieldEditors;
    QList<Rules::Preset> m_presets;
};
