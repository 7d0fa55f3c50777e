#pragma once

#include "engine/OperationCatalogue.h"
#include "engine/RunChoices.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <array>
#include <functional>

class FileList;
class NameSource;

// What a run would do with one entry.
enum class PlanStatus : quint8 {
    Renamed,
    Copied, // a new file in the output folder
    CopiedOver, // replaces a file of that name in the output folder
    Unchanged, // the new path is the file's own (in copy mode: the copy would land on the source itself)
    CannotShorten, // no new name; reason holds the operation's failure, if any
    PassedOverHidden,
    PassedOverFolder,
    PassedOverMissing,
    Refused, // the rename or copy would fail; reason holds the description the run would show
    // An order-safe plan passes the entry over: another entry takes the same new name, or the new name stays
    // taken by a file that keeps its name (see PlanOptions::orderSafe). The conflict marks tell which.
    Conflict,
};
inline constexpr int PlanStatusCount = 10;

// Conflicts between entries, as bit flags; both entries of a conflict are marked.
enum PlanConflict : quint8 {
    NoConflict = 0,
    SameNewName = 1, // another entry gets the same new path
    NewNameOfLaterEntry = 2, // the new path is the current path of a later entry (a rename chain)
    NameWantedByEarlier = 4, // the current path is the new path of an earlier entry
    // An order-safe plan: the new path is held by a file that keeps its name (not in the list, a folder, or
    // an entry that is not renamed); conflictWith names that entry, when it is one. Only this entry is marked.
    NameStaysTaken = 8,
};

struct PlanItem {
    QString path; // the entry as listed
    QString newName; // empty when the operation gives none
    PlanStatus status = PlanStatus::CannotShorten;
    quint8 conflicts = NoConflict;
    bool nameRefused = false; // Refused by the plan's name source (PlanOptions::names), not by the file system
    int conflictWith = -1; // row of the other entry of the first conflict found
    QString reason;
    // The file a rename moves (device and inode), as the plan's folder listing gave it; both 0 where the
    // listing does not identify files. The apply journals it without a status read of its own.
    quint64 device = 0;
    quint64 inode = 0;

    // The path the file would get (renamed) or be copied to; empty when none. A rename's target is the
    // entry's folder as spelt in its path followed by the new name: it is made when asked for, since a
    // plan of many entries would otherwise hold a second long string for each.
    QString target() const;
    void setTarget(QString target)
    {
        m_target = std::move(target);
        m_besideEntry = false;
    }
    void setTargetBesideEntry()
    {
        m_target.clear();
        m_besideEntry = true;
    }

private:
    QString m_target;
    bool m_besideEntry = false;
};

struct PlanSummary {
    std::array<int, PlanStatusCount> counts{};
    int conflicts = 0; // entries with a conflict mark
    int problems = 0; // entries IsProblem() holds for
    int count(PlanStatus status) const { return counts[int(status)]; }
};

// Computes, in one pass over the entries and without touching a file, what a run with these choices and
// answers would do, entry by entry, by the run's own rules: each folder is read once and what earlier
// entries would change is followed, so the plan agrees with the run that follows it.
//
// With options.names the new names come from that source (a fresh one for each plan) instead of the
// operation the choices show; a name it refuses makes the entry Refused with its reason. options.proceed,
// when set, is asked every few thousand entries with how many are planned so far: false ends the plan
// there, with the items planned up to then.
//
// options.orderSafe plans for ApplyPlan() (engine/PlanApply.h) instead of the window's entry-by-entry run:
// every file is looked at as it is before anything moves, and a rename whose new name is held by another
// entry that is renamed too is no conflict (the apply orders chains and cycles). Entries that want the
// same new name, and entries whose new name stays taken (by a file not in the list, a folder, an entry
// that keeps its name, or one of those further along a chain) get PlanStatus::Conflict.
//
// options.numberDuplicates: instead of a conflict over a new name, the second entry that would take it
// gets "name (2).ext", the third "name (3).ext", each with the first number whose name is free in that
// folder (no file has it now and no entry wants it). In an order-safe plan a new name that stays taken is
// numbered the same way, the numbers going out in the list's order; in copy mode a second copy to the same
// name is.
struct PlanOptions {
    NameSource *names = nullptr;
    std::function<bool(qsizetype planned)> proceed;
    bool orderSafe = false;
    bool numberDuplicates = false;
};
QList<PlanItem> PlanRun(const QStringList &entries, const RunChoices &choices, const RunParameters &answers,
    const PlanOptions &options = PlanOptions());
QList<PlanItem> PlanRun(const FileList &list, const RunChoices &choices, const RunParameters &answers,
    const PlanOptions &options = PlanOptions());

// Why the copy of source onto destination in the output folder would be refused, the way the copy
// decides it, without writing anything; empty when it would be made. *sameFile is set when both name one
// file. The plan and the run ask this one function.
QString CopyRefusal(const QString &source, const QString &destination, bool *sameFile = nullptr);

PlanSummary Summarize(const QList<PlanItem> &plan);

// Refused, "Cannot shorten", missing, or marked with a conflict.
bool IsProblem(const PlanItem &item);

// "renamed", "copied (new file)", "copied over an existing file", "unchanged", "Cannot shorten",
// "passed over (hidden)", "passed over (folder)", "passed over (missing)", "refused",
// "passed over (conflict)".
QString StatusText(PlanStatus status);
// A short stable word for each status, by which the tests name it (--dry-run prints StatusText): renamed,
// copied, copied-over, unchanged, cannot-shorten, hidden, folder, missing, refused, conflict.
QString StatusKey(PlanStatus status);
// How conflict marks are worded: in the preview each mark names the other entry by its file name ("same
// new name as b.txt"); in a listing of the plan each mark says "conflict: ..." and the other entry's path
// follows the last one in parentheses.
enum class ConflictWording { Preview, Listing };
// The item's conflict marks in words, separated by "; " (same new name, new name of a later entry, name
// wanted by an earlier one, in that order); empty when it has none. The other entry is the one at
// item.conflictWith in plan.
QString ConflictText(const PlanItem &item, const QList<PlanItem> &plan, ConflictWording wording);
// The status with its reason and conflict marks (ConflictWording::Preview), as one line of text for a
// person.
QString DescribeItem(const PlanItem &item, const QList<PlanItem> &plan);
// "12 renamed, 1 refused, 2 conflicts" (statuses with a count of 0 left out).
QString SummaryText(const PlanSummary &summary);
