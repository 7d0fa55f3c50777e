#pragma once

#include "engine/RunPlan.h"

#include <QString>

#include <functional>

class Dialogs;
class FileList;
class WindowPort;

// The commands of the list's context menu: the preview of the new names and the undo of the last run.

// Shows a preview of the run with these answers (its plan computed while it is shown) and answers whether
// the user pressed "Start". When the preview numbered duplicates, `numbered` gets its plan: the run is to
// give that plan's names; otherwise it stays empty.
using PreviewPresenter = std::function<bool(const RunParameters &answers, QList<PlanItem> &numbered)>;

// "Preview New Names...": the run's own checks and questions, then the preview of the run's plan;
// "Start" there runs the real run with the answers already given, with the names of the preview's plan
// (PlanNames) when it numbered duplicates, the journal naming the shown operation all the same. Does nothing
// while a run is in progress.
void PreviewNewNames(WindowPort &window, FileList &list, Dialogs &dialogs, const PreviewPresenter &present);

// "Start" of a dialog that made an order-safe plan of the listed files ("Rename with Rules...", "Edit Names
// as Text..."): the checks of the run ("No files added.", the output folder in copy mode), then ApplyPlan()
// over the plan, its journal naming `operationText`. Nothing happens when the plan is not one of the list's
// entries (a dialog accepted before its plan was whole).
void ApplyDialogPlan(WindowPort &window, const FileList &list, Dialogs &dialogs, const QList<PlanItem> &plan,
    const QString &operationText);

// "Undo Last Run": finds the newest run not yet undone, checks what of it can be restored, asks to confirm
// with the number of files it will restore and those it cannot (with why), restores them and ends with
// one message of what was restored, listing whatever could not be and what was wrong with the journal.
// When nothing can be restored it says so and asks nothing; a journal that is empty or damaged is dealt
// with and reported without a question, as it changes no file. Does nothing while a run is in progress,
// and holds a run's frame (RunSession) itself: while it asks and runs another command does nothing, and the
// busy pointer shows while it reads and restores files. A termination signal (the window closing) stops the
// undo after the step in progress, or at its end, without a message; the rest of the run stays to be undone.
// An empty journal folder stands for the user's own.
void UndoLastRun(WindowPort &window, Dialogs &dialogs, const QString &journalFolder = QString());

// The texts of the undo's boxes. A list is "path: reason" lines.
QString UndoQuestionText(int files);
// The question when some files cannot be restored, with the first of them listed.
QString UndoQuestionText(int files, int cannot, const QString &list);
QString CannotBeRestoredText(int cannot, const QString &list);
QString NothingRestorableText(int cannot, const QString &list);
QString NothingToUndoText();
QString RestoredText(int files);
QString NotRestoredMessageText(const QString &list);
// How many lines of files a box lists at most; a line after them says how many more there are.
inline constexpr int ListedFiles = 20;
