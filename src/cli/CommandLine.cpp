#include "cli/CommandLine.h"

#include "cli/ConsoleText.h"
#include "engine/NumberReading.h"
#include "engine/OperationFailure.h"
#include "platform/FileSystem.h"
#include "rules/RulePresets.h"
#include "support/Main.h"

#include <QCommandLineParser>
#include <QDir>
#include <QFileInfo>
#include <QSet>
#include <QStringDecoder>

#include <cerrno>

using namespace Qt::StringLiterals;

namespace Cli {

namespace {

const QString Program = u"velmora"_s;

// The program's options, in the order --help lists them. Whether an option takes a value is told by its
// value name, here and when the arguments are first looked through (IsConsoleCommand).
struct Options {
    QCommandLineOption apply{u"apply"_s, u"Apply the operation KEY to the files."_s, u"KEY"_s};
    QCommandLineOption rules{u"rules"_s,
        u"Rename the files with the rule set of a rules file, or of the saved preset of that name."_s,
        u"FILE|PRESET"_s};
    QCommandLineOption edit{u"edit"_s,
        u"Rename the files by editing their names as text, one line each, in $VISUAL or $EDITOR (else vi)."_s};
    QCommandLineOption yes{u"yes"_s, u"With --edit: apply the edited names without asking."_s};
    QCommandLineOption with{u"with"_s, u"The replacement, for the operations that replace."_s, u"TEXT"_s};
    QCommandLineOption text{u"text"_s, u"The text of your own, for the operations that look for one."_s, u"TEXT"_s};
    QCommandLineOption count{
        u"count"_s, u"The number, for the operations that count characters or positions."_s, u"N"_s};
    QCommandLineOption ignoreCase{u"ignore-case"_s, u"Look for the text of --text in any case."_s};
    QCommandLineOption copyTo{u"copy-to"_s,
        u"Copy each file under its new name into FOLDER (an existing file there is replaced) instead of "
        "renaming it."_s,
        u"FOLDER"_s};
    QCommandLineOption extension{
        u"extension"_s, u"Take from the folders given only the files ending in .EXT ('*' for every file)."_s, u"EXT"_s};
    QCommandLineOption onConflict{u"on-conflict"_s,
        u"When files would take one name or a name that stays taken: skip them and apply the rest (the "
        "default of --apply), number them (\"name (2).ext\"), or stop and change nothing (the default of "
        "--rules and --edit)."_s,
        u"skip|number|stop"_s};
    QCommandLineOption dryRun{u"dry-run"_s, u"Show what --apply or --rules would do, and change nothing."_s};
    QCommandLineOption undo{u"undo"_s, u"Undo the last run, as the window's undo does."_s};
    QCommandLineOption listOperations{u"list-operations"_s, u"List the operation keys with the answers each needs."_s};
    QCommandLineOption listRules{
        u"list-rules"_s, u"List the saved rule presets: each name, a tab, and its number of steps."_s};
    QCommandLineOption showData{u"show-data"_s,
        u"Print the fields a name template can take from each file: a line 'file', a tab and the path, then "
        "one 'field', a tab and its value per line."_s};

    QList<QCommandLineOption> all() const
    {
        return {apply, rules, edit, yes, with, text, count, ignoreCase, copyTo, extension, onConflict, dryRun, undo,
            listOperations, listRules, showData};
    }
};

const Options &ProgramOptions()
{
    static const Options options;
    return options;
}

// The long options that take a value, as written on the command line.
const QList<QByteArray> &ValueOptions()
{
    static const QList<QByteArray> names = [] {
        QList<QByteArray> list;
        for (const QCommandLineOption &option : ProgramOptions().all()) {
            if (!option.valueName().isEmpty())
                list << "--" + option.names().constFirst().toUtf8();
        }
        return list;
    }();
    return names;
}

bool IsUtf8(const QByteArray &bytes)
{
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
    return Reading{Request{}, ExitUsage};
}

QString Quoted(const QString &text)
{
    return u"'"_s + Printable(text) + u"'"_s;
}

// The same file or folder however it is spelled: its folder's real path and its own name.
QString Identity(const QString &absolutePath)
{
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
    while (absolute.size() > 1 && absolute.endsWith(u'/'))
        absolute.chop(1);
    const QStringView last = FileSystem::lastComponent(absolute);
    if (last.isEmpty() || last == u"." || last == u"..") {
        const QString real = QFileInfo(absolute).canonicalFilePath();
        return real.isEmpty() ? absolute : real;
    }
    const QString folder = absolute.first(absolute.size() - last.size());
    const QString realFolder = QFileInfo(folder).canonicalFilePath();
    if (realFolder.isEmpty())
        return absolute;
    return (realFolder == u"/" ? QString() : realFolder) + u'/' + last.toString();
}

// Why a given path names nothing: the system's own reason where it is more than the name's absence (a
// path grown beyond the system's limit by its folder, a folder that may not be searched).
QString MissingReason(const QString &absolutePath)
{
    const FileSystem::SystemStatus system = FileSystem::status(absolutePath).system;
    if (system.ok() || system.error == ENOENT)
        return u"no such file or folder"_s;
    return system.description();
}

QString AnswersNeeded(const CatalogueEntry &entry)
{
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
    if (!preset->reading.ok())
        return u"preset "_s + Quoted(value) + u": "_s + Printable(preset->reading.error);
    *rules = preset->reading.rules;
    return QString();
}

} // namespace

QList<QByteArray> ArgumentBytes(int argc, char **argv)
{
    QList<QByteArray> arguments;
    for (int i = 1; i < argc; ++i)
        arguments << QByteArray(argv[i]);
    return arguments;
}

bool IsConsoleCommand(const QList<QByteArray> &arguments)
{
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QByteArray &argument = arguments[i];
        if (argument == "--")
            return false;
        if (argument == "-h" || argument == "-v" || argument == "-?")
            return true;
        if (!argument.startsWith("--"))
            continue;
        const QByteArray name = argument.left(argument.indexOf('='));
        if (name != "--extension")
            return true;
        if (!argument.contains('=') && ValueOptions().contains(name))
            ++i;
    }
    return false;
}

QStringList OperationListing()
{
    QStringList lines;
    for (const CatalogueEntry &entry : OperationCatalogue()) {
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
        const QString what = preset.reading.ok() ? QString::number(preset.reading.rules.steps.size())
                                                 : u"damaged: "_s + Printable(preset.reading.error);
        lines << Printable(preset.name) + u'\t' + what;
    }
    return lines;
}

Reading ReadArguments(const QList<QByteArray> &arguments, std::FILE *out, std::FILE *err)
{
    const bool console = IsConsoleCommand(arguments);

    // A name that is not UTF-8 would read as U+FFFD and name another file, or none: such an argument
    // is refused here, from the bytes the system handed over.
    QStringList texts{Program};
    QSet<QString> notUtf8;
    for (const QByteArray &argument : arguments) {
        const QString text = QString::fromUtf8(argument);
        texts << text;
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
    const Options &options = ProgramOptions();
    const auto &[apply, rulesOption, edit, yes, with, text, count, ignoreCase, copyTo, extension, onConflict, dryRun,
        undo, listOperations, listRules, showData]
        = options;
    parser.addOptions(options.all());

    if (!parser.parse(texts))
        return UsageError(err, parser.errorText());
    if (parser.isSet(help) || parser.isSet(u"help-all"_s)) {
        WriteLine(out, parser.helpText().trimmed());
        return Reading{Request{}, ExitSuccess};
    }
    if (parser.isSet(version)) {
        WriteLine(out, Program + u" "_s + QStringLiteral(VELMORA_VERSION));
        return Reading{Request{}, ExitSuccess};
    }
    for (const QString &name : parser.optionNames()) {
        if (notUtf8.contains(parser.value(name)))
            return UsageError(err, u"the value of --"_s + name + u" is not valid UTF-8"_s);
    }

    Reading reading;
    Request &request = reading.request;
    const int commands = int(parser.isSet(apply)) + int(parser.isSet(rulesOption)) + int(parser.isSet(edit))
        + int(parser.isSet(undo)) + int(parser.isSet(listOperations)) + int(parser.isSet(listRules))
        + int(parser.isSet(showData));
    if (commands > 1)
        return UsageError(err,
            u"--apply, --rules, --edit, --undo, --list-operations, --list-rules and --show-data go one at a time"_s);
    if (parser.isSet(listOperations)) {
        if (!parser.positionalArguments().isEmpty())
            return UsageError(err, u"--list-operations takes no paths"_s);
        for (const QString &line : OperationListing())
            WriteLine(out, line);
        return Reading{Request{}, ExitSuccess};
    }
    if (parser.isSet(listRules)) {
        if (!parser.positionalArguments().isEmpty() || parser.optionNames().size() > 1)
            return UsageError(err, u"--list-rules takes no paths and no other options"_s);
        for (const QString &line : PresetListing())
            WriteLine(out, line);
        return Reading{Request{}, ExitSuccess};
    }
    if (parser.isSet(undo)) {
        if (!parser.positionalArguments().isEmpty() || parser.optionNames().size() > 1)
            return UsageError(err, u"--undo takes no paths and no other options"_s);
        request.mode = Mode::Undo;
        return reading;
    }
    if (parser.isSet(showData)) {
        if (parser.optionNames().size() > 1)
            return UsageError(err, u"--show-data takes files and no other options"_s);
        request.mode = Mode::ShowData;
    } else if (parser.isSet(apply) || parser.isSet(rulesOption))
        request.mode = parser.isSet(dryRun) ? Mode::DryRun : Mode::Apply;
    else if (parser.isSet(edit))
        request.mode = Mode::Edit;
    else if (parser.isSet(dryRun))
        return UsageError(err, u"--dry-run needs --apply KEY or --rules FILE|PRESET"_s);

    if (parser.isSet(yes) && request.mode != Mode::Edit)
        return UsageError(err, u"--yes needs --edit"_s);
    request.yes = parser.isSet(yes);
    // The default: --apply passes conflicts over, as its run always has; --rules and --edit, whose names
    // are new to the user, change nothing while the plan has one.
    request.onConflict = parser.isSet(apply) ? OnConflict::Skip : OnConflict::Stop;
    if (parser.isSet(onConflict)) {
        if (request.mode == Mode::Window)
            return UsageError(err, u"--on-conflict needs --apply KEY, --rules FILE|PRESET or --edit"_s);
        const QString value = parser.value(onConflict);
        if (value == u"skip"_s)
            request.onConflict = OnConflict::Skip;
        else if (value == u"number"_s)
            request.onConflict = OnConflict::Number;
        else if (value == u"stop"_s)
            request.onConflict = OnConflict::Stop;
        else
            return UsageError(err, u"--on-conflict "_s + Quoted(value) + u": it is skip, number or stop"_s);
    }

    if (request.mode == Mode::Edit) {
        // The names come from the edited text, in place of an operation and its answers; they rename in
        // place.
        for (const QCommandLineOption &option : {with, text, count, ignoreCase, copyTo, dryRun}) {
            if (parser.isSet(option))
                return UsageError(err, u"--edit takes no --"_s + option.names().constFirst());
        }
    } else if (parser.isSet(rulesOption)) {
        // A rule set takes no answers: its steps hold them.
        for (const QCommandLineOption &option : {with, text, count, ignoreCase}) {
            if (parser.isSet(option))
                return UsageError(err, u"--rules takes no --"_s + option.names().constFirst());
        }
        const QString value = parser.value(rulesOption);
        if (value.isEmpty())
            return UsageError(err, u"--rules must not be empty"_s);
        Rules::RuleSet rules;
        if (const QString problem = LoadRules(value, &rules); !problem.isEmpty())
            return UsageError(err, u"--rules: "_s + problem + u"; nothing was changed"_s);
        Rules::CompiledRules compiled(rules);
        if (!compiled.valid()) {
            for (const QString &line : compiled.problemText().split(u'\n'))
                Problem(err, u"--rules "_s + Quoted(value) + u": "_s + Printable(line));
            return UsageError(err, u"--rules: the rule set cannot be used; nothing was changed"_s);
        }
        request.rules = std::move(compiled);
    } else if (request.mode != Mode::Window && request.mode != Mode::ShowData) {
        const QString key = parser.value(apply);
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
            const QCommandLineOption &option;
            bool needed;
            QString *answer;
        } answers[] = {
            {with, asks.replacement, &request.parameters.ReplaceWith},
            {text, asks.userText, &request.parameters.UserText},
            {count, asks.number, &request.parameters.Number},
        };
        for (const auto &answer : answers) {
            const QString option = u"--"_s + answer.option.names().constFirst();
            if (!answer.needed && parser.isSet(answer.option))
                return UsageError(err, key + u" takes no "_s + option);
            if (!answer.needed)
                continue;
            if (!parser.isSet(answer.option))
                return UsageError(err, key + u" needs "_s + option + u' ' + answer.option.valueName());
            *answer.answer = parser.value(answer.option);
            if (answer.answer->isEmpty())
                return UsageError(err, option + u" must not be empty"_s);
        }
        if (asks.number) {
            if (!IsAcceptableNumber(request.parameters.Number))
                return UsageError(err, u"--count "_s + Quoted(request.parameters.Number) + u" is not a number"_s);
            // A number out of range would fail every file: it is refused before any is touched.
            try {
                ConvertNumber(request.parameters.Number);
            } catch (const OperationFailure &failure) {
                return UsageError(err, u"--count: "_s + failure.description());
            }
        }
        request.matchCase = !parser.isSet(ignoreCase);
    } else {
        for (const QCommandLineOption &option : {with, text, count, ignoreCase, copyTo}) {
            if (parser.isSet(option))
                return UsageError(err, u"--"_s + option.names().constFirst() + u" needs --apply KEY"_s);
        }
    }
    if (request.mode != Mode::Window && parser.isSet(copyTo)) {
        const QString folder = parser.value(copyTo);
        if (folder.isEmpty() || !Main::IsFolder(folder))
            return UsageError(err, u"--copy-to "_s + Quoted(folder) + u": Folder does not exist."_s);
        request.copyFolder = Absolute(folder);
    }

    if (parser.isSet(extension)) {
        // Taken exactly as typed, as "Add All Files In Folder" takes its answer.
        const QString answer = parser.value(extension);
        if (answer.isEmpty())
            return UsageError(err, u"--extension must not be empty"_s);
        request.pattern = u"*."_s + answer;
    }

    const QStringList given = parser.positionalArguments();
    if (request.mode != Mode::Window && given.isEmpty())
        return UsageError(err, u"no files given"_s);

    QSet<QString> seen;
    bool refused = false;
    for (const QString &path : given) {
        QString why;
        const QString absolute = Absolute(path);
        QString identity;
        if (notUtf8.contains(path))
            why = u" is not valid UTF-8"_s;
        else if (path.isEmpty())
            why = u": no such file or folder"_s;
        else if (!QFileInfo::exists(absolute))
            why = u": "_s + MissingReason(absolute);
        else if (identity = Identity(absolute); seen.contains(identity))
            why = u" is given more than once"_s;
        if (why.isEmpty()) {
            seen.insert(identity);
            request.paths << absolute;
            continue;
        }
        const QString shown
            = notUtf8.contains(path) ? PrintableBytes(arguments.value(texts.indexOf(path) - 1)) : Quoted(path);
        Problem(err, shown + why);
        refused = true;
    }
    if (refused && request.mode != Mode::Window) {
        // The command ends here: nothing of the request goes on to the caller.
        Problem(err, u"nothing was changed"_s);
        return Reading{Request{}, ExitUsage};
    }
    return reading;
}

} // namespace Cli
