#pragma once

#include "engine/RunPlan.h"

#include <QString>

#include <functional>

class Dialogs;
class FileList;
class WindowPort;

// The commands of the list's context menu: the preview of the new names and the undo of the last run.

// Shows a preview of the run with these answers (its plan computed while it is shown) and answers whether
// the user pressed "Start".
using PreviewPresenter = std::function<bool(const RunParameters &answers)>;

// "Preview New Names...": the run's own checks and questions, then the preview of the run's plan;
// "Start" there runs the real run with the answers already given. Does nothing while a run is in progress.
void PreviewNewNames(WindowPort &window, FileList &list, Dialogs &dialogs, const PreviewPresenter &present);

// "Undo Last Run": finds the newest run not yet undone, checks what of it can be restored, asks to confirm
// with the number of files it will restore and those it cannot (with why), restores them and ends with
// one message of what was restored, listing whatever could not be and what was wrong with the journal.
// When nothing can be restored it says so and asks nothing; a journal that is empty or damaged is dealt
// with and reported without a question, as it changes no file. Does nothing while a run is in progress.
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
