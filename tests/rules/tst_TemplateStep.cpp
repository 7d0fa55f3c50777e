#include "rules/RuleSet.h"

#include "testsupport/TestFiles.h"

#include <QDateTime>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeZone>

#include <fcntl.h>
#include <sys/stat.h>

using namespace Qt::StringLiterals;
using namespace Rules;

namespace {

RuleSet TemplateRules(const QString &pattern, const QString &scope = u"stem"_s, const QString &replacement = u"_"_s)
{
    Step step = NewStep(*FindStepKind(u"template"_s));
    step.values.insert(u"template"_s, pattern);
    step.values.insert(u"replacement"_s, replacement);
    step.scope = scope == u"name" ? Scope::Name : scope == u"extension" ? Scope::Extension : Scope::Stem;
    return RuleSet{{step}};
}

// Sets a file's modification time to a local date and time.
void SetModified(const QString &path, const QDateTime &when)
{
    const timespec times[2] = {{when.toSecsSinceEpoch(), 0}, {when.toSecsSinceEpoch(), 0}};
    QVERIFY(::utimensat(AT_FDCWD, TestFiles::nativePath(path).constData(), times, 0) == 0);
}

// The new name the rules give the file at `path`, as a plan asks for it.
NewName NameOf(const CompiledRules &rules, const QString &path)
{
    const std::unique_ptr<NameSource> names = rules.names();
    return names->next(1, path);
}

} // namespace

class TestTemplateStep : public QObject {
    Q_OBJECT

private slots:
    void problems_data();
    void problems();
    void names_data();
    void names();
    void fileDataParts();
};

// A template that cannot be used names the field or the brace at fault, so the dialog and the command line
// can say what to fix.
void TestTemplateStep::problems_data()
{
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QString>("problem");

    QTest::newRow("unknown field") << u"{taken} {nmae}"_s << u"unknown field {nmae}"_s;
    QTest::newRow("unknown field in a chain") << u"{taken|mtme:yyyy}"_s << u"unknown field {mtme}"_s;
    QTest::newRow("upper-case key") << u"{Name}"_s << u"unknown field {Name}"_s;
    QTest::newRow("empty field") << u"a{}b"_s << u"an empty field {}"_s;
    QTest::newRow("empty choice") << u"{taken|}"_s << u"an empty field"_s;
    QTest::newRow("empty date format") << u"{mtime:}"_s << u"{mtime:} has an empty format"_s;
    QTest::newRow("YYYY") << u"{taken:YYYY-MM-DD}"_s << u"\"Y\", which is no date or time letter"_s;
    QTest::newRow("no date letter") << u"{mtime:'day'}"_s << u"has no date or time in it"_s;
    QTest::newRow("only punctuation") << u"{mtime:--}"_s << u"has no date or time in it"_s;
    QTest::newRow("number format not zeros") << u"{track:0a}"_s << u"{track} is not a run of zeros"_s;
    QTest::newRow("number format digits") << u"{year:4}"_s << u"{year} is not a run of zeros"_s;
    QTest::newRow("text with a format") << u"{artist:00}"_s << u"{artist} takes no format"_s;
    QTest::newRow("name with a format") << u"{name:x}"_s << u"{name} takes no format"_s;
    QTest::newRow("lone closing brace") << u"a}b"_s << u"a \"}\" without its \"{\" at character 2"_s;
    QTest::newRow("unclosed") << u"{name"_s << u"a \"{\" without its \"}\" at character 1"_s;
    QTest::newRow("nested") << u"{na{me}}"_s << u"a \"{\" without its \"}\" at character 1"_s;
}

void TestTemplateStep::problems()
{
    QFETCH(QString, pattern);
    QFETCH(QString, problem);
    const CompiledRules rules(TemplateRules(pattern));
    QVERIFY(!rules.valid());
    QVERIFY2(rules.problemText().contains(problem), qPrintable(rules.problemText()));
}

// Templates on real files whose values need no photo or song: the name, its extension, the folder and the
// modification time, fallbacks, literal braces and the cleaning of values.
void TestTemplateStep::names_data()
{
    QTest::addColumn<QString>("folder"); // below the temporary folder
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QString>("scope");
    QTest::addColumn<QString>("expected"); // the new name, or the refusal when it starts with "!"

    const QString name = u"Holiday 01.JPG"_s;
    QTest::newRow("name and mtime") << u"Photos"_s << name << u"{mtime:yyyy-MM-dd HH.mm.ss} {name}"_s << u"stem"_s
                                    << u"2021-03-04 05.06.07 Holiday 01.JPG"_s;
    QTest::newRow("default date format") << u"Photos"_s << name << u"{mtime}"_s << u"stem"_s << u"2021-03-04.JPG"_s;
    QTest::newRow("quoted text in a format")
        << u"Photos"_s << name << u"{mtime:'week of' d MMM}"_s << u"stem"_s << u"week of 4 Mar.JPG"_s;
    QTest::newRow("whole name scope") << u"Photos"_s << name << u"{folder} - {name}"_s << u"name"_s
                                      << u"Photos - Holiday 01.JPG"_s;
    QTest::newRow("ext") << u"Photos"_s << name << u"{name}.{ext}"_s << u"stem"_s << u"Holiday 01.JPG.JPG"_s;
    QTest::newRow("ext scope") << u"Photos"_s << name << u"x{ext}"_s << u"extension"_s << u"Holiday 01.xJPG"_s;
    QTest::newRow("braces") << u"Photos"_s << name << u"{{{name}}}"_s << u"stem"_s << u"{Holiday 01}.JPG"_s;
    QTest::newRow("literal only") << u"Photos"_s << name << u"fixed"_s << u"stem"_s << u"fixed.JPG"_s;
    QTest::newRow("fallback to mtime") << u"Photos"_s << name << u"{taken|artist|mtime:yyyy}"_s << u"stem"_s
                                       << u"2021.JPG"_s;
    QTest::newRow("no value") << u"Photos"_s << name << u"{taken} {name}"_s << u"stem"_s << u"!no value for {taken}"_s;
    QTest::newRow("no value in a chain") << u"Photos"_s << name << u"{taken|artist}"_s << u"stem"_s
                                         << u"!no value for {taken|artist}"_s;
    QTest::newRow("a slash made by the format")
        << u"Photos"_s << name << u"{mtime:dd/MM}"_s << u"stem"_s << u"04_03.JPG"_s;
    QTest::newRow("folder cleaned") << u" tab\there "_s << name << u"[{folder}]"_s << u"stem"_s << u"[tabhere].JPG"_s;
    QTest::newRow("no extension") << u"Photos"_s << u"notes"_s << u"{name}-{ext}"_s << u"name"_s << u"notes-"_s;
}

void TestTemplateStep::names()
{
    QFETCH(QString, folder);
    QFETCH(QString, file);
    QFETCH(QString, pattern);
    QFETCH(QString, scope);
    QFETCH(QString, expected);

    QTemporaryDir dir;
    const QString path = TestFiles::write(dir.filePath(folder + u'/' + file), "x");
    SetModified(path, QDateTime(QDate(2021, 3, 4), QTime(5, 6, 7)));
    const CompiledRules rules(TemplateRules(pattern, scope));
    QVERIFY2(rules.valid(), qPrintable(rules.problemText()));
    const NewName result = NameOf(rules, path);
    if (expected.startsWith(u'!')) {
        QCOMPARE(result.refusal, expected.mid(1));
        QVERIFY(result.name.isEmpty());
    } else {
        QVERIFY2(result.refusal.isEmpty(), qPrintable(result.refusal));
        QCOMPARE(result.name, expected);
    }
}

// The rules say which parts of the files' data they read, so the reading ahead reads no more than needed.
void TestTemplateStep::fileDataParts()
{
    QCOMPARE(CompiledRules(TemplateRules(u"{name} {{taken}}"_s)).fileData(), std::nullopt);
    QCOMPARE(CompiledRules(TemplateRules(u"{mtime}"_s)).fileData(), std::optional<FileData::Parts>(0));
    QCOMPARE(CompiledRules(TemplateRules(u"{taken|mtime}"_s)).fileData(),
        std::optional<FileData::Parts>(FileData::PhotoPart));
    QCOMPARE(CompiledRules(TemplateRules(u"{camera} {track}"_s)).fileData(),
        std::optional<FileData::Parts>(FileData::PhotoPart | FileData::AudioPart));
    // A switched-off step reads nothing.
    RuleSet off = TemplateRules(u"{artist}"_s);
    off.steps.first().enabled = false;
    QCOMPARE(CompiledRules(off).fileData(), std::nullopt);
}

QTEST_GUILESS_MAIN(TestTemplateStep)
#include "tst_TemplateStep.moc"
