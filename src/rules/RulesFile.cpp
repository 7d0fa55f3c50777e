#include "rules/RulesFile.h"

namespace Rules {

RulesReading ReadRules(const QByteArray &json)
{
    Q_UNUSED(json);
    RulesReading reading;
    reading.error = QStringLiteral("not built yet");
    return reading;
}

QByteArray WriteRules(const RuleSet &rules)
{
    Q_UNUSED(rules);
    return QByteArray();
}

} // namespace Rules
