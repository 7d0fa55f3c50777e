#pragma once

namespace Cli {

// The commands that run without a window (--apply, --rules, --edit, --dry-run, --undo, --list-operations,
// --list-rules, --help, --version); returns the exit status.
int RunConsole(int argc, char **argv);

} // namespace Cli
