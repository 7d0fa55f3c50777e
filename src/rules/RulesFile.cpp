#include "rules/RulesFile.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QVariant>

#include <cmath>
#include <limits>

namespace Rules {

namespace {

const QString KindKey = QStringLiteral("kind");
const QString EnabledKey = QStringLiteral("enabled");
const QString ScopeKeyName = QStringLiteral("scope");

QString quoted(const QString &text)
{
    return u'"' + text + u'"';
}

// "a", "b" or "c"
QString choiceList(const QStringList &choices)
{
    QStringList q;
    for (const QString &c : choices)
        q << quoted(c);
    if (q.size() <= 1)
        return q.join(QString());
    const QString last = q.takeLast();
    return q.join(QStringLiteral(", ")) + QStringLiteral(" or ") + last;
}

QString integerRange(const Field &field)
{
    constexpr qint64 lowest = std::numeric_limits<qint64>::min();
    constexpr qint64 highest = std::numeric_limits<qint64>::max();
    if (field.minimum == lowest && field.maximum == highest)
        return QStringLiteral("a whole number of at most 64 bits");
    if (field.maximum == highest)
        return QStringLiteral("a whole number of at least %1").arg(field.minimum);
    if (field.minimum == lowest)
        return QStringLiteral("a whole number of at most %1").arg(field.maximum);
    return QStringLiteral("a whole number from %1 to %2").arg(field.minimum).arg(field.maximum);
}

// The whole number a JSON number stands for, when it is one that fits in 64 bits. The parser keeps
// whole numbers that fit as integers; what it keeps as a double is either not whole or too big, but a
// double that is whole and in range (written with an exponent, say) is taken too.
bool wholeNumber(const QJsonValue &value, qint64 *number)
{
    if (!value.isDouble())
        return false;
    const QVariant variant = value.toVariant();
    if (variant.typeId() == QMetaType::LongLong) {
        *number = variant.toLongLong();
        return true;
    }
    const double d = value.toDouble();
    // 2^63 is exact as a double; every double below it and at or above -2^63 converts without overflow.
    constexpr double limit = 9223372036854775808.0;
    if (!std::isfinite(d) || std::trunc(d) != d || d >= limit || d < -limit)
        return false;
    *number = static_cast<qint64>(d);
    return true;
}

// A version number as the file wrote it, for the message about it.
QString numberText(const QJsonValue &value)
{
    qint64 n = 0;
    if (wholeNumber(value, &n))
        return QString::number(n);
    return QString::number(value.toDouble(), 'g', 17);
}

// The value of one field, checked; empty *error when it is fine.
QJsonValue readField(const Field &field, const QJsonValue &value, QString *error)
{
    if (value.isUndefined())
        return field.defaultValue;
    const QString key = quoted(field.key);
    switch (field.type) {
    case Field::Type::Text:
        if (!value.isString())
            *error = key + QStringLiteral(" must be a text");
        return value;
    case Field::Type::Flag:
        if (!value.isBool())
            *error = key + QStringLiteral(" must be true or false");
        return value;
    case Field::Type::Integer: {
        qint64 n = 0;
        if (!wholeNumber(value, &n) || n < field.minimum || n > field.maximum) {
            *error = key + QStringLiteral(" must be ") + integerRange(field);
            return value;
        }
        return QJsonValue(n);
    }
    case Field::Type::Choice:
        if (!value.isString() || !field.choices.contains(value.toString()))
            *error = key + QStringLiteral(" must be ") + choiceList(field.choices);
        return value;
    }
    return value;
}

// One step of the file; empty *error when it reads. `place` counts from 1.
Step readStep(const QJsonValue &value, int place, QString *error)
{
    Step step;
    const QString where = QStringLiteral("step %1").arg(place);
    if (!value.isObject()) {
        *error = where + QStringLiteral(": not an object");
        return step;
    }
    const QJsonObject object = value.toObject();
    const QJsonValue kindValue = object.value(KindKey);
    if (kindValue.isUndefined()) {
        *error = where + QStringLiteral(": no \"kind\"");
        return step;
    }
    if (!kindValue.isString()) {
        *error = where + QStringLiteral(": \"kind\" must be a text");
        return step;
    }
    const StepKind *kind = FindStepKind(kindValue.toString());
    if (!kind) {
        *error = where + QStringLiteral(": unknown kind ") + quoted(kindValue.toString());
        return step;
    }
    const QString named = where + QStringLiteral(" (") + quoted(kind->kind) + QStringLiteral("): ");
    step.kind = kind->kind;

    const QJsonValue enabled = object.value(EnabledKey);
    if (!enabled.isUndefined()) {
        if (!enabled.isBool()) {
            *error = named + QStringLiteral("\"enabled\" must be true or false");
            return step;
        }
        step.enabled = enabled.toBool();
    }

    step.scope = kind->defaultScope;
    const QJsonValue scope = object.value(ScopeKeyName);
    if (!scope.isUndefined()) {
        bool known = false;
        for (Scope s : {Scope::Stem, Scope::Extension, Scope::Name}) {
            if (scope.isString() && scope.toString() == ScopeKey(s)) {
                step.scope = s;
                known = true;
            }
        }
        if (!known) {
            *error = named + QStringLiteral("\"scope\" must be \"stem\", \"extension\" or \"name\"");
            return step;
        }
    }

    for (const Field &field : kind->fields) {
        QString problem;
        const QJsonValue read = readField(field, object.value(field.key), &problem);
        if (!problem.isEmpty()) {
            *error = named + problem;
            return step;
        }
        step.values.insert(field.key, read);
    }
    return step;
}

} // namespace

RulesReading ReadRules(const QByteArray &json)
{
    RulesReading reading;
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(json, &parseError);
    if (parseError.error != QJsonParseError::NoError) {
        reading.error
            = QStringLiteral("not JSON: %1 at offset %2").arg(parseError.errorString()).arg(parseError.offset);
        return reading;
    }
    if (!document.isObject()) {
        reading.error = QStringLiteral("not a rules file: the top level is not an object");
        return reading;
    }
    const QJsonObject top = document.object();

    // A file without a version, or of a version this program does not know, is never guessed at.
    const QJsonValue version = top.value(QStringLiteral("version"));
    if (version.isUndefined()) {
        reading.error = QStringLiteral("not a rules file: no version");
        return reading;
    }
    if (!version.isDouble()) {
        reading.error = QStringLiteral("\"version\" must be the number %1").arg(RulesFileVersion);
        return reading;
    }
    qint64 versionNumber = 0;
    if (!wholeNumber(version, &versionNumber) || versionNumber != RulesFileVersion) {
        reading.error = QStringLiteral("unknown version %1").arg(numberText(version));
        return reading;
    }

    const QJsonValue steps = top.value(QStringLiteral("steps"));
    if (!steps.isArray()) {
        reading.error
            = steps.isUndefined() ? QStringLiteral("no \"steps\"") : QStringLiteral("\"steps\" must be an array");
        return reading;
    }
    const QJsonArray array = steps.toArray();
    reading.rules.steps.reserve(array.size());
    for (qsizetype i = 0; i < array.size(); ++i) {
        Step step = readStep(array.at(i), int(i + 1), &reading.error);
        if (!reading.error.isEmpty()) {
            reading.rules = RuleSet();
            return reading;
        }
        reading.rules.steps.append(std::move(step));
    }
    return reading;
}

QByteArray WriteRules(const RuleSet &rules)
{
    QJsonArray steps;
    for (const Step &step : rules.steps) {
        QJsonObject object;
        object.insert(KindKey, step.kind);
        object.insert(EnabledKey, step.enabled);
        object.insert(ScopeKeyName, ScopeKey(step.scope));
        if (const StepKind *kind = FindStepKind(step.kind)) {
            // Every field of the kind, so that the file shows what can be set.
            for (const Field &field : kind->fields) {
                const auto found = step.values.constFind(field.key);
                object.insert(field.key, found != step.values.constEnd() ? *found : field.defaultValue);
            }
        } else {
            for (auto it = step.values.begin(); it != step.values.end(); ++it) {
                if (it.key() != KindKey && it.key() != EnabledKey && it.key() != ScopeKeyName)
                    object.insert(it.key(), it.value());
            }
        }
        steps.append(object);
    }
    QJsonObject top;
    top.insert(QStringLiteral("version"), RulesFileVersion);
    top.insert(QStringLiteral("steps"), steps);
    return QJsonDocument(top).toJson(QJsonDocument::Indented);
}

} // namespace Rules
