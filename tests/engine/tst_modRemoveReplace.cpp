/*
 * Data-driven Qt tests for the remove and replace text operations in modRemoveReplace. Each _data
 * slot fills a table whose rows hold an operation as a std::function, an input text and the
 * expected result. The matching slot fetches one row, calls the operation and compares. WithR,
 * WithS and WithSR bind the extra arguments (replacement, search text, case flag), so operations
 * with different signatures share one column type. Count operations take a qint16 and may throw
 * OperationFailure; the numbers slot checks the failure's kind against the row's Outcome.
 */
#include "engine/OperationFailure.h"
#include "engine/modRemoveReplace.h"

#include <QTest>

#include <functional>

using namespace Qt::StringLiterals;
using namespace modRemoveReplace;

using NameOp = std::function<QString(const QString &)>;
using NumberOp = std::function<QString(const QString &, qint16)>;
// QTest can only hold a column type the metatype system knows, so both function aliases are
// declared here before any addColumn uses them.
Q_DECLARE_METATYPE(NameOp)
Q_DECLARE_METATYPE(NumberOp)

namespace {

// What a numbers row expects: a returned string, or an OperationFailure of the InvalidArgument or
// Overflow kind.
enum class Outcome { Text, InvalidArgument, Overflow };

// The no-break space, U+00A0. The rows show it is removed and trimmed like a plain space, but it
// is never merged into a collapsed run of plain spaces.
const QString Nbsp = u"\u00A0"_s;
const QString Emoji = u"\U0001F600"_s; // one character, two UTF-16 units

// Built from a QChar because a C++ string literal cannot contain an unpaired surrogate. The result
// is one UTF-16 unit with no low half after it.
QString LoneHighSurrogate()
{
    return QString(QChar(0xD83D));
}

// Captures the operation and a copy of r by value, so the lambda stays usable after the
// temporaries in the newRow expression are gone.
NameOp WithR(QString (*op)(const QString &, const QString &), const QString &r)
{
    return [op, r](const QString &text) { return op(text, r); };
}

// Binds the search text and the case flag, leaving only the input text to pass at call time.
NameOp WithS(QString (*op)(const QString &, const QString &, bool), const QString &s, bool matchCase)
{
    return [op, s, matchCase](const QString &text) { return op(text, s, matchCase); };
}

// Binds search text, replacement and case flag for the operations that take all three.
NameOp WithSR(QString (*op)(const QString &, const QString &, const QString &, bool), const QString &s,
    const QString &r, bool matchCase)
{
    return [op, s, r, matchCase](const QString &text) { return op(text, s, r, matchCase); };
}

} // namespace

// Each pair of slots follows the QTest data pattern: the _data slot builds named rows, and the
// plain slot runs once per row with that row's values.
class TestModRemoveReplace : public QObject {
    Q_OBJECT

private slots:
    void spaces_data();
    void spaces();
    void characterClasses_data();
    void characterClasses();
    void userText_data();
    void userText();
    void numbers_data();
    void numbers();
};

// The rows cover RemoveAllSpaces, ReplaceAllSpaces, CollapseSpaces and the leading and trailing
// trims. Among them they show which characters count as spaces: U+0020 and U+00A0 do, while tabs
// and em spaces do not.
void TestModRemoveReplace::spaces_data()
{
    QTest::addColumn<NameOp>("op");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");

    // The column type is NameOp, so each function is turned into one first. Streaming a bare
    // function pointer would not match the column's registered type.
    const NameOp removeAll = RemoveAllSpaces;
    QTest::newRow("removeAll/empty") << removeAll << u""_s << u""_s;
    QTest::newRow("removeAll/both-kinds") << removeAll << u" a b\u00A0c  d\u00A0"_s << u"abcd"_s;
    QTest::newRow("removeAll/lone-nbsp") << removeAll << Nbsp << u""_s;
    // The em space U+2003 and the tab are left alone, so only the two space kinds above are
    // removed.
    QTest::newRow("removeAll/other-blanks-kept") << removeAll << u"a\u2003b\tc"_s << u"a\u2003b\tc"_s;

    QTest::newRow("replaceAll/empty") << WithR(ReplaceAllSpaces, u"_"_s) << u""_s << u""_s;
    QTest::newRow("replaceAll/each-space-once") << WithR(ReplaceAllSpaces, u"_"_s) << u"a  b "_s << u"a__b_"_s;
    // The no-break space is replaced first, giving "a -b". A later pass over plain spaces then
    // replaces the space that the replacement itself brought in, which yields "a --b".
    QTest::newRow("nbsp/replaced-then-space-pass") << WithR(ReplaceAllSpaces, u" -"_s) << u"a\u00A0b"_s << u"a --b"_s;
    // Trace: the no-break space becomes "x y", giving "ax y b". The space pass then turns both
    // spaces into "x y", giving a,x,[x y],y,[x y],b = "axx yyx yb". Spaces inserted during that
    // pass are not replaced again.
    QTest::newRow("nbsp/every-inner-space-replaced")
        << WithR(ReplaceAllSpaces, u"x y"_s) << u"a\u00A0 b"_s << u"axx yyx yb"_s;
    // Plain spaces become no-break spaces. These are not touched again because the no-break pass
    // has already run, so both separators end as U+00A0.
    QTest::newRow("nbsp/inserted-nbsp-stays")
        << WithR(ReplaceAllSpaces, Nbsp) << u"a b\u00A0c"_s << u"a\u00A0b\u00A0c"_s;
    // The emoji's two surrogate units pass through untouched; only the plain space is replaced.
    QTest::newRow("replaceAll/emoji-kept") << WithR(ReplaceAllSpaces, u"_"_s) << Emoji + u" x"_s << Emoji + u"_x"_s;

    const NameOp collapse = CollapseSpaces;
    QTest::newRow("collapse/empty") << collapse << u""_s << u""_s;
    QTest::newRow("collapse/runs-and-ends") << collapse << u"  a   b  "_s << u"a b"_s;
    // A run of odd length, five spaces, must still end as exactly one space.
    QTest::newRow("collapse/odd-run-repeats") << collapse << u"a     b"_s << u"a b"_s;
    // Two no-break spaces in a row are not a run to collapse; only plain spaces are merged.
    QTest::newRow("collapse/nbsp-inside-kept") << collapse << u"a\u00A0\u00A0b"_s << u"a\u00A0\u00A0b"_s;
    // A no-break space between two plain spaces splits them into two runs of one, so nothing
    // changes.
    QTest::newRow("collapse/nbsp-breaks-run") << collapse << u"a \u00A0 b"_s << u"a \u00A0 b"_s;
    // Ends are trimmed of both space kinds, and the inner double space is still collapsed.
    QTest::newRow("collapse/nbsp-at-ends-trimmed") << collapse << u"\u00A0 a  b \u00A0"_s << u"a b"_s;
    QTest::newRow("collapse/only-spaces") << collapse << u" \u00A0  "_s << u""_s;
    QTest::newRow("collapse/emoji-between") << collapse << Emoji + u"  "_s + Emoji << Emoji + u" "_s + Emoji;

    const NameOp leading = RemoveLeadingSpaces;
    QTest::newRow("leading/empty") << leading << u""_s << u""_s;
    // Leading spaces of both kinds go; the inner and trailing spaces stay.
    QTest::newRow("leading/both-kinds") << leading << u"\u00A0 \u00A0a b "_s << u"a b "_s;
    QTest::newRow("leading/all-spaces") << leading << u"   "_s << u""_s;
    // A leading tab is not a space, so nothing is trimmed.
    QTest::newRow("leading/tab-is-no-space") << leading << u"\ta"_s << u"\ta"_s;

    const NameOp trailing = RemoveTrailingSpaces;
    QTest::newRow("trailing/empty") << trailing << u""_s << u""_s;
    QTest::newRow("trailing/one-space") << trailing << u" "_s << u""_s;
    QTest::newRow("trailing/lone-nbsp") << trailing << Nbsp << u""_s;
    QTest::newRow("trailing/three-spaces") << trailing << u"   "_s << u""_s;
    // Only the trailing run of both kinds goes; the leading space stays.
    QTest::newRow("trailing/both-kinds") << trailing << u" a b \u00A0 "_s << u" a b"_s;
}

void TestModRemoveReplace::spaces()
{
    QFETCH(NameOp, op);
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QCOMPARE(op(text), expected);
}

// Letter, digit and alphanumeric operations. The rows show that only ASCII letters and digits
// count: accented letters, Greek letters, non-ASCII digits and surrogate units all fall outside
// those classes.
void TestModRemoveReplace::characterClasses_data()
{
    QTest::addColumn<NameOp>("op");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");

    const NameOp removeLetters = RemoveLetters;
    QTest::newRow("removeLetters/empty") << removeLetters << u""_s << u""_s;
    // The operation sees the whole name with its extension, so "txt" goes too and the dot stays.
    QTest::newRow("removeLetters/extension-takes-part") << removeLetters << u"report 2021.txt"_s << u" 2021."_s;
    // Only ASCII letters are removed; é stays beside the digits.
    QTest::newRow("removeLetters/accented-kept") << removeLetters << u"Café 42.txt"_s << u"é 42."_s;

    QTest::newRow("replaceLetters/empty") << WithR(ReplaceLetters, u"_"_s) << u""_s << u""_s;
    QTest::newRow("replaceLetters/greek-kept") << WithR(ReplaceLetters, u"_"_s) << u"Ωmega1"_s << u"Ω____1"_s;
    // Neither surrogate unit of the emoji counts as a letter, so only a and b are replaced.
    QTest::newRow("replaceLetters/emoji-kept")
        << WithR(ReplaceLetters, u"_"_s) << u"a"_s + Emoji + u"b"_s << u"_"_s + Emoji + u"_"_s;

    const NameOp removeDigits = RemoveDigits;
    QTest::newRow("removeDigits/empty") << removeDigits << u""_s << u""_s;
    // U+0663 is a digit outside ASCII and stays; each ASCII digit goes.
    QTest::newRow("removeDigits/arabic-indic-kept") << removeDigits << u"a1b22c\u0663"_s << u"abc\u0663"_s;

    QTest::newRow("replaceDigits/empty") << WithR(ReplaceDigits, u"_"_s) << u""_s << u""_s;
    QTest::newRow("replaceDigits/one-copy-each") << WithR(ReplaceDigits, u"_"_s) << u"a12b"_s << u"a__b"_s;
    // Each digit is replaced by one whole copy: "1x23" has three digits, so the result is three
    // "<>" around the x.
    QTest::newRow("replaceDigits/long-replacement") << WithR(ReplaceDigits, u"<>"_s) << u"1x23"_s << u"<>x<><>"_s;
    // Ten digits, each turned into three units, give 30 units from 10. The output has to grow past
    // twice the input's length.
    QTest::newRow("replaceDigits/result-longer-than-twice")
        << WithR(ReplaceDigits, u"<->"_s) << u"0123456789"_s << u"<->"_s.repeated(10);

    const NameOp removeAlnum = RemoveAlphanumerics;
    QTest::newRow("removeAlnum/empty") << removeAlnum << u""_s << u""_s;
    QTest::newRow("removeAlnum/punctuation-left") << removeAlnum << u"my file-1.txt"_s << u" -."_s;
    // é and the emoji are not alphanumerics here, so only the digit is removed.
    QTest::newRow("removeAlnum/non-ascii-left") << removeAlnum << u"é1"_s + Emoji << u"é"_s + Emoji;

    QTest::newRow("replaceAlnum/empty") << WithR(ReplaceAlphanumerics, u"#"_s) << u""_s << u""_s;
    // The no-break space is not alphanumeric and is kept as is; only a and 1 are replaced.
    QTest::newRow("replaceAlnum/letters-and-digits")
        << WithR(ReplaceAlphanumerics, u"#"_s) << u"a-1\u00A0"_s << u"#-#\u00A0"_s;

    const NameOp removeNonAlnum = RemoveNonAlphanumerics;
    QTest::newRow("removeNonAlnum/empty") << removeNonAlnum << u""_s << u""_s;
    QTest::newRow("removeNonAlnum/both-spaces-go") << removeNonAlnum << u"my file-1.txt"_s << u"myfile1txt"_s;
    // The no-break space, the plain space, é and the emoji are all removed, leaving only the ASCII
    // letters.
    QTest::newRow("removeNonAlnum/unicode-goes") << removeNonAlnum << u"a\u00A0b é"_s + Emoji + u"c"_s << u"abc"_s;

    // The rows below show the plain space is kept, while every other non-alphanumeric character,
    // including U+00A0, is replaced.
    const NameOp replaceNonAlnum = WithR(ReplaceNonAlphanumerics, u"_"_s);
    QTest::newRow("replaceNonAlnum/empty") << replaceNonAlnum << u""_s << u""_s;
    // The plain space stays while '-' and '.' are replaced.
    QTest::newRow("replaceNonAlnum/space-stays") << replaceNonAlnum << u"my file-1.txt"_s << u"my file_1_txt"_s;
    QTest::newRow("replaceNonAlnum/nbsp-replaced") << replaceNonAlnum << u"a\u00A0b c"_s << u"a_b c"_s;
    // A surrogate pair is one character and gets one replacement, not two.
    QTest::newRow("replaceNonAlnum/emoji-once") << replaceNonAlnum << u"a"_s + Emoji + u"b"_s << u"a_b"_s;
    QTest::newRow("replaceNonAlnum/two-emoji") << replaceNonAlnum << Emoji + Emoji << u"__"_s;
    // With a two-unit replacement the emoji's two units still become one "--", not two.
    QTest::newRow("replaceNonAlnum/emoji-long-replacement")
        << WithR(ReplaceNonAlphanumerics, u"--"_s) << u"a"_s + Emoji << u"a--"_s;
    QTest::newRow("replaceNonAlnum/accented") << replaceNonAlnum << u"Café"_s << u"Caf_"_s;
    // An unpaired high surrogate counts as one character and gets one replacement.
    QTest::newRow("replaceNonAlnum/lone-surrogate-once")
        << replaceNonAlnum << u"a"_s + LoneHighSurrogate() + u"b"_s << u"a_b"_s;
    // Low unit first, then high unit: this is not a valid pair, so each unit is its own character
    // and each is replaced.
    QTest::newRow("replaceNonAlnum/swapped-halves-twice")
        << replaceNonAlnum << u"a"_s + Emoji.at(1) + Emoji.at(0) << u"a__"_s;
}

void TestModRemoveReplace::characterClasses()
{
    QFETCH(NameOp, op);
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QCOMPARE(op(text), expected);
}

// Search-text operations: remove or replace every match, and keep or drop what comes after or
// before the first match. The rows show that a lone-surrogate search text never matches half of a
// valid surrogate pair.
void TestModRemoveReplace::userText_data()
{
    QTest::addColumn<NameOp>("op");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");

    QTest::newRow("removeUser/empty") << WithS(RemoveUserText, u"ab"_s, true) << u""_s << u""_s;
    QTest::newRow("removeUser/every-occurrence") << WithS(RemoveUserText, u"ab"_s, true) << u"abcab"_s << u"c"_s;
    // The characters are present but not next to each other, so there is no match.
    QTest::newRow("removeUser/whole-string-only") << WithS(RemoveUserText, u"ab"_s, true) << u"a-b"_s << u"a-b"_s;
    QTest::newRow("removeUser/case-ignored") << WithS(RemoveUserText, u"abc"_s, false) << u"ABCabc"_s << u""_s;
    QTest::newRow("removeUser/case-matched") << WithS(RemoveUserText, u"abc"_s, true) << u"ABCabc"_s << u"ABC"_s;
    // Matches are found left to right without overlap: "aa" takes the first two, and the third "a"
    // remains.
    QTest::newRow("removeUser/no-overlap") << WithS(RemoveUserText, u"aa"_s, true) << u"aaa"_s << u"a"_s;
    // Removing the middle "ab" joins an "a" and a "b" into a new "ab". That joined text is not
    // searched again.
    QTest::newRow("removeUser/joined-rest-not-searched")
        << WithS(RemoveUserText, u"ab"_s, true) << u"aabb"_s << u"ab"_s;
    // Only U+0020 matches a plain-space search text; the no-break space stays.
    QTest::newRow("removeUser/one-space") << WithS(RemoveUserText, u" "_s, true) << u"a b\u00A0c"_s << u"ab\u00A0c"_s;

    QTest::newRow("replaceUser/many-longer-replacements")
        << WithSR(ReplaceUserText, u"-"_s, u"<=>"_s, true) << u"a-b-c-d-e-f-g-"_s << u"a<=>b<=>c<=>d<=>e<=>f<=>g<=>"_s;
    QTest::newRow("replaceUser/empty") << WithSR(ReplaceUserText, u"a"_s, u"_"_s, true) << u""_s << u""_s;
    // The inserted "aa" is not searched again, so the replacement happens only once.
    QTest::newRow("replaceUser/inserted-not-searched")
        << WithSR(ReplaceUserText, u"a"_s, u"aa"_s, true) << u"ab"_s << u"aab"_s;
    // Matching ignores case, but the text between matches keeps its own case.
    QTest::newRow("replaceUser/case-kept-between")
        << WithSR(ReplaceUserText, u"a"_s, u"-"_s, false) << u"XaYAz"_s << u"X-Y-z"_s;
    // Case folding reaches beyond ASCII: É matches é when case is ignored.
    QTest::newRow("replaceUser/accent-case-ignored")
        << WithSR(ReplaceUserText, u"é"_s, u"e"_s, false) << u"CAFÉ"_s << u"CAFe"_s;
    QTest::newRow("replaceUser/accent-case-matched")
        << WithSR(ReplaceUserText, u"é"_s, u"e"_s, true) << u"CAFÉ"_s << u"CAFÉ"_s;
    // A search text made of a surrogate pair matches each whole emoji.
    QTest::newRow("replaceUser/emoji") << WithSR(ReplaceUserText, Emoji, u"_"_s, true)
                                       << u"a"_s + Emoji + u"b"_s + Emoji << u"a_b_"_s;

    // A user text may begin or end with a lone surrogate; it still never matches half of a pair.
    const QString high = LoneHighSurrogate();
    const QString low = QString(QChar(0xDE00)); // the second half of Emoji
    // The search text is a lone low surrogate equal to the emoji's second unit. It must not remove
    // that half from the pair.
    QTest::newRow("removeUser/lone-low-not-half-a-pair")
        << WithS(RemoveUserText, low, true) << u"x"_s + Emoji + u"y"_s << u"x"_s + Emoji + u"y"_s;
    QTest::newRow("removeUser/lone-high-not-half-a-pair")
        << WithS(RemoveUserText, high, false) << u"x"_s + Emoji + u"y"_s << u"x"_s + Emoji + u"y"_s;
    // Both standalone low surrogates are removed, while the matching unit inside the emoji stays.
    QTest::newRow("removeUser/lone-surrogate-itself-removed")
        << WithS(RemoveUserText, low, true) << u"a"_s + low + Emoji + low << u"a"_s + Emoji;
    // "y" followed by the emoji's first unit would match by units alone; that match would split
    // the pair, so nothing is replaced.
    QTest::newRow("replaceUser/ends-not-inside-a-pair")
        << WithSR(ReplaceUserText, u"y"_s + high, u"_"_s, true) << u"xy"_s + Emoji << u"xy"_s + Emoji;
    // The only high surrogate sits inside the pair, so the search finds nothing and the text stays
    // whole.
    QTest::newRow("after/not-inside-a-pair")
        << WithS(RemoveTextAfter, high, true) << u"x"_s + Emoji + u"y"_s << u"x"_s + Emoji + u"y"_s;
    // The first lone low surrogate comes after the pair, not inside it. Everything before it goes,
    // including the emoji.
    QTest::newRow("before/not-inside-a-pair")
        << WithS(RemoveTextBefore, low, true) << u"x"_s + Emoji + low + u"y"_s << low + u"y"_s;

    const QString dash = u"-"_s;
    QTest::newRow("after/empty") << WithS(RemoveTextAfter, dash, true) << u""_s << u""_s;
    // Text up to and including the first dash is kept; everything after it goes.
    QTest::newRow("after/first-occurrence-kept") << WithS(RemoveTextAfter, dash, true) << u"a-b-c"_s << u"a-"_s;
    QTest::newRow("after/absent") << WithS(RemoveTextAfter, dash, true) << u"abc"_s << u"abc"_s;
    QTest::newRow("after/longer-text") << WithS(RemoveTextAfter, u" - "_s, true) << u"one - two - three"_s
                                       << u"one - "_s;
    // With case ignored the upper-case X is the first match, so "barx" goes.
    QTest::newRow("after/case-ignored") << WithS(RemoveTextAfter, u"x"_s, false) << u"fooXbarx"_s << u"fooX"_s;
    // With case matched the X is skipped; the match is the lower-case x at index 7, so only "z"
    // goes.
    QTest::newRow("after/case-matched") << WithS(RemoveTextAfter, u"x"_s, true) << u"fooXbarxz"_s << u"fooXbarx"_s;

    QTest::newRow("replaceAfter/empty") << WithSR(ReplaceTextAfter, dash, u"X"_s, true) << u""_s << u""_s;
    // What follows the first dash is replaced by X, and the dash itself stays.
    QTest::newRow("replaceAfter/appended") << WithSR(ReplaceTextAfter, dash, u"X"_s, true) << u"a-b-c"_s << u"a-X"_s;
    // When nothing follows the match, the replacement is still appended.
    QTest::newRow("replaceAfter/at-end") << WithSR(ReplaceTextAfter, dash, u"X"_s, true) << u"ab-"_s << u"ab-X"_s;
    // Without a match nothing is appended or changed.
    QTest::newRow("replaceAfter/absent") << WithSR(ReplaceTextAfter, dash, u"X"_s, true) << u"abc"_s << u"abc"_s;

    QTest::newRow("before/empty") << WithS(RemoveTextBefore, dash, true) << u""_s << u""_s;
    // Everything before the first dash goes; the dash and the rest stay.
    QTest::newRow("before/from-first-occurrence") << WithS(RemoveTextBefore, dash, true) << u"a-b-c"_s << u"-b-c"_s;
    QTest::newRow("before/absent") << WithS(RemoveTextBefore, dash, true) << u"abc"_s << u"abc"_s;
    // With case ignored, "B" first matches the "b" at index 1, so only "a" goes.
    QTest::newRow("before/case-ignored") << WithS(RemoveTextBefore, u"B"_s, false) << u"abcB"_s << u"bcB"_s;

    QTest::newRow("replaceBefore/empty") << WithSR(ReplaceTextBefore, dash, u"X"_s, true) << u""_s << u""_s;
    QTest::newRow("replaceBefore/prepended")
        << WithSR(ReplaceTextBefore, dash, u"X"_s, true) << u"a-b-c"_s << u"X-b-c"_s;
    // When nothing precedes the match, the replacement is still put in front.
    QTest::newRow("replaceBefore/at-start") << WithSR(ReplaceTextBefore, dash, u"X"_s, true) << u"-a"_s << u"X-a"_s;
    QTest::newRow("replaceBefore/absent") << WithSR(ReplaceTextBefore, dash, u"X"_s, true) << u"abc"_s << u"abc"_s;
}

void TestModRemoveReplace::userText()
{
    QFETCH(NameOp, op);
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QCOMPARE(op(text), expected);
}

// Count-based operations on a qint16 count. Rows show where each one fails, returns the whole text
// or returns an empty result, and that counts are in characters, so a surrogate pair counts as
// one.
void TestModRemoveReplace::numbers_data()
{
    QTest::addColumn<NumberOp>("op");
    QTest::addColumn<QString>("text");
    // Held as int so rows can be written with plain literals. The slot narrows it to qint16, and
    // every row's value fits that range.
    QTest::addColumn<int>("x");
    QTest::addColumn<Outcome>("outcome");
    QTest::addColumn<QString>("expected");

    const QString abc = u"abcdef"_s; // L = 6
    const QString pairs = Emoji + u"a"_s + Emoji + u"b"_s; // L = 4 characters in 6 UTF-16 units
    const auto text = Outcome::Text;

    // RemoveFirstChars and RemoveBeforePosition get the same rows and the same expectations.
    for (const auto &[name, op] : {std::pair<const char *, NumberOp>{"removeFirst", RemoveFirstChars},
             std::pair<const char *, NumberOp>{"beforePosition", RemoveBeforePosition}}) {
        // Builds the row tag as "function/case" so the rows of the two functions stay apart in the
        // output.
        const auto row = [name = QByteArray(name)](const char *what) -> QTestData & {
            return QTest::newRow((name + '/' + what).constData());
        };
        // Negative counts fail with InvalidArgument, down to -32768, the lowest qint16.
        row("minus-one-fails") << op << abc << -1 << Outcome::InvalidArgument << u""_s;
        row("lowest-fails") << op << abc << -32768 << Outcome::InvalidArgument << u""_s;
        row("zero-whole") << op << abc << 0 << text << abc;
        row("two") << op << abc << 2 << text << u"cdef"_s;
        row("length-empty") << op << abc << 6 << text << u""_s;
        // A count past the length just empties the text.
        row("length-plus-3-empty") << op << abc << 9 << text << u""_s;
        row("32766-empty") << op << abc << 32766 << text << u""_s;
        // 32767, the largest qint16, is reported as Overflow even though 32766 succeeds. The same
        // holds for empty text.
        row("32767-overflows") << op << abc << 32767 << Outcome::Overflow << u""_s;
        row("empty-text-zero") << op << u""_s << 0 << text << u""_s;
        row("empty-text-minus-one-fails") << op << u""_s << -1 << Outcome::InvalidArgument << u""_s;
        row("empty-text-32767-overflows") << op << u""_s << 32767 << Outcome::Overflow << u""_s;
        // One character here is the whole two-unit emoji, so removing one leaves "a", the emoji
        // and "b".
        row("pair-is-one-character") << op << pairs << 1 << text << u"a"_s + Emoji + u"b"_s;
        row("pairs-all") << op << pairs << 4 << text << u""_s;
    }

    // Unlike the functions above, RemoveLastChars never fails in these rows. Negative counts, and
    // counts above the length, return the whole text; only a count of exactly the length empties
    // it.
    const NumberOp removeLast = RemoveLastChars;
    QTest::newRow("removeLast/minus-three-whole") << removeLast << abc << -3 << text << abc;
    QTest::newRow("removeLast/minus-one-whole") << removeLast << abc << -1 << text << abc;
    QTest::newRow("removeLast/zero-whole") << removeLast << abc << 0 << text << abc;
    QTest::newRow("removeLast/two") << removeLast << abc << 2 << text << u"abcd"_s;
    QTest::newRow("removeLast/length-empty") << removeLast << abc << 6 << text << u""_s;
    // One past the length gives back the whole text, not an empty one.
    QTest::newRow("removeLast/length-plus-1-whole") << removeLast << abc << 7 << text << abc;
    QTest::newRow("removeLast/length-plus-3-whole") << removeLast << abc << 9 << text << abc;
    QTest::newRow("removeLast/32767-whole") << removeLast << abc << 32767 << text << abc;
    QTest::newRow("removeLast/empty-text") << removeLast << u""_s << 1 << text << u""_s;
    QTest::newRow("removeLast/pair-is-one-character") << removeLast << pairs << 1 << text << Emoji + u"a"_s + Emoji;
    // Removing two characters drops "b" and the whole trailing emoji, four units in all.
    QTest::newRow("removeLast/pair-at-end") << removeLast << pairs << 2 << text << Emoji + u"a"_s;
    QTest::newRow("removeLast/pairs-length-empty") << removeLast << pairs << 4 << text << u""_s;
    QTest::newRow("removeLast/pairs-over-length-whole") << removeLast << pairs << 5 << text << pairs;

    // KeepFirstChars fails on a negative count and returns the whole text for any count at or
    // beyond the length.
    const NumberOp keepFirst = KeepFirstChars;
    QTest::newRow("keepFirst/minus-one-fails") << keepFirst << abc << -1 << Outcome::InvalidArgument << u""_s;
    QTest::newRow("keepFirst/zero-empty") << keepFirst << abc << 0 << text << u""_s;
    QTest::newRow("keepFirst/two") << keepFirst << abc << 2 << text << u"ab"_s;
    QTest::newRow("keepFirst/length-whole") << keepFirst << abc << 6 << text << abc;
    QTest::newRow("keepFirst/length-plus-3-whole") << keepFirst << abc << 9 << text << abc;
    QTest::newRow("keepFirst/32767-whole") << keepFirst << abc << 32767 << text << abc;
    QTest::newRow("keepFirst/empty-text-minus-one-fails")
        << keepFirst << u""_s << -1 << Outcome::InvalidArgument << u""_s;
    // Keeping one character keeps both units of the first emoji.
    QTest::newRow("keepFirst/pair-not-split") << keepFirst << pairs << 1 << text << Emoji;
    QTest::newRow("keepFirst/pairs-three") << keepFirst << pairs << 3 << text << Emoji + u"a"_s + Emoji;
}

// A returned result must come from a row that expects text, and must equal the expected string. A
// thrown OperationFailure must come from a row that expects a failure, of the matching kind and
// with a non-empty description.
void TestModRemoveReplace::numbers()
{
    QFETCH(NumberOp, op);
    QFETCH(QString, text);
    QFETCH(int, x);
    QFETCH(Outcome, outcome);
    QFETCH(QString, expected);

    try {
        // The count is narrowed to qint16 here, the type the operations take.
        const QString result = op(text, qint16(x));
        // Reached only when no exception was thrown, so a row that expects a failure fails here.
        QCOMPARE(outcome, Outcome::Text);
        QCOMPARE(result, expected);
    } catch (const OperationFailure &failure) {
        // When a failure was not expected, its description is printed as the test's message.
        QVERIFY2(outcome != Outcome::Text, qPrintable(failure.description()));
        QCOMPARE(failure.kind(),
            outcome == Outcome::Overflow ? OperationFailure::Kind::Overflow : OperationFailure::Kind::InvalidArgument);
        QVERIFY(!failure.description().isEmpty());
    }
}

// The tests need no GUI, so a core application is enough.
QTEST_GUILESS_MAIN(TestModRemoveReplace)
#include "tst_modRemoveReplace.moc"
