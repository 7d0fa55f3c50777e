/*
 * Reads and writes rules files as JSON. ReadRules parses the document, accepts only the exact
 * RulesFileVersion, and passes each element of "steps" to ReadStep. ReadStep checks the kind,
 * "enabled", "scope" and every field of the kind, and stops at the first problem. Any error
 * empties the whole rule set. WriteRules does the reverse: it writes every step with its kind,
 * enabled and scope keys and every field of its kind, using a field's default where the step holds
 * no value.
 */
#include "rules/RulesFile.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>

namespace Rules {

namespace {

const QString KindKey = QStringLiteral("kind");
const QString EnabledKey = QStringLiteral("enabled");
const QString ScopeKeyName = QStringLiteral("scope");

// Wraps the text in double quotes without escaping any quote inside it.
QString quoted(const QString &text)
{
    return u'"' + text + u'"';
}

// A version number as the file wrote it, for the message about it.
QString numberText(const QJsonValue &value)
{
    // A whole number that fits in 64 bits prints as digits ("2"); anything else prints with 17
    // significant digits (1.5 gives "1.5"), so the message shows the value the parser read rather
    // than a rounded one.
    qint64 n = 0;
    if (WholeNumber(value, &n))
        return QString::number(n);
    return QString::number(value.toDouble(), 'g', 17);
}

} // namespace

// *error is only written on failure and never cleared, so the caller passes it empty and tests it
// afterwards; on failure the returned step holds only what was set before the problem.
Step ReadStep(const QJsonValue &value, int place, QString *error)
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
    // The prefix uses the kind's own name, for example `step 2 ("case"): `, and is put before
    // every later message.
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

    // The kind's default scope holds unless the file names one.
    step.scope = kind->defaultScope;
    const QJsonValue scope = object.value(ScopeKeyName);
    if (!scope.isUndefined()) {
        // A scope that is not a string is reported the same way as an unknown scope name, rather
        // than falling back to the default.
        const std::optional<Scope> known = scope.isString() ? FindScope(scope.toString()) : std::nullopt;
        if (known)
            step.scope = *known;
        else {
            *error = named + QStringLiteral("\"scope\" must be \"stem\", \"extension\" or \"name\"");
            return step;
        }
    }

    // Only the kind's own fields are read, so other keys in the object are ignored; CheckField
    // gives an absent field its default.
    for (const Field &field : kind->fields) {
        QString problem;
        const QJsonValue read = CheckField(field, object.value(field.key), &problem);
        if (!problem.isEmpty()) {
            *error = named + problem;
            return step;
        }
        step.values.insert(field.key, read);
    }
    return step;
}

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
    // The value must be a whole number equal to RulesFileVersion; a fraction or any other number
    // gives "unknown version".
    if (!WholeNumber(version, &versionNumber) || versionNumber != RulesFileVersion) {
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
        // Places count from 1 in messages, so the first element is "step 1".
        Step step = ReadStep(array.at(i), int(i + 1), &reading.error);
        if (!reading.error.isEmpty()) {
            // A failed reading never keeps the steps read before the bad one.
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
        // For a kind this program does not know, the step's values are copied as they stand.
        if (const StepKind *kind = FindStepKind(step.kind)) {
            // Every field of the kind, so that the file shows what can be set.
            for (const Field &field : kind->fields) {
                const auto found = step.values.constFind(field.key);
                object.insert(field.key, found != step.values.constEnd() ? *found : field.defaultValue);
            }
        } else {
            // The reserved keys are skipped so that a stray "kind", "enabled" or "scope" in the
            // values cannot overwrite the step's own.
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
