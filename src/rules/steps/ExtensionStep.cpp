/*
 * Builds the "extension" step, which sets, lower-cases, upper-cases or removes a name's extension,
 * and its one-line summary. The step's make reads the mode and target text into an
 * ExtensionChange. Its apply splits the name with SplitName and rebuilds it from the stem's
 * length, so the stem is never altered. Both make and describe strip one leading dot from the
 * target, so ".txt" and "txt" act alike.
 */
#include "rules/steps/Steps.h"

namespace Rules::Steps {

namespace {

// Listed in the same order as ModeKeys and ModeTexts, whose entries line up with these values.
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

// The extension as given, without a dot before it.
QString WithoutDot(QString to)
{
    // Only one dot goes: "..txt" becomes ".txt".
    if (to.startsWith(u'.'))
        to.remove(0, 1);
    return to;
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
            // An empty target makes Set act like Remove.
            if (m_to.isEmpty()) {
                if (parts.hasExtension)
                    text.truncate(parts.stem.size());
            } else if (!parts.hasExtension || parts.extension != m_to) {
                // Example: "a.TXT" set to "txt" becomes "a.txt", since the comparison is
                // case-sensitive, and "a" becomes "a.txt".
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
            // When the case already matches, the text is left untouched.
            if (cased != extension) {
                // Stem size plus one keeps the dot: "photo.JPG" in lower case is cut to "photo."
                // and becomes "photo.jpg".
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
        // This step never refuses a name.
        return true;
    }

private:
    Mode m_mode;
    QString m_to; // without a leading dot
};

} // namespace

StepKind Extension()
{
    StepKind kind{.kind = QStringLiteral("extension"), .title = QStringLiteral("Extension")};
    kind.defaultScope = Scope::Extension;
    kind.scoped = false;
    kind.fields = {
        Field::choice(QStringLiteral("mode"), QStringLiteral("&Change:"), ModeKeys(), ModeTexts()),
        Field::text(QStringLiteral("to"), QStringLiteral("&To:")),
    };
    kind.make = [](const StepValues &values, QString *) -> std::unique_ptr<StepFunction> {
        return std::make_unique<ExtensionChange>(values.choice<Mode>(u"mode"), WithoutDot(values.text(u"to")));
    };
    kind.describe = [](const StepValues &values) {
        const Mode mode = values.choice<Mode>(u"mode");
        if (mode == Mode::Lower)
            return QStringLiteral("Extension in lower case");
        if (mode == Mode::Upper)
            return QStringLiteral("Extension in UPPER CASE");
        // An empty target is described as removal, matching what apply does.
        const QString to = WithoutDot(values.text(u"to"));
        if (mode == Mode::Remove || to.isEmpty())
            return QStringLiteral("Remove the extension");
        return QStringLiteral("Set the extension to \"%1\"").arg(to);
    };
    return kind;
}

} // namespace Rules::Steps
