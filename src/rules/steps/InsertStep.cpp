#include "rules/steps/Steps.h"

namespace Rules::Steps {

StepKind Insert()
{
    StepKind kind;
    kind.kind = QStringLiteral("insert");
    kind.title = QStringLiteral("Insert");
    kind.make = [](const QJsonObject &, QString *problem) -> std::unique_ptr<StepFunction> {
        *problem = QStringLiteral("not built yet");
        return nullptr;
    };
    kind.describe = [](const QJsonObject &) { return QStringLiteral("Insert"); };
    return kind;
}

} // namespace Rules::Steps
