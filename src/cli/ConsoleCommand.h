#pragma once

namespace Cli {

// The commands that run without a window (--apply, --dry-run, --undo, --list-operations, --help,
// --version); returns the exit status.
int RunConsole(int argc, char **argv);

} // namespace Cli
