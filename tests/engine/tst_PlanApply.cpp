// The order-safe apply of a plan on real files: permutations of names (swaps, cycles, shifts, chains
// ending in a conflict), what a folder shows while it runs, undo, a file system that does not exchange
// names, and a run killed at each of its renames.

#include "engine/NameLines.h"
#include "engine/PlanApply.h"
#include "engine/RunJournalFolder.h"
#include "engine/RunPlan.h"
#include "engine/UndoRun.h"
#include "filelist/FileList.h"
#include "platform/FileSystem.h"
#include "testsupport/ScriptedDialogs.h"
#include "testsupport/StandInWindow.h"
#include "testsupport/TestFiles.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>

#include <sys/inotify.h>
#include <sys/mount.h>
#include <unistd.h>

namespace {

// Every name that appears in a folder while it is watched (created or moved in).
class FolderWatch {
public:
    explicit FolderWatch(const QString &folder)
    {
        m_fd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        if (m_fd >= 0)
            ::inotify_add_watch(m_fd, QFile::encodeName(folder).constData(), IN_CREATE | IN_MOVED_TO);
    }
    ~FolderWatch()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    bool works() const { return m_fd >= 0; }
    QStringList namesSeen()
    {
        QStringList names;
        alignas(inotify_event) char buffer[64 * 1024];
        for (;;) {
            const ssize_t got = ::read(m_fd, buffer, sizeof buffer);
            if (got <= 0)
                break;
            for (ssize_t at = 0; at < got;) {
                const auto *event = reinterpret_cast<const inotify_event *>(buffer + at);
                if (event->len)
                    names << QFile::decodeName(event->name);
                at += ssize_t(sizeof(inotify_event) + event->len);
            }
        }
        return names;
    }

private:
    int m_fd = -1;
};

// name -> hash of its content, for every file in the folder.
QMap<QString, QByteArray> contents(const QString &folder)
{
    QMap<QString, QByteArray> result;
    for (const QString &name : QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System)) {
        result.insert(name,
            QCryptographicHash::hash(TestFiles::read(folder + u'/' + name), QCryptographicHash::Sha256)
                .toHex()
                .left(12));
    }
    return result;
}

// "a=1" items: each file's name and content.
QMap<QString, QByteArray> expected(const QMap<QString, QByteArray> &before, const QStringList &moves)
{
    // moves: "old>new"; files not moved keep their names.
    QMap<QString, QByteArray> after = before;
    QMap<QString, QByteArray> arrived;
    for (const QString &move : moves) {
        const QStringList parts = move.split(u'>');
        arrived.insert(parts[1], before.value(parts[0]));
        after.remove(parts[0]);
    }
    for (auto it = arrived.cbegin(); it != arrived.cend(); ++it)
        after.insert(it.key(), it.value());
    return after;
}

} // namespace

class TestPlanApply : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_root;
    QString journals;

    QString folder() const { return m_root->path() + QStringLiteral("/f"); }

    // Files "name" with content "content of name"; the list's entries in the order given.
    QStringList make(const QString &where, const QStringList &names)
    {
        QDir().mkpath(where);
        QStringList paths;
        for (const QString &name : names) {
            if (name.endsWith(u'/')) {
                QDir().mkpath(where + u'/' + name);
                continue;
            }
            TestFiles::write(where + u'/' + name, "content of " + name.toUtf8());
        }
        return paths;
    }

    static QList<PlanItem> plan(const QStringList &paths, const QStringList &newNames, bool number = false)
    {
        const std::unique_ptr<NameSource> names = NameLines::Source(newNames);
        PlanOptions options;
        options.names = names.get();
        options.orderSafe = true;
        options.numberDuplicates = number;
        RunChoices choices;
        choices.operationText = QStringLiteral("Edit Names as Text");
        return PlanRun(paths, choices, RunParameters(), options);
    }

    QStringList apply(const QStringList &paths, const QList<PlanItem> &planned)
    {
        StandInWindow window;
        ScriptedDialogs dialogs;
        dialogs.setAutoOk(true);
        FileList list;
        for (const QString &path : paths)
            list.AppendEntry(path);
        RunOptions options;
        options.journalFolder = journals;
        options.operationText = QStringLiteral("Edit Names as Text");
        ApplyPlan(window, list, dialogs, RunParameters(), planned, options);
        return dialogs.messageTexts();
    }

private slots:
    void initTestCase() { TestFiles::isolateSettings(); }
    void init()
    {
        m_root = std::make_unique<QTemporaryDir>();
        journals = m_root->path() + QStringLiteral("/journals");
    }

    // Each row: the files, the entries with their new names ("old>new", in list order), the entries the
    // plan passes over for a conflict, and the files not in the list.
    void permutations_data()
    {
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<QStringList>("entries");
        QTest::addColumn<QStringList>("conflicts");

        QTest::newRow("swap") << QStringList{"a", "b"} << QStringList{"a>b", "b>a"} << QStringList{};
        QTest::newRow("3-cycle") << QStringList{"a", "b", "c"} << QStringList{"a>b", "b>c", "c>a"} << QStringList{};
        QTest::newRow("two interleaved cycles")
            << QStringList{"a", "b", "c", "d", "e"} << QStringList{"a>c", "b>d", "c>e", "d>b", "e>a"} << QStringList{};
        QStringList up, down, upFiles;
        for (int i = 1; i <= 12; ++i) {
            upFiles << QStringLiteral("file%1").arg(i, 2, 10, QLatin1Char('0'));
            up << QStringLiteral("file%1>file%2").arg(i, 2, 10, QLatin1Char('0')).arg(i + 1, 2, 10, QLatin1Char('0'));
            down << QStringLiteral("file%1>file%2").arg(i, 2, 10, QLatin1Char('0')).arg(i - 1, 2, 10, QLatin1Char('0'));
        }
        QTest::newRow("shift up") << upFiles << up << QStringList{};
        QTest::newRow("shift down") << upFiles << down << QStringList{};
        QTest::newRow("shift up, listed last first")
            << upFiles << QStringList(up.crbegin(), up.crend()) << QStringList{};
        // b wants c, which the kept file holds: b stays, so a, which wants b, stays too.
        QTest::newRow("chain into a file not in the list")
            << QStringList{"a", "b", "c", "z"} << QStringList{"a>b", "b>c"} << QStringList{"a", "b"};
        // Two entries want x: both stay, and so does the chain behind one of them.
        QTest::newRow("chain ending in a conflict")
            << QStringList{"a", "b", "c", "d"} << QStringList{"a>b", "b>x", "c>x", "d>a"}
            << QStringList{"a", "b", "c", "d"};
        QTest::newRow("new name of a folder")
            << QStringList{"a", "b", "sub/"} << QStringList{"a>sub", "b>a"} << QStringList{"a", "b"};
        QTest::newRow("one chain made, one held")
            << QStringList{"a", "b", "c", "k"} << QStringList{"a>b", "b>z", "c>k"} << QStringList{"c"};
        QTest::newRow("names that differ only in case")
            << QStringList{"a", "A"} << QStringList{"a>A", "A>a"} << QStringList{};
        QTest::newRow("mixed") << QStringList{"1", "2", "3", "4", "5", "6"}
                               << QStringList{"1>2", "2>1", "3>7", "4>3", "5>6", "6>5"} << QStringList{};
    }
    void permutations()
    {
        QFETCH(QStringList, files);
        QFETCH(QStringList, entries);
        QFETCH(QStringList, conflicts);
        make(folder(), files);
        const QMap<QString, QByteArray> before = contents(folder());
        QStringList paths, newNames, made;
        for (const QString &entry : entries) {
            const QStringList parts = entry.split(u'>');
            paths << folder() + u'/' + parts[0];
            newNames << parts[1];
            if (!conflicts.contains(parts[0]))
                made << entry;
        }
        const QList<PlanItem> planned = plan(paths, newNames);
        for (int i = 0; i < planned.size(); ++i) {
            const bool conflict = conflicts.contains(entries[i].section(u'>', 0, 0));
            QCOMPARE(planned[i].status, conflict ? PlanStatus::Conflict : PlanStatus::Renamed);
        }

        FolderWatch watch(folder());
        QVERIFY(watch.works());
        apply(paths, planned);
        QCOMPARE(contents(folder()), expected(before, made));
        // Every name that ever appeared is an old or a new name: no temporary name, nothing replaced.
        QStringList allowed = files;
        for (const QString &entry : entries)
            allowed << entry.section(u'>', 1);
        for (const QString &seen : watch.namesSeen())
            QVERIFY2(allowed.contains(seen), qPrintable(seen));

        const UndoRun::Pending pending = UndoRun::Find(journals);
        if (made.isEmpty()) {
            QVERIFY(pending.journal.isEmpty()); // nothing was touched, so nothing is journalled
            return;
        }
        QCOMPARE(pending.files, made.size());
        // The window's question before an undo decides as the undo does.
        QCOMPARE(UndoRun::Check(pending.journal).restored, made.size());
        const UndoRun::Result undone = UndoRun::Undo(pending.journal);
        QVERIFY2(!undone.failed(), qPrintable(UndoRun::NotRestoredText(undone.notRestored)));
        QCOMPARE(undone.restored, made.size());
        QCOMPARE(contents(folder()), before);
    }

    // Numbering instead of a conflict: the second entry that wants a name, and a name that stays taken.
    void numberDuplicates()
    {
        make(folder(), {"a.txt", "b.txt", "c.txt", "x (2).txt", "keep.txt"});
        const QString f = folder() + u'/';
        const QList<PlanItem> planned
            = plan({f + "a.txt", f + "b.txt", f + "c.txt"}, {"x.txt", "x.txt", "keep.txt"}, true);
        QCOMPARE(planned[0].newName, QStringLiteral("x.txt"));
        QCOMPARE(planned[1].newName, QStringLiteral("x (3).txt")); // "x (2).txt" is taken
        QCOMPARE(planned[2].newName, QStringLiteral("keep (2).txt"));
        for (const PlanItem &item : planned)
            QCOMPARE(item.status, PlanStatus::Renamed);
        apply({f + "a.txt", f + "b.txt", f + "c.txt"}, planned);
        QCOMPARE(
            TestFiles::names(folder()), (QStringList{"keep (2).txt", "keep.txt", "x (2).txt", "x (3).txt", "x.txt"}));
    }

    // Numbers given once every wish is known: a name a later entry asks for is never another's number, and
    // a numbered name longer than a name can be is refused (with the chain behind it), never planned.
    void numberingOrderSafe_data()
    {
        const QString longest = QString(251, u'n') + QStringLiteral(".txt"); // 255 bytes
        QTest::addColumn<QStringList>("newNames"); // for a.txt, b.txt, c.txt
        QTest::addColumn<QStringList>("given"); // the plan's new names, or "refused" / "conflict"
        QTest::newRow("a later entry's wish")
            << QStringList{"x.txt", "x.txt", "x (2).txt"} << QStringList{"x.txt", "x (3).txt", "x (2).txt"};
        QTest::newRow("a later entry's wish, numbered itself")
            << QStringList{"x.txt", "x (2).txt", "x (2).txt"} << QStringList{"x.txt", "x (2).txt", "x (2) (2).txt"};
        QTest::newRow("duplicate numbered past the longest name")
            << QStringList{longest, longest, "y"} << QStringList{longest, "refused", "y"};
        QTest::newRow("taken name numbered past the longest name, a chain behind")
            << QStringList{"keep" + longest.mid(4), "a.txt", "z"} << QStringList{"refused", "conflict", "z"};
        // "held.txt" and "held (2).txt" stay: the numbers go out in the list's order.
        QTest::newRow("a name held by a file not in the list")
            << QStringList{"held.txt", "held.txt", "z"} << QStringList{"held (3).txt", "held (4).txt", "z"};
        QTest::newRow("a name held by a file not in the list, the wishes apart")
            << QStringList{"held.txt", "z", "held.txt"} << QStringList{"held (3).txt", "z", "held (4).txt"};
    }
    void numberingOrderSafe()
    {
        QFETCH(QStringList, newNames);
        QFETCH(QStringList, given);
        make(folder(), {"a.txt", "b.txt", "c.txt", "keep" + QString(247, u'n') + ".txt", "held.txt", "held (2).txt"});
        const QString f = folder() + u'/';
        const QStringList paths{f + "a.txt", f + "b.txt", f + "c.txt"};
        const QMap<QString, QByteArray> before = contents(folder());
        const QList<PlanItem> planned = plan(paths, newNames, true);
        QStringList got;
        QStringList moves;
        for (int i = 0; i < planned.size(); ++i) {
            const PlanItem &item = planned[i];
            got << (item.status == PlanStatus::Renamed ? item.newName : StatusKey(item.status));
            if (item.status == PlanStatus::Renamed)
                moves << paths[i].section(u'/', -1) + u'>' + item.newName;
        }
        QCOMPARE(got, given);
        apply(paths, planned);
        QCOMPARE(contents(folder()), expected(before, moves));
    }

    // Numbering in the window's own order (the preview's run) and in copy mode: the second entry that
    // would take a name, and in the window's order a name that is taken when its turn comes.
    void numberingInTheWindowsOrder_data()
    {
        QTest::addColumn<bool>("copy");
        QTest::addColumn<QStringList>("newNames");
        QTest::addColumn<QStringList>("numbered");
        QTest::newRow("rename: duplicates")
            << false << QStringList{"x.txt", "x.txt", "x.txt"} << QStringList{"x.txt", "x (2).txt", "x (3).txt"};
        // b.txt and c.txt are still there when the entries before them come: the window's run finds them taken.
        QTest::newRow("rename: a later entry's name")
            << false << QStringList{"b.txt", "c.txt", "d"} << QStringList{"b (2).txt", "c (2).txt", "d"};
        QTest::newRow("rename: no extension, hidden-looking")
            << false << QStringList{"n", "n", ".rc"} << QStringList{"n", "n (2)", ".rc"};
        QTest::newRow("copy: duplicates")
            << true << QStringList{"x.txt", "x.txt", "y"} << QStringList{"x.txt", "x (2).txt", "y"};
    }
    void numberingInTheWindowsOrder()
    {
        QFETCH(bool, copy);
        QFETCH(QStringList, newNames);
        QFETCH(QStringList, numbered);
        make(folder(), {"a.txt", "b.txt", "c.txt"});
        const QString out = m_root->path() + QStringLiteral("/out");
        QDir().mkpath(out);
        const QString f = folder() + u'/';
        const std::unique_ptr<NameSource> names = NameLines::Source(newNames);
        PlanOptions options;
        options.names = names.get();
        options.numberDuplicates = true;
        RunChoices choices;
        if (copy) {
            choices.save = SaveOption::Copy;
            choices.outputFolder = out;
        }
        const QList<PlanItem> planned
            = PlanRun(QStringList{f + "a.txt", f + "b.txt", f + "c.txt"}, choices, RunParameters(), options);
        QStringList given;
        for (const PlanItem &item : planned) {
            given << item.newName;
            QVERIFY2(item.conflicts == NoConflict, qPrintable(DescribeItem(item, planned)));
            if (copy)
                QCOMPARE(item.target(), out + u'/' + item.newName);
        }
        QCOMPARE(given, numbered);
    }

    // A name that another program takes after the plan is reported, never overwritten, and the chain
    // behind it stays.
    void nameTakenAfterThePlan()
    {
        make(folder(), {"a", "b"});
        const QString f = folder() + u'/';
        const QList<PlanItem> planned = plan({f + "a", f + "b"}, {"b", "c"});
        TestFiles::write(f + "c", "someone else's");
        const QStringList messages = apply({f + "a", f + "b"}, planned);
        QCOMPARE(TestFiles::read(f + "c"), QByteArray("someone else's"));
        QCOMPARE(TestFiles::read(f + "a"), QByteArray("content of a"));
        QCOMPARE(TestFiles::read(f + "b"), QByteArray("content of b"));
        QVERIFY(messages.join(u'\n').contains(FileSystem::SystemStatus{EEXIST}.description()));
        QVERIFY(messages.join(u'\n').contains(f + "a: not renamed: its new name stays taken"));
    }

    // Files changed between the plan and the apply: a file of a cycle replaced by another (the stranger is
    // never moved, nor anything after it in the cycle), a file in the middle of a chain gone (what comes
    // before it stays, as its new name may be wanted back). Every file is still there, and undo brings
    // back whatever was moved.
    void changedAfterThePlan_data()
    {
        QTest::addColumn<QStringList>("newNames"); // for a, b, c
        QTest::addColumn<QString>("change"); // "replace x" or "remove x"
        QTest::addColumn<QStringList>("after"); // name=content of the files after the apply ("-": a stranger)
        QTest::newRow("first file of a cycle replaced")
            << QStringList{"b", "c", "a"} << QStringLiteral("replace a") << QStringList{"a=-", "b=b", "c=c"};
        QTest::newRow("second file of a cycle replaced")
            << QStringList{"b", "c", "a"} << QStringLiteral("replace b") << QStringList{"a=a", "b=-", "c=c"};
        QTest::newRow("last file of a cycle replaced")
            << QStringList{"b", "c", "a"} << QStringLiteral("replace c") << QStringList{"a=b", "b=a", "c=-"};
        QTest::newRow("middle of a chain gone")
            << QStringList{"b", "c", "d"} << QStringLiteral("remove b") << QStringList{"a=a", "d=c"};
    }
    void changedAfterThePlan()
    {
        QFETCH(QStringList, newNames);
        QFETCH(QString, change);
        QFETCH(QStringList, after);
        make(folder(), {"a", "b", "c"});
        const QString f = folder() + u'/';
        const QStringList paths{f + "a", f + "b", f + "c"};
        const QList<PlanItem> planned = plan(paths, newNames);
        for (const PlanItem &item : planned)
            QCOMPARE(item.status, PlanStatus::Renamed);
        const QString changed = f + change.section(u' ', 1);
        if (change.startsWith(u"replace")) {
            // Made while the old file is still there, then moved over it: never the old one's inode again.
            TestFiles::write(f + "stranger", "someone else's");
            QVERIFY(
                ::rename(QFile::encodeName(f + "stranger").constData(), QFile::encodeName(changed).constData()) == 0);
        } else {
            QVERIFY(QFile::remove(changed));
        }
        apply(paths, planned);
        QStringList now;
        for (const QString &name : TestFiles::names(folder())) {
            const QByteArray content = TestFiles::read(f + name);
            now << name + u'='
                    + (content == "someone else's" ? QStringLiteral("-") : QString::fromUtf8(content.mid(11)));
        }
        QCOMPARE(now, after);
        const UndoRun::Pending pending = UndoRun::Find(journals);
        if (pending.journal.isEmpty())
            return;
        const UndoRun::Result undone = UndoRun::Undo(pending.journal);
        QVERIFY2(!undone.failed(), qPrintable(UndoRun::NotRestoredText(undone.notRestored)));
        for (const QString &name : TestFiles::names(folder())) {
            const QByteArray content = TestFiles::read(f + name);
            QVERIFY2(content == "someone else's" ? name == change.section(u' ', 1)
                                                 : content == "content of " + name.toUtf8(),
                qPrintable(name));
        }
    }

    // A file listed twice: the first entry's rename takes it away, so the second finds nothing to rename
    // (as the window's run would), and nothing is reported that did not happen. Undo restores everything.
    void listedTwice_data()
    {
        QTest::addColumn<QStringList>("entries"); // old>new, in list order
        QTest::addColumn<QStringList>("statuses");
        QTest::addColumn<QStringList>("after"); // name=content
        QTest::newRow("swap, then the first again")
            << QStringList{"b>a", "a>b", "a>x"} << QStringList{"renamed", "renamed", "missing"}
            << QStringList{"a=b", "b=a"};
        QTest::newRow("out of the way, then into a chain")
            << QStringList{"a>x", "b>a", "a>b"} << QStringList{"renamed", "renamed", "missing"}
            << QStringList{"a=b", "x=a"};
    }
    void listedTwice()
    {
        QFETCH(QStringList, entries);
        QFETCH(QStringList, statuses);
        QFETCH(QStringList, after);
        make(folder(), {"a", "b"});
        const QString f = folder() + u'/';
        QStringList paths, newNames;
        for (const QString &entry : entries) {
            paths << f + entry.section(u'>', 0, 0);
            newNames << entry.section(u'>', 1);
        }
        const QList<PlanItem> planned = plan(paths, newNames);
        QStringList given;
        for (const PlanItem &item : planned)
            given << StatusKey(item.status);
        QCOMPARE(given, statuses);
        const QStringList messages = apply(paths, planned);
        QStringList now;
        for (const QString &name : TestFiles::names(folder()))
            now << name + u'=' + QString::fromUtf8(TestFiles::read(f + name).mid(11));
        QCOMPARE(now, after);
        const UndoRun::Result undone = UndoRun::Undo(UndoRun::Find(journals).journal);
        QVERIFY2(!undone.failed(), qPrintable(UndoRun::NotRestoredText(undone.notRestored)));
        QCOMPARE(TestFiles::names(folder()), (QStringList{"a", "b"}));
        QCOMPARE(TestFiles::read(f + "a"), QByteArray("content of a"));
    }

    // Names that are links or links of one file: an exchange moves the names (a link is never followed),
    // and undo puts them back.
    void linksInACycle()
    {
        make(folder(), {"a", "b"});
        const QString f = folder() + u'/';
        TestFiles::makeLink(QStringLiteral("b"), f + "l");
        QVERIFY(::link(QFile::encodeName(f + "b").constData(), QFile::encodeName(f + "h").constData()) == 0);
        const QStringList paths{f + "a", f + "l", f + "b", f + "h"};
        const QList<PlanItem> planned = plan(paths, {"l", "a", "h", "b"});
        for (const PlanItem &item : planned)
            QVERIFY2(item.status == PlanStatus::Renamed, qPrintable(DescribeItem(item, planned)));
        apply(paths, planned);
        QVERIFY(QFileInfo(f + "a").isSymLink());
        QCOMPARE(QFileInfo(f + "a").symLinkTarget(), f + "b");
        QVERIFY(!QFileInfo(f + "l").isSymLink());
        QCOMPARE(TestFiles::read(f + "l"), QByteArray("content of a"));
        QCOMPARE(TestFiles::statOf(f + "b").st_ino, TestFiles::statOf(f + "h").st_ino);
        const UndoRun::Result undone = UndoRun::Undo(UndoRun::Find(journals).journal);
        QVERIFY2(!undone.failed(), qPrintable(UndoRun::NotRestoredText(undone.notRestored)));
        QVERIFY(QFileInfo(f + "l").isSymLink());
        QCOMPARE(TestFiles::read(f + "a"), QByteArray("content of a"));
    }

    // An entry the plan foresees the system refusing (a name longer than a name can be) is tried and
    // reported as the window's run does, beside a chain and a swap that are made.
    void refusedBesideMoves()
    {
        make(folder(), {"a", "b", "c", "d"});
        const QString f = folder() + u'/';
        const QStringList paths{f + "a", f + "b", f + "c", f + "d"};
        const QList<PlanItem> planned = plan(paths, {QString(256, u'n'), "x", "d", "c"});
        QCOMPARE(planned[0].status, PlanStatus::Refused);
        const QStringList messages = apply(paths, planned);
        QVERIFY2(messages.join(u'\n').contains(FileSystem::SystemStatus{ENAMETOOLONG}.description()),
            qPrintable(messages.join(u'\n')));
        QCOMPARE(TestFiles::names(folder()), (QStringList{"a", "c", "d", "x"}));
        QCOMPARE(TestFiles::read(f + "c"), QByteArray("content of d"));
        QCOMPARE(TestFiles::read(f + "x"), QByteArray("content of b"));
    }

    // A long cycle gives the window its turn between exchanges: a window that closes stops it part made,
    // with every file there, and undo puts back what was exchanged.
    void cycleStoppedByClosing()
    {
        // Closes at its third turn: the cycle's first entry takes one, each exchange after the first another.
        class ClosingWindow final : public StandInWindow {
        public:
            void yieldToEvents() override { ++m_turns; }
            bool isClosing() const override { return m_turns >= 3; }

        private:
            int m_turns = 0;
        };
        const QStringList names{"a", "b", "c", "d", "e", "f"};
        make(folder(), names);
        const QMap<QString, QByteArray> before = contents(folder());
        QStringList paths;
        for (const QString &name : names)
            paths << folder() + u'/' + name;
        const QList<PlanItem> planned = plan(paths, {"b", "c", "d", "e", "f", "a"});
        ClosingWindow window;
        ScriptedDialogs dialogs;
        dialogs.setAutoOk(true);
        FileList list;
        for (const QString &path : paths)
            list.AppendEntry(path);
        RunOptions options;
        options.journalFolder = journals;
        ApplyPlan(window, list, dialogs, RunParameters(), planned, options);
        const QMap<QString, QByteArray> now = contents(folder());
        QCOMPARE(now.keys(), names);
        QCOMPARE(QSet<QByteArray>(now.cbegin(), now.cend()), QSet<QByteArray>(before.cbegin(), before.cend()));
        QVERIFY(now != expected(before, {"a>b", "b>c", "c>d", "d>e", "e>f", "f>a"}));
        QVERIFY(now != before);
        const UndoRun::Result undone = UndoRun::Undo(UndoRun::Find(journals).journal);
        QVERIFY2(!undone.failed(), qPrintable(UndoRun::NotRestoredText(undone.notRestored)));
        QCOMPARE(contents(folder()), before);
    }

    // Where the file system refuses to exchange names (a FUSE mount without it), a cycle goes through one
    // hidden temporary name, journalled, and undo still brings every file back.
    void cycleWithoutExchange()
    {
        if (::geteuid() != 0 || QStandardPaths::findExecutable(QStringLiteral("bindfs")).isEmpty())
            QSKIP("needs root and bindfs for a file system that does not exchange names");
        const QString source = m_root->path() + QStringLiteral("/source");
        const QString mounted = m_root->path() + QStringLiteral("/mounted");
        QDir().mkpath(source);
        QDir().mkpath(mounted);
        if (QProcess::execute(QStringLiteral("bindfs"), {source, mounted}) != 0)
            QSKIP("bindfs cannot mount here");
        const auto unmount = qScopeGuard([&] { QProcess::execute(QStringLiteral("fusermount"), {"-u", mounted}); });
        make(mounted, {"a", "b", "c"});
        const QMap<QString, QByteArray> before = contents(mounted);
        const QString f = mounted + u'/';
        QVERIFY(!FileSystem::exchange(f + "a", f + "b").ok());
        const QStringList paths{f + "a", f + "b", f + "c"};
        FolderWatch watch(source);
        apply(paths, plan(paths, {"b", "c", "a"}));
        QCOMPARE(contents(mounted), expected(before, {"a>b", "b>c", "c>a"}));
        const QStringList seen = watch.namesSeen();
        const QStringList temporary = seen.filter(QStringLiteral(".velmora-cycle-"));
        QCOMPARE(QSet<QString>(temporary.cbegin(), temporary.cend()).size(), 1);
        QVERIFY(QDir(mounted).entryList(QDir::Hidden | QDir::Files).filter(QStringLiteral(".velmora")).isEmpty());

        const UndoRun::Result undone = UndoRun::Undo(UndoRun::Find(journals).journal);
        QVERIFY2(!undone.failed(), qPrintable(UndoRun::NotRestoredText(undone.notRestored)));
        QCOMPARE(undone.restored, 3);
        QCOMPARE(contents(mounted), before);
    }

    // A run killed before each of its renames and exchanges in turn leaves every file under a name of the
    // plan (none missing, no temporary name), and undo brings every file back.
    void killedAtEveryStep_data()
    {
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<QStringList>("newNames");
        QTest::newRow("3-cycle and a chain")
            << QStringList{"a", "b", "c", "d", "e"} << QStringList{"b", "c", "a", "e", "f"};
        QTest::newRow("shift") << QStringList{"1", "2", "3"} << QStringList{"2", "3", "4"};
    }
    void killedAtEveryStep()
    {
        QFETCH(QStringList, files);
        QFETCH(QStringList, newNames);
        const QString strace = QStandardPaths::findExecutable(QStringLiteral("strace"));
        if (strace.isEmpty())
            QSKIP("needs strace to stop the run at a system call");
        const QString probe = qEnvironmentVariable("VELMORA_TEST_HELPER_DIR") + QStringLiteral("/velmora_probe_apply");
        QVERIFY(QFile::exists(probe));
        for (int kill = 1;; ++kill) {
            init();
            make(folder(), files);
            const QMap<QString, QByteArray> before = contents(folder());
            QStringList arguments{QStringLiteral("-f"), QStringLiteral("-o"), QStringLiteral("/dev/null"),
                QStringLiteral("-e"), QStringLiteral("trace=renameat2,renameat,rename"), QStringLiteral("-e"),
                QStringLiteral("inject=renameat2,renameat,rename:signal=KILL:when=%1").arg(kill), probe, journals,
                folder()};
            arguments << newNames;
            QProcess run;
            // LeakSanitizer cannot work under a tracer and would fail the probe's exit.
            QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
            environment.insert(QStringLiteral("ASAN_OPTIONS"),
                environment.value(QStringLiteral("ASAN_OPTIONS")) + QStringLiteral(":detect_leaks=0"));
            run.setProcessEnvironment(environment);
            run.start(strace, arguments);
            QVERIFY(run.waitForFinished(30000));
            // The probe says when it got to its end; a killed one never does.
            const bool finished = run.readAllStandardOutput().contains("applied");
            QVERIFY2(kill < 100, "the run never got to its end");
            // Every file is there, under one of the plan's names.
            const QMap<QString, QByteArray> now = contents(folder());
            QCOMPARE(QSet<QByteArray>(now.cbegin(), now.cend()), QSet<QByteArray>(before.cbegin(), before.cend()));
            for (const QString &name : now.keys())
                QVERIFY2(files.contains(name) || newNames.contains(name), qPrintable(name));
            const UndoRun::Pending pending = UndoRun::Find(journals);
            if (!pending.journal.isEmpty()) {
                const UndoRun::Result undone = UndoRun::Undo(pending.journal);
                QVERIFY2(!undone.failed(),
                    qPrintable(QStringLiteral("killed at call %1: ").arg(kill)
                        + UndoRun::NotRestoredText(undone.notRestored)));
            }
            QCOMPARE(contents(folder()), before);
            if (finished) {
                QVERIFY(kill > 2);
                break;
            }
        }
    }
};

QTEST_GUILESS_MAIN(TestPlanApply)
#include "tst_PlanApply.moc"
