#pragma once

#include "engine/OperationCatalogue.h"
#include "engine/OperationNames.h"
#include "rules/RuleSet.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <cstdio>
#include <functional>
#include <optional>

// Reading the program's command line. Without a command option, `velmora [PATH...]` opens the window
// with the paths in the list; `--apply`, `--rules`, `--step`, `--edit`, `--dry-run`, `--undo`,
// `--list-operations`, `--list-rules`, `--list-steps` and `--show-data` work without a window. Options may
// come before or after the paths, and "--" ends them. Every option is one row of ProgramOptions().
namespace Cli {

enum class Mode { Window, Apply, DryRun, Edit, Undo, ListOperations, ShowData };

// What the command line asks for instead of the window; one at a time (--step may be given again, each
// one step of one rule set).
enum class Command { None, Apply, Rules, Step, Edit, Undo, ListOperations, ListRules, ListSteps, ShowData };

// What a run does when its plan has a conflict (two files wanting one name, a name that stays taken):
// pass the entries in conflict over and apply the rest, number the later ones ("name (2).ext"), or change
// nothing at all.
enum class OnConflict { Skip, Number, Stop };

struct Request {
    Mode mode = Mode::Window;
    const CatalogueEntry *entry = nullptr; // the operation of --apply
    std::optional<Rules::CompiledRules> rules; // the rule set of --rules (valid), in place of an operation
    RunParameters parameters; // the answers, each exactly as given
    bool matchCase = true;
    QString copyFolder; // empty: rename in place
    QString pattern = QStringLiteral("*.*"); // what a folder is scanned for
    QStringList paths; // absolute, in the order given, each once
    // --on-conflict, or the command's default: skip for --apply, stop for --rules and --edit.
    OnConflict onConflict = OnConflict::Skip;
    bool yes = false; // --edit: apply the edited names without asking
    Command command = Command::None; // the command given (--rules and --step both give `rules`)

    // The operation's text, RulesOperationText for a rule set, EditOperationText for --edit.
    QString operationText() const
    {
        if (entry)
            return entry->text;
        return mode == Mode::Edit ? EditOperationText : RulesOperationText;
    }
};

// One option of the command line: --help lists it, the reader checks where it may go by it, and the
// first look at the arguments (IsConsoleCommand) tells its value from a path by it.
struct Option {
    QString name; // "apply", written --apply
    QString valueName; // "KEY"; empty: the option takes no value
    QString help;
    Command command = Command::None; // the command the option gives; None: it goes with commands
    // A command: whether it takes paths and other options (Others::Listed: those whose rows name it), and
    // what it says when it gets what it does not take.
    enum class Others { Listed, Ignored, None };
    Others others = Others::Listed;
    bool paths = true;
    QString alone; // "takes no paths and no other options"
    // Not a command: the commands it goes with (None: the window), and what it says when given with none
    // of them: "needs --apply KEY". A command that lists the options it takes says "--edit takes no
    // --with" instead, unless `needsAlways`.
    QList<Command> with;
    QString needs;
    bool needsAlways = false;
    // Whether a request carries the option's value (the checks of fuzz_cli); null: the command's own.
    std::function<bool(const Request &)> carried;
};

// Every option, in the order --help lists them.
const QList<Option> &ProgramOptions();
// The row of the option that gives a command; null for Command::None.
const Option *FindOption(Command command);

// What reading the command line came to: a request, or the exit status of a command line that has
// already been dealt with (help, version, the list of operations, a usage error).
struct Reading {
    Request request;
    std::optional<int> exitStatus;
};

inline constexpr int ExitSuccess = 0;
inline constexpr int ExitSomeFailed = 1;
inline constexpr int ExitUsage = 2;

// The arguments as the system handed them over, the program's name left out.
QList<QByteArray> ArgumentBytes(int argc, char **argv);

// True when the arguments ask for more than opening the window: any option of ours before "--" except
// --extension, which also serves the window. Single-dash options other than -h, -v and -? are left to
// the toolkit, which takes its own (such as -platform) before the window starts.
bool IsConsoleCommand(const QList<QByteArray> &arguments);

// Reads the arguments; help, the version and the lists of operations and presets go to `out`, every
// problem to `err`.
// For the window, paths that do not exist, are not UTF-8 or are given again are left out with a message;
// for the other commands each is a usage error, and so is anything else that does not fit.
Reading ReadArguments(const QList<QByteArray> &arguments, std::FILE *out = stdout, std::FILE *err = stderr);

// The lines of --list-operations: each key with the window's text and the options its answers come from.
QStringList OperationListing();
// The lines of --list-rules: each saved preset's name, a tab, and its number of steps, or "damaged: "
// and why its file does not read.
QStringList PresetListing();

} // namespace Cli
