/*
 * Checks the frame that every step kind runs inside CompiledRules. SplitName divides a name into
 * stem and extension. A step's scope decides which of those parts it edits. Steps run in list
 * order and switched-off ones are skipped. The "operation" step must agree with the catalogue
 * entry the window applies. Every final name is checked, and names with separators, NUL characters
 * or lone surrogates are refused. The helpers MakeStep and Insert build steps from a kind's
 * defaults, and each test wraps them in a one-step RuleSet, compiles it, and calls apply() with an
 * empty StepContext.
 */
#include "engine/OperationCatalogue.h"
#include "rules/RuleSet.h"

#include <QTest>
#include <limits>

using namespace Rules;

namespace {

// Starts from NewStep's defaults for the kind, sets the scope, then writes each given value over
// its default, so fields not named keep their defaults. FindStepKind is dereferenced directly, so
// kind must name an existing kind.
Step MakeStep(const QString &kind, const QJsonObject &values, Scope scope = Scope::Stem)
{
    Step step = NewStep(*FindStepKind(kind));
    step.scope = scope;
    for (auto it = values.begin(); it != values.end(); ++it)
        step.values.insert(it.key(), it.value());
    return step;
}

// An insert step that puts text at position at, counted from the start of its part or from the end
// when fromEnd is set.
Step Insert(const QString &text, qint64 at, bool fromEnd, Scope scope)
{
    return MakeStep(QStringLiteral("insert"),
        {{QStringLiteral("text"), text}, {QStringLiteral("at"), at}, {QStringLiteral("fromEnd"), fromEnd}}, scope);
}

} // namespace

// The frame every step kind shares: how a name splits, how a step's scope is applied, and the checks
// every new name passes.
class tst_RuleSet : public QObject {
    Q_OBJECT

private slots:
    // The extension is what follows the last dot. A dot at index 0 does not start one, so
    // ".bashrc" has none while ".config.json" has "json". A trailing dot gives an empty extension
    // with hasExtension true, which keeps "a." apart from "a". An empty name has no extension.
    void splitName_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("stem");
        QTest::addColumn<QString>("extension");
        QTest::addColumn<bool>("hasExtension");
        QTest::newRow("plain") << u"a.txt"_qs << u"a"_qs << u"txt"_qs << true;
        QTest::newRow("last dot") << u"a.tar.gz"_qs << u"a.tar"_qs << u"gz"_qs << true;
        QTest::newRow("leading dot only") << u".bashrc"_qs << u".bashrc"_qs << QString() << false;
        QTest::newRow("hidden with extension") << u".config.json"_qs << u".config"_qs << u"json"_qs << true;
        QTest::newRow("none") << u"notes"_qs << u"notes"_qs << QString() << false;
        QTest::newRow("trailing dot") << u"a."_qs << u"a"_qs << QString() << true;
        QTest::newRow("empty") << QString() << QString() << QString() << false;
    }
    void splitName()
    {
        QFETCH(QString, name);
        QFETCH(QString, stem);
        QFETCH(QString, extension);
        QFETCH(bool, hasExtension);
        const NameParts parts = SplitName(name);
        QCOMPARE(parts.stem.toString(), stem);
        QCOMPARE(parts.extension.toString(), extension);
        QCOMPARE(parts.hasExtension, hasExtension);
    }

    // Insert stands for any scoped step: where its text lands shows which part it was given.
    void scopes_data()
    {
        QTest::addColumn<Step>("step");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("expected");
        // The stem of "a.tar.gz" is "a.tar", so inserting 0 from the end appends to it and gives
        // "a.tar_x.gz".
        QTest::newRow("stem end") << Insert(u"_x"_qs, 0, true, Scope::Stem) << u"a.tar.gz"_qs << u"a.tar_x.gz"_qs;
        QTest::newRow("stem of a dot file")
            << Insert(u"_x"_qs, 0, true, Scope::Stem) << u".bashrc"_qs << u".bashrc_x"_qs;
        // In extension scope, position 0 is the start of "gz", giving "a.xgz".
        QTest::newRow("extension") << Insert(u"x"_qs, 0, false, Scope::Extension) << u"a.gz"_qs << u"a.xgz"_qs;
        // A name without an extension gains the dot together with the inserted extension: "notes"
        // becomes "notes.txt".
        QTest::newRow("extension added") << Insert(u"txt"_qs, 0, false, Scope::Extension) << u"notes"_qs
                                         << u"notes.txt"_qs;
        // Name scope treats "a.gz" as one part, so the text lands after ".gz".
        QTest::newRow("whole name") << Insert(u"_x"_qs, 0, true, Scope::Name) << u"a.gz"_qs << u"a.gz_x"_qs;
        // Positions beyond the part clamp to it. Position 99 from the start lands at the end of
        // the stem "ab", and 99 from the end lands at its start.
        QTest::newRow("position past the end") << Insert(u"!"_qs, 99, false, Scope::Stem) << u"ab.c"_qs << u"ab!.c"_qs;
        QTest::newRow("from the end past the start")
            << Insert(u"!"_qs, 99, true, Scope::Stem) << u"ab.c"_qs << u"!ab.c"_qs;
        // The field takes every whole number of 64 bits: the largest is past every end too.
        QTest::newRow("largest position")
            << Insert(u"!"_qs, std::numeric_limits<qint64>::max(), false, Scope::Stem) << u"ab.c"_qs << u"ab!.c"_qs;
        QTest::newRow("largest position from the end")
            << Insert(u"!"_qs, std::numeric_limits<qint64>::max(), true, Scope::Stem) << u"ab.c"_qs << u"!ab.c"_qs;
        // 2^53 + 1 is a whole number a double cannot hold exactly, and it must still count as past
        // the end.
        QTest::newRow("position beyond a double's precision")
            << Insert(u"!"_qs, (qint64(1) << 53) + 1, false, Scope::Stem) << u"ab.c"_qs << u"ab!.c"_qs;
        // Positions count a surrogate pair as one character. Position 1 in two emoji falls between
        // them, never inside one.
        QTest::newRow("pair not split") << Insert(u"-"_qs, 1, false, Scope::Name) << u"\U0001F600\U0001F600"_qs
                                        << u"\U0001F600-\U0001F600"_qs;
        // One from the end of "a" plus an emoji lands before the pair, not between its halves.
        QTest::newRow("pair from the end")
            << Insert(u"-"_qs, 1, true, Scope::Name) << u"a\U0001F600"_qs << u"a-\U0001F600"_qs;
    }
    void scopes()
    {
        QFETCH(Step, step);
        QFETCH(QString, name);
        QFETCH(QString, expected);
        // Every row must compile, leave no refusal, and give exactly the expected name.
        const CompiledRules rules(RuleSet{{step}});
        QVERIFY(rules.valid());
        const NewName result = rules.apply(name, StepContext());
        QCOMPARE(result.refusal, QString());
        QCOMPARE(result.name, expected);
    }

    // The switched-off step inserts nothing. The other two each insert at 0, so "1" goes first and
    // "2" then goes in front of it: "a.txt" becomes "21a.txt", which proves list order.
    void stepsApplyInOrderAndSwitchedOffOnesNot()
    {
        Step off = Insert(u"never"_qs, 0, false, Scope::Name);
        off.enabled = false;
        const CompiledRules rules(
            RuleSet{{Insert(u"1"_qs, 0, false, Scope::Stem), off, Insert(u"2"_qs, 0, false, Scope::Stem)}});
        QCOMPARE(rules.apply(u"a.txt", StepContext()).name, u"21a.txt"_qs);
    }

    // The operation step is the window's own operation with its answers.
    void operationAsTheWindowComputesIt_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QJsonObject>("values");
        QTest::addColumn<QString>("name");
        // Two hand-written replace-text rows, then one row for each catalogue entry with the same
        // answers: text "a", with "-", count "3". The long sample name gives each operation
        // spaces, commas, brackets and dots to work on.
        QTest::newRow("replace text") << u"replace-text"_qs
                                      << QJsonObject{{u"text"_qs, u"draft"_qs}, {u"with"_qs, u"_"_qs}}
                                      << u"my Draft draft.txt"_qs;
        QTest::newRow("replace text ignoring case")
            << u"replace-text"_qs
            << QJsonObject{{u"text"_qs, u"draft"_qs}, {u"with"_qs, u"_"_qs}, {u"ignoreCase"_qs, true}}
            << u"my Draft draft.txt"_qs;
        for (const CatalogueEntry &entry : OperationCatalogue()) {
            QTest::addRow("%s", qPrintable(entry.key))
                << entry.key << QJsonObject{{u"text"_qs, u"a"_qs}, {u"with"_qs, u"-"_qs}, {u"count"_qs, u"3"_qs}}
                << u"A long name, with (some) words.and.dots.txt"_qs;
        }
    }
    // The key joins the values before the step is built. The expected name comes from the entry's
    // own apply(), given the answers in the order with, text, count, with case mattering unless
    // ignoreCase is set. The step is given Stem scope but must still change the whole name.
    void operationAsTheWindowComputesIt()
    {
        QFETCH(QString, key);
        QFETCH(QJsonObject, values);
        QFETCH(QString, name);
        values.insert(u"key"_qs, key);
        const CompiledRules rules(RuleSet{{MakeStep(u"operation"_qs, values, Scope::Stem)}});
        QVERIFY2(rules.valid(), qPrintable(rules.problemText()));
        const CatalogueEntry *entry = CatalogueEntryForKey(key);
        RunParameters answers{values.value(u"with"_qs).toString(), values.value(u"text"_qs).toString(),
            values.value(u"count"_qs).toString()};
        // The whole name, whatever the scope says.
        QCOMPARE(rules.apply(name, StepContext()).name,
            entry->apply(name, answers, !values.value(u"ignoreCase"_qs).toBool()));
    }

    // A count of "three" is no number, so compiling fails with exactly one problem. The problem
    // records step index 0, while the text calls it "Step 1", counting from one.
    void operationCountThatIsNoNumberMakesTheSetInvalid()
    {
        const CompiledRules rules(
            RuleSet{{MakeStep(u"operation"_qs, {{u"key"_qs, u"remove-first"_qs}, {u"count"_qs, u"three"_qs}})}});
        QVERIFY(!rules.valid());
        QCOMPARE(rules.problems().size(), 1);
        QCOMPARE(rules.problems().first().step, 0);
        QVERIFY(rules.problemText().startsWith(u"Step 1: count \"three\""_qs));
    }

    // No step can give a name with a separator, a NUL or half a surrogate pair: the name is refused.
    void newNamesAreChecked_data()
    {
        QTest::addColumn<QString>("inserted");
        QTest::addColumn<QString>("refusal");
        QTest::newRow("slash") << u"a/b"_qs << u"the new name holds \"/\""_qs;
        QTest::newRow("nul") << QString(QChar(0)) << u"the new name holds a NUL character"_qs;
        QTest::newRow("lone high surrogate")
            << QString(QChar(0xD83D)) << u"the new name is not valid Unicode (a lone surrogate)"_qs;
        QTest::newRow("lone low surrogate")
            << QString(QChar(0xDE00)) << u"the new name is not valid Unicode (a lone surrogate)"_qs;
        // An empty expected refusal means the name is accepted: a whole surrogate pair and a
        // backslash both pass the final check.
        QTest::newRow("a pair is fine") << u"\U0001F600"_qs << QString();
        QTest::newRow("backslash is fine") << u"a\\b"_qs << QString();
    }
    void newNamesAreChecked()
    {
        QFETCH(QString, inserted);
        QFETCH(QString, refusal);
        // Each bad text is inserted at the start of the stem of "x.txt", so the final name holds
        // it.
        const CompiledRules rules(RuleSet{{Insert(inserted, 0, false, Scope::Stem)}});
        QCOMPARE(rules.apply(u"x.txt", StepContext()).refusal, refusal);
    }
};

QTEST_GUILESS_MAIN(tst_RuleSet)
#include "tst_RuleSet.moc"
