/*
 * Implements the helpers the window benchmarks share: summary statistics over timings in seconds,
 * an event-loop `settle`, an `EventLoopProbe` that records when the event loop runs, a
 * command-line wrapper, and the non-template half of `runWindowBench`. A probe is used as `start`
 * followed by `stop`, and only `stop` turns the recorded timestamps into longest gaps.
 * `CommandLine::process` must run before `number` or `readCommon` read any values.
 * `runWindowBench` builds the application, the temporary folder and the shown window in that
 * order, then hands them to `measure`.
 */
#include "BenchSupport.h"

#include "WindowFixture.h"
#include "testsupport/TestFiles.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>

namespace BenchSupport {

double seconds(qint64 ns)
{
    return double(ns) / 1e9;
}

double median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const std::size_t mid = values.size() / 2;
    // With an odd count the middle value is returned; with an even count the two middle values are
    // averaged, so {1,2,3,4} gives (2+3)/2 = 2.5. The vector is taken by value, so sorting it
    // leaves the caller's vector as it was.
    return values.size() % 2 ? values[mid] : (values[mid - 1] + values[mid]) / 2;
}

double minimum(const std::vector<double> &values)
{
    return values.empty() ? 0 : *std::min_element(values.begin(), values.end());
}

double maximum(const std::vector<double> &values)
{
    return values.empty() ? 0 : *std::max_element(values.begin(), values.end());
}

QString range(const std::vector<double> &values)
{
    return QStringLiteral("%1 s [%2..%3]")
        .arg(median(values), 0, 'f', 3)
        .arg(minimum(values), 0, 'f', 3)
        .arg(maximum(values), 0, 'f', 3);
}

void settle(int milliseconds)
{
    QElapsedTimer timer;
    timer.start();
    // Each pass handles pending events for at most 10 ms, which bounds the overshoot past
    // `milliseconds` to roughly that.
    while (timer.elapsed() < milliseconds)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

EventLoopProbe::EventLoopProbe()
{
    m_timer.setInterval(0);
    // A 0 ms timer fires once per event-loop pass, and each firing records nanoseconds since
    // `m_clock` started. Using `m_context` as the receiver ties the lambda to the probe's
    // lifetime.
    QObject::connect(
        &m_timer, &QTimer::timeout, &m_context, [this] { m_timerTicks.push_back(m_clock.nsecsElapsed()); });
}

void EventLoopProbe::start(qsizetype expectedTicks)
{
    m_timerTicks.clear();
    m_awakeTicks.clear();
    // The extra room means the handlers rarely reallocate while the loop is being timed.
    m_timerTicks.reserve(std::size_t(expectedTicks) + 16);
    m_awakeTicks.reserve(std::size_t(expectedTicks) + 16);
    // The connection is kept so that `stop` can cut it; the dispatcher is the current thread's.
    m_awake = QObject::connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::awake, &m_context,
        [this] { m_awakeTicks.push_back(m_clock.nsecsElapsed()); });
    m_clock.start();
    m_timer.start();
}

EventLoopProbe::Result EventLoopProbe::stop()
{
    // The end is read before any teardown, so the cost of stopping does not lengthen the final
    // gap.
    const qint64 end = m_clock.nsecsElapsed();
    m_timer.stop();
    QObject::disconnect(m_awake);
    Result result;
    qint64 gapStart = 0;
    result.maxTimerGapMs = double(maxGap(m_timerTicks, end, &gapStart)) / 1e6;
    result.maxGapAtSeconds = seconds(gapStart);
    result.timerTicks = qsizetype(m_timerTicks.size());
    result.maxAwakeGapMs = double(maxGap(m_awakeTicks, end, nullptr)) / 1e6;
    result.awakeTicks = qsizetype(m_awakeTicks.size());
    return result;
}

// Ticks {2,5,6} with end 10 give gaps 2, 3, 1 and 4, so the result is 4 with its start at 6.
qint64 EventLoopProbe::maxGap(const std::vector<qint64> &ticks, qint64 end, qint64 *gapStart)
{
    qint64 previous = 0;
    qint64 largest = 0;
    qint64 largestStart = 0;
    for (const qint64 tick : ticks) {
        // Because the comparison is strict, the earliest gap wins a tie.
        if (tick - previous > largest) {
            largest = tick - previous;
            largestStart = previous;
        }
        previous = tick;
    }
    if (end - previous > largest) {
        largest = end - previous;
        largestStart = previous;
    }
    if (gapStart)
        *gapStart = largestStart;
    return largest;
}

CommandLine::CommandLine(const QString &description)
    : repetitions(QStringLiteral("repetitions"), QStringLiteral("Repetitions of each measure."), QStringLiteral("n"),
        QStringLiteral("5")),
      workFolder(QStringLiteral("work-folder"),
          QStringLiteral("Folder in which the temporary folder is made (default: the "
                         "system's temporary folder)."),
          QStringLiteral("folder"))
{
    m_parser.setApplicationDescription(description);
    m_parser.addHelpOption();
}

void CommandLine::process(const QCoreApplication &app, const QList<QCommandLineOption> &options)
{
    m_parser.addOptions(options);
    m_parser.process(app);
}

int CommandLine::number(const QCommandLineOption &option, bool *allValid) const
{
    bool ok = false;
    const int value = m_parser.value(option).toInt(&ok);
    // The flag is only ever lowered, so several calls can share one flag; a failed conversion
    // returns 0.
    if (!ok)
        *allValid = false;
    return value;
}

void CommandLine::readCommon(CommonOptions *options, bool *allValid) const
{
    options->repetitions = number(repetitions, allValid);
    options->workParent = m_parser.isSet(workFolder) ? m_parser.value(workFolder) : QDir::tempPath();
}

int detail::runWindowBench(int &argc, char **argv, const char *name,
    const std::function<QString(const QCoreApplication &app)> &parse,
    const std::function<void(const QString &workFolder, WindowFixture &fixture)> &measure)
{
    // This must happen before `QApplication` is constructed, since the platform is chosen then.
    // Any platform already set is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    TestFiles::isolateSettings();
    QApplication app(argc, argv);

    try {
        const QString parent = parse(app);
        // If `work` is destroyed, including while a `BenchError` unwinds, the folder is removed.
        QTemporaryDir work(parent + QStringLiteral("/velmora-bench-XXXXXX"));
        if (!work.isValid())
            throw BenchError{QStringLiteral("cannot create a temporary folder in ") + parent};

        // Because it is declared after `work`, the window is destroyed before the folder is
        // removed.
        WindowFixture fixture;
        if (!fixture.startShown())
            throw BenchError{QStringLiteral("the window was never shown")};

#ifdef NDEBUG
        const char *build = "release";
#else
        const char *build = "debug (figures not representative)";
#endif
        std::printf("%s: %s build, platform %s, work folder %s\n", name, build,
            qPrintable(QGuiApplication::platformName()), qPrintable(work.path()));
        std::fflush(stdout);

        measure(work.path(), fixture);
    } catch (const BenchError &error) {
        std::fprintf(stderr, "%s: %s\n", name, qPrintable(error.what));
        return 1;
    }
    return 0;
}

} // namespace BenchSupport
