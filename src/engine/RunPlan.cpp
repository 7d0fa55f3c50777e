#include "engine/RunPlan.h"

#include "engine/EntryPlanner.h"
#include "filelist/FileList.h"
#include "platform/FileCopy.h"
#include "platform/PathParts.h"

// The plan is made in parts, each in its own file: the folders as the run would find them
// (PlanFolders), the pass over the entries (EntryPlanner), the order-safe plan's decision once every entry
// is known (OrderSafeResolver), and the plan's words for people and scripts (PlanWording.cpp).

namespace {

// How many entries are planned between two questions to PlanOptions::proceed.
constexpr qsizetype ProceedEvery = 4096;

template <typename PathAt>
QList<PlanItem> PlanEntries(
    qsizetype count, PathAt pathAt, const RunChoices &choices, const RunParameters &answers, const PlanOptions &options)
{
    EntryPlanner planner(choices, answers, options);
    planner.reserve(count);
    for (qsizetype i = 0; i < count; ++i) {
        if (options.proceed && i % ProceedEvery == 0 && i > 0 && !options.proceed(i))
            break;
        planner.plan(pathAt(i));
    }
    planner.finish();
    return std::move(planner.items);
}

} // namespace

QList<PlanItem> PlanRun(
    const QStringList &entries, const RunChoices &choices, const RunParameters &answers, const PlanOptions &options)
{
    return PlanEntries(
        entries.size(), [&](qsizetype i) -> const QString & { return entries.at(i); }, choices, answers, options);
}

QList<PlanItem> PlanRun(
    const FileList &list, const RunChoices &choices, const RunParameters &answers, const PlanOptions &options)
{
    return PlanEntries(
        list.count(), [&](qsizetype i) { return list.textAt(int(i) + 1); }, choices, answers, options);
}

QString PlanItem::target() const
{
    if (!m_besideEntry)
        return m_target;
    const QStringView folder = PathParts(path).folder();
    QString target;
    target.reserve(folder.size() + newName.size());
    return target.append(folder).append(newName);
}

QString CopyRefusal(const QString &source, const QString &destination, bool *sameFile)
{
    const FileSystem::CopyStatus status = FileSystem::checkCopy(source, destination);
    if (sameFile)
        *sameFile = status.problem == FileSystem::CopyProblem::SameFile;
    return status.ok() ? QString() : status.description();
}
