#include "engine/PlanApply.h"

#include "engine/NameSource.h"
#include "filelist/FileList.h"

namespace {

class PlanNameSource final : public NameSource {
public:
    explicit PlanNameSource(const QList<PlanItem> &plan) : m_plan(plan) { }
    NewName next(int position, const QString &) override
    {
        if (position < 1 || position > m_plan.size())
            return {QString(), QStringLiteral("not in the plan")};
        const PlanItem &item = m_plan.at(position - 1);
        if (item.nameRefused)
            return {item.newName, item.reason};
        if (item.status == PlanStatus::Conflict)
            return {item.newName, ConflictText(item, m_plan, ConflictWording::Listing)};
        return {item.newName, QString()};
    }

private:
    const QList<PlanItem> &m_plan;
};

} // namespace

std::unique_ptr<NameSource> PlanNames(const QList<PlanItem> &plan)
{
    return std::make_unique<PlanNameSource>(plan);
}

void ApplyPlan(WindowPort &window, const FileList &list, Dialogs &dialogs, const RunParameters &answers,
    const QList<PlanItem> &plan, const RunOptions &options)
{
    // Stand-in until the ordered apply lands: the window's run with the plan's names.
    const std::unique_ptr<NameSource> names = PlanNames(plan);
    RunOptions run = options;
    run.names = names.get();
    RunShortening(window, list, dialogs, answers, run);
}
