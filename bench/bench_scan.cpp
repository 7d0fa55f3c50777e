// "Add All Files In Folder" and the drop of a folder, driven through the real main window offscreen over a
// generated tree (100,000 files in 10,000 folders, 4 to 5 levels deep), set against find(1) over the same
// tree in the same run:
//   scan txt:  the command answered "txt", against  find DIR -type f -name '*.txt'
//   scan all:  the command answered "*",   against  find DIR -type f
//   drop:      the folder dropped on the list (every file), against the same find
// and, to show where the time goes: the walk and the whole scan without any yield and without a view,
// the number of yields of one scan, what one idle pass of the window's event loop costs, and the list's
// view taking the scan's per-folder appends (without and with an event-loop pass after each folder), and
// the name test by wildcard expression against the hand-written matcher it replaced.
// Then a second tree of a million files (--million-files, 0 leaves it out): "Add All Files In Folder" over
// it through the window, with the longest stretch in which the event loop did not run (seen by a 0 ms
// timer and by the dispatcher's wake-ups, as bench_run sees the run), and the resident memory the list
// takes per entry, through the window and for the list alone.
// A plain program printing a table: each figure is the median of several repetitions over one tree,
// whose file-system cache is warmed first. The trees live in a temporary folder removed at the end.

#include "BenchSupport.h"
#include "WindowFixture.h"
#include "filelist/AddFolder.h"
#include "filelist/AddingFiles.h"
#include "support/AddFolderFiles.h"
#include "support/NameOrder.h"
#include "testsupport/StandInWindow.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QPushButton>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <malloc.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using namespace BenchSupport;

struct Options : CommonOptions {
    int files = 100'000;
    int folders = 10'000;
    int millionFiles = 1'000'000;
    int millionFolders = 10'000;
};

// The generated tree and what a correct scan finds in it.
struct Tree {
    QString root;
    int files = 0;
    int folders = 0;
    int deepest = 0;
    int txtFiles = 0; // what find -name '*.txt' lists
    int addedTxt = 0; // what the scan adds for "txt": no "~" names, no writable dotfiles
    int addedAll = 0; // the same for every file
};

void makeFile(const QString &path, mode_t mode)
{
    const QByteArray native = QFile::encodeName(path);
    const int fd = ::open(native.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (fd < 0)
        throw BenchError{QStringLiteral("cannot create ") + path};
    ::close(fd);
    if (::chmod(native.constData(), mode) != 0)
        throw BenchError{QStringLiteral("cannot change the mode of ") + path};
}

// Folders level by level: 10 below the root, 10 below each of those, 10 below each of those, then the
// rest spread over a fourth level with some reaching a fifth, so the leaves lie 4 to 5 levels deep. The
// files are spread evenly over all folders; one in ten ends in .txt, about one in a hundred is a dotfile
// (every other of those read-only, so the scan keeps it) and about one in a hundred begins with "~$".
Tree generateTree(const QString &root, int fileCount, int folderCount)
{
    Tree tree;
    tree.root = root;
    if (::mkdir(QFile::encodeName(root).constData(), 0755) != 0)
        throw BenchError{QStringLiteral("cannot create folder ") + root};
    std::vector<QString> folders{root};
    std::vector<int> depth{0};
    std::vector<QString> level{root};
    const int perFolder = 10;
    for (int d = 1; int(folders.size()) < folderCount; ++d) {
        std::vector<QString> next;
        const int remaining = folderCount - int(folders.size());
        // Up to the third level every folder gets ten; below it the remaining folders are shared out.
        const int children
            = d <= 3 ? perFolder : std::max(1, std::min(6, remaining / std::max<int>(1, int(level.size()))));
        for (const QString &parent : level) {
            for (int c = 0; c < children && int(folders.size()) < folderCount; ++c) {
                const QString folder = parent + QStringLiteral("/Folder %1").arg(c, 2, 10, QLatin1Char('0'));
                if (::mkdir(QFile::encodeName(folder).constData(), 0755) != 0)
                    throw BenchError{QStringLiteral("cannot create folder ") + folder};
                folders.push_back(folder);
                depth.push_back(d);
                next.push_back(folder);
            }
        }
        level = std::move(next);
    }

    static const char *const extensions[] = {"txt", "jpg", "pdf", "docx", "mp3", "png", "jpeg", "doc", "xlsx", "md"};
    static const char *const words[] = {"Report", "IMG", "Track", "Budget Plan", "Meeting Notes", "Scan", "Invoice"};
    for (int i = 0; i < fileCount; ++i) {
        const std::size_t f = std::size_t(i) % folders.size();
        const bool txt = i % 10 == 0;
        const bool dot = i % 97 == 5;
        const bool tilde = !dot && i % 101 == 7;
        const bool readOnly = dot && (i / 97) % 2 == 0;
        const QString name = QLatin1String(dot ? "."
                                     : tilde   ? "~$"
                                               : "")
            + QLatin1String(words[i % 7]) + QStringLiteral(" %1.").arg(i, 6, 10, QLatin1Char('0'))
            + QLatin1String(extensions[i % 10]);
        makeFile(folders[f] + QLatin1Char('/') + name, readOnly ? 0444 : 0644);
        const bool added = !tilde && !(dot && !readOnly);
        tree.txtFiles += txt;
        tree.addedTxt += txt && added;
        tree.addedAll += added;
        tree.deepest = std::max(tree.deepest, depth[f]);
    }
    tree.files = fileCount;
    tree.folders = int(folders.size());
    ::sync();
    return tree;
}

// A window stand-in for the breakdown: counts the yields, and runs the event loop at each only when asked.
class CountingPort final : public StandInWindow {
public:
    explicit CountingPort(bool runEvents) : m_runEvents(runEvents) { }
    long long yields = 0;

    void yieldToEvents() override
    {
        ++yields;
        if (m_runEvents)
            StandInWindow::yieldToEvents();
    }

private:
    bool m_runEvents;
};

// How long the window is given to finish what earlier steps queued before a timed step.
constexpr int SettleMs = 50;

double timeFind(const QString &root, const QStringList &tests, int expected)
{
    QProcess find;
    QElapsedTimer timer;
    timer.start();
    find.start(QStringLiteral("find"), QStringList{root} + tests);
    // The output is read as it comes (waitForFinished drains the pipe) and counted, as a consumer would.
    const bool finished = find.waitForFinished(-1);
    const QByteArray output = find.readAllStandardOutput();
    const qsizetype lines = output.count('\n');
    const qint64 ns = timer.nsecsElapsed();
    if (!finished || find.exitStatus() != QProcess::NormalExit || find.exitCode() != 0)
        throw BenchError{QStringLiteral("find failed: ") + QString::fromLocal8Bit(find.readAllStandardError())};
    if (lines != expected)
        throw BenchError{QStringLiteral("find listed %1 files where %2 were expected").arg(lines).arg(expected)};
    return seconds(ns);
}

struct WindowTiming {
    double command = 0; // until the command returns
    double shown = 0; // until the window has also handled what the command left queued (the view's layout)
};

class Bench {
public:
    Bench(const Tree &tree, WindowFixture &fixture) : m_tree(tree), m_fixture(fixture), m_window(*fixture.window) { }

    void warm()
    {
        timeFind(m_tree.root, {QStringLiteral("-type"), QStringLiteral("f")}, m_tree.files);
        FileList list;
        CountingPort port(false);
        AddFolder::AddFolderTreeFiles(list, m_tree.root, QStringLiteral("*.*"), port);
        if (list.count() != m_tree.addedAll)
            throw BenchError{QStringLiteral("the warming scan added %1 files where %2 were expected")
                                 .arg(list.count())
                                 .arg(m_tree.addedAll)};
    }

    void runRepetition(int repetition)
    {
        const QStringList txt{
            QStringLiteral("-type"), QStringLiteral("f"), QStringLiteral("-name"), QStringLiteral("*.txt")};
        const QStringList all{QStringLiteral("-type"), QStringLiteral("f")};
        // Alternate the order, so that neither side always runs on the other's leftovers.
        const bool findFirst = repetition % 2 == 0;
        if (findFirst) {
            m_findTxt.push_back(timeFind(m_tree.root, txt, m_tree.txtFiles));
            m_findAll.push_back(timeFind(m_tree.root, all, m_tree.files));
        }
        const WindowTiming scanTxt = windowCommand(m_tree.addedTxt, [&] { pressAddAll(QStringLiteral("txt")); });
        const WindowTiming scanAll = windowCommand(m_tree.addedAll, [&] { pressAddAll(QStringLiteral("*")); });
        const WindowTiming drop = windowCommand(
            m_tree.addedAll, [&] { ListView1_OLEDragDrop({m_tree.root}, m_window.fileList(), m_window); });
        if (!findFirst) {
            m_findTxt.push_back(timeFind(m_tree.root, txt, m_tree.txtFiles));
            m_findAll.push_back(timeFind(m_tree.root, all, m_tree.files));
        }
        m_scanTxt.push_back(scanTxt.command);
        m_scanAll.push_back(scanAll.command);
        m_drop.push_back(drop.command);
        m_scanTxtShown.push_back(scanTxt.shown);
        m_scanAllShown.push_back(scanAll.shown);
        m_dropShown.push_back(drop.shown);

        m_bareWalk.push_back(bareWalk());
        m_bareScanTxt.push_back(bareScan(QStringLiteral("*.txt"), m_tree.addedTxt, false));
        m_bareScanAll.push_back(bareScan(QStringLiteral("*.*"), m_tree.addedAll, false));
        m_yieldingScanAll.push_back(bareScan(QStringLiteral("*.*"), m_tree.addedAll, true));
        m_idlePass.push_back(idleEventLoopPass());

        std::printf("  rep %d: find txt %.3f s, scan txt %.3f s | find all %.3f s, scan all %.3f s, drop %.3f s | "
                    "walk alone %.3f s, scan all without yields %.3f s, with yields %.3f s\n",
            repetition + 1, m_findTxt.back(), m_scanTxt.back(), m_findAll.back(), m_scanAll.back(), m_drop.back(),
            m_bareWalk.back(), m_bareScanAll.back(), m_yieldingScanAll.back());
        std::fflush(stdout);
    }

    // Feeds the window's list the scan's folders one append each, as the scan does, and once with an
    // event-loop pass after every folder: what a yield per folder while adding would cost with the view.
    void measureView()
    {
        std::vector<QStringList> batches;
        {
            FileList list;
            CountingPort port(false);
            AddFolder::AddFolderTreeFiles(list, m_tree.root, QStringLiteral("*.*"), port);
            QString folder;
            for (int i = 1; i <= list.count(); ++i) {
                const QString path = list.textAt(i);
                const QString f = path.left(path.lastIndexOf(QLatin1Char('/')));
                if (batches.empty() || f != folder)
                    batches.emplace_back();
                folder = f;
                batches.back() << path;
            }
        }
        FileList &list = m_window.fileList();
        const auto feed = [&](bool passEachFolder, std::size_t limit) {
            list.clear();
            settle(SettleMs);
            QElapsedTimer timer;
            timer.start();
            for (std::size_t b = 0; b < std::min(limit, batches.size()); ++b) {
                list.appendEntries(batches[b]);
                if (passEachFolder)
                    QCoreApplication::processEvents();
            }
            const double appended = seconds(timer.nsecsElapsed());
            QCoreApplication::processEvents();
            const double shown = seconds(timer.nsecsElapsed());
            list.clear();
            settle(SettleMs);
            return std::make_pair(appended, shown);
        };
        FileList detached;
        QElapsedTimer timer;
        timer.start();
        for (const QStringList &batch : batches)
            detached.appendEntries(batch);
        const double bare = seconds(timer.nsecsElapsed());
        QStringList everything;
        for (const QStringList &batch : batches)
            everything += batch;
        FileList detachedOnce;
        timer.restart();
        detachedOnce.appendEntries(everything);
        const double bareOnce = seconds(timer.nsecsElapsed());
        const auto [appended, shown] = feed(false, batches.size());
        // With a pass per folder the view lays out the whole list again each time: a tenth of the folders
        // shows the trend without waiting for all of them.
        const std::size_t part = std::max<std::size_t>(1, batches.size() / 10);
        const auto [passedPart, shownPart] = feed(true, part);
        const auto [unpassedPart, unshownPart] = feed(false, part);
        std::printf("\nThe list taking %zu folders' appends (%d paths)\n", batches.size(), detached.count());
        std::printf("  without a view                                  %.3f s\n", bare);
        std::printf("  without a view, all folders in one append       %.3f s\n", bareOnce);
        std::printf(
            "  window's list, one append per folder            %.3f s, %.3f s until laid out\n", appended, shown);
        std::printf("  first %zu folders, no event-loop pass between    %.3f s, %.3f s until laid out\n", part,
            unpassedPart, unshownPart);
        std::printf("  first %zu folders, an event-loop pass per folder %.3f s, %.3f s until laid out\n", part,
            passedPart, shownPart);
    }

    void printSummary(int repetitions) const
    {
        CountingPort port(true);
        {
            FileList list;
            AddFolder::AddFolderTreeFiles(list, m_tree.root, QStringLiteral("*.*"), port);
        }
        const double idle = median(m_idlePass);
        std::printf("\nTree: %d files in %d folders, leaves down to level %d; %d .txt files; the scan adds %d for "
                    "\"txt\" and %d for \"*\".\n",
            m_tree.files, m_tree.folders, m_tree.deepest, m_tree.txtFiles, m_tree.addedTxt, m_tree.addedAll);
        std::printf("Medians over %d repetitions (min..max in brackets)\n", repetitions);
        std::printf("%-52s %-26s %-26s %-22s %s\n", "measure", "window", "find", "ratio (paired, worst)", "target");
        row("Add All Files In Folder, \"txt\"", m_scanTxt, m_findTxt, "-name '*.txt'", 1.0);
        row("  ... until the view has laid out the rows", m_scanTxtShown, m_findTxt, "-name '*.txt'", 0);
        row("Add All Files In Folder, \"*\"", m_scanAll, m_findAll, "-type f", 1.0);
        row("  ... until the view has laid out the rows", m_scanAllShown, m_findAll, "-type f", 0);
        row("folder dropped on the list", m_drop, m_findAll, "-type f", 1.0);
        row("  ... until the view has laid out the rows", m_dropShown, m_findAll, "-type f", 0);
        std::printf("\nWhere the time goes (no window involved unless said)\n");
        row("walk alone, no yields", m_bareWalk, m_findAll, "-type f", 0);
        row("scan \"txt\", no yields, no view", m_bareScanTxt, m_findTxt, "-name '*.txt'", 0);
        row("scan \"*\", no yields, no view", m_bareScanAll, m_findAll, "-type f", 0);
        row("scan \"*\", yields running the event loop, no view", m_yieldingScanAll, m_findAll, "-type f", 0);
        std::printf("%-52s %lld (%.1f per folder)\n", "yields of one scan", port.yields,
            double(port.yields) / double(m_tree.folders));
        std::printf("%-52s %.2f us; x %lld yields = %.3f s\n", "one idle event-loop pass, window shown", idle * 1e6,
            port.yields, idle * double(port.yields));
    }

private:
    // The ratio of the medians, and in brackets the median and the worst of the ratios paired by repetition.
    static void row(const char *what, const std::vector<double> &window, const std::vector<double> &find,
        const char *findWhat, double target)
    {
        const double ratio = median(window) / median(find);
        std::vector<double> paired;
        for (std::size_t i = 0; i < std::min(window.size(), find.size()); ++i)
            paired.push_back(window[i] / find[i]);
        QString verdict;
        if (target > 0)
            verdict = QStringLiteral("<= %1x  %2").arg(target, 0, 'f', 1).arg(ratio <= target ? "met" : "MISSED");
        std::printf("%-52s %-26s %-26s %-22s %s\n", what, qPrintable(range(window)),
            qPrintable(range(find) + QLatin1Char(' ') + QLatin1String(findWhat)),
            qPrintable(QStringLiteral("%1x (%2x, worst %3x)")
                           .arg(ratio, 0, 'f', 2)
                           .arg(median(paired), 0, 'f', 2)
                           .arg(maximum(paired), 0, 'f', 2)),
            qPrintable(verdict));
    }

    void pressAddAll(const QString &answer)
    {
        m_fixture.dialogs.answer(answer);
        m_fixture.dialogs.answer(m_tree.root);
        m_window.PushButton4->click();
    }

    WindowTiming windowCommand(int expected, const std::function<void()> &command)
    {
        FileList &list = m_window.fileList();
        list.clear();
        m_fixture.dialogs.clear();
        settle(SettleMs);
        QElapsedTimer timer;
        timer.start();
        command();
        WindowTiming timing;
        timing.command = seconds(timer.nsecsElapsed());
        QCoreApplication::processEvents();
        timing.shown = seconds(timer.nsecsElapsed());
        if (list.count() != expected)
            throw BenchError{QStringLiteral("the window's list holds %1 files where %2 were expected")
                                 .arg(list.count())
                                 .arg(expected)};
        if (!ErrorReports(m_fixture.dialogs).isEmpty())
            throw BenchError{QStringLiteral("the scan reported: ") + ErrorReports(m_fixture.dialogs).first()};
        if (m_window.pointer() != WindowPort::Pointer::Default)
            throw BenchError{QStringLiteral("the pointer was not reset")};
        list.clear();
        settle(SettleMs);
        return timing;
    }

    double bareWalk()
    {
        CountingPort port(false);
        QStringList folders{m_tree.root + QLatin1Char('/')};
        QElapsedTimer timer;
        timer.start();
        AddFolder::GetSubDirectories2016(folders, true, port);
        const double s = seconds(timer.nsecsElapsed());
        if (folders.size() != m_tree.folders)
            throw BenchError{
                QStringLiteral("the walk found %1 folders where %2 exist").arg(folders.size()).arg(m_tree.folders)};
        return s;
    }

    double bareScan(const QString &pattern, int expected, bool runEvents)
    {
        FileList list;
        CountingPort port(runEvents);
        settle(SettleMs);
        QElapsedTimer timer;
        timer.start();
        AddFolder::AddFolderTreeFiles(list, m_tree.root, pattern, port);
        const double s = seconds(timer.nsecsElapsed());
        if (list.count() != expected)
            throw BenchError{
                QStringLiteral("the scan added %1 files where %2 were expected").arg(list.count()).arg(expected)};
        return s;
    }

    static double idleEventLoopPass()
    {
        settle(SettleMs);
        constexpr int Passes = 100'000;
        QElapsedTimer timer;
        timer.start();
        for (int i = 0; i < Passes; ++i)
            QCoreApplication::processEvents();
        return seconds(timer.nsecsElapsed()) / Passes;
    }

    const Tree &m_tree;
    WindowFixture &m_fixture;
    Form1 &m_window;
    std::vector<double> m_findTxt, m_findAll, m_scanTxt, m_scanAll, m_drop, m_scanTxtShown, m_scanAllShown, m_dropShown,
        m_bareWalk, m_bareScanTxt, m_bareScanAll, m_yieldingScanAll, m_idlePass;
};

// The name test the scan used before it took its wildcard expression from Qt: "*" any run of characters,
// "?" one character, letter case folded. Kept here only to set the two side by side.
class HandMatcher {
public:
    explicit HandMatcher(const QString &pattern) : m_pattern(pattern.toCaseFolded().toUcs4()) { }

    bool matches(const QString &text) const
    {
        const QList<uint> name = text.toCaseFolded().toUcs4();
        constexpr uint Star = u'*';
        constexpr uint Question = u'?';
        qsizetype p = 0;
        qsizetype n = 0;
        qsizetype starAt = -1;
        qsizetype starName = 0;
        while (n < name.size()) {
            if (p < m_pattern.size() && m_pattern.at(p) == Star) {
                starAt = p++;
                starName = n;
            } else if (p < m_pattern.size() && (m_pattern.at(p) == Question || m_pattern.at(p) == name.at(n))) {
                ++p;
                ++n;
            } else if (starAt >= 0) {
                p = starAt + 1;
                n = ++starName;
            } else {
                return false;
            }
        }
        while (p < m_pattern.size() && m_pattern.at(p) == Star)
            ++p;
        return p == m_pattern.size();
    }

private:
    QList<uint> m_pattern;
};

// Every file name of the tree, read straight from the folders, folder by folder.
std::vector<QStringList> treeNamesByFolder(const QString &root)
{
    std::vector<QStringList> byFolder;
    std::vector<QByteArray> pending{QFile::encodeName(root)};
    while (!pending.empty()) {
        const QByteArray folder = pending.back();
        pending.pop_back();
        DIR *dir = ::opendir(folder.constData());
        if (!dir)
            continue;
        QStringList &names = byFolder.emplace_back();
        while (const dirent *entry = ::readdir(dir)) {
            const QByteArray name(entry->d_name);
            if (name == "." || name == "..")
                continue;
            if (entry->d_type == DT_DIR)
                pending.push_back(folder + '/' + name);
            else
                names << QFile::decodeName(name);
        }
        ::closedir(dir);
    }
    return byFolder;
}

QStringList treeNames(const QString &root)
{
    QStringList names;
    for (const QStringList &folder : treeNamesByFolder(root))
        names += folder;
    return names;
}

// What putting each folder's names in the order a file manager shows them costs: NameOrder (which
// compares with the collator in folders of up to a few hundred names, and by sort keys in larger ones),
// and a comparison of the collator each time whatever the size.
void measureNameOrder(const Tree &tree, int repetitions)
{
    const std::vector<QStringList> byFolder = treeNamesByFolder(tree.root);
    const NameOrder order;
    std::vector<double> perFolder, direct;
    qsizetype names = 0;
    for (int r = 0; r < repetitions; ++r) {
        std::vector<QStringList> copy = byFolder;
        QElapsedTimer timer;
        timer.start();
        for (QStringList &folder : copy)
            order.sort(folder);
        perFolder.push_back(seconds(timer.nsecsElapsed()));
        copy = byFolder;
        names = 0;
        timer.restart();
        for (QStringList &folder : copy) {
            std::sort(
                folder.begin(), folder.end(), [&](const QString &a, const QString &b) { return order.lessThan(a, b); });
            names += folder.size();
        }
        direct.push_back(seconds(timer.nsecsElapsed()));
    }
    std::printf("\nEach folder's names in file-manager order, %lld names in %zu folders (medians of %d)\n",
        static_cast<long long>(names), byFolder.size(), repetitions);
    std::printf("  NameOrder::sort                                   %.3f s (%.0f ns a name)\n", median(perFolder),
        median(perFolder) * 1e9 / double(names));
    std::printf("  std::sort with a collator comparison each time    %.3f s (%.0f ns a name)\n", median(direct),
        median(direct) * 1e9 / double(names));
}

// The wildcard expression against the hand-written matcher, over every name of the tree.
void compareNameTests(const Tree &tree, int repetitions)
{
    const QStringList names = treeNames(tree.root);
    const QString pattern = QStringLiteral("*.txt");
    const AddFolder::NamePattern expression(pattern);
    const HandMatcher hand(pattern);
    std::vector<double> byExpression, byHand;
    for (int r = 0; r < repetitions; ++r) {
        int matchedExpression = 0, matchedHand = 0;
        QElapsedTimer timer;
        timer.start();
        for (const QString &name : names)
            matchedExpression += expression.matches(name);
        byExpression.push_back(seconds(timer.nsecsElapsed()));
        timer.restart();
        for (const QString &name : names)
            matchedHand += hand.matches(name);
        byHand.push_back(seconds(timer.nsecsElapsed()));
        if (matchedExpression != tree.txtFiles || matchedHand != tree.txtFiles)
            throw BenchError{QStringLiteral("the name tests matched %1 and %2 names where %3 end in .txt")
                                 .arg(matchedExpression)
                                 .arg(matchedHand)
                                 .arg(tree.txtFiles)};
    }
    const double perName = 1e9 / double(names.size());
    std::printf("\nName test \"%s\" over the tree's %lld names (medians of %d)\n", qPrintable(pattern),
        static_cast<long long>(names.size()), repetitions);
    std::printf("  QRegularExpression::wildcardToRegularExpression  %.3f s (%.0f ns a name)\n", median(byExpression),
        median(byExpression) * perName);
    std::printf(
        "  hand-written matcher                              %.3f s (%.0f ns a name); expression / hand %.2fx\n",
        median(byHand), median(byHand) * perName, median(byExpression) / median(byHand));
}

// Resident memory of this process in kB, 0 when unknown.
qint64 residentKb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    return 0;
}

// Gives freed heap pages back to the system, so that what is measured next starts from memory in use.
qint64 settledResidentKb()
{
    malloc_trim(0);
    return residentKb();
}

// "Add All Files In Folder" over a tree of a million files through the window: the longest stretch
// without the event loop, and the memory per entry; then the list alone, without a window or a view.
void measureMillion(const Options &options, const QString &work, WindowFixture &fixture)
{
    QElapsedTimer made;
    made.start();
    const Tree tree = generateTree(work + QStringLiteral("/Million"), options.millionFiles, options.millionFolders);
    std::printf("\nMillion: generated %d files in %d folders in %.1f s\n", tree.files, tree.folders,
        seconds(made.nsecsElapsed()));
    std::fflush(stdout);
    // The writeback of a million new files must not land in the first repetition: the window's settings
    // file is flushed to the disk when the command starts, and that flush waits for it.
    ::sync();

    Form1 &window = *fixture.window;
    FileList &list = window.fileList();
    std::vector<double> took, tookAlone, walks, timerGaps, awakeGaps, windowBytes, listBytes;
    for (int r = 0; r < options.repetitions; ++r) {
        list.clear();
        fixture.dialogs.clear();
        settle(SettleMs);
        const qint64 before = settledResidentKb();
        EventLoopProbe probe;
        probe.start(qsizetype(tree.folders) * 8);
        QElapsedTimer timer;
        timer.start();
        fixture.dialogs.answer(QStringLiteral("*"));
        fixture.dialogs.answer(tree.root);
        window.PushButton4->click();
        took.push_back(seconds(timer.nsecsElapsed()));
        // The view lays out the rows at the next passes: the user waits through those too.
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        const EventLoopProbe::Result events = probe.stop();
        timerGaps.push_back(events.maxTimerGapMs);
        awakeGaps.push_back(events.maxAwakeGapMs);
        if (list.count() != tree.addedAll)
            throw BenchError{QStringLiteral("the window's list holds %1 files where %2 were expected")
                                 .arg(list.count())
                                 .arg(tree.addedAll)};
        windowBytes.push_back(double(residentKb() - before) * 1024.0 / double(list.count()));
        list.clear();
        settle(SettleMs);

        const qint64 without = settledResidentKb();
        {
            FileList alone;
            CountingPort port(false);
            QElapsedTimer aloneTimer;
            aloneTimer.start();
            AddFolder::AddFolderTreeFiles(alone, tree.root, QStringLiteral("*.*"), port);
            tookAlone.push_back(seconds(aloneTimer.nsecsElapsed()));
            if (alone.count() != tree.addedAll)
                throw BenchError{QStringLiteral("the list alone holds %1 files").arg(alone.count())};
            listBytes.push_back(double(residentKb() - without) * 1024.0 / double(alone.count()));
        }
        QStringList folders{tree.root + QLatin1Char('/')};
        CountingPort walkPort(true);
        QElapsedTimer walkTimer;
        walkTimer.start();
        AddFolder::GetSubDirectories2016(folders, true, walkPort);
        walks.push_back(seconds(walkTimer.nsecsElapsed()));
        std::printf("  rep %d: %.3f s (its walk alone %.3f s), longest stretch without the event loop %.1f ms at "
                    "%.3f s (timer, %lld "
                    "ticks), %.1f ms (awake); %.0f bytes an entry through the window, %.0f for the list alone\n",
            r + 1, took.back(), walks.back(), events.maxTimerGapMs, events.maxGapAtSeconds,
            static_cast<long long>(events.timerTicks), events.maxAwakeGapMs, windowBytes.back(), listBytes.back());
        std::fflush(stdout);
    }
    std::printf("\nMillion: \"Add All Files In Folder\" adding %d entries, medians of %d (min..max)\n", tree.addedAll,
        options.repetitions);
    std::printf("  whole command                                   %s\n", qPrintable(range(took)));
    std::printf("  the same scan into a list alone, no yields      %s\n", qPrintable(range(tookAlone)));
    std::printf("  its walk alone, with yields                     %s\n", qPrintable(range(walks)));
    std::printf("  longest stretch without the event loop (timer)  %.1f ms [%.1f..%.1f]  target <= 250 ms  %s\n",
        median(timerGaps), minimum(timerGaps), maximum(timerGaps), maximum(timerGaps) <= 250 ? "met" : "MISSED");
    std::printf("  longest stretch without the event loop (awake)  %.1f ms [%.1f..%.1f]\n", median(awakeGaps),
        minimum(awakeGaps), maximum(awakeGaps));
    std::printf("  resident bytes an entry, list alone             %.0f [%.0f..%.0f]  target <= 110  %s\n",
        median(listBytes), minimum(listBytes), maximum(listBytes), median(listBytes) <= 110 ? "met" : "MISSED");
    std::printf("  resident bytes an entry, window (list and view) %.0f [%.0f..%.0f]\n", median(windowBytes),
        minimum(windowBytes), maximum(windowBytes));
}

Options parseOptions(const QCoreApplication &app)
{
    CommandLine line(QStringLiteral("Times the folder scan through the real window against find."));
    const QCommandLineOption files(
        QStringLiteral("files"), QStringLiteral("Files in the tree."), QStringLiteral("n"), QStringLiteral("100000"));
    const QCommandLineOption folders(QStringLiteral("folders"), QStringLiteral("Folders in the tree."),
        QStringLiteral("n"), QStringLiteral("10000"));
    const QCommandLineOption millionFiles(QStringLiteral("million-files"),
        QStringLiteral("Files in the large tree (0: no large tree)."), QStringLiteral("n"), QStringLiteral("1000000"));
    const QCommandLineOption millionFolders(QStringLiteral("million-folders"),
        QStringLiteral("Folders in the large tree."), QStringLiteral("n"), QStringLiteral("10000"));
    line.process(app, {files, folders, millionFiles, millionFolders, line.repetitions, line.workFolder});

    Options options;
    bool valid = true;
    options.files = line.number(files, &valid);
    options.folders = line.number(folders, &valid);
    options.millionFiles = line.number(millionFiles, &valid);
    options.millionFolders = line.number(millionFolders, &valid);
    line.readCommon(&options, &valid);
    if (!valid || options.files < 1 || options.folders < 12 || options.repetitions < 1 || options.millionFiles < 0
        || (options.millionFiles > 0 && options.millionFolders < 12))
        throw BenchError{QStringLiteral("counts must be whole numbers from 1 (folders: from 12)")};
    return options;
}

// The measures, once the window is up and the work folder made.
void measure(const Options &options, const QString &work, WindowFixture &fixture)
{
    QElapsedTimer made;
    made.start();
    const Tree tree = generateTree(work + QStringLiteral("/Tree"), options.files, options.folders);
    std::printf(
        "  generated %d files in %d folders in %.1f s\n", tree.files, tree.folders, seconds(made.nsecsElapsed()));
    std::fflush(stdout);

    Bench bench(tree, fixture);
    bench.warm();
    for (int r = 0; r < options.repetitions; ++r)
        bench.runRepetition(r);
    bench.printSummary(options.repetitions);
    bench.measureView();
    compareNameTests(tree, options.repetitions);
    measureNameOrder(tree, options.repetitions);
    if (options.millionFiles > 0)
        measureMillion(options, work, fixture);
}

} // namespace

int main(int argc, char **argv)
{
    return BenchSupport::runWindowBench(argc, argv, "bench_scan", parseOptions, measure);
}
