#pragma once

#include "rules/RuleSet.h"

#include <QList>
#include <QMap>
#include <QString>

// The rule set as the rules dialog edits it. Every field takes whatever is typed: a text field keeps it as
// its value, and a number field whose text is not a number in its range keeps the text aside, with the
// last value it had in the rule set, until it is one. While any field is so, the rules cannot run.
class EditedRules {
public:
    explicit EditedRules(Rules::RuleSet rules = {});

    const Rules::RuleSet &rules() const { return m_rules; }
    int count() const { return int(m_rules.steps.size()); }
    const Rules::Step &step(int index) const { return m_rules.steps.at(index); }

    // Adds a new step of that kind after `after` (-1: at the end); its index.
    int add(const Rules::StepKind &kind, int after = -1);
    void remove(int index);
    // Moves a step by `by` places, as far as the ends allow; its new index.
    int move(int index, int by);
    void setEnabled(int index, bool on);
    void setScope(int index, Rules::Scope scope);
    // A text or number field as typed.
    void setText(int index, const Rules::Field &field, const QString &typed);
    // A flag or choice field.
    void setValue(int index, const QString &key, const QJsonValue &value);
    // What a text or number field shows: the text typed aside, else its value.
    QString text(int index, const Rules::Field &field) const;

    // One line per problem: the fields that hold no value, then what the rules' steps could not be made of;
    // "Step 2: ..." as CompiledRules says it. Empty when there is none.
    QString problemText(const Rules::CompiledRules &compiled) const;
    // Nothing stands in the way of a plan or a run.
    bool runnable(const Rules::CompiledRules &compiled) const;
    bool hasFieldProblems() const;
    // Some step is switched on.
    bool anyEnabled() const;

private:
    Rules::RuleSet m_rules;
    QList<QMap<QString, QString>> m_typed; // per step: the number fields whose text is not their value
};

// Why the text is not a value of the number field (empty when it is, with the value in *value).
QString NumberFieldProblem(const Rules::Field &field, const QString &typed, qint64 *value);

// A step in the list of steps: "Replace \"a\" with \"b\"", with where it works when it has a scope.
QString StepLine(const Rules::Step &step);

// The names of the scopes as the dialog offers them, in Scope's order.
QString ScopeText(Rules::Scope scope);

// A label's text without its mnemonic marks, for screen readers.
QString WithoutMnemonic(QString label);
