// The template step on arbitrary templates and names: making it never crashes, and a template that cannot
// be made says why, naming a field or a brace. A template of literal text, "{{", "}}", {name} and {ext}
// gives exactly what a plain reading of it gives; a placeholder with no value (no file is read: the
// entry has no path) refuses the name with "no value for {...}", never a partial name.
//
// Input: the template, then the name it is applied to (texts of FuzzInput).

#include "FuzzInput.h"

#include "rules/RuleSet.h"

#include <cstdint>
#include <optional>

namespace {

// The template read plainly: literal text, "{{" and "}}" as braces, {name} as the stem and {ext} as the
// extension. Nothing for anything else.
std::optional<QString> PlainReading(const QString &pattern, QStringView stem, QStringView extension)
{
    QString result;
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        const QStringView rest = QStringView(pattern).sliced(i);
        if (rest.startsWith(u"{{") || rest.startsWith(u"}}")) {
            result.append(rest.at(0));
            ++i;
        } else if (rest.startsWith(u"{name}")) {
            result.append(stem);
            i += 5;
        } else if (rest.startsWith(u"{ext}")) {
            result.append(extension);
            i += 4;
        } else if (rest.at(0) == u'{' || rest.at(0) == u'}') {
            return std::nullopt;
        } else {
            result.append(rest.at(0));
        }
    }
    return result;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    FuzzInput input(data, size);
    const QString pattern = input.text();
    const QString name = input.text();

    const Rules::StepKind *kind = Rules::FindStepKind(QStringLiteral("template"));
    Rules::Step step = Rules::NewStep(*kind);
    step.values.insert(QStringLiteral("template"), pattern);
    const Rules::CompiledRules rules(Rules::RuleSet{{step}});
    const std::optional<QString> plain
        = PlainReading(pattern, Rules::SplitName(name).stem, Rules::SplitName(name).extension);
    if (!rules.valid()) {
        const QString problem = rules.problemText();
        if (!problem.contains(u'{') && !problem.contains(u'}'))
            Broken("a problem that names no field or brace", problem.toUtf8());
        if (plain)
            Broken("a plain template was refused", pattern.toUtf8() + "\n" + problem.toUtf8());
        return 0;
    }
    const NewName result = rules.apply(name, Rules::StepContext{});
    if (!result.refusal.isEmpty()) {
        const bool noValue
            = result.refusal.startsWith(QStringLiteral("no value for {")) && result.refusal.endsWith(u'}');
        const bool badName = result.refusal.startsWith(QStringLiteral("the new name"));
        if (!noValue && !badName)
            Broken("an unexpected refusal", result.refusal.toUtf8());
        if (noValue && !result.name.isEmpty())
            Broken("a name given with a missing value", result.name.toUtf8());
        if (noValue && plain)
            Broken("a plain template found no value", pattern.toUtf8());
        return 0;
    }
    if (plain) {
        const Rules::NameParts parts = Rules::SplitName(name);
        const QString expected = parts.hasExtension ? *plain + u'.' + parts.extension.toString() : *plain;
        if (result.name != expected)
            Broken("the template gave another name than its plain reading",
                pattern.toUtf8() + "\n" + result.name.toUtf8() + "\n" + expected.toUtf8());
    }
    return 0;
}
