#include "rules/steps/Steps.h"

namespace Rules::Steps {

StepKind Case()
{
    StepKind kind;
    kind.kind = QStringLiteral("case");
    kind.title = QStringLiteral("Case");
    kind.make = [](const QJsonObject &, QString *problem) -> std::unique_ptr<StepFunction> {
        *problem = QStringLiteral("not built yet");
        return nullptr;
    };
    kind.describe = [](const QJsonObject &) { return QStringLiteral("Case"); };
    return kind;
}

} // namespace Rules::Steps
