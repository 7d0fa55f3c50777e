#include "rules/steps/Steps.h"

namespace Rules::Steps {

StepKind Unicode()
{
    StepKind kind;
    kind.kind = QStringLiteral("unicode");
    kind.title = QStringLiteral("Unicode");
    kind.make = [](const QJsonObject &, QString *problem) -> std::unique_ptr<StepFunction> {
        *problem = QStringLiteral("not built yet");
        return nullptr;
    };
    kind.describe = [](const QJsonObject &) { return QStringLiteral("Unicode"); };
    return kind;
}

} // namespace Rules::Steps
