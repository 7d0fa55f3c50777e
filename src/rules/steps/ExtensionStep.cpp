#include "rules/steps/Steps.h"

namespace Rules::Steps {

namespace {

enum class Mode { Set, Lower, Upper, Remove };

const QStringList &ModeKeys()
{
    static const QStringList keys{
        QStringLiteral("set"), QStringLiteral("lower"), QStringLiteral("upper"), QStringLiteral("remove")};
    return keys;
}
const QStringList &ModeTexts()
{
    static const QStringList texts{
        QStringLiteral("set to"), QStringLiteral("lower case"), QStringLiteral("UPPER CASE"), QStringLiteral("remove")};
    return texts;
}

// Works on the whole name, so that it can give a name without an extension one and take a dot away.
class ExtensionChange final : public StepFunction {
public:
    ExtensionChange(Mode mode, QString to) : m_mode(mode), m_to(std::move(to)) { }

    bool apply(QString &text, const StepContext &, QString *) const override
    {
        const NameParts parts = SplitName(text);
        switch (m_mode) {
        case Mode::Set:
            if (m_to.isEmpty()) {
                if (parts.hasExtension)
                    text.truncate(parts.stem.size());
            } else if (!parts.hasExtension || parts.extension != m_to) {
                text.truncate(parts.stem.size());
                text.append(u'.').append(m_to);
            }
            break;
        case Mode::Lower:
        case Mode::Upper: {
            if (parts.extension.isEmpty())
                break;
            const QString extension = parts.extension.toString();
            // Without the user's locale: an extension names a file type, and the Turkish dotless i would
            // make "GIF" a "gıf" that no program knows.
            const QString cased = m_mode == Mode::Lower ? extension.toLower() : extension.toUpper();
            if (cased != extension) {
                text.truncate(parts.stem.size() + 1);
                text.append(cased);
            }
            break;
        }
        case Mode::Remove:
            if (parts.hasExtension)
                text.truncate(parts.stem.size());
            break;
        }
        return true;
    }

private:
    Mode m_mode;
    QString m_to; // without a leading dot
};

} // namespace

StepKind Extension()
{
    StepKind kind;
    kind.kind = QStringLiteral("extension");
    kind.title = QStringLiteral("Extension");
    kind.defaultScope = Scope::Extension;
    kind.scoped = false;
    kind.fields = {
        Field::choice(QStringLiteral("mode"), QStringLiteral("&Change:"), ModeKeys(), ModeTexts()),
        Field::text(QStringLiteral("to"), QStringLiteral("&To:")),
    };
    kind.make = [](const QJsonObject &values, QString *problem) -> std::unique_ptr<StepFunction> {
        const QString key = values.value(QLatin1String("mode")).toString(ModeKeys().first());
        const qsizetype mode = ModeKeys().indexOf(key);
        if (mode < 0) {
            *problem = QStringLiteral("\"mode\" must be one of %1, not \"%2\"")
                           .arg(ModeKeys().join(QStringLiteral(", ")), key);
            return nullptr;
        }
        QString to = values.value(QLatin1String("to")).toString();
        if (to.startsWith(u'.'))
            to.remove(0, 1);
        return std::make_unique<ExtensionChange>(Mode(mode), std::move(to));
    };
    kind.describe = [](const QJsonObject &values) {
        const QString mode = values.value(QLatin1String("mode")).toString();
        if (mode == QLatin1String("lower"))
            return QStringLiteral("Extension in lower case");
        if (mode == QLatin1String("upper"))
            return QStringLiteral("Extension in UPPER CASE");
        QString to = values.value(QLatin1String("to")).toString();
        if (to.startsWith(u'.'))
            to.remove(0, 1);
        if (mode == QLatin1String("remove") || to.isEmpty())
            return QStringLiteral("Remove the extension");
        return QStringLiteral("Set the extension to \"%1\"").arg(to);
    };
    return kind;
}

} // namespace Rules::Steps
