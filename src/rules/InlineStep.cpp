/*
 * Turns one written step into a Step. SplitWords breaks the line into words, and ReadInlineStep
 * makes a JSON object from them: the first word is the "kind", and each other word is a key=value
 * pair or a bare flag. Each value is typed by the field its key names through TypedValue, and the
 * object then goes to ReadStep, so the rules file's own checks and messages judge the values.
 * Unknown, repeated and bare non-flag keys are refused here, before ReadStep sees them.
 */
#include "rules/InlineStep.h"

#include "rules/RulesFile.h"

#include <QJsonObject>

namespace Rules {

std::optional<QStringList> SplitWords(const QString &line, QString *error)
{
    QStringList words;
    QString word;
    bool inWord = false;
    const qsizetype n = line.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = line.at(i);
        if (c == u' ' || c == u'\t' || c == u'\n') {
            if (inWord)
                words << word;
            word.clear();
            inWord = false;
            continue;
        }
        // Set before any quote is read, so a word written only as '' or "" still counts as an
        // empty word.
        inWord = true;
        if (c == u'\'') {
            // Inside single quotes nothing is special: everything up to the next quote is taken as
            // it is, backslashes included.
            const qsizetype close = line.indexOf(u'\'', i + 1);
            if (close < 0) {
                *error = QStringLiteral("a single quote is not closed");
                return std::nullopt;
            }
            word += QStringView(line).sliced(i + 1, close - i - 1);
            i = close;
        } else if (c == u'"') {
            qsizetype j = i + 1;
            for (; j < n && line.at(j) != u'"'; ++j) {
                if (line.at(j) == u'\\' && j + 1 < n && (line.at(j + 1) == u'"' || line.at(j + 1) == u'\\'))
                    ++j;
                word += line.at(j);
            }
            // j reaches n only when the loop ran out of text without finding the closing quote.
            if (j == n) {
                *error = QStringLiteral("a double quote is not closed");
                return std::nullopt;
            }
            i = j;
        } else if (c == u'\\' && i + 1 < n && QStringView(u" \t\n'\"\\").contains(line.at(i + 1))) {
            word += line.at(++i);
        } else {
            word += c;
        }
    }
    if (inWord)
        words << word;
    return words;
}

namespace {

// The value of key=value as the rules file would hold it: a number or true/false where the field takes
// one and the text is one; any other text stays a text, for the rules file's check to name.
QJsonValue TypedValue(const Field *field, const QString &text)
{
    if (!field)
        return text;
    switch (field->type) {
    case Field::Type::Integer: {
        bool ok = false;
        // Text that does not read as a 64-bit number, such as "12x" or one too large, stays text.
        const qint64 number = text.toLongLong(&ok);
        return ok ? QJsonValue(number) : QJsonValue(text);
    }
    case Field::Type::Flag:
        // Only the exact lower-case words become booleans.
        if (text == u"true")
            return true;
        if (text == u"false")
            return false;
        return text;
    case Field::Type::Text:
    case Field::Type::Choice:
        break;
    }
    return text;
}

} // namespace

Step ReadInlineStep(const QString &line, int place, QString *error)
{
    const QString where = QStringLiteral("step %1").arg(place);
    QString problem;
    const std::optional<QStringList> words = SplitWords(line, &problem);
    if (!words) {
        *error = where + QStringLiteral(": ") + problem;
        return Step();
    }
    if (words->isEmpty()) {
        *error = where + QStringLiteral(": no \"kind\"");
        return Step();
    }
    const StepKind *kind = FindStepKind(words->constFirst());
    QJsonObject object{{QStringLiteral("kind"), words->constFirst()}};
    const QString named = kind ? where + QStringLiteral(" (\"") + kind->kind + QStringLiteral("\"): ") : QString();
    // For an unknown kind the loop is skipped, and the object holds only "kind" for ReadStep to
    // judge.
    for (qsizetype i = 1; kind && i < words->size(); ++i) {
        const QString &word = words->at(i);
        const qsizetype equals = word.indexOf(u'=');
        // A word without "=" is all key: a bare flag.
        const QString key = equals < 0 ? word : word.first(equals);
        const Field *field = kind->field(key);
        // The rules file ignores a key it does not know; a word typed here is meant, and a mistyped one is
        // said.
        if (!field && key != u"scope") {
            *error = named + QStringLiteral("unknown key \"%1\"").arg(key);
            return Step();
        }
        if (object.contains(key)) {
            *error = named + QStringLiteral("\"%1\" is given twice").arg(key);
            return Step();
        }
        if (equals < 0) {
            // A bare "scope" is refused here too, because it has no field.
            if (!field || field->type != Field::Type::Flag) {
                *error = named + QStringLiteral("\"%1\" needs a value: %1=...").arg(key);
                return Step();
            }
            object.insert(key, true);
            continue;
        }
        // "scope" has no field, so its value stays text.
        object.insert(key, TypedValue(field, word.sliced(equals + 1)));
    }
    return ReadStep(object, place, error);
}

} // namespace Rules
