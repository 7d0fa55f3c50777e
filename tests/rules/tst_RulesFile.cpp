/*
 * Tests reading, writing and storing rule sets as JSON: ReadRules must turn every malformed input
 * into an error that names the step and key, WriteRules must round-trip every kind, and presets
 * and the last rules must be kept as files under the configuration folder. Before each test, init
 * makes a fresh temporary directory and points XDG_CONFIG_HOME at a subfolder that does not exist
 * yet, so every test starts with no presets and no last rules. Helpers in the anonymous namespace
 * build steps from a kind name plus overridden values, or pick non-default field values. Error
 * tests match substrings of the message, not the whole text.
 */
#include "rules/RulePresets.h"
#include "rules/RulesFile.h"
#include "testsupport/TestFiles.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

#include <sys/stat.h>

using namespace Rules;
using namespace Qt::StringLiterals;

namespace {

// Starts from NewStep so every field the caller leaves out keeps the kind's default, then insert
// overwrites the defaults named in values. FindStepKind's result is dereferenced unchecked, so
// kind must name an existing kind.
Step MakeStep(const QString &kind, const QJsonObject &values, Scope scope = Scope::Stem, bool enabled = true)
{
    Step step = NewStep(*FindStepKind(kind));
    step.scope = scope;
    step.enabled = enabled;
    for (auto it = values.begin(); it != values.end(); ++it)
        step.values.insert(it.key(), it.value());
    return step;
}

// Two steps that differ in kind, scope and enabled state (an enabled Stem operation and a disabled
// Name insert), so a comparison also catches a reader or writer that mixes those up between steps.
RuleSet TwoSteps()
{
    RuleSet rules;
    rules.steps << MakeStep(
        u"operation"_s, {{u"key"_s, u"replace-text"_s}, {u"text"_s, u"draft"_s}, {u"with"_s, u"_"_s}})
                << MakeStep(u"insert"_s, {{u"text"_s, u"x-"_s}, {u"at"_s, 2}}, Scope::Name, false);
    return rules;
}

// A value of the field other than its default, as far from it as the field allows.
QJsonValue OtherValue(const Field &field, int variant)
{
    switch (field.type) {
    case Field::Type::Text:
        // Texts a file must carry exactly: quotes, a backslash, control characters, a lone surrogate.
        return variant % 2 ? u"\"a\\b\"\t\n\u00e9"_s : QString(u"x\u0000"_s) + QChar(0xd800) + u"\U0001F600"_s;
    case Field::Type::Flag:
        // Negating the default always gives the other boolean, whatever the default is.
        return !field.defaultValue.toBool();
    case Field::Type::Integer:
        // Odd variants take the field's maximum and even ones its minimum, e.g. variant 3 gives
        // the maximum.
        return variant % 2 ? field.maximum : field.minimum;
    case Field::Type::Choice:
        // Cycles through the choices by variant: with 3 choices, variant 4 picks index 1. A field
        // with no choices falls back to its default.
        return field.choices.isEmpty() ? field.defaultValue
                                       : QJsonValue(field.choices.at(variant % field.choices.size()));
    }
    // Reached only if field.type holds a value the switch does not list.
    return field.defaultValue;
}

// Keeps ListPresets' order. The expectations below (Archive, beta, photos; broken, good, Newer)
// show that order sorts names without regard to case.
QStringList PresetNames()
{
    QStringList names;
    for (const Preset &preset : ListPresets())
        names << preset.name;
    return names;
}

// Masking with 07777 keeps the permission, setuid, setgid and sticky bits and drops the file-type
// bits, so a directory made with 0700 compares equal to mode_t(0700).
mode_t ModeOf(const QString &path)
{
    return TestFiles::statOf(path).st_mode & 07777;
}

} // namespace

// The rules file (every damaged or odd input answered with an error naming the step and key, a round trip
// for every kind) and the saved presets under a temporary configuration folder.
class tst_RulesFile : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_config;

private slots:
    void init();
    void readErrors_data();
    void readErrors();
    void readsWhatItCan();
    void scopeRule();
    void roundTrip();
    void fullExample();
    void presetNames_data();
    void presetNames();
    void saveListAndFind();
    void saveReplacesOnlyWhenAsked();
    void renameNeverReplaces();
    void damagedPresetsListed();
    void listedPresetsCanBeFound();
    void lastRules();
};

void tst_RulesFile::init()
{
    // Replacing the pointer destroys the previous test's QTemporaryDir, which removes its folder,
    // so no presets carry over between tests.
    m_config = std::make_unique<QTemporaryDir>();
    // A folder that does not exist yet: saving makes it.
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_config->path() + u"/config"_s));
}

void tst_RulesFile::readErrors_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QStringList>("message"); // each piece must be in the error

    // The input is 14 bytes long, so the parser fails at offset 14, at the end where it expects
    // another key. The offset in the message is the byte position of the failure.
    QTest::newRow("not JSON") << QByteArray("{\"version\": 1,") << QStringList{u"not JSON"_s, u"offset 14"_s};
    // Empty input is an error, not an empty rule set.
    QTest::newRow("empty") << QByteArray() << QStringList{u"not JSON"_s};
    QTest::newRow("not an object") << QByteArray("[1]") << QStringList{u"not an object"_s};
    QTest::newRow("no version") << QByteArray(R"({"steps": []})") << QStringList{u"no version"_s};
    // A numeric version other than 1 is echoed as written ("2", "1.5"), while a version given as
    // text gets a type message instead.
    QTest::newRow("version 2") << QByteArray(R"({"version": 2, "steps": []})") << QStringList{u"unknown version 2"_s};
    QTest::newRow("version 1.5") << QByteArray(R"({"version": 1.5, "steps": []})")
                                 << QStringList{u"unknown version 1.5"_s};
    QTest::newRow("version as text") << QByteArray(R"({"version": "1", "steps": []})")
                                     << QStringList{u"\"version\" must be the number 1"_s};
    QTest::newRow("no steps") << QByteArray(R"({"version": 1})") << QStringList{u"no \"steps\""_s};
    QTest::newRow("steps not an array") << QByteArray(R"({"version": 1, "steps": {"kind": "insert"}})")
                                        << QStringList{u"\"steps\" must be an array"_s};
    // Steps are counted from 1, so the second array element is reported as step 2.
    QTest::newRow("step not an object") << QByteArray(R"({"version": 1, "steps": [{"kind": "insert"}, "insert"]})")
                                        << QStringList{u"step 2: not an object"_s};
    QTest::newRow("no kind") << QByteArray(R"({"version": 1, "steps": [{"text": "x"}]})")
                             << QStringList{u"step 1: no \"kind\""_s};
    QTest::newRow("kind not a text") << QByteArray(R"({"version": 1, "steps": [{"kind": 4}]})")
                                     << QStringList{u"step 1: \"kind\" must be a text"_s};
    // Kind names are case-sensitive: "insert" passes as step 1 and "Insert" fails as step 2, so
    // the error names the failing step, not the first one.
    QTest::newRow("unknown kind") << QByteArray(R"({"version": 1, "steps": [{"kind": "insert"}, {"kind": "Insert"}]})")
                                  << QStringList{u"step 2: unknown kind \"Insert\""_s};
    // Once the kind is known, messages add it in quotes inside parentheses after the step number.
    QTest::newRow("enabled not a flag") << QByteArray(
        R"({"version": 1, "steps": [{"kind": "insert", "enabled": "no"}]})")
                                        << QStringList{u"step 1 (\"insert\"): \"enabled\" must be true or false"_s};
    // Scope keys are case-sensitive as well, and a null scope is rejected rather than treated as
    // missing.
    QTest::newRow("unknown scope") << QByteArray(R"({"version": 1, "steps": [{"kind": "insert", "scope": "Stem"}]})")
                                   << QStringList{u"step 1 (\"insert\"): \"scope\" must be"_s};
    QTest::newRow("scope null") << QByteArray(R"({"version": 1, "steps": [{"kind": "insert", "scope": null}]})")
                                << QStringList{u"step 1 (\"insert\"): \"scope\" must be"_s};
    QTest::newRow("text not a text") << QByteArray(
        R"({"version": 1, "steps": [{"kind": "insert"}, {"kind": "insert", "text": 5}]})")
                                     << QStringList{u"step 2 (\"insert\"): \"text\" must be a text"_s};
    // A null field value is an error, not a request for the default.
    QTest::newRow("text null") << QByteArray(R"({"version": 1, "steps": [{"kind": "insert", "text": null}]})")
                               << QStringList{u"step 1 (\"insert\"): \"text\" must be a text"_s};
    // Flags must be JSON booleans, so 1 is not taken as true.
    QTest::newRow("flag as number") << QByteArray(R"({"version": 1, "steps": [{"kind": "insert", "fromEnd": 1}]})")
                                    << QStringList{u"step 1 (\"insert\"): \"fromEnd\" must be true or false"_s};
    QTest::newRow("integer as text") << QByteArray(R"({"version": 1, "steps": [{"kind": "insert", "at": "3"}]})")
                                     << QStringList{u"step 1 (\"insert\"): \"at\" must be a whole number"_s};
    // The message states the field's minimum, here 0 for "at".
    QTest::newRow("integer below range") << QByteArray(R"({"version": 1, "steps": [{"kind": "insert", "at": -1}]})")
                                         << QStringList{
                                                u"step 1 (\"insert\"): \"at\" must be a whole number of at least 0"_s};
    QTest::newRow("integer not whole") << QByteArray(R"({"version": 1, "steps": [{"kind": "insert", "at": 1.5}]})")
                                       << QStringList{u"step 1 (\"insert\"): \"at\" must be a whole number"_s};
    // 1e30, 2^63 (one past the largest qint64) and larger values are all refused, while
    // 9223372036854775807 is accepted in readsWhatItCan.
    QTest::newRow("integer 1e30") << QByteArray(R"({"version": 1, "steps": [{"kind": "insert", "at": 1e30}]})")
                                  << QStringList{u"step 1 (\"insert\"): \"at\" must be a whole number"_s};
    QTest::newRow("integer beyond 64 bits")
        << QByteArray(R"({"version": 1, "steps": [{"kind": "insert", "at": 9223372036854775808}]})")
        << QStringList{u"step 1 (\"insert\"): \"at\" must be a whole number"_s};
    QTest::newRow("integer far beyond 64 bits")
        << QByteArray(R"({"version": 1, "steps": [{"kind": "insert", "at": 123456789012345678901234567890}]})")
        << QStringList{u"step 1 (\"insert\"): \"at\" must be a whole number"_s};
    QTest::newRow("integer as array") << QByteArray(R"({"version": 1, "steps": [{"kind": "insert", "at": [1]}]})")
                                      << QStringList{u"step 1 (\"insert\"): \"at\" must be a whole number"_s};
    // The message lists the allowed keys joined by " or ", beginning with "remove-spaces".
    QTest::newRow("unknown choice") << QByteArray(
        R"({"version": 1, "steps": [{"kind": "operation", "key": "remove-everything"}]})")
                                    << QStringList{
                                           u"step 1 (\"operation\"): \"key\" must be \"remove-spaces\""_s, u" or \""_s};
    QTest::newRow("choice not a text") << QByteArray(R"({"version": 1, "steps": [{"kind": "operation", "key": 1}]})")
                                       << QStringList{u"step 1 (\"operation\"): \"key\" must be"_s};
}

// Every failing read must both report not ok and return an empty RuleSet, so valid steps before
// the bad one (as in "unknown kind") are dropped rather than returned in part.
void tst_RulesFile::readErrors()
{
    QFETCH(QByteArray, json);
    QFETCH(QStringList, message);
    const RulesReading reading = ReadRules(json);
    QVERIFY(!reading.ok());
    for (const QString &piece : message)
        QVERIFY2(reading.error.contains(piece), qPrintable(reading.error));
    QCOMPARE(reading.rules, RuleSet());
}

// Unknown keys are ignored, missing ones take their defaults, and numbers are taken exactly.
void tst_RulesFile::readsWhatItCan()
{
    // 1e3 and 2.0 are whole numbers and become 1000 and 2. 9007199254740993 is 2^53 + 1, which a
    // double cannot hold (it rounds to 9007199254740992), so it survives only if the reader keeps
    // the integer exactly.
    const RulesReading reading = ReadRules(R"({
        "version": 1, "comment": "made by hand", "steps": [
          {"kind": "insert", "colour": "red", "text": "x"},
          {"kind": "insert", "at": 1e3, "enabled": false},
          {"kind": "insert", "at": 2.0, "fromEnd": true},
          {"kind": "insert", "at": 9007199254740993},
          {"kind": "insert", "at": 9223372036854775807},
          {"kind": "operation"}
        ]})");
    QVERIFY2(reading.ok(), qPrintable(reading.error));
    const StepKind &insert = *FindStepKind(u"insert"_s);
    RuleSet expected;
    expected.steps << MakeStep(u"insert"_s, {{u"text"_s, u"x"_s}})
                   << MakeStep(u"insert"_s, {{u"at"_s, 1000}}, insert.defaultScope, false)
                   << MakeStep(u"insert"_s, {{u"at"_s, 2}, {u"fromEnd"_s, true}})
                   << MakeStep(u"insert"_s, {{u"at"_s, qint64(9007199254740993)}})
                   << MakeStep(u"insert"_s, {{u"at"_s, std::numeric_limits<qint64>::max()}})
                   << NewStep(*FindStepKind(u"operation"_s));
    QCOMPARE(reading.rules, expected);
    // toInteger pins the exact value, separately from the comparison of the whole rule set.
    QCOMPARE(reading.rules.steps.at(3).values.value(u"at"_s).toInteger(), qint64(9007199254740993));
    QVERIFY(reading.rules.steps.at(0).enabled);
    // After reading, the step holds all three insert fields in sorted key order: the unknown
    // "colour" is dropped and the missing keys are filled with defaults.
    QCOMPARE(reading.rules.steps.at(0).values.keys(), (QStringList{u"at"_s, u"fromEnd"_s, u"text"_s}));
}

// A step without "scope" works on its kind's default part; a given scope is kept as written, also for
// a kind that works on the whole name anyway.
void tst_RulesFile::scopeRule()
{
    // Each kind must read with no fields given, so every kind's defaults have to pass its own
    // checks.
    for (const StepKind &kind : StepKinds()) {
        const QByteArray plain = R"({"version": 1, "steps": [{"kind": ")" + kind.kind.toUtf8() + R"("}]})";
        const RulesReading reading = ReadRules(plain);
        QVERIFY2(reading.ok(), qPrintable(reading.error));
        QCOMPARE(reading.rules.steps.at(0).scope, kind.defaultScope);
        for (Scope scope : {Scope::Stem, Scope::Extension, Scope::Name}) {
            const QByteArray scoped = R"({"version": 1, "steps": [{"kind": ")" + kind.kind.toUtf8() + R"(", "scope": ")"
                + ScopeKey(scope).toUtf8() + R"("}]})";
            // value(0) rather than at(0): if the read fails, steps is empty and value gives a
            // default Step, so the comparison fails instead of indexing out of range.
            QCOMPARE(ReadRules(scoped).rules.steps.value(0).scope, scope);
        }
    }
}

// Every kind, at its defaults and with every field away from them, in every scope, on and off.
void tst_RulesFile::roundTrip()
{
    // Each kind contributes one default step and three changed ones. variant counts across all
    // kinds, so enabled alternates and the Text, Integer and Choice picks shift from step to step.
    RuleSet rules;
    int variant = 0;
    for (const StepKind &kind : StepKinds()) {
        rules.steps << NewStep(kind);
        for (Scope scope : {Scope::Stem, Scope::Extension, Scope::Name}) {
            Step step = NewStep(kind);
            step.scope = scope;
            step.enabled = variant % 2 == 0;
            for (const Field &field : kind.fields)
                step.values.insert(field.key, OtherValue(field, variant));
            ++variant;
            rules.steps << step;
        }
    }
    const QByteArray written = WriteRules(rules);
    const RulesReading reading = ReadRules(written);
    QVERIFY2(reading.ok(), qPrintable(reading.error));
    QCOMPARE(reading.rules, rules);
    // Writing what was read must give the same bytes again, so the writer's output depends only on
    // the rules.
    QCOMPARE(WriteRules(reading.rules), written);

    // Every key of every step is written, for people to read and edit.
    const QJsonArray steps = QJsonDocument::fromJson(written).object().value(u"steps"_s).toArray();
    QCOMPARE(steps.size(), rules.steps.size());
    for (qsizetype i = 0; i < steps.size(); ++i) {
        const QJsonObject step = steps.at(i).toObject();
        const StepKind &kind = *FindStepKind(step.value(u"kind"_s).toString());
        // QJsonObject keeps its keys sorted, so the expected list is sorted too: kind, enabled and
        // scope plus every field of the kind, even fields still at their defaults.
        QStringList keys{u"kind"_s, u"enabled"_s, u"scope"_s};
        for (const Field &field : kind.fields)
            keys << field.key;
        keys.sort();
        QCOMPARE(step.keys(), keys);
    }
    // Eight spaces before a step's brace means each nesting level is indented by four spaces (top
    // object, then the steps array).
    QVERIFY2(written.contains("\n        {"), written.constData()); // indented

    // An empty rule set still writes a file that reads back as ok and empty.
    QCOMPARE(ReadRules(WriteRules(RuleSet())).rules, RuleSet());
    QVERIFY(ReadRules(WriteRules(RuleSet())).ok());
}

// The example of the format as a user writes it (the README's, which tst_StepDocs holds to every kind and
// key), each kind with its keys.
void tst_RulesFile::fullExample()
{
    // Keys appear in any order, and count is given as an empty text. The last step's "enabled":
    // false must be kept.
    const RulesReading reading = ReadRules(R"json({ "version": 1,
  "steps": [
{ "kind": "operation", "key": "replace-text", "with": "_", "text": "draft", "count": "", "ignoreCase": false },
{ "kind": "replace", "find": "(\\d+)-(\\d+)", "with": "$2-$1", "regex": true, "ignoreCase": false, "all": true, "scope": "stem" },
{ "kind": "case", "to": "lower", "scope": "stem" },
{ "kind": "number", "start": 1, "step": 1, "width": 3, "position": "prefix", "index": 0, "separator": " ", "perFolder": false },
{ "kind": "insert", "text": "x", "at": 0, "fromEnd": false, "scope": "stem" },
{ "kind": "template", "template": "{taken|mtime:yyyy-MM-dd HH.mm.ss} {name}", "replacement": "_" },
{ "kind": "extension", "mode": "set", "to": "jpg" },
{ "kind": "unicode", "form": "nfc", "replacement": "" },
{ "kind": "portable", "replacement": "_", "maxBytes": 255, "enabled": false }
  ] })json");
    QVERIFY2(reading.ok(), qPrintable(reading.error));
    QStringList kinds;
    for (const Step &step : reading.rules.steps)
        kinds << step.kind;
    QCOMPARE(kinds,
        (QStringList{u"operation"_s, u"replace"_s, u"case"_s, u"number"_s, u"insert"_s, u"template"_s, u"extension"_s,
            u"unicode"_s, u"portable"_s}));
    QCOMPARE(reading.rules.steps.at(0).values.value(u"text"_s).toString(), u"draft"_s);
    QVERIFY(!reading.rules.steps.last().enabled);
    // Read, write, read again must give the same rules, checked here on rules a user typed.
    QCOMPARE(ReadRules(WriteRules(reading.rules)).rules, reading.rules);
}

void tst_RulesFile::presetNames_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("acceptable");
    QTest::newRow("plain") << u"Photos 2024"_s << true;
    QTest::newRow("inner dot") << u"a.b"_s << true;
    // é takes 2 bytes in UTF-8, so 100 of them make 200 bytes and are accepted, while one more
    // ASCII letter (201 bytes) is refused. The limit counts encoded bytes, not characters.
    QTest::newRow("200 bytes") << QString(100, QChar(0xe9)) << true;
    QTest::newRow("empty") << QString() << false;
    QTest::newRow("spaces only") << u"   "_s << false;
    QTest::newRow("slash") << u"a/b"_s << false;
    QTest::newRow("NUL") << QString(u"a\u0000b"_s) << false;
    QTest::newRow("leading dot") << u".hidden"_s << false;
    QTest::newRow("dot dot") << u".."_s << false;
    QTest::newRow("201 bytes") << QString(100, QChar(0xe9)) + u"a"_s << false;
    // A lone surrogate has no UTF-8 form, so it cannot become a file name.
    QTest::newRow("lone surrogate") << u"a"_s + QChar(0xd800) << false;
}

void tst_RulesFile::presetNames()
{
    QFETCH(QString, name);
    QFETCH(bool, acceptable);
    // PresetNameProblem and SavePreset must agree. A refused name writes no file, so the list
    // stays empty.
    QCOMPARE(PresetNameProblem(name).isEmpty(), acceptable);
    const QString saved = SavePreset(name, TwoSteps(), false);
    QCOMPARE(saved.isEmpty(), acceptable);
    QCOMPARE(PresetNames(), acceptable ? QStringList{name} : QStringList());
    if (acceptable)
        QCOMPARE(FindPreset(name)->reading.rules, TwoSteps());
}

void tst_RulesFile::saveListAndFind()
{
    // Before any save the folder does not exist, and listing gives an empty list rather than an
    // error.
    QCOMPARE(ListPresets().size(), 0); // no folder yet
    RuleSet one;
    one.steps << MakeStep(u"insert"_s, {{u"text"_s, u"1"_s}});
    QCOMPARE(SavePreset(u"photos"_s, one, false), QString());
    QCOMPARE(SavePreset(u"Archive"_s, TwoSteps(), false), QString());
    QCOMPARE(SavePreset(u"beta"_s, RuleSet(), false), QString());

    // The preset folder sits under XDG_CONFIG_HOME, two levels down; the tests then expect all
    // three levels to be created by the first save.
    QCOMPARE(PresetFolder(), m_config->path() + u"/config/velmora/rules"_s);
    // Made for this user alone.
    QCOMPARE(ModeOf(m_config->path() + u"/config"_s), mode_t(0700));
    QCOMPARE(ModeOf(m_config->path() + u"/config/velmora"_s), mode_t(0700));
    QCOMPARE(ModeOf(PresetFolder()), mode_t(0700));
    // Each preset is stored as its exact name plus ".json".
    QCOMPARE(TestFiles::names(PresetFolder()), (QStringList{u"Archive.json"_s, u"beta.json"_s, u"photos.json"_s}));

    const QList<Preset> presets = ListPresets();
    QCOMPARE(PresetNames(), (QStringList{u"Archive"_s, u"beta"_s, u"photos"_s}));
    QCOMPARE(presets.at(0).reading.rules, TwoSteps());
    QCOMPARE(presets.at(0).path, PresetFolder() + u"/Archive.json"_s);
    QCOMPARE(presets.at(1).reading.rules, RuleSet());
    QCOMPARE(presets.at(2).reading.rules, one);
    QVERIFY(presets.at(2).reading.ok());

    QCOMPARE(FindPreset(u"photos"_s)->reading.rules, one);
    // Lookup is case-sensitive, and a name containing path parts is not resolved, even one that
    // would lead back to an existing file.
    QVERIFY(!FindPreset(u"Photos"_s));
    QVERIFY(!FindPreset(u"nothing"_s));
    QVERIFY(!FindPreset(u"../rules/photos"_s));

    QCOMPARE(DeletePreset(u"beta"_s), QString());
    QCOMPARE(PresetNames(), (QStringList{u"Archive"_s, u"photos"_s}));
    // A second delete of the same name fails with "no preset" instead of passing silently.
    QVERIFY(DeletePreset(u"beta"_s).contains(u"no preset"_s));
}

void tst_RulesFile::saveReplacesOnlyWhenAsked()
{
    QCOMPARE(SavePreset(u"a"_s, TwoSteps(), false), QString());
    const QString path = PresetFolder() + u"/a.json"_s;
    const QByteArray before = TestFiles::read(path);
    // The inode is kept so that a refused save which rewrote the file with the same bytes, or
    // replaced it by renaming, would still be detected.
    const auto stat = TestFiles::statOf(path);

    const QString refused = SavePreset(u"a"_s, RuleSet(), false);
    QVERIFY2(refused.contains(u"exists"_s), qPrintable(refused));
    QCOMPARE(TestFiles::read(path), before);
    QCOMPARE(TestFiles::statOf(path).st_ino, stat.st_ino);
    // No temporary file is left behind.
    QCOMPARE(QDir(PresetFolder()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
        QStringList{u"a.json"_s});

    // With the last argument true, the existing preset is replaced, and again no second file is
    // left in the folder.
    QCOMPARE(SavePreset(u"a"_s, RuleSet(), true), QString());
    QCOMPARE(FindPreset(u"a"_s)->reading.rules, RuleSet());
    QCOMPARE(QDir(PresetFolder()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
        QStringList{u"a.json"_s});
}

void tst_RulesFile::renameNeverReplaces()
{
    RuleSet other;
    other.steps << MakeStep(u"insert"_s, {{u"text"_s, u"b"_s}});
    QCOMPARE(SavePreset(u"a"_s, TwoSteps(), false), QString());
    QCOMPARE(SavePreset(u"b"_s, other, false), QString());

    const QString refused = RenamePreset(u"a"_s, u"b"_s);
    QVERIFY2(refused.contains(u"exists"_s), qPrintable(refused));
    QCOMPARE(FindPreset(u"a"_s)->reading.rules, TwoSteps());
    QCOMPARE(FindPreset(u"b"_s)->reading.rules, other);

    // The new name must pass the same name rules, so a leading dot is refused.
    QVERIFY(!RenamePreset(u"a"_s, u".c"_s).isEmpty());
    QVERIFY(RenamePreset(u"missing"_s, u"c"_s).contains(u"no preset"_s));
    // Renaming a preset to its own name succeeds and changes nothing.
    QCOMPARE(RenamePreset(u"a"_s, u"a"_s), QString());
    QCOMPARE(RenamePreset(u"a"_s, u"c"_s), QString());
    QCOMPARE(PresetNames(), (QStringList{u"b"_s, u"c"_s}));
    QCOMPARE(FindPreset(u"c"_s)->reading.rules, TwoSteps());
}

// A file that does not read is listed with why, and neither listing nor saving others touches it.
void tst_RulesFile::damagedPresetsListed()
{
    const QString folder = PresetFolder();
    // Neither file reads: one is cut off after an opening bracket, the other has an unknown
    // version. notes.txt lacks the ".json" ending, so it is never listed.
    const QByteArray garbage("{\"version\": 1, \"steps\": [\x01");
    const QByteArray newer(R"({"version": 2, "steps": [{"kind": "rotate"}]})");
    TestFiles::write(folder + u"/broken.json"_s, garbage);
    TestFiles::write(folder + u"/Newer.json"_s, newer);
    TestFiles::write(folder + u"/notes.txt"_s, "not a preset");
    const auto before = TestFiles::snapshot(folder);

    QCOMPARE(SavePreset(u"good"_s, TwoSteps(), false), QString());
    const QList<Preset> presets = ListPresets();
    // Damaged files still appear, sorted with the good one regardless of case.
    QCOMPARE(PresetNames(), (QStringList{u"broken"_s, u"good"_s, u"Newer"_s}));
    QVERIFY2(presets.at(0).reading.error.contains(u"not JSON"_s), qPrintable(presets.at(0).reading.error));
    QVERIFY(presets.at(1).reading.ok());
    QVERIFY2(presets.at(2).reading.error.contains(u"unknown version 2"_s), qPrintable(presets.at(2).reading.error));
    QCOMPARE(FindPreset(u"Newer"_s)->reading.error, presets.at(2).reading.error);

    // A name whose file does not read still counts as taken, for saving and for renaming onto it.
    QVERIFY(SavePreset(u"broken"_s, TwoSteps(), false).contains(u"exists"_s));
    QVERIFY(RenamePreset(u"good"_s, u"Newer"_s).contains(u"exists"_s));
    QCOMPARE(TestFiles::read(folder + u"/broken.json"_s), garbage);
    QCOMPARE(TestFiles::read(folder + u"/Newer.json"_s), newer);
    // Apart from the new good.json, the folder must be unchanged: no damaged file rewritten and no
    // temporary file left behind.
    auto after = TestFiles::snapshot(folder);
    after.remove(u"good.json"_s);
    QCOMPARE(after, before);
}

// Every preset the list shows is one that can be found, renamed and deleted by its name: files whose name
// is no preset's name (another case of ".json", only spaces, too long) are not presets.
void tst_RulesFile::listedPresetsCanBeFound()
{
    const QString folder = PresetFolder();
    const QByteArray rules = WriteRules(TwoSteps());
    TestFiles::write(folder + u"/Upper.JSON"_s, rules);
    TestFiles::write(folder + u"/mixed.Json"_s, rules);
    // A name of only spaces fails the name rules, and 201 x's exceed the 200-byte limit, so
    // neither is listed even though both end in ".json".
    TestFiles::write(folder + u"/  .json"_s, rules);
    TestFiles::write(folder + u"/"_s + QString(201, u'x') + u".json"_s, rules);
    TestFiles::write(folder + u"/kept.json"_s, rules);
    const auto before = TestFiles::snapshot(folder);

    QCOMPARE(PresetNames(), QStringList{u"kept"_s});
    for (const Preset &preset : ListPresets()) {
        const std::optional<Preset> found = FindPreset(preset.name);
        QVERIFY2(found, qPrintable(preset.name));
        QCOMPARE(found->path, preset.path);
    }
    // Listing and finding leave the unlisted files in place.
    QCOMPARE(TestFiles::snapshot(folder), before);
}

void tst_RulesFile::lastRules()
{
    // With no file yet, the last rules are an empty set.
    QCOMPARE(LastRules(), RuleSet());
    KeepLastRules(TwoSteps());
    // The last rules are kept beside the preset folder, not inside it.
    const QString path = m_config->path() + u"/config/velmora/last-rules.json"_s;
    QVERIFY(QFileInfo::exists(path));
    QCOMPARE(LastRules(), TwoSteps());
    KeepLastRules(RuleSet());
    QCOMPARE(LastRules(), RuleSet());
    KeepLastRules(TwoSteps());

    // An "at" of -5 is below the minimum, so the whole file is ignored and LastRules returns an
    // empty set instead of an error.
    TestFiles::write(path, "{\"version\": 1, \"steps\": [{\"kind\": \"insert\", \"at\": -5}]}");
    QCOMPARE(LastRules(), RuleSet());
    // Bytes that are not JSON are ignored the same way.
    TestFiles::write(path, "\xff\xfe");
    QCOMPARE(LastRules(), RuleSet());
    // Keeping new rules overwrites the damaged file, and the new rules read back.
    KeepLastRules(TwoSteps());
    QCOMPARE(LastRules(), TwoSteps());
    // The last rules are no preset.
    QCOMPARE(PresetNames(), QStringList());
}

// Runs the tests with no GUI application. The moc include is needed because the Q_OBJECT class is
// declared in this .cpp file.
QTEST_GUILESS_MAIN(tst_RulesFile)
#include "tst_RulesFile.moc"
