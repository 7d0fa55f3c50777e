// The command line run as its own process over one folder of many files, set against the work it stands on
// over identical folders:
//   remove-spaces: `velmora --apply remove-spaces FOLDER` against a plain loop of renameat2(RENAME_NOREPLACE)
//                  in this process with the new names computed beforehand, and against ref_rename_loop, the
//                  loop a user would write instead as a program of its own (getdents64, the new names, one
//                  renameat2 each, one output line per file);
//   shift:         `velmora --rules FILE FOLDER` renaming file000001.txt .. file100000.txt each to the next
//                  number, a chain that only works highest first, against ref_rename_loop's shift.
// The program's time is the whole command as a script sees it: start-up, the folder scan, the run with its
// journal, and one output line per file (written to a file, as a script that keeps the output would; the
// reference's lines go to a file too). Paired repetitions, alternating which side goes first; for each
// pair of sides the median of the paired ratios with their spread.
//
// Every repetition checks that every file got its new name. A velmora that leaves a shift undone (an
// entry-by-entry run finds each next number still taken) is reported as such, and the shift not timed.
//
// Nothing is deleted until every repetition is done: on ext4 without a journal a new inode skips those
// freed in the last minutes, so a side timed right after a mass deletion would pay for it.

#include "BenchSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <cstdio>
#include <functional>
#include <vector>

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using namespace BenchSupport;

QString spacedName(int i)
{
    return QStringLiteral("file %1 x.txt").arg(i, 6, 10, QLatin1Char('0'));
}

QString shortName(int i)
{
    return spacedName(i).remove(QLatin1Char(' '));
}

// The shift's names: file000001.txt .. for 1 .. count, and after the shift each file has the next one.
QString numberedName(int i)
{
    return QStringLiteral("file%1.txt").arg(i, 6, 10, QLatin1Char('0'));
}

// The rules that turn fileNNNNNN.txt into file(NNNNNN+1).txt: the digits go, and a counter from 2 takes
// their place. The files are listed in name order, so the counter follows the old numbers.
const char ShiftRules[] = R"({ "version": 1,
  "steps": [
    { "kind": "replace", "find": "\\d+", "with": "", "regex": true, "scope": "stem" },
    { "kind": "number", "start": 2, "width": 6, "position": "suffix", "separator": "" }
  ] }
)";

QString makeFolder(const QString &parent, const QString &name)
{
    const QString path = parent + QLatin1Char('/') + name;
    if (!QDir().mkpath(path))
        throw BenchError{QStringLiteral("cannot create folder ") + path};
    return path;
}

// Creates the files name(first) .. name(first + count - 1) and returns their inode numbers in that order.
std::vector<ino_t> generateFolder(const QString &folder, int first, int count, const std::function<QString(int)> &name)
{
    std::vector<ino_t> inodes;
    inodes.reserve(std::size_t(count));
    for (int i = first; i < first + count; ++i) {
        const QByteArray native = QFile::encodeName(folder + QLatin1Char('/') + name(i));
        const int fd = ::open(native.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        struct stat st;
        const bool made = fd >= 0 && ::fstat(fd, &st) == 0;
        if (fd >= 0)
            ::close(fd);
        if (!made)
            throw BenchError{QStringLiteral("cannot create ") + QFile::decodeName(native)};
        inodes.push_back(st.st_ino);
    }
    return inodes;
}

qsizetype countEntries(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System).size();
}

// Every new name exists and nothing else is in the folder.
void checkSpacesRemoved(const QString &folder, int count)
{
    for (int i = 0; i < count; ++i) {
        const QByteArray renamed = QFile::encodeName(folder + QLatin1Char('/') + shortName(i));
        if (::access(renamed.constData(), F_OK) != 0)
            throw BenchError{QStringLiteral("not renamed: ") + spacedName(i) + QStringLiteral(" in ") + folder};
    }
    if (const qsizetype entries = countEntries(folder); entries != count)
        throw BenchError{QStringLiteral("%1 entries where %2 were expected in ").arg(entries).arg(count) + folder};
}

// How many of the shift's files carry the next number: the name numberedName(i + 1) now names the file
// that numberedName(i) named. Names alone cannot tell, since all but one new name were old names too.
int countShifted(const QString &folder, const std::vector<ino_t> &inodes)
{
    int shifted = 0;
    for (std::size_t k = 0; k < inodes.size(); ++k) {
        const QByteArray next = QFile::encodeName(folder + QLatin1Char('/') + numberedName(int(k) + 2));
        struct stat st;
        if (::lstat(next.constData(), &st) == 0 && st.st_ino == inodes[k])
            ++shifted;
    }
    return shifted;
}

struct Outcome {
    double seconds = 0;
    bool succeeded = false; // ran to a normal exit with status 0
    QString problem; // otherwise: how it ended and the start of its standard error
};

// Runs one program as a script would, standard output and error to files in `work`, and times it from
// the start to the end of the process.
Outcome runProcess(const QString &program, const QStringList &arguments, const QString &work, const QString &tag,
    const QProcessEnvironment &environment)
{
    const QString errorsPath = work + QLatin1Char('/') + tag + QStringLiteral("-errors.txt");
    QProcess process;
    process.setProcessEnvironment(environment);
    process.setStandardInputFile(QProcess::nullDevice());
    process.setStandardOutputFile(work + QLatin1Char('/') + tag + QStringLiteral("-output.txt"));
    process.setStandardErrorFile(errorsPath);
    QElapsedTimer timer;
    timer.start();
    process.start(program, arguments);
    if (!process.waitForFinished(-1))
        throw BenchError{program + QStringLiteral(" did not run: ") + process.errorString()};
    Outcome outcome;
    outcome.seconds = seconds(timer.nsecsElapsed());
    outcome.succeeded = process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
    if (!outcome.succeeded) {
        QFile errors(errorsPath);
        QString first;
        if (errors.open(QIODevice::ReadOnly))
            first = QString::fromUtf8(errors.readLine(1000)).trimmed();
        outcome.problem
            = (process.exitStatus() == QProcess::NormalExit ? QStringLiteral("exit status %1").arg(process.exitCode())
                                                            : QStringLiteral("crashed"))
            + (first.isEmpty() ? QString() : QStringLiteral(", first error: ") + first);
    }
    return outcome;
}

struct Options {
    int repetitions = 7;
    int files = 100'000;
    bool removeSpaces = true;
    bool shift = true;
    QString workParent;
    QString binary;
    QString reference;
};

// The times of one side against another over paired repetitions.
struct Pairs {
    std::vector<double> measured;
    std::vector<double> against;

    void add(double a, double b)
    {
        measured.push_back(a);
        against.push_back(b);
    }
    std::vector<double> ratios() const
    {
        std::vector<double> r;
        for (std::size_t i = 0; i < measured.size(); ++i)
            r.push_back(measured[i] / against[i]);
        return r;
    }
};

void printHeader()
{
    std::printf("\n%-42s %-26s %-26s %s\n", "", "velmora", "against", "median of paired ratios [min..max]");
}

void printRow(const QString &what, const Pairs &pairs, const char *target = nullptr, double limit = 0)
{
    const std::vector<double> r = pairs.ratios();
    const double ratio = median(r);
    std::printf("%-42s %-26s %-26s %.2fx [%.2fx..%.2fx]", qPrintable(what), qPrintable(range(pairs.measured)),
        qPrintable(range(pairs.against)), ratio, minimum(r), maximum(r));
    if (target)
        std::printf("   %s  %s", target, ratio <= limit ? "met" : "MISSED");
    std::printf("\n");
}

class Bench {
public:
    Bench(const Options &options, const QString &root) : m_options(options), m_root(root)
    {
        m_rulesPath = m_root + QStringLiteral("/shift-rules.json");
        QFile rules(m_rulesPath);
        if (!rules.open(QIODevice::WriteOnly) || rules.write(ShiftRules) != qint64(sizeof ShiftRules - 1))
            throw BenchError{QStringLiteral("cannot write ") + m_rulesPath};
    }

    void runRemoveSpaces(int repetition)
    {
        const QString work = makeFolder(m_root, QStringLiteral("spaces-%1").arg(repetition));
        const QString cliFolder = makeFolder(work, QStringLiteral("velmora"));
        const QString loopFolder = makeFolder(work, QStringLiteral("loop"));
        const QString referenceFolder = makeFolder(work, QStringLiteral("reference"));
        for (const QString &folder : {cliFolder, loopFolder, referenceFolder})
            generateFolder(folder, 0, m_options.files, spacedName);
        ::sync();
        // Velmora first in one repetition and last in the next; the reference process between them.
        double cli = 0;
        double loop = 0;
        double reference = 0;
        if (repetition % 2 == 0) {
            loop = loopRename(loopFolder);
            reference = referenceRun(work, referenceFolder, "remove-spaces");
            cli = velmora(work, {QStringLiteral("--apply"), QStringLiteral("remove-spaces"), cliFolder}).seconds;
        } else {
            cli = velmora(work, {QStringLiteral("--apply"), QStringLiteral("remove-spaces"), cliFolder}).seconds;
            reference = referenceRun(work, referenceFolder, "remove-spaces");
            loop = loopRename(loopFolder);
        }
        for (const QString &folder : {cliFolder, loopFolder, referenceFolder})
            checkSpacesRemoved(folder, m_options.files);
        m_spacesLoop.add(cli, loop);
        m_spacesReference.add(cli, reference);
        std::printf("  remove-spaces rep %d: velmora %.3f s, in-process loop %.3f s (%.2fx), reference process "
                    "%.3f s (%.2fx)\n",
            repetition + 1, cli, loop, cli / loop, reference, cli / reference);
        std::fflush(stdout);
        // The writeback of this repetition must not land in the next one's timed stretch.
        ::sync();
    }

    // False once velmora left a shift undone: the later repetitions would only repeat it.
    bool runShift(int repetition)
    {
        const QString work = makeFolder(m_root, QStringLiteral("shift-%1").arg(repetition));
        const QString cliFolder = makeFolder(work, QStringLiteral("velmora"));
        const QString referenceFolder = makeFolder(work, QStringLiteral("reference"));
        const std::vector<ino_t> cliInodes = generateFolder(cliFolder, 1, m_options.files, numberedName);
        const std::vector<ino_t> referenceInodes = generateFolder(referenceFolder, 1, m_options.files, numberedName);
        ::sync();
        const QStringList arguments{QStringLiteral("--rules"), m_rulesPath, cliFolder};
        Outcome cli;
        double reference = 0;
        if (repetition % 2 == 0) {
            reference = referenceRun(work, referenceFolder, "shift");
            cli = velmora(work, arguments, false);
        } else {
            cli = velmora(work, arguments, false);
            reference = referenceRun(work, referenceFolder, "shift");
        }
        if (const int shifted = countShifted(referenceFolder, referenceInodes); shifted != m_options.files)
            throw BenchError{QStringLiteral("the reference shifted %1 of %2 files").arg(shifted).arg(m_options.files)};
        const int shifted = countShifted(cliFolder, cliInodes);
        if (shifted != m_options.files || countEntries(cliFolder) != m_options.files) {
            m_shiftUndone = QStringLiteral("velmora gave %1 of %2 files the next number (%3)")
                                .arg(shifted)
                                .arg(m_options.files)
                                .arg(cli.succeeded ? QStringLiteral("exit status 0") : cli.problem);
            std::printf("  shift rep %d: NOT DONE: %s; velmora %.3f s, reference process %.3f s\n", repetition + 1,
                qPrintable(m_shiftUndone), cli.seconds, reference);
            std::fflush(stdout);
            return false;
        }
        if (!cli.succeeded)
            throw BenchError{QStringLiteral("velmora shifted every file but failed: ") + cli.problem};
        m_shiftReference.add(cli.seconds, reference);
        std::printf("  shift rep %d: velmora %.3f s, reference process %.3f s (%.2fx)\n", repetition + 1, cli.seconds,
            reference, cli.seconds / reference);
        std::fflush(stdout);
        ::sync();
        return true;
    }

    // False when a measurement could not be made.
    bool report() const
    {
        printHeader();
        const QString files = QString::number(m_options.files);
        if (m_options.removeSpaces) {
            printRow(QStringLiteral("remove-spaces %1, in-process loop").arg(files), m_spacesLoop, "<= 1.2x", 1.2);
            printRow(QStringLiteral("remove-spaces %1, reference process").arg(files), m_spacesReference);
        }
        if (m_options.shift) {
            if (m_shiftUndone.isEmpty())
                printRow(QStringLiteral("shift %1, reference process").arg(files), m_shiftReference);
            else
                std::printf("%-42s NOT MEASURED: %s\n",
                    qPrintable(QStringLiteral("shift %1, reference process").arg(files)), qPrintable(m_shiftUndone));
        }
        std::fflush(stdout);
        return m_shiftUndone.isEmpty();
    }

private:
    // The new names computed beforehand, full paths from the current folder, as a plain loop would have them.
    double loopRename(const QString &folder)
    {
        const int n = m_options.files;
        std::vector<QByteArray> from, to;
        from.reserve(std::size_t(n));
        to.reserve(std::size_t(n));
        for (int i = 0; i < n; ++i) {
            from.push_back(QFile::encodeName(folder + QLatin1Char('/') + spacedName(i)));
            to.push_back(QFile::encodeName(folder + QLatin1Char('/') + shortName(i)));
        }
        QElapsedTimer timer;
        timer.start();
        for (std::size_t i = 0; i < from.size(); ++i) {
            if (::renameat2(AT_FDCWD, from[i].constData(), AT_FDCWD, to[i].constData(), RENAME_NOREPLACE) != 0)
                throw BenchError{QStringLiteral("renameat2 failed for ") + QFile::decodeName(from[i])};
        }
        return seconds(timer.nsecsElapsed());
    }

    double referenceRun(const QString &work, const QString &folder, const char *mode)
    {
        const Outcome outcome = runProcess(m_options.reference, {folder, QLatin1String(mode)}, work,
            QStringLiteral("reference"), QProcessEnvironment::systemEnvironment());
        if (!outcome.succeeded)
            throw BenchError{QStringLiteral("the reference loop failed: ") + outcome.problem};
        return outcome.seconds;
    }

    // With its settings, state and journal kept apart in the work folder. A failure ends the benchmark
    // unless the caller checks the result itself.
    Outcome velmora(const QString &work, const QStringList &arguments, bool mustSucceed = true)
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        for (const char *variable : {"XDG_CONFIG_HOME", "XDG_STATE_HOME", "XDG_DATA_HOME"})
            environment.insert(QLatin1String(variable), makeFolder(work, QLatin1String(variable)));
        const Outcome outcome = runProcess(m_options.binary, arguments, work, QStringLiteral("velmora"), environment);
        if (mustSucceed && !outcome.succeeded)
            throw BenchError{QStringLiteral("velmora failed: ") + outcome.problem};
        return outcome;
    }

    Options m_options;
    QString m_root;
    QString m_rulesPath;
    Pairs m_spacesLoop;
    Pairs m_spacesReference;
    Pairs m_shiftReference;
    QString m_shiftUndone; // why the shift was not measured
};

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    CommandLine commandLine(QStringLiteral("velmora --apply and --rules over a folder of many files against a bare "
                                           "renameat2 loop and a reference loop process; 7 paired repetitions unless "
                                           "--repetitions says otherwise."));
    const QCommandLineOption files(QStringLiteral("files"), QStringLiteral("Files per folder (default 100000)."),
        QStringLiteral("n"), QStringLiteral("100000"));
    const QCommandLineOption binary(QStringLiteral("binary"),
        QStringLiteral("The velmora to measure (default: $VELMORA_BINARY, else the one of this build)."),
        QStringLiteral("path"));
    const QCommandLineOption reference(QStringLiteral("reference"),
        QStringLiteral("The reference loop program (default: the ref_rename_loop of this build)."),
        QStringLiteral("path"), QStringLiteral(VELMORA_REFERENCE_LOOP));
    const QCommandLineOption only(QStringLiteral("only"),
        QStringLiteral("Run only one case: remove-spaces or shift (default: both)."), QStringLiteral("case"));
    commandLine.process(app, {commandLine.repetitions, commandLine.workFolder, files, binary, reference, only});

    Options options;
    bool valid = true;
    options.repetitions
        = commandLine.parser().isSet(commandLine.repetitions) ? commandLine.number(commandLine.repetitions, &valid) : 7;
    options.files = commandLine.number(files, &valid);
    options.workParent = commandLine.parser().value(commandLine.workFolder);
    if (options.workParent.isEmpty())
        options.workParent = QDir::tempPath();
    options.binary = commandLine.parser().value(binary);
    if (options.binary.isEmpty())
        options.binary = qEnvironmentVariable("VELMORA_BINARY", QStringLiteral(VELMORA_BUILT_BINARY));
    options.reference = commandLine.parser().value(reference);
    if (commandLine.parser().isSet(only)) {
        const QString which = commandLine.parser().value(only);
        options.removeSpaces = which == QLatin1String("remove-spaces");
        options.shift = which == QLatin1String("shift");
        valid = valid && (options.removeSpaces || options.shift);
    }
    // The shift's numbers have six digits.
    if (!valid || options.repetitions < 1 || options.files < 1 || options.files > 999'998) {
        std::fprintf(stderr,
            "bench_cli: --repetitions takes a whole number from 1, --files one from 1 to 999998, "
            "--only remove-spaces or shift\n");
        return 2;
    }

    QTemporaryDir root(options.workParent + QStringLiteral("/bench_cli-XXXXXX"));
    if (!root.isValid()) {
        std::fprintf(stderr, "bench_cli: cannot make a work folder in %s\n", qPrintable(options.workParent));
        return 1;
    }
    std::printf("bench_cli: %s against %s, %d files, %d repetitions, work folder %s\n", qPrintable(options.binary),
        qPrintable(options.reference), options.files, options.repetitions, qPrintable(root.path()));
    std::fflush(stdout);
    try {
        Bench bench(options, root.path());
        for (int r = 0; r < options.repetitions && options.removeSpaces; ++r)
            bench.runRemoveSpaces(r);
        for (int r = 0; r < options.repetitions && options.shift; ++r) {
            if (!bench.runShift(r))
                break;
        }
        return bench.report() ? 0 : 1;
    } catch (const BenchError &error) {
        std::fprintf(stderr, "bench_cli: %s\n", qPrintable(error.what));
        return 1;
    }
}
