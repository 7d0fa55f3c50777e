/*
 * Checks each step kind's own behaviour through CompiledRules. This covers the fields every kind
 * declares and the replace step in plain and regex modes, including replacement syntax, empty
 * matches, a time limit and lone surrogates. It also covers values that make a set invalid, case
 * changes that follow the locale, numbering across a list through names(), extension changes, and
 * a sweep of awkward names through every kind and scope. OneStep, WorkingValues and Variants build
 * one-step rule sets and the field values to try, and CheckName applies one name and checks the
 * name or the refusal. Case and extension steps read the default locale when they are made, so
 * tests set it just before building rules and restore the C locale right after, and cleanup()
 * restores it again after each test.
 */
#include "rules/RuleSet.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <limits>
#include <memory>

using namespace Qt::StringLiterals;
using namespace Rules;

namespace {

// A rule set of one step of that kind: its defaults, then the given values; scope "" keeps the kind's.
RuleSet OneStep(const QString &kind, const QJsonObject &values, const QString &scope = QString())
{
    // An unknown kind stops the whole run with qFatal, not just the row, because the data itself
    // is wrong.
    const StepKind *stepKind = FindStepKind(kind);
    if (!stepKind)
        qFatal("no step kind %s", qPrintable(kind));
    Step step = NewStep(*stepKind);
    for (auto it = values.begin(); it != values.end(); ++it)
        step.values.insert(it.key(), it.value());
    // Any other scope text, including the empty default, leaves the scope NewStep chose for the
    // kind.
    if (scope == u"stem")
        step.scope = Scope::Stem;
    else if (scope == u"extension")
        step.scope = Scope::Extension;
    else if (scope == u"name")
        step.scope = Scope::Name;
    return RuleSet{{step}};
}

// Values of the kind that make a working step: its defaults, with "1" in every text that is empty by default
// (an operation that counts needs a count).
QJsonObject WorkingValues(const StepKind &kind)
{
    // Only Text fields whose default is empty get "1", so a step that needs a count or other text
    // can be made.
    QJsonObject values = NewStep(kind).values;
    for (const Field &field : kind.fields) {
        if (field.type == Field::Type::Text && field.defaultValue.toString().isEmpty())
            values.insert(field.key, u"1"_s);
    }
    return values;
}

// Every value of the kind a test must try: its working values, each choice of each choice field, each flag
// the other way and each whole number at the ends of its range, one field away from the working values at a
// time.
QList<QJsonObject> Variants(const StepKind &kind)
{
    const QJsonObject working = WorkingValues(kind);
    QList<QJsonObject> variants{working};
    // Each call copies the working values and changes one key, so each variant differs from the
    // working values in exactly one field.
    const auto with = [&](const QString &key, const QJsonValue &value) {
        QJsonObject values = working;
        values.insert(key, value);
        variants << values;
    };
    for (const Field &field : kind.fields) {
        switch (field.type) {
        // Text fields add no variants: the working values already give them a text.
        case Field::Type::Text:
            break;
        case Field::Type::Flag:
            with(field.key, !field.defaultValue.toBool());
            break;
        // Integer fields try both ends of their range, for example 255 for the number step's
        // width.
        case Field::Type::Integer:
            with(field.key, field.minimum);
            with(field.key, field.maximum);
            break;
        case Field::Type::Choice:
            for (const QString &choice : field.choices)
                with(field.key, choice);
            break;
        }
    }
    return variants;
}

// A high surrogate with no low one after it, and a low one with no high one before it. They are
// used to probe the final Unicode check and how steps carry such text.
const QString LoneHigh = QString(QChar(0xD800));
const QString LoneLow = QString(QChar(0xDC00));

// Checks one name through the rules: the new name, and a refusal holding `refusal` (none when empty).
void CheckName(const CompiledRules &rules, const QString &name, const QString &expected, const QString &refusal)
{
    // Rules that fail to compile fail the check, showing the problem text.
    QVERIFY2(rules.valid(), qPrintable(rules.problemText()));
    const NewName result = rules.apply(name, StepContext{});
    // An empty refusal means the name must pass and match exactly. Otherwise the refusal must
    // contain the given words, and the name is compared only when expected is non-null, so passing
    // QString() skips the name check for a refused row.
    if (refusal.isEmpty()) {
        QVERIFY2(result.refusal.isEmpty(), qPrintable(result.refusal));
        QCOMPARE(result.name, expected);
    } else {
        QVERIFY2(result.refusal.contains(refusal), qPrintable(result.refusal));
        if (!expected.isNull())
            QCOMPARE(result.name, expected);
    }
}

} // namespace

class TestRuleSteps : public QObject {
    Q_OBJECT

private slots:
    // Runs after every test function.
    void cleanup();
    void fields();
    void replace_data();
    void replace();
    void replaceEmptyMatchesAsGlobalMatch_data();
    void replaceEmptyMatchesAsGlobalMatch();
    void problems_data();
    void problems();
    void caseChange_data();
    void caseChange();
    void number_data();
    void number();
    void extension_data();
    void extension();
    void anyText_data();
    void anyText();
};

void TestRuleSteps::cleanup()
{
    // Whatever a test did to the default locale, the next test starts from the C locale.
    QLocale::setDefault(QLocale::c());
}

// What the rules file, the dialog and the command line read from each kind.
void TestRuleSteps::fields()
{
    // FindStepKind must return the same object StepKinds() holds, not a copy.
    for (const StepKind &each : StepKinds()) {
        const StepKind *kind = &each;
        const QString &kindName = kind->kind;
        QCOMPARE(FindStepKind(kindName), kind);
        QVERIFY(!kind->fields.isEmpty());
        QStringList mnemonics;
        for (const Field &field : kind->fields) {
            // Every label needs an '&' with a character after it. That character, lowercased, must
            // differ from every other label's in the same kind: "&Find" and "&Format" together
            // would fail.
            const qsizetype amp = field.label.indexOf(u'&');
            QVERIFY2(amp >= 0 && amp + 1 < field.label.size(), qPrintable(field.label));
            const QString mnemonic = field.label.mid(amp + 1, 1).toLower();
            QVERIFY2(!mnemonics.contains(mnemonic), qPrintable(kindName + u' ' + field.label));
            mnemonics << mnemonic;
            switch (field.type) {
            case Field::Type::Text:
                QVERIFY(field.defaultValue.isString());
                break;
            case Field::Type::Flag:
                QVERIFY(field.defaultValue.isBool());
                break;
            // Integer defaults are JSON doubles read back with toInteger() and must lie within
            // minimum..maximum.
            case Field::Type::Integer:
                QVERIFY(field.defaultValue.isDouble());
                QVERIFY(field.defaultValue.toInteger() >= field.minimum);
                QVERIFY(field.defaultValue.toInteger() <= field.maximum);
                break;
            // choiceTexts runs alongside choices, one display text for each stored choice, and the
            // default must be one of the choices.
            case Field::Type::Choice:
                QVERIFY(!field.choices.isEmpty());
                QCOMPARE(field.choiceTexts.size(), field.choices.size());
                QVERIFY(field.choices.contains(field.defaultValue.toString()));
                break;
            }
        }
        // Every choice of every Choice field, every flag and the ends of every range make a step and
        // describe it.
        QVERIFY(!kind->line(NewStep(*kind).values).isEmpty());
        for (const QJsonObject &values : Variants(*kind)) {
            QString problem;
            // makeChecked reports failure by returning false and filling problem. Each variant
            // must pass and must also describe itself through line().
            QVERIFY2(kind->makeChecked(values, &problem), qPrintable(kindName + u": "_s + problem));
            QVERIFY(!kind->line(values).isEmpty());
        }
        // A value that does not fit its field is the frame's problem, named by its key, before the kind
        // sees it.
        for (const Field &field : kind->fields) {
            QJsonObject values = NewStep(*kind).values;
            // Each field gets a value of the wrong JSON type: the number 1 for a text field and
            // the string "?" for the rest. The message must start with the key in quotes followed
            // by "must be".
            values.insert(field.key, field.type == Field::Type::Text ? QJsonValue(1) : QJsonValue(u"?"_s));
            QString problem;
            QVERIFY(!kind->makeChecked(values, &problem));
            QVERIFY2(problem.startsWith(u'"' + field.key + u"\" must be "_s), qPrintable(problem));
        }
    }
    // Facts other tests rely on: width tops out at 255, index starts at 0, replace defaults to the
    // stem, and number and extension ignore scope.
    QCOMPARE(FindStepKind(u"number"_s)->field(u"width"_s)->maximum, qint64(255));
    QCOMPARE(FindStepKind(u"number"_s)->field(u"index"_s)->minimum, qint64(0));
    QCOMPARE(FindStepKind(u"replace"_s)->defaultScope, Scope::Stem);
    QVERIFY(!FindStepKind(u"number"_s)->scoped);
    QVERIFY(!FindStepKind(u"extension"_s)->scoped);
}

void TestRuleSteps::replace_data()
{
    QTest::addColumn<QJsonObject>("values");
    QTest::addColumn<QString>("scope");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<QString>("refusal");

    // plain and regex build find and with values, regex switching on regular expressions. with
    // returns a copy with one more key.
    const auto plain = [](const QString &find, const QString &with) {
        return QJsonObject{{u"find"_s, find}, {u"with"_s, with}};
    };
    const auto regex = [](const QString &find, const QString &with) {
        return QJsonObject{{u"find"_s, find}, {u"with"_s, with}, {u"regex"_s, true}};
    };
    const auto with = [](QJsonObject values, const QString &key, const QJsonValue &value) {
        values.insert(key, value);
        return values;
    };

    // With no scope given, replace uses its default stem scope and replaces every match. The
    // extension "draft" is left alone.
    QTest::newRow("plain, every occurrence, stem only")
        << plain(u"draft"_s, u"final"_s) << QString() << u"draft-draft.draft"_s << u"final-final.draft"_s << QString();
    QTest::newRow("plain, first only") << with(plain(u"draft"_s, u"final"_s), u"all"_s, false) << QString()
                                       << u"draft-draft.txt"_s << u"final-draft.txt"_s << QString();
    // Ignoring case also folds non-ASCII letters, so "éCOLE" matches both "École" and "école".
    QTest::newRow("plain, ignore case, non-ASCII") << with(plain(u"éCOLE"_s, u"x"_s), u"ignoreCase"_s, true)
                                                   << QString() << u"École école.txt"_s << u"x x.txt"_s << QString();
    QTest::newRow("plain, case matters") << plain(u"école"_s, u"x"_s) << QString() << u"École école"_s << u"École x"_s
                                         << QString();
    // Without regex, the replacement is inserted literally, dollar signs and all.
    QTest::newRow("plain replacement is literal")
        << plain(u"(a)"_s, u"$1${1}$$"_s) << QString() << u"(a)"_s << u"$1${1}$$"_s << QString();
    QTest::newRow("plain, extension scope")
        << plain(u"jpeg"_s, u"jpg"_s) << u"extension"_s << u"jpeg.jpeg"_s << u"jpeg.jpg"_s << QString();
    QTest::newRow("plain, name scope") << plain(u"."_s, u"_"_s) << u"name"_s << u"a.b.c"_s << u"a_b_c"_s << QString();
    // An empty find leaves the name as it was instead of matching everywhere.
    QTest::newRow("empty find does nothing")
        << regex(QString(), u"x"_s) << u"name"_s << u"abc"_s << u"abc"_s << QString();

    // Regex replacements understand $n, ${n}, ${name}, $0 for the whole match, and $$ for a
    // dollar.
    QTest::newRow("groups swapped") << regex(u"(\\d+)-(\\d+)"_s, u"$2-$1"_s) << QString() << u"10-20 x.txt"_s
                                    << u"20-10 x.txt"_s << QString();
    QTest::newRow("$1 then letters") << regex(u"(a)"_s, u"$1bc"_s) << QString() << u"xa"_s << u"xabc"_s << QString();
    // "$$1 $$$1" reads as "$", "1", " ", "$", then group 1: "$1 $a".
    QTest::newRow("$$ is a dollar") << regex(u"(a)"_s, u"$$1 $$$1"_s) << QString() << u"a"_s << u"$1 $a"_s << QString();
    QTest::newRow("${1}0 is group 1 then 0")
        << regex(u"(a)"_s, u"${1}0"_s) << QString() << u"a"_s << u"a0"_s << QString();
    // After $ the longest run of digits that names an existing group is taken. With one group, $10
    // is $1 followed by "0". With twelve groups, $123 is $12 followed by "3", giving "l3".
    QTest::newRow("$10 with one group is group 1 then 0")
        << regex(u"(a)"_s, u"$10"_s) << QString() << u"a"_s << u"a0"_s << QString();
    QTest::newRow("$10 with ten groups is group 10") << regex(u"(a)(b)(c)(d)(e)(f)(g)(h)(i)(j)"_s, u"$10$1"_s)
                                                     << QString() << u"abcdefghij"_s << u"ja"_s << QString();
    QTest::newRow("$123 with twelve groups is group 12 then 3") << regex(u"(a)(b)(c)(d)(e)(f)(g)(h)(i)(j)(k)(l)"_s,
        u"$123"_s) << QString() << u"abcdefghijkl"_s << u"l3"_s << QString();
    QTest::newRow("${10}") << regex(u"(a)(b)(c)(d)(e)(f)(g)(h)(i)(j)"_s, u"${10}"_s) << QString() << u"abcdefghij"_s
                           << u"j"_s << QString();
    QTest::newRow("named group") << regex(u"(?<year>\\d{4})"_s, u"[${year}]"_s) << QString() << u"x2024 y"_s
                                 << u"x[2024] y"_s << QString();
    QTest::newRow("$0 is the match") << regex(u"\\d+"_s, u"<$0>"_s) << QString() << u"a12b3"_s << u"a<12>b<3>"_s
                                     << QString();
    // $2 is empty where only the first alternative matched: "a" becomes "[]" and "b" becomes
    // "[b]".
    QTest::newRow("group that took no part inserts nothing")
        << regex(u"(a)|(b)"_s, u"[$2]"_s) << QString() << u"ab"_s << u"[][b]"_s << QString();
    // A $ not followed by a digit, '{' or '$' stays as itself, including one at the end.
    QTest::newRow("a lone $ is itself") << regex(u"b"_s, u"$x$"_s) << QString() << u"abc"_s << u"a$x$c"_s << QString();
    // "x*" matches empty at every gap of the stem "abc". In "axb", the "x" is one match and the
    // empty matches either side of it each get their own "-", so the result is "-a--b-".
    QTest::newRow("empty matches between every character")
        << regex(u"x*"_s, u"-"_s) << QString() << u"abc.txt"_s << u"-a-b-c-.txt"_s << QString();
    QTest::newRow("empty and non-empty matches")
        << regex(u"x*"_s, u"-"_s) << QString() << u"axb"_s << u"-a--b-"_s << QString();
    QTest::newRow("empty match, first only")
        << with(regex(u"x*"_s, u"-"_s), u"all"_s, false) << QString() << u"abc"_s << u"-abc"_s << QString();
    // Empty matches fall before and after the emoji, never between its two halves.
    QTest::newRow("empty matches around a surrogate pair")
        << regex(u"x*"_s, u"-"_s) << QString() << u"a\U0001F600"_s << u"-a-\U0001F600-"_s << QString();
    QTest::newRow("first only") << with(regex(u"\\d"_s, u"#"_s), u"all"_s, false) << QString() << u"a1b2"_s << u"a#b2"_s
                                << QString();
    QTest::newRow("ignore case, non-ASCII")
        << with(regex(u"é+"_s, u"e"_s), u"ignoreCase"_s, true) << QString() << u"ÉÉtÉ"_s << u"ete"_s << QString();
    QTest::newRow("case matters, non-ASCII")
        << regex(u"é+"_s, u"e"_s) << QString() << u"ÉÉté"_s << u"ÉÉte"_s << QString();
    // The step compiles with Unicode properties, so \w, \d, \s and \b treat é, Arabic-Indic digits
    // and the no-break space as the classes they belong to.
    QTest::newRow("\\w knows é") << regex(u"\\w+"_s, u"W"_s) << QString() << u"café au-lait"_s << u"W W-W"_s
                                 << QString();
    QTest::newRow("\\d knows Arabic-Indic digits")
        << regex(u"\\d"_s, u"#"_s) << QString() << u"a\u0663\u0664"_s << u"a##"_s << QString();
    QTest::newRow("\\s knows the no-break space")
        << regex(u"\\s"_s, u"_"_s) << QString() << u"a\u00A0b c"_s << u"a_b_c"_s << QString();
    QTest::newRow("\\b knows é") << regex(u"\\bé"_s, u"E"_s) << QString() << u"xé é"_s << u"xé E"_s << QString();
    // Against 40 a's and a "!", "(a+)+$" backtracks through an exponential number of splits. The
    // row is refused with "took too long" instead of hanging, and its null expected name skips the
    // name check.
    QTest::newRow("catastrophic expression refuses the row")
        << regex(u"(a+)+$"_s, u"x"_s) << u"name"_s << QString(40, u'a') + u'!' << QString() << u"took too long"_s;
    // The same nested group ending in "!" matches at once, so the limit does not stop it and the
    // whole name becomes "x".
    QTest::newRow("the limit leaves ordinary matches alone")
        << regex(u"(a+)+!"_s, u"x"_s) << u"name"_s << QString(40, u'a') + u'!' << u"x"_s << QString();
    // "." takes a lone surrogate as one character, so "xb" and "x" plus the lone low surrogate
    // both become "y". The lone high surrogate stays in place and makes the final check refuse the
    // row, and the name is still compared.
    QTest::newRow("lone surrogate kept in place")
        << regex(u"x."_s, u"y"_s) << u"name"_s << u"a"_s + LoneHigh + u"xbx"_s + LoneLow << u"a"_s + LoneHigh + u"yy"_s
        << u"lone surrogate"_s;
    QTest::newRow("lone surrogate matched as one character")
        << regex(u"a.b"_s, u"ok"_s) << u"name"_s << u"a"_s + LoneLow + u"b"_s << u"ok"_s << QString();
}

void TestRuleSteps::replace()
{
    QFETCH(QJsonObject, values);
    QFETCH(QString, scope);
    QFETCH(QString, name);
    QFETCH(QString, expected);
    QFETCH(QString, refusal);
    CheckName(CompiledRules(OneStep(u"replace"_s, values, scope)), name, expected, refusal);
}

// Expressions that can match nothing find the matches the library's own global match finds.
void TestRuleSteps::replaceEmptyMatchesAsGlobalMatch_data()
{
    QTest::addColumn<QString>("find");
    QTest::addColumn<QString>("name");

    QTest::newRow("x*") << u"x*"_s << u"axxbx"_s;
    QTest::newRow("lazy a??") << u"a??"_s << u"aab"_s;
    QTest::newRow("empty first alternative") << u"(|ab)"_s << u"abab"_s;
    QTest::newRow("lookahead") << u"(?=b)"_s << u"abba"_s;
    QTest::newRow("word boundary") << u"\\b"_s << u"ab cé"_s;
    QTest::newRow("surrogate pairs") << u"\\d*"_s << u"\U0001F6001\U0001F600"_s;
    QTest::newRow("empty name") << u"x*"_s << QString();
}

// The expected text comes from QRegularExpression::globalMatch with the same Unicode option, with
// each match wrapped in <>. The step, replacing with "<$0>" over the whole name, must agree. For
// example, "(?=b)" in "abba" gives "a<>b<>ba", and "x*" in an empty name gives "<>".
void TestRuleSteps::replaceEmptyMatchesAsGlobalMatch()
{
    QFETCH(QString, find);
    QFETCH(QString, name);
    const QRegularExpression re(find, QRegularExpression::UseUnicodePropertiesOption);
    QString expected;
    // kept is the end of the last match, so the text between matches is copied unchanged.
    qsizetype kept = 0;
    for (QRegularExpressionMatchIterator it = re.globalMatch(name); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        expected += name.mid(kept, match.capturedStart() - kept) + u"<"_s + match.captured() + u">"_s;
        kept = match.capturedEnd();
    }
    expected += name.mid(kept);
    const CompiledRules rules(
        OneStep(u"replace"_s, {{u"find"_s, find}, {u"with"_s, u"<$0>"_s}, {u"regex"_s, true}}, u"name"_s));
    CheckName(rules, name, expected, QString());
}

// Values a step cannot be made with: the rule set is not valid and says why.
void TestRuleSteps::problems_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QJsonObject>("values");
    QTest::addColumn<QString>("problem");

    // Pattern errors carry the expression library's message and offset behind a "Step 1:" prefix,
    // counting steps from one.
    QTest::newRow("unclosed group") << u"replace"_s << QJsonObject{{u"find"_s, u"ab(c"_s}, {u"regex"_s, true}}
                                    << u"Step 1: missing closing parenthesis at offset 4"_s;
    QTest::newRow("error in the middle") << u"replace"_s << QJsonObject{{u"find"_s, u"a)b"_s}, {u"regex"_s, true}}
                                         << u"at offset 1"_s;
    // References in the replacement are checked against the pattern's groups when the step is
    // made, not when it is applied. A missing number is quoted inside ${}, and a missing name is
    // quoted the same way.
    QTest::newRow("missing group") << u"replace"_s
                                   << QJsonObject{{u"find"_s, u"(a)"_s}, {u"with"_s, u"$2"_s}, {u"regex"_s, true}}
                                   << u"group 2"_s;
    QTest::newRow("no groups at all") << u"replace"_s
                                      << QJsonObject{{u"find"_s, u"a"_s}, {u"with"_s, u"$1"_s}, {u"regex"_s, true}}
                                      << u"group 1"_s;
    QTest::newRow("missing ${n}") << u"replace"_s
                                  << QJsonObject{{u"find"_s, u"(a)"_s}, {u"with"_s, u"${2}"_s}, {u"regex"_s, true}}
                                  << u"group \"2\""_s;
    QTest::newRow("missing name") << u"replace"_s
                                  << QJsonObject{{u"find"_s, u"(?<y>a)"_s}, {u"with"_s, u"${m}"_s}, {u"regex"_s, true}}
                                  << u"group \"m\""_s;
    QTest::newRow("${} holds no number or name")
        << u"replace"_s << QJsonObject{{u"find"_s, u"(a)"_s}, {u"with"_s, u"${ 1}"_s}, {u"regex"_s, true}}
        << u"group \" 1\""_s;
    // A ${ with no closing brace is reported by quoting the "${" itself.
    QTest::newRow("unclosed ${") << u"replace"_s
                                 << QJsonObject{{u"find"_s, u"(a)"_s}, {u"with"_s, u"${1"_s}, {u"regex"_s, true}}
                                 << u"\"${\""_s;
    // Ranges and choices are checked too: a width of 256 or 10^9, a negative index, and an unknown
    // position, case or mode each make the set invalid, with the key named.
    QTest::newRow("width beyond 255") << u"number"_s << QJsonObject{{u"width"_s, 256}} << u"\"width\""_s;
    QTest::newRow("width of 10^9") << u"number"_s << QJsonObject{{u"width"_s, 1000000000}} << u"\"width\""_s;
    QTest::newRow("negative index") << u"number"_s << QJsonObject{{u"index"_s, -1}} << u"\"index\""_s;
    QTest::newRow("unknown position") << u"number"_s << QJsonObject{{u"position"_s, u"middle"_s}} << u"\"position\""_s;
    QTest::newRow("unknown case") << u"case"_s << QJsonObject{{u"to"_s, u"camel"_s}} << u"\"to\""_s;
    QTest::newRow("unknown mode") << u"extension"_s << QJsonObject{{u"mode"_s, u"swap"_s}} << u"\"mode\""_s;
}

void TestRuleSteps::problems()
{
    QFETCH(QString, kind);
    QFETCH(QJsonObject, values);
    QFETCH(QString, problem);
    // No scope is given, so each kind keeps its default one.
    const CompiledRules rules(OneStep(kind, values));
    QVERIFY(!rules.valid());
    QVERIFY2(rules.problemText().contains(problem), qPrintable(rules.problemText()));
}

// Each row names the locale that is the default while the step is made, along with the target
// case, the scope and the name.
void TestRuleSteps::caseChange_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("to");
    QTest::addColumn<QString>("scope");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("expected");

    // Stem scope by default: "HELLO World" is lowercased and ".TXT" is kept.
    QTest::newRow("lower, stem only") << u"en_US"_s << u"lower"_s << QString() << u"HELLO World.TXT"_s
                                      << u"hello world.TXT"_s;
    QTest::newRow("upper, extension") << u"en_US"_s << u"upper"_s << u"extension"_s << u"photo.jpg"_s << u"photo.JPG"_s;
    QTest::newRow("upper, non-ASCII") << u"en_US"_s << u"upper"_s << u"name"_s << u"éCOLE ñ"_s << u"ÉCOLE Ñ"_s;
    // German uppercasing expands ß into "SS".
    QTest::newRow("German sharp s upper")
        << u"de_DE"_s << u"upper"_s << QString() << u"straße.txt"_s << u"STRASSE.txt"_s;
    QTest::newRow("Turkish upper i") << u"tr_TR"_s << u"upper"_s << QString() << u"istanbul"_s << u"İSTANBUL"_s;
    QTest::newRow("Turkish lower I") << u"tr_TR"_s << u"lower"_s << QString() << u"ISPARTA İZMİR"_s
                                     << u"ısparta izmir"_s;
    QTest::newRow("Turkish title") << u"tr_TR"_s << u"title"_s << QString() << u"izmir ILIK"_s << u"İzmir Ilık"_s;
    QTest::newRow("English upper i") << u"en_US"_s << u"upper"_s << QString() << u"istanbul"_s << u"ISTANBUL"_s;
    // Space, '-', '_', '.' and '(' each start a new word and the rest of a word is lowered. ')'
    // does not start a word, so "(qux)x" becomes "(Qux)x". The dot inside the stem counts as a
    // separator, while ".TXT" is outside the stem.
    QTest::newRow("title, every separator")
        << u"en_US"_s << u"title"_s << QString() << u"hELLO wORLD-foo_bar.baz(qux)x.TXT"_s
        << u"Hello World-Foo_Bar.Baz(Qux)x.TXT"_s;
    QTest::newRow("title, name scope") << u"en_US"_s << u"title"_s << u"name"_s << u"a.b"_s << u"A.B"_s;
    // A word that opens with a bracket or a quote is capitalised at its first letter or digit.
    QTest::newRow("title, word after a bracket or quote")
        << u"en_US"_s << u"title"_s << QString() << u"[draft] \"my\" 'own' notes don't 2nd"_s
        << u"[Draft] \"My\" 'Own' Notes Don't 2nd"_s;
    QTest::newRow("title, non-ASCII word after a quote")
        << u"en_US"_s << u"title"_s << QString() << u"«élan» ¿qué? [x]"_s << u"«Élan» ¿Qué? [X]"_s;
    QTest::newRow("title, non-ASCII") << u"en_US"_s << u"title"_s << QString() << u"élan VITAL  école"_s
                                      << u"Élan Vital  École"_s;
    QTest::newRow("title after a no-break space")
        << u"en_US"_s << u"title"_s << QString() << u"a\u00A0b"_s << u"A\u00A0B"_s;
    // The title case of ß is two characters, so "ßa" becomes "Ssa".
    QTest::newRow("title, sharp s first") << u"de_DE"_s << u"title"_s << QString() << u"ßa"_s << u"Ssa"_s;
    // Title case works on letters outside the BMP, each stored as a surrogate pair.
    QTest::newRow("title, surrogate pairs")
        << u"en_US"_s << u"title"_s << QString() << u"\U00010428\U00010400 \U00010428"_s
        << u"\U00010400\U00010428 \U00010400"_s;
    // Sentence case lowers everything but the first letter, skipping leading spaces, brackets and
    // digits. "2024 rEPORT" becomes "2024 Report", and ".PDF" is outside the stem.
    QTest::newRow("sentence") << u"en_US"_s << u"sentence"_s << QString() << u"  (DRAFT) REPORT.PDF"_s
                              << u"  (Draft) report.PDF"_s;
    QTest::newRow("sentence, digits first")
        << u"en_US"_s << u"sentence"_s << QString() << u"2024 rEPORT"_s << u"2024 Report"_s;
    QTest::newRow("sentence, non-ASCII") << u"en_US"_s << u"sentence"_s << QString() << u"ÉTÉ À PARIS"_s
                                         << u"Été à paris"_s;
    QTest::newRow("sentence, Turkish") << u"tr_TR"_s << u"sentence"_s << QString() << u"iYI"_s << u"İyı"_s;
}

void TestRuleSteps::caseChange()
{
    QFETCH(QString, locale);
    QFETCH(QString, to);
    QFETCH(QString, scope);
    QFETCH(QString, name);
    QFETCH(QString, expected);
    // The step takes the locale of the moment it is made.
    QLocale::setDefault(QLocale(locale));
    const CompiledRules rules(OneStep(u"case"_s, {{u"to"_s, to}}, scope));
    // The locale goes back to C before the name is applied, so the result shows the step kept the
    // locale it was made with.
    QLocale::setDefault(QLocale::c());
    CheckName(rules, name, expected, QString());
}

void TestRuleSteps::number_data()
{
    QTest::addColumn<QJsonObject>("values");
    QTest::addColumn<QStringList>("paths");
    // Each expected entry lines up with the path at the same index.
    QTest::addColumn<QStringList>("expected"); // a new name, or "refused: " and part of the reason

    const QStringList interleaved{
        u"/p/one/a.jpg"_s, u"/p/two/b.jpg"_s, u"/p/one/c.jpg"_s, u"/p/two/d"_s, u"/p/one/e.jpg"_s};
    // With default values, numbers run 1, 2, 3… across the whole list as a prefix with a space.
    // "d" has no extension and still gets its number.
    QTest::newRow("across the list") << QJsonObject{} << interleaved
                                     << QStringList{u"1 a.jpg"_s, u"2 b.jpg"_s, u"3 c.jpg"_s, u"4 d"_s, u"5 e.jpg"_s};
    // perFolder keeps one counter for each parent folder: /p/one gets 1, 2, 3 and /p/two gets 1,
    // 2, even though the paths alternate.
    QTest::newRow("restarting in each folder")
        << QJsonObject{{u"perFolder"_s, true}} << interleaved
        << QStringList{u"1 a.jpg"_s, u"1 b.jpg"_s, u"2 c.jpg"_s, u"2 d"_s, u"3 e.jpg"_s};
    // Start 10, step 5, padded to three digits with "_": 010, 015, 020.
    QTest::newRow("start, step, width, separator")
        << QJsonObject{{u"start"_s, 10}, {u"step"_s, 5}, {u"width"_s, 3}, {u"separator"_s, u"_"_s}}
        << QStringList{u"/x/a"_s, u"/x/b"_s, u"/x/c"_s} << QStringList{u"010_a"_s, u"015_b"_s, u"020_c"_s};
    // Width is a minimum only: 12345 is not cut to two digits.
    QTest::newRow("width narrower than the number")
        << QJsonObject{{u"start"_s, 12345}, {u"width"_s, 2}} << QStringList{u"/x/a"_s} << QStringList{u"12345 a"_s};
    // Padding fills the digits after the minus sign, so -1 at width 3 is "-001", not "0-1".
    QTest::newRow("negative step: minus, then padded digits")
        << QJsonObject{{u"start"_s, 1}, {u"step"_s, -1}, {u"width"_s, 3}}
        << QStringList{u"/x/a"_s, u"/x/b"_s, u"/x/c"_s} << QStringList{u"001 a"_s, u"000 b"_s, u"-001 c"_s};
    QTest::newRow("lowest 64-bit number")
        << QJsonObject{{u"start"_s, std::numeric_limits<qint64>::min()}, {u"step"_s, 0}} << QStringList{u"/x/a"_s}
        << QStringList{u"-9223372036854775808 a"_s};
    // Max-1, then max, then one past max, which overflows. Only the third row is refused, with
    // "out of range", and the two before it keep their names.
    QTest::newRow("overflow refuses the row, not the others")
        << QJsonObject{{u"start"_s, std::numeric_limits<qint64>::max() - 1}}
        << QStringList{u"/x/a"_s, u"/x/b"_s, u"/x/c"_s}
        << QStringList{u"9223372036854775806 a"_s, u"9223372036854775807 b"_s, u"refused: out of range"_s};
    // 0, then 0 + min = min, then min + min overflows, and only that row is refused.
    QTest::newRow("step overflow") << QJsonObject{{u"start"_s, 0}, {u"step"_s, std::numeric_limits<qint64>::min()}}
                                   << QStringList{u"/x/a"_s, u"/x/b"_s, u"/x/c"_s}
                                   << QStringList{u"0 a"_s, u"-9223372036854775808 b"_s, u"refused: out of range"_s};
    // As a suffix, the separator and number go at the end of the stem, before the extension.
    // ".bashrc" and "notes" are all stem, and "a." keeps its empty extension's dot after the
    // number.
    QTest::newRow("suffix before the extension")
        << QJsonObject{{u"position"_s, u"suffix"_s}, {u"width"_s, 3}}
        << QStringList{u"/x/photo.jpg"_s, u"/x/notes"_s, u"/x/.bashrc"_s, u"/x/a.tar.gz"_s, u"/x/a."_s}
        << QStringList{u"photo 001.jpg"_s, u"notes 002"_s, u".bashrc 003"_s, u"a.tar 004.gz"_s, u"a 005."_s};
    // The index counts characters of the whole name, with a surrogate pair counting as one, and
    // clamps to the name's end. "abc.txt" becomes "ab1-c.txt", and "a" becomes "a-3". The last
    // path gives an empty name, which becomes "4-".
    QTest::newRow("at a character") << QJsonObject{{u"position"_s, u"index"_s}, {u"index"_s, 2},
        {u"separator"_s, u"-"_s}} << QStringList{u"/x/abc.txt"_s, u"/x/\U0001F600\U0001F600x"_s, u"/x/a"_s, u"/x/"_s}
                                    << QStringList{u"ab1-c.txt"_s, u"\U0001F600\U0001F6002-x"_s, u"a-3"_s, u"4-"_s};
    QTest::newRow("index 0 and clamped") << QJsonObject{{u"position"_s, u"index"_s}, {u"index"_s, 0}}
                                         << QStringList{u"/x/ab"_s} << QStringList{u"1 ab"_s};
    // An index past the end puts the number after the whole name, extension included.
    QTest::newRow("index beyond the name")
        << QJsonObject{{u"position"_s, u"index"_s}, {u"index"_s, std::numeric_limits<qint64>::max()}}
        << QStringList{u"/x/ab.c"_s} << QStringList{u"ab.c 1"_s};
}

void TestRuleSteps::number()
{
    QFETCH(QJsonObject, values);
    QFETCH(QStringList, paths);
    QFETCH(QStringList, expected);
    const CompiledRules rules(OneStep(u"number"_s, values, u"stem"_s)); // not scoped: the scope is ignored
    QVERIFY2(rules.valid(), qPrintable(rules.problemText()));
    // names() gives a NameSource whose counters live across calls, so paths must be fed in list
    // order. The first argument to next() is the row's 1-based position.
    const std::unique_ptr<NameSource> names = rules.names();
    for (int i = 0; i < paths.size(); ++i) {
        const NewName got = names->next(i + 1, paths.at(i));
        const QString &want = expected.at(i);
        if (want.startsWith(u"refused: "_s)) {
            // mid(9) drops the "refused: " prefix and keeps the words the refusal must contain.
            QVERIFY2(got.refusal.contains(want.mid(9)), qPrintable(paths.at(i) + u": "_s + got.refusal));
        } else {
            QVERIFY2(got.refusal.isEmpty(), qPrintable(got.refusal));
            QCOMPARE(got.name, want);
        }
    }
}

void TestRuleSteps::extension_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QString>("to");
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QStringList>("expected");

    // The names cover a double extension, a dot file, no extension, a trailing dot and mixed case.
    const QStringList names{u"a.tar.gz"_s, u".bashrc"_s, u"notes"_s, u"a."_s, u"Photo.JpG"_s};
    // set replaces only the last extension ("a.tar.gz" becomes "a.tar.jpg") and adds one where
    // there was none, including to ".bashrc". "a." gets "jpg" after its dot.
    QTest::newRow("set") << u"en_US"_s << u"set"_s << u"jpg"_s << names
                         << QStringList{u"a.tar.jpg"_s, u".bashrc.jpg"_s, u"notes.jpg"_s, u"a.jpg"_s, u"Photo.jpg"_s};
    // A leading dot in the new extension is dropped, while dots inside it stay: ".tar.xz" is added
    // as "tar.xz".
    QTest::newRow("set, leading dot dropped")
        << u"en_US"_s << u"set"_s << u".tar.xz"_s << names
        << QStringList{u"a.tar.tar.xz"_s, u".bashrc.tar.xz"_s, u"notes.tar.xz"_s, u"a.tar.xz"_s, u"Photo.tar.xz"_s};
    // Setting an empty extension removes the extension and its dot, so "a." becomes "a".
    QTest::newRow("set to nothing removes") << u"en_US"_s << u"set"_s << QString() << names
                                            << QStringList{u"a.tar"_s, u".bashrc"_s, u"notes"_s, u"a"_s, u"Photo"_s};
    // lower and upper change only an existing extension: ".bashrc", "notes" and the empty
    // extension of "a." stay as they were.
    QTest::newRow("lower") << u"en_US"_s << u"lower"_s << QString() << names
                           << QStringList{u"a.tar.gz"_s, u".bashrc"_s, u"notes"_s, u"a."_s, u"Photo.jpg"_s};
    QTest::newRow("upper") << u"en_US"_s << u"upper"_s << QString() << names
                           << QStringList{u"a.tar.GZ"_s, u".bashrc"_s, u"notes"_s, u"a."_s, u"Photo.JPG"_s};
    // An extension names a file type: the Turkish dotted and dotless i stay out of it.
    QTest::newRow("upper, Turkish") << u"tr_TR"_s << u"upper"_s << QString()
                                    << QStringList{u"film.mkv"_s, u"liste.pdf"_s, u"x.tiff"_s}
                                    << QStringList{u"film.MKV"_s, u"liste.PDF"_s, u"x.TIFF"_s};
    QTest::newRow("lower, Turkish") << u"tr_TR"_s << u"lower"_s << QString() << QStringList{u"RESIM.GIF"_s, u"x.TIFF"_s}
                                    << QStringList{u"RESIM.gif"_s, u"x.tiff"_s};
    // Only the extension changes case: the stem "ÉTÉ" is kept, while the extension becomes "été".
    QTest::newRow("lower, stem untouched")
        << u"en_US"_s << u"lower"_s << QString() << QStringList{u"ÉTÉ.ÉTÉ"_s} << QStringList{u"ÉTÉ.été"_s};
    // remove ignores "to" and drops each name's extension, as setting it to nothing does.
    QTest::newRow("remove") << u"en_US"_s << u"remove"_s << u"jpg"_s << names
                            << QStringList{u"a.tar"_s, u".bashrc"_s, u"notes"_s, u"a"_s, u"Photo"_s};
}

void TestRuleSteps::extension()
{
    QFETCH(QString, locale);
    QFETCH(QString, mode);
    QFETCH(QString, to);
    QFETCH(QStringList, names);
    QFETCH(QStringList, expected);
    // As with case steps, the locale is current only while the rules are made.
    QLocale::setDefault(QLocale(locale));
    // Not scoped: whatever the scope, the step sees the whole name.
    const CompiledRules rules(OneStep(u"extension"_s, {{u"mode"_s, mode}, {u"to"_s, to}}, u"stem"_s));
    QLocale::setDefault(QLocale::c());
    for (int i = 0; i < names.size(); ++i)
        CheckName(rules, names.at(i), expected.at(i), QString());
}

// Every kind with every choice takes any text: empty, lone surrogates, a 255-byte name, one of many
// code points beyond the BMP. What comes out keeps what the step did not touch and passes or fails the
// final checks; nothing crashes or hangs.
void TestRuleSteps::anyText_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("empty") << QString();
    QTest::newRow("lone high") << LoneHigh;
    QTest::newRow("lone low") << LoneLow;
    QTest::newRow("lone surrogates around a dot") << LoneLow + u"."_s + LoneHigh;
    QTest::newRow("pair reversed") << LoneLow + LoneHigh + u".x"_s;
    // 251 a's plus ".txt" is 255 characters and 255 UTF-8 bytes.
    QTest::newRow("255 bytes") << QString(251, u'a') + u".txt"_s;
    // 63 emoji of 4 UTF-8 bytes each is 252 bytes, and "." plus "é" add 3 more: 255 bytes.
    QTest::newRow("255 bytes of pairs") << QString(u"\U0001F600"_s).repeated(63) + u".é"_s;
    QTest::newRow("only dots") << u"..."_s;
    QTest::newRow("only separators") << u" -_.( "_s;
}

void TestRuleSteps::anyText()
{
    QFETCH(QString, name);
    // Every kind with every value its fields offer (Variants), and expressions that match in odd places.
    QList<QJsonObject> variants{
        {{u"kind"_s, u"replace"_s}, {u"find"_s, u"."_s}, {u"with"_s, u"$0$0"_s}, {u"regex"_s, true}},
        {{u"kind"_s, u"replace"_s}, {u"find"_s, u"x*"_s}, {u"with"_s, u"-"_s}, {u"regex"_s, true}},
        {{u"kind"_s, u"replace"_s}, {u"find"_s, u"a"_s}, {u"with"_s, u"b"_s}, {u"ignoreCase"_s, true}},
        {{u"kind"_s, u"number"_s}, {u"position"_s, u"prefix"_s}, {u"width"_s, 255}},
        {{u"kind"_s, u"number"_s}, {u"position"_s, u"index"_s}, {u"index"_s, 1}},
    };
    for (const StepKind &kind : StepKinds()) {
        for (QJsonObject values : Variants(kind)) {
            values.insert(u"kind"_s, kind.kind);
            variants << values;
        }
    }
    // A template reads the file's own data: a real file gives it its modification time.
    QTemporaryDir folder;
    const QString path = folder.filePath(u"file"_s);
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    // The step context points at the new empty file.
    StepContext context;
    context.path = path;

    const bool hasLoneSurrogate = name.contains(LoneHigh) || name.contains(LoneLow);
    for (const QJsonObject &variant : std::as_const(variants)) {
        // Every variant runs under all three scopes. The "kind" key is removed first because it
        // names the step and is not one of its fields.
        for (const QString &scope : {u"stem"_s, u"extension"_s, u"name"_s}) {
            QJsonObject values = variant;
            values.remove(u"kind"_s);
            const CompiledRules rules(OneStep(variant.value(u"kind"_s).toString(), values, scope));
            // The variant as compact JSON plus the scope, used to tell which case failed.
            const QByteArray where = QJsonDocument(variant).toJson(QJsonDocument::Compact) + ' ' + scope.toUtf8();
            QVERIFY2(rules.valid(), (where + ' ' + rules.problemText().toUtf8()).constData());
            const NewName result = rules.apply(name, context);
            // A lone surrogate that stays in the name is refused by the final check; a step that removes it
            // (to ASCII, portable names, some operations) gives a name.
            // The kinds that only add or change what they are told to keep the lone surrogate: the final check
            // refuses it.
            const bool keeps
                = QStringList{u"replace"_s, u"case"_s, u"number"_s, u"insert"_s, u"extension"_s, u"template"_s}
                      .contains(variant.value(u"kind"_s).toString());
            // For these kinds a name holding a lone surrogate must be refused with a message about
            // surrogates.
            if (hasLoneSurrogate && keeps)
                QVERIFY2(result.refusal.contains(u"surrogate"_s), where.constData());
            // Any refusal must come from a lone surrogate in the input, and every accepted name
            // must hold no '/' and no NUL.
            if (!result.refusal.isEmpty()) {
                QVERIFY2(hasLoneSurrogate && result.refusal.contains(u"surrogate"_s),
                    (where + ' ' + result.refusal.toUtf8()).constData());
            } else {
                QVERIFY2(!result.name.contains(u'/') && !result.name.contains(QChar(0)), where.constData());
            }
        }
    }
}

QTEST_GUILESS_MAIN(TestRuleSteps)
#include "tst_RuleSteps.moc"
