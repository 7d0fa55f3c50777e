/*
 * Keeps a rule set under edit together with, for each step, the integer texts that were typed but
 * do not parse within the field's range. m_typed runs parallel to the steps: add(), remove() and
 * move() change both lists at the same index, so the two stay aligned. setText() stores a valid
 * number in the step and drops the typed text, or keeps the text aside; text() shows a kept text
 * first. runnable() and problemText() combine the leftovers of enabled steps with the compiled
 * rules' own checks.
 */
#include "app/RuleEditing.h"

#include <QStringList>

EditedRules::EditedRules(Rules::RuleSet rules) : m_rules(std::move(rules))
{
    // Each step starts with no kept text.
    m_typed.resize(m_rules.steps.size());
}

int EditedRules::add(const Rules::StepKind &kind, int after)
{
    // A negative or out-of-range `after` appends: with 3 steps, after 1 inserts at 2, and after 5
    // inserts at 3.
    const int at = after < 0 || after >= count() ? count() : after + 1;
    m_rules.steps.insert(at, Rules::NewStep(kind));
    m_typed.insert(at, {});
    return at;
}

void EditedRules::remove(int index)
{
    // Out-of-range indexes are ignored.
    if (index < 0 || index >= count())
        return;
    m_rules.steps.removeAt(index);
    m_typed.removeAt(index);
}

int EditedRules::move(int index, int by)
{
    if (index < 0 || index >= count())
        return index;
    // Clamped to the list: with 4 steps, index 2 moved by 5 lands at 3, and index 0 moved by -1
    // stays at 0.
    const int to = qBound(0, index + by, count() - 1);
    m_rules.steps.move(index, to);
    m_typed.move(index, to);
    return to;
}

void EditedRules::setEnabled(int index, bool on)
{
    // No bounds check here: index must name an existing step.
    m_rules.steps[index].enabled = on;
}

void EditedRules::setScope(int index, Rules::Scope scope)
{
    m_rules.steps[index].scope = scope;
}

void EditedRules::setText(int index, const Rules::Field &field, const QString &typed)
{
    Rules::Step &step = m_rules.steps[index];
    // Text fields take the typed text as it stands, and nothing is kept aside.
    if (field.type != Rules::Field::Type::Integer) {
        step.values.insert(field.key, typed);
        return;
    }
    qint64 value = 0;
    // A valid number replaces the stored value and clears any kept text. An invalid one, such as
    // "12" in a field from 1 to 10, is kept aside and leaves the step's last stored value in
    // place.
    if (NumberFieldProblem(field, typed, &value).isEmpty()) {
        step.values.insert(field.key, QJsonValue(value));
        m_typed[index].remove(field.key);
    } else {
        m_typed[index].insert(field.key, typed);
    }
}

void EditedRules::setValue(int index, const QString &key, const QJsonValue &value)
{
    m_rules.steps[index].values.insert(key, value);
}

QString EditedRules::text(int index, const Rules::Field &field) const
{
    const auto typed = m_typed.at(index).constFind(field.key);
    // A kept invalid text wins, so the field shows what was typed rather than the stored number.
    if (typed != m_typed.at(index).constEnd())
        return *typed;
    const QJsonValue value = step(index).values.value(field.key);
    if (field.type == Rules::Field::Type::Integer)
        return QString::number(value.toInteger());
    return value.toString();
}

bool EditedRules::anyEnabled() const
{
    for (const Rules::Step &s : m_rules.steps) {
        if (s.enabled)
            return true;
    }
    return false;
}

bool EditedRules::hasFieldProblems() const
{
    // Disabled steps count here too, unlike in runnable().
    for (const QMap<QString, QString> &typed : m_typed) {
        if (!typed.isEmpty())
            return true;
    }
    return false;
}

QString EditedRules::problemText(const Rules::CompiledRules &compiled) const
{
    QStringList lines;
    for (int i = 0; i < count(); ++i) {
        // Disabled steps raise no line, matching runnable().
        if (!step(i).enabled)
            continue;
        const Rules::StepKind *kind = Rules::FindStepKind(step(i).kind);
        for (auto typed = m_typed.at(i).constBegin(); typed != m_typed.at(i).constEnd(); ++typed) {
            const Rules::Field *field = kind ? kind->field(typed.key()) : nullptr;
            // Kept texts whose key the step's kind does not have are passed over.
            if (!field)
                continue;
            qint64 value = 0;
            // The message is computed again from the kept text, giving for example "Step 2:
            // <label> needs a whole number from 1 to 10"; value is only a sink.
            lines << QStringLiteral("Step %1: %2 %3")
                         .arg(i + 1)
                         .arg(WithoutMnemonic(field->label), NumberFieldProblem(*field, typed.value(), &value));
        }
    }
    const QString compiledProblems = compiled.problemText();
    if (!compiledProblems.isEmpty())
        lines << compiledProblems;
    // Compiled problems follow the field lines, one per line; an empty result means there is
    // nothing to report.
    return lines.join(u'\n');
}

bool EditedRules::runnable(const Rules::CompiledRules &compiled) const
{
    if (!compiled.valid())
        return false;
    // A step switched off keeps its texts aside without standing in the way.
    for (int i = 0; i < count(); ++i) {
        if (step(i).enabled && !m_typed.at(i).isEmpty())
            return false;
    }
    return true;
}

QString NumberFieldProblem(const Rules::Field &field, const QString &typed, qint64 *value)
{
    bool ok = false;
    // Text that is not a number, or that overflows qint64, fails toLongLong; value is written only
    // on success.
    const qint64 number = typed.trimmed().toLongLong(&ok);
    if (ok && number >= field.minimum && number <= field.maximum) {
        *value = number;
        return QString();
    }
    // A bound at a qint64 extreme counts as no bound: a minimum of 1 with the maximum at its
    // extreme gives "needs a whole number of at least 1".
    const bool lowest = field.minimum == std::numeric_limits<qint64>::min();
    const bool highest = field.maximum == std::numeric_limits<qint64>::max();
    if (lowest && highest)
        return QStringLiteral("needs a whole number");
    if (highest)
        return QStringLiteral("needs a whole number of at least %1").arg(field.minimum);
    if (lowest)
        return QStringLiteral("needs a whole number of at most %1").arg(field.maximum);
    return QStringLiteral("needs a whole number from %1 to %2").arg(field.minimum).arg(field.maximum);
}

QString ScopeText(Rules::Scope scope)
{
    switch (scope) {
    case Rules::Scope::Stem:
        return QStringLiteral("Name without extension");
    case Rules::Scope::Extension:
        return QStringLiteral("Extension");
    case Rules::Scope::Name:
        return QStringLiteral("Whole name");
    }
    // Reached only for a value outside the three scopes.
    return QString();
}

QString StepLine(const Rules::Step &step)
{
    const Rules::StepKind *kind = Rules::FindStepKind(step.kind);
    if (!kind)
        return QStringLiteral("Unknown step \"%1\"").arg(step.kind);
    QString line = kind->line(step.values);
    // A kind with no line for these values falls back to its title.
    if (line.isEmpty())
        line = kind->title;
    // Scoped kinds add the scope in lower case, for example " (extension)".
    if (kind->scoped)
        line += QStringLiteral(" (%1)").arg(ScopeText(step.scope).toLower());
    return line;
}

QString WithoutMnemonic(QString label)
{
    // "&&" stands for a "&" itself.
    QString text;
    text.reserve(label.size());
    for (qsizetype i = 0; i < label.size(); ++i) {
        // A '&' before another character is skipped and that character is kept, so "Previe&w"
        // gives "Preview" and "&&" gives one "&"; a lone '&' at the end is dropped.
        if (label.at(i) == u'&' && i + 1 < label.size())
            ++i;
        else if (label.at(i) == u'&')
            continue;
        text.append(label.at(i));
    }
    // One trailing colon is removed, so "Previe&w:" reads "Preview".
    if (text.endsWith(u':'))
        text.chop(1);
    return text;
}
