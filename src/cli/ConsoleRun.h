#pragma once

#include "cli/CommandLine.h"
#include "engine/RunPlan.h"

#include <cstdio>

class ConsoleControl;
class FileList;
class NameRecipe;

namespace Cli {

// --apply and --rules: the order-safe plan of the run (PlanRun with PlanOptions::orderSafe, numbered as
// --on-conflict says), applied by a RenameJob (RenameJob::apply) and reported line by line. With --on-conflict stop and
// a conflict in the plan nothing is changed and the conflicts are listed. Returns the exit status: 0 when every file
// was handled, 1 when some failed or were passed over for a conflict. When a termination signal stops the command, the
// run stops before its next file and the summary says so; ending the program is the caller's.
int ApplyToFiles(const Request &request, const FileList &list, ConsoleControl &control, std::FILE *out, std::FILE *err);

// --dry-run: the plan of that run, one line per entry, and nothing changed. 1 when --on-conflict is stop
// and the plan has a conflict. Nothing is printed when a termination signal stops the command meanwhile.
int PrintPlan(const Request &request, const FileList &list, ConsoleControl &control, std::FILE *out, std::FILE *err);

// The parts of those commands, for --edit: the order-safe plan with the given names (null: the request's
// operation or rules), read ahead and planned by ComputePlan() and ended early when a termination signal
// stops the control, the plan's lines as --dry-run prints them, the conflicts listed when --on-conflict stop
// finds one (true: nothing is to change), and the plan applied with its report (a RenameJob).
QList<PlanItem> PlanRequest(
    const Request &request, const FileList &list, const NameRecipe *recipe, ConsoleControl &control);
void WritePlanLines(const QList<PlanItem> &plan, std::FILE *out);
bool StopForConflicts(const Request &request, const QList<PlanItem> &plan, std::FILE *err);
int ApplyPlanned(const Request &request, const FileList &list, const QList<PlanItem> &plan, ConsoleControl &control,
    std::FILE *out, std::FILE *err);

// An entry the plan holds in conflict: it wants the name another entry wants, or one that stays taken.
bool InConflict(const PlanItem &item);

// --undo: the last run undone as the window's undo does it, without asking. A termination signal stops it
// after the step in progress, and the summary says so; the rest of the run stays to be undone by another
// --undo. Ending the program by the signal is the caller's.
int UndoLastRun(ConsoleControl &control, std::FILE *out, std::FILE *err);

} // namespace Cli
