#include "rules/RuleSet.h"

#include "platform/PathParts.h"

#include <QHash>

#include <unordered_map>

namespace Rules {

NameParts SplitName(QStringView name)
{
    const PathParts parts = PathParts::ofName(name);
    return NameParts{parts.stem(), parts.extension(), parts.hasExtension()};
}

QStringView ParentFolderName(QStringView path)
{
    return PathParts(PathParts(path).folderWithoutSlash()).name();
}

const Field *StepKind::field(const QString &key) const
{
    for (const Field &f : fields) {
        if (f.key == key)
            return &f;
    }
    return nullptr;
}

const StepKind *FindStepKind(const QString &kind)
{
    for (const StepKind &k : StepKinds()) {
        if (k.kind == kind)
            return &k;
    }
    return nullptr;
}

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

CompiledRules::CompiledRules(const RuleSet &rules)
{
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
        std::unique_ptr<StepFunction> made = kind->make(step.values, &problem);
        if (!made) {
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
    result.refusal = NameRefusal(current);
    result.name = std::move(current);
    return result;
}

namespace {

// Counts the entries of a list in order: each one's place in the list and among its own folder's entries.
class EntryCounter {
public:
    StepContext next(const QString &path, qsizetype slash)
    {
        const QStringView folder = QStringView(path).left(slash + 1);
        // A folder's entries mostly come together: the last one is checked without a look-up.
        if (!m_lastCount || folder != m_lastFolder) {
            m_lastFolder = folder.toString();
            m_lastCount = &m_perFolder[m_lastFolder];
        }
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
        Q_UNUSED(position);
        const qsizetype slash = path.lastIndexOf(u'/');
        return m_rules.apply(QStringView(path).sliced(slash + 1), m_counter.next(path, slash));
    }

private:
    CompiledRules m_rules;
    EntryCounter m_counter;
};

} // namespace

std::unique_ptr<NameSource> CompiledRules::names() const
{
    return std::make_unique<RuleNames>(*this);
}

bool ReadFileData(
    const CompiledRules &rules, const QStringList &paths, const std::function<bool(qsizetype done)> &proceed)
{
    // A status alone is read with each name: nothing to read ahead.
    const std::optional<FileData::Parts> parts = rules.fileData();
    if (!parts || !(*parts & (FileData::PhotoPart | FileData::AudioPart)))
        return true;
    return FileData::Cache::shared().readAll(paths, *parts, proceed);
}

} // namespace Rules
