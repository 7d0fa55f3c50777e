#pragma once

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QString>
#include <QTimer>

#include <functional>
#include <type_traits>
#include <vector>

class QCoreApplication;
struct WindowFixture;

// What the benchmarks that drive the real window share: their errors, their statistics, their command
// line and their main().
namespace BenchSupport {

// What stops a benchmark: a set-up that failed or a measured step that did not do its work. Thrown rather
// than exiting, so that the temporary folder is still removed on the way out.
struct BenchError {
    QString what;
};

double seconds(qint64 ns);
// 0 for no values.
double median(std::vector<double> values);
double minimum(const std::vector<double> &values);
double maximum(const std::vector<double> &values);
// "median s [min..max]", to three decimals.
QString range(const std::vector<double> &values);

// Runs the event loop for the given time, so that what earlier steps queued (the view lays out its rows
// after an append) is done and the next timed step starts from an idle window.
void settle(int milliseconds);

// What every window benchmark's options hold; each benchmark's own derive from it.
struct CommonOptions {
    int repetitions = 5;
    QString workParent; // where the temporary work folder is made
};

// A benchmark's command line: --help, the benchmark's own options, and the two every window benchmark
// takes, --repetitions (default 5) and --work-folder.
class CommandLine {
public:
    explicit CommandLine(const QString &description);

    const QCommandLineOption repetitions;
    const QCommandLineOption workFolder;

    // Adds the options in the order given, after --help, and reads the command line; --help or an
    // unknown option ends the program, as QCommandLineParser does.
    void process(const QCoreApplication &app, const QList<QCommandLineOption> &options);
    // The option's value as a whole number; *allValid turns false when it is not one.
    int number(const QCommandLineOption &option, bool *allValid) const;
    // Reads --repetitions and --work-folder (else the system's temporary folder) into `options`;
    // *allValid turns false when the repetitions are not a whole number.
    void readCommon(CommonOptions *options, bool *allValid) const;
    const QCommandLineParser &parser() const { return m_parser; }

private:
    QCommandLineParser m_parser;
};

// Timestamps of the event loop's iterations over one stretch of time, taken two ways: a repeating 0 ms
// timer (what a queued event waits for) and the dispatcher's awake signal (every processEvents pass).
class EventLoopProbe {
public:
    struct Result {
        double maxTimerGapMs = 0;
        qsizetype timerTicks = 0;
        double maxAwakeGapMs = 0;
        qsizetype awakeTicks = 0;
        double maxGapAtSeconds = 0; // when the longest timer gap began, from the start
    };

    EventLoopProbe();
    void start(qsizetype expectedTicks);
    Result stop();

private:
    // The stretches before the first iteration and after the last count too: the user waits through them.
    static qint64 maxGap(const std::vector<qint64> &ticks, qint64 end, qint64 *gapStart);

    QObject m_context;
    QTimer m_timer;
    QElapsedTimer m_clock;
    QMetaObject::Connection m_awake;
    std::vector<qint64> m_timerTicks;
    std::vector<qint64> m_awakeTicks;
};

namespace detail {
int runWindowBench(int &argc, char **argv, const char *name,
    const std::function<QString(const QCoreApplication &app)> &parse,
    const std::function<void(const QString &workFolder, WindowFixture &fixture)> &measure);
} // namespace detail

// The main() of a benchmark that drives the real window: the offscreen platform unless another is set,
// settings kept apart from the user's, the application, then `parse` reads the command line. A temporary
// folder is made in options.workParent, the main window started and shown, and a line naming the program,
// the build and the platform printed before `measure` runs. A BenchError from any of these ends the
// program with its text on stderr and exit code 1, after the temporary folder is removed.
template <typename Options>
int runWindowBench(int &argc, char **argv, const char *name, Options (*parse)(const QCoreApplication &app),
    void (*measure)(const Options &options, const QString &workFolder, WindowFixture &fixture))
{
    static_assert(std::is_base_of_v<CommonOptions, Options>);
    Options options;
    return detail::runWindowBench(
        argc, argv, name,
        [&](const QCoreApplication &app) {
            options = parse(app);
            return options.workParent;
        },
        [&](const QString &workFolder, WindowFixture &fixture) { measure(options, workFolder, fixture); });
}

} // namespace BenchSupport
