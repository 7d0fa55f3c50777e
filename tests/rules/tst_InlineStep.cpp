/*
 * Checks the one-line form of a step that --step reads. SplitWords turns a line into words the way
 * a shell would, without running one, and returns an empty optional with a reason when it cannot.
 * ReadInlineStep turns a line into a Step, and steps() compares that Step with what ReadStep
 * builds from the same step written as a JSON object. errors() compares the exact message each bad
 * line produces. Each test pairs a *_data slot that adds rows with a slot of the same name that
 * fetches them.
 */
#include "rules/InlineStep.h"
#include "rules/RulesFile.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace Rules;

// Steps written on one line, as --step takes them: the words split without a shell, each value read as the
// rules file reads it, and every mistake the rules file's message naming the step and key.
class TestInlineStep : public QObject {
    Q_OBJECT

private slots:
    // Rules the rows fix: runs of spaces, tabs and newlines separate words. Single quotes keep
    // every character between them as written. Inside double quotes a backslash escapes only a
    // double quote or a backslash, so \d stays two characters. Outside quotes a backslash before a
    // space joins the space to the word, and any other backslash is kept.
    void words_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QStringList>("words");

        QTest::newRow("spaces") << u"  case   to=title "_s << QStringList{u"case"_s, u"to=title"_s};
        QTest::newRow("tab and newline") << u"case\tto=title\n"_s << QStringList{u"case"_s, u"to=title"_s};
        // The content is a "b" \n, so the double quotes and the backslash-n pair survive as typed.
        QTest::newRow("single quotes keep all")
            << u"replace find='a \"b\" \\n'"_s << QStringList{u"replace"_s, u"find=a \"b\" \\n"_s};
        QTest::newRow("double quotes") << u"replace with=\"x 'y' \\\" \\\\ \\d\""_s
                                       << QStringList{u"replace"_s, u"with=x 'y' \" \\ \\d"_s};
        QTest::newRow("backslash before a space") << u"insert text=a\\ b"_s << QStringList{u"insert"_s, u"text=a b"_s};
        QTest::newRow("other backslashes are themselves")
            << u"replace find=(\\d+)\\.x with=#$1"_s << QStringList{u"replace"_s, u"find=(\\d+)\\.x"_s, u"with=#$1"_s};
        QTest::newRow("empty quotes are an empty word")
            << u"insert text='' at=1"_s << QStringList{u"insert"_s, u"text="_s, u"at=1"_s};
        // Quoted pieces join the unquoted text around them: a'b c'"d"e gives the single word "ab
        // cde".
        QTest::newRow("quotes inside a word") << u"a'b c'\"d\"e"_s << QStringList{u"ab cde"_s};
        // A backslash with nothing after it has nothing to escape and stays in the word.
        QTest::newRow("trailing backslash") << u"a\\"_s << QStringList{u"a\\"_s};
        // A line of only whitespace still succeeds, with no words rather than an error.
        QTest::newRow("nothing") << u"  "_s << QStringList{};
    }
    void words()
    {
        QFETCH(QString, line);
        QFETCH(QStringList, words);
        QString error;
        // A failed split leaves the optional empty and writes the reason into error, which then
        // becomes the failure message.
        const std::optional<QStringList> split = SplitWords(line, &error);
        QVERIFY2(split, qPrintable(error));
        QCOMPARE(*split, words);
    }

    // Each line must read to the same Step the rules file builds from the JSON. A bare key such as
    // "regex" means true, and key=false gives false. Whole numbers, including negative ones,
    // become JSON numbers. Only the first '=' splits the key from the value, so "find==" gives
    // find "=", and "with=a=b" gives with "a=b". A kind alone, such as "template", keeps every
    // default.
    void steps_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("json"); // the same step as the rules file writes it

        QTest::newRow("regex replace") << u"replace find=(\\d+) with=#$1 regex"_s
                                       << uR"j({"kind": "replace", "find": "(\\d+)", "with": "#$1", "regex": true})j"_s;
        QTest::newRow("flag false") << u"replace find=a all=false"_s
                                    << uR"j({"kind": "replace", "find": "a", "all": false})j"_s;
        QTest::newRow("choice and scope")
            << u"case to=title scope=name"_s << uR"j({"kind": "case", "to": "title", "scope": "name"})j"_s;
        QTest::newRow("numbers") << u"number start=-5 width=3 separator=' - '"_s
                                 << uR"j({"kind": "number", "start": -5, "width": 3, "separator": " - "})j"_s;
        QTest::newRow("an equals sign in a value")
            << u"replace find== with=a=b"_s << uR"j({"kind": "replace", "find": "=", "with": "a=b"})j"_s;
        QTest::newRow("defaults") << u"template"_s << uR"j({"kind": "template"})j"_s;
    }
    void steps()
    {
        QFETCH(QString, line);
        QFETCH(QString, json);
        QString error;
        // Both readers get place 1, so any place-dependent part of the Step is the same on both
        // sides and QCOMPARE can use Step equality.
        const Step step = ReadInlineStep(line, 1, &error);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        QString fileError;
        const Step expected = ReadStep(QJsonDocument::fromJson(json.toUtf8()).object(), 1, &fileError);
        QVERIFY2(fileError.isEmpty(), qPrintable(fileError));
        QCOMPARE(step, expected);
    }

    // place is the step's number as written in the message: "step 3" for place 3. The part
    // ("kind") is added only once the kind is known. An empty line, an unknown kind and an
    // unclosed quote are reported as plain "step N".
    void errors_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<int>("place");
        QTest::addColumn<QString>("error");

        QTest::newRow("unknown kind") << u"rename x=1"_s << 2 << u"step 2: unknown kind \"rename\""_s;
        QTest::newRow("no kind") << u" "_s << 1 << u"step 1: no \"kind\""_s;
        QTest::newRow("unknown key") << u"replace fnd=a"_s << 1 << u"step 1 (\"replace\"): unknown key \"fnd\""_s;
        QTest::newRow("out of range") << u"number width=256"_s << 3
                                      << u"step 3 (\"number\"): \"width\" must be a whole number from 0 to 255"_s;
        QTest::newRow("not a number") << u"number start=one"_s << 1
                                      << u"step 1 (\"number\"): \"start\" must be a whole number of at most 64 bits"_s;
        // 9223372036854775808 is one more than the largest qint64, so it gets the same message as
        // a word that is no number at all.
        QTest::newRow("beyond 64 bits")
            << u"number start=9223372036854775808"_s << 1
            << u"step 1 (\"number\"): \"start\" must be a whole number of at most 64 bits"_s;
        QTest::newRow("bad choice")
            << u"case to=camel"_s << 1
            << u"step 1 (\"case\"): \"to\" must be \"lower\", \"upper\", \"title\" or \"sentence\""_s;
        QTest::newRow("bad flag") << u"replace regex=yes"_s << 1
                                  << u"step 1 (\"replace\"): \"regex\" must be true or false"_s;
        QTest::newRow("bad scope") << u"case scope=all"_s << 1
                                   << u"step 1 (\"case\"): \"scope\" must be \"stem\", \"extension\" or \"name\""_s;
        // A text key with no '=' is an error, unlike a flag key, which alone means true.
        QTest::newRow("a text without its value")
            << u"replace find"_s << 1 << u"step 1 (\"replace\"): \"find\" needs a value: find=..."_s;
        QTest::newRow("a key twice") << u"replace find=a find=b"_s << 1
                                     << u"step 1 (\"replace\"): \"find\" is given twice"_s;
        QTest::newRow("open quote") << u"replace find='a"_s << 1 << u"step 1: a single quote is not closed"_s;
        // The \" before the end is an escaped quote inside the double quotes, so the opening quote
        // is never closed.
        QTest::newRow("open double quote")
            << u"replace find=\"a\\\""_s << 1 << u"step 1: a double quote is not closed"_s;
    }
    void errors()
    {
        QFETCH(QString, line);
        QFETCH(int, place);
        QFETCH(QString, error);
        QString read;
        // Only the message matters here: the returned Step is ignored and the exact text is what
        // the test pins down.
        ReadInlineStep(line, place, &read);
        QCOMPARE(read, error);
    }
};

QTEST_GUILESS_MAIN(TestInlineStep)
#include "tst_InlineStep.moc"
