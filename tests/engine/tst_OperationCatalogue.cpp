#include "engine/OperationCatalogue.h"
#include "engine/OperationFailure.h"
#include "testsupport/ScriptedDialogs.h"

#include <QTest>

using namespace Qt::StringLiterals;

Q_DECLARE_METATYPE(Operation)

namespace {

enum class Outcome { Value, InvalidArgument, Overflow };

const QString ReplacePrompt = u"Replace Space(s) With: "_s;
const QString StringPrompt = u"Enter String: "_s;
const QString NumberPrompt = u"Enter number: "_s;

} // namespace

class TestOperationCatalogue : public QObject {
    Q_OBJECT

private slots:
    void entries_data();
    void entries();
    void unknownKey_data();
    void unknownKey();
    void selectOperation_data();
    void selectOperation();
    void questions_data();
    void questions();
    void acceptableNumber_data();
    void acceptableNumber();
    void convertNumber_data();
    void convertNumber();
    void applyOperation_data();
    void applyOperation();
    void applyOperationFailure_data();
    void applyOperationFailure();
};

void TestOperationCatalogue::entries_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("text");
    QTest::addColumn<Operation>("operation");
    QTest::addColumn<QString>("key");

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
    const QList<std::pair<QString, Operation>> expected{
        {u"Remove All Spaces in Filename"_s, Operation::RemoveAllSpaces},
        {u"Replace All Spaces in Filename"_s, Operation::ReplaceAllSpaces},
        {u"Remove User-Defined Character(s) in Filename"_s, Operation::RemoveUserText},
        {u"Replace User-Defined Character(s) in Filename"_s, Operation::ReplaceUserText},
        {u"Remove All Spaces Except for Single Spaces Between Words in Filename"_s, Operation::CollapseSpaces},
        {u"Remove Alphabet Character(s) in Filename"_s, Operation::RemoveLetters},
        {u"Replace Alphabet Character(s) in Filename"_s, Operation::ReplaceLetters},
        {u"Remove Numeric Character(s) in Filename"_s, Operation::RemoveDigits},
        {u"Replace Numeric Character(s) in Filename"_s, Operation::ReplaceDigits},
        {u"Remove Alphanumeric Character(s) in Filename"_s, Operation::RemoveAlphanumerics},
        {u"Replace Alphanumeric Character(s) in Filename"_s, Operation::ReplaceAlphanumerics},
        {u"Remove Non-Alphanumeric Character(s) in Filename"_s, Operation::RemoveNonAlphanumerics},
        {u"Replace Non-Alphanumeric Character(s) in Filename"_s, Operation::ReplaceNonAlphanumerics},
        {u"Remove All Text After User-Defined Character(s) in Filename"_s, Operation::RemoveTextAfter},
        {u"Replace All Text After User-Defined Character(s) in Filename"_s, Operation::ReplaceTextAfter},
        {u"Remove All Text Before User-Defined Character(s) in Filename"_s, Operation::RemoveTextBefore},
        {u"Replace All Text Before User-Defined Character(s) in Filename"_s, Operation::ReplaceTextBefore},
        {u"Remove First x Character(s) in Filename"_s, Operation::RemoveFirstChars},
        {u"Remove Last x Character(s) in Filename"_s, Operation::RemoveLastChars},
        {u"Remove All Text After x Position"_s, Operation::KeepFirstChars},
        {u"Remove All Text Before x Position"_s, Operation::RemoveBeforePosition},
        {u"Remove Extra Spaces at Beginning in Filename"_s, Operation::RemoveLeadingSpaces},
        {u"Remove Extra Spaces at End in Filename"_s, Operation::RemoveTrailingSpaces},
    };
    for (int i = 0; i < expected.size(); ++i)
        QTest::addRow("entry%02d", i + 1) << i << expected[i].first << expected[i].second << keys[i];
}

void TestOperationCatalogue::entries()
{
    QFETCH(int, index);
    QFETCH(QString, text);
    QFETCH(Operation, operation);
    QFETCH(QString, key);

    QCOMPARE(OperationCatalogue().size(), 23);
    QCOMPARE(OperationCatalogue().at(index).text, text);
    QCOMPARE(OperationCatalogue().at(index).operation, operation);
    QCOMPARE(OperationCatalogue().at(index).key, key);
    QVERIFY(SelectOperation(text).has_value());
    QCOMPARE(*SelectOperation(text), operation);
    QCOMPARE(CatalogueEntryForKey(key), &OperationCatalogue().at(index));
}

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
    QVERIFY(!SelectOperation(shownText).has_value());
}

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

    QTest::newRow("entry01/asks-nothing") << entry1 << none << none << none << u""_s << u""_s << u""_s;
    QTest::newRow("entry23/asks-nothing") << entry23 << none << none << none << u""_s << u""_s << u""_s;
    QTest::newRow("empty-shown-text/asks-nothing") << u""_s << none << none << none << u""_s << u""_s << u""_s;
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
    for (const auto &[name, shown] : {std::pair{"entry04/replacement-then-user-text", entry4},
             std::pair{"entry15/replacement-then-user-text", entry15},
             std::pair{"entry17/replacement-then-user-text", entry17}}) {
        QTest::newRow(name) << shown << QStringList{u"R"_s, u"S"_s} << QStringList{ReplacePrompt, StringPrompt}
                            << QStringList{u"Replace With"_s, u"Input"_s} << u"R"_s << u"S"_s << u""_s;
    }
    for (int i = 17; i <= 20; ++i) {
        QTest::addRow("entry%d/number", i + 1)
            << OperationCatalogue().at(i).text << QStringList{u"3"_s} << QStringList{NumberPrompt}
            << QStringList{u"Input"_s} << u""_s << u""_s << u"3"_s;
    }

    QTest::newRow("replacement/cancel-asks-again")
        << entry2 << QStringList{u""_s, u""_s, u"_"_s} << QStringList{ReplacePrompt, ReplacePrompt, ReplacePrompt}
        << QStringList{u"Replace With"_s, u"Replace With"_s, u"Replace With"_s} << u"_"_s << u""_s << u""_s;
    QTest::newRow("user-text/cancel-asks-again")
        << entry4 << QStringList{u"R"_s, u""_s, u"S"_s} << QStringList{ReplacePrompt, StringPrompt, StringPrompt}
        << QStringList{u"Replace With"_s, u"Input"_s, u"Input"_s} << u"R"_s << u"S"_s << u""_s;
    QTest::newRow("replacement/one-space-accepted") << entry2 << QStringList{u" "_s} << QStringList{ReplacePrompt}
                                                    << QStringList{u"Replace With"_s} << u" "_s << u""_s << u""_s;
    QTest::newRow("user-text/one-space-accepted") << entry3 << QStringList{u" "_s} << QStringList{StringPrompt}
                                                  << QStringList{u"Input"_s} << u""_s << u" "_s << u""_s;
    QTest::newRow("user-text/kept-untrimmed") << entry3 << QStringList{u" a "_s} << QStringList{StringPrompt}
                                              << QStringList{u"Input"_s} << u""_s << u" a "_s << u""_s;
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
    for (const QString &a : answers)
        dialogs.answer(a);
    const RunParameters p = AskRunParameters(dialogs, shownText);

    QCOMPARE(dialogs.prompts(), prompts);
    QStringList shownTitles;
    for (const ScriptedDialogs::Record &r : dialogs.records()) {
        QCOMPARE(r.kind, ScriptedDialogs::Kind::Input);
        QCOMPARE(r.defaultText, u""_s);
        shownTitles << r.title;
    }
    QCOMPARE(shownTitles, titles);
    QCOMPARE(dialogs.pendingAnswers(), 0);
    QTEST(p.ReplaceWith, "replaceWith");
    QTEST(p.UserText, "userText");
    QTEST(p.Number, "number");
}

void TestOperationCatalogue::acceptableNumber_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QLocale>("format");
    QTest::addColumn<bool>("accepted");

    const QLocale c = QLocale::c();
    const QLocale german(QLocale::German, QLocale::Germany);
    const QLocale arabic(QLocale::Arabic, QLocale::Egypt);

    QTest::newRow("plain/integer") << u"3"_s << c << true;
    QTest::newRow("plain/negative") << u"-3"_s << c << true;
    QTest::newRow("plain/plus-sign") << u"+3"_s << c << true;
    QTest::newRow("plain/decimal") << u"2.5"_s << c << true;
    QTest::newRow("plain/trailing-point") << u"2."_s << c << true;
    QTest::newRow("plain/leading-point") << u".5"_s << c << true;
    QTest::newRow("plain/exponent") << u"-2.5e3"_s << c << true;
    QTest::newRow("plain/exponent-upper-signed") << u"1E-2"_s << c << true;
    QTest::newRow("plain/leading-zeros") << u"007"_s << c << true;
    QTest::newRow("plain/plain-also-in-german") << u"2.5"_s << german << true;

    QTest::newRow("reject/trailing-letters") << u"12abc"_s << c << false;
    QTest::newRow("reject/empty") << u""_s << c << false;
    QTest::newRow("reject/one-space") << u" "_s << c << false;
    QTest::newRow("reject/leading-space") << u" 3"_s << c << false;
    QTest::newRow("reject/trailing-space") << u"3 "_s << c << false;
    QTest::newRow("reject/sign-only") << u"-"_s << c << false;
    QTest::newRow("reject/point-only") << u"."_s << c << false;
    QTest::newRow("reject/two-points") << u"1.2.3"_s << c << false;
    QTest::newRow("reject/two-signs") << u"--1"_s << c << false;
    QTest::newRow("reject/exponent-without-digits") << u"1e"_s << c << false;
    QTest::newRow("reject/exponent-alone") << u"e5"_s << c << false;
    QTest::newRow("reject/grouping") << u"1,000"_s << c << false;
    QTest::newRow("reject/hexadecimal") << u"0x10"_s << c << false;
    QTest::newRow("reject/infinity") << u"inf"_s << c << false;
    QTest::newRow("reject/nan") << u"nan"_s << c << false;
    QTest::newRow("reject/currency") << u"$3"_s << c << false;

    QTest::newRow("german/comma-decimal") << u"2,5"_s << german << true;
    QTest::newRow("german/negative-comma-decimal") << u"-2,5e1"_s << german << true;
    QTest::newRow("german/grouping-rejected") << u"1.000,5"_s << german << false;
    QTest::newRow("german/trailing-letters") << u"2,5abc"_s << german << false;

    QTest::newRow("arabic/native-digits") << arabic.toString(25) << arabic << true;
    QTest::newRow("arabic/native-decimal") << arabic.toString(2.5, 'f', 1) << arabic << true;
}

void TestOperationCatalogue::acceptableNumber()
{
    QFETCH(QString, typed);
    QFETCH(QLocale, format);
    QFETCH(bool, accepted);

    QCOMPARE(IsAcceptableNumber(typed, format), accepted);
    // The plain form does not depend on the user's settings.
    if (format == QLocale::c())
        QCOMPARE(IsAcceptableNumber(typed), accepted);
}

void TestOperationCatalogue::convertNumber_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QLocale>("format");
    QTest::addColumn<Outcome>("outcome");
    QTest::addColumn<int>("value");

    const QLocale c = QLocale::c();
    const QLocale german(QLocale::German, QLocale::Germany);
    const QLocale arabic(QLocale::Arabic, QLocale::Egypt);
    const auto value = Outcome::Value;

    QTest::newRow("integer") << u"3"_s << c << value << 3;
    QTest::newRow("negative") << u"-3"_s << c << value << -3;
    QTest::newRow("half-to-even-down") << u"2.5"_s << c << value << 2;
    QTest::newRow("half-to-even-up") << u"3.5"_s << c << value << 4;
    QTest::newRow("negative-half-to-even") << u"-2.5"_s << c << value << -2;
    QTest::newRow("just-over-half") << u"2.5000000000000000001"_s << c << value << 3;
    QTest::newRow("just-under-half") << u"2.4999999999999999999"_s << c << value << 2;
    QTest::newRow("half-to-zero") << u"0.5"_s << c << value << 0;
    QTest::newRow("small-fraction") << u"-0.4"_s << c << value << 0;
    QTest::newRow("exponent") << u"1.5e3"_s << c << value << 1500;
    QTest::newRow("negative-exponent") << u"25e-1"_s << c << value << 2;
    QTest::newRow("tiny") << u"1e-400"_s << c << value << 0;
    QTest::newRow("zero-huge-exponent") << u"0e99999999999999999999"_s << c << value << 0;
    QTest::newRow("highest") << u"32767"_s << c << value << 32767;
    QTest::newRow("highest-rounded") << u"32767.4"_s << c << value << 32767;
    QTest::newRow("lowest") << u"-32768"_s << c << value << -32768;
    QTest::newRow("lowest-half-to-even") << u"-32768.5"_s << c << value << -32768;
    QTest::newRow("leading-zeros") << u"000012"_s << c << value << 12;
    QTest::newRow("german/comma") << u"3,5"_s << german << value << 4;
    QTest::newRow("arabic/native") << arabic.toString(-12) << arabic << value << -12;

    QTest::newRow("overflow/40000") << u"40000"_s << c << Outcome::Overflow << 0;
    QTest::newRow("overflow/32768") << u"32768"_s << c << Outcome::Overflow << 0;
    QTest::newRow("overflow/rounds-past-highest") << u"32767.5"_s << c << Outcome::Overflow << 0;
    QTest::newRow("overflow/below-lowest") << u"-32769"_s << c << Outcome::Overflow << 0;
    QTest::newRow("overflow/huge-exponent") << u"1e400"_s << c << Outcome::Overflow << 0;
    QTest::newRow("not-a-number/letters") << u"12abc"_s << c << Outcome::InvalidArgument << 0;
    QTest::newRow("not-a-number/empty") << u""_s << c << Outcome::InvalidArgument << 0;
    QTest::newRow("not-a-number/infinity") << u"inf"_s << c << Outcome::InvalidArgument << 0;
}

void TestOperationCatalogue::convertNumber()
{
    QFETCH(QString, typed);
    QFETCH(QLocale, format);
    QFETCH(Outcome, outcome);
    QFETCH(int, value);

    try {
        const qint16 converted = ConvertNumber(typed, format);
        QCOMPARE(outcome, Outcome::Value);
        QCOMPARE(int(converted), value);
    } catch (const OperationFailure &failure) {
        QVERIFY2(outcome != Outcome::Value, qPrintable(failure.description()));
        QCOMPARE(failure.kind(),
            outcome == Outcome::Overflow ? OperationFailure::Kind::Overflow : OperationFailure::Kind::InvalidArgument);
    }
}

void TestOperationCatalogue::applyOperation_data()
{
    QTest::addColumn<Operation>("operation");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("userText");
    QTest::addColumn<QString>("number");
    QTest::addColumn<bool>("matchCase");
    QTest::addColumn<QString>("expected");

    // Every operation gives a different result for this name, so a wrong mapping shows.
    const QString name = u" Ab-1  c-2\u00A0"_s;
    const QString two = u"2"_s;
    const QList<std::pair<Operation, QString>> results{
        {Operation::RemoveAllSpaces, u"Ab-1c-2"_s},
        {Operation::ReplaceAllSpaces, u"_Ab-1__c-2_"_s},
        {Operation::RemoveUserText, u" Ab1  c2\u00A0"_s},
        {Operation::ReplaceUserText, u" Ab_1  c_2\u00A0"_s},
        {Operation::CollapseSpaces, u"Ab-1 c-2"_s},
        {Operation::RemoveLetters, u" -1  -2\u00A0"_s},
        {Operation::ReplaceLetters, u" __-1  _-2\u00A0"_s},
        {Operation::RemoveDigits, u" Ab-  c-\u00A0"_s},
        {Operation::ReplaceDigits, u" Ab-_  c-_\u00A0"_s},
        {Operation::RemoveAlphanumerics, u" -  -\u00A0"_s},
        {Operation::ReplaceAlphanumerics, u" __-_  _-_\u00A0"_s},
        {Operation::RemoveNonAlphanumerics, u"Ab1c2"_s},
        {Operation::ReplaceNonAlphanumerics, u" Ab_1  c_2_"_s},
        {Operation::RemoveTextAfter, u" Ab-"_s},
        {Operation::ReplaceTextAfter, u" Ab-_"_s},
        {Operation::RemoveTextBefore, u"-1  c-2\u00A0"_s},
        {Operation::ReplaceTextBefore, u"_-1  c-2\u00A0"_s},
        {Operation::RemoveFirstChars, u"b-1  c-2\u00A0"_s},
        {Operation::RemoveLastChars, u" Ab-1  c-"_s},
        {Operation::KeepFirstChars, u" A"_s},
        {Operation::RemoveBeforePosition, u"b-1  c-2\u00A0"_s},
        {Operation::RemoveLeadingSpaces, u"Ab-1  c-2\u00A0"_s},
        {Operation::RemoveTrailingSpaces, u" Ab-1  c-2"_s},
    };
    for (qsizetype i = 0; i < results.size(); ++i) {
        QTest::addRow("entry%02d/%s", int(i + 1), qPrintable(OperationCatalogue().at(i).text.section(u' ', 0, 1)))
            << results[i].first << name << u"-"_s << two << true << results[i].second;
    }

    QTest::newRow("number/converted-half-to-even")
        << Operation::KeepFirstChars << u"abcdef"_s << u""_s << u"2.5"_s << true << u"ab"_s;
    QTest::newRow("number/ignored-when-not-needed")
        << Operation::RemoveDigits << u"a1"_s << u""_s << u"abc"_s << true << u"a"_s;
    QTest::newRow("match-case/clear") << Operation::RemoveUserText << u"x-X"_s << u"x"_s << u""_s << false << u"-"_s;
    QTest::newRow("match-case/set") << Operation::RemoveUserText << u"x-X"_s << u"x"_s << u""_s << true << u"-X"_s;
    QTest::newRow("match-case/clear-text-after")
        << Operation::ReplaceTextAfter << u"aXbxc"_s << u"x"_s << u""_s << false << u"aX_"_s;
}

void TestOperationCatalogue::applyOperation()
{
    QFETCH(Operation, operation);
    QFETCH(QString, name);
    QFETCH(QString, userText);
    QFETCH(QString, number);
    QFETCH(bool, matchCase);
    QFETCH(QString, expected);

    const RunParameters p{u"_"_s, userText, number};
    QCOMPARE(ApplyOperation(operation, name, p, matchCase), expected);
}

void TestOperationCatalogue::applyOperationFailure_data()
{
    QTest::addColumn<Operation>("operation");
    QTest::addColumn<QString>("number");
    QTest::addColumn<Outcome>("outcome");

    QTest::newRow("overflow/40000-removeFirst") << Operation::RemoveFirstChars << u"40000"_s << Outcome::Overflow;
    QTest::newRow("overflow/40000-removeLast") << Operation::RemoveLastChars << u"40000"_s << Outcome::Overflow;
    QTest::newRow("overflow/32767-beforePosition")
        << Operation::RemoveBeforePosition << u"32767"_s << Outcome::Overflow;
    QTest::newRow("invalid/negative-keepFirst") << Operation::KeepFirstChars << u"-1"_s << Outcome::InvalidArgument;
    QTest::newRow("invalid/rounds-negative") << Operation::RemoveFirstChars << u"-0.6"_s << Outcome::InvalidArgument;
    QTest::newRow("invalid/not-a-number") << Operation::RemoveLastChars << u"abc"_s << Outcome::InvalidArgument;
    QTest::newRow("invalid/not-asked") << Operation::KeepFirstChars << u""_s << Outcome::InvalidArgument;
}

void TestOperationCatalogue::applyOperationFailure()
{
    QFETCH(Operation, operation);
    QFETCH(QString, number);
    QFETCH(Outcome, outcome);

    const RunParameters p{u"_"_s, u"-"_s, number};
    const auto expectedKind
        = outcome == Outcome::Overflow ? OperationFailure::Kind::Overflow : OperationFailure::Kind::InvalidArgument;
    // Converted on every call: each name of a run fails the same way.
    for (int call = 0; call < 2; ++call) {
        try {
            const QString result = ApplyOperation(operation, u"abcdef"_s, p, true);
            QFAIL(qPrintable(u"no failure, gave '%1'"_s.arg(result)));
        } catch (const OperationFailure &failure) {
            QCOMPARE(failure.kind(), expectedKind);
        }
    }
}

QTEST_GUILESS_MAIN(TestOperationCatalogue)
#include "tst_OperationCatalogue.moc"
