#include "BenchSupport.h"

#include "WindowFixture.h"
#include "testsupport/TestFiles.h"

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
    while (timer.elapsed() < milliseconds)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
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
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    TestFiles::isolateSettings();
    QApplication app(argc, argv);

    try {
        const QString parent = parse(app);
        QTemporaryDir work(parent + QStringLiteral("/velmora-bench-XXXXXX"));
        if (!work.isValid())
            throw BenchError{QStringLiteral("cannot create a temporary folder in ") + parent};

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
