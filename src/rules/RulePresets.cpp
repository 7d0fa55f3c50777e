#include "rules/RulePresets.h"

namespace Rules {

QString PresetFolder()
{
    return QString();
}
QList<Preset> ListPresets()
{
    return {};
}
std::optional<Preset> FindPreset(const QString &)
{
    return std::nullopt;
}
QString PresetNameProblem(const QString &)
{
    return QStringLiteral("not built yet");
}
QString SavePreset(const QString &, const RuleSet &, bool)
{
    return QStringLiteral("not built yet");
}
QString RenamePreset(const QString &, const QString &)
{
    return QStringLiteral("not built yet");
}
QString DeletePreset(const QString &)
{
    return QStringLiteral("not built yet");
}
RuleSet LastRules()
{
    return {};
}
void KeepLastRules(const RuleSet &) { }

} // namespace Rules
