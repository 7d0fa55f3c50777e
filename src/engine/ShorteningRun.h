#pragma once

#include "engine/OperationCatalogue.h"
#include "engine/RenameJob.h"

#include <QString>

#include <optional>

class Dialogs;
class FileList;
class NameSource;
class RunListener;
class WindowPort;

// "Start Shortening": gives every listed file its new name, renamed in its own folder or copied into the
// output folder, with progress on the window and "Done." at the end. The list itself never changes.
// It is AskForShortening followed by RunShortening.
void PushButton2_Click(WindowPort &window, FileList &list, Dialogs &dialogs);

// The checks and questions that come before a run: "No files added.", "Folder does not exist. ..." and
// the questions of the shown operation. The answers, or nothing when the run ends there (or a run is
// already in progress).
// The checks alone, for a run whose names need no questions: false when the run ends there (or a run is
// already in progress), after the message.
bool CheckBeforeRun(WindowPort &window, const FileList &list, Dialogs &dialogs);

std::optional<RunParameters> AskForShortening(WindowPort &window, const FileList &list, Dialogs &dialogs);

// The run itself with the answers already given: every entry from the first to the last, with the same
// progress, messages, error reports and "Done." as "Start Shortening". When the journal cannot be
// written, one message says that undo is not available for this run, and the run goes on. Does nothing
// while a run is in progress. The messages are made from the run's events (see RunListener) by the
// presenter, the window's RunMessages unless options.presenter names another. The window's RenameJob.
void RunShortening(WindowPort &window, const FileList &list, Dialogs &dialogs, const RunParameters &answers,
    const RunOptions &options = RunOptions());

// The text of the message shown when a run's journal cannot be written.
QString UndoUnavailableText(const QString &why);
