// "Rename with Rules..." and "Preview New Names..." through the real main window offscreen, with their plans
// computed off the window's thread:
//   open:    from the command until the dialog runs its event loop, and until its first whole plan
//   typing:  keystrokes into the find field of a replace step (an insert step's text where the replace step
//            is not built), one every --key-interval ms: the longest stretch in which the event loop did
//            not run (seen by a 0 ms timer and by the dispatcher's wake-ups), and the time from the last
//            keystroke until the table's rows show the new names, and until the whole plan is shown
//   F5:      the preview of the shown operation: the longest stretch without the event loop from the
//            command until its plan is shown, and how long that took
// with --entries files listed from one folder (100,000), --million-entries over --million-folders folders
// (1,000,000 over 1,000: 0 leaves it out) and F5 with --preview-entries (200,000, the files of the first
// list and more in a second folder). Every listed entry is a real file, so that the plans read the folders
// and find the files as a user's would. A plain program printing a table of medians; the files live in a
// temporary folder removed at the end.

#include "BenchSupport.h"
#include "WindowFixture.h"
#include "app/PlanComputation.h"
#include "app/PlanPanel.h"
#include "app/PreviewDialog.h"
#include "app/RulesDialog.h"
#include "rules/RulePresets.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QLineEdit>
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
    int entries = 100'000;
    int millionEntries = 1'000'000;
    int millionFolders = 1'000;
    int previewEntries = 200'000;
    int keyInterval = 60;
};

QString entryName(int i)
{
    return QStringLiteral("IMG %1 holiday.jpg").arg(i, 7, 10, QLatin1Char('0'));
}

QStringList makeFiles(const QString &folder, int first, int count)
{
    if (!QDir().mkpath(folder))
        throw BenchError{QStringLiteral("cannot create folder ") + folder};
    QStringList paths;
    paths.reserve(count);
    for (int i = first; i < first + count; ++i) {
        const QString path = folder + QLatin1Char('/') + entryName(i);
        const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (fd < 0)
            throw BenchError{QStringLiteral("cannot create ") + path};
        ::close(fd);
        paths << path;
    }
    return paths;
}

// The step typed into, and the text typed.
struct Typing {
    Rules::RuleSet rules;
    QString field;
    QString keys;
    // The new name of "IMG 0000000 holiday.jpg" once every key is typed.
    QString expected;
};

Typing typing()
{
    const Rules::StepKind *replace = Rules::FindStepKind(QStringLiteral("replace"));
    if (replace && replace->field(QStringLiteral("find"))) {
        Rules::Step step = Rules::NewStep(*replace);
        step.values.insert(QStringLiteral("with"), QStringLiteral("Trip"));
        return Typing{Rules::RuleSet{{step}}, QStringLiteral("find"), QStringLiteral("holiday"),
            QStringLiteral("IMG 0000000 Trip.jpg")};
    }
    const Rules::StepKind *insert = Rules::FindStepKind(QStringLiteral("insert"));
    if (!insert || !insert->field(QStringLiteral("text")))
        throw BenchError{QStringLiteral("neither the replace nor the insert step is built")};
    return Typing{Rules::RuleSet{{Rules::NewStep(*insert)}}, QStringLiteral("text"), QStringLiteral("Trip "),
        QStringLiteral("Trip IMG 0000000 holiday.jpg")};
}

struct DialogFigures {
    double open = 0; // s, until the dialog runs its event loop
    double firstPlan = 0; // s, until its first whole plan
    double timerGap = 0; // ms
    double awakeGap = 0; // ms
    double namesShown = 0; // ms after the last keystroke
    double planShown = 0; // ms after the last keystroke
};

// Runs the event loop until `done` holds; false after `limitMs`.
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

DialogFigures measureDialog(WindowFixture &fixture, const Typing &typed, int keyInterval)
{
    Form1 &window = *fixture.window;
    Rules::KeepLastRules(typed.rules);
    settle(50);
    DialogFigures figures;
    QString failure;
    QElapsedTimer clock;
    QTimer::singleShot(0, &window, [&] {
        clock.start();
        window.RulesAction->trigger();
    });
    QTimer::singleShot(0, &window, [&] {
        // Runs once the dialog's own event loop does.
        auto *dialog = qobject_cast<RulesDialog *>(QApplication::activeModalWidget());
        figures.open = seconds(clock.nsecsElapsed());
        if (!dialog) {
            failure = QStringLiteral("the dialog did not open");
            return;
        }
        const auto cell
            = [dialog](int column) { return dialog->panel->table->model()->index(0, column).data().toString(); };
        if (!waitUntil([&] { return dialog->panel->complete(); }, 600'000)) {
            failure = QStringLiteral("the first plan never came");
            dialog->reject();
            return;
        }
        figures.firstPlan = seconds(clock.nsecsElapsed());
        auto *edit = qobject_cast<QLineEdit *>(dialog->fieldEditor(typed.field));
        if (!edit) {
            failure = QStringLiteral("no field ") + typed.field;
            dialog->reject();
            return;
        }
        edit->setFocus();
        settle(100);

        EventLoopProbe probe;
        probe.start(100'000);
        QElapsedTimer sinceLast;
        int next = 0;
        QTimer keys;
        keys.setInterval(keyInterval);
        QObject::connect(&keys, &QTimer::timeout, edit, [&] {
            QTest::keyClick(edit, typed.keys.at(next).toLatin1());
            if (++next == typed.keys.size()) {
                keys.stop();
                sinceLast.start();
            }
        });
        keys.start();
        bool namesSeen = false;
        const bool planned = waitUntil(
            [&] {
                if (next < typed.keys.size())
                    return false;
                if (!namesSeen && cell(PlanModel::NewName) == typed.expected) {
                    namesSeen = true;
                    figures.namesShown = double(sinceLast.nsecsElapsed()) / 1e6;
                }
                return namesSeen && dialog->panel->complete();
            },
            600'000);
        figures.planShown = double(sinceLast.nsecsElapsed()) / 1e6;
        const EventLoopProbe::Result events = probe.stop();
        figures.timerGap = events.maxTimerGapMs;
        figures.awakeGap = events.maxAwakeGapMs;
        if (!planned)
            failure = QStringLiteral("the typed rules' plan never came");
        else if (cell(PlanModel::WhatHappens) != QLatin1String("renamed"))
            failure = QStringLiteral("the plan says ") + cell(PlanModel::WhatHappens);
        dialog->reject();
    });
    QTest::qWait(1); // runs the two timers; the dialog's loop runs inside the first
    if (!waitUntil([&] { return figures.open > 0 && !QApplication::activeModalWidget(); }, 1'200'000))
        throw BenchError{QStringLiteral("the dialog did not close")};
    if (!failure.isEmpty())
        throw BenchError{failure};
    return figures;
}

struct PreviewFigures {
    double timerGap = 0; // ms
    double awakeGap = 0; // ms
    double planShown = 0; // s
};

PreviewFigures measurePreview(WindowFixture &fixture, qsizetype count)
{
    Form1 &window = *fixture.window;
    settle(50);
    PreviewFigures figures;
    QString failure;
    EventLoopProbe probe;
    probe.start(100'000);
    QElapsedTimer clock;
    QTimer::singleShot(0, &window, [&] {
        clock.start();
        window.PreviewAction->trigger();
    });
    QTimer::singleShot(0, &window, [&] {
        auto *preview = qobject_cast<PreviewDialog *>(QApplication::activeModalWidget());
        if (!preview) {
            failure = QStringLiteral("the preview did not open");
            return;
        }
        if (!waitUntil([&] { return preview->panel->complete(); }, 600'000))
            failure = QStringLiteral("the preview's plan never came");
        else if (preview->table->model()->rowCount() != count)
            failure = QStringLiteral("the preview shows %1 rows").arg(preview->table->model()->rowCount());
        figures.planShown = seconds(clock.nsecsElapsed());
        const EventLoopProbe::Result events = probe.stop();
        figures.timerGap = events.maxTimerGapMs;
        figures.awakeGap = events.maxAwakeGapMs;
        preview->reject();
    });
    QTest::qWait(1);
    if (!waitUntil([&] { return figures.planShown > 0 || !failure.isEmpty(); }, 1'200'000))
        throw BenchError{QStringLiteral("the preview did not close")};
    if (!failure.isEmpty())
        throw BenchError{failure};
    return figures;
}

void listPaths(WindowFixture &fixture, const QStringList &paths)
{
    FileList &list = fixture.window->fileList();
    list.clear();
    list.appendEntries(paths);
    settle(200);
}

// "median [min..max]" of milliseconds, to one decimal.
QString ms(const std::vector<double> &values)
{
    return QStringLiteral("%1 ms [%2..%3]")
        .arg(median(values), 0, 'f', 1)
        .arg(minimum(values), 0, 'f', 1)
        .arg(maximum(values), 0, 'f', 1);
}

void reportDialog(const char *what, const std::vector<DialogFigures> &runs)
{
    const auto column = [&](double DialogFigures::*field) {
        std::vector<double> values;
        for (const DialogFigures &f : runs)
            values.push_back(f.*field);
        return values;
    };
    std::printf("%s\n", what);
    std::printf("  open                              %s\n", qPrintable(range(column(&DialogFigures::open))));
    std::printf("  first whole plan                  %s\n", qPrintable(range(column(&DialogFigures::firstPlan))));
    std::printf("  typing: longest stall, timer     %s\n", qPrintable(ms(column(&DialogFigures::timerGap))));
    std::printf("  typing: longest stall, awake     %s\n", qPrintable(ms(column(&DialogFigures::awakeGap))));
    std::printf("  last key -> names shown           %s\n", qPrintable(ms(column(&DialogFigures::namesShown))));
    std::printf("  last key -> whole plan            %s\n", qPrintable(ms(column(&DialogFigures::planShown))));
    std::fflush(stdout);
}

Options parseOptions(const QCoreApplication &app)
{
    CommandLine line(QStringLiteral("Times the rules dialog and the preview through the real window."));
    const QCommandLineOption entries(QStringLiteral("entries"), QStringLiteral("Files listed from one folder."),
        QStringLiteral("n"), QStringLiteral("100000"));
    const QCommandLineOption million(QStringLiteral("million-entries"),
        QStringLiteral("Files of the large list (0: none)."), QStringLiteral("n"), QStringLiteral("1000000"));
    const QCommandLineOption millionFolders(QStringLiteral("million-folders"),
        QStringLiteral("Folders of the large list."), QStringLiteral("n"), QStringLiteral("1000"));
    const QCommandLineOption preview(QStringLiteral("preview-entries"),
        QStringLiteral("Files listed for the preview (0: none)."), QStringLiteral("n"), QStringLiteral("200000"));
    const QCommandLineOption interval(QStringLiteral("key-interval"), QStringLiteral("Milliseconds between keys."),
        QStringLiteral("ms"), QStringLiteral("60"));
    line.process(app, {entries, million, millionFolders, preview, interval, line.repetitions, line.workFolder});
    Options options;
    bool valid = true;
    options.entries = line.number(entries, &valid);
    options.millionEntries = line.number(million, &valid);
    options.millionFolders = line.number(millionFolders, &valid);
    options.previewEntries = line.number(preview, &valid);
    options.keyInterval = line.number(interval, &valid);
    line.readCommon(&options, &valid);
    if (!valid || options.entries < 1 || options.millionEntries < 0 || options.millionFolders < 1
        || options.previewEntries < 0 || options.keyInterval < 1 || options.repetitions < 1)
        throw BenchError{QStringLiteral("counts must be whole numbers")};
    return options;
}

void measure(const Options &options, const QString &work, WindowFixture &fixture)
{
    const Typing typed = typing();
    std::printf("typing \"%s\" into the %s step's %s field, a key every %d ms\n\n", qPrintable(typed.keys),
        qPrintable(typed.rules.steps.first().kind), qPrintable(typed.field), options.keyInterval);
    Form1 &window = *fixture.window;
    window.Option2->setChecked(true);

    const QStringList one = makeFiles(work + QStringLiteral("/one"), 0, options.entries);
    ::sync();
    listPaths(fixture, one);
    std::vector<DialogFigures> runs;
    for (int r = 0; r < options.repetitions; ++r)
        runs.push_back(measureDialog(fixture, typed, options.keyInterval));
    reportDialog(qPrintable(QStringLiteral("%1 entries in one folder").arg(options.entries)), runs);

    if (options.previewEntries > 0) {
        QStringList paths = one.mid(0, options.previewEntries);
        if (paths.size() < options.previewEntries)
            paths += makeFiles(
                work + QStringLiteral("/two"), int(paths.size()), options.previewEntries - int(paths.size()));
        ::sync();
        window.Combo1->setCurrentText(QStringLiteral("Remove All Spaces in Filename"));
        listPaths(fixture, paths);
        std::vector<double> timerGaps, awakeGaps, shown;
        for (int r = 0; r < options.repetitions; ++r) {
            const PreviewFigures f = measurePreview(fixture, paths.size());
            timerGaps.push_back(f.timerGap);
            awakeGaps.push_back(f.awakeGap);
            shown.push_back(f.planShown);
        }
        std::printf("\nF5, %d entries\n", int(paths.size()));
        std::printf("  longest stall, timer              %s\n", qPrintable(ms(timerGaps)));
        std::printf("  longest stall, awake              %s\n", qPrintable(ms(awakeGaps)));
        std::printf("  command -> whole plan shown       %s\n", qPrintable(range(shown)));
        std::fflush(stdout);
    }

    if (options.millionEntries > 0) {
        QStringList paths;
        paths.reserve(options.millionEntries);
        const int perFolder = std::max(1, options.millionEntries / options.millionFolders);
        for (int f = 0; paths.size() < options.millionEntries; ++f) {
            const int count = std::min(perFolder, options.millionEntries - int(paths.size()));
            paths += makeFiles(
                work + QStringLiteral("/million/folder %1").arg(f, 5, 10, QLatin1Char('0')), int(paths.size()), count);
        }
        ::sync();
        listPaths(fixture, paths);
        std::vector<DialogFigures> large;
        for (int r = 0; r < options.repetitions; ++r)
            large.push_back(measureDialog(fixture, typed, options.keyInterval));
        std::printf("\n");
        reportDialog(
            qPrintable(QStringLiteral("%1 entries in %2 folders").arg(paths.size()).arg(options.millionFolders)),
            large);
    }
}

} // namespace

int main(int argc, char **argv)
{
    return BenchSupport::runWindowBench(argc, argv, "bench_rules_dialog", parseOptions, measure);
}
