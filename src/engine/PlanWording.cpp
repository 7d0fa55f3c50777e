/*
 * Turns a plan's rows into words and counts. Summarize tallies each status by its integer value,
 * plus the rows with conflict marks and the rows IsProblem flags; SummaryText then lists each
 * nonzero count with StatusText's wording. StatusText gives the readable wording of a status, and
 * StatusKey a short hyphenated key for the same status. DescribeItem joins a row's status, its
 * reason and the preview conflict wording that ConflictText builds from the row's conflict bits.
 */
#include "engine/RunPlan.h"

#include "support/Main.h"

// The plan's words: the statuses and conflicts as the preview, --dry-run and the summaries say them.

PlanSummary Summarize(const QList<PlanItem> &plan)
{
    PlanSummary summary;
    for (const PlanItem &item : plan) {
        // counts is indexed by the status's integer value; SummaryText reads the same slots back
        // by walking from 0 up to PlanStatusCount.
        ++summary.counts[int(item.status)];
        // The comparison adds 1 or 0, so a row with several conflict bits counts once here.
        summary.conflicts += item.conflicts != NoConflict;
        summary.problems += IsProblem(item);
    }
    return summary;
}

bool IsProblem(const PlanItem &item)
{
    // A row is a problem when it has any conflict bit, whatever its status; a Renamed row marked
    // SameNewName, for example, counts.
    return item.conflicts != NoConflict || item.status == PlanStatus::Refused || item.status == PlanStatus::Conflict
        || item.status == PlanStatus::CannotShorten || item.status == PlanStatus::PassedOverMissing;
}

QString StatusText(PlanStatus status)
{
    switch (status) {
    case PlanStatus::Renamed:
        return QStringLiteral("renamed");
    case PlanStatus::Copied:
        return QStringLiteral("copied (new file)");
    case PlanStatus::CopiedOver:
        return QStringLiteral("copied over an existing file");
    case PlanStatus::Unchanged:
        return QStringLiteral("unchanged");
    case PlanStatus::CannotShorten:
        return QStringLiteral("Cannot shorten");
    case PlanStatus::PassedOverHidden:
        return QStringLiteral("passed over (hidden)");
    case PlanStatus::PassedOverFolder:
        return QStringLiteral("passed over (folder)");
    case PlanStatus::PassedOverMissing:
        return QStringLiteral("passed over (missing)");
    case PlanStatus::Refused:
        return QStringLiteral("refused");
    case PlanStatus::Conflict:
        return QStringLiteral("passed over (conflict)");
    }
    // A value that matches none of the cases falls through the switch to an empty text.
    return QString();
}

QString StatusKey(PlanStatus status)
{
    switch (status) {
    case PlanStatus::Renamed:
        return QStringLiteral("renamed");
    case PlanStatus::Copied:
        return QStringLiteral("copied");
    case PlanStatus::CopiedOver:
        return QStringLiteral("copied-over");
    case PlanStatus::Unchanged:
        return QStringLiteral("unchanged");
    case PlanStatus::CannotShorten:
        return QStringLiteral("cannot-shorten");
    case PlanStatus::PassedOverHidden:
        return QStringLiteral("hidden");
    case PlanStatus::PassedOverFolder:
        return QStringLiteral("folder");
    case PlanStatus::PassedOverMissing:
        return QStringLiteral("missing");
    case PlanStatus::Refused:
        return QStringLiteral("refused");
    case PlanStatus::Conflict:
        return QStringLiteral("conflict");
    }
    return QString();
}

QString ConflictText(const PlanItem &item, const QList<PlanItem> &plan, ConflictWording wording)
{
    const bool preview = wording == ConflictWording::Preview;
    // conflictWith is checked against the plan's bounds: -1, or an index past the end, leaves
    // other empty, and the listing then appends no path.
    const bool named = item.conflictWith >= 0 && item.conflictWith < plan.size();
    // The preview names the other entry by its file name in every mark, the listing by its path once,
    // after the last mark.
    const QString other = named
        ? (preview ? Main::FileNameFromPath(plan.at(item.conflictWith).path) : plan.at(item.conflictWith).path)
        : QString();
    QStringList marks;
    if (item.conflicts & SameNewName)
        marks << (preview ? QStringLiteral("same new name as %1").arg(other)
                          : QStringLiteral("conflict: another file gets the same new name"));
    if (item.conflicts & NewNameOfLaterEntry)
        marks << (preview ? QStringLiteral("new name is that of a later entry, %1").arg(other)
                          : QStringLiteral("conflict: the new name is that of a later file"));
    if (item.conflicts & NameWantedByEarlier)
        marks << (preview ? QStringLiteral("an earlier entry, %1, takes this name").arg(other)
                          : QStringLiteral("conflict: an earlier file wants this name"));
    // NameStaysTaken may be set with no row named; the preview then says the name's holder is not
    // in the list, while the listing wording is the same either way.
    if (item.conflicts & NameStaysTaken) {
        if (preview)
            marks << (named ? QStringLiteral("new name stays taken by %1").arg(other)
                            : QStringLiteral("new name stays taken by a file not in the list"));
        else
            marks << QStringLiteral("conflict: the new name stays taken");
    }
    // With SameNewName and NameWantedByEarlier against the row at /a/b.txt, the listing gives
    // "conflict: another file gets the same new name; conflict: an earlier file wants this name
    // (/a/b.txt)".
    if (!preview && named && !marks.isEmpty())
        marks.last() += QStringLiteral(" (") + other + QLatin1Char(')');
    return marks.join(QStringLiteral("; "));
}

QString DescribeItem(const PlanItem &item, const QList<PlanItem> &plan)
{
    QString text = StatusText(item.status);
    if (!item.reason.isEmpty())
        text += QStringLiteral(": ") + item.reason;
    // DescribeItem always uses the preview wording, so the other entry appears by its file name in
    // each mark.
    const QString conflicts = ConflictText(item, plan, ConflictWording::Preview);
    if (!conflicts.isEmpty())
        text += QStringLiteral("; ") + conflicts;
    return text;
}

QString SummaryText(const PlanSummary &summary)
{
    QStringList parts;
    for (int s = 0; s < PlanStatusCount; ++s) {
        if (summary.counts[s])
            parts << QStringLiteral("%1 %2").arg(summary.counts[s]).arg(StatusText(PlanStatus(s)));
    }
    if (summary.conflicts)
        parts << QStringLiteral("%1 in conflict").arg(summary.conflicts);
    // An empty plan, or one with all counts and conflicts at zero, gives "nothing to do".
    if (parts.isEmpty())
        return QStringLiteral("nothing to do");
    return parts.join(QStringLiteral(", "));
}
