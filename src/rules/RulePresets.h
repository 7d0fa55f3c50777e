#pragma once

#include "rules/RulesFile.h"

#include <QList>
#include <QString>
#include <optional>

// Saved rule sets: each preset is the file NAME.json in $XDG_CONFIG_HOME/velmora/rules/, in the rules
// file's format, so that users can share them. A damaged file is reported, never overwritten by a save of
// another name, and never stops the others from being listed. The rule set last used is kept beside them.
namespace Rules {

// $XDG_CONFIG_HOME/velmora/rules (made when a preset is saved).
QString PresetFolder();

struct Preset {
    QString name; // the file's name without ".json"
    QString path;
    RulesReading reading; // the rules, or why the file does not read
};

// Every preset, in name order (damaged ones too, with their error).
QList<Preset> ListPresets();
// The preset of that name, if its file exists (read or damaged).
std::optional<Preset> FindPreset(const QString &name);

// Why a name cannot be a preset's (empty, "/", NUL, a leading ".", too long for a file name); empty when it can.
QString PresetNameProblem(const QString &name);

// Each returns an empty string on success, else why not (the system's words). Save writes atomically
// (a whole new file or the old one untouched) and replaces a preset of that name only when `replace`.
QString SavePreset(const QString &name, const RuleSet &rules, bool replace);
QString RenamePreset(const QString &from, const QString &to);
QString DeletePreset(const QString &name);

// The rule set used last (empty when none, or when its file does not read), and keeping it.
RuleSet LastRules();
void KeepLastRules(const RuleSet &rules);

} // namespace Rules
