#include "rules/steps/Steps.h"

namespace Rules::Steps {

StepKind Extension()
{
    StepKind kind;
    kind.kind = QStringLiteral("extension");
    kind.title = QStringLiteral("Extension");
    kind.make = [](const QJsonObject &, QString *problem) -> std::unique_ptr<StepFunction> {
        *problem = QStringLiteral("not built yet");
        return nullptr;
    };
    kind.describe = [](const QJsonObject &) { return QStringLiteral("Extension"); };
    return kind;
}

} // namespace Rules::Steps
