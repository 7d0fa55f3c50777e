#pragma once

#include "rules/RuleSet.h"

#include <QByteArray>
#include <QString>

// The rules file: a JSON object {"version": 1, "steps": [...]}, each step {"kind": ..., "enabled": ...,
// "scope": ..., and its kind's fields}. Unknown keys are ignored, a missing key takes its default, and a
// wrong type or value is an error that names the step and the key.
namespace Rules {

inline constexpr int RulesFileVersion = 1;

struct RulesReading {
    RuleSet rules;
    QString error; // empty when the file reads; else the parser's message, naming the step and key
    bool ok() const { return error.isEmpty(); }
};

RulesReading ReadRules(const QByteArray &json);
// One step of a rules file, {"kind": ..., ...}; empty *error when it reads, else why, naming the step (its
// place counts from 1) and the key.
Step ReadStep(const QJsonValue &value, int place, QString *error);
// The file of a rule set: every step with every key, indented for people to read and share.
QByteArray WriteRules(const RuleSet &rules);

} // namespace Rules
