#pragma once

#include "cli/CommandLine.h"

#include <cstdio>

class ConsoleWindow;
class FileList;

namespace Cli {

// --apply: the window's run with the answers of the command line (or the new names of --rules), reported
// line by line. Returns the
// exit status: 0 when every file was handled, 1 when some failed. When a termination signal closes the
// window, the run stops before its next file and the summary says so; ending the program is the caller's.
int ApplyToFiles(const Request &request, const FileList &list, ConsoleWindow &window, std::FILE *out, std::FILE *err);

// --dry-run: the plan of that run, one line per entry, and nothing changed.
int PrintPlan(const Request &request, const FileList &list, std::FILE *out, std::FILE *err);

// --undo: the last run undone as the window's undo does it, without asking.
int UndoLastRun(std::FILE *out, std::FILE *err);

} // namespace Cli
