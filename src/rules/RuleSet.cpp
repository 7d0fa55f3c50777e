/*
 * Describes step kinds and their fields, checks JSON values against them, and compiles a RuleSet
 * into steps that rename one name. CheckField and CheckValues check each field and fill in
 * defaults. The CompiledRules constructor builds a StepFunction for each enabled step through
 * makeChecked, and records failures by the step's index. apply runs the made steps in order on the
 * whole name, its stem or its extension, then checks the result with NameRefusal. names() wraps a
 * copy of the rules in RuleNames, which gives each path its place overall and within its folder
 * through EntryCounter.
 */
#include "rules/RuleSet.h"

#include "platform/PathParts.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QVariant>

#include <cmath>
#include <unordered_map>

namespace Rules {

NameParts SplitName(QStringView name)
{
    return PathParts::ofName(name).splitName();
}

QStringView ParentFolderName(QStringView path)
{
    // The name of the folder that holds path.
    return PathParts(PathParts(path).folderWithoutSlash()).name();
}

const Field *StepKind::field(QStringView key) const
{
    // A linear search; the first field with the key wins, and nullptr means there is none.
    for (const Field &f : fields) {
        if (f.key == key)
            return &f;
    }
    return nullptr;
}

int StepValues::choice(QStringView key) const
{
    const Field *field = m_kind->field(key);
    // -1 when the key has no field or the stored text is not one of its choices.
    return field ? int(field->choices.indexOf(m_values.value(key).toString())) : -1;
}

std::unique_ptr<StepFunction> StepKind::makeChecked(const QJsonObject &values, QString *problem) const
{
    // make only sees values that are checked and complete; make can still fail on its own, with or
    // without a problem.
    const std::optional<StepValues> checked = CheckValues(*this, values, problem);
    if (!checked)
        return nullptr;
    return make(*checked, problem);
}

QString StepKind::line(const QJsonObject &values) const
{
    QJsonObject fitting;
    for (const Field &f : fields) {
        QString problem;
        const QJsonValue value = CheckField(f, values.value(f.key), &problem);
        // A value that does not fit falls back to the field's default, so describe always gets a
        // complete, valid set, even from a damaged step.
        fitting.insert(f.key, problem.isEmpty() ? value : f.defaultValue);
    }
    return describe(StepValues(*this, std::move(fitting)));
}

namespace {

QString Quoted(const QString &text)
{
    return u'"' + text + u'"';
}

// "a", "b" or "c"
QString ChoiceList(const QStringList &choices)
{
    QStringList q;
    for (const QString &c : choices)
        q << Quoted(c);
    // With no choice or one choice there is no "or" to put in.
    if (q.size() <= 1)
        return q.join(QString());
    const QString last = q.takeLast();
    return q.join(QStringLiteral(", ")) + QStringLiteral(" or ") + last;
}

QString IntegerRange(const Field &field)
{
    constexpr qint64 lowest = std::numeric_limits<qint64>::min();
    constexpr qint64 highest = std::numeric_limits<qint64>::max();
    if (field.minimum == lowest && field.maximum == highest)
        return QStringLiteral("a whole number of at most 64 bits");
    if (field.maximum == highest)
        return QStringLiteral("a whole number of at least %1").arg(field.minimum);
    if (field.minimum == lowest)
        return QStringLiteral("a whole number of at most %1").arg(field.maximum);
    return QStringLiteral("a whole number from %1 to %2").arg(field.minimum).arg(field.maximum);
}

} // namespace

// The parser keeps whole numbers that fit as integers; what it keeps as a double is either not whole or
// too big, but a double that is whole and in range (written with an exponent, say) is taken too.
bool WholeNumber(const QJsonValue &value, qint64 *number)
{
    if (!value.isDouble())
        return false;
    const QVariant variant = value.toVariant();
    if (variant.typeId() == QMetaType::LongLong) {
        *number = variant.toLongLong();
        return true;
    }
    const double d = value.toDouble();
    // 2^63 is exact as a double; every double below it and at or above -2^63 converts without overflow.
    constexpr double limit = 9223372036854775808.0;
    // For example 1e3 gives 1000; 2.5 fails the trunc test, 1e19 is at or above the limit, and
    // -2^63 itself is taken.
    if (!std::isfinite(d) || std::trunc(d) != d || d >= limit || d < -limit)
        return false;
    *number = static_cast<qint64>(d);
    return true;
}

QString FieldTypeText(const Field &field)
{
    switch (field.type) {
    case Field::Type::Text:
        return QStringLiteral("a text");
    case Field::Type::Flag:
        return QStringLiteral("true or false");
    case Field::Type::Integer:
        return IntegerRange(field);
    case Field::Type::Choice:
        return ChoiceList(field.choices);
    }
    return QString();
}

QJsonValue CheckField(const Field &field, const QJsonValue &value, QString *problem)
{
    // A missing key takes the default, and the default itself is not checked.
    if (value.isUndefined())
        return field.defaultValue;
    bool fits = false;
    QJsonValue kept = value;
    switch (field.type) {
    case Field::Type::Text:
        fits = value.isString();
        break;
    case Field::Type::Flag:
        fits = value.isBool();
        break;
    case Field::Type::Integer: {
        qint64 n = 0;
        fits = WholeNumber(value, &n) && n >= field.minimum && n <= field.maximum;
        if (fits)
            kept = QJsonValue(n);
        break;
    }
    case Field::Type::Choice:
        fits = value.isString() && field.choices.contains(value.toString());
        break;
    }
    // *problem is only written on failure, so it must be empty on entry: CheckValues reads a
    // non-empty one as a failure.
    if (!fits)
        *problem = Quoted(field.key) + QStringLiteral(" must be ") + FieldTypeText(field);
    return kept;
}

std::optional<StepValues> CheckValues(const StepKind &kind, const QJsonObject &values, QString *problem)
{
    QJsonObject checked;
    for (const Field &field : kind.fields) {
        // Stops at the first field that fails; keys that no field names are dropped from the
        // result.
        const QJsonValue value = CheckField(field, values.value(field.key), problem);
        if (!problem->isEmpty())
            return std::nullopt;
        checked.insert(field.key, value);
    }
    return StepValues(kind, std::move(checked));
}

const StepKind *FindStepKind(const QString &kind)
{
    for (const StepKind &k : StepKinds()) {
        if (k.kind == kind)
            return &k;
    }
    return nullptr;
}

// The step takes the kind's default scope and every field's default.
Step NewStep(const StepKind &kind)
{
    Step step;
    step.kind = kind.kind;
    step.scope = kind.defaultScope;
    for (const Field &f : kind.fields)
        step.values.insert(f.key, f.defaultValue);
    return step;
}

QString ScopeKey(Scope scope)
{
    switch (scope) {
    case Scope::Stem:
        return QStringLiteral("stem");
    case Scope::Extension:
        return QStringLiteral("extension");
    case Scope::Name:
        return QStringLiteral("name");
    }
    return QString();
}

std::optional<Scope> FindScope(QStringView key)
{
    // The inverse of ScopeKey; only the exact lower-case words match.
    for (Scope scope : {Scope::Stem, Scope::Extension, Scope::Name}) {
        if (key == ScopeKey(scope))
            return scope;
    }
    return std::nullopt;
}

namespace {

QString DefaultText(const Field &field)
{
    switch (field.type) {
    case Field::Type::Text: {
        // JSON's quoting: a default with a quote, a backslash or a control character stays one field.
        const QJsonDocument document(QJsonArray{field.defaultValue});
        const QByteArray json = document.toJson(QJsonDocument::Compact);
        return QString::fromUtf8(json.sliced(1, json.size() - 2));
    }
    case Field::Type::Flag:
        return field.defaultValue.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case Field::Type::Integer:
        return QString::number(field.defaultValue.toInteger());
    case Field::Type::Choice:
        return field.defaultValue.toString();
    }
    return QString();
}

QString TypeWord(const Field &field)
{
    switch (field.type) {
    case Field::Type::Text:
        return QStringLiteral("text");
    case Field::Type::Flag:
        return QStringLiteral("flag");
    case Field::Type::Integer: {
        // An end the field leaves open (any whole number the file can hold) is not written.
        const bool low = field.minimum != std::numeric_limits<qint64>::min();
        const bool high = field.maximum != std::numeric_limits<qint64>::max();
        if (!low && !high)
            return QStringLiteral("integer");
        // For example, minimum 0 and maximum 255 give "integer 0..255", and minimum 1 with no top
        // gives "integer 1..".
        return QStringLiteral("integer ") + (low ? QString::number(field.minimum) : QString()) + QStringLiteral("..")
            + (high ? QString::number(field.maximum) : QString());
    }
    case Field::Type::Choice:
        return QStringLiteral("choice ") + field.choices.join(u'|');
    }
    return QString();
}

} // namespace

QStringList StepListing()
{
    QStringList lines;
    for (const StepKind &kind : StepKinds()) {
        // Scope is not a Field, so a scoped kind gets its own line for it.
        if (kind.scoped)
            lines << kind.kind + QStringLiteral("\tscope\tchoice stem|extension|name\t") + ScopeKey(kind.defaultScope);
        for (const Field &field : kind.fields)
            lines << kind.kind + u'\t' + field.key + u'\t' + TypeWord(field) + u'\t' + DefaultText(field);
    }
    return lines;
}

CompiledRules::CompiledRules(const RuleSet &rules)
{
    // i counts disabled steps too, so a problem's index is the step's place in the whole list.
    for (int i = 0; i < rules.steps.size(); ++i) {
        const Step &step = rules.steps.at(i);
        if (!step.enabled)
            continue;
        const StepKind *kind = FindStepKind(step.kind);
        if (!kind) {
            m_problems.append(Problem{i, QStringLiteral("unknown kind of step \"%1\"").arg(step.kind)});
            continue;
        }
        QString problem;
        std::unique_ptr<StepFunction> made = kind->makeChecked(step.values, &problem);
        if (!made) {
            // make can fail without saying why.
            m_problems.append(Problem{i, problem.isEmpty() ? QStringLiteral("cannot be used") : problem});
            continue;
        }
        if (const std::optional<FileData::Parts> parts = made->fileData())
            m_fileData = m_fileData.value_or(0) | *parts;
        const bool readsWholeName = made->readsWholeName();
        m_steps.append(Made{std::shared_ptr<const StepFunction>(std::move(made)),
            kind->scoped ? step.scope : Scope::Name, readsWholeName});
    }
}

QString CompiledRules::problemText() const
{
    QStringList lines;
    // Indexes count from 0, so a problem at index 1 reads "Step 2: ...".
    for (const Problem &p : m_problems)
        lines << QStringLiteral("Step %1: %2").arg(p.step + 1).arg(p.text);
    return lines.join(u'\n');
}

namespace {

// The checks every new name passes, whatever its steps did; empty when it passes.
QString NameRefusal(QStringView name)
{
    const qsizetype n = name.size();
    const QChar *chars = name.data();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = chars[i];
        if (c == u'/')
            return QStringLiteral("the new name holds \"/\"");
        if (c.isNull())
            return QStringLiteral("the new name holds a NUL character");
        // A valid surrogate pair is passed over as one character; any other surrogate is alone and
        // refused.
        if (c.isHighSurrogate() && i + 1 < n && chars[i + 1].isLowSurrogate()) {
            ++i;
            continue;
        }
        if (c.isSurrogate())
            return QStringLiteral("the new name is not valid Unicode (a lone surrogate)");
    }
    return QString();
}

} // namespace

NewName CompiledRules::apply(QStringView name, const StepContext &entry) const
{
    NewName result;
    QString current = name.toString();
    QString text;
    StepContext context = entry;
    for (const Made &made : m_steps) {
        QString refusal;
        // A copy of the name as it stands, for the steps that read it: `current` changes in place below.
        QString whole;
        // Steps that read the whole name see, in context.name, a copy taken before the step runs.
        if (made.readsWholeName) {
            whole = current;
            context.name = whole;
        }
        switch (made.scope) {
        case Scope::Name:
            if (!made.function->apply(current, context, &refusal)) {
                result.refusal = refusal;
                return result;
            }
            break;
        case Scope::Stem: {
            // The extension is put aside and the name cut to its stem in place: no copy of the stem.
            const NameParts parts = SplitName(current);
            const qsizetype stem = parts.stem.size();
            // text is reused across steps; resize(0) keeps its buffer.
            text.resize(0);
            text.append(parts.extension);
            current.truncate(stem);
            if (!made.function->apply(current, context, &refusal)) {
                result.refusal = refusal;
                return result;
            }
            if (parts.hasExtension)
                current.append(u'.').append(text);
            break;
        }
        case Scope::Extension: {
            const NameParts parts = SplitName(current);
            text = parts.extension.toString();
            if (!made.function->apply(text, context, &refusal)) {
                result.refusal = refusal;
                return result;
            }
            // An empty extension takes its dot with it; a name without one gains it.
            current = text.isEmpty() ? parts.stem.toString() : parts.stem.toString().append(u'.').append(text);
            break;
        }
        }
    }
    // The checks run once, on the final name; the name is returned even when it is refused.
    result.refusal = NameRefusal(current);
    result.name = std::move(current);
    return result;
}

namespace {

// Counts the entries of a list in order: each one's place in the list and among its own folder's entries.
class EntryCounter {
public:
    StepContext next(const QString &path, QStringView folder)
    {
        // A folder's entries mostly come together: the last one is checked without a look-up.
        if (!m_lastCount || folder != m_lastFolder) {
            // A new folder is looked up and starts at zero the first time it is seen; a folder
            // seen again continues its own count.
            m_lastFolder = folder.toString();
            m_lastCount = &m_perFolder[m_lastFolder];
        }
        // Paths a/1, a/2, b/1 get places 0, 1, 2 and folder counts 0, 1, 0.
        return StepContext{m_index++, (*m_lastCount)++, path, QStringView()};
    }

private:
    qint64 m_index = 0;
    std::unordered_map<QString, qint64> m_perFolder; // entries seen in each folder; a count stays where it is
    QString m_lastFolder;
    qint64 *m_lastCount = nullptr;
};

class RuleNames final : public NameSource {
public:
    explicit RuleNames(CompiledRules rules) : m_rules(std::move(rules)) { }

    NewName next(int position, const QString &path) override
    {
        // Places come from the order of the calls, so each path must come once, in list order.
        Q_UNUSED(position);
        const PathParts parts(path);
        return m_rules.apply(parts.name(), m_counter.next(path, parts.folder()));
    }

private:
    CompiledRules m_rules;
    EntryCounter m_counter;
};

} // namespace

std::unique_ptr<NameSource> CompiledRules::names() const
{
    // Each source gets its own copy of the rules and a fresh count.
    return std::make_unique<RuleNames>(*this);
}

bool ReadFileData(
    const CompiledRules &rules, const QStringList &paths, const std::function<bool(qsizetype done)> &proceed)
{
    // A status alone is read with each name: nothing to read ahead.
    const std::optional<FileData::Parts> parts = rules.fileData();
    // Only photo and audio parts are read ahead; for anything else this returns true without
    // reading.
    if (!parts || !(*parts & (FileData::PhotoPart | FileData::AudioPart)))
        return true;
    return FileData::Cache::shared().readAll(paths, *parts, proceed);
}

} // namespace Rules
