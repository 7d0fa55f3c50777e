// The shortening run driven through the real main window, offscreen, over generated folders, set against
// the bare system work it stands on:
//   rename: "Remove All Spaces in Filename" over one folder of many files, against a plain loop of
//           renameat2(RENAME_NOREPLACE) over an identical folder with the new names computed beforehand;
//   copy:   the same operation saving into an output folder, against cp of the same files;
//   events: the longest pause of the event loop while the rename run goes, seen by a 0 ms timer and by
//           the event dispatcher's wake-ups.
// A plain program printing a table: each figure is the median of several repetitions, each repetition on
// freshly generated folders. Everything it creates lives in one temporary folder removed at the end.
//
// The copies run first and nothing is deleted until all of them are done: on ext4 without a journal (as
// on the machines here) a new inode skips those freed in the last minutes, reading each one's inode
// table entry on the way, so a copy timed right after a mass deletion pays for that deletion (seconds at
// these sizes).

#include "BenchSupport.h"
#include "WindowFixture.h"

#include <QAbstractEventDispatcher>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QString RemoveAllSpaces = QStringLiteral("Remove All Spaces in Filename");

constexpr int CopiedFileSize = 4096;

using namespace BenchSupport;

struct Options : CommonOptions {
    int renameFiles = 100'000;
    int copyFiles = 10'000;
    bool rename = true;
    bool copy = true;
};

// The generated names carry spaces, as the names a user shortens do.
QString spacedName(int i)
{
    return QStringLiteral("file %1 x.txt").arg(i, 6, 10, QLatin1Char('0'));
}

// The name "Remove All Spaces in Filename" gives.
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

// Synced afterwards, so that the writeback of the removal does not land in the next timed stretch.
void removeFolder(const QString &path)
{
    if (!path.isEmpty() && !QDir(path).removeRecursively())
        throw BenchError{QStringLiteral("cannot remove folder ") + path};
    ::sync();
}

// Creates count files named spacedName(0..count-1) in folder, each holding `content`, and returns their
// paths. Written to disk before anything is timed, so that writeback of the set-up does not land in a
// timed stretch.
QStringList generateFolder(const QString &folder, int count, const QByteArray &content)
{
    QStringList paths;
    paths.reserve(count);
    for (int i = 0; i < count; ++i) {
        const QString path = folder + QLatin1Char('/') + spacedName(i);
        const QByteArray native = QFile::encodeName(path);
        const int fd = ::open(native.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (fd < 0)
            throw BenchError{QStringLiteral("cannot create ") + path};
        const bool written = content.isEmpty()
            || ::write(fd, content.constData(), std::size_t(content.size())) == ssize_t(content.size());
        ::close(fd);
        if (!written)
            throw BenchError{QStringLiteral("cannot write ") + path};
        paths << path;
    }
    ::sync();
    return paths;
}

// How long the window is given to finish what the set-up queued before the timed run.
constexpr int SettleMs = 100;

// Every file carries its new name and none its old one.
void checkRenamed(const QString &folder, int count)
{
    for (int i = 0; i < count; ++i) {
        const QByteArray renamed = QFile::encodeName(folder + QLatin1Char('/') + shortName(i));
        if (::access(renamed.constData(), F_OK) != 0)
            throw BenchError{QStringLiteral("not renamed: ") + spacedName(i)};
    }
    const qsizetype entries = QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System).size();
    if (entries != count)
        throw BenchError{QStringLiteral("%1 files where %2 were expected in ").arg(entries).arg(count) + folder};
}

// Every copy exists under the expected name with the full size.
void checkCopied(const QString &folder, int count, bool shortened)
{
    for (int i = 0; i < count; ++i) {
        const QByteArray copy
            = QFile::encodeName(folder + QLatin1Char('/') + (shortened ? shortName(i) : spacedName(i)));
        struct stat st;
        if (::stat(copy.constData(), &st) != 0 || st.st_size != CopiedFileSize)
            throw BenchError{QStringLiteral("missing or short copy ") + QFile::decodeName(copy)};
    }
}

// The run ended normally: "Done." was its last message and no error report was shown.
void checkRunMessages(const WindowFixture &fixture)
{
    const QStringList reports = ErrorReports(fixture.dialogs);
    if (!reports.isEmpty())
        throw BenchError{QStringLiteral("the run reported: ") + reports.first()};
    const QStringList messages = fixture.dialogs.messageTexts();
    if (messages.isEmpty() || messages.last() != QLatin1String("Done."))
        throw BenchError{QStringLiteral("the run did not finish with \"Done.\"")};
}

class Bench {
public:
    Bench(const Options &options, const QString &root, WindowFixture &fixture)
        : m_options(options), m_root(root), m_fixture(fixture), m_window(*fixture.window)
    {
        const int index = m_window.Combo1->findText(RemoveAllSpaces, Qt::MatchExactly | Qt::MatchCaseSensitive);
        if (index < 0)
            throw BenchError{QStringLiteral("the window does not offer ") + RemoveAllSpaces};
        m_window.Combo1->setCurrentIndex(index);
    }

    void runRename(int repetition)
    {
        // Alternate which side goes first, so that neither always inherits the other's leftovers.
        if (repetition % 2 == 0) {
            m_bareRename.push_back(bareRename(repetition));
            m_windowRename.push_back(windowRename(repetition, nullptr));
        } else {
            m_windowRename.push_back(windowRename(repetition, nullptr));
            m_bareRename.push_back(bareRename(repetition));
        }
        EventLoopProbe probe;
        EventLoopProbe::Result events;
        m_probedRename.push_back(windowRename(repetition, &probe, &events));
        m_events.push_back(events);
        std::printf("  rename  rep %d: window %.3f s, bare loop %.3f s, ratio %.2fx; window with probe %.3f s, "
                    "max gap %.2f ms at %.3f s (timer, %lld ticks), %.2f ms (awake, %lld ticks)\n",
            repetition + 1, m_windowRename.back(), m_bareRename.back(), m_windowRename.back() / m_bareRename.back(),
            m_probedRename.back(), events.maxTimerGapMs, events.maxGapAtSeconds,
            static_cast<long long>(events.timerTicks), events.maxAwakeGapMs, static_cast<long long>(events.awakeTicks));
        std::fflush(stdout);
    }

    // Leaves its folders in place: removeCopies() deletes them once every copy repetition is done.
    void runCopy(int repetition)
    {
        const QString work = makeFolder(m_root, QStringLiteral("copy-%1").arg(repetition));
        m_copyFolders << work;
        const QString source = makeFolder(work, QStringLiteral("source"));
        QByteArray content(CopiedFileSize, '\0');
        for (int i = 0; i < CopiedFileSize; ++i)
            content[i] = char('a' + i % 26);
        const QStringList paths = generateFolder(source, m_options.copyFiles, content);
        if (repetition % 2 == 0) {
            m_cpCopy.push_back(cpCopy(work, source));
            m_windowCopy.push_back(windowCopy(work, paths));
        } else {
            m_windowCopy.push_back(windowCopy(work, paths));
            m_cpCopy.push_back(cpCopy(work, source));
        }
        std::printf("  copy    rep %d: window %.3f s, cp %.3f s, ratio %.2fx\n", repetition + 1, m_windowCopy.back(),
            m_cpCopy.back(), m_windowCopy.back() / m_cpCopy.back());
        std::fflush(stdout);
    }

    void removeCopies()
    {
        for (const QString &folder : std::as_const(m_copyFolders))
            removeFolder(folder);
        m_copyFolders.clear();
    }

    void printSummary() const
    {
        std::printf("\nMedians over %d repetitions (min..max in brackets); ratio of the medians, and in brackets the\n"
                    "median and worst of the ratios paired by repetition\n",
            m_options.repetitions);
        std::printf("%-46s %-24s %-34s %-20s %s\n", "measure", "window", "reference", "ratio", "target");
        if (!m_windowRename.empty()) {
            const double ratio = median(m_windowRename) / median(m_bareRename);
            std::printf("%-46s %-24s %-34s %-20s %s\n",
                qPrintable(QStringLiteral("rename %1 files, remove all spaces").arg(m_options.renameFiles)),
                qPrintable(range(m_windowRename)), qPrintable(range(m_bareRename) + QStringLiteral(" renameat2")),
                qPrintable(ratios(m_windowRename, m_bareRename)), ratio <= 1.3 ? "<= 1.3x  met" : "<= 1.3x  MISSED");
            std::vector<double> timerGaps, awakeGaps, timerTicks, awakeTicks;
            for (const EventLoopProbe::Result &r : m_events) {
                timerGaps.push_back(r.maxTimerGapMs);
                awakeGaps.push_back(r.maxAwakeGapMs);
                timerTicks.push_back(double(r.timerTicks));
                awakeTicks.push_back(double(r.awakeTicks));
            }
            const double worstGap = std::max(maximum(timerGaps), maximum(awakeGaps));
            std::printf(
                "%-46s %-24s\n", "  the same with the event-loop probe attached", qPrintable(range(m_probedRename)));
            std::printf("%-46s longest gap %.2f ms median, %.2f ms worst (0 ms timer, %.0f iterations);\n"
                        "%-46s longest gap %.2f ms median, %.2f ms worst (dispatcher awake, %.0f iterations)"
                        "   <= 50 ms  %s\n",
                "event loop during the rename run", median(timerGaps), maximum(timerGaps), median(timerTicks), "",
                median(awakeGaps), maximum(awakeGaps), median(awakeTicks), worstGap <= 50.0 ? "met" : "MISSED");
        }
        if (!m_windowCopy.empty()) {
            const double ratio = median(m_windowCopy) / median(m_cpCopy);
            std::printf("%-46s %-24s %-34s %-20s %s\n",
                qPrintable(QStringLiteral("copy %1 files of 4 KiB, remove all spaces").arg(m_options.copyFiles)),
                qPrintable(range(m_windowCopy)), qPrintable(range(m_cpCopy) + QStringLiteral(" cp")),
                qPrintable(ratios(m_windowCopy, m_cpCopy)), ratio <= 1.2 ? "<= 1.2x  met" : "<= 1.2x  MISSED");
        }
        std::fflush(stdout);
    }

private:
    static QString ratios(const std::vector<double> &measured, const std::vector<double> &reference)
    {
        std::vector<double> paired;
        for (std::size_t i = 0; i < measured.size() && i < reference.size(); ++i)
            paired.push_back(measured[i] / reference[i]);
        return QStringLiteral("%1x [%2x, %3x]")
            .arg(median(measured) / median(reference), 0, 'f', 2)
            .arg(median(paired), 0, 'f', 2)
            .arg(maximum(paired), 0, 'f', 2);
    }

    double bareRename(int repetition)
    {
        const QString folder = makeFolder(m_root, QStringLiteral("bare-%1").arg(repetition));
        const int n = m_options.renameFiles;
        generateFolder(folder, n, QByteArray());
        std::vector<QByteArray> from, to;
        from.reserve(std::size_t(n));
        to.reserve(std::size_t(n));
        for (int i = 0; i < n; ++i) {
            from.push_back(QFile::encodeName(folder + QLatin1Char('/') + spacedName(i)));
            to.push_back(QFile::encodeName(folder + QLatin1Char('/') + shortName(i)));
        }
        int failures = 0;
        QElapsedTimer timer;
        timer.start();
        for (std::size_t i = 0; i < from.size(); ++i) {
            if (::renameat2(AT_FDCWD, from[i].constData(), AT_FDCWD, to[i].constData(), RENAME_NOREPLACE) != 0)
                ++failures;
        }
        const qint64 ns = timer.nsecsElapsed();
        if (failures)
            throw BenchError{QStringLiteral("%1 bare renames failed").arg(failures)};
        checkRenamed(folder, n);
        removeFolder(folder);
        return seconds(ns);
    }

    double windowRename(int repetition, EventLoopProbe *probe, EventLoopProbe::Result *events = nullptr)
    {
        const QString folder = makeFolder(m_root, QStringLiteral("window-%1%2").arg(repetition).arg(probe ? "p" : ""));
        const int n = m_options.renameFiles;
        const QStringList paths = generateFolder(folder, n, QByteArray());
        m_window.Option2->click();
        if (!m_window.renameMode())
            throw BenchError{QStringLiteral("the window is not in rename mode")};
        const qint64 ns = timeRun(paths, probe, events);
        checkRenamed(folder, n);
        removeFolder(folder);
        return seconds(ns);
    }

    double windowCopy(const QString &work, const QStringList &paths)
    {
        const QString output = makeFolder(work, QStringLiteral("window-output"));
        m_window.Option1->click();
        m_window.Text1->setText(output + QLatin1Char('/'));
        if (!m_window.copyMode())
            throw BenchError{QStringLiteral("the window is not in copy mode")};
        const qint64 ns = timeRun(paths, nullptr, nullptr);
        checkCopied(output, m_options.copyFiles, true);
        ::sync();
        return seconds(ns);
    }

    double cpCopy(const QString &work, const QString &source)
    {
        const QString output = makeFolder(work, QStringLiteral("cp-output"));
        QProcess cp;
        QElapsedTimer timer;
        timer.start();
        cp.start(
            QStringLiteral("cp"), {QStringLiteral("-r"), QStringLiteral("--"), source + QStringLiteral("/."), output});
        const bool finished = cp.waitForFinished(-1);
        const qint64 ns = timer.nsecsElapsed();
        if (!finished || cp.exitStatus() != QProcess::NormalExit || cp.exitCode() != 0)
            throw BenchError{QStringLiteral("cp failed: ") + QString::fromLocal8Bit(cp.readAllStandardError())};
        checkCopied(output, m_options.copyFiles, false);
        // cp leaves its data to writeback, which must not land in the window's timed run.
        ::sync();
        return seconds(ns);
    }

    // Lists the paths, lets the window settle, then presses "Start Shortening" and times the whole run.
    qint64 timeRun(const QStringList &paths, EventLoopProbe *probe, EventLoopProbe::Result *events)
    {
        FileList &list = m_window.fileList();
        list.clear();
        list.appendEntries(paths);
        m_fixture.dialogs.clear();
        settle(SettleMs);
        if (probe)
            probe->start(paths.size());
        QElapsedTimer timer;
        timer.start();
        m_window.PushButton2->click();
        const qint64 ns = timer.nsecsElapsed();
        if (probe)
            *events = probe->stop();
        checkRunMessages(m_fixture);
        list.clear();
        settle(SettleMs);
        return ns;
    }

    const Options &m_options;
    QString m_root;
    WindowFixture &m_fixture;
    Form1 &m_window;
    std::vector<double> m_windowRename, m_bareRename, m_probedRename, m_windowCopy, m_cpCopy;
    QStringList m_copyFolders;
    std::vector<EventLoopProbe::Result> m_events;
};

Options parseOptions(const QCoreApplication &app)
{
    CommandLine line(QStringLiteral("Times the shortening run through the real window."));
    const QCommandLineOption renameFiles(QStringLiteral("rename-files"), QStringLiteral("Files in the rename run."),
        QStringLiteral("n"), QStringLiteral("100000"));
    const QCommandLineOption copyFiles(QStringLiteral("copy-files"), QStringLiteral("Files in the copy run."),
        QStringLiteral("n"), QStringLiteral("10000"));
    const QCommandLineOption only(
        QStringLiteral("only"), QStringLiteral("Run only \"rename\" or \"copy\"."), QStringLiteral("measure"));
    line.process(app, {renameFiles, copyFiles, line.repetitions, only, line.workFolder});

    Options options;
    bool valid = true;
    options.renameFiles = line.number(renameFiles, &valid);
    options.copyFiles = line.number(copyFiles, &valid);
    line.readCommon(&options, &valid);
    if (!valid || options.renameFiles < 1 || options.renameFiles > 999'999 || options.copyFiles < 1
        || options.copyFiles > 999'999 || options.repetitions < 1)
        throw BenchError{QStringLiteral("counts must be whole numbers from 1 (files: up to 999999)")};
    if (line.parser().isSet(only)) {
        const QString which = line.parser().value(only);
        if (which != QLatin1String("rename") && which != QLatin1String("copy"))
            throw BenchError{QStringLiteral("--only takes \"rename\" or \"copy\"")};
        options.rename = which == QLatin1String("rename");
        options.copy = which == QLatin1String("copy");
    }
    return options;
}

// The measures, once the window is up and the work folder made.
void measure(const Options &options, const QString &root, WindowFixture &fixture)
{
    Bench bench(options, root, fixture);
    if (options.copy) {
        for (int r = 0; r < options.repetitions; ++r)
            bench.runCopy(r);
        bench.removeCopies();
    }
    if (options.rename) {
        for (int r = 0; r < options.repetitions; ++r)
            bench.runRename(r);
    }
    bench.printSummary();
}

} // namespace

int main(int argc, char **argv)
{
    return BenchSupport::runWindowBench(argc, argv, "bench_run", parseOptions, measure);
}
