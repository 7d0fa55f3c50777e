/*
 * Makes each operation in OperationCatalogue usable as a step. The choice lists the catalogue's
 * keys and texts in catalogue order. The step's make gathers the text, replacement and count
 * answers into RunParameters and builds an OperationFunction, which runs the entry's apply on each
 * name. A Failure thrown there becomes that name's refusal, while a count that ConvertNumber
 * rejects is caught once in make, so the step is not built at all.
 */
#include "rules/steps/Steps.h"

#include "engine/NumberReading.h"
#include "engine/OperationCatalogue.h"
#include "support/Failure.h"

namespace Rules::Steps {

namespace {

// One of the window's operations with its answers, computed exactly as the window's run computes it.
class OperationFunction final : public StepFunction {
public:
    OperationFunction(const CatalogueEntry &entry, RunParameters answers, bool matchCase)
        : m_entry(entry), m_answers(std::move(answers)), m_matchCase(matchCase)
    {
    }

    bool apply(QString &text, const StepContext &, QString *refusal) const override
    {
        try {
            text = m_entry.apply(text, m_answers, m_matchCase);
        } catch (const Failure &failure) {
            *refusal = failure.description();
            // The entry threw before the assignment, so the name is left unchanged.
            return false;
        }
        return true;
    }

private:
    // Refers to the catalogue entry instead of copying it, so that entry must outlive this
    // function.
    const CatalogueEntry &m_entry;
    RunParameters m_answers;
    bool m_matchCase;
};

} // namespace

StepKind Operation()
{
    StepKind kind{.kind = QStringLiteral("operation"), .title = QStringLiteral("Operation")};
    kind.scoped = false;
    QStringList keys;
    QStringList texts;
    for (const CatalogueEntry &entry : OperationCatalogue()) {
        keys << entry.key;
        texts << entry.text;
    }
    kind.fields = {
        Field::choice(QStringLiteral("key"), QStringLiteral("Oper&ation:"), keys, texts),
        Field::text(QStringLiteral("text"), QStringLiteral("&Text:")),
        Field::text(QStringLiteral("with"), QStringLiteral("&Replace with:")),
        Field::text(QStringLiteral("count"), QStringLiteral("&Count:")),
        Field::flag(QStringLiteral("ignoreCase"), QStringLiteral("&Ignore case"), false),
    };
    kind.make = [](const StepValues &values, QString *problem) -> std::unique_ptr<StepFunction> {
        // The chosen index picks the entry at the same position the loop above used to build keys
        // and texts.
        const CatalogueEntry &entry = OperationCatalogue().at(values.choice(u"key"));
        RunParameters answers;
        answers.ReplaceWith = values.text(u"with");
        answers.UserText = values.text(u"text");
        answers.Number = values.text(u"count");
        // A count that is no number fails on every name alike: the step cannot be used.
        if (entry.asks.number) {
            try {
                ConvertNumber(answers.Number);
            } catch (const Failure &failure) {
                *problem = QStringLiteral("count \"%1\": %2").arg(answers.Number, failure.description());
                return nullptr;
            }
        }
        // The stored flag is inverted: ignoring case means matching case is off.
        return std::make_unique<OperationFunction>(entry, std::move(answers), !values.flag(u"ignoreCase"));
    };
    kind.describe = [](const StepValues &values) {
        const CatalogueEntry &entry = OperationCatalogue().at(values.choice(u"key"));
        QStringList answers;
        if (entry.asks.userText)
            answers << QStringLiteral("\"%1\"").arg(values.text(u"text"));
        if (entry.asks.replacement)
            answers << QStringLiteral("with \"%1\"").arg(values.text(u"with"));
        if (entry.asks.number)
            answers << values.text(u"count");
        // Only the answers the entry asks for are listed, joined by spaces after its text and a
        // colon; with none, the entry's text alone is shown.
        return answers.isEmpty() ? entry.text : entry.text + QStringLiteral(": ") + answers.join(u' ');
    };
    return kind;
}

} // namespace Rules::Steps
