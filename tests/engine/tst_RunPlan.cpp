/*
 * Checks that the preview of a run, made by PlanRun, says for each listed entry what RunShortening
 * then does to the same files. Each row makes files in a fresh temporary folder with an in and an
 * out subfolder, plans the entries, and compares every plan item's status key and conflict marks
 * with the row. It then runs on the same files, and Observer turns the listener's calls into the
 * same status words so they can be compared entry by entry. TableNames gives new names when a row
 * lists them, and runKey folds the three silent kinds of pass-over into one word, because Observer
 * hears nothing for them. A last test checks that a refusal's reason is the system's own error
 * text and that the summary and description carry it.
 */
#include "engine/NameSource.h"
#include "engine/RunListener.h"
#include "engine/RunPlan.h"
#include "engine/ShorteningRun.h"
#include "filelist/FileList.h"
#include "platform/FileIdentity.h"

#include "testsupport/ChoiceWindow.h"
#include "testsupport/ScriptedDialogs.h"
#include "testsupport/TestFiles.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Operation texts put into the choices as they stand; RemoveFirstX takes its number and
// ReplaceSpaces its replacement text from a row's answer column.
const QString RemoveSpaces = QStringLiteral("Remove All Spaces in Filename");
const QString ReplaceSpaces = QStringLiteral("Replace All Spaces in Filename");
const QString RemoveLetters = QStringLiteral("Remove Alphabet Character(s) in Filename");
const QString RemoveFirstX = QStringLiteral("Remove First x Character(s) in Filename");

// What the run did with each entry, as its listener and its messages show it.
class Observer final : public RunListener {
public:
    QHash<int, QString> seen; // entry -> status key
    // Each entry's target as its latest done() told it, for comparing with the plan item's
    // target().
    QHash<int, QString> targets;
    // The error of each rename's done() and of each refused(); a copy's done() stores nothing
    // here, so copy-mode errors come only from refusals.
    QHash<int, QString> errors;
    QHash<int, int> refusals; // entry -> how often refused() told it

    // A file a copy replaces goes to the trash just before the copy.
    void aboutToTrash(const FileOperation &) override { m_trashing = true; }
    // Called just before each operation: notes whether its target was taken before, counting a
    // file just trashed for it, which no longer exists by now, and keeps the source's identity so
    // done() can recognise a copy onto the source file itself.
    void aboutTo(const FileOperation &operation) override
    {
        m_existed = m_trashing || FileSystem::identity(operation.target).exists;
        // Cleared at once so the trash mark of one copy never carries over into the next
        // operation.
        m_trashing = false;
        // Read before the operation, since a rename moves the file away from the source path.
        m_source = FileSystem::identity(operation.source);
    }
    // Turns one finished operation into the plan's status words: a failed rename is refused and a
    // rename onto its own path is unchanged; a successful copy is copied-over when its target was
    // taken before, else copied; a failed copy whose target is the source file itself, same inode
    // and device, is unchanged, and any other failed copy is refused.
    void done(const FileOperation &operation, const OperationOutcome &outcome) override
    {
        targets.insert(operation.entry, operation.target);
        QString key;
        if (operation.kind == FileOperation::Kind::Rename) {
            const bool own = FileSystem::identity(operation.target).inode == m_source.inode && !m_existed;
            key = !outcome.succeeded                                         ? QStringLiteral("refused")
                : operation.source == operation.target || (m_existed && own) ? QStringLiteral("unchanged")
                                                                             : QStringLiteral("renamed");
            // Stored for every rename, successful or not; agree() reads it only for entries the
            // plan refused.
            errors.insert(operation.entry, outcome.error);
        } else if (outcome.succeeded) {
            key = m_existed ? QStringLiteral("copied-over") : QStringLiteral("copied");
        } else {
            // Read after the failure: copying in/ab.txt into its own folder under the same name
            // finds the target to be the source's own inode and device, so the unchanged row sees
            // unchanged here rather than refused.
            const FileSystem::Identity target = FileSystem::identity(operation.target);
            key = target.exists && target.inode == m_source.inode && target.device == m_source.device
                ? QStringLiteral("unchanged")
                : QStringLiteral("refused");
        }
        seen.insert(operation.entry, key);
    }
    // A refusal told without any operation; the count lets agree() check that no entry is refused
    // twice.
    void refused(int entry, const QString &, const QString &why) override
    {
        seen.insert(entry, QStringLiteral("refused"));
        errors.insert(entry, why);
        ++refusals[entry];
    }

private:
    // Whether the current operation's target existed before it, counting a trashed file; set by
    // aboutTo(), read by done().
    bool m_existed = false;
    // Set by aboutToTrash() and used up by the next aboutTo().
    bool m_trashing = false;
    FileSystem::Identity m_source;
};

// New names from a table, one for each listed entry in order; "!why" refuses the entry for that reason.
class TableNames final : public NameSource {
public:
    explicit TableNames(QStringList names) : m_names(std::move(names)) { }
    // position counts from 1, so entry 1 takes the first name in the table.
    NewName next(int position, const QString &) override
    {
        const QString given = m_names.value(position - 1);
        // A leading "!" makes the entry a refusal: no name, and the rest of the text as the
        // reason, so "!no" refuses with the reason "no".
        if (given.startsWith(u'!'))
            return NewName{QString(), given.mid(1)};
        return NewName{given, QString()};
    }

private:
    QStringList m_names;
};

// Passed over without a word: the run does not say why, so the three kinds are one here.
QString runKey(const QString &planKey)
{
    if (planKey == u"hidden" || planKey == u"folder" || planKey == u"missing")
        return QStringLiteral("passed-over");
    // Any other word, refused and cannot-shorten included, must be what the run shows under the
    // same word.
    return planKey;
}

} // namespace

class TestRunPlan : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> files;
    // Entries live in in/ and copies go to out/; both are made fresh in init() for every row, so
    // no row sees another's files.
    QString dir() const { return files->path() + QStringLiteral("/in"); }
    QString out() const { return files->path() + QStringLiteral("/out"); }

private slots:
    void initTestCase() { TestFiles::isolateSettings(); }
    void init()
    {
        // A new temporary folder for every test function and data row; cleanup() removes it
        // together with everything the run made there.
        files = std::make_unique<QTemporaryDir>();
        QVERIFY(QDir().mkpath(dir()));
        QVERIFY(QDir().mkpath(out()));
    }
    void cleanup() { files.reset(); }

    // Each row: files made in the folder ("name" a file, "name/" a folder, "out:name" a file in the output
    // folder), the listed entries, the operation and its answer, then per save option what the preview
    // must say for each entry and which conflict marks it carries.
    void previewAgreesWithTheRun_data()
    {
        QTest::addColumn<QStringList>("made");
        QTest::addColumn<QStringList>("listed");
        QTest::addColumn<QString>("operation");
        QTest::addColumn<QString>("answer");
        QTest::addColumn<bool>("copy");
        QTest::addColumn<bool>("intoOwnFolder"); // copy mode: the output folder is the files' own
        QTest::addColumn<QStringList>("statuses");
        QTest::addColumn<QList<int>>("conflicts");

        // The answer for operations that ask nothing.
        const QString none;
        // Every row exists twice, named rename/... and copy/..., and the expected words are picked
        // by copy wherever the two modes differ.
        for (const bool copy : {false, true}) {
            const QString mode = copy ? QStringLiteral("copy/") : QStringLiteral("rename/");
            auto row = [&](const char *name) -> QTestData & {
                return QTest::newRow(qPrintable(mode + QLatin1String(name)));
            };
            // Row order: files made, entries listed, operation, answer, copy, into own folder,
            // statuses, conflict marks.
            row("renamed") << QStringList{"a b.txt"} << QStringList{"a b.txt"} << RemoveSpaces << none << copy << false
                           << QStringList{copy ? "copied" : "renamed"} << QList<int>{0};
            // Copying ab.txt into its own folder under its own name meets the file itself, which
            // both modes call unchanged.
            row("unchanged") << QStringList{"ab.txt"} << QStringList{"ab.txt"} << RemoveSpaces << none << copy << true
                             << QStringList{"unchanged"} << QList<int>{0};
            // Removing letters leaves nothing of "abc", so it cannot be shortened, while
            // "abc1.mp3" keeps "1.3" and goes on.
            row("cannot-shorten") << QStringList{"abc", "abc1.mp3"} << QStringList{"abc", "abc1.mp3"} << RemoveLetters
                                  << none << copy << false << QStringList{"cannot-shorten", copy ? "copied" : "renamed"}
                                  << QList<int>{0, 0};
            // A number of -1 makes the operation fail for the entry, which plan and run both show
            // as cannot-shorten.
            row("cannot-shorten/failed-number")
                << QStringList{"abc"} << QStringList{"abc"} << RemoveFirstX << QStringLiteral("-1") << copy << false
                << QStringList{"cannot-shorten"} << QList<int>{0};
            // A hidden name is passed over by a rename but copied by a copy.
            row("hidden") << QStringList{".a b"} << QStringList{".a b"} << RemoveSpaces << none << copy << false
                          << QStringList{copy ? "copied" : "hidden"} << QList<int>{0};
            row("folder") << QStringList{"s d/"} << QStringList{"s d"} << RemoveSpaces << none << copy << false
                          << QStringList{"folder"} << QList<int>{0};
            row("missing") << QStringList{} << QStringList{"n o"} << RemoveSpaces << none << copy << false
                           << QStringList{"missing"} << QList<int>{0};
            // "ab" exists in both folders: the rename refuses to replace it, while the copy
            // replaces the one in out/.
            row("name-exists") << QStringList{"a b", "ab", "out:ab"} << QStringList{"a b"} << RemoveSpaces << none
                               << copy << false << QStringList{copy ? "copied-over" : "refused"} << QList<int>{0};
            // Replacing the space with 300 letters gives a name too long for the file system,
            // refused in both modes.
            row("name-too-long") << QStringList{"a b"} << QStringList{"a b"} << ReplaceSpaces
                                 << QStringLiteral("x").repeated(300) << copy << false << QStringList{"refused"}
                                 << QList<int>{0};
            // "/" as replacement turns "a b" into "a/b", under a folder "a" that does not exist.
            row("folder-missing") << QStringList{"a b"} << QStringList{"a b"} << ReplaceSpaces << QStringLiteral("/")
                                  << copy << false << QStringList{"refused"} << QList<int>{0};
            // With a folder "a" in both places, the same "a/b" lands inside it.
            row("into-sub-folder") << QStringList{"a b", "a/", "out:a/"} << QStringList{"a b"} << ReplaceSpaces
                                   << QStringLiteral("/") << copy << false << QStringList{copy ? "copied" : "renamed"}
                                   << QList<int>{0};
            // "a b" and "ab " both become "ab": the first takes the name, the second is refused by
            // the rename and copied over the first by the copy, and each is marked against the
            // other.
            row("same-new-name") << QStringList{"a b", "ab "} << QStringList{"a b", "ab "} << RemoveSpaces << none
                                 << copy << false
                                 << QStringList{copy ? "copied" : "renamed", copy ? "copied-over" : "refused"}
                                 << QList<int>{SameNewName, SameNewName};
            // "aab" wants "ab", which a later entry still holds.
            row("chain") << QStringList{"aab", "ab"} << QStringList{"aab", "ab"} << RemoveFirstX << QStringLiteral("1")
                         << copy << true << QStringList{copy ? "copied-over" : "refused", copy ? "copied" : "renamed"}
                         << QList<int>{NewNameOfLaterEntry, NameWantedByEarlier};
            // The first entry's new name frees nothing: the second finds the renamed file under its name.
            row("chain/renamed-twice") << QStringList{"aab"} << QStringList{"aab", "ab"} << RemoveFirstX
                                       << QStringLiteral("1") << copy << true
                                       << QStringList{copy ? "copied" : "renamed", copy ? "copied" : "renamed"}
                                       << QList<int>{NewNameOfLaterEntry, NameWantedByEarlier};
            // A new name of "." or "..": the rename, which never replaces, refuses it as a name that exists.
            if (!copy)
                row("dot-names") << QStringList{"a.b", "c..d"} << QStringList{"a.b", "c..d"} << RemoveLetters << none
                                 << copy << false << QStringList{"refused", "refused"} << QList<int>{0, 0};
            // The same file listed twice: the rename moves it away, so the second entry finds
            // nothing; the copy makes ab twice, the second over the first, so only the copy marks
            // a shared new name.
            row("listed-twice") << QStringList{"a b"} << QStringList{"a b", "a b"} << RemoveSpaces << none << copy
                                << false << QStringList{copy ? "copied" : "renamed", copy ? "copied-over" : "missing"}
                                << QList<int>{copy ? SameNewName : 0, copy ? SameNewName : 0};
        }
    }
    // Fetches one row and hands it to agree() with no names, so the operation makes the new names.
    void previewAgreesWithTheRun()
    {
        QFETCH(QStringList, made);
        QFETCH(QStringList, listed);
        QFETCH(QString, operation);
        QFETCH(QString, answer);
        QFETCH(bool, copy);
        QFETCH(bool, intoOwnFolder);
        QFETCH(QStringList, statuses);
        QFETCH(QList<int>, conflicts);
        agree(made, listed, operation, answer, copy, intoOwnFolder, QStringList(), statuses, conflicts);
    }

    // The same with the new names from a name source (as rename rules give them): the columns as above,
    // with the source's names ("!why": refused) in place of the operation.
    void namesFromASourceAgreeWithTheRun_data()
    {
        QTest::addColumn<QStringList>("made");
        QTest::addColumn<QStringList>("listed");
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<bool>("copy");
        QTest::addColumn<bool>("intoOwnFolder");
        QTest::addColumn<QStringList>("statuses");
        QTest::addColumn<QList<int>>("conflicts");

        // A refusal whose reason is the text after "!".
        const QString slash = QStringLiteral("!the new name holds \"/\"");
        for (const bool copy : {false, true}) {
            const QString mode = copy ? QStringLiteral("copy/") : QStringLiteral("rename/");
            auto row = [&](const char *name) -> QTestData & {
                return QTest::newRow(qPrintable(mode + QLatin1String(name)));
            };
            // Here made is the word for a successful operation in this mode, not the made column.
            const QString made = copy ? QStringLiteral("copied") : QStringLiteral("renamed");
            row("renamed") << QStringList{"a"} << QStringList{"a"} << QStringList{"b"} << copy << false
                           << QStringList{made} << QList<int>{0};
            row("unchanged") << QStringList{"a"} << QStringList{"a"} << QStringList{"a"} << copy << true
                             << QStringList{"unchanged"} << QList<int>{0};
            // An empty name and a name of spaces alone both leave nothing: cannot-shorten.
            row("cannot-shorten") << QStringList{"a", "b"} << QStringList{"a", "b"} << QStringList{"", "  "} << copy
                                  << false << QStringList{"cannot-shorten", "cannot-shorten"} << QList<int>{0, 0};
            // The refusal of the first entry does not stop the second.
            row("refused") << QStringList{"a", "b"} << QStringList{"a", "b"} << QStringList{slash, "c"} << copy << false
                           << QStringList{"refused", made} << QList<int>{0, 0};
            // The source's refusal comes before anything is looked at.
            row("refused/missing") << QStringList{} << QStringList{"gone"} << QStringList{slash} << copy << false
                                   << QStringList{"refused"} << QList<int>{0};
            // b's new name "a" is the name the refused entry keeps: the rename refuses it, the
            // copy into the same folder replaces a, and no conflict is marked.
            row("refused/keeps-its-name")
                << QStringList{"a", "b"} << QStringList{"a", "b"} << QStringList{slash, "a"} << copy << true
                << QStringList{"refused", copy ? "copied-over" : "refused"} << QList<int>{0, 0};
            row("name-exists") << QStringList{"a", "b", "out:b"} << QStringList{"a"} << QStringList{"b"} << copy
                               << false << QStringList{copy ? "copied-over" : "refused"} << QList<int>{0};
            row("same-new-name") << QStringList{"a", "b"} << QStringList{"a", "b"} << QStringList{"c", "c"} << copy
                                 << false << QStringList{made, copy ? "copied-over" : "refused"}
                                 << QList<int>{SameNewName, SameNewName};
            // a wants b while entry b still holds that name; b frees it only afterwards.
            row("chain") << QStringList{"a", "b"} << QStringList{"a", "b"} << QStringList{"b", "c"} << copy << true
                         << QStringList{copy ? "copied-over" : "refused", made}
                         << QList<int>{NewNameOfLaterEntry, NameWantedByEarlier};
            row("hidden") << QStringList{".a"} << QStringList{".a"} << QStringList{"b"} << copy << false
                          << QStringList{copy ? "copied" : "hidden"} << QList<int>{0};
        }
    }
    // RemoveSpaces with no answer is passed as the operation, while the table, set whenever names
    // is not empty, gives the new names.
    void namesFromASourceAgreeWithTheRun()
    {
        QFETCH(QStringList, made);
        QFETCH(QStringList, listed);
        QFETCH(QStringList, names);
        QFETCH(bool, copy);
        QFETCH(bool, intoOwnFolder);
        QFETCH(QStringList, statuses);
        QFETCH(QList<int>, conflicts);
        agree(made, listed, RemoveSpaces, QString(), copy, intoOwnFolder, names, statuses, conflicts);
    }

    // A rename of "a b" onto an existing "ab" with default choices: the plan's reason is the
    // system's EEXIST text, and the summary count, its problem total, its text and the item's
    // description all follow from that single refusal.
    void reasonsAreTheSystemsOwn()
    {
        TestFiles::write(dir() + QStringLiteral("/a b"));
        TestFiles::write(dir() + QStringLiteral("/ab"));
        RunChoices choices;
        choices.operationText = RemoveSpaces;
        // No PlanOptions, so the operation alone makes the new name.
        const QList<PlanItem> plan = PlanRun(QStringList{dir() + QStringLiteral("/a b")}, choices, RunParameters());
        QCOMPARE(plan.first().reason, qt_error_string(EEXIST));
        QCOMPARE(plan.first().target(), dir() + QStringLiteral("/ab"));
        const PlanSummary summary = Summarize(plan);
        QCOMPARE(summary.count(PlanStatus::Refused), 1);
        QCOMPARE(summary.problems, 1);
        QCOMPARE(SummaryText(summary), QStringLiteral("1 refused"));
        QCOMPARE(DescribeItem(plan.first(), plan), QStringLiteral("refused: ") + qt_error_string(EEXIST));
    }

private:
    // Makes the files, plans the entries, checks the plan, then runs on the same files and checks that the
    // run did what the plan said. With names, a fresh TableNames of them gives the plan and the run their
    // new names.
    void agree(const QStringList &made, const QStringList &listed, const QString &operation, const QString &answer,
        bool copy, bool intoOwnFolder, const QStringList &names, const QStringList &statuses,
        const QList<int> &conflicts)
    {

        // "out:" puts the file in the output folder and a trailing slash makes a folder; a file
        // gets its own path as content, so no two made files hold the same bytes.
        for (const QString &m : made) {
            QString path = m.startsWith(QStringLiteral("out:")) ? out() + u'/' + m.mid(4) : dir() + u'/' + m;
            if (path.endsWith(u'/'))
                QVERIFY(QDir().mkpath(path));
            else
                TestFiles::write(path, path.toUtf8());
        }
        // Entries are always paths in in/, whether or not anything was made there.
        QStringList entries;
        for (const QString &name : listed)
            entries << dir() + u'/' + name;

        // The plan reads the ChoiceWindow's choices; the run below is given the same window, so
        // both work from one set of choices.
        ChoiceWindow window;
        window.choices.operationText = operation;
        window.choices.save = copy ? SaveOption::Copy : SaveOption::Rename;
        window.choices.outputFolder = intoOwnFolder ? dir() : out();
        window.choices.matchCase = true;
        RunParameters answers;
        // The row's answer goes only to the question the operation asks, number or replacement.
        if (AsksForReplacement(operation))
            answers.ReplaceWith = answer;
        if (AsksForNumber(operation))
            answers.Number = answer;

        // Plan and run each get their own TableNames holding the same names.
        TableNames planNames(names);
        PlanOptions planOptions;
        if (!names.isEmpty())
            planOptions.names = &planNames;
        // Plans without touching a file; the run below must then do, entry for entry, what this
        // says.
        const QList<PlanItem> plan = PlanRun(entries, window.choices, answers, planOptions);
        // One item per listed entry, duplicates included.
        QCOMPARE(plan.size(), entries.size());
        QStringList planned;
        QList<int> marks;
        for (const PlanItem &item : plan) {
            planned << StatusKey(item.status);
            marks << item.conflicts;
        }
        QCOMPARE(planned, statuses);
        QCOMPARE(marks, conflicts);
        // Conflict marks come in pairs: an item marked against another must be the one that other
        // is marked against, as chain's items 0 and 1 point at each other.
        for (qsizetype i = 0; i < plan.size(); ++i) {
            if (plan[i].conflicts)
                QCOMPARE(plan[plan[i].conflictWith].conflictWith, int(i));
        }

        // The run on the same folder does what the preview said, entry by entry.
        FileList list;
        // The run gets the same entries in a list of its own.
        list.appendEntries(entries);
        ScriptedDialogs dialogs;
        Observer observer;
        RunOptions options;
        options.listener = &observer;
        TableNames runNames(names);
        if (!names.isEmpty())
            options.names = &runNames;
        // Runs with scripted dialogs, so no box waits for an answer.
        RunShortening(window, list, dialogs, answers, options);
        // A run that reaches its end says "Done." last, whatever else it said.
        QCOMPARE(dialogs.messageTexts().last(), QStringLiteral("Done."));
        const QStringList messages = dialogs.messageTexts();
        for (qsizetype i = 0; i < plan.size(); ++i) {
            // Listener entries count from 1, plan items from 0.
            const int entry = int(i) + 1;
            const PlanItem &item = plan[i];
            QString observed = observer.seen.value(entry);
            // No listener call: the entry was passed over silently or could not be shortened, told
            // only by a "Cannot shorten <path>" message.
            if (observed.isEmpty())
                observed = messages.contains(QStringLiteral("Cannot shorten ") + item.path)
                    ? QStringLiteral("cannot-shorten")
                    : QStringLiteral("passed-over");
            QCOMPARE(observed, runKey(StatusKey(item.status)));
            // Only an entry that had an operation has a target to compare.
            if (observer.targets.contains(entry))
                QCOMPARE(observer.targets.value(entry), item.target());
            // Rename errors come from done() and refused(), copy errors only from refused(), so in
            // copy mode only an entry told by refused() has a reason to compare with the plan's.
            if ((!copy || observer.refusals.contains(entry)) && item.status == PlanStatus::Refused)
                QCOMPARE(observer.errors.value(entry), item.reason);
            // refused() may be told at most once per entry.
            QVERIFY(observer.refusals.value(entry) <= 1);
        }
    }
};

// Runs under a core application, with no GUI.
QTEST_GUILESS_MAIN(TestRunPlan)
#include "tst_RunPlan.moc"
