// `velmora --apply remove-spaces FOLDER` run as its own process over one folder of many files, set against
// a plain loop of renameat2(RENAME_NOREPLACE) over an identical folder with the new names computed
// beforehand. The program's time is the whole command as a script sees it: start-up, the folder scan,
// the run with its journal, and one output line per file (written to a file, as a script that keeps the
// output would). Paired repetitions, alternating which side goes first; medians, each side and the ratio.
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
#include <vector>

#include <fcntl.h>
#include <stdio.h>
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

QString makeFolder(const QString &parent, const QString &name)
{
    const QString path = parent + QLatin1Char('/') + name;
    if (!QDir().mkpath(path))
        throw BenchError{QStringLiteral("cannot create folder ") + path};
    return path;
}

void generateFolder(const QString &folder, int count)
{
    for (int i = 0; i < count; ++i) {
        const QByteArray native = QFile::encodeName(folder + QLatin1Char('/') + spacedName(i));
        const int fd = ::open(native.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (fd < 0)
            throw BenchError{QStringLiteral("cannot create ") + QFile::decodeName(native)};
        ::close(fd);
    }
}

void checkRenamed(const QString &folder, int count)
{
    for (int i = 0; i < count; ++i) {
        const QByteArray renamed = QFile::encodeName(folder + QLatin1Char('/') + shortName(i));
        if (::access(renamed.constData(), F_OK) != 0)
            throw BenchError{QStringLiteral("not renamed: ") + spacedName(i) + QStringLiteral(" in ") + folder};
    }
}

struct Options {
    int repetitions = 5;
    int files = 100'000;
    QString workParent;
    QString binary;
};

class Bench {
public:
    Bench(const Options &options, const QString &root) : m_options(options), m_root(root) { }

    void run(int repetition)
    {
        const QString work = makeFolder(m_root, QStringLiteral("rep-%1").arg(repetition));
        const QString cliFolder = makeFolder(work, QStringLiteral("velmora"));
        const QString bareFolder = makeFolder(work, QStringLiteral("bare"));
        generateFolder(cliFolder, m_options.files);
        generateFolder(bareFolder, m_options.files);
        ::sync();
        double cli = 0;
        double bare = 0;
        if (repetition % 2 == 0) {
            bare = bareRename(bareFolder);
            cli = velmora(work, cliFolder);
        } else {
            cli = velmora(work, cliFolder);
            bare = bareRename(bareFolder);
        }
        checkRenamed(cliFolder, m_options.files);
        checkRenamed(bareFolder, m_options.files);
        m_cli.push_back(cli);
        m_bare.push_back(bare);
        std::printf("  rep %d: velmora %.3f s, bare loop %.3f s, ratio %.2fx\n", repetition + 1, cli, bare, cli / bare);
        std::fflush(stdout);
        // The writeback of this repetition must not land in the next one's timed stretch.
        ::sync();
    }

    void report() const
    {
        std::vector<double> paired;
        for (std::size_t i = 0; i < m_cli.size(); ++i)
            paired.push_back(m_cli[i] / m_bare[i]);
        const double ratio = median(m_cli) / median(m_bare);
        std::printf("\n%-44s %-26s %-34s %s\n", "", "velmora --apply", "bare renameat2 loop",
            "ratio of medians [median of paired ratios, worst]");
        std::printf("%-44s %-26s %-34s %.2fx [%.2fx, %.2fx]   <= 1.2x  %s\n",
            qPrintable(QStringLiteral("rename %1 files, remove-spaces").arg(m_options.files)), qPrintable(range(m_cli)),
            qPrintable(range(m_bare)), ratio, median(paired), maximum(paired), ratio <= 1.2 ? "met" : "MISSED");
        std::fflush(stdout);
    }

private:
    double bareRename(const QString &folder)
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

    double velmora(const QString &work, const QString &folder)
    {
        QProcess process;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        for (const char *variable : {"XDG_CONFIG_HOME", "XDG_STATE_HOME", "XDG_DATA_HOME"})
            environment.insert(QLatin1String(variable), makeFolder(work, QLatin1String(variable)));
        process.setProcessEnvironment(environment);
        process.setStandardInputFile(QProcess::nullDevice());
        process.setStandardOutputFile(work + QStringLiteral("/output.txt"));
        process.setStandardErrorFile(work + QStringLiteral("/errors.txt"));
        QElapsedTimer timer;
        timer.start();
        process.start(m_options.binary, {QStringLiteral("--apply"), QStringLiteral("remove-spaces"), folder});
        if (!process.waitForFinished(-1))
            throw BenchError{QStringLiteral("velmora did not run: ") + process.errorString()};
        const double elapsed = seconds(timer.nsecsElapsed());
        if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
            QFile errors(work + QStringLiteral("/errors.txt"));
            errors.open(QIODevice::ReadOnly);
            throw BenchError{QStringLiteral("velmora failed: ") + QString::fromUtf8(errors.read(2000))};
        }
        return elapsed;
    }

    Options m_options;
    QString m_root;
    std::vector<double> m_cli;
    std::vector<double> m_bare;
};

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    CommandLine commandLine(
        QStringLiteral("velmora --apply over a folder of many files against a bare renameat2 loop."));
    const QCommandLineOption files(QStringLiteral("files"), QStringLiteral("Files per folder (default 100000)."),
        QStringLiteral("n"), QStringLiteral("100000"));
    const QCommandLineOption binary(QStringLiteral("binary"),
        QStringLiteral("The velmora to measure (default: $VELMORA_BINARY, else the one of this build)."),
        QStringLiteral("path"));
    commandLine.process(app, {commandLine.repetitions, commandLine.workFolder, files, binary});

    Options options;
    bool valid = true;
    options.repetitions = commandLine.number(commandLine.repetitions, &valid);
    options.files = commandLine.number(files, &valid);
    options.workParent = commandLine.parser().value(commandLine.workFolder);
    if (options.workParent.isEmpty())
        options.workParent = QDir::tempPath();
    options.binary = commandLine.parser().value(binary);
    if (options.binary.isEmpty())
        options.binary = qEnvironmentVariable("VELMORA_BINARY", QStringLiteral(VELMORA_BUILT_BINARY));
    if (!valid || options.repetitions < 1 || options.files < 1) {
        std::fprintf(stderr, "bench_cli: --repetitions and --files take whole numbers from 1\n");
        return 2;
    }

    QTemporaryDir root(options.workParent + QStringLiteral("/bench_cli-XXXXXX"));
    if (!root.isValid()) {
        std::fprintf(stderr, "bench_cli: cannot make a work folder in %s\n", qPrintable(options.workParent));
        return 1;
    }
    std::printf("bench_cli: %s, %d files, %d repetitions, work folder %s\n", qPrintable(options.binary), options.files,
        options.repetitions, qPrintable(root.path()));
    std::fflush(stdout);
    try {
        Bench bench(options, root.path());
        for (int r = 0; r < options.repetitions; ++r)
            bench.run(r);
        bench.report();
    } catch (const BenchError &error) {
        std::fprintf(stderr, "bench_cli: %s\n", qPrintable(error.what));
        return 1;
    }
    return 0;
}
