/*
 * Checks the manual page and the README against the step kinds that StepKinds() defines. Each test
 * walks every kind and field and searches the document text for what it should show: the key, the
 * choices, the default and the range. SourceText reads the documents from the source tree when the
 * test runs. manualPage searches the page after Plain has undone its roff escapes.
 * manualPageListing compares the raw example lines with what StepListing() returns.
 */
#include "rules/RulesFile.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace Rules;

namespace {

// Reads a file below the folder that the VELMORA_SOURCE_DIR macro names. A missing or unreadable
// file stops the whole test program through qFatal, so it does not just fail one test.
QString SourceText(const QString &relative)
{
    QFile file(QStringLiteral(VELMORA_SOURCE_DIR) + u'/' + relative);
    if (!file.open(QIODevice::ReadOnly))
        qFatal("cannot read %s", qPrintable(file.fileName()));
    return QString::fromUtf8(file.readAll());
}

// The manual page's text with its escapes for "-" and quotes read as the characters.
QString Plain(QString roff)
{
    // For example \(lqlower\(rq becomes “lower” and \-\-list\-steps becomes --list-steps, which
    // are the forms that Quoted and the searches below look for.
    return roff.replace(u"\\-"_s, u"-"_s).replace(u"\\(lq"_s, u"\u201C"_s).replace(u"\\(rq"_s, u"\u201D"_s);
}

// Wraps text in curly quotes, the form the plain page gives a choice in: lower becomes “lower”.
QString Quoted(const QString &text)
{
    return u"\u201C"_s + text + u"\u201D"_s;
}

} // namespace

// The manual page's and the README's descriptions of the step kinds say what --list-steps says: every kind,
// every key, every choice, and the defaults and ranges of choices, flags and whole numbers.
class TestStepDocs : public QObject {
    Q_OBJECT

private slots:
    // The listing itself: one line a field (and one for the scope of a kind that has one), four columns.
    void listingHasEveryField()
    {
        const QStringList lines = StepListing();
        // Each kind gives one line per field, plus one more when it is scoped. A scoped kind with
        // two fields gives three lines.
        qsizetype expected = 0;
        for (const StepKind &kind : StepKinds())
            expected += kind.fields.size() + (kind.scoped ? 1 : 0);
        QCOMPARE(lines.size(), expected);
        for (const QString &line : lines) {
            // The columns are kind, key, type and default, split at tabs. The split must give
            // exactly four, so no column may hold a tab.
            const QStringList columns = line.split(u'\t');
            QCOMPARE(columns.size(), 4);
            const StepKind *kind = FindStepKind(columns.at(0));
            QVERIFY2(kind, qPrintable(line));
            // The second column is either the word scope or a real field of that kind.
            QVERIFY2(columns.at(1) == u"scope" || kind->field(columns.at(1)), qPrintable(line));
        }
        // These are spot checks of the exact text. Integers show their range, a choice lists its
        // options joined by |, a text default appears in double quotes, and the scope line lists
        // its own choices.
        QVERIFY(lines.contains(u"number\twidth\tinteger 0..255\t0"_s));
        QVERIFY(lines.contains(u"case\tto\tchoice lower|upper|title|sentence\tlower"_s));
        QVERIFY(lines.contains(u"replace\tall\tflag\ttrue"_s));
        QVERIFY(lines.contains(u"number\tseparator\ttext\t\" \""_s));
        QVERIFY(lines.contains(u"unicode\tscope\tchoice stem|extension|name\tname"_s));
    }

    void manualPage()
    {
        const QString page = Plain(SourceText(u"docs/velmora.1"_s));
        // Only the text from this sentence to the next .SH heading is searched, so a key named
        // elsewhere on the page does not count.
        const qsizetype start = page.indexOf(u"The kinds and their keys, with their defaults:"_s);
        QVERIFY(start >= 0);
        // When no later .SH exists, end is -1 and mid gets a negative length, which takes the rest
        // of the page.
        const qsizetype end = page.indexOf(u"\n.SH "_s, start);
        const QString section = page.mid(start, end - start);
        for (const StepKind &kind : StepKinds()) {
            // A kind's paragraph starts with .TP and then a .B line holding only the kind. Its
            // block runs to the next .TP, or to the end of the section when there is none.
            const QString head = u"\n.TP\n.B "_s + kind.kind + u'\n';
            const qsizetype at = section.indexOf(head);
            QVERIFY2(at >= 0, qPrintable(u"the manual page has no paragraph for "_s + kind.kind));
            const qsizetype next = section.indexOf(u"\n.TP\n"_s, at + head.size());
            const QString block = section.mid(at, next < 0 ? -1 : next - at);
            for (const Field &field : kind.fields) {
                const QString where = kind.kind + u'.' + field.key;
                // A key counts only when it starts a .B, .BR or .BI line and is followed by a
                // space or a line end. For key to, the line ".BR to (" matches, but ".B top" does
                // not.
                const QRegularExpression bold(
                    u"\n\\.(B|BR|BI) "_s + QRegularExpression::escape(field.key) + u"( |\n)"_s);
                QVERIFY2(block.contains(bold), qPrintable(u"the manual page leaves out "_s + where));
                switch (field.type) {
                case Field::Type::Text:
                    break;
                case Field::Type::Flag:
                case Field::Type::Integer: {
                    // A flag's default is written as true or false and an integer's as its decimal
                    // number, each after the word default.
                    const QString value = field.type == Field::Type::Flag
                        ? (field.defaultValue.toBool() ? u"true"_s : u"false"_s)
                        : QString::number(field.defaultValue.toInteger());
                    QVERIFY2(block.contains(u"default "_s + value),
                        qPrintable(u"the manual page leaves out the default of "_s + where));
                    // An integer whose minimum or maximum is the qint64 limit counts as unbounded,
                    // and its range is not checked. A bounded one must show its range, for example
                    // "0 to 255".
                    const bool bounded = field.minimum != std::numeric_limits<qint64>::min()
                        && field.maximum != std::numeric_limits<qint64>::max();
                    if (field.type == Field::Type::Integer && bounded)
                        QVERIFY2(block.contains(u"%1 to %2"_s.arg(field.minimum).arg(field.maximum)),
                            qPrintable(u"the manual page leaves out the range of "_s + where));
                    break;
                }
                case Field::Type::Choice:
                    if (kind.kind == u"operation")
                        break; // the operation keys have a section of their own
                    for (const QString &choice : field.choices)
                        QVERIFY2(block.contains(Quoted(choice)),
                            qPrintable(u"the manual page leaves out "_s + where + u" = "_s + choice));
                    // The default choice must be quoted and followed by "(default", as in “lower”
                    // (default.
                    QVERIFY2(block.contains(Quoted(field.defaultValue.toString()) + u" (default"_s),
                        qPrintable(u"the manual page leaves out the default of "_s + where));
                    break;
                }
            }
        }
    }

    // The lines the manual page shows of --list-steps are lines it prints.
    void manualPageListing()
    {
        const QString page = SourceText(u"docs/velmora.1"_s);
        // The raw page is used here, so the option is looked for with its roff escapes, and the
        // example lines are compared exactly as written.
        const qsizetype option = page.indexOf(u"\n.B \\-\\-list\\-steps\n"_s);
        QVERIFY(option >= 0);
        const qsizetype start = page.indexOf(u"\n.EX\n"_s, option);
        const qsizetype end = page.indexOf(u"\n.EE\n"_s, start);
        QVERIFY(start >= 0 && end > start);
        // Adding 5 skips the \n.EX\n marker. The text stops before \n.EE\n, so the split gives no
        // empty last line.
        const QStringList shown = page.mid(start + 5, end - start - 5).split(u'\n');
        QVERIFY(!shown.isEmpty());
        // Every line shown must be one that StepListing prints, but the page may show only some of
        // them.
        for (const QString &line : shown)
            QVERIFY2(StepListing().contains(line), qPrintable(line));
    }

    void readme()
    {
        const QString readme = SourceText(u"README.md"_s);
        // The example of a rules file: every kind with every key.
        const qsizetype start = readme.indexOf(u"\n    { \"version\": 1,"_s);
        QVERIFY(start >= 0);
        const qsizetype end = readme.indexOf(u"] }"_s, start);
        // The example must be a rules file that ReadRules accepts, not just valid JSON.
        const RulesReading reading = ReadRules(readme.mid(start, end + 3 - start).toUtf8());
        QVERIFY2(reading.ok(), qPrintable(reading.error));
        const QJsonArray steps
            = QJsonDocument::fromJson(readme.mid(start, end + 3 - start).toUtf8()).object().value(u"steps"_s).toArray();
        QStringList kinds;
        for (const QJsonValue &value : steps) {
            const QJsonObject step = value.toObject();
            const StepKind *kind = FindStepKind(step.value(u"kind"_s).toString());
            QVERIFY(kind);
            kinds << kind->kind;
            // Every key of the kind must appear in that step, whatever its value.
            for (const Field &field : kind->fields)
                QVERIFY2(
                    step.contains(field.key), qPrintable(u"the README leaves out "_s + kind->kind + u'.' + field.key));
        }
        for (const StepKind &kind : StepKinds()) {
            // Each kind needs at least one step in the example.
            QVERIFY2(kinds.contains(kind.kind), qPrintable(u"the README's example leaves out "_s + kind.kind));
            // The choices: "`case.to`: lower, upper, title, sentence".
            for (const Field &field : kind.fields) {
                // Operation choices are skipped here, as they are in manualPage.
                if (field.type != Field::Type::Choice || kind.kind == u"operation")
                    continue;
                const QString choices = u'`' + kind.kind + u'.' + field.key + u"`: "_s + field.choices.join(u", "_s);
                // simplified() turns every line break and run of whitespace into one space, so a
                // list of choices wrapped over README lines still matches.
                QVERIFY2(readme.simplified().contains(choices), qPrintable(u"the README lacks "_s + choices));
            }
        }
    }
};

QTEST_GUILESS_MAIN(TestStepDocs)
#include "tst_StepDocs.moc"
