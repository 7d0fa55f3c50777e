// The rename rules' steps on any name with any values their fields take: a rule set of one to three steps
// never crashes, and a name it gives (no refusal) holds no "/", no NUL and no lone surrogate. A rule set
// that ends in a portable step gives names other systems can store, within its byte limit; one that ends
// in a unicode step to ASCII with an ASCII replacement gives ASCII.
//
// Input: a byte for the number of steps; for each step its kind's key as a text ("replace", ended by
// 0xFF: a kind added anywhere in StepKinds() leaves every input's meaning as it was; a key no kind has
// leaves the step out), a byte for its scope and one or more bytes per field in the kind's order (a text,
// a flag's byte, a choice's byte, an integer's selector byte and, for any value in the range, eight
// bytes); then two bytes for the entry's place and the name itself (FuzzInput.h).

#include "FuzzInput.h"

#include "rules/RuleSet.h"

#include <QJsonObject>

#include <cstring>

using namespace Rules;

namespace {

// A whole number of the field's range: its ends, its default, or any value in it.
qint64 Integer(FuzzInput &input, const Field &field)
{
    switch (input.byte() % 4) {
    case 0:
        return field.minimum;
    case 1:
        return field.maximum;
    case 2:
        return field.defaultValue.toInteger();
    default:
        break;
    }
    quint64 raw = 0;
    for (int i = 0; i < 8; ++i)
        raw = (raw << 8) | input.byte();
    const quint64 span = quint64(field.maximum) - quint64(field.minimum);
    if (span == std::numeric_limits<quint64>::max())
        return qint64(raw);
    return qint64(quint64(field.minimum) + raw % (span + 1));
}

QJsonValue Value(FuzzInput &input, const Field &field)
{
    switch (field.type) {
    case Field::Type::Text:
        return input.text();
    case Field::Type::Flag:
        return (input.byte() & 1) != 0;
    case Field::Type::Integer:
        return Integer(input, field);
    case Field::Type::Choice:
        return field.choices.isEmpty() ? field.defaultValue : field.choices.at(input.byte() % field.choices.size());
    }
    return field.defaultValue;
}

// The kind whose key the input spells. The keys are compared with strcmp, whose arguments libFuzzer
// watches and offers to its mutations: it finds every key without a dictionary.
const StepKind *KindNamed(const QString &text)
{
    const QByteArray key = text.toUtf8();
    if (qstrlen(key.constData()) != size_t(key.size()))
        return nullptr;
    for (const StepKind &kind : StepKinds()) {
        if (std::strcmp(key.constData(), kind.kind.toUtf8().constData()) == 0)
            return &kind;
    }
    return nullptr;
}

bool IsAsciiText(const QString &text)
{
    for (const QChar c : text) {
        if (c.unicode() >= 0x80)
            return false;
    }
    return true;
}

// What a portable step promises of its name: nothing Windows, FAT or SMB refuses, within its bytes.
const char *PortableProblem(const QString &name, qint64 maxBytes)
{
    if (name.toUtf8().size() > maxBytes)
        return "longer than its maximum bytes";
    if (name.endsWith(u'.') || name.endsWith(u' '))
        return "ends with a dot or a space";
    for (const QChar c : name) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7F || QStringView(u"<>:\"/\\|?*").contains(c))
            return "holds a character other systems cannot store";
    }
    return nullptr;
}

QByteArray Details(const QList<Step> &steps, const QString &name, const QString &result)
{
    QByteArray details;
    for (const Step &step : steps) {
        details += "step " + step.kind.toUtf8() + " (" + ScopeKey(step.scope).toUtf8() + "):";
        for (auto it = step.values.begin(); it != step.values.end(); ++it) {
            const QJsonValue value = it.value();
            details += ' ' + it.key().toUtf8() + '='
                + (value.isString() ? "[" + Units(value.toString()) + "]"
                                    : QByteArray::number(value.toVariant().toLongLong()));
        }
        details += '\n';
    }
    return details + "name: " + Units(name) + "\nresult: " + Units(result);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    FuzzInput input(data, size);
    RuleSet rules;
    const int count = 1 + input.byte() % 3;
    for (int s = 0; s < count; ++s) {
        const StepKind *kind = KindNamed(input.text());
        if (!kind)
            continue;
        Step step = NewStep(*kind);
        step.scope = Scope(input.byte() % 3);
        for (const Field &field : kind->fields)
            step.values.insert(field.key, Value(input, field));
        rules.steps.append(step);
    }
    if (rules.steps.isEmpty())
        return 0;
    StepContext context;
    context.index = input.byte();
    context.indexInFolder = input.byte() % (context.index + 1);
    const QString name = input.text();

    const CompiledRules compiled(rules);
    if (!compiled.valid())
        return 0;
    const NewName result = compiled.apply(name, context);
    if (!result.refusal.isEmpty())
        return 0;
    const QString &given = result.name;
    if (given.contains(u'/') || given.contains(QChar(0)) || HasLoneSurrogate(given))
        Broken("a name the rules gave holds \"/\", NUL or a lone surrogate", Details(rules.steps, name, given));

    const Step &last = rules.steps.last();
    if (last.kind == u"portable") {
        if (const char *problem = PortableProblem(given, last.values.value(QStringLiteral("maxBytes")).toInteger()))
            Broken(problem, Details(rules.steps, name, given));
    }
    if (last.kind == u"unicode" && last.scope == Scope::Name
        && last.values.value(QStringLiteral("form")).toString() == u"ascii"
        && IsAsciiText(last.values.value(QStringLiteral("replacement")).toString()) && !IsAsciiText(given))
        Broken("the ASCII form gave a character beyond ASCII", Details(rules.steps, name, given));
    return 0;
}
