#include "rules/steps/Steps.h"

namespace Rules::Steps {

StepKind Portable()
{
    StepKind kind;
    kind.kind = QStringLiteral("portable");
    kind.title = QStringLiteral("Portable");
    kind.make = [](const QJsonObject &, QString *problem) -> std::unique_ptr<StepFunction> {
        *problem = QStringLiteral("not built yet");
        return nullptr;
    };
    kind.describe = [](const QJsonObject &) { return QStringLiteral("Portable"); };
    return kind;
}

} // namespace Rules::Steps
