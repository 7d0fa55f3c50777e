// "Edit Names as Text..." through the real main window offscreen, with --entries files listed over --folders
// folders (1,000,000 over 1,000):
//   open:    from the command until the dialog runs its event loop, until its text holds every name (made
//            off the window's thread), and until its first whole plan; the longest stretch without the
//            event loop meanwhile
//   typing:  keystrokes at the start of the first line, one every --key-interval ms: the longest stretch in
//            which the event loop did not run (seen by a 0 ms timer and by the dispatcher's wake-ups), and
//            the time from the last keystroke until the whole plan of the edited text is shown
// Every listed entry is a real file, so that the plans read the folders and find the files as a user's
// would. A plain program printing a table of medians; the files live in a temporary folder removed at the
// end.

#include "BenchSupport.h"
#include "WindowFixture.h"
#include "app/EditNamesDialog.h"
#include "app/PlanPanel.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QTest>
#include <QTimer>

#include <cstdio>
#include <functional>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace {

using namespace BenchSupport;

struct Options : CommonOptions {
    int entries = 1'000'000;
    int folders = 1'000;
    int keyInterval = 60;
};

const QString Keys = QStringLiteral("Trip ");

QStringList makeFiles(const QString &folder, int first, int count)
{
    if (!QDir().mkpath(folder))
        throw BenchError{QStringLiteral("cannot create folder ") + folder};
    QStringList paths;
    paths.reserve(count);
    for (int i = first; i < first + count; ++i) {
        const QString path = folder + QStringLiteral("/IMG %1 holiday.jpg").arg(i, 7, 10, QLatin1Char('0'));
        const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (fd < 0)
            throw BenchError{QStringLiteral("cannot create ") + path};
        ::close(fd);
        paths << path;
    }
    return paths;
}

struct Figures {
    double open = 0; // s
    double loaded = 0; // s
    double firstPlan = 0; // s
    double openGap = 0; // ms
    double timerGap = 0; // ms
    double awakeGap = 0; // ms
    double planShown = 0; // ms after the last keystroke
};

bool waitUntil(const std::function<bool()> &done, int limitMs)
{
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > limitMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    }
    return true;
}

Figures measureDialog(WindowFixture &fixture, int keyInterval)
{
    Form1 &window = *fixture.window;
    settle(50);
    Figures figures;
    QString failure;
    QElapsedTimer clock;
    EventLoopProbe opening;
    QTimer::singleShot(0, &window, [&] {
        opening.start(100'000);
        clock.start();
        window.EditNamesAction->trigger();
    });
    QTimer::singleShot(0, &window, [&] {
        auto *dialog = qobject_cast<EditNamesDialog *>(QApplication::activeModalWidget());
        figures.open = seconds(clock.nsecsElapsed());
        if (!dialog) {
            failure = QStringLiteral("the dialog did not open");
            return;
        }
        if (!waitUntil([&] { return dialog->loaded(); }, 600'000)) {
            failure = QStringLiteral("the text never came");
            dialog->reject();
            return;
        }
        figures.loaded = seconds(clock.nsecsElapsed());
        if (!waitUntil([&] { return dialog->start->isEnabled(); }, 600'000)) {
            failure = QStringLiteral("the first plan never came");
            dialog->reject();
            return;
        }
        figures.firstPlan = seconds(clock.nsecsElapsed());
        figures.openGap = opening.stop().maxTimerGapMs;
        QPlainTextEdit *editor = dialog->editor;
        editor->setFocus();
        editor->moveCursor(QTextCursor::Start);
        settle(100);

        EventLoopProbe probe;
        probe.start(100'000);
        QElapsedTimer sinceLast;
        int next = 0;
        QTimer keys;
        keys.setInterval(keyInterval);
        QObject::connect(&keys, &QTimer::timeout, editor, [&] {
            QTest::keyClick(editor, Keys.at(next).toLatin1());
            if (++next == Keys.size()) {
                keys.stop();
                sinceLast.start();
            }
        });
        keys.start();
        const bool planned = waitUntil([&] { return next == Keys.size() && dialog->start->isEnabled(); }, 600'000);
        figures.planShown = double(sinceLast.nsecsElapsed()) / 1e6;
        const EventLoopProbe::Result events = probe.stop();
        figures.timerGap = events.maxTimerGapMs;
        figures.awakeGap = events.maxAwakeGapMs;
        const QString first = dialog->panel->table->model()->index(0, PlanModel::NewName).data().toString();
        if (!planned)
            failure = QStringLiteral("the edited text's plan never came");
        else if (!first.startsWith(Keys))
            failure = QStringLiteral("the first new name is ") + first;
        dialog->reject();
    });
    QTest::qWait(1); // runs the two timers; the dialog's loop runs inside the first
    if (!waitUntil([&] { return figures.open > 0 && !QApplication::activeModalWidget(); }, 1'200'000))
        throw BenchError{QStringLiteral("the dialog did not close")};
    if (!failure.isEmpty())
        throw BenchError{failure};
    return figures;
}

QString ms(const std::vector<double> &values)
{
    return QStringLiteral("%1 ms [%2..%3]")
        .arg(median(values), 0, 'f', 1)
        .arg(minimum(values), 0, 'f', 1)
        .arg(maximum(values), 0, 'f', 1);
}

Options parseOptions(const QCoreApplication &app)
{
    CommandLine line(QStringLiteral("Times the edit-names dialog through the real window."));
    const QCommandLineOption entries(
        QStringLiteral("entries"), QStringLiteral("Files listed."), QStringLiteral("n"), QStringLiteral("1000000"));
    const QCommandLineOption folders(QStringLiteral("folders"), QStringLiteral("Folders they are spread over."),
        QStringLiteral("n"), QStringLiteral("1000"));
    const QCommandLineOption interval(QStringLiteral("key-interval"), QStringLiteral("Milliseconds between keys."),
        QStringLiteral("ms"), QStringLiteral("60"));
    line.process(app, {entries, folders, interval, line.repetitions, line.workFolder});
    Options options;
    bool valid = true;
    options.entries = line.number(entries, &valid);
    options.folders = line.number(folders, &valid);
    options.keyInterval = line.number(interval, &valid);
    line.readCommon(&options, &valid);
    if (!valid || options.entries < 1 || options.folders < 1 || options.keyInterval < 1 || options.repetitions < 1)
        throw BenchError{QStringLiteral("counts must be whole numbers")};
    return options;
}

void measure(const Options &options, const QString &work, WindowFixture &fixture)
{
    Form1 &window = *fixture.window;
    window.Option2->setChecked(true);
    QStringList paths;
    paths.reserve(options.entries);
    const int perFolder = std::max(1, options.entries / options.folders);
    for (int f = 0; paths.size() < options.entries; ++f) {
        const int count = std::min(perFolder, options.entries - int(paths.size()));
        paths
            += makeFiles(work + QStringLiteral("/folder %1").arg(f, 5, 10, QLatin1Char('0')), int(paths.size()), count);
    }
    ::sync();
    FileList &list = window.fileList();
    list.clear();
    list.appendEntries(paths);
    settle(200);

    std::vector<Figures> runs;
    for (int r = 0; r < options.repetitions; ++r)
        runs.push_back(measureDialog(fixture, options.keyInterval));
    const auto column = [&](double Figures::*field) {
        std::vector<double> values;
        for (const Figures &f : runs)
            values.push_back(f.*field);
        return values;
    };
    std::printf("%d entries in %d folders, typing \"%s\" a key every %d ms\n", int(paths.size()), options.folders,
        qPrintable(Keys), options.keyInterval);
    std::printf("  open                              %s\n", qPrintable(range(column(&Figures::open))));
    std::printf("  text holds every name             %s\n", qPrintable(range(column(&Figures::loaded))));
    std::printf("  first whole plan                  %s\n", qPrintable(range(column(&Figures::firstPlan))));
    std::printf("  opening: longest stall, timer    %s\n", qPrintable(ms(column(&Figures::openGap))));
    std::printf("  typing: longest stall, timer     %s\n", qPrintable(ms(column(&Figures::timerGap))));
    std::printf("  typing: longest stall, awake     %s\n", qPrintable(ms(column(&Figures::awakeGap))));
    std::printf("  last key -> whole plan            %s\n", qPrintable(ms(column(&Figures::planShown))));
    std::fflush(stdout);
}

} // namespace

int main(int argc, char **argv)
{
    return BenchSupport::runWindowBench(argc, argv, "bench_edit_dialog", parseOptions, measure);
}
