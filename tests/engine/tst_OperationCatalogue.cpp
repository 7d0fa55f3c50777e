/*
 * Pins down the operation catalogue: its 23 entries in order, with shown text, script key and
 * statement number. Lookups by text and by key accept only exact matches. The file also covers the
 * questions a shown text makes AskRunParameters ask, and each entry's apply result or failure on
 * fixed names. ScriptedDialogs hands out queued answers in order and records every dialog, so the
 * question rows check both what was asked and that each scripted answer was used.
 */
#include "engine/OperationCatalogue.h"
#include "engine/OperationFailure.h"
#include "testsupport/ScriptedDialogs.h"

#include <QSet>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// Expected failure kind of an applyOperationFailure row; those rows use only Overflow and
// InvalidArgument.
enum class Outcome { Value, InvalidArgument, Overflow };

// Prompt texts compared verbatim with what each input dialog showed, trailing space included.
const QString ReplacePrompt = u"Replace Space(s) With: "_s;
const QString StringPrompt = u"Enter String: "_s;
const QString NumberPrompt = u"Enter number: "_s;

} // namespace

// Each _data slot builds rows for the slot of the same name; the column names given here are the
// ones QFETCH and QTEST read.
class TestOperationCatalogue : public QObject {
    Q_OBJECT

private slots:
    void entries_data();
    void entries();
    void statements();
    void questionsAgreeWithText();
    void unknownKey_data();
    void unknownKey();
    void selectOperation_data();
    void selectOperation();
    void questions_data();
    void questions();
    void applyOperation_data();
    void applyOperation();
    void applyOperationFailure_data();
    void applyOperationFailure();
};

// The key, text and statement lists run in parallel: index i holds entry i's text, key and
// statement number.
void TestOperationCatalogue::entries_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("key");
    QTest::addColumn<int>("statement");

    // The keys are what scripts name the operations by: they never change.
    const QStringList keys{
        u"remove-spaces"_s,
        u"replace-spaces"_s,
        u"remove-text"_s,
        u"replace-text"_s,
        u"single-spaces"_s,
        u"remove-letters"_s,
        u"replace-letters"_s,
        u"remove-digits"_s,
        u"replace-digits"_s,
        u"remove-alphanumerics"_s,
        u"replace-alphanumerics"_s,
        u"remove-non-alphanumerics"_s,
        u"replace-non-alphanumerics"_s,
        u"remove-after-text"_s,
        u"replace-after-text"_s,
        u"remove-before-text"_s,
        u"replace-before-text"_s,
        u"remove-first"_s,
        u"remove-last"_s,
        u"remove-after-position"_s,
        u"remove-before-position"_s,
        u"remove-leading-spaces"_s,
        u"remove-trailing-spaces"_s,
    };
    // The shown texts, which SelectOperation must match character for character.
    const QStringList texts{
        u"Remove All Spaces in Filename"_s,
        u"Replace All Spaces in Filename"_s,
        u"Remove User-Defined Character(s) in Filename"_s,
        u"Replace User-Defined Character(s) in Filename"_s,
        u"Remove All Spaces Except for Single Spaces Between Words in Filename"_s,
        u"Remove Alphabet Character(s) in Filename"_s,
        u"Replace Alphabet Character(s) in Filename"_s,
        u"Remove Numeric Character(s) in Filename"_s,
        u"Replace Numeric Character(s) in Filename"_s,
        u"Remove Alphanumeric Character(s) in Filename"_s,
        u"Replace Alphanumeric Character(s) in Filename"_s,
        u"Remove Non-Alphanumeric Character(s) in Filename"_s,
        u"Replace Non-Alphanumeric Character(s) in Filename"_s,
        u"Remove All Text After User-Defined Character(s) in Filename"_s,
        u"Replace All Text After User-Defined Character(s) in Filename"_s,
        u"Remove All Text Before User-Defined Character(s) in Filename"_s,
        u"Replace All Text Before User-Defined Character(s) in Filename"_s,
        u"Remove First x Character(s) in Filename"_s,
        u"Remove Last x Character(s) in Filename"_s,
        u"Remove All Text After x Position"_s,
        u"Remove All Text Before x Position"_s,
        u"Remove Extra Spaces at Beginning in Filename"_s,
        u"Remove Extra Spaces at End in Filename"_s,
    };
    // The statement of the run that applies each entry: the number its error report shows.
    const QList<int> statements{148, 152, 200, 204, 164, 168, 172, 176, 180, 184, 188, 192, 196, 208, 212, 216, 220,
        224, 228, 232, 236, 156, 160};
    // Row names count from 1, so row entry01 is catalogue index 0.
    for (int i = 0; i < texts.size(); ++i)
        QTest::addRow("entry%02d", i + 1) << i << texts[i] << keys[i] << statements[i];
}

void TestOperationCatalogue::entries()
{
    QFETCH(int, index);
    QFETCH(QString, text);
    QFETCH(QString, key);
    QFETCH(int, statement);

    // The size is checked in every row, so adding or removing an entry fails each row until the
    // lists here follow it.
    QCOMPARE(OperationCatalogue().size(), 23);
    const CatalogueEntry &entry = OperationCatalogue().at(index);
    QCOMPARE(entry.text, text);
    QCOMPARE(entry.key, key);
    QCOMPARE(entry.statement, statement);
    // Every entry must carry an apply function.
    QVERIFY(entry.apply);
    // Both lookups must return the very catalogue object, compared by address rather than by
    // value.
    QCOMPARE(SelectOperation(text), &entry);
    QCOMPARE(CatalogueEntryForKey(key), &entry);
}

void TestOperationCatalogue::statements()
{
    // The run's other statements: the checks and questions before it starts (100..104), taking each
    // list entry apart (124..136), and everything after the new name is made (238..266).
    QSet<int> taken{100, 102, 104, 124, 126, 128, 130, 132, 136};
    // All of 238..266 are taken, odd numbers included.
    for (int statement = 238; statement <= 266; ++statement)
        taken.insert(statement);

    // Operation k of the run's order is applied by statement 148 + 4k for k in 0..22, each k once; an
    // operation added later takes a number of its own outside the run's other statements.
    QList<bool> used(23, false);
    QSet<int> seen;
    for (const CatalogueEntry &entry : OperationCatalogue()) {
        QVERIFY2(!taken.contains(entry.statement), qPrintable(entry.key));
        QVERIFY2(!seen.contains(entry.statement), qPrintable(entry.key));
        seen.insert(entry.statement);
        // Numbers outside 148..236 are left to later operations and are checked only for clashes.
        if (entry.statement < 148 || entry.statement > 148 + 4 * 22)
            continue;
        // For example 172 gives k = (172 - 148) / 4 = 6 and passes. 150 gives k = 0 but fails,
        // since 148 + 0 is not 150.
        const int k = (entry.statement - 148) / 4;
        QVERIFY2(entry.statement == 148 + 4 * k, qPrintable(entry.key));
        used[k] = true;
    }
    // With duplicates already refused, every k being used means the 23 slots are filled exactly
    // once each.
    QVERIFY(!used.contains(false));
}

void TestOperationCatalogue::questionsAgreeWithText()
{
    // Any shown text is asked about by its fragments; each entry's own questions say the same.
    for (const CatalogueEntry &entry : OperationCatalogue()) {
        // Comparing both the combined Questions value and each single predicate keeps
        // QuestionsInText and the three Asks functions from drifting apart.
        QCOMPARE(entry.asks, QuestionsInText(entry.text));
        QCOMPARE(entry.asks.replacement, AsksForReplacement(entry.text));
        QCOMPARE(entry.asks.userText, AsksForUserText(entry.text));
        QCOMPARE(entry.asks.number, AsksForNumber(entry.text));
    }
    // Fragments match in any case: "REPLACE", "user-defined" and a lone "X" together set all three
    // questions, and an empty text sets none.
    QCOMPARE(QuestionsInText(u"REPLACE user-defined X here"_s), (Questions{true, true, true}));
    QCOMPARE(QuestionsInText(u""_s), Questions{});
}

// Key lookup is exact: upper case, a shown text, a trailing space or an underscore instead of a
// hyphen each give nullptr.
void TestOperationCatalogue::unknownKey_data()
{
    QTest::addColumn<QString>("key");

    QTest::newRow("empty") << u""_s;
    QTest::newRow("upper-case") << u"REMOVE-SPACES"_s;
    QTest::newRow("display-text") << u"Remove All Spaces in Filename"_s;
    QTest::newRow("trailing-space") << u"remove-spaces "_s;
    QTest::newRow("underscore") << u"remove_spaces"_s;
}

void TestOperationCatalogue::unknownKey()
{
    QFETCH(QString, key);
    QCOMPARE(CatalogueEntryForKey(key), nullptr);
}

// Shown-text lookup is exact too: case, surrounding spaces, a bare prefix or a capital X each give
// nullptr.
void TestOperationCatalogue::selectOperation_data()
{
    QTest::addColumn<QString>("shownText");

    QTest::newRow("empty") << u""_s;
    QTest::newRow("lower-case") << u"remove all spaces in filename"_s;
    QTest::newRow("upper-case") << u"REMOVE ALL SPACES IN FILENAME"_s;
    QTest::newRow("trailing-space") << u"Remove All Spaces in Filename "_s;
    QTest::newRow("leading-space") << u" Remove All Spaces in Filename"_s;
    QTest::newRow("prefix-only") << u"Remove All Spaces"_s;
    QTest::newRow("capital-x") << u"Remove First X Character(s) in Filename"_s;
}

void TestOperationCatalogue::selectOperation()
{
    QFETCH(QString, shownText);
    QCOMPARE(SelectOperation(shownText), nullptr);
}

// Each row queues answers in order and expects the prompt and title of every input dialog shown,
// then the three parameters returned. Entry texts are read from the catalogue by index.
void TestOperationCatalogue::questions_data()
{
    QTest::addColumn<QString>("shownText");
    QTest::addColumn<QStringList>("answers");
    QTest::addColumn<QStringList>("prompts");
    QTest::addColumn<QStringList>("titles");
    QTest::addColumn<QString>("replaceWith");
    QTest::addColumn<QString>("userText");
    QTest::addColumn<QString>("number");

    const QString entry1 = OperationCatalogue().at(0).text;
    const QString entry2 = OperationCatalogue().at(1).text;
    const QString entry3 = OperationCatalogue().at(2).text;
    const QString entry4 = OperationCatalogue().at(3).text;
    const QString entry7 = OperationCatalogue().at(6).text;
    const QString entry13 = OperationCatalogue().at(12).text;
    const QString entry14 = OperationCatalogue().at(13).text;
    const QString entry15 = OperationCatalogue().at(14).text;
    const QString entry17 = OperationCatalogue().at(16).text;
    const QString entry18 = OperationCatalogue().at(17).text;
    const QString entry23 = OperationCatalogue().at(22).text;
    const QStringList none;

    // With no answers queued, the empty prompt list also proves that no dialog appeared.
    QTest::newRow("entry01/asks-nothing") << entry1 << none << none << none << u""_s << u""_s << u""_s;
    QTest::newRow("entry23/asks-nothing") << entry23 << none << none << none << u""_s << u""_s << u""_s;
    QTest::newRow("empty-shown-text/asks-nothing") << u""_s << none << none << none << u""_s << u""_s << u""_s;
    // A replacement is asked under the title "Replace With"; user text and numbers both use the
    // title "Input".
    QTest::newRow("entry02/replacement") << entry2 << QStringList{u"_"_s} << QStringList{ReplacePrompt}
                                         << QStringList{u"Replace With"_s} << u"_"_s << u""_s << u""_s;
    QTest::newRow("entry07/replacement-prompt-for-letters")
        << entry7 << QStringList{u"x"_s} << QStringList{ReplacePrompt} << QStringList{u"Replace With"_s} << u"x"_s
        << u""_s << u""_s;
    QTest::newRow("entry13/replacement") << entry13 << QStringList{u"-"_s} << QStringList{ReplacePrompt}
                                         << QStringList{u"Replace With"_s} << u"-"_s << u""_s << u""_s;
    QTest::newRow("entry03/user-text") << entry3 << QStringList{u"ab"_s} << QStringList{StringPrompt}
                                       << QStringList{u"Input"_s} << u""_s << u"ab"_s << u""_s;
    QTest::newRow("entry14/user-text") << entry14 << QStringList{u"-"_s} << QStringList{StringPrompt}
                                       << QStringList{u"Input"_s} << u""_s << u"-"_s << u""_s;
    // An entry that needs both asks for the replacement first, then the user text.
    for (const auto &[name, shown] : {std::pair{"entry04/replacement-then-user-text", entry4},
             std::pair{"entry15/replacement-then-user-text", entry15},
             std::pair{"entry17/replacement-then-user-text", entry17}}) {
        QTest::newRow(name) << shown << QStringList{u"R"_s, u"S"_s} << QStringList{ReplacePrompt, StringPrompt}
                            << QStringList{u"Replace With"_s, u"Input"_s} << u"R"_s << u"S"_s << u""_s;
    }
    // Indexes 17..20 are entries 18..21, the four that ask only for a number.
    for (int i = 17; i <= 20; ++i) {
        QTest::addRow("entry%d/number", i + 1)
            << OperationCatalogue().at(i).text << QStringList{u"3"_s} << QStringList{NumberPrompt}
            << QStringList{u"Input"_s} << u""_s << u""_s << u"3"_s;
    }

    // An empty answer makes the same question come again. When the user text is cancelled, only
    // that question repeats; the replacement already given stands.
    QTest::newRow("replacement/cancel-asks-again")
        << entry2 << QStringList{u""_s, u""_s, u"_"_s} << QStringList{ReplacePrompt, ReplacePrompt, ReplacePrompt}
        << QStringList{u"Replace With"_s, u"Replace With"_s, u"Replace With"_s} << u"_"_s << u""_s << u""_s;
    QTest::newRow("user-text/cancel-asks-again")
        << entry4 << QStringList{u"R"_s, u""_s, u"S"_s} << QStringList{ReplacePrompt, StringPrompt, StringPrompt}
        << QStringList{u"Replace With"_s, u"Input"_s, u"Input"_s} << u"R"_s << u"S"_s << u""_s;
    // A single space is a real answer, and answers are kept untrimmed.
    QTest::newRow("replacement/one-space-accepted") << entry2 << QStringList{u" "_s} << QStringList{ReplacePrompt}
                                                    << QStringList{u"Replace With"_s} << u" "_s << u""_s << u""_s;
    QTest::newRow("user-text/one-space-accepted") << entry3 << QStringList{u" "_s} << QStringList{StringPrompt}
                                                  << QStringList{u"Input"_s} << u""_s << u" "_s << u""_s;
    QTest::newRow("user-text/kept-untrimmed") << entry3 << QStringList{u" a "_s} << QStringList{StringPrompt}
                                              << QStringList{u"Input"_s} << u""_s << u" a "_s << u""_s;
    // The number prompt repeats for each refused answer (trailing letters, empty, one space, a
    // leading space) and stops at "-3". The typed text is what comes back, so "2.5" and an
    // out-of-range "40000" pass here.
    QTest::newRow("number/asks-again-until-number")
        << entry18 << QStringList{u"12abc"_s, u""_s, u" "_s, u" 3"_s, u"-3"_s}
        << QStringList{NumberPrompt, NumberPrompt, NumberPrompt, NumberPrompt, NumberPrompt}
        << QStringList{u"Input"_s, u"Input"_s, u"Input"_s, u"Input"_s, u"Input"_s} << u""_s << u""_s << u"-3"_s;
    QTest::newRow("number/decimal-kept-as-typed") << entry18 << QStringList{u"2.5"_s} << QStringList{NumberPrompt}
                                                  << QStringList{u"Input"_s} << u""_s << u""_s << u"2.5"_s;
    QTest::newRow("number/out-of-range-accepted") << entry18 << QStringList{u"40000"_s} << QStringList{NumberPrompt}
                                                  << QStringList{u"Input"_s} << u""_s << u""_s << u"40000"_s;

    // The questions follow fragments of the shown text, not the catalogue.
    QTest::newRow("fragments/any-case-all-three")
        << u"REPLACE user-defined X here"_s << QStringList{u"R"_s, u"S"_s, u"7"_s}
        << QStringList{ReplacePrompt, StringPrompt, NumberPrompt}
        << QStringList{u"Replace With"_s, u"Input"_s, u"Input"_s} << u"R"_s << u"S"_s << u"7"_s;
    // "x" asks for a number only with a space on each side; neither "xx" nor a final "x" counts.
    QTest::newRow("fragments/x-needs-both-spaces")
        << u"Remove xx x"_s << none << none << none << u""_s << u""_s << u""_s;
}

void TestOperationCatalogue::questions()
{
    QFETCH(QString, shownText);
    QFETCH(QStringList, answers);
    QFETCH(QStringList, prompts);
    QFETCH(QStringList, titles);

    ScriptedDialogs dialogs;
    // Answers are queued before the call and handed out in that order.
    for (const QString &a : answers)
        dialogs.answer(a);
    const RunParameters p = AskRunParameters(dialogs, shownText);

    QCOMPARE(dialogs.prompts(), prompts);
    QStringList shownTitles;
    // Every dialog shown must be an input dialog with an empty default text.
    for (const ScriptedDialogs::Record &r : dialogs.records()) {
        QCOMPARE(r.kind, ScriptedDialogs::Kind::Input);
        QCOMPARE(r.defaultText, u""_s);
        shownTitles << r.title;
    }
    QCOMPARE(shownTitles, titles);
    // No queued answer may be left over, so a row cannot pass by asking fewer questions than it
    // scripted.
    QCOMPARE(dialogs.pendingAnswers(), 0);
    // QTEST compares each returned field with the column of the given name.
    QTEST(p.ReplaceWith, "replaceWith");
    QTEST(p.UserText, "userText");
    QTEST(p.Number, "number");
}

void TestOperationCatalogue::applyOperation_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("userText");
    QTest::addColumn<QString>("number");
    QTest::addColumn<bool>("matchCase");
    QTest::addColumn<QString>("expected");

    // Every operation gives a different result for this name, so a wrong mapping shows.
    const QString name = u" Ab-1  c-2\u00A0"_s;
    // Every catalogue row uses user text "-", number "2" and match case on; the replacement is "_"
    // in every row.
    const QString two = u"2"_s;
    // For example, remove-after-text cuts after the first "-" to give " Ab-", and
    // remove-after-position with 2 keeps " A". The trailing no-break space is removed or replaced
    // by the operations on spaces.
    const QList<std::pair<QString, QString>> results{
        {u"remove-spaces"_s, u"Ab-1c-2"_s},
        {u"replace-spaces"_s, u"_Ab-1__c-2_"_s},
        {u"remove-text"_s, u" Ab1  c2\u00A0"_s},
        {u"replace-text"_s, u" Ab_1  c_2\u00A0"_s},
        {u"single-spaces"_s, u"Ab-1 c-2"_s},
        {u"remove-letters"_s, u" -1  -2\u00A0"_s},
        {u"replace-letters"_s, u" __-1  _-2\u00A0"_s},
        {u"remove-digits"_s, u" Ab-  c-\u00A0"_s},
        {u"replace-digits"_s, u" Ab-_  c-_\u00A0"_s},
        {u"remove-alphanumerics"_s, u" -  -\u00A0"_s},
        {u"replace-alphanumerics"_s, u" __-_  _-_\u00A0"_s},
        {u"remove-non-alphanumerics"_s, u"Ab1c2"_s},
        {u"replace-non-alphanumerics"_s, u" Ab_1  c_2_"_s},
        {u"remove-after-text"_s, u" Ab-"_s},
        {u"replace-after-text"_s, u" Ab-_"_s},
        {u"remove-before-text"_s, u"-1  c-2\u00A0"_s},
        {u"replace-before-text"_s, u"_-1  c-2\u00A0"_s},
        {u"remove-first"_s, u"b-1  c-2\u00A0"_s},
        {u"remove-last"_s, u" Ab-1  c-"_s},
        {u"remove-after-position"_s, u" A"_s},
        {u"remove-before-position"_s, u"b-1  c-2\u00A0"_s},
        {u"remove-leading-spaces"_s, u"Ab-1  c-2\u00A0"_s},
        {u"remove-trailing-spaces"_s, u" Ab-1  c-2"_s},
    };
    // Rows follow catalogue order, so result i must belong to entry i; each row name adds the
    // first two words of that entry's text.
    for (qsizetype i = 0; i < results.size(); ++i) {
        QTest::addRow("entry%02d/%s", int(i + 1), qPrintable(OperationCatalogue().at(i).text.section(u' ', 0, 1)))
            << results[i].first << name << u"-"_s << two << true << results[i].second;
    }

    // 2.5 rounds half to even to 2, so "ab" is kept.
    QTest::newRow("number/converted-half-to-even")
        << u"remove-after-position"_s << u"abcdef"_s << u""_s << u"2.5"_s << true << u"ab"_s;
    // The digit entry does not need the number, so "abc" there causes no failure.
    QTest::newRow("number/ignored-when-not-needed")
        << u"remove-digits"_s << u"a1"_s << u""_s << u"abc"_s << true << u"a"_s;
    // With match case off, both "x" and "X" go; with it on, only "x" does. Off, replace-after-text
    // cuts at the "X" in "aXbxc" and gives "aX_".
    QTest::newRow("match-case/clear") << u"remove-text"_s << u"x-X"_s << u"x"_s << u""_s << false << u"-"_s;
    QTest::newRow("match-case/set") << u"remove-text"_s << u"x-X"_s << u"x"_s << u""_s << true << u"-X"_s;
    QTest::newRow("match-case/clear-text-after")
        << u"replace-after-text"_s << u"aXbxc"_s << u"x"_s << u""_s << false << u"aX_"_s;
}

void TestOperationCatalogue::applyOperation()
{
    QFETCH(QString, key);
    QFETCH(QString, name);
    QFETCH(QString, userText);
    QFETCH(QString, number);
    QFETCH(bool, matchCase);
    QFETCH(QString, expected);

    const CatalogueEntry *entry = CatalogueEntryForKey(key);
    QVERIFY(entry);
    // Fields in the order replacement, user text, number.
    const RunParameters p{u"_"_s, userText, number};
    QCOMPARE(entry->apply(name, p, matchCase), expected);
}

// Numbers that are typed but unusable for the entry. Values above 32767 overflow. Negatives,
// values that round below zero, letters and an empty text are invalid arguments.
void TestOperationCatalogue::applyOperationFailure_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("number");
    QTest::addColumn<Outcome>("outcome");

    QTest::newRow("overflow/40000-removeFirst") << u"remove-first"_s << u"40000"_s << Outcome::Overflow;
    QTest::newRow("overflow/40000-removeLast") << u"remove-last"_s << u"40000"_s << Outcome::Overflow;
    // 32767 is still a qint16, yet this entry reports Overflow with it.
    QTest::newRow("overflow/32767-beforePosition") << u"remove-before-position"_s << u"32767"_s << Outcome::Overflow;
    QTest::newRow("invalid/negative-keepFirst") << u"remove-after-position"_s << u"-1"_s << Outcome::InvalidArgument;
    // -0.6 rounds to -1, which is below zero.
    QTest::newRow("invalid/rounds-negative") << u"remove-first"_s << u"-0.6"_s << Outcome::InvalidArgument;
    QTest::newRow("invalid/not-a-number") << u"remove-last"_s << u"abc"_s << Outcome::InvalidArgument;
    // An empty number, as left when no number question was asked, is an invalid argument.
    QTest::newRow("invalid/not-asked") << u"remove-after-position"_s << u""_s << Outcome::InvalidArgument;
}

void TestOperationCatalogue::applyOperationFailure()
{
    QFETCH(QString, key);
    QFETCH(QString, number);
    QFETCH(Outcome, outcome);

    const CatalogueEntry *entry = CatalogueEntryForKey(key);
    QVERIFY(entry);
    const RunParameters p{u"_"_s, u"-"_s, number};
    const auto expectedKind
        = outcome == Outcome::Overflow ? OperationFailure::Kind::Overflow : OperationFailure::Kind::InvalidArgument;
    // Converted on every call: each name of a run fails the same way.
    for (int call = 0; call < 2; ++call) {
        try {
            // Each call must throw; a returned name fails the test with that name shown.
            const QString result = entry->apply(u"abcdef"_s, p, true);
            QFAIL(qPrintable(u"no failure, gave '%1'"_s.arg(result)));
        } catch (const OperationFailure &failure) {
            QCOMPARE(failure.kind(), expectedKind);
        }
    }
}

QTEST_GUILESS_MAIN(TestOperationCatalogue)
#include "tst_OperationCatalogue.moc"
