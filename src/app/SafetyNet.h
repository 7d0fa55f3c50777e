#pragma once

#include "engine/RunPlan.h"

#include <QString>

#include <functional>

class Dialogs;
class FileList;
class WindowPort;

// The commands of the list's context menu: the preview of the new names and the undo of the last run.

// Shows a preview and answers whether the user pressed "Start".
using PreviewPresenter = std::function<bool(const QList<PlanItem> &plan)>;

// "Preview New Names...": the run's own checks and questions, then the plan of the run in the preview;
// "Start" there runs the real run with the answers already given. Does nothing while a run is in progress.
void PreviewNewNames(WindowPort &window, FileList &list, Dialogs &dialogs, const PreviewPresenter &present);

// "Undo Last Run": finds the newest run not yet undone, asks to confirm with the number of files it will
// restore, restores them and lists in one message whatever could not be restored. Does nothing while a
// run is in progress. An empty journal folder stands for the user's own.
void UndoLastRun(WindowPort &window, Dialogs &dialogs, const QString &journalFolder = QString());

// The texts of the undo's boxes.
QString UndoQuestionText(int files);
QString NothingToUndoText();
QString NotRestoredMessageText(const QString &list);
