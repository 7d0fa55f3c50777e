/*
 * Runs the built program as a separate process through VelmoraProcess and checks, for each
 * command-line feature, the exit status, the lines on standard output, the text on standard error,
 * the files left in temporary folders and the journals in the process's state folder. The helpers
 * in the anonymous namespace find the journal a run left, replace journal lines, write rules
 * files, presets and scripted editors, and run system tools such as mount. An --undo reads the
 * journal the previous run left in the same VelmoraProcess's state folder, so a test that undoes
 * or counts journals makes its own VelmoraProcess instead of sharing the member. Tests that need
 * root, a small mounted file system, bindfs or a pseudo-terminal skip when these are not
 * available. Tests that signal the program start it with start() and watch the journal, inotify
 * events or a FIFO to send the signal at a known step.
 */
#include "VelmoraProcess.h"

#include "engine/OperationCatalogue.h"
#include "engine/RunJournal.h"
#include "platform/Trash.h"
#include "rules/RuleSet.h"
#include "testsupport/TestFiles.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <csignal>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

// The journal a run of the program just left: the one newer than all of `before`.
QString NewJournal(const VelmoraProcess &velmora, const QStringList &before = QStringList())
{
    // Journals sit in a "velmora" folder under the state folder this process was given.
    const QString folder = velmora.stateFolder() + u"/velmora"_s;
    QStringList names = QDir(folder).entryList({u"run-*.journal"_s}, QDir::Files);
    // `before` holds full paths and the listing holds bare names, so each old path is cut to its
    // file name before it is removed.
    for (const QString &old : before)
        names.removeAll(QFileInfo(old).fileName());
    // One name left is the new journal; none or several give an empty string, so a caller's
    // isEmpty check fails both when the run left no journal and when it cannot tell which one is
    // new. For example, with `before` holding the first run's journal and two journals present,
    // one name is left.
    return names.size() == 1 ? folder + u'/' + names.first() : QString();
}

QStringList Journals(const VelmoraProcess &velmora)
{
    // Same folder as NewJournal, but the pattern run-* also takes files of that stem with any
    // other ending, so a journal renamed to another ending would still be counted.
    const QString folder = velmora.stateFolder() + u"/velmora"_s;
    QStringList paths;
    for (const QString &name : QDir(folder).entryList({u"run-*"_s}, QDir::Files))
        paths << folder + u'/' + name;
    return paths;
}

// Runs a system tool (mount, umount); false with its message in *why when it fails.
bool Run(const QString &program, const QStringList &arguments, QString *why = nullptr)
{
    QProcess process;
    process.start(program, arguments);
    // The tool counts as run only when it ended normally with status 0 within 30 seconds; a
    // timeout, a crash and a nonzero status are all failures.
    if (process.waitForFinished(30'000) && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0)
        return true;
    // With nullptr the failure is only returned; with a string, the tool's name and its trimmed
    // standard error go there for a QSKIP or QVERIFY2 message.
    if (why)
        *why = program + u": "_s + QString::fromLocal8Bit(process.readAllStandardError()).trimmed();
    return false;
}

// The journal's lines with the one at `index` (of the lines after "begin") replaced.
QByteArray WithRecord(const QByteArray &journal, qsizetype index, const QByteArray &line)
{
    // Splitting on '\n' and joining with '\n' gives back the same bytes apart from the line
    // replaced, a trailing newline included, since it becomes an empty last element and comes
    // back.
    QList<QByteArray> lines = journal.split('\n');
    // The first line that is exactly "begin" marks where the records start; the journal given must
    // hold one and a record at `index` after it.
    const qsizetype begin = lines.indexOf("begin");
    // Index 0 is the line right after "begin": with "begin" at position 4 of the list, index 1
    // replaces position 6.
    lines[begin + 1 + index] = line;
    return lines.join('\n');
}

// A rules file of version 1 with the given steps (each a JSON object).
QByteArray RulesFile(const QByteArrayList &steps)
{
    // Steps go in as given, comma separated; an empty list gives "steps": [], a rule set that
    // changes nothing, which the tests use as a preset that must lose to a file.
    return "{\"version\": 1, \"steps\": [" + steps.join(", ") + "]}\n";
}

// "draft" becomes "_" in the whole name, then "x-" goes before the stem: "a draft.txt" gives "x-a _.txt".
QByteArray TidyRules()
{
    return RulesFile({"{\"kind\": \"operation\", \"key\": \"replace-text\", \"text\": \"draft\", \"with\": \"_\"}",
        "{\"kind\": \"insert\", \"text\": \"x-\"}"});
}

QString WritePreset(const VelmoraProcess &velmora, const QString &name, const QByteArray &content)
{
    // A preset is NAME.json under the config folder's velmora/rules; the written path is returned
    // so a test can read the file back and see it untouched.
    return TestFiles::write(velmora.configFolder() + u"/velmora/rules/"_s + name + u".json"_s, content);
}

// A scripted editor: a shell script that acts on the file it is given last, "$last".
QString WriteEditor(const QString &path, const QByteArray &body)
{
    // "for last; do :; done" loops over the script's arguments and leaves the last one in $last,
    // so whatever arguments the editor command puts first, the body acts on the file given at the
    // end.
    TestFiles::write(path, "#!/bin/sh\nfor last; do :; done\n" + body + "\n");
    // Mode 0755 lets the program start the script by its path, as it would start any editor.
    TestFiles::setMode(path, 0755);
    return path;
}

// The files of a folder as "name:content", by name.
QStringList Contents(const QString &folder)
{
    QStringList files;
    // Each name is paired with its content read as UTF-8, so one comparison checks both the names
    // and which content ended up under which name.
    for (const QString &name : TestFiles::names(folder))
        files << name + u':' + QString::fromUtf8(TestFiles::read(folder + u'/' + name));
    return files;
}

// Waits for a file to appear while the process runs.
bool WaitForFile(const QString &path, const QProcess &process)
{
    QDeadlineTimer deadline(30'000);
    // Polled every 10 ms for up to 30 seconds, and given up early once the process is no longer
    // running.
    while (!QFileInfo::exists(path) && process.state() == QProcess::Running && !deadline.hasExpired())
        QThread::msleep(10);
    // Checked once more after the loop, so a file made just before the process ended still counts.
    return QFileInfo::exists(path);
}

} // namespace

// Test functions that do not depend on earlier journals use the `velmora` member; those that undo,
// count journals, change variables or set folders make a VelmoraProcess of their own, so no other
// test's run can be the one they undo.
class TestCommandLine : public QObject {
    Q_OBJECT

    VelmoraProcess velmora;

private slots:
    void applyEachOperation_data();
    void applyEachOperation();
    void optionsAnywhere_data();
    void optionsAnywhere();
    void failuresAndExitStatus();
    void neverReplacesInRenameMode();
    void hiddenFilePassedOver();
    void copyTo();
    void copyOntoItselfIsUnchanged();
    void copyOverAFileFromTheWorkingFolder();
    void copyOverAFileNoTrashCanTake();
    void folders_data();
    void folders();
    void dryRunChangesNothing();
    void undo();
    void undoOfABrokenJournal_data();
    void undoOfABrokenJournal();
    void undoAfterAFullDisk();
    void undoWhereTheJournalCannotBeMarked();
    void undoWhenNothingCanBeRestored();
    void undoOfACopyWithoutItsOutcome();
    void undoLeavesWhatTheRunDidNotRename_data();
    void undoLeavesWhatTheRunDidNotRename();
    void usageErrors_data();
    void usageErrors();
    void nameNotUtf8();
    void scannedNameNotUtf8();
    void pathBeyondTheSystemLimit();
    void workingFolderBeyondTheSystemLimit();
    void dotDotAfterALink_data();
    void dotDotAfterALink();
    void helpVersionAndList();
    void signalStopsTheRun_data();
    void signalStopsTheRun();
    void signalStopsTheReading();
    void signalStopsTheUndo();
    void rulesFromFileOrPreset_data();
    void rulesFromFileOrPreset();
    void rulesDryRun();
    void rulesCopyTo();
    void rulesFailureUndoAndJournal();
    void inlineSteps();
    void listSteps();
    void rulesUsageErrors_data();
    void rulesUsageErrors();
    void listRules();
    void showData();
    void templateRules();
    void onConflict_data();
    void onConflict();
    void applyShiftChain();
    void edit_data();
    void edit();
    void editThenUndo();
    void editSwapsTwoNames();
    void editKeepsAnInvisibleFirstCharacter();
    void editSignalWhileEditorRuns_data();
    void editSignalWhileEditorRuns();
    void editAsksOnATerminal_data();
    void editAsksOnATerminal();
    void numbersFollowTheListPastAFileNotListed();
};

// Each row: the operation key, the answer options it takes, a file's name, and the name expected
// after --apply.
void TestCommandLine::applyEachOperation_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QStringList>("answers");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("newName");

    QTest::newRow("remove-spaces") << u"remove-spaces"_s << QStringList() << u"a b1 c.txt"_s << u"ab1c.txt"_s;
    QTest::newRow("replace-spaces") << u"replace-spaces"_s << QStringList{u"--with"_s, u"_"_s} << u"a b1 c.txt"_s
                                    << u"a_b1_c.txt"_s;
    QTest::newRow("remove-text") << u"remove-text"_s << QStringList{u"--text"_s, u"b1"_s} << u"a b1 c.txt"_s
                                 << u"a  c.txt"_s;
    QTest::newRow("remove-text/ignore-case")
        << u"remove-text"_s << QStringList{u"--text"_s, u"B1"_s, u"--ignore-case"_s} << u"a b1 c.txt"_s
        << u"a  c.txt"_s;
    // Without --ignore-case "B1" does not match "b1", so the name stays and no output line is
    // expected.
    QTest::newRow("remove-text/match-case")
        << u"remove-text"_s << QStringList{u"--text"_s, u"B1"_s} << u"a b1 c.txt"_s << u"a b1 c.txt"_s;
    QTest::newRow("replace-text") << u"replace-text"_s << QStringList{u"--text"_s, u"b1"_s, u"--with"_s, u"X"_s}
                                  << u"a b1 c.txt"_s << u"a X c.txt"_s;
    QTest::newRow("single-spaces") << u"single-spaces"_s << QStringList() << u"a  b   c.txt"_s << u"a b c.txt"_s;
    // Letters go from the extension too, so "ab12.txt" keeps only "12" and the dot: "12.".
    QTest::newRow("remove-letters") << u"remove-letters"_s << QStringList() << u"ab12.txt"_s << u"12."_s;
    // Each letter becomes "z", extension included: "ab" gives "zz" and "txt" gives "zzz".
    QTest::newRow("replace-letters") << u"replace-letters"_s << QStringList{u"--with"_s, u"z"_s} << u"ab12.txt"_s
                                     << u"zz12.zzz"_s;
    QTest::newRow("remove-digits") << u"remove-digits"_s << QStringList() << u"ab12.txt"_s << u"ab.txt"_s;
    QTest::newRow("replace-digits") << u"replace-digits"_s << QStringList{u"--with"_s, u"#"_s} << u"ab12.txt"_s
                                    << u"ab##.txt"_s;
    // Only "-" and "." survive: "ab-12.txt" gives "-.".
    QTest::newRow("remove-alphanumerics") << u"remove-alphanumerics"_s << QStringList() << u"ab-12.txt"_s << u"-."_s;
    QTest::newRow("replace-alphanumerics")
        << u"replace-alphanumerics"_s << QStringList{u"--with"_s, u"_"_s} << u"ab-12.txt"_s << u"__-__.___"_s;
    // The dot is not alphanumeric either, so the extension joins the stem: "ab12txt".
    QTest::newRow("remove-non-alphanumerics")
        << u"remove-non-alphanumerics"_s << QStringList() << u"ab-12.txt"_s << u"ab12txt"_s;
    QTest::newRow("replace-non-alphanumerics")
        << u"replace-non-alphanumerics"_s << QStringList{u"--with"_s, u"_"_s} << u"ab-12.txt"_s << u"ab_12_txt"_s;
    // Everything after the first "-" goes: "a-b-c" keeps "a-".
    QTest::newRow("remove-after-text") << u"remove-after-text"_s << QStringList{u"--text"_s, u"-"_s} << u"a-b-c"_s
                                       << u"a-"_s;
    QTest::newRow("replace-after-text") << u"replace-after-text"_s
                                        << QStringList{u"--text"_s, u"-"_s, u"--with"_s, u"X"_s} << u"a-b-c"_s
                                        << u"a-X"_s;
    // Everything before the first "-" goes: "a-b-c" gives "-b-c".
    QTest::newRow("remove-before-text") << u"remove-before-text"_s << QStringList{u"--text"_s, u"-"_s} << u"a-b-c"_s
                                        << u"-b-c"_s;
    QTest::newRow("replace-before-text") << u"replace-before-text"_s
                                         << QStringList{u"--text"_s, u"-"_s, u"--with"_s, u"X"_s} << u"a-b-c"_s
                                         << u"X-b-c"_s;
    QTest::newRow("remove-first") << u"remove-first"_s << QStringList{u"--count"_s, u"2"_s} << u"abcdef"_s << u"cdef"_s;
    // 2.5 reads as a number and is rounded half to even, to 2, so two characters go as in the row
    // above.
    QTest::newRow("remove-first/half-to-even")
        << u"remove-first"_s << QStringList{u"--count"_s, u"2.5"_s} << u"abcdef"_s << u"cdef"_s;
    QTest::newRow("remove-last") << u"remove-last"_s << QStringList{u"--count"_s, u"2"_s} << u"abcdef"_s << u"abcd"_s;
    // Only the first two characters stay: "abcdef" gives "ab".
    QTest::newRow("remove-after-position")
        << u"remove-after-position"_s << QStringList{u"--count"_s, u"2"_s} << u"abcdef"_s << u"ab"_s;
    // The first two characters go: "abcdef" gives "cdef".
    QTest::newRow("remove-before-position")
        << u"remove-before-position"_s << QStringList{u"--count"_s, u"2"_s} << u"abcdef"_s << u"cdef"_s;
    QTest::newRow("remove-leading-spaces")
        << u"remove-leading-spaces"_s << QStringList() << u"  ab.txt"_s << u"ab.txt"_s;
    QTest::newRow("remove-trailing-spaces")
        << u"remove-trailing-spaces"_s << QStringList() << u"ab.txt  "_s << u"ab.txt"_s;
}

void TestCommandLine::applyEachOperation()
{
    QFETCH(QString, key);
    QFETCH(QStringList, answers);
    QFETCH(QString, name);
    QFETCH(QString, newName);

    QTemporaryDir folder;
    const QString path = TestFiles::write(folder.path() + u'/' + name, "content");
    // The answers go between the key and the path, as a user would type them.
    const auto result = velmora.run(QStringList{u"--apply"_s, key} + answers + QStringList{path});
    QCOMPARE(result.exitCode, 0);
    // Exactly one name in the folder: the file was renamed, not copied, and nothing else was made.
    QCOMPARE(TestFiles::names(folder.path()), QStringList{newName});
    // The content is unchanged under the new name.
    QCOMPARE(TestFiles::read(folder.path() + u'/' + newName), QByteArray("content"));
    // Only a file whose name changed gets a line.
    const QStringList expected
        = newName == name ? QStringList() : QStringList{path + u" -> "_s + folder.path() + u'/' + newName};
    QCOMPARE(result.outLines(), expected);
}

void TestCommandLine::optionsAnywhere_data()
{
    QTest::addColumn<QStringList>("arguments"); // "@" stands for the file's path
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QString>("newName");

    QTest::newRow("options-first") << QStringList{u"--apply"_s, u"remove-spaces"_s, u"@"_s} << u"a b"_s << u"ab"_s;
    QTest::newRow("options-after-path") << QStringList{u"@"_s, u"--apply"_s, u"remove-spaces"_s} << u"a b"_s << u"ab"_s;
    QTest::newRow("equals-form") << QStringList{u"--apply=replace-spaces"_s, u"--with=+"_s, u"@"_s} << u"a b"_s
                                 << u"a+b"_s;
    // The file itself is named "--apply x": after "--" it is a path, and removing the space gives
    // "--applyx".
    QTest::newRow("double-dash-ends-options")
        << QStringList{u"--apply"_s, u"remove-spaces"_s, u"--"_s, u"@"_s} << u"--apply x"_s << u"--applyx"_s;
    // "--" right after --with is its value, not the end of the options, so each space becomes
    // "--".
    QTest::newRow("answer-looks-like-option")
        << QStringList{u"--apply"_s, u"replace-spaces"_s, u"--with"_s, u"--"_s, u"@"_s} << u"a b"_s << u"a--b"_s;
}

void TestCommandLine::optionsAnywhere()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, fileName);
    QFETCH(QString, newName);

    QTemporaryDir folder;
    TestFiles::write(folder.path() + u'/' + fileName);
    // The path is given relative to the working folder, as a user types it.
    arguments.replace(arguments.indexOf(u"@"_s), fileName);
    // The folder is the run's working folder, so the bare name resolves there.
    const auto result = velmora.run(arguments, folder.path());
    QCOMPARE(result.exitCode, 0);
    QCOMPARE(TestFiles::names(folder.path()), QStringList{newName});
}

void TestCommandLine::failuresAndExitStatus()
{
    QTemporaryDir folder;
    const QString spaced = TestFiles::write(folder.path() + u"/a b.txt"_s);
    const QString letters = TestFiles::write(folder.path() + u"/abc"_s);
    const QString digits = TestFiles::write(folder.path() + u"/1 2.txt"_s);

    // Under remove-letters "a b.txt" keeps " .", "1 2.txt" keeps "1 2.", and "abc" would keep
    // nothing.
    const auto result = velmora.run({u"--apply"_s, u"remove-letters"_s, spaced, letters, digits});
    // 'abc' has nothing left: the window's own report, and the others are still handled.
    QCOMPARE(result.exitCode, 1);
    QVERIFY2(result.err.contains(u"Cannot shorten "_s + letters), qPrintable(result.err));
    // "abc" kept its name while the other two were renamed.
    QCOMPARE(TestFiles::names(folder.path()), (QStringList{u" ."_s, u"1 2."_s, u"abc"_s}));
    QCOMPARE(result.outLines(),
        (QStringList{spaced + u" -> "_s + folder.path() + u"/ ."_s, digits + u" -> "_s + folder.path() + u"/1 2."_s}));
    // Standard error holds a summary besides the failure line.
    QVERIFY2(!result.err.trimmed().isEmpty(), "a summary line");

    // A number that reads but fails every file, as the window's run fails them.
    const auto negative = velmora.run({u"--apply"_s, u"remove-first"_s, u"--count"_s, u"-1"_s, letters});
    QCOMPARE(negative.exitCode, 1);
    QVERIFY2(negative.err.contains(u"Cannot shorten "_s + letters), qPrintable(negative.err));
    // Nothing changed since the first run.
    QCOMPARE(TestFiles::names(folder.path()), (QStringList{u" ."_s, u"1 2."_s, u"abc"_s}));
}

void TestCommandLine::neverReplacesInRenameMode()
{
    QTemporaryDir folder;
    const QString first = TestFiles::write(folder.path() + u"/a b"_s, "first");
    const QString second = TestFiles::write(folder.path() + u"/a  b"_s, "second");

    // "a b" and "a  b" both become "ab" under remove-spaces.
    const auto result = velmora.run({u"--apply"_s, u"remove-spaces"_s, first, second});
    // Exit 1: at least one file was passed over for the conflict.
    QCOMPARE(result.exitCode, 1);
    // Whichever the apply passes over for the conflict, no file takes the place of another.
    QCOMPARE(TestFiles::read(second), QByteArray("second"));
    // "second" must still be in place, while "first" is either still in place or at "ab", but in
    // both cases with its own content.
    QCOMPARE(TestFiles::read(QFileInfo::exists(first) ? first : folder.path() + u"/ab"_s), QByteArray("first"));
    // The file passed over is named on standard error.
    QVERIFY2(result.err.contains(second), qPrintable(result.err));
    // An output line can only be the move of "first" to "ab"; no line at all is accepted too.
    for (const QString &line : result.outLines())
        QCOMPARE(line, first + u" -> "_s + folder.path() + u"/ab"_s);
}

void TestCommandLine::hiddenFilePassedOver()
{
    QTemporaryDir folder;
    // A name beginning with "." is hidden.
    const QString hidden = TestFiles::write(folder.path() + u"/.a b"_s);
    const QString plain = TestFiles::write(folder.path() + u"/c d"_s);

    // Passed over by the run's rules, without a complaint: that is no failure.
    const auto result = velmora.run({u"--apply"_s, u"remove-spaces"_s, hidden, plain});
    QCOMPARE(result.exitCode, 0);
    // The hidden file keeps its space; the other loses it.
    QCOMPARE(TestFiles::names(folder.path()), (QStringList{u".a b"_s, u"cd"_s}));
    QCOMPARE(result.outLines(), QStringList{plain + u" -> "_s + folder.path() + u"/cd"_s});
    // The summary counts the hidden file as passed over, apart from renamed and failed.
    QVERIFY2(result.err.contains(u"1 file renamed, 1 passed over, 0 failed"_s), qPrintable(result.err));
}

void TestCommandLine::copyTo()
{
    QTemporaryDir folder;
    QTemporaryDir output;
    const QString source = TestFiles::write(folder.path() + u"/a b.txt"_s, "new");
    // The output folder already holds the new name, with other content.
    TestFiles::write(output.path() + u"/ab.txt"_s, "old");

    // --copy-to comes before --apply: options may come in any order.
    const auto result = velmora.run({u"--copy-to"_s, output.path(), u"--apply"_s, u"remove-spaces"_s, source});
    QCOMPARE(result.exitCode, 0);
    // The source keeps its name: a copy leaves it where it was.
    QCOMPARE(TestFiles::names(folder.path()), QStringList{u"a b.txt"_s});
    // The old "ab.txt" was replaced by the copy.
    QCOMPARE(TestFiles::read(output.path() + u"/ab.txt"_s), QByteArray("new"));
    // The output line names the copy's path in the output folder.
    QCOMPARE(result.outLines(), QStringList{source + u" -> "_s + output.path() + u"/ab.txt"_s});
}

void TestCommandLine::copyOntoItselfIsUnchanged()
{
    QTemporaryDir folder;
    const QString file = TestFiles::write(folder.path() + u"/ab.txt"_s, "mine");

    // The new name is the old one, in the file's own folder: the dry run and the run agree on "unchanged".
    const auto dry
        = velmora.run({u"--dry-run"_s, u"--copy-to"_s, folder.path(), u"--apply"_s, u"remove-spaces"_s, file});
    // The dry run's line ends its fields with "unchanged".
    QVERIFY2(dry.out.contains(u"\tunchanged"_s), qPrintable(dry.out));
    const auto result = velmora.run({u"--copy-to"_s, folder.path(), u"--apply"_s, u"remove-spaces"_s, file});
    QCOMPARE(result.exitCode, 0);
    // The summary counts the file as unchanged, not as copied.
    QVERIFY2(result.err.contains(u"0 files copied, 1 unchanged, 0 failed"_s), qPrintable(result.err));
    QCOMPARE(TestFiles::names(folder.path()), QStringList{u"ab.txt"_s});
    // The file was neither copied over itself nor emptied.
    QCOMPARE(TestFiles::read(file), QByteArray("mine"));
}

// A copy over an existing file, run from the sources' folder with relative paths, for a user whose data
// folder does not exist yet: the replaced file goes to a trash made for it, never into the working folder,
// and undo brings it back.
void TestCommandLine::copyOverAFileFromTheWorkingFolder()
{
    // A local process, since setDataFolder changes where this one keeps its trash.
    VelmoraProcess velmora;
    QTemporaryDir root;
    // Neither the data folder nor its parent exists yet, so the run must make the trash under
    // them.
    const QString data = root.path() + u"/no such folder/share"_s;
    velmora.setDataFolder(data);
    const QString work = root.path() + u"/w"_s;
    TestFiles::write(work + u"/a b.txt"_s, "NEW");
    const QString replaced = TestFiles::write(root.path() + u"/o/ab.txt"_s, "OLD");

    // "../o" and "a b.txt" are both relative to `work`.
    const auto result = velmora.run({u"--apply"_s, u"remove-spaces"_s, u"--copy-to"_s, u"../o"_s, u"a b.txt"_s}, work);
    QCOMPARE(result.exitCode, 0);
    // Only the source is left in the working folder: no trash or temporary file was made there.
    QCOMPARE(TestFiles::names(work), QStringList{u"a b.txt"_s});
    QCOMPARE(TestFiles::read(replaced), QByteArray("NEW"));
    // The replaced file is kept under its own name in the trash made under the data folder.
    QCOMPARE(TestFiles::read(data + u"/Trash/files/ab.txt"_s), QByteArray("OLD"));

    // Undo from the same working folder.
    const auto undone = velmora.run({u"--undo"_s}, work);
    QVERIFY2(undone.err.contains(u"1 file restored"_s), qPrintable(undone.err));
    QCOMPARE(undone.exitCode, 0);
    QCOMPARE(TestFiles::read(replaced), QByteArray("OLD"));
    QCOMPARE(TestFiles::names(work), QStringList{u"a b.txt"_s});
    // The restored file left the trash.
    QCOMPARE(TestFiles::names(data + u"/Trash/files"_s), QStringList());
}

// The output folder is on a volume where no trash can be made, the home trash on another: the copy replaces
// the file all the same, and both the run and its undo say that the file cannot come back.
void TestCommandLine::copyOverAFileNoTrashCanTake()
{
    // Mounting needs an effective user id of 0.
    if (::geteuid() != 0)
        QSKIP("needs root to mount a file system");
    QTemporaryDir root;
    const QString volume = root.path() + u"/volume"_s;
    QVERIFY(QDir().mkpath(volume));
    QProcess mount;
    // A 1 MiB tmpfs is a file system of its own, so the output folder is on another device than
    // the home trash.
    mount.start(u"mount"_s, {u"-t"_s, u"tmpfs"_s, u"-o"_s, u"size=1m"_s, u"tmpfs"_s, volume});
    if (!mount.waitForFinished(10000) || mount.exitStatus() != QProcess::NormalExit || mount.exitCode() != 0)
        QSKIP("cannot mount a file system here");
    // Declared after `root`, the guard is destroyed first, so the volume is unmounted before
    // QTemporaryDir removes its folder, on every way out of the test.
    const auto unmount = qScopeGuard([volume] { QProcess::execute(u"umount"_s, {volume}); });
    // Root may write the volume's top folder, so its trash is made impossible: a file has the trash's name.
    TestFiles::write(volume + u"/.Trash-"_s + QString::number(::getuid()), "not a folder");
    const QString source = TestFiles::write(root.path() + u"/w/a b.txt"_s, "NEW");
    // The file the copy will replace, on the mounted volume.
    const QString replaced = TestFiles::write(volume + u"/o/ab.txt"_s, "OLD");

    const auto result = velmora.run({u"--apply"_s, u"remove-spaces"_s, u"--copy-to"_s, volume + u"/o"_s, source});
    QCOMPARE(result.exitCode, 0);
    QCOMPARE(TestFiles::read(replaced), QByteArray("NEW"));
    // The copy is reported as usual on standard output.
    QCOMPARE(result.outLines(), QStringList{source + u" -> "_s + replaced});
    // The warning comes first, before the summary, and its reason follows the opening parenthesis.
    QVERIFY2(result.err.startsWith(u"velmora: "_s + replaced
                 + u": no trash could take the replaced file, so undo cannot bring it back ("_s),
        qPrintable(result.err));
    // The summary counts the copy as done, with no failure.
    QVERIFY2(result.err.endsWith(u"velmora: 1 file copied, 0 failed\n"_s), qPrintable(result.err));

    const auto undone = velmora.run({u"--undo"_s});
    QVERIFY2(undone.err.contains(u"/o/ab.txt: the file it replaced was not kept (no trash could take it"_s),
        qPrintable(undone.err));
    // The undo does not send the user to a trash the file never went to.
    QVERIFY2(!undone.err.contains(u"may be in the trash"_s), qPrintable(undone.err));
    QVERIFY2(undone.err.contains(u"1 file restored, 1 not restored"_s), qPrintable(undone.err));
    // Status 1 because one step could not be restored.
    QCOMPARE(undone.exitCode, 1);
    // The undo removed the copy, and the old file is gone, so the folder is empty.
    QCOMPARE(TestFiles::names(volume + u"/o"_s), QStringList());
}

void TestCommandLine::folders_data()
{
    QTest::addColumn<QStringList>("extension");
    QTest::addColumn<QStringList>("after");

    // As a dropped folder: every admitted file of the tree; "~" names and folders themselves stay.
    QTest::newRow("every-file") << QStringList()
                                << QStringList{u"a.doc"_s, u"b.txt"_s, u"sub"_s, u"sub/c.txt"_s, u"~d e.txt"_s};
    // With --extension txt, "a .doc" keeps its space and only the two .txt files are renamed.
    QTest::newRow("one-extension") << QStringList{u"--extension"_s, u"txt"_s}
                                   << QStringList{u"a .doc"_s, u"b.txt"_s, u"sub"_s, u"sub/c.txt"_s, u"~d e.txt"_s};
}

void TestCommandLine::folders()
{
    QFETCH(QStringList, extension);
    QFETCH(QStringList, after);

    QTemporaryDir folder;
    TestFiles::write(folder.path() + u"/a .doc"_s);
    TestFiles::write(folder.path() + u"/b .txt"_s);
    TestFiles::write(folder.path() + u"/sub/c .txt"_s);
    TestFiles::write(folder.path() + u"/~d e.txt"_s);

    // The extension options come after the folder; their place does not matter.
    const auto result = velmora.run(QStringList{u"--apply"_s, u"remove-spaces"_s, folder.path()} + extension);
    QCOMPARE(result.exitCode, 0);
    // treePaths lists folders and files below the folder, relative to it.
    QCOMPARE(TestFiles::treePaths(folder.path()), after);
}

void TestCommandLine::dryRunChangesNothing()
{
    const VelmoraProcess velmora; // no journal of an earlier run
    QTemporaryDir folder;
    const QString first = TestFiles::write(folder.path() + u"/a b"_s);
    const QString second = TestFiles::write(folder.path() + u"/a  b"_s);
    const QString letters = TestFiles::write(folder.path() + u"/abc"_s);
    const auto before = TestFiles::snapshot(folder.path());

    // "a b" and "a  b" both want "ab"; "abc" has no space and would not change.
    const auto result = velmora.run({u"--dry-run"_s, u"--apply"_s, u"remove-spaces"_s, first, second, letters});
    QCOMPARE(TestFiles::snapshot(folder.path()), before);
    // A dry run exits 0 even with conflicts in its plan.
    QCOMPARE(result.exitCode, 0);
    // One line per entry: current name, new name, what would happen; the two entries that meet at one
    // name are both marked.
    const QStringList lines = result.outLines();
    QVERIFY2(lines.size() >= 3, qPrintable(result.out));
    // The first line that begins with the path and a tab, or an empty string; the fields are
    // separated by tabs.
    const auto lineOf = [&](const QString &path) {
        for (const QString &line : lines) {
            if (line.startsWith(path + u'\t'))
                return line;
        }
        return QString();
    };
    // The new name is the second field, between tabs.
    QVERIFY2(lineOf(first).contains(u"\tab\t"_s), qPrintable(result.out));
    QVERIFY2(lineOf(second).contains(u"\tab\t"_s), qPrintable(result.out));
    QVERIFY2(lineOf(first).contains(u"conflict"_s, Qt::CaseInsensitive), qPrintable(result.out));
    QVERIFY2(lineOf(second).contains(u"conflict"_s, Qt::CaseInsensitive), qPrintable(result.out));
    // Even the entry that would not change gets its line.
    QVERIFY2(!lineOf(letters).isEmpty(), qPrintable(result.out));
    // Nothing happened, so there is nothing to undo.
    QCOMPARE(TestFiles::treePaths(velmora.stateFolder()).filter(u".journal"_s), QStringList());
}

void TestCommandLine::undo()
{
    const VelmoraProcess velmora; // no journal of an earlier run
    QTemporaryDir folder;
    const QString first = TestFiles::write(folder.path() + u"/a b.txt"_s, "1");
    const QString second = TestFiles::write(folder.path() + u"/c d.txt"_s, "2");
    const auto before = TestFiles::snapshot(folder.path());

    // Both files are renamed before the undo.
    QCOMPARE(velmora.run({u"--apply"_s, u"remove-spaces"_s, first, second}).exitCode, 0);
    QCOMPARE(TestFiles::names(folder.path()), (QStringList{u"ab.txt"_s, u"cd.txt"_s}));

    const auto undone = velmora.run({u"--undo"_s});
    QCOMPARE(undone.exitCode, 0);
    // snapshot compares the whole folder, names and contents.
    QCOMPARE(TestFiles::snapshot(folder.path()), before);

    // That run is undone; nothing older is left to undo.
    const auto again = velmora.run({u"--undo"_s});
    // No run left: status 1 with a message, and the files stay as they are.
    QCOMPARE(again.exitCode, 1);
    QVERIFY(!again.err.isEmpty());
    QCOMPARE(TestFiles::snapshot(folder.path()), before);
}

// A journal that is empty (as a full disk leaves it) or damaged: what could be undone is, what could not is
// said, the status is 1, and a journal that held nothing to undo is set aside, so the next undo goes to
// the run before it. A last record cut off is what a stopped run leaves: no problem.
void TestCommandLine::undoOfABrokenJournal_data()
{
    // Each row: what is done to the second run's journal, the undo's exit status, its exact lines
    // of standard error, and the names then left in the second run's folder.
    QTest::addColumn<QString>("damage");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QStringList>("told"); // lines of standard error ("@" stands for the journal)
    QTest::addColumn<QStringList>("after"); // the second run's files after the undo

    QTest::newRow("emptied") << u"empty"_s << 1
                             << QStringList{u"velmora: The journal of the last run is empty (@): nothing was undone. "
                                            "It is set aside, so the next undo goes to the run before it."_s,
                                    u"velmora: 0 files restored"_s}
                             << QStringList{u"cd"_s, u"ef"_s};
    QTest::newRow("damaged-first-record")
        << u"first"_s << 1
        << QStringList{u"velmora: The journal of the last run is damaged at line 12 (@): nothing was undone. It is "
                       "set aside, so the next undo goes to the run before it."_s,
               u"velmora: 0 files restored"_s}
        << QStringList{u"cd"_s, u"ef"_s};
    // The first record is read and its file restored, "c d" back; the second is damaged, so "ef"
    // stays as the run left it.
    QTest::newRow("damaged-second-record")
        << u"second"_s << 1
        << QStringList{u"velmora: The journal of the last run is damaged at line 13 (@): what the run did after "
                       "that line is not known, so it cannot be undone."_s,
               u"velmora: 1 file restored"_s}
        << QStringList{u"c d"_s, u"ef"_s};
    // An extra partial record at the end is passed over: both files are restored and the status is
    // 0.
    QTest::newRow("cut-off-last-record") << u"cut"_s << 0 << QStringList{u"velmora: 2 files restored"_s}
                                         << QStringList{u"c d"_s, u"e f"_s};
}

void TestCommandLine::undoOfABrokenJournal()
{
    QFETCH(QString, damage);
    QFETCH(int, exitCode);
    QFETCH(QStringList, told);
    QFETCH(QStringList, after);
    // A fresh state folder, so exactly two journals exist, one for each run below.
    const VelmoraProcess velmora;
    QTemporaryDir first, second;
    const QString a = TestFiles::write(first.path() + u"/a b"_s);
    // The first run, in its own folder, is the one the last undo must reach.
    QCOMPARE(velmora.run({u"--apply"_s, u"remove-spaces"_s, a}).exitCode, 0);
    // Remembered so that NewJournal can tell the second run's journal from it.
    const QString older = NewJournal(velmora);
    QCOMPARE(velmora
                 .run({u"--apply"_s, u"remove-spaces"_s, TestFiles::write(second.path() + u"/c d"_s),
                     TestFiles::write(second.path() + u"/e f"_s)})
                 .exitCode,
        0);
    // The second run's journal: the only one not in {older}.
    const QString journal = NewJournal(velmora, {older});
    QVERIFY(!journal.isEmpty());
    const QByteArray written = TestFiles::read(journal);
    // "empty" truncates the file, "first" and "second" replace record 0 or 1 with a line that does
    // not read, and the rest append a record with no newline after it.
    if (damage == u"empty")
        TestFiles::write(journal, QByteArray());
    else if (damage == u"first")
        TestFiles::write(journal, WithRecord(written, 0, "R\t1\tdamaged"));
    else if (damage == u"second")
        TestFiles::write(journal, WithRecord(written, 1, "R\t2\tdamaged"));
    else
        TestFiles::write(journal, written + "R\t3\t/x");

    const auto undone = velmora.run({u"--undo"_s});
    QStringList expected;
    for (const QString &line : std::as_const(told))
        expected << QString(line).replace(u'@', journal);
    // The whole of standard error, line by line, must match, with "@" replaced by the journal's
    // path.
    QCOMPARE(undone.err.split(u'\n', Qt::SkipEmptyParts), expected);
    QCOMPARE(undone.exitCode, exitCode);
    QCOMPARE(TestFiles::names(second.path()), after);

    // The next undo goes to the run before: the journal did not stay in its way.
    const auto next = velmora.run({u"--undo"_s});
    QCOMPARE(next.exitCode, 0);
    // The first run's file is back under its old name.
    QCOMPARE(TestFiles::names(first.path()), QStringList{u"a b"_s});
}

// A real full disk under the journal folder: the run goes on without its journal, which it empties; the
// undo says so instead of counting nothing as done.
void TestCommandLine::undoAfterAFullDisk()
{
    const VelmoraProcess velmora;
    // The journal folder is made first so that a tmpfs can be mounted on it.
    const QString journals = velmora.stateFolder() + u"/velmora"_s;
    QVERIFY(QDir().mkpath(journals));
    QString why;
    // An 8 KiB tmpfs: the run's journal cannot hold the records of all its files.
    if (!Run(u"mount"_s, {u"-t"_s, u"tmpfs"_s, u"-o"_s, u"size=8k"_s, u"tmpfs"_s, journals}, &why))
        QSKIP(qPrintable(u"cannot mount a small file system here (needs root): "_s + why));
    // Unmounted on every way out, so the journal folder is writable again afterward.
    const auto unmount = qScopeGuard([journals] { Run(u"umount"_s, {journals}); });
    QTemporaryDir folder;
    QStringList files;
    // 60 names of about 124 characters, such as "007 " followed by 120 "x"; with their folders and
    // two paths a record, they need far more than 8 KiB. arg(i, 3, 10, '0') pads 7 to "007".
    for (int i = 0; i < 60; ++i)
        files << TestFiles::write(folder.path() + u"/%1 %2"_s.arg(i, 3, 10, QLatin1Char('0')).arg(QString(120, u'x')));

    const auto applied = velmora.run(QStringList{u"--apply"_s, u"remove-spaces"_s} + files);
    // The run warns that its undo is lost, and goes on.
    QVERIFY2(applied.err.contains(u"Undo is not available for this run"_s), qPrintable(applied.err));
    const QString journal = NewJournal(velmora);
    QVERIFY(!journal.isEmpty());
    // The journal was emptied, not left half written.
    QCOMPARE(TestFiles::read(journal), QByteArray());

    const auto undone = velmora.run({u"--undo"_s});
    QCOMPARE(undone.exitCode, 1);
    QVERIFY2(undone.err.contains(u"The journal of the last run is empty ("_s + journal + u"): nothing was undone."_s),
        qPrintable(undone.err));
    // No name with a space is left: the run renamed every file despite the full disk, and the undo
    // restored none.
    QCOMPARE(TestFiles::names(folder.path()).filter(u" "_s).size(), 0);
}

// A journal folder that became read-only: the files are restored, but the run cannot be marked undone,
// which is said, with status 1; undoing again once it is writable tries again and finds nothing left.
void TestCommandLine::undoWhereTheJournalCannotBeMarked()
{
    const VelmoraProcess velmora;
    // Mounted as its own tmpfs so that it can be remounted read-only.
    const QString journals = velmora.stateFolder() + u"/velmora"_s;
    QVERIFY(QDir().mkpath(journals));
    QString why;
    if (!Run(u"mount"_s, {u"-t"_s, u"tmpfs"_s, u"tmpfs"_s, journals}, &why))
        QSKIP(qPrintable(u"cannot mount a file system here (needs root): "_s + why));
    const auto unmount = qScopeGuard([journals] { Run(u"umount"_s, {journals}); });
    QTemporaryDir folder;
    const QString a = TestFiles::write(folder.path() + u"/a b"_s);
    // The run writes its journal while the folder is still writable.
    QCOMPARE(velmora.run({u"--apply"_s, u"remove-spaces"_s, a}).exitCode, 0);
    const QString journal = NewJournal(velmora);
    // Read-only from here on: the undo can read the journal but not mark it.
    QVERIFY2(Run(u"mount"_s, {u"-o"_s, u"remount,ro"_s, journals}, &why), qPrintable(why));

    const auto undone = velmora.run({u"--undo"_s});
    // The reason in the message is the system's own text, in English since the program runs in the
    // C locale.
    QCOMPARE(undone.err.split(u'\n', Qt::SkipEmptyParts),
        (QStringList{u"velmora: The journal of the last run cannot be marked undone ("_s + journal + u": "_s
                + u"Read-only file system"_s
                + u"): the run stays undoable, and undoing it again will try its files again."_s,
            u"velmora: 1 file restored"_s}));
    QCOMPARE(undone.exitCode, 1);
    // The file came back in spite of the failure to mark the journal.
    QCOMPARE(TestFiles::names(folder.path()), QStringList{u"a b"_s});
    // The journal is still the only run file, under the same name.
    QCOMPARE(Journals(velmora), QStringList{journal});

    // Writable again.
    QVERIFY2(Run(u"mount"_s, {u"-o"_s, u"remount,rw"_s, journals}, &why), qPrintable(why));
    const auto again = velmora.run({u"--undo"_s});
    // The file is already back, so nothing is restored; that is no failure, and this time the run
    // is marked undone.
    QCOMPARE(again.err, u"velmora: 0 files restored\n"_s);
    QCOMPARE(again.exitCode, 0);
    QCOMPARE(TestFiles::names(folder.path()), QStringList{u"a b"_s});
    // A third undo finds no run left.
    QCOMPARE(velmora.run({u"--undo"_s}).err, u"velmora: there is no run to undo\n"_s);
}

// Nothing could be restored: the run stays to be undone, and once its files are back, it is.
void TestCommandLine::undoWhenNothingCanBeRestored()
{
    const VelmoraProcess velmora;
    QTemporaryDir folder, aside;
    const QString a = TestFiles::write(folder.path() + u"/a b"_s, "A");
    const QString c = TestFiles::write(folder.path() + u"/c d"_s, "C");
    QCOMPARE(velmora.run({u"--apply"_s, u"remove-spaces"_s, a, c}).exitCode, 0);
    // Both renamed files are moved out of the folder before the undo.
    for (const QString &name : {u"ab"_s, u"cd"_s})
        QVERIFY(QFile::rename(folder.path() + u'/' + name, aside.path() + u'/' + name));

    const auto undone = velmora.run({u"--undo"_s});
    // The steps are told from the last back, "cd" before "ab", and the run is kept because nothing
    // came back.
    QCOMPARE(undone.err.split(u'\n', Qt::SkipEmptyParts),
        (QStringList{
            u"velmora: "_s + folder.path() + u"/cd: it is no longer there (renamed or deleted since the run)"_s,
            u"velmora: "_s + folder.path() + u"/ab: it is no longer there (renamed or deleted since the run)"_s,
            u"velmora: Nothing was restored, so the last run stays undoable."_s,
            u"velmora: 0 files restored, 2 not restored"_s}));
    QCOMPARE(undone.exitCode, 1);

    // Back in place under their new names.
    for (const QString &name : {u"ab"_s, u"cd"_s})
        QVERIFY(QFile::rename(aside.path() + u'/' + name, folder.path() + u'/' + name));
    const auto again = velmora.run({u"--undo"_s});
    // The same run, still undoable, now restores both.
    QCOMPARE(again.err, u"velmora: 2 files restored\n"_s);
    QCOMPARE(again.exitCode, 0);
    QCOMPARE(TestFiles::names(folder.path()), (QStringList{u"a b"_s, u"c d"_s}));
}

// A copy the journal does not say the end of (the run was stopped during it or right after it): the
// undo names it and leaves it as it is.
void TestCommandLine::undoOfACopyWithoutItsOutcome()
{
    const VelmoraProcess velmora;
    QTemporaryDir folder, output;
    const QString source = TestFiles::write(folder.path() + u"/a b"_s, "new");
    // A copy into an empty output folder, which replaced nothing.
    QCOMPARE(velmora.run({u"--copy-to"_s, output.path(), u"--apply"_s, u"remove-spaces"_s, source}).exitCode, 0);
    const QString journal = NewJournal(velmora);
    QList<QByteArray> lines = TestFiles::read(journal).split('\n');
    // Exactly one record starts with "W\t" in this one-copy journal; removing it leaves the copy
    // without its outcome.
    QCOMPARE(lines.removeIf([](const QByteArray &line) { return line.startsWith("W\t"); }), 1);
    // Written back without that line.
    TestFiles::write(journal, lines.join('\n'));

    const auto undone = velmora.run({u"--undo"_s});
    QCOMPARE(undone.err.split(u'\n', Qt::SkipEmptyParts),
        (QStringList{u"velmora: "_s + output.path()
                + u"/ab: its copy's outcome was not recorded (the run was stopped), so it is left as it is"_s,
            u"velmora: Nothing was restored, so the last run stays undoable."_s,
            u"velmora: 0 files restored, 1 not restored"_s}));
    QCOMPARE(undone.exitCode, 1);
    // The copy is still in place with its content.
    QCOMPARE(TestFiles::read(output.path() + u"/ab"_s), QByteArray("new"));
}

void TestCommandLine::undoLeavesWhatTheRunDidNotRename_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<QString>("reason");
    // The renamed file moved on, and a new file took its name.
    QTest::newRow("file-replaced") << u"file"_s << u"it is not the file the run renamed"_s;
    // The folder moved on, and a link to another folder took its name.
    QTest::newRow("folder-replaced-by-link") << u"folder"_s << u"its folder is not the one the run renamed it in"_s;
}

void TestCommandLine::undoLeavesWhatTheRunDidNotRename()
{
    QFETCH(QString, change);
    QFETCH(QString, reason);
    const VelmoraProcess velmora;
    QTemporaryDir folder;
    // A subfolder, so that the folder itself can be moved away in the second row.
    const QString w = folder.path() + u"/w"_s;
    TestFiles::write(w + u"/a b.txt"_s, "A");
    QCOMPARE(velmora.run({u"--apply"_s, u"remove-spaces"_s, w + u"/a b.txt"_s}).exitCode, 0);
    QCOMPARE(TestFiles::names(w), QStringList{u"ab.txt"_s});

    QString watched; // the folder the undo must leave as it is
    // In the "file" row, the renamed file moves to "final.txt" and a new file takes "ab.txt".
    if (change == u"file") {
        QVERIFY(QFile::rename(w + u"/ab.txt"_s, w + u"/final.txt"_s));
        TestFiles::write(w + u"/ab.txt"_s, "IMPORTANT");
        watched = w;
    } else {
        QVERIFY(QDir(folder.path()).rename(u"w"_s, u"w-moved"_s));
        watched = folder.path() + u"/other"_s;
        TestFiles::write(watched + u"/ab.txt"_s, "IMPORTANT");
        TestFiles::makeLink(watched, w);
    }
    // Snapshot of the folder the undo reaches through the journal's path.
    const auto before = TestFiles::snapshot(watched);

    const auto undone = velmora.run({u"--undo"_s});
    QVERIFY2(undone.err.contains(reason), qPrintable(undone.err));
    // Any nonzero status: the step was refused.
    QVERIFY(undone.exitCode != 0);
    QCOMPARE(TestFiles::snapshot(watched), before);
    QCOMPARE(TestFiles::read(watched + u"/ab.txt"_s), QByteArray("IMPORTANT"));
    // The file the run renamed keeps its content where it went.
    QCOMPARE(TestFiles::read(folder.path() + (change == u"file" ? u"/w/final.txt"_s : u"/w-moved/ab.txt"_s)),
        QByteArray("A"));
}

// Each row: arguments with "@" and "#" to fill in, and a text the error message must contain.
void TestCommandLine::usageErrors_data()
{
    QTest::addColumn<QStringList>("arguments"); // "@" stands for the file "a b", "#" for the folder
    QTest::addColumn<QString>("message");

    QTest::newRow("unknown-key") << QStringList{u"--apply"_s, u"remove-everything"_s, u"@"_s}
                                 << u"unknown operation 'remove-everything'"_s;
    // Keys match only in their own case.
    QTest::newRow("key-in-other-case") << QStringList{u"--apply"_s, u"Remove-Spaces"_s, u"@"_s}
                                       << u"unknown operation"_s;
    QTest::newRow("unknown-option") << QStringList{u"--apply"_s, u"remove-spaces"_s, u"--force"_s, u"@"_s}
                                    << u"force"_s;
    QTest::newRow("missing-replacement") << QStringList{u"--apply"_s, u"replace-spaces"_s, u"@"_s}
                                         << u"replace-spaces needs --with"_s;
    QTest::newRow("missing-text") << QStringList{u"--apply"_s, u"replace-text"_s, u"--with"_s, u"x"_s, u"@"_s}
                                  << u"replace-text needs --text"_s;
    QTest::newRow("missing-count") << QStringList{u"--apply"_s, u"remove-first"_s, u"@"_s}
                                   << u"remove-first needs --count"_s;
    QTest::newRow("empty-replacement") << QStringList{u"--apply"_s, u"replace-spaces"_s, u"--with="_s, u"@"_s}
                                       << u"--with must not be empty"_s;
    QTest::newRow("not-a-number") << QStringList{u"--apply"_s, u"remove-first"_s, u"--count"_s, u"12abc"_s, u"@"_s}
                                  << u"'12abc' is not a number"_s;
    // 40000 reads as a number but lies outside the range --count accepts.
    QTest::newRow("number-out-of-range") << QStringList{u"--apply"_s, u"remove-first"_s, u"--count"_s, u"40000"_s,
        u"@"_s} << u"40000"_s;
    QTest::newRow("answer-not-asked") << QStringList{u"--apply"_s, u"remove-spaces"_s, u"--with"_s, u"x"_s, u"@"_s}
                                      << u"remove-spaces takes no --with"_s;
    // "#/./a b" names the same file as "@".
    QTest::newRow("path-twice") << QStringList{u"--apply"_s, u"remove-spaces"_s, u"@"_s, u"#/./a b"_s}
                                << u"given more than once"_s;
    // "#" and "#/" name the same folder.
    QTest::newRow("folder-twice") << QStringList{u"--apply"_s, u"remove-spaces"_s, u"#"_s, u"#/"_s}
                                  << u"given more than once"_s;
    QTest::newRow("missing-path") << QStringList{u"--apply"_s, u"remove-spaces"_s, u"@"_s, u"#/nothing"_s}
                                  << u"no such file or folder"_s;
    QTest::newRow("no-paths") << QStringList{u"--apply"_s, u"remove-spaces"_s} << u"no files given"_s;
    // The folder of --copy-to must exist before anything runs.
    QTest::newRow("copy-to-missing-folder") << QStringList{u"--apply"_s, u"remove-spaces"_s, u"--copy-to"_s,
        u"#/nothing"_s, u"@"_s} << u"Folder does not exist."_s;
    QTest::newRow("dry-run-alone") << QStringList{u"--dry-run"_s, u"@"_s} << u"--dry-run needs --apply"_s;
    // --with with no command to take it.
    QTest::newRow("answer-without-apply") << QStringList{u"--with"_s, u"x"_s, u"@"_s} << u"needs --apply"_s;
    QTest::newRow("undo-with-paths") << QStringList{u"--undo"_s, u"@"_s} << u"--undo takes no paths"_s;
    QTest::newRow("two-commands") << QStringList{u"--undo"_s, u"--apply"_s, u"remove-spaces"_s, u"@"_s}
                                  << u"one at a time"_s;
    QTest::newRow("edit-with-apply") << QStringList{u"--edit"_s, u"--apply"_s, u"remove-spaces"_s, u"@"_s}
                                     << u"one at a time"_s;
    QTest::newRow("edit-with-rules") << QStringList{u"--edit"_s, u"--rules"_s, u"#/rules.json"_s, u"@"_s}
                                     << u"one at a time"_s;
    QTest::newRow("edit-with-copy-to") << QStringList{u"--edit"_s, u"--copy-to"_s, u"#"_s, u"@"_s}
                                       << u"--edit takes no --copy-to"_s;
    QTest::newRow("edit-with-with") << QStringList{u"--edit"_s, u"--with"_s, u"x"_s, u"@"_s}
                                    << u"--edit takes no --with"_s;
    QTest::newRow("edit-with-text") << QStringList{u"--edit"_s, u"--text"_s, u"x"_s, u"@"_s}
                                    << u"--edit takes no --text"_s;
    QTest::newRow("edit-with-count") << QStringList{u"--edit"_s, u"--count"_s, u"1"_s, u"@"_s}
                                     << u"--edit takes no --count"_s;
    QTest::newRow("edit-with-ignore-case")
        << QStringList{u"--edit"_s, u"--ignore-case"_s, u"@"_s} << u"--edit takes no --ignore-case"_s;
    QTest::newRow("edit-with-dry-run") << QStringList{u"--edit"_s, u"--dry-run"_s, u"@"_s}
                                       << u"--edit takes no --dry-run"_s;
    QTest::newRow("edit-without-paths") << QStringList{u"--edit"_s, u"--yes"_s} << u"no files given"_s;
    QTest::newRow("yes-without-edit") << QStringList{u"--yes"_s, u"--apply"_s, u"remove-spaces"_s, u"@"_s}
                                      << u"--yes needs --edit"_s;
    QTest::newRow("on-conflict-without-command")
        << QStringList{u"--on-conflict"_s, u"skip"_s, u"@"_s} << u"--on-conflict needs"_s;
    // Values of --on-conflict match only in their own case: "Skip" is refused even with --edit.
    QTest::newRow("on-conflict-bad-with-edit")
        << QStringList{u"--edit"_s, u"--on-conflict"_s, u"Skip"_s, u"@"_s} << u"--on-conflict 'Skip'"_s;
    // Steps are numbered from 1 across all --step options, and each of these messages ends with
    // "nothing was changed".
    QTest::newRow("step-unknown-kind") << QStringList{u"--step"_s, u"rename to=x"_s,
        u"@"_s} << u"--step 'rename to=x': step 1: unknown kind \"rename\"; nothing was changed"_s;
    // "number" is the second --step, so it is step 2.
    QTest::newRow("step-bad-value") << QStringList{u"--step"_s, u"case"_s, u"--step"_s, u"number width=300"_s, u"@"_s}
                                    << u"--step 'number width=300': step 2 (\"number\"): \"width\" must be a whole "
                                       "number from 0 to 255; nothing was changed"_s;
    QTest::newRow("step-unknown-key") << QStringList{u"--step"_s, u"replace fnd=a"_s, u"@"_s}
                                      << u"step 1 (\"replace\"): unknown key \"fnd\""_s;
    // A value opened with a single quote must close it.
    QTest::newRow("step-open-quote") << QStringList{u"--step"_s, u"replace find='a"_s, u"@"_s}
                                     << u"step 1: a single quote is not closed"_s;
    // The step reads, but its regular expression cannot be made.
    QTest::newRow("step-cannot-be-made") << QStringList{u"--step"_s, u"replace find=(a regex"_s, u"@"_s}
                                         << u"--step 'replace find=(a regex': Step 1: missing closing parenthesis"_s;
    QTest::newRow("step-with-rules") << QStringList{u"--step"_s, u"case"_s, u"--rules"_s, u"#/rules.json"_s, u"@"_s}
                                     << u"one at a time"_s;
    QTest::newRow("step-with-answer") << QStringList{u"--step"_s, u"case"_s, u"--with"_s, u"x"_s, u"@"_s}
                                      << u"--step takes no --with"_s;
    QTest::newRow("step-without-paths") << QStringList{u"--step"_s, u"case"_s} << u"no files given"_s;
    // --list-steps takes nothing else at all.
    QTest::newRow("list-steps-with-a-path")
        << QStringList{u"--list-steps"_s, u"@"_s} << u"--list-steps takes no paths and no other options"_s;
}

void TestCommandLine::usageErrors()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, message);

    QTemporaryDir folder;
    const QString file = TestFiles::write(folder.path() + u"/a b"_s);
    // "@" is replaced whole and "#" inside the text: "#/rules.json" becomes a path in the folder,
    // whether the file exists or not.
    for (QString &argument : arguments) {
        if (argument == u"@"_s)
            argument = file;
        else
            argument.replace(u"#"_s, folder.path());
    }
    // Snapshot before the run: a usage error must change nothing.
    const auto before = TestFiles::snapshot(folder.path());
    const auto result = velmora.run(arguments);
    // Status 2 for every usage error, with nothing on standard output.
    QCOMPARE(result.exitCode, 2);
    QVERIFY2(result.err.contains(message), qPrintable(result.err));
    QVERIFY(result.out.isEmpty());
    QCOMPARE(TestFiles::snapshot(folder.path()), before);
}

void TestCommandLine::pathBeyondTheSystemLimit()
{
    // A file named by a relative path well within the system's limit, from a working folder whose own
    // path is too, while the two together exceed it: the system cannot take the absolute path.
    QTemporaryDir folder;
    // A name of 200 "d", so each level adds 201 characters with its slash.
    const QByteArray component(200, 'd');
    QString working = folder.path();
    // 12 levels: the working folder's path is 2412 characters longer than the temporary folder's,
    // still under PATH_MAX.
    for (int i = 0; i < 12; ++i) {
        working += u'/' + QString::fromLatin1(component);
        QVERIFY(QDir().mkdir(working));
    }
    // From here on, folders are made relative to open descriptors, so the long path is never
    // passed to the system; `levels` holds each level's descriptor, from the working folder down.
    std::vector<int> levels{::open(QFile::encodeName(working).constData(), O_RDONLY | O_DIRECTORY)};
    QString relative;
    for (int i = 0; i < 10; ++i) {
        QCOMPARE(::mkdirat(levels.back(), component.constData(), 0700), 0);
        levels.push_back(::openat(levels.back(), component.constData(), O_RDONLY | O_DIRECTORY));
        QVERIFY(levels.back() >= 0);
        // 10 levels more: `relative` grows by 2010 characters, and "a b" then adds 3.
        relative += QString::fromLatin1(component) + u'/';
    }
    const int file = ::openat(levels.back(), "a b", O_CREAT | O_WRONLY, 0600);
    QVERIFY(file >= 0);
    ::close(file);
    relative += u"a b"_s;
    // With a 20-character temporary path: 20 + 2412 = 2432 for the working folder, plus 1 + 2013
    // for the relative path, gives 4446, above PATH_MAX, which is 4096 on Linux.
    QVERIFY(working.size() + 1 + relative.size() > PATH_MAX);

    // The relative path is given from the working folder, as a user would type it there.
    const auto result = velmora.run({u"--apply"_s, u"remove-spaces"_s, relative}, working);

    // The folders are too deep for a removal by path: each goes from the one holding it.
    ::unlinkat(levels.back(), "a b", 0);
    // The tree is removed before any check, since a failed QCOMPARE returns at once and
    // QTemporaryDir could not remove it. From the deepest level up, level i's descriptor is closed
    // and its folder removed through level i-1's; level 0 is the working folder, which
    // QTemporaryDir removes.
    for (std::size_t i = levels.size() - 1; i > 0; --i) {
        ::close(levels[i]);
        ::unlinkat(levels[i - 1], component.constData(), AT_REMOVEDIR);
    }
    ::close(levels.front());

    // Refused as a usage error, with the system's own reason.
    QCOMPARE(result.exitCode, 2);
    // The program runs in the C locale (VelmoraProcess), so the system's words are its English ones.
    QVERIFY2(result.err.contains(u"': File name too long\n"_s), qPrintable(result.err.right(200)));
}

void TestCommandLine::workingFolderBeyondTheSystemLimit()
{
    // A working folder deeper than the system's limit has no path the system can give, so a relative
    // path under it cannot be made absolute: it is refused as too long, never taken for a path under "/".
    QTemporaryDir folder;
    // Each level adds 201 characters with its slash.
    const QByteArray component(200, 'd');
    std::vector<int> levels{::open(QFile::encodeName(folder.path()).constData(), O_RDONLY | O_DIRECTORY)};
    // Levels are added while the depth is at most PATH_MAX, so the last one passes it. With a
    // 20-character temporary path and PATH_MAX 4096: after 20 levels the depth is 4040, one more
    // gives 4241, and the loop stops at 21 levels.
    for (int depth = folder.path().size(); depth <= PATH_MAX; depth += component.size() + 1) {
        QCOMPARE(::mkdirat(levels.back(), component.constData(), 0700), 0);
        levels.push_back(::openat(levels.back(), component.constData(), O_RDONLY | O_DIRECTORY));
        QVERIFY(levels.back() >= 0);
    }
    const int file = ::openat(levels.back(), "a b", O_CREAT | O_WRONLY, 0600);
    QVERIFY(file >= 0);
    ::close(file);

    // The program starts in the deep folder: this process goes there for the start and comes back.
    const int here = ::open(".", O_RDONLY | O_DIRECTORY);
    QVERIFY(here >= 0);
    QList<VelmoraProcess::Result> results;
    // In the first three commands, --apply, its dry run and --step name "a b" relative to the deep
    // folder; the fourth takes "/" as its path but "." for --copy-to, which must be made absolute.
    const QList<QStringList> commands{{u"--apply"_s, u"remove-spaces"_s, u"a b"_s},
        {u"--dry-run"_s, u"--apply"_s, u"remove-spaces"_s, u"a b"_s}, {u"--step"_s, u"case to=upper"_s, u"a b"_s},
        {u"--step"_s, u"case"_s, u"--copy-to"_s, u"."_s, u"/"_s}};
    // The child process starts in this working folder.
    QCOMPARE(::fchdir(levels.back()), 0);
    for (const QStringList &arguments : commands)
        results << velmora.run(arguments);
    // Back before the checks.
    QCOMPARE(::fchdir(here), 0);
    ::close(here);

    // Recorded before the cleanup removes the file.
    const bool untouched = ::faccessat(levels.back(), "a b", F_OK, 0) == 0;
    ::unlinkat(levels.back(), "a b", 0);
    for (std::size_t i = levels.size() - 1; i > 0; --i) {
        ::close(levels[i]);
        ::unlinkat(levels[i - 1], component.constData(), AT_REMOVEDIR);
    }
    ::close(levels.front());

    QVERIFY(untouched);
    for (qsizetype i = 0; i < results.size(); ++i) {
        const VelmoraProcess::Result &result = results.at(i);
        QCOMPARE(result.exitCode, 2);
        // The program runs in the C locale (VelmoraProcess), so the system's words are its English ones.
        const QString refused
            = i < 3 ? u"velmora: 'a b': File name too long\n"_s : u"--copy-to '.': File name too long\n"_s;
        // The first three refuse the path "a b"; the fourth refuses only the "." of --copy-to,
        // since "/" needs no working folder.
        QVERIFY2(result.err.contains(refused), qPrintable(result.err));
    }
}

void TestCommandLine::dotDotAfterALink_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("changed"); // the file that gets the new name: "far" or "work"

    // "lnk/.." is the folder holding what the link points to, as the system resolves it, not "work".
    QTest::newRow("file") << QStringList{u"lnk/../a b.txt"_s} << u"far"_s;
    // A folder given as "lnk/.." is scanned where the system resolves it, so far's "a b.txt" is
    // renamed; "deep/keep" has no space to lose.
    QTest::newRow("folder") << QStringList{u"lnk/.."_s} << u"far"_s;
    // The copy of work's "a b.txt" lands in far, with work's content.
    QTest::newRow("copy-to") << QStringList{u"--copy-to"_s, u"lnk/.."_s, u"a b.txt"_s} << u"far"_s;
    // Without a link, "sub/.." is "work" by either reading.
    QTest::newRow("plain") << QStringList{u"./sub/../a b.txt"_s} << u"work"_s;
}

void TestCommandLine::dotDotAfterALink()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, changed);

    QTemporaryDir root;
    const QString work = root.path() + u"/work"_s;
    TestFiles::write(work + u"/a b.txt"_s, "work");
    TestFiles::write(work + u"/sub/keep"_s);
    TestFiles::write(root.path() + u"/far/a b.txt"_s, "far");
    TestFiles::write(root.path() + u"/far/deep/keep"_s);
    // A relative link: `lnk` leads to far/deep, whose parent is far.
    QVERIFY(QFile::link(u"../far/deep"_s, work + u"/lnk"_s));

    // Run from `work`, so every relative argument resolves there.
    const auto result = velmora.run(QStringList{u"--apply"_s, u"remove-spaces"_s} + arguments, work);
    QCOMPARE(result.exitCode, 0);
    const bool copy = arguments.contains(u"--copy-to"_s);
    const QString other = changed == u"far" ? u"work"_s : u"far"_s;
    // A copy carries work's content; a rename keeps the renamed file's own, which is its folder's
    // name.
    QCOMPARE(
        TestFiles::read(root.path() + u'/' + changed + u"/ab.txt"_s), QByteArray(copy ? "work" : changed.toUtf8()));
    // The other folder got no "ab.txt" and kept its "a b.txt".
    QVERIFY(!QFile::exists(root.path() + u'/' + other + u"/ab.txt"_s));
    QVERIFY(QFile::exists(root.path() + u'/' + other + u"/a b.txt"_s));
    // After a rename the old name is gone; after a copy the source stays.
    QCOMPARE(QFile::exists(root.path() + u'/' + changed + u"/a b.txt"_s), copy);
}

void TestCommandLine::nameNotUtf8()
{
    QTemporaryDir folder;
    const QString valid = TestFiles::write(folder.path() + u"/a b"_s);
    // The byte \xE9 written raw after "caf" makes a name that is not valid UTF-8.
    const QByteArray invalid = QFile::encodeName(folder.path()) + "/caf\xE9 x";
    // Made through the raw bytes: no QString can hold the name.
    const int fd = ::open(invalid.constData(), O_WRONLY | O_CREAT | O_EXCL, 0644);
    QVERIFY(fd >= 0);
    ::close(fd);
    const auto before = TestFiles::snapshot(folder.path());
    // runBytes passes the arguments as raw bytes, the invalid name among them.
    const auto result = velmora.runBytes({"--apply", "remove-spaces", QFile::encodeName(valid), invalid});
    // The whole command is refused: even the valid file is not renamed.
    QCOMPARE(result.exitCode, 2);
    // The message shows the byte as the escape "\xE9".
    QVERIFY2(result.err.contains(u"caf\\xE9 x"_s), qPrintable(result.err));
    QVERIFY2(result.err.contains(u"not valid UTF-8"_s), qPrintable(result.err));
    QCOMPARE(TestFiles::snapshot(folder.path()), before);
    // QTemporaryDir cannot name it to remove it.
    QCOMPARE(::unlink(invalid.constData()), 0);
}

void TestCommandLine::scannedNameNotUtf8()
{
    // Found by the scan of a given folder, a name that is not UTF-8 cannot be renamed: it is left out
    // with a word, a folder of such a name with everything in it.
    QTemporaryDir folder;
    TestFiles::write(folder.path() + u"/a b"_s);
    const QByteArray base = QFile::encodeName(folder.path());
    const QByteArray file = base + "/caf\xE9 x";
    // A folder whose name is not valid UTF-8, holding a file whose name has a space.
    const QByteArray sub = base + "/d\xE9p";
    const int fd = ::open(file.constData(), O_WRONLY | O_CREAT | O_EXCL, 0644);
    QVERIFY(fd >= 0);
    ::close(fd);
    QCOMPARE(::mkdir(sub.constData(), 0755), 0);
    const int inner = ::open((sub + "/in side").constData(), O_WRONLY | O_CREAT | O_EXCL, 0644);
    QVERIFY(inner >= 0);
    ::close(inner);

    // The dry run first, then the run; both report the same and exit 0, since names left out are
    // no failure.
    for (const bool dryRun : {true, false}) {
        const auto result = velmora.runBytes(dryRun ? QList<QByteArray>{"--dry-run", "--apply", "remove-spaces", base}
                                                    : QList<QByteArray>{"--apply", "remove-spaces", base});
        QCOMPARE(result.exitCode, 0);
        QVERIFY2(result.err.contains(u"caf\\xE9 x' left out: its name is not valid UTF-8\n"_s), qPrintable(result.err));
        QVERIFY2(result.err.contains(u"d\\xE9p' left out with everything in it"_s), qPrintable(result.err));
        QVERIFY2(result.err.contains(u"left out of the scan: 1 file and 1 folder, whose names are not valid UTF-8\n"_s),
            qPrintable(result.err));
    }
    // The valid file was renamed by the real run.
    QVERIFY(QFile::exists(folder.path() + u"/ab"_s));
    // The file inside the folder left out was not renamed: "in side" keeps its space.
    QCOMPARE(::access((sub + "/in side").constData(), F_OK), 0);
    // Removed through raw bytes, since QTemporaryDir cannot name them.
    QCOMPARE(::unlink((sub + "/in side").constData()), 0);
    QCOMPARE(::rmdir(sub.constData()), 0);
    QCOMPARE(::unlink(file.constData()), 0);
}

void TestCommandLine::helpVersionAndList()
{
    const auto help = velmora.run({u"--help"_s});
    // --help writes to standard output and exits 0, with nothing on standard error.
    QCOMPARE(help.exitCode, 0);
    QVERIFY(help.out.contains(u"--apply"_s));
    QVERIFY(help.err.isEmpty());

    const auto version = velmora.run({u"--version"_s});
    QCOMPARE(version.exitCode, 0);
    // The first word of --version's output is the program's name.
    QVERIFY2(version.out.startsWith(u"velmora "_s), qPrintable(version.out));

    const auto list = velmora.run({u"--list-operations"_s});
    QCOMPARE(list.exitCode, 0);
    const QStringList lines = list.outLines();
    // One line per catalogue entry, in the catalogue's order.
    QCOMPARE(lines.size(), OperationCatalogue().size());
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const CatalogueEntry &entry = OperationCatalogue().at(i);
        // Each line begins with the key and a space, and holds the entry's text.
        QVERIFY2(lines[i].startsWith(entry.key + u' '), qPrintable(lines[i]));
        QVERIFY2(lines[i].contains(entry.text), qPrintable(lines[i]));
        // Each answer option is listed exactly when the entry's text asks for it, as
        // AsksForReplacement, AsksForUserText and AsksForNumber decide from that text.
        QCOMPARE(lines[i].contains(u"--with TEXT"_s), AsksForReplacement(entry.text));
        QCOMPARE(lines[i].contains(u"--text TEXT"_s), AsksForUserText(entry.text));
        QCOMPARE(lines[i].contains(u"--count N"_s), AsksForNumber(entry.text));
    }
}

void TestCommandLine::signalStopsTheRun_data()
{
    QTest::addColumn<int>("signal");
    QTest::addColumn<QString>("name");
    // A FUSE file system has no unnamed files: the copy in progress has a named temporary file there.
    QTest::addColumn<bool>("fuse");
    // The three signals that end a run; each gives two rows, without and with FUSE.
    const std::pair<int, const char *> ending[] = {{SIGTERM, "SIGTERM"}, {SIGINT, "SIGINT"}, {SIGHUP, "SIGHUP"}};
    for (const auto &[signal, name] : ending) {
        QTest::addRow("%s", name) << signal << QString::fromLatin1(name) << false;
        QTest::addRow("%s-fuse", name) << signal << QString::fromLatin1(name) << true;
    }
}

// SIGTERM, SIGINT or SIGHUP while a file is copied: the copy is completed, the run stops before the next
// file, its journal undoes what it did, nothing half written is left, the summary says what happened, and
// the program ends by the signal.
void TestCommandLine::signalStopsTheRun()
{
    QFETCH(int, signal);
    QFETCH(QString, name);
    QFETCH(bool, fuse);

    const VelmoraProcess velmora; // its own journals
    QTemporaryDir folder;
    QTemporaryDir output; // where the copies land, seen through the mount when there is one
    QTemporaryDir mountPoint;
    QString copyTo = output.path();
    // With bindfs, `output` is mounted at `mountPoint` and the copies go through that mount, while
    // the checks read `output` directly.
    if (fuse) {
        if (QStandardPaths::findExecutable(u"bindfs"_s).isEmpty())
            QSKIP("bindfs is not installed: no FUSE file system to copy into");
        if (QProcess::execute(u"bindfs"_s, {output.path(), mountPoint.path()}) != 0)
            QSKIP("cannot mount a FUSE file system here");
        copyTo = mountPoint.path();
    }
    // Declared after the three folders, the guard unmounts before they are removed; fusermount -u
    // is tried first, then umount.
    const auto unmount = qScopeGuard([&] {
        if (fuse && QProcess::execute(u"fusermount"_s, {u"-u"_s, mountPoint.path()}) != 0)
            QProcess::execute(u"umount"_s, {mountPoint.path()});
    });
    const QString first = TestFiles::write(folder.path() + u"/a a"_s, "one");
    // Large enough that the signal comes while it is copied.
    constexpr qint64 BigSize = 384LL << 20;
    const QString big = TestFiles::writeLarge(folder.path() + u"/b b"_s, BigSize);
    const QString last = TestFiles::write(folder.path() + u"/c c"_s, "three");

    QProcess process;
    // Started, not run, so that the test can watch it and signal it.
    velmora.start(process, {u"--copy-to"_s, copyTo, u"--apply"_s, u"remove-spaces"_s, first, big, last});
    QVERIFY(process.waitForStarted());
    // The copy of the big file is under way once the journal records it (and, on the FUSE file system,
    // once its temporary file is there).
    const QString journals = velmora.stateFolder() + u"/velmora"_s;
    // The copy is seen under way when the first journal's first 64 KiB hold a "C" record for entry
    // 2, the big file being the second path; no journal yet gives an empty path and false. On FUSE
    // the temporary ".velmora-copy-*" file must be in `output` as well.
    const auto copying = [&] {
        const QString journal = RunJournal::JournalFiles(journals).value(0);
        QFile file(journal);
        if (journal.isEmpty() || !file.open(QIODevice::ReadOnly) || !file.read(1 << 16).contains("\nC\t2\t"))
            return false;
        return !fuse || !QDir(output.path()).entryList({u".velmora-copy-*"_s}, QDir::Files | QDir::Hidden).isEmpty();
    };
    QDeadlineTimer deadline(60'000);
    // Polled every 0.5 ms for up to 60 seconds while the process runs.
    while (!copying() && process.state() == QProcess::Running && !deadline.hasExpired())
        QThread::usleep(500);
    QVERIFY2(copying(), "the copy of the big file was never seen in progress");
    // The signal goes to the program's process id.
    QCOMPARE(::kill(pid_t(process.processId()), signal), 0);
    QVERIFY(process.waitForFinished(60'000));

    // The copy under way was completed; the next file was never begun; nothing temporary is left.
    QCOMPARE(TestFiles::names(output.path()), (QStringList{u"aa"_s, u"bb"_s}));
    QCOMPARE(QFileInfo(output.path() + u"/bb"_s).size(), BigSize);
    // The same journal file the test watched.
    const auto journal = RunJournal::Read(RunJournal::JournalFiles(journals).value(0));
    QVERIFY(journal);
    QByteArray kinds;
    for (const RunJournal::Record &record : journal->records)
        kinds += char(record.kind);
    // Two records for each of the two copies, and none for the third file.
    QCOMPARE(kinds, QByteArray("CWCW"));
    // The journal is neither marked complete nor torn.
    QVERIFY(!journal->complete && !journal->torn);
    // The report, then the end by the signal, as a program without a handler would end.
    QCOMPARE(QString::fromUtf8(process.readAllStandardOutput()),
        first + u" -> "_s + copyTo + u"/aa\n"_s + big + u" -> "_s + copyTo + u"/bb\n"_s);
    // The summary counts the third file as not handled and names the signal.
    const QString err = QString::fromUtf8(process.readAllStandardError());
    QVERIFY2(err.endsWith(u"velmora: 2 files copied, 0 failed, 1 not handled; stopped by "_s + name + u'\n'),
        qPrintable(err));
    QCOMPARE(process.exitStatus(), QProcess::CrashExit);
    QCOMPARE(process.exitCode(), signal);

    // The journal left by the stopped run undoes both copies, which had replaced nothing.
    const auto undone = velmora.run({u"--undo"_s});
    QCOMPARE(undone.exitCode, 0);
    QVERIFY2(undone.err.contains(u"2 files restored"_s), qPrintable(undone.err));
    QCOMPARE(TestFiles::names(output.path()), QStringList());
}

// SIGTERM while --rules reads the files' data ahead of its plan: the reading stops, and the plan does not
// go on to read the files left one by one. Each TIFF here is read whole (16 MiB, sparse), so reading them
// all takes seconds; the files opened are counted through inotify.
void TestCommandLine::signalStopsTheReading()
{
    QTemporaryDir folder;
    // 400 files, each read in full for the template's field.
    constexpr int Files = 400;
    for (int i = 0; i < Files; ++i) {
        // Ten header bytes, given with their length so that the zero bytes among them are kept.
        const QString file
            = TestFiles::write(folder.path() + u"/%1.tif"_s.arg(i), QByteArray("II*\0\x08\0\0\0\0\0", 10));
        // truncate extends each file to 16 MiB without writing, so the files take little space.
        QVERIFY(::truncate(TestFiles::nativePath(file).constData(), 16 << 20) == 0);
    }
    QTemporaryDir rules;
    // The template takes "taken" or, without it, the modification time, so each file's data is
    // read ahead of the plan.
    const QString byDate = TestFiles::write(rules.path() + u"/date.json"_s,
        RulesFile({"{\"kind\": \"template\", \"template\": \"{taken|mtime:yyyy} {name}\"}"}));
    // Non-blocking, so countOpens reads what is queued and returns once nothing is left.
    const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    QVERIFY(watch >= 0);
    const auto closeWatch = qScopeGuard([&] { ::close(watch); });
    // Only opens in the folder are watched.
    QVERIFY(::inotify_add_watch(watch, TestFiles::nativePath(folder.path()).constData(), IN_OPEN) >= 0);
    int opened = 0;
    const auto countOpens = [&] {
        alignas(inotify_event) char buffer[4096];
        // Reads until the non-blocking descriptor has nothing more to give.
        for (ssize_t got; (got = ::read(watch, buffer, sizeof buffer)) > 0;) {
            for (ssize_t at = 0; at < got;) {
                const auto *event = reinterpret_cast<const inotify_event *>(buffer + at);
                if (event->len > 0) // a file in the folder, not the folder listed
                    ++opened;
                // Events have a variable length: the fixed header and `len` bytes of name.
                at += ssize_t(sizeof(inotify_event) + event->len);
            }
        }
    };

    const VelmoraProcess velmora;
    QProcess process;
    // A dry run, so nothing would be renamed even if the reading finished.
    velmora.start(process, {u"--rules"_s, byDate, u"--dry-run"_s, folder.path()});
    QVERIFY(process.waitForStarted());
    QDeadlineTimer deadline(60'000);
    // Waits for the first file to be opened, polling every 0.5 ms for up to 60 seconds.
    while (opened == 0 && process.state() == QProcess::Running && !deadline.hasExpired()) {
        QThread::usleep(500);
        countOpens();
    }
    QVERIFY2(opened > 0 && process.state() == QProcess::Running, "the reading was never seen under way");
    QCOMPARE(::kill(pid_t(process.processId()), SIGTERM), 0);
    QVERIFY(process.waitForFinished(120'000));
    // Opens after the signal are counted too.
    countOpens();
    // Fewer than 200 of 400 opened: the reading stopped long before its end.
    QVERIFY2(opened < Files / 2, qPrintable(u"%1 of %2 files were read"_s.arg(opened).arg(Files)));
    // No plan was printed after the signal.
    QCOMPARE(process.readAllStandardOutput(), QByteArray());
}

// SIGTERM while --undo brings back a file that a copy replaced: that step is completed, the undo stops
// before the next one, says so and ends by the signal, and another --undo restores the rest. The undo
// reads the trash's record of the file it brings back; that record is made a FIFO here, so the undo waits
// in that step until the test has sent the signal.
void TestCommandLine::signalStopsTheUndo()
{
    const VelmoraProcess velmora; // its own journals and trash
    QTemporaryDir folder;
    QTemporaryDir output;
    constexpr int Files = 5;
    QStringList sources;
    for (int i = 1; i <= Files; ++i) {
        // "f 1" to "f 5" hold "new", and the output folder already holds "f1" to "f5" with "old",
        // so each copy replaces a file that goes to the trash.
        sources << TestFiles::write(folder.path() + u"/f %1"_s.arg(i), "new");
        TestFiles::write(output.path() + u"/f%1"_s.arg(i), "old");
    }
    const auto applied
        = velmora.run(QStringList{u"--copy-to"_s, output.path(), u"--apply"_s, u"remove-spaces"_s} + sources);
    QCOMPARE(applied.exitCode, 0);

    // The undo goes from the last step back: the third file's record is read after the fifth's and the fourth's.
    const auto journal = RunJournal::Read(NewJournal(velmora));
    QVERIFY(journal);
    QString trashed;
    // The InTrash record for entry 3 holds the trashed file's path in its second field.
    for (const RunJournal::Record &record : journal->records) {
        if (record.kind == RunJournal::RecordKind::InTrash && record.entry == 3)
            trashed = record.second;
    }
    QVERIFY(!trashed.isEmpty());
    // The trash's info file for that path, which the undo reads.
    const QString info = FileSystem::trashInfoPath(trashed);
    // Its content is kept, to be written through the FIFO later.
    const QByteArray record = TestFiles::read(info);
    QVERIFY(record.contains("[Trash Info]"));
    QVERIFY(QFile::remove(info));
    // A FIFO under the same name: the undo's read of it blocks until a writer comes.
    QCOMPARE(::mkfifo(TestFiles::nativePath(info).constData(), 0600), 0);

    QProcess process;
    velmora.start(process, {u"--undo"_s});
    QVERIFY(process.waitForStarted());
    // The FIFO opens for writing once the undo has opened it for reading: the undo is in the third file's
    // step, and waits there for the record.
    int fifo = -1;
    QDeadlineTimer deadline(60'000);
    // A non-blocking open of a FIFO for writing fails while no reader has it open, so success
    // means the undo has opened it.
    while ((fifo = ::open(TestFiles::nativePath(info).constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC)) < 0
        && process.state() == QProcess::Running && !deadline.hasExpired())
        QThread::usleep(500);
    QVERIFY2(fifo >= 0, "the undo never read the trash's record");
    const auto closeFifo = qScopeGuard([&] {
        if (fifo >= 0)
            ::close(fifo);
    });
    // Signal first, then the record: the signal is pending while the undo is in the third step,
    // which then completes.
    QCOMPARE(::kill(pid_t(process.processId()), SIGTERM), 0);
    QCOMPARE(::write(fifo, record.constData(), size_t(record.size())), ssize_t(record.size()));
    ::close(fifo);
    // Closed here, so the guard does not close it again.
    fifo = -1;
    QVERIFY(process.waitForFinished(60'000));

    const QString err = QString::fromUtf8(process.readAllStandardError());
    // Three restored: the fifth, the fourth and the third.
    QVERIFY2(
        err.endsWith(u"velmora: 3 files restored; stopped by SIGTERM, and the rest of the run stays to be undone\n"_s),
        qPrintable(err));
    QCOMPARE(process.exitStatus(), QProcess::CrashExit);
    QCOMPARE(process.exitCode(), int(SIGTERM));
    // Files 3 to 5 are back to "old"; 1 and 2 still hold the copy.
    for (int i = 1; i <= Files; ++i)
        QCOMPARE(TestFiles::read(output.path() + u"/f%1"_s.arg(i)), QByteArray(i >= 3 ? "old" : "new"));

    const auto undone = velmora.run({u"--undo"_s});
    QCOMPARE(undone.exitCode, 0);
    // The second undo restores the two left.
    QVERIFY2(undone.err.contains(u"velmora: 2 files restored"_s), qPrintable(undone.err));
    for (int i = 1; i <= Files; ++i)
        QCOMPARE(TestFiles::read(output.path() + u"/f%1"_s.arg(i)), QByteArray("old"));
}

void TestCommandLine::rulesFromFileOrPreset_data()
{
    QTest::addColumn<QString>("value"); // --rules VALUE, "#" for the working folder

    QTest::newRow("absolute file") << u"#/tidy.json"_s;
    QTest::newRow("relative file") << u"tidy.json"_s;
    QTest::newRow("path with a slash") << u"./tidy.json"_s;
    QTest::newRow("existing file without .json") << u"plain"_s;
    QTest::newRow("preset") << u"tidy"_s;
    // A folder "photos" is in the working folder; the value still names the preset.
    QTest::newRow("preset named as a folder here") << u"photos"_s;
}

void TestCommandLine::rulesFromFileOrPreset()
{
    QFETCH(QString, value);

    const VelmoraProcess velmora;
    QTemporaryDir working;
    // The same rules as a file in the working folder, and under a second name with no ".json".
    TestFiles::write(working.path() + u"/tidy.json"_s, TidyRules());
    TestFiles::write(working.path() + u"/plain"_s, TidyRules());
    WritePreset(velmora, u"tidy"_s, TidyRules());
    // Presets that would change nothing, named as the files are: a file is read before a preset.
    WritePreset(velmora, u"plain"_s, RulesFile({}));
    // A preset named "tidy.json" must not be taken for the file "tidy.json".
    WritePreset(velmora, u"tidy.json"_s, RulesFile({}));
    // A folder is no rules file: its name is the preset's.
    QVERIFY(QDir(working.path()).mkdir(u"photos"_s));
    WritePreset(velmora, u"photos"_s, TidyRules());
    QTemporaryDir folder;
    const QString first = TestFiles::write(folder.path() + u"/a draft.txt"_s, "1");
    const QString second = TestFiles::write(folder.path() + u"/sub/draft"_s, "2");

    // "#" appears only in the first row.
    value.replace(u"#"_s, working.path());
    // Run in `working`, so relative values resolve there.
    const auto result = velmora.run({u"--rules"_s, value, folder.path()}, working.path());
    QCOMPARE(result.exitCode, 0);
    // "a draft.txt" becomes "a _.txt", then "x-a _.txt"; "sub/draft" becomes "_", then "x-_". A
    // preset that changes nothing would have left both names, so the match shows which rules were
    // read.
    QCOMPARE(TestFiles::treePaths(folder.path()), (QStringList{u"sub"_s, u"sub/x-_"_s, u"x-a _.txt"_s}));
    QCOMPARE(TestFiles::read(folder.path() + u"/x-a _.txt"_s), QByteArray("1"));
    QCOMPARE(result.outLines(),
        (QStringList{
            first + u" -> "_s + folder.path() + u"/x-a _.txt"_s, second + u" -> "_s + folder.path() + u"/sub/x-_"_s}));
    QVERIFY2(result.err.contains(u"2 files renamed"_s), qPrintable(result.err));
}

void TestCommandLine::rulesDryRun()
{
    const VelmoraProcess velmora;
    WritePreset(velmora, u"tidy"_s, TidyRules());
    QTemporaryDir folder;
    const QString first = TestFiles::write(folder.path() + u"/a draft.txt"_s);
    // The second file already has the first file's new name.
    const QString second = TestFiles::write(folder.path() + u"/x-a _.txt"_s);
    const QString third = TestFiles::write(folder.path() + u"/notes"_s);
    const auto before = TestFiles::snapshot(folder.path());

    const auto result = velmora.run({u"--dry-run"_s, u"--rules"_s, u"tidy"_s, first, second, third});
    // The second file's new name is its own name once more, and the first one wants its name: a chain the
    // order-safe apply makes from its free end, no conflict.
    QCOMPARE(result.exitCode, 0);
    QCOMPARE(TestFiles::snapshot(folder.path()), before);
    const QStringList lines = result.outLines();
    // One line per file and no more.
    QCOMPARE(lines.size(), 3);
    QCOMPARE(lines[0], first + u"\tx-a _.txt\trenamed"_s);
    // The second file gets "x-" once more in front of its name.
    QVERIFY2(lines[1].startsWith(second + u"\tx-x-a _.txt\t"_s), qPrintable(lines[1]));
    QVERIFY2(lines[2].startsWith(third + u"\tx-notes\t"_s), qPrintable(lines[2]));
    QVERIFY2(result.err.contains(u"dry run, nothing changed"_s), qPrintable(result.err));
    QCOMPARE(TestFiles::treePaths(velmora.stateFolder()).filter(u".journal"_s), QStringList());
}

void TestCommandLine::rulesCopyTo()
{
    const VelmoraProcess velmora;
    WritePreset(velmora, u"tidy"_s, TidyRules());
    QTemporaryDir folder;
    QTemporaryDir output;
    const QString source = TestFiles::write(folder.path() + u"/a draft.txt"_s, "new");
    // The output folder already holds the new name.
    TestFiles::write(output.path() + u"/x-a _.txt"_s, "old");

    const auto result = velmora.run({u"--rules"_s, u"tidy"_s, u"--copy-to"_s, output.path(), source});
    QCOMPARE(result.exitCode, 0);
    // The source keeps its name.
    QCOMPARE(TestFiles::names(folder.path()), QStringList{u"a draft.txt"_s});
    QCOMPARE(TestFiles::read(output.path() + u"/x-a _.txt"_s), QByteArray("new"));
    QCOMPARE(result.outLines(), QStringList{source + u" -> "_s + output.path() + u"/x-a _.txt"_s});
    QVERIFY2(result.err.contains(u"1 file copied"_s), qPrintable(result.err));
}

// A file that cannot take its new name fails as in any run (exit 1), the others are renamed, and the
// journal names the rules so that --undo brings the names back.
void TestCommandLine::rulesFailureUndoAndJournal()
{
    const VelmoraProcess velmora;
    QTemporaryDir working;
    // Every "b" becomes "a".
    const QString rules = TestFiles::write(working.path() + u"/b-to-a.json"_s,
        RulesFile({"{\"kind\": \"operation\", \"key\": \"replace-text\", \"text\": \"b\", \"with\": \"a\"}"}));
    QTemporaryDir folder;
    const QString taken = TestFiles::write(folder.path() + u"/a.txt"_s, "a");
    const QString blocked = TestFiles::write(folder.path() + u"/b.txt"_s, "b");
    // "a.txt" has no "b"; "b.txt" wants "a.txt", which "a.txt" keeps; "bc" becomes "ac".
    const QString free = TestFiles::write(folder.path() + u"/bc"_s, "bc");
    const auto before = TestFiles::snapshot(folder.path());

    // The new name of b.txt stays taken: --on-conflict skip passes it over and applies the rest.
    const auto result = velmora.run({u"--rules"_s, rules, u"--on-conflict"_s, u"skip"_s, taken, blocked, free});
    // Exit 1 because one file was passed over.
    QCOMPARE(result.exitCode, 1);
    QCOMPARE(TestFiles::names(folder.path()), (QStringList{u"a.txt"_s, u"ac"_s, u"b.txt"_s}));
    // "a.txt" still holds its own content.
    QCOMPARE(TestFiles::read(folder.path() + u"/a.txt"_s), QByteArray("a"));
    QVERIFY2(result.err.contains(blocked), qPrintable(result.err));
    QCOMPARE(result.outLines(), QStringList{free + u" -> "_s + folder.path() + u"/ac"_s});

    const QString journal = NewJournal(velmora);
    QVERIFY(!journal.isEmpty());
    QVERIFY2(TestFiles::read(journal).contains("Rename with Rules"), TestFiles::read(journal).constData());
    // Undo brings back the one rename, and the folder is as before.
    QCOMPARE(velmora.run({u"--undo"_s}).exitCode, 0);
    QCOMPARE(TestFiles::snapshot(folder.path()), before);
}

// Steps written on the command line make the same rule set as a rules file: the same plan, the same run
// with its journal and undo, and --rules' default of stopping at a conflict.
void TestCommandLine::inlineSteps()
{
    const VelmoraProcess velmora;
    QTemporaryDir working;
    // In this raw string "\\d" is JSON's escape for \d, the same pattern the --step below writes
    // as (\d+).
    const QString rules = TestFiles::write(working.path() + u"/rules.json"_s,
        RulesFile({R"j({"kind": "replace", "find": "(\\d+)", "with": "#$1", "regex": true})j",
            R"j({"kind": "case", "to": "title", "scope": "name"})j"}));
    // "$1" stands for the first group, so "12" becomes "#12"; "regex" alone switches it on; case
    // to=title follows.
    const QStringList steps{
        u"--step"_s, u"replace find=(\\d+) with=#$1 regex"_s, u"--step"_s, u"case to=title scope=name"_s};
    QTemporaryDir folder;
    const QString first = TestFiles::write(folder.path() + u"/img 12 draft.jpg"_s);
    const QString second = TestFiles::write(folder.path() + u"/b 7.txt"_s);
    const auto before = TestFiles::snapshot(folder.path());

    const auto fromFile = velmora.run(QStringList{u"--dry-run"_s, u"--rules"_s, rules, first, second});
    // The same files with the steps given inline.
    const auto inline_ = velmora.run(QStringList{u"--dry-run"_s} + steps + QStringList{first, second});
    QCOMPARE(inline_.exitCode, 0);
    // Identical output and error, byte for byte.
    QCOMPARE(inline_.out, fromFile.out);
    QCOMPARE(inline_.err, fromFile.err);
    // "img 12 draft.jpg" becomes "img #12 draft.jpg", then "Img #12 Draft.Jpg"; "b 7.txt" becomes
    // "B #7.Txt".
    QCOMPARE(inline_.outLines(),
        (QStringList{first + u"\tImg #12 Draft.Jpg\trenamed"_s, second + u"\tB #7.Txt\trenamed"_s}));

    // The real run, with steps only.
    const auto run = velmora.run(steps + QStringList{first, second});
    QCOMPARE(run.exitCode, 0);
    QCOMPARE(TestFiles::names(folder.path()), (QStringList{u"B #7.Txt"_s, u"Img #12 Draft.Jpg"_s}));
    const QString journal = NewJournal(velmora);
    QVERIFY2(TestFiles::read(journal).contains("Rename with Rules"), TestFiles::read(journal).constData());
    QCOMPARE(velmora.run({u"--undo"_s}).exitCode, 0);
    QCOMPARE(TestFiles::snapshot(folder.path()), before);

    // Two files wanting one name: nothing changes unless --on-conflict says otherwise.
    const auto conflict
        = velmora.run({u"--step"_s, u"replace find=12 with=7"_s, u"--step"_s, u"replace find='img ' with='b '"_s,
            u"--step"_s, u"replace find=' draft.jpg' with=.txt scope=name"_s, first, second});
    // The first file goes "img 12 draft.jpg", "img 7 draft.jpg", "b 7 draft.jpg", "b 7.txt", the
    // name the second file keeps; quotes keep the spaces in "img " and " draft.jpg". Stopping at
    // the conflict is the default here: status 1 and nothing renamed.
    QCOMPARE(conflict.exitCode, 1);
    QCOMPARE(TestFiles::snapshot(folder.path()), before);
}

void TestCommandLine::listSteps()
{
    const auto list = velmora.run({u"--list-steps"_s});
    QCOMPARE(list.exitCode, 0);
    // Output equals Rules::StepListing line for line.
    QCOMPARE(list.outLines(), Rules::StepListing());
    QVERIFY(list.err.isEmpty());
}

void TestCommandLine::rulesUsageErrors_data()
{
    QTest::addColumn<QStringList>("arguments"); // "@" is the file, "%" the folder of rules files
    QTest::addColumn<QString>("message");

    QTest::newRow("not JSON") << QStringList{u"--rules"_s, u"%/broken.json"_s, u"@"_s} << u"not JSON"_s;
    QTest::newRow("unknown version") << QStringList{u"--rules"_s, u"%/newer.json"_s, u"@"_s} << u"unknown version 2"_s;
    // Step 1 is an insert without "at"; step 2 has "at": -1, which is refused.
    QTest::newRow("wrong value") << QStringList{u"--rules"_s, u"%/wrong.json"_s, u"@"_s}
                                 << u"step 2 (\"insert\"): \"at\" must be a whole number"_s;
    // "many" as a count: the step reads but cannot be made.
    QTest::newRow("step that cannot be made")
        << QStringList{u"--rules"_s, u"%/count.json"_s, u"@"_s} << u"Step 1: count \"many\""_s;
    QTest::newRow("missing file") << QStringList{u"--rules"_s, u"%/nothing.json"_s, u"@"_s} << u"nothing.json"_s;
    // A folder given to --rules is refused.
    QTest::newRow("a folder") << QStringList{u"--rules"_s, u"%"_s, u"@"_s} << u"--rules"_s;
    QTest::newRow("unknown preset") << QStringList{u"--rules"_s, u"nothing"_s, u"@"_s} << u"unknown preset 'nothing'"_s;
    QTest::newRow("damaged preset") << QStringList{u"--rules"_s, u"damaged"_s, u"@"_s}
                                    << u"preset 'damaged': not JSON"_s;
    // "--rules=" has an empty value.
    QTest::newRow("empty") << QStringList{u"--rules="_s, u"@"_s} << u"--rules must not be empty"_s;
    QTest::newRow("with --apply") << QStringList{u"--rules"_s, u"tidy"_s, u"--apply"_s, u"remove-spaces"_s, u"@"_s}
                                  << u"one at a time"_s;
    QTest::newRow("with an answer") << QStringList{u"--rules"_s, u"tidy"_s, u"--with"_s, u"x"_s, u"@"_s}
                                    << u"--rules takes no --with"_s;
    QTest::newRow("with --ignore-case") << QStringList{u"--rules"_s, u"tidy"_s, u"--ignore-case"_s, u"@"_s}
                                        << u"--rules takes no --ignore-case"_s;
    QTest::newRow("no paths") << QStringList{u"--rules"_s, u"tidy"_s} << u"no files given"_s;
    QTest::newRow("list with a path") << QStringList{u"--list-rules"_s, u"@"_s} << u"--list-rules takes no paths"_s;
    QTest::newRow("list with --rules") << QStringList{u"--list-rules"_s, u"--rules"_s, u"tidy"_s} << u"one at a time"_s;
    QTest::newRow("template with an unknown field")
        << QStringList{u"--rules"_s, u"%/field.json"_s, u"@"_s} << u"Step 1: unknown field {artst}"_s;
    QTest::newRow("template with a bad format")
        << QStringList{u"--rules"_s, u"%/format.json"_s, u"@"_s} << u"the format \"DD.MM.YYYY\" of {taken}"_s;
    QTest::newRow("show-data with --rules")
        << QStringList{u"--show-data"_s, u"--rules"_s, u"tidy"_s, u"@"_s} << u"one at a time"_s;
    // --show-data takes no other option.
    QTest::newRow("show-data with an option")
        << QStringList{u"--show-data"_s, u"--extension"_s, u"jpg"_s, u"@"_s} << u"--show-data takes files"_s;
    QTest::newRow("show-data without files") << QStringList{u"--show-data"_s} << u"no files given"_s;
    QTest::newRow("show-data of a missing file")
        << QStringList{u"--show-data"_s, u"%/nothing.jpg"_s} << u"nothing.jpg"_s;
}

void TestCommandLine::rulesUsageErrors()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, message);

    const VelmoraProcess velmora;
    // The presets the rows name.
    WritePreset(velmora, u"tidy"_s, TidyRules());
    // A preset cut short inside its JSON.
    WritePreset(velmora, u"damaged"_s, "{\"version\": 1, \"steps\": [");
    QTemporaryDir rules;
    // Not JSON at all.
    TestFiles::write(rules.path() + u"/broken.json"_s, "version = 1");
    TestFiles::write(rules.path() + u"/newer.json"_s, "{\"version\": 2, \"steps\": []}");
    TestFiles::write(
        rules.path() + u"/wrong.json"_s, RulesFile({"{\"kind\": \"insert\"}", "{\"kind\": \"insert\", \"at\": -1}"}));
    TestFiles::write(rules.path() + u"/count.json"_s,
        RulesFile({"{\"kind\": \"operation\", \"key\": \"remove-first\", \"count\": \"many\"}"}));
    TestFiles::write(
        rules.path() + u"/field.json"_s, RulesFile({"{\"kind\": \"template\", \"template\": \"{artst} - {title}\"}"}));
    TestFiles::write(rules.path() + u"/format.json"_s,
        RulesFile({"{\"kind\": \"template\", \"template\": \"{taken:DD.MM.YYYY}\"}"}));
    QTemporaryDir folder;
    const QString file = TestFiles::write(folder.path() + u"/a draft"_s);
    // "@" is replaced whole and "%" inside the text.
    for (QString &argument : arguments) {
        if (argument == u"@"_s)
            argument = file;
        else
            argument.replace(u"%"_s, rules.path());
    }
    const auto before = TestFiles::snapshot(folder.path());
    const auto result = velmora.run(arguments);
    QCOMPARE(result.exitCode, 2);
    QVERIFY2(result.err.contains(message), qPrintable(result.err));
    QVERIFY(result.out.isEmpty());
    QCOMPARE(TestFiles::snapshot(folder.path()), before);
    // No journal: nothing ran.
    QCOMPARE(TestFiles::treePaths(velmora.stateFolder()).filter(u".journal"_s), QStringList());
}

// --show-data prints what a template can take from each file; a file that cannot be read is told, and
// a FIFO named like a photo is never opened (the run would hang on it).
void TestCommandLine::showData()
{
    QTemporaryDir folder;
    const QString notes = TestFiles::write(folder.path() + u"/My Folder/notes.v2.txt"_s, "text");
    // A fixed local time is set as the file's modification time and read back in the "mtime" line.
    const QDateTime when(QDate(2022, 12, 31), QTime(8, 9, 10));
    TestFiles::setModified(notes, when.toSecsSinceEpoch());
    const QString fifo = folder.path() + u"/waiting.jpg"_s;
    // A FIFO named like a photo.
    TestFiles::makeFifo(fifo);

    const VelmoraProcess velmora;
    const auto result = velmora.run({u"--show-data"_s, notes, fifo});
    // Exit 1 because the FIFO could not be read.
    QCOMPARE(result.exitCode, 1);
    // One "key\tvalue" line each: "name" is the name without its last extension, "ext" that
    // extension, "folder" the holding folder's own name; nothing is printed for the FIFO.
    QCOMPARE(result.outLines(),
        (QStringList{u"file\t"_s + notes, u"name\tnotes.v2"_s, u"ext\ttxt"_s, u"folder\tMy Folder"_s,
            u"mtime\t2022-12-31 08:09:10"_s}));
    QVERIFY2(result.err.contains(u"waiting.jpg': not a regular file"_s), qPrintable(result.err));

    const auto help = velmora.run({u"--help"_s});
    // --help lists --show-data.
    QVERIFY(help.out.contains(u"--show-data"_s));
}

// A template step in a rules file: the dry run shows the names, a file without the value is refused and
// left alone, and the run renames as the dry run showed.
void TestCommandLine::templateRules()
{
    QTemporaryDir folder;
    const QString a = TestFiles::write(folder.path() + u"/a.txt"_s, "A");
    const QDateTime when(QDate(2019, 7, 1), QTime(12, 0, 0));
    // The modification time serves where "taken" is missing.
    TestFiles::setModified(a, when.toSecsSinceEpoch());
    QTemporaryDir rules;
    const QString byDate = TestFiles::write(rules.path() + u"/date.json"_s,
        RulesFile({"{\"kind\": \"template\", \"template\": \"{taken|mtime:yyyy-MM} {name}\"}"}));
    const QString byArtist = TestFiles::write(
        rules.path() + u"/artist.json"_s, RulesFile({"{\"kind\": \"template\", \"template\": \"{artist} - {name}\"}"}));

    const VelmoraProcess velmora;
    // A dry run over the whole folder.
    const auto dry = velmora.run({u"--rules"_s, byDate, u"--dry-run"_s, folder.path()});
    QCOMPARE(dry.exitCode, 0);
    // The first plan line: the year and month of the time set, a space, and "a.txt".
    QCOMPARE(dry.outLines().value(0), a + u"\t2019-07 a.txt\trenamed"_s);

    const auto missing = velmora.run({u"--rules"_s, byArtist, folder.path()});
    // Exit 1: the file has no value for the field.
    QCOMPARE(missing.exitCode, 1);
    QVERIFY2(missing.err.contains(a + u": no value for {artist}"_s), qPrintable(missing.err));
    // The refused file is left alone.
    QCOMPARE(TestFiles::names(folder.path()), QStringList{u"a.txt"_s});

    const auto run = velmora.run({u"--rules"_s, byDate, folder.path()});
    QCOMPARE(run.exitCode, 0);
    // Renamed as the dry run showed.
    QCOMPARE(TestFiles::names(folder.path()), QStringList{u"2019-07 a.txt"_s});
}

void TestCommandLine::listRules()
{
    const VelmoraProcess velmora;
    // No presets yet: empty output and status 0.
    const auto none = velmora.run({u"--list-rules"_s});
    QCOMPARE(none.exitCode, 0);
    QCOMPARE(none.out, QString());

    WritePreset(velmora, u"tidy"_s, TidyRules());
    // A preset with no steps.
    WritePreset(velmora, u"Empty"_s, RulesFile({}));
    // Version 3 is unknown, so this preset is listed as damaged.
    const QString damaged = WritePreset(velmora, u"newer"_s, "{\"version\": 3, \"steps\": []}");
    const QByteArray damagedBytes = TestFiles::read(damaged);
    // Not a .json file, so not a preset.
    TestFiles::write(velmora.configFolder() + u"/velmora/rules/readme.txt"_s, "not a preset");

    const auto list = velmora.run({u"--list-rules"_s});
    QCOMPARE(list.exitCode, 0);
    // Each line is a name and either the step count or what is wrong; "readme.txt" is not listed.
    QCOMPARE(list.outLines(), (QStringList{u"Empty\t0"_s, u"newer\tdamaged: unknown version 3"_s, u"tidy\t2"_s}));
    // Listing did not rewrite the damaged preset.
    QCOMPARE(TestFiles::read(damaged), damagedBytes);

    const auto help = velmora.run({u"--help"_s});
    QVERIFY(help.out.contains(u"--rules"_s));
    QVERIFY(help.out.contains(u"--list-rules"_s));
}

// Two files that want one name and a third that is free, by an operation, a rule set and their dry runs:
// "#" stands for the folder, "%" for the rules file; `after` is every file as "name:content".
void TestCommandLine::onConflict_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QStringList>("after");
    QTest::addColumn<QString>("out"); // a line of standard output, when not empty
    QTest::addColumn<QString>("err"); // a text of standard error, when not empty

    // Parts of the argument lists below.
    const QStringList apply{u"--apply"_s, u"remove-spaces"_s};
    const QStringList rules{u"--rules"_s, u"%"_s};
    const QStringList dryRun{u"--dry-run"_s};
    const QStringList skip{u"--on-conflict"_s, u"skip"_s};
    const QStringList number{u"--on-conflict"_s, u"number"_s};
    const QStringList stop{u"--on-conflict"_s, u"stop"_s};
    // Contents "1", "2" and "3" in the order the files are written below.
    const QStringList untouched{u"a  b:2"_s, u"a b:1"_s, u"c d:3"_s};
    // Both files that want "ab" are passed over, the third is renamed.
    const QStringList skipped{u"a  b:2"_s, u"a b:1"_s, u"cd:3"_s};
    // The second file that wants "ab" gets the first free number.
    const QStringList numbered{u"ab:1"_s, u"ab (2):2"_s, u"cd:3"_s};
    // The conflict is told for "a  b"; "#" is later replaced by the folder.
    const QString sameName = u"#/a  b: conflict: another file gets the same new name"_s;

    // --apply passes over both conflicting files by default, as with skip.
    QTest::newRow("apply") << apply << 1 << skipped << u"#/c d -> #/cd"_s << sameName;
    QTest::newRow("apply/skip") << apply + skip << 1 << skipped << u"#/c d -> #/cd"_s << sameName;
    // "a b" keeps "ab"; "a  b" gets "ab (2)".
    QTest::newRow("apply/number") << apply + number << 0 << numbered << u"#/a  b -> #/ab (2)"_s
                                  << u"3 files renamed, 0 failed"_s;
    QTest::newRow("apply/stop") << apply + stop << 1 << untouched << QString() << sameName;
    // --rules stops at a conflict by default: nothing is renamed.
    QTest::newRow("rules") << rules << 1 << untouched << QString() << sameName;
    QTest::newRow("rules/skip") << rules + skip << 1 << skipped << u"#/c d -> #/cd"_s << sameName;
    QTest::newRow("rules/number") << rules + number << 0 << numbered << u"#/a  b -> #/ab (2)"_s << QString();
    QTest::newRow("rules/stop") << rules + stop << 1 << untouched << QString() << sameName;
    // A dry run of --apply exits 0 and changes nothing.
    QTest::newRow("dry-run/apply") << dryRun + apply << 0 << untouched << QString() << u"nothing changed"_s;
    // The dry run shows the numbered name.
    QTest::newRow("dry-run/apply/number")
        << dryRun + apply + number << 0 << untouched << u"#/a  b\tab (2)\trenamed"_s << QString();
    // With stop a dry run exits 1; so do --rules' dry runs by default, while skip makes them exit
    // 0.
    QTest::newRow("dry-run/apply/stop") << dryRun + apply + stop << 1 << untouched << QString() << QString();
    QTest::newRow("dry-run/rules") << dryRun + rules << 1 << untouched << QString() << QString();
    QTest::newRow("dry-run/rules/skip") << dryRun + rules + skip << 0 << untouched << QString() << QString();
    // "ask" is no value: a usage error.
    QTest::newRow("bad-value") << apply + QStringList{u"--on-conflict"_s, u"ask"_s} << 2 << untouched << QString()
                               << u"--on-conflict 'ask'"_s;
}

void TestCommandLine::onConflict()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    QFETCH(QStringList, after);
    QFETCH(QString, out);
    QFETCH(QString, err);

    const VelmoraProcess velmora;
    QTemporaryDir folder, working;
    const QString rules = TestFiles::write(
        working.path() + u"/spaces.json"_s, RulesFile({"{\"kind\": \"operation\", \"key\": \"remove-spaces\"}"}));
    const QStringList files{TestFiles::write(folder.path() + u"/a b"_s, "1"),
        TestFiles::write(folder.path() + u"/a  b"_s, "2"), TestFiles::write(folder.path() + u"/c d"_s, "3")};
    // "%" is replaced in every argument.
    arguments.replaceInStrings(u"%"_s, rules);
    out.replace(u"#"_s, folder.path());
    err.replace(u"#"_s, folder.path());

    const auto result = velmora.run(arguments + files);
    // The status and both outputs are printed when the status differs.
    QVERIFY2(result.exitCode == exitCode, qPrintable(u"exit %1\n"_s.arg(result.exitCode) + result.out + result.err));
    QCOMPARE(Contents(folder.path()), after);
    if (!out.isEmpty())
        QVERIFY2(result.outLines().contains(out), qPrintable(result.out));
    if (!err.isEmpty())
        QVERIFY2(result.err.contains(err), qPrintable(result.err));
    // After a usage error, or when no file changed, no journal must be left.
    if (exitCode == 2 || after == QStringList{u"a  b:2"_s, u"a b:1"_s, u"c d:3"_s})
        QCOMPARE(TestFiles::treePaths(velmora.stateFolder()).filter(u".journal"_s), QStringList());
}

// "aab" becomes "ab", whose file becomes "b": the apply renames from the chain's free end, and undo brings
// both back (an entry-by-entry run would find "ab" taken).
void TestCommandLine::applyShiftChain()
{
    const VelmoraProcess velmora;
    QTemporaryDir folder;
    // "aab" loses its first character and becomes "ab"; "ab" becomes "b".
    const QString first = TestFiles::write(folder.path() + u"/aab"_s, "1");
    const QString second = TestFiles::write(folder.path() + u"/ab"_s, "2");
    const auto before = TestFiles::snapshot(folder.path());

    const auto result = velmora.run({u"--apply"_s, u"remove-first"_s, u"--count"_s, u"1"_s, first, second});
    // No conflict: the apply renames "ab" to "b" first, then "aab" to "ab".
    QVERIFY2(result.exitCode == 0, qPrintable(result.err));
    QCOMPARE(Contents(folder.path()), (QStringList{u"ab:1"_s, u"b:2"_s}));
    QCOMPARE(result.outLines().size(), 2);
    // The first file's new path is the second file's old one.
    QVERIFY(result.outLines().contains(first + u" -> "_s + second));
    QVERIFY(result.outLines().contains(second + u" -> "_s + folder.path() + u"/b"_s));

    // Undo brings both back, again from the chain's free end.
    QCOMPARE(velmora.run({u"--undo"_s}).exitCode, 0);
    QCOMPARE(TestFiles::snapshot(folder.path()), before);
}

void TestCommandLine::edit_data()
{
    QTest::addColumn<QByteArray>("visual"); // the body of the script $VISUAL names; empty: no $VISUAL
    QTest::addColumn<QString>("editor"); // $EDITOR, "@" standing for the quoted path of the script below
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("yes");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QStringList>("after");
    QTest::addColumn<QString>("message"); // in standard error

    // Replaces the first space on each line of the file with "_".
    const QByteArray underscore = "sed -i 's/ /_/' \"$last\"";
    const QStringList untouched{u"a 1.txt"_s, u"b 2.txt"_s};
    const QStringList renamed{u"a_1.txt"_s, u"b_2.txt"_s};
    QTest::newRow("editor") << QByteArray() << u"@"_s << underscore << true << 0 << renamed
                            << u"2 files renamed, 0 failed"_s;
    // $VISUAL's script does the edit; $EDITOR's would exit 3, so it is not the one run.
    QTest::newRow("visual-over-editor") << underscore << u"@"_s << QByteArray("exit 3") << true << 0 << renamed
                                        << u"2 files renamed"_s;
    // Split as a shell splits words, without a shell: the quoted argument stays one.
    QTest::newRow("editor-with-argument")
        << QByteArray() << u"@ -e '+ +'"_s << QByteArray("sed -i \"s/ /$2/\" \"$last\"") << true << 0
        << QStringList{u"a+ +1.txt"_s, u"b+ +2.txt"_s} << u"2 files renamed"_s;
    // Inside double quotes \" stays a quote, so $2 is: + "+
    QTest::newRow("editor-double-quoted")
        << QByteArray() << u"@ -e \"+ \\\"+\""_s << QByteArray("sed -i \"s/ /$2/\" \"$last\"") << true << 0
        << QStringList{u"a+ \"+1.txt"_s, u"b+ \"+2.txt"_s} << u"2 files renamed"_s;
    // The backslash keeps the space in the word, so $2 is "+ +".
    QTest::newRow("editor-backslash") << QByteArray() << u"@ -e +\\ +"_s << QByteArray("sed -i \"s/ /$2/\" \"$last\"")
                                      << true << 0 << QStringList{u"a+ +1.txt"_s, u"b+ +2.txt"_s}
                                      << u"2 files renamed"_s;
    // An unclosed quote: nothing changes and the status is 1.
    QTest::newRow("editor-quote-not-closed") << QByteArray() << u"@ -e '+"_s << underscore << true << 1 << untouched
                                             << u"a quote is not closed; nothing was changed"_s;
    // The editor changed the file but ended with status 1, so its edit is not used.
    QTest::newRow("editor-fails") << QByteArray() << u"@"_s << underscore + "; exit 1" << true << 1 << untouched
                                  << u"ended with status 1; nothing was changed"_s;
    QTest::newRow("editor-missing") << QByteArray() << u"/nonexistent/editor --wait"_s << underscore << true << 1
                                    << untouched << u"cannot start the editor '/nonexistent/editor --wait'"_s;
    // One line more than names given: status 2.
    QTest::newRow("line-added") << QByteArray() << u"@"_s << underscore + "; echo c >> \"$last\"" << true << 2
                                << untouched << u"the edited file has 3 lines, and 2 are needed"_s;
    QTest::newRow("line-removed") << QByteArray() << u"@"_s << underscore + "; sed -i 1d \"$last\"" << true << 2
                                  << untouched << u"the edited file has 1 line, and 2 are needed"_s;
    // Names unchanged: status 0.
    QTest::newRow("unchanged") << QByteArray() << u"@"_s << QByteArray("true") << true << 0 << untouched
                               << u"nothing to do"_s;
    // A carriage return added at each line end is dropped on reading, so the names come back
    // unchanged.
    QTest::newRow("windows-line-ends") << QByteArray() << u"@"_s << QByteArray("sed -i 's/$/\\r/' \"$last\"") << true
                                       << 0 << untouched << u"nothing to do"_s;
    // An empty line refuses that name, and the other is unchanged: status 1.
    QTest::newRow("line-emptied") << QByteArray() << u"@"_s << QByteArray("sed -i '1s/.*//' \"$last\"") << true << 1
                                  << untouched << u"no file gets a new name"_s;
    // U+D800 alone is no character: a file cannot have the name as shown.
    QTest::newRow("lone-surrogate") << QByteArray() << u"@"_s
                                    << QByteArray("printf '%s\\n' '\\u{D800}x' 'b 2.txt' > \"$last\"") << true << 1
                                    << untouched << u"1 refused"_s;
    // Without --yes and without a terminal, nothing is applied: status 1.
    QTest::newRow("no-terminal-no-yes") << QByteArray() << u"@"_s << underscore << false << 1 << untouched
                                        << u"--yes applies the names"_s;
}

// The names edited by a scripted editor, in a temporary folder of their own that is empty afterwards.
void TestCommandLine::edit()
{
    QFETCH(QByteArray, visual);
    QFETCH(QString, editor);
    QFETCH(QByteArray, body);
    QFETCH(bool, yes);
    QFETCH(int, exitCode);
    QFETCH(QStringList, after);
    QFETCH(QString, message);

    VelmoraProcess velmora;
    QTemporaryDir folder, scripts, temporary;
    TestFiles::write(folder.path() + u"/a 1.txt"_s, "a");
    TestFiles::write(folder.path() + u"/b 2.txt"_s, "b");
    // A folder with a space: the quoted path is one word.
    const QString editorScript = WriteEditor(scripts.path() + u"/my editors/editor"_s, body);
    // "@" becomes the script's path in single quotes, which keep the space in "my editors" inside
    // one word.
    velmora.setVariable(u"EDITOR"_s, QString(editor).replace(u"@"_s, u"'"_s + editorScript + u"'"_s));
    // An empty string for rows without a visual script.
    velmora.setVariable(u"VISUAL"_s, visual.isEmpty() ? QString() : WriteEditor(scripts.path() + u"/visual"_s, visual));
    // The program's temporary file goes to `temporary`, checked empty at the end.
    velmora.setVariable(u"TMPDIR"_s, temporary.path());

    QStringList arguments{u"--edit"_s, folder.path()};
    // --yes after the folder.
    if (yes)
        arguments << u"--yes"_s;
    const auto result = velmora.run(arguments);
    QVERIFY2(result.exitCode == exitCode, qPrintable(u"exit %1\n"_s.arg(result.exitCode) + result.out + result.err));
    QCOMPARE(TestFiles::names(folder.path()), after);
    QVERIFY2(result.err.contains(message), qPrintable(result.err));
    // The temporary file is removed in every row.
    QCOMPARE(TestFiles::names(temporary.path()), QStringList());
}

// The names go to the editor in a file only the user may read, in the temporary folder; the plan is shown
// as --dry-run shows it, the run is reported as --apply reports it, and undo brings the names back.
void TestCommandLine::editThenUndo()
{
    VelmoraProcess velmora;
    QTemporaryDir folder, scripts, temporary;
    const QString first = TestFiles::write(folder.path() + u"/a 1.txt"_s, "a");
    // A name holding a tab.
    const QString second = TestFiles::write(folder.path() + u"/tab\there"_s, "b");
    const auto before = TestFiles::snapshot(folder.path());
    const QString log = scripts.path() + u"/log"_s;
    velmora.setVariable(u"VISUAL"_s, QString());
    // The editor logs its file's mode, the file's path and its lines, then writes two names; in
    // the shell, printf turns "\\t" into a backslash and "t", the escape for a tab.
    velmora.setVariable(u"EDITOR"_s,
        WriteEditor(scripts.path() + u"/editor"_s,
            "stat -c '%a' \"$last\" > '" + log.toUtf8() + "'; echo \"$last\" >> '" + log.toUtf8()
                + "'; cat \"$last\" >> '" + log.toUtf8() + "'; printf 'one.txt\\ntwo\\\\tthree\\n' > \"$last\""));
    velmora.setVariable(u"TMPDIR"_s, temporary.path());

    const auto result = velmora.run({u"--edit"_s, u"--yes"_s, first, second});
    QVERIFY2(result.exitCode == 0, qPrintable(result.err));
    const QStringList seen = QString::fromUtf8(TestFiles::read(log)).split(u'\n');
    // Mode 600: only the user may read the file.
    QCOMPARE(seen.value(0), u"600"_s);
    // Named velmora-*.txt in TMPDIR.
    QVERIFY2(seen.value(1).startsWith(temporary.path() + u"/velmora-"_s) && seen.value(1).endsWith(u".txt"_s),
        qPrintable(seen.value(1)));
    // The names, one line each, a tab written as an escape.
    QCOMPARE(seen.mid(2), (QStringList{u"a 1.txt"_s, u"tab\\there"_s, QString()}));
    // The escape gave the second file a real tab in its name.
    QCOMPARE(Contents(folder.path()), (QStringList{u"one.txt:a"_s, u"two\tthree:b"_s}));
    const QStringList lines = result.outLines();
    // First the plan as a dry run shows it, the tab printed as \x09, then the apply's report
    // lines.
    QCOMPARE(lines.mid(0, 2),
        (QStringList{
            first + u"\tone.txt\trenamed"_s, u"%1tab\\x09here\ttwo\\x09three\trenamed"_s.arg(folder.path() + u'/')}));
    QCOMPARE(lines.mid(2),
        (QStringList{first + u" -> "_s + folder.path() + u"/one.txt"_s,
            folder.path() + u"/tab\\x09here -> "_s + folder.path() + u"/two\\x09three"_s}));
    QVERIFY2(result.err.endsWith(u"velmora: 2 files renamed, 0 failed\n"_s), qPrintable(result.err));
    QCOMPARE(TestFiles::names(temporary.path()), QStringList());

    const QString journal = NewJournal(velmora);
    QVERIFY2(TestFiles::read(journal).contains("Edit Names as Text"), TestFiles::read(journal).constData());
    // Undo brings both names back.
    QCOMPARE(velmora.run({u"--undo"_s}).exitCode, 0);
    QCOMPARE(TestFiles::snapshot(folder.path()), before);
}

// Two files that swap names: a cycle, which the apply makes by exchanging the two (an entry-by-entry run
// would find each name taken).
void TestCommandLine::editSwapsTwoNames()
{
    VelmoraProcess velmora;
    QTemporaryDir folder, scripts, temporary;
    const QString a = TestFiles::write(folder.path() + u"/a"_s, "A");
    const QString b = TestFiles::write(folder.path() + u"/b"_s, "B");
    velmora.setVariable(u"VISUAL"_s, QString());
    // The editor writes "b" then "a", the names swapped.
    velmora.setVariable(u"EDITOR"_s, WriteEditor(scripts.path() + u"/editor"_s, "printf 'b\\na\\n' > \"$last\""));
    velmora.setVariable(u"TMPDIR"_s, temporary.path());

    const auto result = velmora.run({u"--edit"_s, u"--yes"_s, a, b});
    QVERIFY2(result.exitCode == 0, qPrintable(result.out + result.err));
    // The contents swapped under the same two names.
    QCOMPARE(Contents(folder.path()), (QStringList{u"a:B"_s, u"b:A"_s}));
    QCOMPARE(TestFiles::names(folder.path()), (QStringList{u"a"_s, u"b"_s}));

    QCOMPARE(velmora.run({u"--undo"_s}).exitCode, 0);
    // Undo swaps them back.
    QCOMPARE(Contents(folder.path()), (QStringList{u"a:A"_s, u"b:B"_s}));
}

// A name that begins with U+FEFF begins the text given to the editor: it is written as an escape, so that
// reading the text back, which drops a byte order mark, still gives the name as it is.
void TestCommandLine::editKeepsAnInvisibleFirstCharacter()
{
    VelmoraProcess velmora;
    QTemporaryDir folder, scripts, temporary;
    // U+FEFF, the byte order mark character, in front of "a".
    const QString marked = QChar(0xFEFF) + u"a"_s;
    const QString a = TestFiles::write(folder.path() + u'/' + marked, "A");
    const QString b = TestFiles::write(folder.path() + u"/b"_s, "B");
    velmora.setVariable(u"VISUAL"_s, QString());
    velmora.setVariable(u"EDITOR"_s, WriteEditor(scripts.path() + u"/editor"_s, "sed -i '2s/.*/c/' \"$last\""));
    velmora.setVariable(u"TMPDIR"_s, temporary.path());

    const auto result = velmora.run({u"--edit"_s, u"--yes"_s, a, b});
    QVERIFY2(result.exitCode == 0, qPrintable(result.out + result.err));
    // The marked name is unchanged.
    QCOMPARE(TestFiles::names(folder.path()), (QStringList{u"c"_s, marked}));
    // One renamed and one unchanged.
    QVERIFY2(result.err.endsWith(u"velmora: 1 file renamed, 1 unchanged, 0 failed\n"_s), qPrintable(result.err));
}

void TestCommandLine::editSignalWhileEditorRuns_data()
{
    QTest::addColumn<int>("signal");
    QTest::newRow("SIGINT") << int(SIGINT);
    QTest::newRow("SIGTERM") << int(SIGTERM);
    QTest::newRow("SIGHUP") << int(SIGHUP);
}

// A termination signal while the editor runs: the editor is ended, nothing changes, the temporary file
// is gone, and the program ends by the signal.
void TestCommandLine::editSignalWhileEditorRuns()
{
    QFETCH(int, signal);

    VelmoraProcess velmora;
    QTemporaryDir folder, scripts, temporary;
    const QString file = TestFiles::write(folder.path() + u"/a b"_s, "a");
    const QString started = scripts.path() + u"/started"_s;
    velmora.setVariable(u"VISUAL"_s, QString());
    // The editor writes to its file, marks its start with `started`, then becomes `sleep 60`
    // through exec.
    velmora.setVariable(u"EDITOR"_s,
        WriteEditor(
            scripts.path() + u"/editor"_s, "echo x > \"$last\"; touch '" + started.toUtf8() + "'; exec sleep 60"));
    velmora.setVariable(u"TMPDIR"_s, temporary.path());

    QProcess process;
    velmora.start(process, {u"--edit"_s, u"--yes"_s, file});
    QVERIFY(process.waitForStarted());
    // Waits until the editor is running.
    QVERIFY2(WaitForFile(started, process), process.readAllStandardError().constData());
    // The temporary file exists while the editor runs.
    QCOMPARE(TestFiles::names(temporary.path()).size(), 1);
    QCOMPARE(::kill(pid_t(process.processId()), signal), 0);
    // 20 seconds, less than the editor's sleep: the program must end the editor rather than wait
    // for it.
    QVERIFY(process.waitForFinished(20'000));
    QCOMPARE(process.exitStatus(), QProcess::CrashExit);
    QCOMPARE(process.exitCode(), signal);
    // The temporary file was removed.
    QCOMPARE(TestFiles::names(temporary.path()), QStringList());
    QCOMPARE(Contents(folder.path()), QStringList{u"a b:a"_s});
    // No journal: nothing ran.
    QCOMPARE(TestFiles::treePaths(velmora.stateFolder()).filter(u".journal"_s), QStringList());
}

void TestCommandLine::editAsksOnATerminal_data()
{
    QTest::addColumn<QByteArray>("answer"); // typed on the terminal; empty: a SIGINT instead
    QTest::addColumn<bool>("applied");
    QTest::addColumn<int>("exitCode");

    QTest::newRow("y") << QByteArray("y\n") << true << 0;
    // A leading space and capitals still apply.
    QTest::newRow("YES") << QByteArray(" YES\n") << true << 0;
    QTest::newRow("n") << QByteArray("n\n") << false << 0;
    // Only "y" or "yes" apply: "yep" does not.
    QTest::newRow("anything-else") << QByteArray("yep\n") << false << 0;
    // Ctrl-D, end of input on a terminal, is taken as no.
    QTest::newRow("end-of-input") << QByteArray("\x04") << false << 0;
    // -1 marks the row ended by a signal.
    QTest::newRow("SIGINT") << QByteArray() << false << -1;
}

// On a terminal the plan is shown and the question asked; only "y" or "yes" applies.
void TestCommandLine::editAsksOnATerminal()
{
    QFETCH(QByteArray, answer);
    QFETCH(bool, applied);
    QFETCH(int, exitCode);

    // The master side of a pseudo-terminal; the program reads from its other side.
    const int terminal = ::posix_openpt(O_RDWR | O_NOCTTY);
    if (terminal < 0 || ::grantpt(terminal) != 0 || ::unlockpt(terminal) != 0)
        QSKIP("no pseudo-terminal here");
    const auto closeTerminal = qScopeGuard([terminal] { ::close(terminal); });
    VelmoraProcess velmora;
    QTemporaryDir folder, scripts, temporary;
    const QString file = TestFiles::write(folder.path() + u"/a b"_s, "a");
    velmora.setVariable(u"VISUAL"_s, QString());
    velmora.setVariable(u"EDITOR"_s, WriteEditor(scripts.path() + u"/editor"_s, "echo ab > \"$last\""));
    velmora.setVariable(u"TMPDIR"_s, temporary.path());
    // The pseudo-terminal's other side becomes the program's standard input.
    velmora.setInputFile(QString::fromLocal8Bit(::ptsname(terminal)));

    QProcess process;
    // No --yes: on a terminal the question is asked.
    velmora.start(process, {u"--edit"_s, file});
    QVERIFY(process.waitForStarted());
    QByteArray err;
    QDeadlineTimer deadline(30'000);
    // Standard error is gathered in waits of 100 ms until the question appears.
    while (!err.contains("Apply? [y/N] ") && process.state() == QProcess::Running && !deadline.hasExpired()) {
        process.waitForReadyRead(100);
        err += process.readAllStandardError();
    }
    QVERIFY2(err.contains("Apply? [y/N] "), err.constData());
    // Either SIGINT or the typed answer, once the question is seen.
    if (answer.isEmpty())
        QCOMPARE(::kill(pid_t(process.processId()), SIGINT), 0);
    else
        QCOMPARE(::write(terminal, answer.constData(), size_t(answer.size())), ssize_t(answer.size()));
    QVERIFY(process.waitForFinished(20'000));
    err += process.readAllStandardError();
    // The plan line comes first in every row, applied or not.
    QVERIFY(process.readAllStandardOutput().startsWith(file.toUtf8() + "\tab\trenamed\n"));
    if (exitCode < 0) {
        QCOMPARE(process.exitStatus(), QProcess::CrashExit);
        QCOMPARE(process.exitCode(), SIGINT);
    } else {
        QCOMPARE(process.exitStatus(), QProcess::NormalExit);
        QVERIFY2(process.exitCode() == exitCode, err.constData());
    }
    QCOMPARE(Contents(folder.path()), QStringList{applied ? u"ab:a"_s : u"a b:a"_s});
    // A refusal says that nothing changed.
    if (!applied && exitCode == 0)
        QVERIFY2(err.contains("nothing was changed"), err.constData());
    // The temporary file was removed.
    QCOMPARE(TestFiles::names(temporary.path()), QStringList());
}

// "a.txt" and "a (2).txt" stay where they are: the first file listed gets the first free number.
void TestCommandLine::numbersFollowTheListPastAFileNotListed()
{
    const VelmoraProcess velmora;
    QTemporaryDir folder;
    TestFiles::write(folder.path() + u"/a.txt"_s, "held");
    TestFiles::write(folder.path() + u"/a (2).txt"_s, "held 2");
    // "a1.txt" and "a2.txt" both want "a.txt", which a file not listed holds, as another holds "a
    // (2).txt".
    const QString first = TestFiles::write(folder.path() + u"/a1.txt"_s, "1");
    const QString second = TestFiles::write(folder.path() + u"/a2.txt"_s, "2");

    // "a1.txt" finds "a.txt" and "a (2).txt" taken and gets "a (3).txt"; "a2.txt" then gets "a
    // (4).txt".
    const auto result = velmora.run({u"--apply"_s, u"remove-digits"_s, u"--on-conflict"_s, u"number"_s, first, second});
    QVERIFY2(result.exitCode == 0, qPrintable(result.out + result.err));
    QCOMPARE(Contents(folder.path()),
        (QStringList{u"a (2).txt:held 2"_s, u"a (3).txt:1"_s, u"a (4).txt:2"_s, u"a.txt:held"_s}));
    QVERIFY2(result.outLines().contains(first + u" -> "_s + folder.path() + u"/a (3).txt"_s), qPrintable(result.out));
}

// QTEST_GUILESS_MAIN starts a QCoreApplication, so no window system is needed.
QTEST_GUILESS_MAIN(TestCommandLine)
#include "tst_CommandLine.moc"
