#pragma once

#include "engine/OperationCatalogue.h"
#include "engine/RunPlan.h"
#include "engine/ShorteningRun.h"

#include <QList>

class Dialogs;
class FileList;
class Guard;
class RunControl;
class WindowPort;
namespace RunSteps {
class FileSteps;
}

// Applies a plan made for `list` with PlanOptions::orderSafe, as the rules dialog, "Edit Names as Text",
// `--apply`, `--rules` and `--edit` do; the window's "Start Shortening" keeps its own entry-by-entry run.
//
// In rename mode every entry the plan renames gets its new name in an order in which each new name is free
// when its rename happens: a chain (a -> b, b -> c) runs from its free end, and a cycle of k names is made
// with k - 1 exchanges of two names (renameat2's RENAME_EXCHANGE), so nothing is overwritten, no file is
// ever missing and no temporary name appears. Where the file system refuses the exchange, the cycle goes
// through one hidden temporary name instead, journalled before it is made. Every rename and exchange is
// journalled ahead and told to the run's listeners (RunListener) as the window's run tells its renames;
// undo reverses them in reverse order. No status read comes before a rename: a file that went or a name
// that another program took since the plan is reported from the rename's own error, and nothing is
// overwritten.
//
// Entries the plan passes over for a conflict are told through RunListener::refused() with the conflict
// in words; the others the plan does not rename are told as the run tells them (passedOver,
// cannotShorten, refused). In copy mode the plan's names are copied as the window's run copies them.
// Progress, the journal, messages and "Done." are those of RunShortening, with its options
// (options.names is not used: the names are the plan's), except that the entries whose new name is empty
// are listed in the one message of the entries left alone, not told in a box each. Does nothing while a
// run is in progress. The window's RenameJob (RenameJob::apply).
void ApplyPlan(WindowPort &window, const FileList &list, Dialogs &dialogs, const RunParameters &answers,
    const QList<PlanItem> &plan, const RunOptions &options = RunOptions());

// The plan's new names as a name source, entry by entry (a refused entry is refused with its reason), for
// a run of the window's own order that is to give the names the plan shows (numbered duplicates).
std::unique_ptr<NameSource> PlanNames(const QList<PlanItem> &plan);

// The order-safe apply's renames for a run already under way (RenameJob::apply): progress on the control,
// each file operation through the run's steps, failures to its guard. False when the control closed on
// the way.
bool ApplyInOrder(RunControl &control, Guard &guard, RunSteps::FileSteps &steps, const QList<PlanItem> &plan);
