/*
 * Reads the program's arguments into a Request, or ends with an exit status after printing help,
 * the version, a listing or a usage error. ProgramOptions is the one table of options: each row
 * says whether it is a command, which commands a modifier may go with, what to say when it is
 * misplaced and whether paths may follow. IsConsoleCommand, the parser's set-up and the placement
 * checks of ReadArguments all read that table. ReadArguments refuses arguments that are not UTF-8,
 * parses them, allows at most one command, checks where every other option stands, reads the
 * command's own values (rule sets, operation answers, --copy-to, --extension) and reads the paths
 * last, made absolute and told apart by identity.
 */
#include "cli/CommandLine.h"

#include "cli/ConsoleText.h"
#include "engine/NumberReading.h"
#include "engine/OperationFailure.h"
#include "platform/FileSystem.h"
#include "platform/PathParts.h"
#include "rules/InlineStep.h"
#include "rules/RulePresets.h"
#include "support/Main.h"

#include <QCommandLineParser>
#include <QDir>
#include <QFileInfo>
#include <QSet>
#include <QStringDecoder>

#include <cerrno>
#include <climits>

#include <unistd.h>

using namespace Qt::StringLiterals;

namespace Cli {

namespace {

// The name every problem line starts with and --version prints.
const QString Program = u"velmora"_s;

// The option's row by its name.
const Option &Row(QStringView name)
{
    for (const Option &option : ProgramOptions()) {
        if (option.name == name)
            return option;
    }
    // A name missing from the table is an error in this file, not in the user's arguments, so
    // qFatal ends the program.
    qFatal("no option --%s", qPrintable(name.toString()));
}

QCommandLineOption ParserOption(const Option &option)
{
    // A row without a value name is a flag to the parser; a row with one takes a value, and help
    // shows it under that name.
    return option.valueName.isEmpty() ? QCommandLineOption(option.name, option.help)
                                      : QCommandLineOption(option.name, option.help, option.valueName);
}

// The long options that take a value, as written on the command line.
const QList<QByteArray> &ValueOptions()
{
    // Built once, on first use, from the table; each name keeps its leading "--" so it compares
    // directly with the raw argument bytes.
    static const QList<QByteArray> names = [] {
        QList<QByteArray> list;
        for (const Option &option : ProgramOptions()) {
            if (!option.valueName.isEmpty())
                list << "--" + option.name.toUtf8();
        }
        return list;
    }();
    return names;
}

// The long options that serve the window too: the others make the command line a command.
const QList<QByteArray> &WindowOptions()
{
    static const QList<QByteArray> names = [] {
        QList<QByteArray> list;
        for (const Option &option : ProgramOptions()) {
            // Only modifiers (rows of no command) that may also go without any command; in this
            // table that is --extension alone.
            if (option.command == Command::None && option.with.contains(Command::None))
                list << "--" + option.name.toUtf8();
        }
        return list;
    }();
    return names;
}

bool IsUtf8(const QByteArray &bytes)
{
    // Stateless decoding reports a sequence cut off at the end of the bytes as an error instead of
    // keeping it for more input.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = decoder.decode(bytes);
    return !decoder.hasError();
}

void Problem(std::FILE *err, const QString &text)
{
    WriteLine(err, Program + u": "_s + text);
}

// A usage error ends the program before anything is touched.
Reading UsageError(std::FILE *err, const QString &text)
{
    Problem(err, text);
    WriteLine(err, u"Try 'velmora --help' for more information."_s);
    // An empty Request with the usage status; main returns that status as the program's.
    return Reading{Request{}, ExitUsage};
}

QString Quoted(const QString &text)
{
    // Every name in a message is shown in this form, passed through Printable and put between
    // single quotes.
    return u"'"_s + Printable(text) + u"'"_s;
}

// The same file or folder however it is spelled: its folder's real path and its own name.
QString Identity(const QString &absolutePath)
{
    // Only the folder is resolved, not the last component, so a link and its target stay two
    // entries; for example "/tmp/./a" and "/tmp/a" both give "/tmp/a". A folder that does not
    // resolve leaves the path itself as the identity.
    const QFileInfo info(absolutePath);
    const QString folder = QFileInfo(info.path()).canonicalFilePath();
    return folder.isEmpty() ? absolutePath : folder + u'/' + info.fileName();
}

// The path as the system resolves it: its folder part is the real folder (links followed, "." and ".."
// taken as the system takes them), its last component stays as given, so a link given by name is the link.
// Cleaning ".." away as text would be wrong after a link: "lnk/.." is the folder holding the link's
// target, not the folder holding the link. A path whose folder cannot be resolved (missing, too long) is
// kept as given, made absolute, for the system to answer for.
QString Absolute(const QString &path)
{
    QString absolute = QDir::isAbsolutePath(path) ? path : QDir::currentPath() + u'/' + path;
    // Trailing slashes go, so the last component is the name itself; a lone "/" is kept.
    while (absolute.size() > 1 && absolute.endsWith(u'/'))
        absolute.chop(1);
    const QStringView last = PathParts(absolute).lastComponent();
    // With no plain last component (empty, "." or "..") there is no name to keep as given, so the
    // whole path is resolved; a path that cannot be resolved stays as built.
    if (last.isEmpty() || PathParts::isDotEntry(last)) {
        const QString real = QFileInfo(absolute).canonicalFilePath();
        return real.isEmpty() ? absolute : real;
    }
    // The folder part keeps its trailing slash: "/home/u/lnk/x" gives the folder "/home/u/lnk/"
    // and the last component "x".
    const QString folder = absolute.first(absolute.size() - last.size());
    const QString realFolder = QFileInfo(folder).canonicalFilePath();
    if (realFolder.isEmpty())
        return absolute;
    // A folder that resolves to the root would otherwise give "//name".
    return (realFolder == u"/" ? QString() : realFolder) + u'/' + last.toString();
}

// Why a given path names nothing: the system's own reason where it is more than the name's absence (a
// path grown beyond the system's limit by its folder, a folder that may not be searched).
QString MissingReason(const QString &absolutePath)
{
    const FileSystem::SystemStatus system = FileSystem::status(absolutePath).system;
    // ENOENT, and a status that reports no error at all, both read as plain absence; any other
    // errno is described as the system gives it.
    if (system.ok() || system.error == ENOENT)
        return u"no such file or folder"_s;
    return system.description();
}

// Why a relative path cannot be made absolute, or empty: the working folder may have no path the system
// can give (one longer than its limit, or a folder since removed). Such a path would otherwise be taken
// for one under the root folder.
QString WorkingFolderProblem(const QString &path)
{
    // QDir::currentPath() is empty only when the working folder has no path to give; only then,
    // and only for a relative path, is there a problem.
    if (QDir::isAbsolutePath(path) || !QDir::currentPath().isEmpty())
        return QString();
    char buffer[PATH_MAX + 1];
    // getcwd is asked again for the reason. ERANGE means the path outgrew the buffer and is
    // reported as a name too long, while success or ENOENT reads as absence.
    const int error = ::getcwd(buffer, sizeof buffer) ? 0 : errno == ERANGE ? ENAMETOOLONG : errno;
    if (error == 0 || error == ENOENT)
        return u"no such file or folder"_s;
    return FileSystem::SystemStatus{error}.description();
}

QString AnswersNeeded(const CatalogueEntry &entry)
{
    // The options that give an operation's answers, in the order --with, --text, --count, joined
    // by spaces; empty for an operation that asks nothing.
    QStringList answers;
    if (entry.asks.replacement)
        answers << u"--with TEXT"_s;
    if (entry.asks.userText)
        answers << u"--text TEXT"_s;
    if (entry.asks.number)
        answers << u"--count N"_s;
    return answers.join(u' ');
}

// The rule set --rules names: a value that names an existing file other than a folder, holds a "/" or ends
// in ".json" is a rules file; any other is the name of a saved preset (a folder of that name in the working
// folder, as in `--rules photos photos`, is none). Empty when it reads, else why not.
QString LoadRules(const QString &value, Rules::RuleSet *rules)
{
    const QFileInfo info(value);
    // A missing path that holds a "/" or ends in ".json" is still taken as a file, so the open
    // fails with the system's reason instead of naming an unknown preset.
    if ((info.exists() && !info.isDir()) || value.contains(u'/') || value.endsWith(u".json"_s)) {
        QFile file(value);
        if (!file.open(QIODevice::ReadOnly))
            return Quoted(value) + u": "_s + file.errorString();
        const Rules::RulesReading reading = Rules::ReadRules(file.readAll());
        if (!reading.ok())
            return Quoted(value) + u": "_s + Printable(reading.error);
        *rules = reading.rules;
        return QString();
    }
    const std::optional<Rules::Preset> preset = Rules::FindPreset(value);
    if (!preset)
        return u"unknown preset "_s + Quoted(value) + u"; 'velmora --list-rules' lists the presets"_s;
    // A preset that exists but does not read is reported with its reading's error, not as unknown.
    if (!preset->reading.ok())
        return u"preset "_s + Quoted(value) + u": "_s + Printable(preset->reading.error);
    *rules = preset->reading.rules;
    return QString();
}

} // namespace

const QList<Option> &ProgramOptions()
{
    using enum Command;
    using Others = Option::Others;
    // Command rows: by default any modifier whose row lists the command may go with it, and paths
    // may follow. `alone` ends the message given when paths or other options come where the row
    // does not allow them.
    const auto command = [](QString name, QString valueName, QString help, Command command,
                             Others others = Others::Listed, bool paths = true, QString alone = QString()) {
        Option option;
        option.name = std::move(name);
        option.valueName = std::move(valueName);
        option.help = std::move(help);
        option.command = command;
        option.others = others;
        option.paths = paths;
        option.alone = std::move(alone);
        return option;
    };
    // Modifier rows belong to no command. `with` lists the commands they may go with, `needs` ends
    // the message given when they come elsewhere, and `carried` tells from a Request whether the
    // option took effect.
    const auto modifier = [](QString name, QString valueName, QString help, QList<Command> with, QString needs,
                              std::function<bool(const Request &)> carried) {
        Option option;
        option.name = std::move(name);
        option.valueName = std::move(valueName);
        option.help = std::move(help);
        option.with = std::move(with);
        option.needs = std::move(needs);
        option.carried = std::move(carried);
        return option;
    };
    const QString needsApply = u"needs --apply KEY"_s;
    // Static: the rows are built on the first call only, so the references and pointers handed out
    // (Row, FindOption, `chosen`) stay valid for the program's life.
    static const QList<Option> options{
        command(u"apply"_s, u"KEY"_s, u"Apply the operation KEY to the files."_s, Apply),
        command(u"rules"_s, u"FILE|PRESET"_s,
            u"Rename the files with the rule set of a rules file, or of the saved preset of that name."_s, Rules),
        command(u"step"_s, u"STEP"_s,
            u"Rename the files with a rule set written here, one step each time the option is given, in order: the "
            "kind, then its fields as key=value and flags by name, such as 'case to=title' (see --list-steps)."_s,
            Step),
        command(u"edit"_s, QString(),
            u"Rename the files by editing their names as text, one line each, in $VISUAL or $EDITOR (else vi)."_s,
            Edit),
        [] {
            // Written out by hand for needsAlways: given with a command other than --edit, it is
            // reported as "--yes needs --edit", not as "--X takes no --yes".
            Option yes;
            yes.name = u"yes"_s;
            yes.help = u"With --edit: apply the edited names without asking."_s;
            yes.with = {Edit};
            yes.needs = u"needs --edit"_s;
            yes.needsAlways = true;
            yes.carried = [](const Request &request) { return request.yes; };
            return yes;
        }(),
        modifier(u"with"_s, u"TEXT"_s, u"The replacement, for the operations that replace."_s, {Apply}, needsApply,
            [](const Request &request) { return !request.parameters.ReplaceWith.isEmpty(); }),
        modifier(u"text"_s, u"TEXT"_s, u"The text of your own, for the operations that look for one."_s, {Apply},
            needsApply, [](const Request &request) { return !request.parameters.UserText.isEmpty(); }),
        modifier(u"count"_s, u"N"_s, u"The number, for the operations that count characters or positions."_s, {Apply},
            needsApply, [](const Request &request) { return !request.parameters.Number.isEmpty(); }),
        modifier(u"ignore-case"_s, QString(), u"Look for the text of --text in any case."_s, {Apply}, needsApply,
            [](const Request &request) { return !request.matchCase; }),
        modifier(u"copy-to"_s, u"FOLDER"_s,
            u"Copy each file under its new name into FOLDER (an existing file there is replaced) instead of "
            "renaming it."_s,
            {Apply, Rules, Step}, needsApply, [](const Request &request) { return !request.copyFolder.isEmpty(); }),
        modifier(u"extension"_s, u"EXT"_s,
            u"Take from the folders given only the files ending in .EXT ('*' for every file)."_s,
            {None, Apply, Rules, Step, Edit}, QString(),
            [](const Request &request) { return request.pattern != u"*.*"_s; }),
        modifier(u"on-conflict"_s, u"skip|number|stop"_s,
            u"When files would take one name or a name that stays taken: skip them and apply the rest (the "
            "default of --apply), number them (\"name (2).ext\"), or stop and change nothing (the default of "
            "--rules and --edit)."_s,
            {Apply, Rules, Step, Edit}, u"needs --apply KEY, --rules FILE|PRESET or --edit"_s, nullptr),
        modifier(u"dry-run"_s, QString(), u"Show what --apply or --rules would do, and change nothing."_s,
            {Apply, Rules, Step}, u"needs --apply KEY or --rules FILE|PRESET"_s,
            [](const Request &request) { return request.mode == Mode::DryRun; }),
        command(u"undo"_s, QString(), u"Undo the last run, as the window's undo does."_s, Undo, Others::None, false,
            u"takes no paths and no other options"_s),
        command(u"list-operations"_s, QString(), u"List the operation keys with the answers each needs."_s,
            ListOperations, Others::Ignored, false, u"takes no paths"_s),
        command(u"list-rules"_s, QString(),
            u"List the saved rule presets: each name, a tab, and its number of steps."_s, ListRules, Others::None,
            false, u"takes no paths and no other options"_s),
        command(u"list-steps"_s, QString(),
            u"List the kinds of rename steps and their fields: a line each of kind, key, type and default, "
            "separated by tabs."_s,
            ListSteps, Others::None, false, u"takes no paths and no other options"_s),
        command(u"show-data"_s, QString(),
            u"Print the fields a name template can take from each file: a line 'file', a tab and the path, then "
            "one 'field', a tab and its value per line."_s,
            ShowData, Others::None, true, u"takes files and no other options"_s),
    };
    return options;
}

const Option *FindOption(Command command)
{
    if (command == Command::None)
        return nullptr; // the window: no row gives it
    // Each command has exactly one row in the table, so the first match is the only one.
    for (const Option &option : ProgramOptions()) {
        if (option.command == command)
            return &option;
    }
    return nullptr;
}

QList<QByteArray> ArgumentBytes(int argc, char **argv)
{
    QList<QByteArray> arguments;
    // Starts at 1, leaving out argv[0], the program's path.
    for (int i = 1; i < argc; ++i)
        arguments << QByteArray(argv[i]);
    return arguments;
}

bool IsConsoleCommand(const QList<QByteArray> &arguments)
{
    // Works on the raw bytes before any parser exists. Any "--" option that is not a window option
    // makes a command, and so do the short help and version switches.
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QByteArray &argument = arguments[i];
        // Everything after "--" is a path, so the window opens.
        if (argument == "--")
            return false;
        if (argument == "-h" || argument == "-v" || argument == "-?")
            return true;
        if (!argument.startsWith("--"))
            continue;
        const qsizetype equals = argument.indexOf('=');
        // A "--name=value" is judged by its name alone.
        const QByteArray name = equals < 0 ? argument : argument.first(equals);
        if (!WindowOptions().contains(name))
            return true;
        // The value of a window option, given as the next argument, is stepped over, so
        // "--extension --x" does not count "--x" as an option.
        if (!argument.contains('=') && ValueOptions().contains(name))
            ++i;
    }
    return false;
}

QStringList OperationListing()
{
    QStringList lines;
    for (const CatalogueEntry &entry : OperationCatalogue()) {
        // Keys are padded to 26 columns so the texts line up, and an operation that asks for
        // answers ends with, for example, "  (--with TEXT)".
        QString line = entry.key.leftJustified(26) + entry.text;
        const QString answers = AnswersNeeded(entry);
        if (!answers.isEmpty())
            line += u"  ("_s + answers + u")"_s;
        lines << line;
    }
    return lines;
}

QStringList PresetListing()
{
    QStringList lines;
    for (const Rules::Preset &preset : Rules::ListPresets()) {
        // A damaged preset is still listed, with its reason in place of the step count.
        const QString what = preset.reading.ok() ? QString::number(preset.reading.rules.steps.size())
                                                 : u"damaged: "_s + Printable(preset.reading.error);
        lines << Printable(preset.name) + u'\t' + what;
    }
    return lines;
}

Reading ReadArguments(const QList<QByteArray> &arguments, std::FILE *out, std::FILE *err)
{
    // Decided from the bytes, so a command can stop at an argument that is not UTF-8 before the
    // parser sees it.
    const bool console = IsConsoleCommand(arguments);

    // A name that is not UTF-8 would read as U+FFFD and name another file, or none: such an argument
    // is refused here, from the bytes the system handed over.
    QStringList texts{Program};
    QSet<QString> notUtf8;
    for (const QByteArray &argument : arguments) {
        const QString text = QString::fromUtf8(argument);
        texts << text;
        // The window only notes a bad argument, and refuses it later where it is used as an
        // option's value or a path, so the other paths still open.
        if (!IsUtf8(argument)) {
            if (console)
                return UsageError(err, PrintableBytes(argument) + u" is not valid UTF-8; nothing was changed"_s);
            notUtf8.insert(text);
        }
    }

    QCommandLineParser parser;
    parser.setApplicationDescription(
        u"Shortens and cleans up file names in bulk.\n\n"
        "Without --apply, opens the window with the given files in the list (a folder adds every file in "
        "it and in its sub-folders). With --apply, renames the files, or copies them under their new names "
        "into the folder of --copy-to, without a window and without questions: one line 'old -> new' per "
        "changed file on standard output, problems on standard error. With --rules, the same with the new "
        "names a rule set gives (the rules file is described in velmora(1)). With --edit, the names are "
        "edited as text in an editor, one line per file; the plan is shown and, once confirmed, applied.\n\n"
        "Exit status: 0 when every file was handled, 1 when some failed or a conflict stopped the run, 2 for "
        "a usage error; a run stopped by SIGTERM, SIGINT or SIGHUP ends by that signal (128 + its number)."_s);
    parser.addPositionalArgument(u"paths"_s, u"Files and folders."_s, u"[PATH...]"_s);
    const QCommandLineOption help = parser.addHelpOption();
    const QCommandLineOption version = parser.addVersionOption();
    for (const Option &option : ProgramOptions())
        parser.addOption(ParserOption(option));

    // parse takes the first text for the program's name, which is why Program heads the texts; it
    // fails on an unknown option or a missing value, with its own error text.
    if (!parser.parse(texts))
        return UsageError(err, parser.errorText());
    // --help-all is one of the names addHelpOption registers, so it prints the same help.
    if (parser.isSet(help) || parser.isSet(u"help-all"_s)) {
        WriteLine(out, parser.helpText().trimmed());
        return Reading{Request{}, ExitSuccess};
    }
    if (parser.isSet(version)) {
        WriteLine(out, Program + u" "_s + QStringLiteral(VELMORA_VERSION));
        return Reading{Request{}, ExitSuccess};
    }
    for (const QString &name : parser.optionNames()) {
        for (const QString &value : parser.values(name)) {
            // A noted argument is refused here only when it is an option's value, matched by its
            // decoded text.
            if (notUtf8.contains(value))
                return UsageError(err, u"the value of --"_s + name + u" is not valid UTF-8"_s);
        }
    }

    Reading reading;
    Request &request = reading.request;
    const auto isSet = [&parser](QStringView name) { return parser.isSet(name.toString()); };
    const auto value = [&parser](QStringView name) { return parser.value(name.toString()); };

    // The command, and then every other option where its row says it may go.
    const Option *chosen = nullptr;
    QStringList commands;
    int count = 0;
    // Every command row is counted. With two or more set, the message names all the commands:
    // "--apply, --rules, ... and --show-data go one at a time".
    for (const Option &option : ProgramOptions()) {
        if (option.command == Command::None)
            continue;
        commands << u"--"_s + option.name;
        if (isSet(option.name)) {
            chosen = &option;
            ++count;
        }
    }
    if (count > 1) {
        const QString last = commands.takeLast();
        return UsageError(err, commands.join(u", "_s) + u" and "_s + last + u" go one at a time"_s);
    }
    const Command command = chosen ? chosen->command : Command::None;
    if (chosen) {
        const bool paths = !parser.positionalArguments().isEmpty();
        // The chosen command's own name is always among the names given, so any other option makes
        // more than one.
        const bool others = parser.optionNames().size() > 1;
        if ((paths && !chosen->paths) || (others && chosen->others == Option::Others::None))
            return UsageError(err, u"--"_s + chosen->name + u' ' + chosen->alone);
    }
    // Under Others::Ignored (--list-operations) no modifier is checked, because the listing
    // returns before any would be read.
    if (!chosen || chosen->others == Option::Others::Listed) {
        for (const Option &option : ProgramOptions()) {
            // Only a modifier that is given and not allowed with this command is reported, the
            // first of them in table order.
            if (option.command != Command::None || !isSet(option.name) || option.with.contains(command))
                continue;
            if (chosen && !option.needsAlways)
                return UsageError(err, u"--"_s + chosen->name + u" takes no --"_s + option.name);
            // Without a command, or for --yes, the message says what the option needs: "--with
            // needs --apply KEY".
            return UsageError(err, u"--"_s + option.name + u' ' + option.needs);
        }
    }

    // The listings print and end at once with success; --undo returns before the conflict, rule
    // and path reading, because it takes none of them.
    switch (command) {
    case Command::ListOperations:
        for (const QString &line : OperationListing())
            WriteLine(out, line);
        return Reading{Request{}, ExitSuccess};
    case Command::ListRules:
        for (const QString &line : PresetListing())
            WriteLine(out, line);
        return Reading{Request{}, ExitSuccess};
    case Command::ListSteps:
        for (const QString &line : Rules::StepListing())
            WriteLine(out, line);
        return Reading{Request{}, ExitSuccess};
    case Command::Undo:
        request.mode = Mode::Undo;
        request.command = command;
        return reading;
    case Command::ShowData:
        request.mode = Mode::ShowData;
        break;
    case Command::Apply:
    case Command::Rules:
    case Command::Step:
        request.mode = isSet(u"dry-run") ? Mode::DryRun : Mode::Apply;
        break;
    case Command::Edit:
        request.mode = Mode::Edit;
        break;
    case Command::None:
        break;
    }
    request.command = command;

    request.yes = isSet(u"yes");
    // The default: --apply passes conflicts over, as its run always has; --rules, --step and --edit, whose
    // names are new to the user, change nothing while the plan has one.
    request.onConflict = command == Command::Apply ? OnConflict::Skip : OnConflict::Stop;
    if (isSet(u"on-conflict")) {
        const QString answer = value(u"on-conflict");
        // The answers are compared exactly, so "Skip" or "numbered" reaches the usage error.
        if (answer == u"skip"_s)
            request.onConflict = OnConflict::Skip;
        else if (answer == u"number"_s)
            request.onConflict = OnConflict::Number;
        else if (answer == u"stop"_s)
            request.onConflict = OnConflict::Stop;
        else
            return UsageError(err, u"--on-conflict "_s + Quoted(answer) + u": it is skip, number or stop"_s);
    }

    if (command == Command::Rules) {
        const QString file = value(u"rules");
        if (file.isEmpty())
            return UsageError(err, u"--rules must not be empty"_s);
        Rules::RuleSet rules;
        if (const QString problem = LoadRules(file, &rules); !problem.isEmpty())
            return UsageError(err, u"--rules: "_s + problem + u"; nothing was changed"_s);
        // Compiled here so that a rule set which reads but cannot run is refused before any file
        // is touched, each line of its problem text printed as its own message.
        Rules::CompiledRules compiled(rules);
        if (!compiled.valid()) {
            for (const QString &line : compiled.problemText().split(u'\n'))
                Problem(err, u"--rules "_s + Quoted(file) + u": "_s + Printable(line));
            return UsageError(err, u"--rules: the rule set cannot be used; nothing was changed"_s);
        }
        request.rules = std::move(compiled);
    } else if (command == Command::Step) {
        // Each --step is one step, in the order given, read as the rules file reads its steps.
        const QStringList lines = parser.values(u"step"_s);
        Rules::RuleSet rules;
        // Steps are numbered from 1 for ReadInlineStep's messages, and the first step that fails
        // to read ends the reading.
        for (qsizetype i = 0; i < lines.size(); ++i) {
            QString problem;
            rules.steps << Rules::ReadInlineStep(lines.at(i), int(i + 1), &problem);
            if (!problem.isEmpty())
                return UsageError(err,
                    u"--step "_s + Quoted(lines.at(i)) + u": "_s + Printable(problem) + u"; nothing was changed"_s);
        }
        Rules::CompiledRules compiled(rules);
        if (!compiled.valid()) {
            for (const Rules::CompiledRules::Problem &problem : compiled.problems())
                Problem(err,
                    u"--step "_s + Quoted(lines.at(problem.step)) + u": Step "_s + QString::number(problem.step + 1)
                        + u": "_s + Printable(problem.text));
            return UsageError(err, u"--step: the rule set cannot be used; nothing was changed"_s);
        }
        request.rules = std::move(compiled);
    } else if (command == Command::Apply) {
        const QString key = value(u"apply");
        request.entry = CatalogueEntryForKey(key);
        if (!request.entry) {
            return UsageError(err,
                u"unknown operation "_s + Quoted(key)
                    + u"; 'velmora --list-operations' lists the operations; nothing was changed"_s);
        }

        // The answers are those the window would ask for: each required exactly when the window asks
        // for it, and acceptable as the window's box accepts it.
        const Questions &asks = request.entry->asks;
        const struct {
            const Option &option;
            bool needed;
            QString *answer;
        } answers[] = {
            {Row(u"with"), asks.replacement, &request.parameters.ReplaceWith},
            {Row(u"text"), asks.userText, &request.parameters.UserText},
            {Row(u"count"), asks.number, &request.parameters.Number},
        };
        for (const auto &answer : answers) {
            const QString option = u"--"_s + answer.option.name;
            // An answer the operation does not ask for is refused, not ignored; a needed answer
            // must be given and must not be empty.
            if (!answer.needed && isSet(answer.option.name))
                return UsageError(err, key + u" takes no "_s + option);
            if (!answer.needed)
                continue;
            if (!isSet(answer.option.name))
                return UsageError(err, key + u" needs "_s + option + u' ' + answer.option.valueName);
            *answer.answer = value(answer.option.name);
            if (answer.answer->isEmpty())
                return UsageError(err, option + u" must not be empty"_s);
        }
        if (asks.number) {
            // First the shape of the number, then its range by converting it; a range failure
            // carries its own description.
            if (!IsAcceptableNumber(request.parameters.Number))
                return UsageError(err, u"--count "_s + Quoted(request.parameters.Number) + u" is not a number"_s);
            // A number out of range would fail every file: it is refused before any is touched.
            try {
                ConvertNumber(request.parameters.Number);
            } catch (const OperationFailure &failure) {
                return UsageError(err, u"--count: "_s + failure.description());
            }
        }
        request.matchCase = !isSet(u"ignore-case");
    }
    if (isSet(u"copy-to")) {
        const QString folder = value(u"copy-to");
        // The folder is checked as given (relative to the working folder) and stored as Absolute
        // makes it.
        if (folder.isEmpty() || !Main::IsFolder(folder))
            return UsageError(err, u"--copy-to "_s + Quoted(folder) + u": Folder does not exist."_s);
        if (const QString problem = WorkingFolderProblem(folder); !problem.isEmpty())
            return UsageError(err, u"--copy-to "_s + Quoted(folder) + u": "_s + problem);
        request.copyFolder = Absolute(folder);
    }

    if (isSet(u"extension")) {
        // Taken exactly as typed, as "Add All Files In Folder" takes its answer.
        const QString answer = value(u"extension");
        if (answer.isEmpty())
            return UsageError(err, u"--extension must not be empty"_s);
        // "--extension jpg" gives "*.jpg", and "--extension '*'" gives "*.*", which AddPaths takes
        // as a drop.
        request.pattern = u"*."_s + answer;
    }

    const QStringList given = parser.positionalArguments();
    // Only the window may start without paths.
    if (request.mode != Mode::Window && given.isEmpty())
        return UsageError(err, u"no files given"_s);

    QSet<QString> seen;
    bool refused = false;
    for (const QString &path : given) {
        QString why;
        const QString absolute = Absolute(path);
        QString identity;
        // The checks run in order and the first that applies gives the reason. Identity is taken
        // only for a path that exists, and a repeat is refused however it is spelled: "a" and
        // "./a" both become "/cwd/a".
        if (notUtf8.contains(path))
            why = u" is not valid UTF-8"_s;
        else if (path.isEmpty())
            why = u": no such file or folder"_s;
        else if (const QString problem = WorkingFolderProblem(path); !problem.isEmpty())
            why = u": "_s + problem;
        else if (!QFileInfo::exists(absolute))
            why = u": "_s + MissingReason(absolute);
        else if (identity = Identity(absolute); seen.contains(identity))
            why = u" is given more than once"_s;
        if (why.isEmpty()) {
            seen.insert(identity);
            request.paths << absolute;
            continue;
        }
        // A path that is not UTF-8 is shown from its own bytes: its index in texts, less the
        // program name at the head, is its index in arguments.
        const QString shown
            = notUtf8.contains(path) ? PrintableBytes(arguments.value(texts.indexOf(path) - 1)) : Quoted(path);
        Problem(err, shown + why);
        refused = true;
    }
    // The window opens with the paths that passed; a command refuses the whole request, and each
    // bad path has already been reported.
    if (refused && request.mode != Mode::Window) {
        // The command ends here: nothing of the request goes on to the caller.
        Problem(err, u"nothing was changed"_s);
        return Reading{Request{}, ExitUsage};
    }
    return reading;
}

} // namespace Cli
