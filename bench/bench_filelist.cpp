// Costs of the file list at the sizes a user can reach: a million paths appended one by one (with the
// window's tree view attached and without) and in the batches of a folder scan, mass removal by position, and the
// duplicate check run when the sample files are loaded. Each iteration builds its list afresh; the paths themselves are
// made once, before any list exists, so that the memory counters see the list alone.

#include "filelist/FileList.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QHeaderView>
#include <QTreeView>

#include <malloc.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

namespace {

constexpr int MillionPaths = 1'000'000;
constexpr int RemovalSize = 100'000;
constexpr int LookupListSize = 100'000;
constexpr int Lookups = 1'000;
// One lookup in this many asks for a path the list holds.
constexpr int PresentEvery = 10;

// Small deterministic generator: the same paths on every run, no dependence on the library's seeding.
class Random {
public:
    explicit Random(std::uint64_t seed) : m_state(seed) { }
    std::uint32_t next()
    {
        m_state = m_state * 6364136223846793005ull + 1442695040888963407ull;
        return static_cast<std::uint32_t>(m_state >> 33);
    }
    int below(int n) { return static_cast<int>(next() % static_cast<std::uint32_t>(n)); }

private:
    std::uint64_t m_state;
};

template <std::size_t N> QString pick(Random &random, const char16_t *const (&choices)[N])
{
    return QString::fromUtf16(choices[random.below(int(N))]);
}

// Paths of about 60 characters as a user's folders hold them: nested folders, spaces, dates, counters,
// accented letters in a few, and now and then a name outside Latin-1.
QString makePath(Random &random)
{
    static const char16_t *const users[] = {u"anna", u"jmartin", u"søren", u"chloé", u"pwhite", u"kai"};
    static const char16_t *const top[] = {u"Documents", u"Pictures", u"Music", u"Downloads", u"Desktop", u"Videos"};
    static const char16_t *const folders[] = {u"Projects 2021", u"Client Reports", u"Holiday", u"Scans", u"Archive",
        u"Café Menü", u"Réunions", u"Taxes", u"Old", u"Band Practice", u"Family", u"Invoices", u"Ελλάδα 2019"};
    static const char16_t *const words[] = {u"Budget", u"Meeting Notes", u"IMG", u"Track", u"Report", u"Übersicht",
        u"Draft", u"Final", u"copy", u"Summary", u"Photo", u"Rechnung", u"naïve plan", u"Intro Theme"};
    static const char16_t *const extensions[] = {u".txt", u".jpg", u".pdf", u".mp3", u".docx", u".png"};

    QString path = QStringLiteral("/home/") + pick(random, users) + QLatin1Char('/') + pick(random, top);
    const int depth = 1 + random.below(2);
    for (int i = 0; i < depth; ++i)
        path += QLatin1Char('/') + pick(random, folders);
    path += QLatin1Char('/') + pick(random, words) + QLatin1Char(' ') + pick(random, words) + QLatin1Char(' ')
        + QString::number(random.below(1'000'000)).rightJustified(6, QLatin1Char('0')) + pick(random, extensions);
    return path;
}

QStringList makePaths(int count, std::uint64_t seed)
{
    Random random(seed);
    QStringList paths;
    paths.reserve(count);
    for (int i = 0; i < count; ++i)
        paths << makePath(random);
    return paths;
}

const QStringList &millionPaths()
{
    static const QStringList paths = makePaths(MillionPaths, 1);
    return paths;
}

// Reads one "Name:   1234 kB" line of /proc/self/status, in kB; 0 when missing.
qint64 statusKb(const char *name)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray key = QByteArray(name) + ':';
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(key))
            return line.mid(key.size()).trimmed().split(' ').value(0).toLongLong();
    }
    return 0;
}

// Gives freed heap pages back to the system and restarts the peak count, so that what is measured next
// starts from memory actually in use.
void settleMemory()
{
    malloc_trim(0);
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5");
}

double megabytes(qint64 kb)
{
    return double(kb) / 1024.0;
}

// The tree view as the window sets it up.
std::unique_ptr<QTreeView> makeView(FileList &list)
{
    auto view = std::make_unique<QTreeView>();
    view->setModel(&list);
    view->setSelectionModel(list.selectionModel());
    view->setRootIsDecorated(false);
    view->setUniformRowHeights(true);
    view->setItemsExpandable(false);
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->setSelectionMode(QAbstractItemView::SingleSelection);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view->header()->setStretchLastSection(false);
    view->setColumnWidth(0, 467);
    view->resize(520, 169);
    view->show();
    QApplication::processEvents();
    return view;
}

double elapsedMs(const QElapsedTimer &timer)
{
    return double(timer.nsecsElapsed()) / 1e6;
}

void appendMillion(benchmark::State &state, bool withView)
{
    const QStringList &paths = millionPaths();
    double appendMs = 0, layoutMs = 0, readMs = 0, listMb = 0, peakMb = 0;
    for (auto _ : state) {
        state.PauseTiming();
        settleMemory();
        const qint64 before = statusKb("VmRSS");
        auto list = std::make_unique<FileList>();
        std::unique_ptr<QTreeView> view;
        if (withView)
            view = makeView(*list);
        state.ResumeTiming();

        QElapsedTimer timer;
        timer.start();
        for (const QString &path : paths)
            list->AppendEntry(path);
        appendMs += elapsedMs(timer);
        timer.restart();
        // The view lays its rows out once the event loop runs again.
        QApplication::processEvents();
        layoutMs += elapsedMs(timer);
        timer.restart();
        qsizetype characters = 0;
        for (int position = 1; position <= list->count(); ++position)
            characters += list->textAt(position).size();
        benchmark::DoNotOptimize(characters);
        readMs += elapsedMs(timer);

        state.PauseTiming();
        listMb += megabytes(statusKb("VmRSS") - before);
        peakMb += megabytes(statusKb("VmHWM") - before);
        if (list->count() != paths.size())
            state.SkipWithError("the list lost entries");
        view.reset();
        list.reset();
        settleMemory();
        state.ResumeTiming();
    }
    const double n = double(state.iterations());
    state.counters["append_ms"] = appendMs / n;
    state.counters["layout_ms"] = layoutMs / n;
    state.counters["read_ms"] = readMs / n;
    state.counters["list_MB"] = listMb / n;
    state.counters["peak_MB"] = peakMb / n;
    // Resident memory with the list minus without, per entry.
    state.counters["bytes_per_entry"] = listMb / n * 1024.0 * 1024.0 / double(paths.size());
    state.SetItemsProcessed(state.iterations() * paths.size());
}

void BM_AppendMillion_WithView(benchmark::State &state)
{
    appendMillion(state, true);
}

void BM_AppendMillion_ModelOnly(benchmark::State &state)
{
    appendMillion(state, false);
}

// As the folder scan hands its files over: the million paths gathered in batches of BatchPaths (each
// path packed as it is gathered, which is the scan's own work), each batch appended to the list shown in
// the window's view and followed by a pass of the event loop, in which the view lays the list out. The
// window answers nothing during an append or a pass: the counters give the longest of each, in ms.
void BM_AppendMillionInBatches_WithView(benchmark::State &state)
{
    constexpr qsizetype BatchPaths = 50'000;
    const QStringList &paths = millionPaths();
    double gatherMs = 0, longestAppendMs = 0, longestPassMs = 0, listMb = 0;
    for (auto _ : state) {
        state.PauseTiming();
        settleMemory();
        const qint64 before = statusKb("VmRSS");
        auto list = std::make_unique<FileList>();
        auto view = makeView(*list);
        state.ResumeTiming();

        FileList::Batch batch;
        for (qsizetype first = 0; first < paths.size(); first += BatchPaths) {
            QElapsedTimer timer;
            timer.start();
            for (qsizetype i = first; i < std::min(first + BatchPaths, paths.size()); ++i)
                batch.add(paths.at(i));
            gatherMs += elapsedMs(timer);
            timer.restart();
            list->appendEntries(batch);
            longestAppendMs = std::max(longestAppendMs, elapsedMs(timer));
            timer.restart();
            QApplication::processEvents();
            longestPassMs = std::max(longestPassMs, elapsedMs(timer));
        }

        state.PauseTiming();
        listMb += megabytes(statusKb("VmRSS") - before);
        if (list->count() != paths.size() || list->textAt(list->count()) != paths.last())
            state.SkipWithError("the list lost entries");
        view.reset();
        list.reset();
        settleMemory();
        state.ResumeTiming();
    }
    const double n = double(state.iterations());
    state.counters["gather_ms"] = gatherMs / n;
    state.counters["longest_append_ms"] = longestAppendMs;
    state.counters["longest_pass_ms"] = longestPassMs;
    // With the view's own record of each row.
    state.counters["bytes_per_entry"] = listMb / n * 1024.0 * 1024.0 / double(paths.size());
    state.SetItemsProcessed(state.iterations() * paths.size());
}

// Every second position of the list, 1-based, from the last to the first.
std::vector<int> everySecondFromLast(int size)
{
    std::vector<int> positions;
    for (int position = size - (size % 2 == 0 ? 0 : 1); position >= 1; position -= 2)
        positions.push_back(position);
    return positions;
}

// Removes every second entry from a list shown in the view: one removeAt() per entry, or all of them in one
// removePositions() call.
void removeEverySecond(benchmark::State &state, bool inOneCall)
{
    const QStringList paths = makePaths(RemovalSize, 2);
    const std::vector<int> positions = everySecondFromLast(RemovalSize);
    for (auto _ : state) {
        state.PauseTiming();
        auto list = std::make_unique<FileList>();
        list->appendEntries(paths);
        auto view = makeView(*list);
        state.ResumeTiming();

        if (inOneCall) {
            list->removePositions(positions);
        } else {
            for (int position : positions)
                list->removeAt(position);
        }
        QApplication::processEvents();

        state.PauseTiming();
        if (list->count() != RemovalSize - int(positions.size()))
            state.SkipWithError("wrong count after removal");
        view.reset();
        list.reset();
        state.ResumeTiming();
    }
}

void BM_RemoveEverySecond_OneByOne(benchmark::State &state)
{
    removeEverySecond(state, false);
}

void BM_RemoveEverySecond_InOneCall(benchmark::State &state)
{
    removeEverySecond(state, true);
}

// As when loading the sample files into a long list: each one is looked for before it is appended.
void BM_ContainsEntry_SampleLookups(benchmark::State &state)
{
    const QStringList paths = makePaths(LookupListSize, 3);
    QStringList wanted;
    for (int i = 0; i < Lookups; ++i) {
        if (i % PresentEvery == 0)
            wanted << paths.at((i * 7919) % LookupListSize);
        else
            wanted << QStringLiteral("/home/anna/Programs/Velmora/Samples/Sample name %1 - copy.txt")
                          .arg(i, 4, 10, QLatin1Char('0'));
    }
    int found = 0;
    for (auto _ : state) {
        state.PauseTiming();
        FileList list;
        list.appendEntries(paths);
        state.ResumeTiming();

        found = 0;
        for (const QString &path : wanted)
            found += list.ContainsEntry(path) ? 1 : 0;
        benchmark::DoNotOptimize(found);
    }
    if (found != Lookups / PresentEvery)
        state.SkipWithError("lookups found the wrong number of entries");
    state.counters["found"] = found;
}

} // namespace

BENCHMARK(BM_AppendMillion_WithView)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_AppendMillionInBatches_WithView)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_AppendMillion_ModelOnly)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RemoveEverySecond_OneByOne)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RemoveEverySecond_InOneCall)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ContainsEntry_SampleLookups)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char **argv)
{
    // The view needs a display; the offscreen platform stands in for one unless the caller chose another.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    // The million paths are made before any list so that the memory counters do not include them.
    millionPaths();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
