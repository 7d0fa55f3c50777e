#pragma once

#include "cli/CommandLine.h"

#include <cstdio>

class ConsoleControl;
class FileList;

namespace Cli {

// --edit: the names of the listed files, one line each (NameLines), in a temporary file that the user's
// editor ($VISUAL, else $EDITOR, else vi) opens on the terminal. The edited lines become the new names: the
// order-safe plan is shown as --dry-run shows it and, once the user agrees (or with --yes), applied as
// --apply applies its plan, journalled as "Edit Names as Text". Returns the exit status: 1 when the editor
// fails or cannot be started, when the plan has a conflict that --on-conflict stop refuses, or when
// standard input is no terminal to ask on and there is no --yes; 2 when the edited lines are not one per
// file; otherwise that of the run (0 also when the names were left as they were or the answer was no).
// The temporary file is gone when this returns, and also when a termination signal stops the command
// meanwhile (the editor is asked to end first); ending the program by the signal is the caller's.
int EditNames(const Request &request, const FileList &list, ConsoleControl &control, std::FILE *out, std::FILE *err);

} // namespace Cli
