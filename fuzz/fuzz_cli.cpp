// Reading the command line on arbitrary argument vectors: no crash, the same arguments read twice give
// the same request, the same exit status and the same text, a command line that ends with an exit status
// carries no request that would act, a request to apply names an operation or a usable rule set, and
// at least one path, and every option a request carries goes with its command as the option's row in
// Cli::ProgramOptions() says. Only the reader is called: nothing is run and no file is written (it looks
// paths up, and reads a rules file or preset, as it must).
//
// Input: the arguments, each ended by a 0x00 byte (the last one by the end of the input).

#include "FuzzInput.h"

#include "cli/CommandLine.h"

#include <QCoreApplication>

#include <cstdio>
#include <cstdlib>

namespace {

struct Outcome {
    Cli::Reading reading;
    QByteArray out;
    QByteArray err;
};

// Reads the arguments with standard output and standard error kept in memory.
Outcome Read(const QList<QByteArray> &arguments)
{
    char *outText = nullptr;
    char *errText = nullptr;
    std::size_t outSize = 0;
    std::size_t errSize = 0;
    std::FILE *out = open_memstream(&outText, &outSize);
    std::FILE *err = open_memstream(&errText, &errSize);
    if (!out || !err)
        std::abort();
    Outcome outcome{Cli::ReadArguments(arguments, out, err), {}, {}};
    std::fclose(out);
    std::fclose(err);
    outcome.out = QByteArray(outText, qsizetype(outSize));
    outcome.err = QByteArray(errText, qsizetype(errSize));
    std::free(outText);
    std::free(errText);
    return outcome;
}

QByteArray Describe(const QList<QByteArray> &arguments, const Outcome &outcome)
{
    QByteArray text = "arguments:";
    for (const QByteArray &argument : arguments)
        text += " [" + argument.toHex(' ') + ']';
    const Cli::Request &request = outcome.reading.request;
    text += "\nexit status " + QByteArray::number(outcome.reading.exitStatus.value_or(-1)) + ", mode "
        + QByteArray::number(int(request.mode)) + ", command " + QByteArray::number(int(request.command))
        + ", operation " + (request.entry ? request.entry->key.toUtf8() : QByteArrayLiteral("(none)"))
        + (request.rules ? QByteArrayLiteral(", rules") : QByteArray()) + ", paths " + request.paths.join(u'|').toUtf8()
        + "\nerr: " + outcome.err;
    return text;
}

bool Same(const Cli::Request &a, const Cli::Request &b)
{
    return a.mode == b.mode && a.entry == b.entry && a.rules.has_value() == b.rules.has_value()
        && a.parameters.ReplaceWith == b.parameters.ReplaceWith && a.parameters.UserText == b.parameters.UserText
        && a.parameters.Number == b.parameters.Number && a.matchCase == b.matchCase && a.copyFolder == b.copyFolder
        && a.pattern == b.pattern && a.paths == b.paths && a.onConflict == b.onConflict && a.yes == b.yes
        && a.command == b.command;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    // The reader's help and version texts ask the application for its name.
    static QCoreApplication application(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    QList<QByteArray> arguments;
    if (size > 0)
        arguments = QByteArray(reinterpret_cast<const char *>(data), qsizetype(size)).split('\0');

    const Outcome first = Read(arguments);
    const Outcome second = Read(arguments);
    const Cli::Reading &reading = first.reading;
    const Cli::Request &request = reading.request;

    if (reading.exitStatus != second.reading.exitStatus || !Same(request, second.reading.request)
        || first.out != second.out || first.err != second.err)
        Broken("reading the same arguments twice gave different results",
            Describe(arguments, first) + "\n---- then\n" + Describe(arguments, second));

    if (reading.exitStatus) {
        // Help, the version, the list of operations or a usage error: the program ends there.
        if (request.mode != Cli::Mode::Window || request.command != Cli::Command::None || request.entry || request.rules
            || !request.paths.isEmpty() || !request.copyFolder.isEmpty())
            Broken("a command line that ends with an exit status carries a request that would act",
                Describe(arguments, first));
        if (*reading.exitStatus == Cli::ExitUsage && first.err.isEmpty())
            Broken("a usage error says nothing", Describe(arguments, first));
        return 0;
    }
    if ((request.mode == Cli::Mode::Apply || request.mode == Cli::Mode::DryRun)
        && (!request.entry == !request.rules || request.paths.isEmpty()))
        Broken("a request to apply lacks its operation (or rules) or its files", Describe(arguments, first));
    if (request.rules && !request.rules->valid())
        Broken("a request carries rules that cannot be used", Describe(arguments, first));
    if (request.mode == Cli::Mode::Edit
        && (request.entry || request.rules || !request.copyFolder.isEmpty() || request.paths.isEmpty()))
        Broken(
            "an edit request carries an operation, rules or an output folder, or no files", Describe(arguments, first));
    if (request.yes && request.mode != Cli::Mode::Edit)
        Broken("--yes is carried by a request other than --edit", Describe(arguments, first));
    if (request.mode == Cli::Mode::Undo && (!request.paths.isEmpty() || request.entry || request.rules))
        Broken("an undo request carries files or an operation", Describe(arguments, first));
    for (const Cli::Option &option : Cli::ProgramOptions()) {
        if (option.carried && option.carried(request) && !option.with.contains(request.command))
            Broken("a request carries an option its command does not take",
                "--" + option.name.toUtf8() + '\n' + Describe(arguments, first));
    }
    if (const Cli::Option *command = Cli::FindOption(request.command); command && !command->paths)
        if (!request.paths.isEmpty())
            Broken("a request carries paths its command does not take", Describe(arguments, first));
    if ((request.command == Cli::Command::Rules || request.command == Cli::Command::Step) != request.rules.has_value())
        Broken("a request's rule set does not come from --rules or --step", Describe(arguments, first));
    for (const QString &path : request.paths) {
        if (!path.startsWith(u'/'))
            Broken("a path of the request is not absolute", Describe(arguments, first));
    }
    return 0;
}
