#include "rules/steps/Steps.h"

namespace Rules::Steps {

StepKind Operation()
{
    StepKind kind;
    kind.kind = QStringLiteral("operation");
    kind.title = QStringLiteral("Operation");
    kind.make = [](const QJsonObject &, QString *problem) -> std::unique_ptr<StepFunction> {
        *problem = QStringLiteral("not built yet");
        return nullptr;
    };
    kind.describe = [](const QJsonObject &) { return QStringLiteral("Operation"); };
    return kind;
}

} // namespace Rules::Steps
