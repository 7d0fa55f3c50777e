#include "rules/steps/Steps.h"

namespace Rules::Steps {

StepKind Number()
{
    StepKind kind;
    kind.kind = QStringLiteral("number");
    kind.title = QStringLiteral("Number");
    kind.make = [](const QJsonObject &, QString *problem) -> std::unique_ptr<StepFunction> {
        *problem = QStringLiteral("not built yet");
        return nullptr;
    };
    kind.describe = [](const QJsonObject &) { return QStringLiteral("Number"); };
    return kind;
}

} // namespace Rules::Steps
