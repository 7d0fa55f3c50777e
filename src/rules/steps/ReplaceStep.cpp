#include "rules/steps/Steps.h"

namespace Rules::Steps {

StepKind Replace()
{
    StepKind kind;
    kind.kind = QStringLiteral("replace");
    kind.title = QStringLiteral("Replace");
    kind.make = [](const QJsonObject &, QString *problem) -> std::unique_ptr<StepFunction> {
        *problem = QStringLiteral("not built yet");
        return nullptr;
    };
    kind.describe = [](const QJsonObject &) { return QStringLiteral("Replace"); };
    return kind;
}

} // namespace Rules::Steps
