// Start-up: the time from process start to the main window shown, against a bare Qt program that shows
// one empty window of the same size. Both run offscreen, each repetition in fresh processes of this same
// executable (so both load the same libraries), in pairs whose order alternates; the time runs from just
// before the process is started until the child reports that its window has been painted for the first
// time. The main window starts as the program does (its start-up sequence, centred, shown) from the build
// folder that holds its resources, with a settings store of its own that an untimed first start has filled,
// as on every start after the first. The first start, which also records the sample files, is timed too.

#include "app/Form1.h"
#include "platform/FontConfigurationLoad.h"
#include "platform/QtDialogs.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QElapsedTimer>
#include <QEvent>
#include <QProcess>
#include <QScreen>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

const QString ShownLine = QStringLiteral("shown");

// Reports, once, when the watched window has had its first paint; the whole widget tree is painted in that
// pass, and the report is queued behind it.
class FirstPaint : public QObject {
public:
    explicit FirstPaint(QWidget *window) { window->installEventFilter(this); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && !m_seen) {
            m_seen = true;
            watched->removeEventFilter(this);
            QTimer::singleShot(0, qApp, [] {
                std::printf("%s\n", qPrintable(ShownLine));
                std::fflush(stdout);
                QCoreApplication::quit();
            });
        }
        return false;
    }

private:
    bool m_seen = false;
};

int runBare(int &argc, char **argv)
{
    QApplication app(argc, argv);
    QWidget window;
    window.setFixedSize(536, 587);
    FirstPaint report(&window);
    window.show();
    return app.exec();
}

// What the program's main() does before its event loop.
int runMainWindow(int &argc, char **argv, const QString &programFolder)
{
    FontConfigurationLoad fonts;
    QApplication app(argc, argv);
    QtDialogs dialogs;
    fonts.wait();
    Form1 window(dialogs, programFolder);
    dialogs.setOwner(&window);
    window.Form_Load();
    if (const QScreen *screen = window.screen())
        window.move(screen->availableGeometry().center() - window.rect().center());
    FirstPaint report(&window);
    window.show();
    return app.exec();
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const std::size_t mid = values.size() / 2;
    return values.size() % 2 ? values[mid] : (values[mid - 1] + values[mid]) / 2;
}

struct Child {
    QString self;
    QProcessEnvironment environment;
};

// Seconds from the start of the process until it reports its window shown.
double timeChild(const Child &child, const QString &kind)
{
    QProcess process;
    process.setProcessEnvironment(child.environment);
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QElapsedTimer timer;
    timer.start();
    process.start(child.self, {QStringLiteral("--child"), kind});
    QByteArray output;
    while (!output.contains('\n')) {
        if (!process.waitForReadyRead(30000)) {
            std::fprintf(stderr, "bench_startup: the %s window was never shown\n", qPrintable(kind));
            std::exit(1);
        }
        output += process.readAllStandardOutput();
    }
    const double seconds = double(timer.nsecsElapsed()) / 1e9;
    process.waitForFinished(30000);
    if (QString::fromUtf8(output).trimmed() != ShownLine || process.exitCode() != 0) {
        std::fprintf(stderr, "bench_startup: the %s child failed\n", qPrintable(kind));
        std::exit(1);
    }
    return seconds;
}

int runPairs(const QString &self, int repetitions)
{
    QTemporaryDir home;
    if (!home.isValid()) {
        std::fprintf(stderr, "bench_startup: cannot create a temporary folder\n");
        return 1;
    }
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    if (environment.value(QStringLiteral("QT_QPA_PLATFORM")).isEmpty())
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    for (const char *variable : {"XDG_CONFIG_HOME", "XDG_STATE_HOME", "XDG_DATA_HOME"}) {
        const QString folder = home.path() + u'/' + QString::fromLatin1(variable);
        QDir().mkpath(folder);
        environment.insert(QString::fromLatin1(variable), folder);
    }
    const Child child{self, environment};

    // The first start records the samples; every later one finds the record.
    const double firstStart = timeChild(child, QStringLiteral("main"));
    timeChild(child, QStringLiteral("bare")); // warms the caches for the bare side as the first start did

    std::vector<double> bare;
    std::vector<double> main;
    std::vector<double> ratios;
    for (int i = 0; i < repetitions; ++i) {
        double b = 0;
        double m = 0;
        if (i % 2 == 0) {
            b = timeChild(child, QStringLiteral("bare"));
            m = timeChild(child, QStringLiteral("main"));
        } else {
            m = timeChild(child, QStringLiteral("main"));
            b = timeChild(child, QStringLiteral("bare"));
        }
        bare.push_back(b);
        main.push_back(m);
        ratios.push_back(m / b);
    }
    std::printf("start-up to the window shown, %d paired runs, platform %s\n", repetitions,
        qPrintable(environment.value(QStringLiteral("QT_QPA_PLATFORM"))));
    std::printf("  bare Qt window      median %.4f s [%.4f..%.4f]\n", median(bare),
        *std::min_element(bare.begin(), bare.end()), *std::max_element(bare.begin(), bare.end()));
    std::printf("  main window         median %.4f s [%.4f..%.4f]\n", median(main),
        *std::min_element(main.begin(), main.end()), *std::max_element(main.begin(), main.end()));
    std::printf("  ratio               median %.2fx (of the pairs; ratio of the medians %.2fx, worst pair %.2fx)\n",
        median(ratios), median(main) / median(bare), *std::max_element(ratios.begin(), ratios.end()));
    std::printf("  first start (records the samples) %.4f s\n", firstStart);
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    // The child's kind comes first, before any Qt object reads the command line.
    if (argc == 3 && qstrcmp(argv[1], "--child") == 0) {
        int childArgc = 1;
        if (qstrcmp(argv[2], "bare") == 0)
            return runBare(childArgc, argv);
        if (qstrcmp(argv[2], "main") == 0)
            return runMainWindow(childArgc, argv, QStringLiteral(VELMORA_PROGRAM_FOLDER));
        return 2;
    }

    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Times the start-up of the main window against a bare Qt window of the same size, offscreen."));
    parser.addHelpOption();
    const QCommandLineOption repetitions(
        QStringLiteral("repetitions"), QStringLiteral("Paired runs."), QStringLiteral("n"), QStringLiteral("9"));
    parser.addOption(repetitions);
    parser.process(app);
    bool ok = false;
    const int n = parser.value(repetitions).toInt(&ok);
    if (!ok || n < 1) {
        std::fprintf(stderr, "bench_startup: --repetitions takes a positive whole number\n");
        return 1;
    }
#ifndef NDEBUG
    std::printf("debug build: figures not representative\n");
#endif
    return runPairs(QCoreApplication::applicationFilePath(), n);
}
