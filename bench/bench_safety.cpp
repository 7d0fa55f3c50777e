// The safety net measured side by side on generated folders, through the real main window offscreen:
//   journal: the rename run ("Remove All Spaces in Filename", in place) over many files with its journal,
//            against the same run over an identical folder with the journal turned off;
//   undo:    the undo of the run with the journal, against a bare loop of renameat2(RENAME_NOREPLACE)
//            putting the other folder's files back under their old names;
//   plan:    the preview's plan of a list of a million entries over existing files, on one core.
// Each figure is the median of paired repetitions (the order of the pair alternates), each on fresh
// folders. Everything lives in one temporary folder removed at the end.

#include "BenchSupport.h"
#include "WindowFixture.h"

#include "engine/RunJournal.h"
#include "engine/RunPlan.h"
#include "engine/ShorteningRun.h"
#include "engine/UndoRun.h"
#include "platform/FolderReader.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRadioButton>

#include <cstdio>
#include <vector>

#include <ctime>

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

namespace {

using namespace BenchSupport;

const QString RemoveAllSpaces = QStringLiteral("Remove All Spaces in Filename");

// Defaults for the measures. planFolders has no command-line option, so it always stays 1000, and
// by default all three measures are taken.
struct Options : CommonOptions {
    int renameFiles = 100'000;
    int planEntries = 1'000'000;
    int planFolders = 1'000;
    QStringList measures{QStringLiteral("journal"), QStringLiteral("undo"), QStringLiteral("plan")};
    // Matches exactly against the list split from --measures, so a name with stray spaces or
    // different case counts as not taken.
    bool takes(const char *name) const { return measures.contains(QLatin1String(name)); }
};

// The number is zero-padded to seven digits: i = 42 gives "file 0000042 x.txt", and removing the
// spaces gives "file0000042x.txt". Seven digits keep the names distinct up to 9,999,999 entries.
QString spacedName(int i)
{
    return QStringLiteral("file %1 x.txt").arg(i, 7, 10, QLatin1Char('0'));
}

// Makes the folder and fills it with empty files. O_EXCL makes an already existing name throw.
// Nothing is synced here: callers sync once after generating everything they need, before any
// timing.
QStringList generateFolder(const QString &folder, int count)
{
    if (!QDir().mkpath(folder))
        throw BenchError{QStringLiteral("cannot create folder ") + folder};
    QStringList paths;
    paths.reserve(count);
    for (int i = 0; i < count; ++i) {
        const QString path = folder + QLatin1Char('/') + spacedName(i);
        const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (fd < 0)
            throw BenchError{QStringLiteral("cannot create ") + path};
        ::close(fd);
        paths << path;
    }
    return paths;
}

// Spot-checks every 997th index rather than every file. For 100,000 files that is i = 0, 997, …,
// 99,700, which is 101 names. Only presence under the expected name is checked, not the absence of
// the other name.
void checkNames(const QString &folder, int count, bool shortened)
{
    for (int i = 0; i < count; i += 997) {
        QString name = spacedName(i);
        if (shortened)
            name.remove(QLatin1Char(' '));
        if (!QFile::exists(folder + QLatin1Char('/') + name))
            throw BenchError{QStringLiteral("missing after the step: ") + name};
    }
}

// The common options are read first, then the two counts. Only non-numbers are rejected here, not
// ranges. An empty --measures value passes the checks and leaves the list empty, so nothing is
// measured.
Options parse(const QCoreApplication &app)
{
    CommandLine line(QStringLiteral("The run with and without its journal, the undo against renameat2, the plan."));
    const QCommandLineOption files(QStringLiteral("files"), QStringLiteral("Files of the rename run."),
        QStringLiteral("n"), QStringLiteral("100000"));
    const QCommandLineOption entries(QStringLiteral("plan-entries"), QStringLiteral("Entries of the plan."),
        QStringLiteral("n"), QStringLiteral("1000000"));
    const QCommandLineOption measures(QStringLiteral("measures"),
        QStringLiteral("The measures to take, separated by commas: journal, undo (which needs journal), plan."),
        QStringLiteral("list"), QStringLiteral("journal,undo,plan"));
    line.process(app, {files, entries, measures, line.repetitions, line.workFolder});
    Options options;
    bool valid = true;
    line.readCommon(&options, &valid);
    options.renameFiles = line.number(files, &valid);
    options.planEntries = line.number(entries, &valid);
    if (!valid)
        throw BenchError{QStringLiteral("options must be whole numbers")};
    options.measures = line.parser().value(measures).split(QLatin1Char(','), Qt::SkipEmptyParts);
    for (const QString &measure : std::as_const(options.measures)) {
        if (measure != u"journal" && measure != u"undo" && measure != u"plan")
            throw BenchError{QStringLiteral("unknown measure: ") + measure};
    }
    // The undo replays the journal that the journal measure's run just wrote, and
    // measureRunAndUndo is only entered when "journal" is taken.
    if (options.takes("undo") && !options.takes("journal"))
        throw BenchError{QStringLiteral("the undo measure needs the journal measure")};
    return options;
}

// Loads the paths into the window's list and lets it settle for 100 ms. Dialogs are cleared only
// after settling, so messages queued by the set-up are dropped. RunShortening is then called
// directly with the journal switch, and the whole call is timed.
double timeRun(WindowFixture &fixture, const QStringList &paths, bool journal, const QString &journalFolder)
{
    Form1 &window = *fixture.window;
    window.fileList().clear();
    window.fileList().appendEntries(paths);
    settle(100);
    fixture.dialogs.clear();
    RunOptions options;
    options.journal = journal;
    options.journalFolder = journalFolder;
    QElapsedTimer timer;
    timer.start();
    RunShortening(window, window.fileList(), fixture.dialogs, RunParameters(), options);
    const double elapsed = seconds(timer.nsecsElapsed());
    // The whole message list must equal the single "Done.": any extra warning or report fails the
    // repetition, not just a different last message.
    if (fixture.dialogs.messageTexts() != QStringList{QStringLiteral("Done.")})
        throw BenchError{QStringLiteral("the run did not end with \"Done.\" alone")};
    return elapsed;
}

// Puts every file of the folder back under its old name, as an undo without a journal would.
double timeBareUndo(const QString &folder, int count)
{
    std::vector<QByteArray> from, to;
    from.reserve(std::size_t(count));
    to.reserve(std::size_t(count));
    // All names are built before the timer starts, so only the renames are timed. The indices are
    // walked from last to first, each file going from its shortened name back to its spaced one.
    for (int i = count - 1; i >= 0; --i) {
        const QString name = spacedName(i);
        from.push_back(QFile::encodeName(folder + QLatin1Char('/') + QString(name).remove(QLatin1Char(' '))));
        to.push_back(QFile::encodeName(folder + QLatin1Char('/') + name));
    }
    QElapsedTimer timer;
    timer.start();
    for (std::size_t i = 0; i < from.size(); ++i) {
        // RENAME_NOREPLACE makes a rename fail rather than overwrite when the target already
        // exists. The first failure aborts the measure.
        if (::renameat2(AT_FDCWD, from[i].constData(), AT_FDCWD, to[i].constData(), RENAME_NOREPLACE) != 0)
            throw BenchError{QStringLiteral("bare rename failed: ") + QFile::decodeName(from[i])};
    }
    return seconds(timer.nsecsElapsed());
}

// The processor time this thread has used: the plan's own work, whatever else the machine runs.
double threadCpuSeconds()
{
    // Zero-initialised, so a failing clock_gettime reads as 0 seconds rather than garbage.
    timespec now{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

// The page faults of this thread that were served without reading a disk: each a page met for the first
// time, which the system fills with zeros.
long threadMinorFaults()
{
    rusage usage{};
    ::getrusage(RUSAGE_THREAD, &usage);
    return usage.ru_minflt;
}

// Prints medians with min..max ranges for both sides. The ratio figures come from the
// per-repetition pairs, not from dividing the medians.
void ratioLine(const char *what, const std::vector<double> &ours, const std::vector<double> &theirs,
    const std::vector<double> &ratios, const char *against)
{
    std::printf("%-8s %s   %-9s %s   ratio %.3f [%.3f..%.3f]\n", what, qPrintable(range(ours)), against,
        qPrintable(range(theirs)), median(ratios), minimum(ratios), maximum(ratios));
    std::fflush(stdout);
}

// Per repetition, two identical fresh folders are made. Folder a is renamed with the journal and
// folder b without, in alternating order, and both are checked. Then the newest journal's undo
// restores a, timed against a bare renameat2 loop restoring b. Every journal goes to the one
// work/journals folder.
void measureRunAndUndo(const Options &options, const QString &work, WindowFixture &fixture)
{
    Form1 &window = *fixture.window;
    window.Combo1->setCurrentText(RemoveAllSpaces);
    window.Option2->setChecked(true);
    const QString journals = work + QStringLiteral("/journals");

    std::vector<double> withJournal, without, runRatio, undo, bare, undoRatio;
    for (int r = 0; r < options.repetitions; ++r) {
        const QString a = work + QStringLiteral("/run%1-journal").arg(r);
        const QString b = work + QStringLiteral("/run%1-plain").arg(r);
        const QStringList pathsA = generateFolder(a, options.renameFiles);
        const QStringList pathsB = generateFolder(b, options.renameFiles);
        ::sync();
        double tJournal = 0, tPlain = 0;
        if (r % 2 == 0) {
            tJournal = timeRun(fixture, pathsA, true, journals);
            tPlain = timeRun(fixture, pathsB, false, journals);
        } else {
            tPlain = timeRun(fixture, pathsB, false, journals);
            tJournal = timeRun(fixture, pathsA, true, journals);
        }
        checkNames(a, options.renameFiles, true);
        checkNames(b, options.renameFiles, true);
        withJournal.push_back(tJournal);
        without.push_back(tPlain);
        // Stored per repetition so that ratioLine can show the spread of paired ratios.
        runRatio.push_back(tJournal / tPlain);

        if (!options.takes("undo")) {
            std::printf("repetition %d: run %.3f s with journal, %.3f s without\n", r + 1, tJournal, tPlain);
            std::fflush(stdout);
            continue;
        }
        ::sync();
        // The plain run is made with its journal off, so the newest undoable journal is expected
        // to be this repetition's run over folder a.
        const QString journal = RunJournal::NewestUndoable(journals);
        double tUndo = 0, tBare = 0;
        auto runUndo = [&] {
            QElapsedTimer timer;
            timer.start();
            const UndoRun::Result result = UndoRun::Undo(journal);
            tUndo = seconds(timer.nsecsElapsed());
            // The undo must restore exactly renameFiles files and report none left behind.
            // Otherwise its time is not recorded.
            if (result.restored != options.renameFiles || !result.notRestored.isEmpty())
                throw BenchError{QStringLiteral("the undo restored %1 files").arg(result.restored)};
        };
        if (r % 2 == 0) {
            runUndo();
            tBare = timeBareUndo(b, options.renameFiles);
        } else {
            tBare = timeBareUndo(b, options.renameFiles);
            runUndo();
        }
        // After both undos, spot-checks that each folder's files carry their spaced names again.
        checkNames(a, options.renameFiles, false);
        checkNames(b, options.renameFiles, false);
        undo.push_back(tUndo);
        bare.push_back(tBare);
        undoRatio.push_back(tUndo / tBare);
        std::printf("repetition %d: run %.3f s with journal, %.3f s without; undo %.3f s, bare loop %.3f s\n", r + 1,
            tJournal, tPlain, tUndo, tBare);
        std::fflush(stdout);
    }
    ratioLine("run", withJournal, without, runRatio, "no journal");
    if (options.takes("undo"))
        ratioLine("undo", undo, bare, undoRatio, "renameat2");
}

// The plan: a million entries over existing files, spread over folders as a large collection is.
void measurePlan(const Options &options, const QString &work)
{
    QStringList entries;
    entries.reserve(options.planEntries);
    // With the defaults, 1,000,000 / 1,000 gives 1000 entries per folder. max keeps the count at
    // least 1: with 500 entries and 1000 folders the division gives 0, so 500 folders of one file
    // are made.
    const int perFolder = std::max(1, options.planEntries / options.planFolders);
    // Keeps adding folders until the entry count is reached, and the last folder takes the
    // remainder. With 1500 entries and 1000 folders, perFolder is 1, so 1500 folders are
    // generated.
    for (int f = 0; entries.size() < options.planEntries; ++f) {
        const int count = std::min(perFolder, options.planEntries - int(entries.size()));
        // Folder numbers are zero-padded to five digits, as in "folder 00000", matching the paths
        // listed below.
        entries += generateFolder(work + QStringLiteral("/plan/folder %1").arg(f, 5, 10, QLatin1Char('0')), count);
    }
    ::sync();
    RunChoices choices;
    choices.operationText = RemoveAllSpaces;
    // The part of the plan that reads the folders, for telling where its time goes.
    {
        const double cpuBefore = threadCpuSeconds();
        qsizetype names = 0;
        // This bound walks exactly the folders generated above: with perFolder 1000 and a million
        // entries, f runs from 0 to 999. Each listed entry bumps the count through the callback.
        for (int f = 0; f * perFolder < options.planEntries; ++f)
            FileSystem::listFolder(work + QStringLiteral("/plan/folder %1/").arg(f, 5, 10, QLatin1Char('0')),
                [&names](QByteArrayView, FileSystem::EntryType, quint64) { ++names; });
        std::printf("listing  %.3f s on its core for %lld names\n", threadCpuSeconds() - cpuBefore,
            static_cast<long long>(names));
    }
    std::vector<double> plans, planCpu;
    for (int r = 0; r < options.repetitions; ++r) {
        QElapsedTimer timer;
        // Minor faults around the plan show how much fresh memory it touches. Thread CPU time
        // shows its own work apart from the wall clock.
        const long faultsBefore = threadMinorFaults();
        const double cpuBefore = threadCpuSeconds();
        timer.start();
        const QList<PlanItem> plan = PlanRun(entries, choices, RunParameters());
        plans.push_back(seconds(timer.nsecsElapsed()));
        planCpu.push_back(threadCpuSeconds() - cpuBefore);
        const long faults = threadMinorFaults() - faultsBefore;
        // Every generated name has spaces and exists, so each entry must plan as Renamed. A
        // shorter plan or any other status fails the measure.
        if (plan.size() != entries.size() || Summarize(plan).count(PlanStatus::Renamed) != entries.size())
            throw BenchError{QStringLiteral("the plan does not rename every entry")};
        std::printf("plan repetition %d: %.3f s wall, %.3f s on its core, %ld page faults\n", r + 1, plans.back(),
            planCpu.back(), faults);
        std::fflush(stdout);
    }
    // The folder count printed is options.planFolders, not the number of folders the loop above
    // generated.
    std::printf("plan     %s wall, %s on its core, for %lld entries in %d folders (target: under 1 s)\n",
        qPrintable(range(plans)), qPrintable(range(planCpu)), static_cast<long long>(entries.size()),
        options.planFolders);
}

// The journal measure also carries the undo when that is taken. The plan measure runs after it, in
// the same work folder.
void measure(const Options &options, const QString &work, WindowFixture &fixture)
{
    if (options.takes("journal"))
        measureRunAndUndo(options, work, fixture);
    if (options.takes("plan"))
        measurePlan(options, work);
}

} // namespace

int main(int argc, char **argv)
{
    // Options is named explicitly for the template, which gets parse and measure as function
    // pointers.
    return runWindowBench<Options>(argc, argv, "bench_safety", &parse, &measure);
}
