#pragma once

#include "engine/NameSource.h"
#include "filedata/FileData.h"
#include "platform/PathParts.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <limits>
#include <memory>
#include <optional>

// Rename rules: an ordered list of steps, each turning a name into a name, applied in order to the last
// path component of every listed file. A step kind is one file under rules/steps/ and one line in
// StepKinds(); its fields describe it to the rules file, the dialog and the command line alike.
namespace Rules {

// The part of the name a step works on.
enum class Scope {
    Stem, // the name without its extension (and without the dot before it)
    Extension, // the extension alone, without its dot
    Name, // the whole name
};

// A name's stem and extension by the program's one rule (PathParts): the extension is the text after the
// last "." that is not the name's first character: ".bashrc" and "notes" have none, "a.tar.gz" has "gz",
// "a." has an empty one.
using NameParts = PathParts::NameSplit;
NameParts SplitName(QStringView name);
// The name of the folder holding a path ("/a/b/c.jpg" gives "b"); empty for a path in the root folder.
QStringView ParentFolderName(QStringView path);

// What a step may know of the entry besides the text it works on.
struct StepContext {
    qint64 index = 0; // the entry's place in the list, from 0
    qint64 indexInFolder = 0; // its place among the listed entries of its own folder, from 0
    QStringView path; // the entry's path as listed (empty: no file to read data from)
    QStringView name; // the whole name as it stands before the step (set by CompiledRules::apply)
};

// One field of a step kind: its key in the rules file, its label in the dialog and what it holds.
struct Field {
    enum class Type {
        Text, // any string
        Flag, // true or false
        Integer, // a whole number from minimum to maximum
        Choice, // one of `choices`
    };
    QString key;
    QString label; // the dialog's label, with its "&" mnemonic
    Type type = Type::Text;
    QJsonValue defaultValue;
    QStringList choices; // Choice: the values the file holds
    QStringList choiceTexts; // Choice: what the dialog shows for each
    qint64 minimum = std::numeric_limits<qint64>::min(); // Integer
    qint64 maximum = std::numeric_limits<qint64>::max(); // Integer
    QString help; // what the dialog's editor tells when asked (its tooltip); may be empty

    static Field text(QString key, QString label, QString defaultValue = QString())
    {
        return make(std::move(key), std::move(label), Type::Text, std::move(defaultValue));
    }
    static Field flag(QString key, QString label, bool defaultValue)
    {
        return make(std::move(key), std::move(label), Type::Flag, defaultValue);
    }
    static Field integer(QString key, QString label, qint64 defaultValue,
        qint64 minimum = std::numeric_limits<qint64>::min(), qint64 maximum = std::numeric_limits<qint64>::max())
    {
        Field field = make(std::move(key), std::move(label), Type::Integer, defaultValue);
        field.minimum = minimum;
        field.maximum = maximum;
        return field;
    }
    static Field choice(QString key, QString label, QStringList choices, QStringList choiceTexts)
    {
        Field field = make(std::move(key), std::move(label), Type::Choice, choices.value(0));
        field.choices = std::move(choices);
        field.choiceTexts = std::move(choiceTexts);
        return field;
    }
    // The same field with its help text.
    Field withHelp(QString text) const
    {
        Field field = *this;
        field.help = std::move(text);
        return field;
    }

private:
    static Field make(QString key, QString label, Type type, QJsonValue defaultValue)
    {
        Field field;
        field.key = std::move(key);
        field.label = std::move(label);
        field.type = type;
        field.defaultValue = std::move(defaultValue);
        return field;
    }
};

// A step made ready to apply.
class StepFunction {
public:
    virtual ~StepFunction() = default;
    // Turns the text of the step's scope into its new text, in place. False, with why in *refusal, when
    // the step can give this entry no name (a number out of range, an expression the library gave up on).
    // Must accept every text: empty, lone surrogates, very long.
    virtual bool apply(QString &text, const StepContext &context, QString *refusal) const = 0;
    // The parts of the file's own data the step reads (FileData::Cache), or none when it reads no file.
    virtual std::optional<FileData::Parts> fileData() const { return std::nullopt; }
    // The step reads StepContext::name (it costs a copy of the name before the step).
    virtual bool readsWholeName() const { return false; }
};

struct StepKind;

// The values of one step, every field present, of its type and in its range (CheckValues made them so):
// a kind's make() and describe() read them without checking again.
class StepValues {
public:
    StepValues(const StepKind &kind, QJsonObject values) : m_kind(&kind), m_values(std::move(values)) { }

    QString text(QStringView key) const { return m_values.value(key).toString(); }
    bool flag(QStringView key) const { return m_values.value(key).toBool(); }
    qint64 integer(QStringView key) const { return m_values.value(key).toInteger(); }
    // A choice field: the place of its value among the field's choices.
    int choice(QStringView key) const;
    template <typename Enum> Enum choice(QStringView key) const { return Enum(choice(key)); }
    const QJsonObject &json() const { return m_values; }

private:
    const StepKind *m_kind;
    QJsonObject m_values;
};

struct StepKind {
    QString kind = {}; // the rules file's "kind"
    QString title = {}; // the dialog's name for it: "Replace"
    QList<Field> fields = {}; // every key besides "kind", "enabled" and "scope"
    Scope defaultScope = Scope::Stem;
    bool scoped = true; // false: works on the whole name whatever "scope" says (its function sees the name)
    // The step made ready from its values. A value it cannot work with (an expression that does not
    // compile) gives null and says why in *problem.
    std::function<std::unique_ptr<StepFunction>(const StepValues &values, QString *problem)> make = {};
    // A line for the list of steps: `Replace "draft" with "_"`.
    std::function<QString(const StepValues &values)> describe = {};

    const Field *field(QStringView key) const;
    // The step made from values as a file or the dialog holds them: checked first (a problem names the key).
    std::unique_ptr<StepFunction> makeChecked(const QJsonObject &values, QString *problem) const;
    // The line of the list of steps for values as the dialog holds them (a value that does not fit its field
    // counts as the field's default).
    QString line(const QJsonObject &values) const;
};

// The value of one field as given (undefined: absent), checked: the value to keep, or its default when
// absent; a wrong type or value leaves why in *problem: "\"width\" must be a whole number from 0 to 255".
QJsonValue CheckField(const Field &field, const QJsonValue &value, QString *problem);
// Every field of the kind checked (absent ones take their defaults); none, with the first problem, when a
// value does not fit its field. Keys the kind does not know are left out.
std::optional<StepValues> CheckValues(const StepKind &kind, const QJsonObject &values, QString *problem);
// The whole number a JSON number stands for, when it is one that fits in 64 bits.
bool WholeNumber(const QJsonValue &value, qint64 *number);
// What a field takes, in words: "a whole number from 0 to 255", "\"lower\", \"upper\" or \"title\"".
QString FieldTypeText(const Field &field);

// Every step kind, in the order the dialog offers them.
const QList<StepKind> &StepKinds();
const StepKind *FindStepKind(const QString &kind);

// A step as it is stored and edited.
struct Step {
    QString kind;
    bool enabled = true;
    Scope scope = Scope::Stem;
    QJsonObject values; // a value for every field of its kind

    friend bool operator==(const Step &, const Step &) = default;
};

// A new step of a kind, every field at its default.
Step NewStep(const StepKind &kind);

struct RuleSet {
    QList<Step> steps;

    friend bool operator==(const RuleSet &, const RuleSet &) = default;
};

QString ScopeKey(Scope scope); // "stem", "extension", "name"
std::optional<Scope> FindScope(QStringView key);

// The lines of --list-steps: for every kind, in the dialog's order, its scope (when it has one) and each
// field, one a line: kind, key, type and default, separated by tabs. The type is "text", "flag",
// "integer MIN..MAX" or "choice A|B|C" ("choice stem|extension|name" for the scope); a text's default is
// written in double quotes (JSON), any other as it is.
QStringList StepListing();

// A rule set made ready to apply: every switched-on step made by its kind. Cheap to copy (the steps are
// shared) and safe to use from several threads at once.
class CompiledRules {
public:
    CompiledRules() = default;
    explicit CompiledRules(const RuleSet &rules);

    // True when every switched-on step could be made: only then may anything be renamed.
    bool valid() const { return m_problems.isEmpty(); }
    // For each step with a problem: its place (from 0) in the rule set and the problem in words.
    struct Problem {
        int step;
        QString text;
    };
    const QList<Problem> &problems() const { return m_problems; }
    // "Step 2 (Replace): missing closing parenthesis at offset 4", one line per problem.
    QString problemText() const;

    // The new name of one name: every switched-on step in order, each on its scope, then the checks
    // every new name passes (no "/", no NUL, no lone surrogate).
    NewName apply(QStringView name, const StepContext &context) const;

    // A fresh source of names for one plan or run: the steps applied to each entry's last path component,
    // counting entries across the list and in each folder.
    std::unique_ptr<NameSource> names() const;

    // The parts of the files' own data the steps read, or none when no step reads a file.
    std::optional<FileData::Parts> fileData() const { return m_fileData; }
    // The steps read more than the files' status (a photo's or a song's data): worth reading ahead.
    bool readsAhead() const { return m_fileData.value_or(FileData::StatusPart) != FileData::StatusPart; }

private:
    struct Made {
        std::shared_ptr<const StepFunction> function;
        Scope scope;
        bool readsWholeName = false;
    };
    QList<Made> m_steps;
    QList<Problem> m_problems;
    std::optional<FileData::Parts> m_fileData;
};

// Reads the files' data the rules need into FileData::Cache::shared(), on all cores, ahead of a plan: the
// steps then find every file's data there. `proceed` is called now and then with how many paths are done
// (false stops the reading). True when nothing was needed or every path was read.
bool ReadFileData(
    const CompiledRules &rules, const QStringList &paths, const std::function<bool(qsizetype done)> &proceed = {});

} // namespace Rules
