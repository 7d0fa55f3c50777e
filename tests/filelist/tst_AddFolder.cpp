/*
 * Tests the "Add All Files In Folder" command and the folder walk beneath it by building trees on
 * disk and comparing the paths that end up in the window's list. Most tests click the window's
 * button through WindowFixture, with the dialog answers queued in advance. A few call AddFolder's
 * functions directly with a StandInWindow. Permission cases run the velmora_probe_scan helper as
 * an unprivileged user through runProbe, because root ignores modes. YieldCounter hooks into the
 * event loop so a test can delete folders or close the window at a chosen yield. init gives each
 * test a fresh window and temporary folder, and cleanup checks that every queued answer was used
 * before removing the tree by its bytes.
 */
#include "WindowFixture.h"

#include "filelist/AddFolder.h"
#include "probe_scan.h"
#include "support/AddFolderFiles.h"
#include "support/NameOrder.h"
#include "support/SettingsStore.h"
#include "testsupport/StandInWindow.h"
#include "testsupport/TestFiles.h"

#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <climits>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// The exact text of the first question, \r characters included. questionsAndStoredAnswers compares
// it with both extension questions.
const QString ExtensionPrompt = QStringLiteral("Enter file extension to load:\r\r(* for all files, txt for all txt "
                                               "files, doc for all doc files, etc.)");

// A failed setup step aborts the whole run through qFatal rather than failing one test. errno must
// still hold the failed call's code, so this has to be called right after that call.
void check(bool done, const char *what, const QByteArray &path)
{
    if (!done)
        qFatal("%s %s: %s", what, path.constData(), qPrintable(qt_error_string(errno)));
}

// Creates the folders and files of a tree below root: a path ending in "/" is a folder.
void makeTree(const QString &root, const QStringList &paths)
{
    // The root is created even when paths is empty, which is how tests such as
    // fileNamesAreKeptAsTheyAre get an empty Data folder.
    QDir().mkpath(root);
    for (const QString &path : paths) {
        // A trailing slash gives an empty folder, as "Sub/" does in specialFilesNeverBlock. Any
        // other path is written as a file holding "x".
        if (path.endsWith(u'/'))
            check(QDir().mkpath(root + u'/' + path), "cannot create folder", TestFiles::nativePath(root + u'/' + path));
        else
            TestFiles::write(root + u'/' + path, "x");
    }
}

// Works on raw bytes, so names that are not UTF-8 or that hold control characters are created
// exactly as given. It aborts if the parent is missing or the name already exists.
void makeNativeFolder(const QByteArray &path)
{
    check(::mkdir(path.constData(), 0755) == 0, "cannot create folder", path);
}

void makeNativeFile(const QByteArray &path, mode_t mode = 0644)
{
    // The mode passed to open is reduced by the umask, so the chmod below is what sets the exact
    // mode asked for.
    const int fd = ::open(path.constData(), O_CREAT | O_WRONLY | O_CLOEXEC, mode);
    check(fd >= 0, "cannot create file", path);
    ::close(fd);
    check(::chmod(path.constData(), mode) == 0, "cannot change mode of", path);
}

void makeSocket(const QString &path)
{
    const QByteArray bytes = TestFiles::nativePath(path);
    // The address is zero-filled, and the size check that follows leaves at least one byte free,
    // so sun_path always ends in a NUL after the copy.
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    check(std::size_t(bytes.size()) < sizeof(address.sun_path), "socket path too long", bytes);
    std::copy(bytes.begin(), bytes.end(), address.sun_path);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    check(fd >= 0, "cannot create socket", bytes);
    // Binding creates the socket entry on disk. The descriptor is closed right away, which leaves
    // a socket file that nothing listens on.
    check(::bind(fd, reinterpret_cast<const sockaddr *>(&address), sizeof(address)) == 0, "cannot bind socket", bytes);
    ::close(fd);
}

// The names of a folder in the order a file manager shows them, dot entries left out.
QStringList listingOrder(const QString &folder)
{
    // Reads the raw names with readdir and sorts them with NameOrder, so the tests derive expected
    // orders the same way the command is meant to. A folder that cannot be opened gives an empty
    // list.
    QStringList names;
    DIR *dir = ::opendir(TestFiles::nativePath(folder).constData());
    if (!dir)
        return names;
    while (const dirent *entry = ::readdir(dir)) {
        const QByteArray name(entry->d_name);
        if (name != "." && name != "..")
            names << QFile::decodeName(name);
    }
    ::closedir(dir);
    NameOrder().sort(names);
    return names;
}

// Removes the tree below a folder and the folder itself by their bytes, whatever their names, modes or
// depth (QTemporaryDir cannot remove a name that is not UTF-8, nor paths longer than the system takes).
void removeTree(int parent, const QByteArray &name)
{
    ::fchmodat(parent, name.constData(), 0700, 0);
    // The chmod before this open restores the modes that permission tests set (0, 0111, 0444), so
    // the folder can be listed and its entries deleted. O_NOFOLLOW makes a link named here fail to
    // open, so a link's target is never emptied.
    const int fd = ::openat(parent, name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return;
    // Names are collected first and deleted only after the listing ends, so deletions do not
    // happen while readdir is still walking the folder. The bool records whether d_type reported a
    // folder.
    std::vector<std::pair<QByteArray, bool>> entries;
    // fdopendir takes over fd, and the closedir below closes it.
    DIR *dir = ::fdopendir(fd);
    while (const dirent *entry = ::readdir(dir)) {
        const QByteArray entryName(entry->d_name);
        if (entryName != "." && entryName != "..")
            entries.emplace_back(entryName, entry->d_type == DT_DIR);
    }
    // Each level recurses with its own descriptor as the parent and relative names only. No full
    // path is built, which is how trees deeper than the system's path limit are removed.
    for (const auto &[entryName, isFolder] : entries) {
        if (isFolder)
            removeTree(fd, entryName);
        else
            ::unlinkat(fd, entryName.constData(), 0);
    }
    ::closedir(dir);
    ::unlinkat(parent, name.constData(), AT_REMOVEDIR);
}

// Starts from AT_FDCWD, so the given path itself must still be short enough for the system to
// take.
void removeTree(const QString &folder)
{
    removeTree(AT_FDCWD, TestFiles::nativePath(folder));
}

// Plain string order, for comparisons where the order of added paths is not under test.
QStringList sorted(QStringList list)
{
    list.sort();
    return list;
}

// For example, prefixed("/t/Data", {"a.txt"}) gives {"/t/Data/a.txt"}.
QStringList prefixed(const QString &root, const QStringList &relative)
{
    QStringList paths;
    for (const QString &path : relative)
        paths << root + u'/' + path;
    return paths;
}

// Files in the order a scan adds them, given the folders in walk order: by folder, then in the order a
// file manager shows the folder's names.
QStringList inScanOrder(const QString &root, const QStringList &folders, QStringList files)
{
    // Gives the part before the last slash: "Sub/Deep/f..txt" gives "Sub/Deep". For "a.txt",
    // lastIndexOf returns -1, the max turns it into 0, and left(0) gives "", which stands for the
    // root.
    const auto folderOf = [](const QString &file) { return file.left(std::max<qsizetype>(file.lastIndexOf(u'/'), 0)); };
    const auto key = [&](const QString &file) {
        const QString folder = folderOf(file);
        // The files must exist on disk, because the folder is listed again each time a key is
        // computed.
        const QStringList names = listingOrder(folder.isEmpty() ? root : root + u'/' + folder);
        // The key pairs the folder's place in the walk order with the name's place in that
        // folder's listing. With folders {"", "Sub", "Sub/Deep"}, "Sub/c.doc" gets (1, position of
        // "c.doc" in Sub).
        return std::make_pair(folders.indexOf(folder), names.indexOf(file.mid(file.lastIndexOf(u'/') + 1)));
    };
    // stable_sort keeps the given order for any ties.
    std::stable_sort(files.begin(), files.end(), [&](const QString &a, const QString &b) { return key(a) < key(b); });
    return prefixed(root, files);
}

QString probePath()
{
    // SCAN_PROBE has to be defined as a string literal, since QStringLiteral takes it as is.
    return QStringLiteral(SCAN_PROBE);
}

// Runs the probe as the unprivileged user; its printed paths land in *paths. Returns the exit code, or
// -1 with *why set when it cannot run that way.
int runProbe(const QString &outputFolder, const QStringList &arguments, QStringList *paths, QString *why)
{
    // The output file is created by this process and opened to everyone (mode 0666), because the
    // probe runs as another user and must be able to write it.
    const QString output = outputFolder + QStringLiteral("/probe-output");
    // Removed first so that output left by an earlier run is never read as this run's.
    QFile::remove(output);
    QFile file(output);
    if (!file.open(QIODevice::WriteOnly))
        qFatal("cannot create %s", qPrintable(output));
    file.close();
    TestFiles::setMode(output, 0666);
    // The probe's exit code is returned unchanged. runUnprivileged's -1 means the probe could not
    // be started that way, and why then says so.
    const int code = TestFiles::runUnprivileged(probePath(), arguments + QStringList{output}, why);
    paths->clear();
    // Every path is followed by a NUL, so the split leaves one empty piece at the end, and i + 1 <
    // size drops it. "a\0b\0" splits to {"a", "b", ""} and gives two paths; an empty file gives
    // {""} and no paths.
    const QList<QByteArray> printed = TestFiles::read(output).split('\0');
    for (qsizetype i = 0; i + 1 < printed.size(); ++i)
        *paths << QFile::decodeName(printed[i]);
    return code;
}

// Counts the turns of the event loop, and lets a test act at one of them.
class YieldCounter {
public:
    // A zero-interval timer times out once the event queue has been processed, so each timeout
    // marks one turn of the loop. The first timeout passes 1 to the callback.
    explicit YieldCounter(std::function<void(int)> onYield = {}) : m_onYield(std::move(onYield))
    {
        m_timer.setInterval(0);
        // m_timer is the connection's context, so timeouts stop when the counter is destroyed.
        // Tests therefore scope each counter in a block before their later checks.
        QObject::connect(&m_timer, &QTimer::timeout, &m_timer, [this] {
            ++m_count;
            if (m_onYield)
                m_onYield(m_count);
        });
        m_timer.start();
    }
    int count() const { return m_count; }

private:
    QTimer m_timer;
    std::function<void(int)> m_onYield;
    int m_count = 0;
};

} // namespace

// Each test gets a new fixture, a new temporary folder, and a data path below it that the test
// itself creates.
class TestAddFolder : public QObject {
    Q_OBJECT

    std::unique_ptr<WindowFixture> f;
    std::unique_ptr<QTemporaryDir> dir;
    // data is only a path. chosenFolderThatIsGone uses it without ever creating it.
    QString data; // the folder the tests choose

    Form1 &w() { return *f->window; }

    // "Add All Files In Folder" through the window's button, with the two answers given.
    QStringList addAllFilesInFolder(const QString &extension, const QString &folder)
    {
        // The folder answer is queued only for a non-empty extension, because the command stops
        // after an empty answer (see cancelledQuestionsStopAndKeepSettings). cleanup requires
        // every queued answer to be used, so an extra answer would fail the test.
        f->dialogs.answer(extension);
        if (!extension.isEmpty())
            f->dialogs.answer(folder);
        // The list is read right after click returns, so the command, walk included, has finished
        // by then.
        w().PushButton4->click();
        return ListedPaths(w().fileList());
    }

private slots:
    void initTestCase() { TestFiles::isolateSettings(); }

    void init()
    {
        f = std::make_unique<WindowFixture>();
        QVERIFY(f->startShown());
        dir = std::make_unique<QTemporaryDir>();
        QVERIFY(dir->isValid());
        data = dir->path() + QStringLiteral("/Data");
    }

    void cleanup()
    {
        // Every queued answer must have been taken by a question.
        QCOMPARE(f->dialogs.pendingAnswers(), 0);
        f.reset();
        // Runs before dir.reset so that modes, odd names and over-long paths left by a test do not
        // stop the folder from being removed.
        removeTree(dir->path());
        dir.reset();
    }

    // The "~$" file at the top is left out, the sub-folder's file is added, and no error is
    // reported.
    void tildeFilesSkippedAndSubFoldersFollow()
    {
        makeTree(data, {"a.txt", "~$b.docx", "Sub/c.doc"});
        QCOMPARE(addAllFilesInFolder("*", data), prefixed(data, {"a.txt", "Sub/c.doc"}));
        QCOMPARE(ErrorReports(f->dialogs), QStringList());
    }

    // Expected paths are relative to data and put in scan order by inScanOrder. "txt" leaves out
    // "Sub/Deep/~x.txt", ".txt" matches only "f..txt", and " txt" matches only "e. txt". The
    // answer is matched against the text after a dot, with the leading dot or space kept.
    void answerBecomesThePattern_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("star/every-file") << "*"
                                         << QStringList{"a.txt", "Sub/c.doc", "Sub/Deep/README", "Sub/Deep/e. txt",
                                                "Sub/Deep/f..txt"};
        QTest::newRow("txt/tilde-skipped") << "txt" << QStringList{"a.txt", "Sub/Deep/f..txt"};
        QTest::newRow("TXT/case-ignored") << "TXT" << QStringList{"a.txt", "Sub/Deep/f..txt"};
        QTest::newRow("doc/below-only") << "doc" << QStringList{"Sub/c.doc"};
        QTest::newRow("docx/only-tilde-file") << "docx" << QStringList{};
        QTest::newRow("dot-txt/dot-kept") << ".txt" << QStringList{"Sub/Deep/f..txt"};
        QTest::newRow("space-txt/space-kept") << " txt" << QStringList{"Sub/Deep/e. txt"};
        QTest::newRow("wildcard-typed") << "t?t" << QStringList{"a.txt", "Sub/Deep/f..txt"};
    }
    void answerBecomesThePattern()
    {
        QFETCH(QString, answer);
        QFETCH(QStringList, expected);
        makeTree(data,
            {"a.txt", "~$b.docx", "Sub/c.doc", "Sub/Deep/README", "Sub/Deep/~x.txt", "Sub/Deep/e. txt",
                "Sub/Deep/f..txt"});
        QCOMPARE(addAllFilesInFolder(answer, data), inScanOrder(data, {"", "Sub", "Sub/Deep"}, expected));
        // The answer is stored exactly as typed, with its case, leading dot or space, and wildcard
        // kept.
        QCOMPARE(StoredSetting(SettingKeys::Extension), answer);
    }

    // Two runs, each asking an input question and then a folder question, give four records:
    // indices 0 and 1 for the first run, 2 and 3 for the second.
    void questionsAndStoredAnswers()
    {
        makeTree(data, {"a.txt", "Other/b.doc"});
        addAllFilesInFolder("txt", data);
        addAllFilesInFolder("*", data + "/Other");

        const QList<ScriptedDialogs::Record> &asked = f->dialogs.records();
        QCOMPARE(asked.size(), 4);
        const QString title = w().dialogs().applicationTitle();
        QVERIFY(!title.isEmpty());
        for (int run : {0, 1}) {
            const ScriptedDialogs::Record &question = asked[2 * run];
            QCOMPARE(question.kind, ScriptedDialogs::Kind::Input);
            QCOMPARE(question.text, ExtensionPrompt);
            QCOMPARE(question.title, title);
            const ScriptedDialogs::Record &browse = asked[2 * run + 1];
            QCOMPARE(browse.kind, ScriptedDialogs::Kind::Folder);
            QCOMPARE(browse.text, QStringLiteral("Please select folder:"));
        }
        // The first run offers the defaults; the second what the first one stored.
        QCOMPARE(asked[0].defaultText, QStringLiteral("*"));
        // The first folder question has no default. The second offers the first run's folder, just
        // as the second extension question offers the first run's answer.
        QCOMPARE(asked[1].defaultText, QString());
        QCOMPARE(asked[2].defaultText, QStringLiteral("txt"));
        QCOMPARE(asked[3].defaultText, data);
        // After both runs, the stored values are the second run's answers.
        QCOMPARE(StoredSetting(SettingKeys::Extension), QStringLiteral("*"));
        QCOMPARE(StoredSetting(SettingKeys::LastFolder), data + "/Other");
        QCOMPARE(ListedPaths(w().fileList()), prefixed(data, {"a.txt", "Other/b.doc"}));
    }

    void cancelledQuestionsStopAndKeepSettings_data()
    {
        QTest::addColumn<QString>("extension");
        QTest::addColumn<QString>("folder");
        QTest::addColumn<int>("questions");
        QTest::addColumn<QString>("storedExtension");
        // An empty extension answer ends the command after one question, and the stored "doc"
        // stays. When the folder question is cancelled, the "txt" typed before it has already been
        // stored.
        QTest::newRow("extension-cancelled-or-empty") << ""
                                                      << "" << 1 << "doc";
        QTest::newRow("folder-cancelled") << "txt"
                                          << "" << 2 << "txt";
    }
    void cancelledQuestionsStopAndKeepSettings()
    {
        QFETCH(QString, extension);
        QFETCH(QString, folder);
        QFETCH(int, questions);
        QFETCH(QString, storedExtension);
        makeTree(data, {"a.txt", "b.doc"});
        SaveSetting(SettingKeys::Extension, "doc");
        SaveSetting(SettingKeys::LastFolder, data);
        QCOMPARE(addAllFilesInFolder(extension, folder), QStringList());
        QCOMPARE(f->dialogs.records().size(), questions);
        QCOMPARE(StoredSetting(SettingKeys::Extension), storedExtension);
        QCOMPARE(StoredSetting(SettingKeys::LastFolder), data);
        // The pointer is back to the default even when the command stops early.
        QCOMPARE(w().pointer(), WindowPort::Pointer::Default);
    }

    // Level 1 holds A1, A2 and A3; A1 and A2 each have one sub-folder. All files of a level come
    // before the next level's.
    void foldersAreAddedLevelByLevel()
    {
        makeTree(
            data, {"A/a.txt", "A/A1/a1.txt", "A/A2/a2.txt", "A/A3/a3.txt", "A/A1/A11/a11.txt", "A/A2/A21/a21.txt"});
        const QString a = data + "/A";
        // Within a level, folders follow their parents and then the order the system lists them in.
        QStringList level1;
        // Folder names start with 'A', which leaves out "a.txt". Their order comes from NameOrder,
        // through listingOrder.
        for (const QString &name : listingOrder(a))
            if (name.startsWith(u'A'))
                level1 << name;
        QStringList expected{"a.txt"};
        for (const QString &name : std::as_const(level1))
            expected << name + u'/' + name.toLower() + ".txt";
        for (const QString &name : std::as_const(level1))
            if (name != u"A3")
                expected << name + u'/' + name + u'1' + u'/' + name.toLower() + "1.txt";
        QCOMPARE(addAllFilesInFolder("txt", a), prefixed(a, expected));
    }

    // Each folder's files, and the sub-folders of each level, come in the order a file manager shows
    // them; the walk stays level by level.
    void filesAndFoldersInFileManagerOrder()
    {
        // The names show the file-manager order: "a" before "A1", and "A2" before "A11". Every
        // top-level file comes first, then each folder's f.txt, then each folder's deeper/g.txt.
        QStringList tree;
        for (const char *name : {"b", "A11", "a", "A2", "A1"})
            tree << QString::fromLatin1(name) + ".txt";
        for (const char *name : {"b", "A11", "a", "A2", "A1"})
            tree << QString::fromLatin1(name) + "/f.txt" << QString::fromLatin1(name) + "/deeper/g.txt";
        makeTree(data, tree);
        QCOMPARE(addAllFilesInFolder("txt", data),
            prefixed(data,
                {"a.txt", "A1.txt", "A2.txt", "A11.txt", "b.txt", "a/f.txt", "A1/f.txt", "A2/f.txt", "A11/f.txt",
                    "b/f.txt", "a/deeper/g.txt", "A1/deeper/g.txt", "A2/deeper/g.txt", "A11/deeper/g.txt",
                    "b/deeper/g.txt"}));
    }

    // A folder that cannot be listed for another reason than permission (here: no file descriptor left)
    // stays in the collection, as one given that is no folder at all does.
    void listingFailuresOtherThanPermissionKeepTheFolder()
    {
        makeTree(data, {"A/a.txt", "A/A1/x.txt"});
        StandInWindow window;
        QStringList gone{data + "/gone/"};
        // A path that names no folder is neither dropped nor expanded.
        AddFolder::GetSubDirectories2016(gone, true, window);
        QCOMPARE(gone, QStringList{data + "/gone/"});

        // The complete walk comes first: a sanitizer that checks a call to the window for the first time
        // needs descriptors of its own, and none are left in the walk below.
        QStringList complete{data + "/"};
        AddFolder::GetSubDirectories2016(complete, true, window);
        // Each folder appears with a trailing slash, the root first, then the walk level by level.
        QCOMPARE(complete, (QStringList{data + "/", data + "/A/", data + "/A/A1/"}));

        QStringList folders{data + "/"};
        rlimit limit{};
        QCOMPARE(::getrlimit(RLIMIT_NOFILE, &limit), 0);
        const rlimit saved = limit;
        // The lowest free descriptor: with the limit set to it, no further file can be opened.
        const int lowest = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
        QVERIFY(lowest >= 0);
        ::close(lowest);
        limit.rlim_cur = rlim_t(lowest);
        QCOMPARE(::setrlimit(RLIMIT_NOFILE, &limit), 0);
        // The walk cannot list the root, so it keeps the root and adds nothing. The limit is
        // restored before any check that could end the test early.
        AddFolder::GetSubDirectories2016(folders, true, window);
        QCOMPARE(::setrlimit(RLIMIT_NOFILE, &saved), 0);
        QCOMPARE(folders, QStringList{data + "/"});
    }

    void writableDotfilesSkipped()
    {
        // Writable dot entries are left out, while a read-only one (mode 0444) is kept. A plain
        // file is kept whatever its mode. ".hidden" is walked: its inside.txt is added and its
        // .writable is not.
        makeTree(
            data, {"plain.txt", "locked.txt", ".writable", ".readonly", ".hidden/inside.txt", ".hidden/.writable"});
        for (const char *name : {"locked.txt", ".readonly"})
            TestFiles::setMode(data + u'/' + QLatin1String(name), 0444);
        QCOMPARE(sorted(addAllFilesInFolder("*", data)),
            sorted(prefixed(data, {"plain.txt", "locked.txt", ".readonly", ".hidden/inside.txt"})));
    }

    // The links are: B/up back to data, B/self to ".", out to a folder outside data, link.txt to a
    // file, and dangling.txt to nothing. Only link.txt is added.
    void linksToFoldersAreNeverWalked()
    {
        makeTree(data, {"a.txt", "B/b.txt"});
        makeTree(dir->path() + "/Outside", {"o.txt"});
        TestFiles::makeLink(data, data + "/B/up");
        TestFiles::makeLink(".", data + "/B/self");
        TestFiles::makeLink(dir->path() + "/Outside", data + "/out");
        TestFiles::makeLink("a.txt", data + "/link.txt");
        TestFiles::makeLink("missing.txt", data + "/dangling.txt");
        // A link to a file is a file; a link to a folder is no folder to walk, so nothing loops.
        QCOMPARE(sorted(addAllFilesInFolder("*", data)), sorted(prefixed(data, {"a.txt", "link.txt", "B/b.txt"})));
    }

    // The chosen folder is itself a link. It is walked, and the paths are reported under the
    // link's name, not the target's.
    void chosenLinkToFolderIsWalked()
    {
        makeTree(data, {"a.txt", "B/b.txt"});
        TestFiles::makeLink(data, dir->path() + "/Chosen");
        const QString chosen = dir->path() + "/Chosen";
        QCOMPARE(addAllFilesInFolder("*", chosen), prefixed(chosen, {"a.txt", "B/b.txt"}));
    }

    // FIFOs at the top, in Sub, and under a dot name, plus a socket, are all left out. The command
    // must finish without waiting on any of them.
    void specialFilesNeverBlock()
    {
        makeTree(data, {"plain.txt", "unreadable.txt", "Sub/"});
        TestFiles::setMode(data + "/unreadable.txt", 0);
        TestFiles::makeFifo(data + "/pipe.txt");
        TestFiles::makeFifo(data + "/.pipe");
        TestFiles::makeFifo(data + "/Sub/pipe.txt");
        makeSocket(data + "/socket.txt");
        // Only regular files are admitted; a file nobody may read is still one.
        QCOMPARE(sorted(addAllFilesInFolder("*", data)), sorted(prefixed(data, {"plain.txt", "unreadable.txt"})));
    }

    // Each row is a folder name's raw bytes, and walked says whether the folder's in.txt and
    // deeper/d.txt are expected. The row names give the character each name holds.
    void folderNamesDecideWhatIsWalked_data()
    {
        QTest::addColumn<QByteArray>("name");
        QTest::addColumn<bool>("walked");
        QTest::newRow("plain/walked") << QByteArray("Plain") << true;
        QTest::newRow("newline/skipped") << QByteArray("a\nb") << false;
        QTest::newRow("code-31/skipped") << QByteArray("a\x1f") << false;
        QTest::newRow("space/walked") << QByteArray("a b") << true;
        QTest::newRow("code-127/skipped") << QByteArray("a\x7f") << false;
        QTest::newRow("code-128/skipped") << QByteArray("a\xc2\x80") << false;
        QTest::newRow("code-159/skipped") << QByteArray("a\xc2\x9f") << false;
        QTest::newRow("code-160/walked") << QByteArray("a\xc2\xa0") << true;
        QTest::newRow("question-mark/skipped") << QByteArray("what?") << false;
        QTest::newRow("not-utf8/skipped") << QByteArray("bad\xff") << false;
        QTest::newRow("replacement-character/skipped") << QByteArray("a\xef\xbf\xbd") << false;
        QTest::newRow("accented/walked") << QByteArray("caf\xc3\xa9") << true;
        QTest::newRow("beyond-bmp/walked") << QByteArray("clef\xf0\x9d\x84\x9e") << true;
        QTest::newRow("star/walked") << QByteArray("a*b") << true;
        QTest::newRow("backslash/walked") << QByteArray("a\\b") << true;
        QTest::newRow("tilde/walked") << QByteArray("~tmp") << true;
        QTest::newRow("dot-name/walked") << QByteArray(".config") << true;
    }
    void folderNamesDecideWhatIsWalked()
    {
        QFETCH(QByteArray, name);
        QFETCH(bool, walked);
        makeTree(data, {"top.txt"});
        // The folder is built with native calls from raw bytes, since some names are not valid
        // UTF-8.
        const QByteArray folder = TestFiles::nativePath(data) + '/' + name;
        makeNativeFolder(folder);
        makeNativeFile(folder + "/in.txt");
        makeNativeFolder(folder + "/deeper");
        makeNativeFile(folder + "/deeper/d.txt");
        // In level order: top.txt first, then in.txt, then deeper/d.txt. A skipped folder adds
        // nothing and reports nothing.
        QStringList expected{data + "/top.txt"};
        if (walked) {
            const QString decoded = data + u'/' + QFile::decodeName(name);
            expected << decoded + "/in.txt" << decoded + "/deeper/d.txt";
        }
        QCOMPARE(addAllFilesInFolder("txt", data), expected);
        QCOMPARE(ErrorReports(f->dialogs), QStringList());
    }

    // Unlike folder names, file names with a newline, a question mark, a star, a backslash or a
    // leading tilde are all added as they are.
    void fileNamesAreKeptAsTheyAre()
    {
        makeTree(data, {});
        for (const QByteArray &name :
            {QByteArray("new\nline.txt"), QByteArray("q?.txt"), QByteArray("st*r.txt"), QByteArray("back\\slash.txt"),
                QByteArray("bad\xff.txt"), QByteArray("~t.txt"), QByteArray("\xc2\x85.txt")})
            makeNativeFile(TestFiles::nativePath(data) + '/' + name);
        // A name that is not UTF-8 has no text that names it, so it cannot be listed.
        QCOMPARE(sorted(addAllFilesInFolder("txt", data)),
            sorted(prefixed(data, {"new\nline.txt", "q?.txt", "st*r.txt", "back\\slash.txt", "\u0085.txt"})));
    }

    // 25 levels of 200-byte folder names add 201 bytes each, about 5025 in all, which passes
    // PATH_MAX (4096 on Linux). Each level holds f.txt and a file with a 204-byte name.
    void pathsBeyondTheSystemLimitAreLeftOut()
    {
        makeTree(data, {});
        const QString name(200, u'd');
        const QString longName = QString(200, u'f') + ".txt";
        QStringList expected;
        QString folder = data;
        bool cut = false;
        // fd moves down one level at a time: the next folder is opened relative to it, and then it
        // is closed.
        int fd = ::open(TestFiles::nativePath(data).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        QVERIFY(fd >= 0);
        // Built by descending with open folders: the system takes no path this long.
        for (int level = 0; level < 25; ++level) {
            for (const QString &file : {QStringLiteral("f.txt"), longName}) {
                const int made
                    = ::openat(fd, TestFiles::nativePath(file).constData(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
                QVERIFY(made >= 0);
                ::close(made);
                const QString path = folder + u'/' + file;
                // PATH_MAX counts the closing NUL, so a path is expected only when its bytes
                // number fewer than PATH_MAX. cut proves at least one file lies beyond the limit.
                if (TestFiles::nativePath(path).size() < PATH_MAX)
                    expected << path;
                else
                    cut = true;
            }
            QCOMPARE(::mkdirat(fd, TestFiles::nativePath(name).constData(), 0755), 0);
            const int next = ::openat(fd, TestFiles::nativePath(name).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            ::close(fd);
            fd = next;
            QVERIFY(fd >= 0);
            folder += u'/' + name;
        }
        ::close(fd);
        QVERIFY(cut);
        const QStringList added = addAllFilesInFolder("txt", data);
        QCOMPARE(sorted(added), sorted(expected));
        // Every path that is added must also be one that can be opened.
        for (const QString &path : added)
            QVERIFY(AddFolder::IsOpenableFile(path));
    }

    // The paths come out with no doubled slash, while the stored folder keeps the slash as it was
    // answered.
    void chosenFolderEndingWithSeparator()
    {
        makeTree(data, {"a.txt", "Sub/c.doc"});
        QCOMPARE(addAllFilesInFolder("*", data + u'/'), prefixed(data, {"a.txt", "Sub/c.doc"}));
        QCOMPARE(StoredSetting(SettingKeys::LastFolder), data + u'/');
    }

    // A second run adds the same files again, with no removal of duplicates.
    void runningTwiceAddsTwice()
    {
        makeTree(data, {"a.txt", "Sub/c.doc"});
        const QStringList once = prefixed(data, {"a.txt", "Sub/c.doc"});
        QCOMPARE(addAllFilesInFolder("*", data), once);
        QCOMPARE(addAllFilesInFolder("*", data), once + once);
    }

    void busyPointerDuringTheWalk()
    {
        makeTree(data, {"a.txt", "Sub/c.doc"});
        std::optional<WindowPort::Pointer> during;
        Qt::CursorShape shape = Qt::ArrowCursor;
        // A zero-delay shot runs only when the walk yields to the event loop, so it records the
        // pointer and cursor shape while the walk is under way.
        QTimer::singleShot(0, &w(), [&] {
            during = w().pointer();
            shape = w().cursor().shape();
        });
        QCOMPARE(addAllFilesInFolder("*", data).size(), 2);
        QCOMPARE(during, std::optional(WindowPort::Pointer::Busy));
        QCOMPARE(shape, Qt::WaitCursor);
        QCOMPARE(w().pointer(), WindowPort::Pointer::Default);
        QCOMPARE(w().cursor().shape(), Qt::ArrowCursor);
    }

    // A pointer that was already Busy stays Busy after the command; the test resets it afterwards.
    void scanInsideABusyCommandLeavesItBusy()
    {
        makeTree(data, {"a.txt"});
        w().setPointer(WindowPort::Pointer::Busy);
        QCOMPARE(addAllFilesInFolder("*", data), prefixed(data, {"a.txt"}));
        QCOMPARE(w().pointer(), WindowPort::Pointer::Busy);
        w().setPointer(WindowPort::Pointer::Default);
    }

    // A chosen folder that does not exist adds nothing and reports nothing, yet it is still stored
    // as the last folder.
    void chosenFolderThatIsGone()
    {
        QCOMPARE(addAllFilesInFolder("*", data + "/gone"), QStringList());
        QCOMPARE(ErrorReports(f->dialogs), QStringList());
        QCOMPARE(w().pointer(), WindowPort::Pointer::Default);
        QCOMPARE(StoredSetting(SettingKeys::LastFolder), data + "/gone");
    }

    // The walk yields to the window many times; a folder deleted at any one of them must leave the rest of
    // the tree complete, add nothing of the deleted folder, and leave the pointer as it was.
    void folderVanishingAtAnyYield()
    {
        // The first run counts the yields of an undisturbed scan. At least 10 are required, so the
        // loop below tries many points.
        const QStringList tree{"a.txt", "A/a.txt", "A/A1/x.txt", "A/A2/y.txt", "B/b.txt", "B/B1/z.txt"};
        makeTree(data, tree);
        int yields = 0;
        QStringList undisturbed;
        {
            const YieldCounter counter;
            undisturbed = addAllFilesInFolder("*", data);
            yields = counter.count();
        }
        QCOMPARE(sorted(undisturbed), sorted(prefixed(data, tree)));
        QVERIFY(yields >= 10);
        QStringList withoutA;
        for (const QString &path : std::as_const(undisturbed))
            if (!path.startsWith(data + "/A/"))
                withoutA << path;

        // For each yield, the list, the dialog records and the tree are rebuilt, and A is deleted
        // at that yield. The result must equal the undisturbed list without A's paths, in the same
        // order.
        for (int at = 1; at <= yields; ++at) {
            w().fileList().clear();
            f->dialogs.clear();
            removeTree(data);
            makeTree(data, tree);
            {
                const YieldCounter counter([&](int count) {
                    if (count == at)
                        removeTree(data + "/A");
                });
                QVERIFY2(addAllFilesInFolder("*", data) == withoutA, qPrintable(QString::number(at)));
            }
            QCOMPARE(w().pointer(), WindowPort::Pointer::Default);
            // A folder that is gone is simply not there: no report.
            QCOMPARE(ErrorReports(f->dialogs), QStringList());
        }
    }

    // The window counts the events it handles, and the walk then reads a folder's status again after its
    // level only when something ran since the first reading. A folder removed at any yield must leave the
    // same collection as with a window that does not count, whose every yield forces the second reading.
    void walkWithCountedEventsMatchesAWalkWithout()
    {
        // walk rebuilds the tree, deletes the named folder at yield removeAt, and returns the
        // collection. A removeAt of 0 never fires, because counting starts at 1.
        const QStringList tree{"A/A1/X/f.txt", "A/A1/Y/g.txt", "A/A2/h.txt", "B/i.txt"};
        const auto walk = [&](WindowPort &window, int removeAt, const QString &removed, int *yields = nullptr) {
            removeTree(data);
            makeTree(data, tree);
            QStringList folders{data + "/"};
            const YieldCounter counter([&](int count) {
                if (count == removeAt)
                    removeTree(data + removed);
            });
            AddFolder::GetSubDirectories2016(folders, true, window);
            if (yields)
                *yields = counter.count();
            return folders;
        };
        QVERIFY(w().eventsHandled().has_value());
        StandInWindow uncounted;
        QVERIFY(!uncounted.eventsHandled().has_value());
        int yields = 0;
        QCOMPARE(walk(w(), 0, QString(), &yields), walk(uncounted, 0, QString()));
        // The counted run's yield count sets the range of deletion points tried for both windows.
        QVERIFY(yields >= 20);
        for (const QString &removed : {QStringLiteral("/A/A1"), QStringLiteral("/A"), QStringLiteral("/A/A1/Y")}) {
            for (int at = 1; at <= yields; ++at)
                QVERIFY2(walk(w(), at, removed) == walk(uncounted, at, removed),
                    qPrintable(removed + QStringLiteral(" at yield %1").arg(at)));
        }
    }

    // Each of the 20 folders holds G/f.txt. Closing the window at yield 3 must leave nothing
    // added, no further yields (yields equals 3), and the default pointer.
    void closingTheWindowStopsTheWalk()
    {
        QStringList tree;
        for (int i = 0; i < 20; ++i)
            tree << QStringLiteral("F%1/G/f.txt").arg(i);
        makeTree(data, tree);
        int closedAt = 0;
        int yields = 0;
        {
            const YieldCounter counter([&](int count) {
                if (count == 3) {
                    closedAt = count;
                    w().close();
                }
            });
            QCOMPARE(addAllFilesInFolder("txt", data), QStringList());
            yields = counter.count();
        }
        QCOMPARE(closedAt, 3);
        QCOMPARE(yields, closedAt);
        QCOMPARE(w().pointer(), WindowPort::Pointer::Default);
    }

    void foldersWithoutPermissionLeftOutSilently_data()
    {
        QTest::addColumn<int>("mode");
        // The rows cover no permission, search without list, and read or read-write without
        // search.
        QTest::newRow("no-permission") << 0000;
        QTest::newRow("search-only/cannot-list") << 0111;
        QTest::newRow("read-only/cannot-search") << 0444;
        QTest::newRow("read-write/cannot-search") << 0666;
    }
    void foldersWithoutPermissionLeftOutSilently()
    {
        QFETCH(int, mode);
        const QStringList open{"top.txt", "A/a.txt", "A/A1/a1.txt", "B/b.txt", "B/B1/b1.txt"};
        // A closed folder with a sub-folder, and a closed folder without one.
        makeTree(data, open + QStringList{"closed/c.txt", "closed/inner/i.txt", "closedLeaf/l.txt"});
        // Lets the unprivileged user reach the temporary folder.
        TestFiles::openToOthers(dir->path());

        QStringList paths;
        QString why;
        // A "read" probe first checks that the unprivileged user can reach files at all. A result
        // of -1, a run as root, or an unreadable file skips the test instead of failing it.
        const int reach = runProbe(dir->path(), {"read", data + "/top.txt"}, &paths, &why);
        if (reach == -1)
            QSKIP(qPrintable(why));
        if (reach == ScanProbe::Privileged)
            QSKIP("the probe still ran as root");
        if (reach == ScanProbe::Unreadable)
            QSKIP("the unprivileged user cannot read files in the temporary folder");
        QCOMPARE(reach, ScanProbe::Done);

        // Modes are changed only after the reach check, and each scan must still end with Done.
        TestFiles::setMode(data + "/closed", mode_t(mode));
        TestFiles::setMode(data + "/closedLeaf", mode_t(mode));
        QCOMPARE(runProbe(dir->path(), {"scan", data, "*.*"}, &paths, &why), ScanProbe::Done);
        QCOMPARE(sorted(paths), sorted(prefixed(data, open)));

        // The folders are dropped from the collection: they are neither listed nor walked.
        QCOMPARE(runProbe(dir->path(), {"walk", data}, &paths, &why), ScanProbe::Done);
        QCOMPARE(sorted(paths),
            sorted(QStringList{data + "/", data + "/A/", data + "/B/", data + "/A/A1/", data + "/B/B1/"}));
    }

    // A chosen folder with mode 0111 can be searched but not listed: the scan adds nothing and the
    // probe still exits with Done.
    void chosenFolderWithoutPermission()
    {
        makeTree(data, {"a.txt", "Sub/b.txt"});
        TestFiles::openToOthers(dir->path());
        QStringList paths;
        QString why;
        const int reach = runProbe(dir->path(), {"read", data + "/a.txt"}, &paths, &why);
        if (reach == -1)
            QSKIP(qPrintable(why));
        if (reach != ScanProbe::Done)
            QSKIP("the unprivileged user cannot read files in the temporary folder");
        TestFiles::setMode(data, 0111);
        QCOMPARE(runProbe(dir->path(), {"scan", data, "*.*"}, &paths, &why), ScanProbe::Done);
        QCOMPARE(paths, QStringList());
    }

    void unsafeCharacters_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("unsafe");
        // An empty name is not unsafe. A lone high surrogate is unsafe, while a full surrogate
        // pair is not.
        QTest::newRow("empty") << QString() << false;
        QTest::newRow("code-31") << QStringLiteral("a\x1f") << true;
        QTest::newRow("code-32") << QStringLiteral("a b") << false;
        QTest::newRow("code-126") << QStringLiteral("a~") << false;
        QTest::newRow("code-127") << QStringLiteral("a\x7f") << true;
        QTest::newRow("code-159") << QString(QChar(0x9f)) << true;
        QTest::newRow("code-160") << QString(QChar(0xa0)) << false;
        QTest::newRow("question-mark") << QStringLiteral("?") << true;
        QTest::newRow("replacement-character") << QString(QChar::ReplacementCharacter) << true;
        QTest::newRow("lone-surrogate") << QString(QChar(0xd834)) + u'x' << true;
        QTest::newRow("surrogate-pair") << QStringLiteral("\U0001D11E") << false;
    }
    void unsafeCharacters()
    {
        QFETCH(QString, name);
        QFETCH(bool, unsafe);
        QCOMPARE(AddFolder::HasUnsafeCharacters(name), unsafe);
    }
};

// QTEST_MAIN supplies main and the application object. The .moc include that follows is needed
// because the Q_OBJECT class is defined in this .cpp file.
QTEST_MAIN(TestAddFolder)
#include "tst_AddFolder.moc"
