#include "rules/steps/Steps.h"

#include <QtNumeric>

namespace Rules::Steps {

namespace {

enum class Position { Prefix, Suffix, Index };

const QStringList &PositionKeys()
{
    static const QStringList keys{QStringLiteral("prefix"), QStringLiteral("suffix"), QStringLiteral("index")};
    return keys;
}
const QStringList &PositionTexts()
{
    static const QStringList texts{QStringLiteral("before the name"),
        QStringLiteral("after the name, before the extension"), QStringLiteral("at a character position")};
    return texts;
}

// The widest a number is padded to: more zeros than any file name can hold.
constexpr qint64 MaxWidth = 255;

// A counter on every name: start, start + step, start + 2 * step, ... in list order or in each folder,
// zero padded to a width. The width counts digits only: a negative number is "-" then its padded digits.
// At a position, the number goes before the character at that place (counted in characters, clamped to
// the name's length) with the separator after it; at the very end of the name the separator goes before
// it, as for a suffix.
class Counter final : public StepFunction {
public:
    Counter(qint64 start, qint64 step, int width, Position position, qint64 index, QString separator, bool perFolder)
        : m_start(start), m_step(step), m_width(width), m_position(position), m_index(index),
          m_separator(std::move(separator)), m_perFolder(perFolder)
    {
    }

    bool apply(QString &text, const StepContext &context, QString *refusal) const override
    {
        const qint64 place = m_perFolder ? context.indexInFolder : context.index;
        qint64 offset;
        qint64 value;
        if (qMulOverflow(m_step, place, &offset) || qAddOverflow(m_start, offset, &value)) {
            *refusal = QStringLiteral("the number is out of range (more than 64 bits)");
            return false;
        }
        // Digits of the magnitude, last first; the magnitude of the lowest qint64 fits a quint64.
        char16_t digits[24];
        int count = 0;
        quint64 magnitude = value < 0 ? quint64(0) - quint64(value) : quint64(value);
        do {
            digits[count++] = char16_t(u'0' + magnitude % 10);
            magnitude /= 10;
        } while (magnitude);
        const qsizetype length = (value < 0 ? 1 : 0) + qMax(count, m_width);

        qsizetype at = 0;
        bool separatorBefore = m_position == Position::Suffix;
        switch (m_position) {
        case Position::Prefix:
            at = 0;
            break;
        case Position::Suffix: {
            const NameParts parts = SplitName(text);
            at = parts.stem.size();
            break;
        }
        case Position::Index:
            at = CodeUnitOffset(text, m_index);
            // At the end of the name the separator goes between the name and the number.
            separatorBefore = at > 0 && at == text.size();
            break;
        }
        QString number;
        number.reserve(length + m_separator.size());
        if (separatorBefore)
            number.append(m_separator);
        if (value < 0)
            number.append(u'-');
        for (int i = count; i < m_width; ++i)
            number.append(u'0');
        while (count)
            number.append(QChar(digits[--count]));
        if (!separatorBefore)
            number.append(m_separator);
        text.insert(at, number);
        return true;
    }

private:
    // Where the code point of that place starts, or the text's end when it has fewer.
    static qsizetype CodeUnitOffset(QStringView text, qint64 codePoints)
    {
        const qsizetype n = text.size();
        qsizetype i = 0;
        for (qint64 k = 0; k < codePoints && i < n; ++k) {
            if (text[i].isHighSurrogate() && i + 1 < n && text[i + 1].isLowSurrogate())
                i += 2;
            else
                ++i;
        }
        return i;
    }

    qint64 m_start;
    qint64 m_step;
    int m_width;
    Position m_position;
    qint64 m_index;
    QString m_separator;
    bool m_perFolder;
};

} // namespace

StepKind Number()
{
    StepKind kind{.kind = QStringLiteral("number"), .title = QStringLiteral("Number")};
    kind.defaultScope = Scope::Name;
    kind.scoped = false;
    constexpr qint64 Lowest = std::numeric_limits<qint64>::min();
    constexpr qint64 Highest = std::numeric_limits<qint64>::max();
    kind.fields = {
        Field::integer(QStringLiteral("start"), QStringLiteral("Start &at:"), 1, Lowest, Highest),
        Field::integer(QStringLiteral("step"), QStringLiteral("S&tep:"), 1, Lowest, Highest),
        Field::integer(QStringLiteral("width"), QStringLiteral("Width (di&gits):"), 0, 0, MaxWidth),
        Field::choice(QStringLiteral("position"), QStringLiteral("Pos&ition:"), PositionKeys(), PositionTexts()),
        Field::integer(QStringLiteral("index"), QStringLiteral("At &character:"), 0, 0, Highest),
        Field::text(QStringLiteral("separator"), QStringLiteral("Sepa&rator:"), QStringLiteral(" ")),
        Field::flag(QStringLiteral("perFolder"), QStringLiteral("Restart in each &folder"), false),
    };
    kind.make = [](const StepValues &values, QString *) -> std::unique_ptr<StepFunction> {
        return std::make_unique<Counter>(values.integer(u"start"), values.integer(u"step"),
            int(values.integer(u"width")), values.choice<Position>(u"position"), values.integer(u"index"),
            values.text(u"separator"), values.flag(u"perFolder"));
    };
    kind.describe = [](const StepValues &values) {
        const qint64 width = values.integer(u"width");
        QString line
            = QStringLiteral("Number from %1 by %2").arg(values.integer(u"start")).arg(values.integer(u"step"));
        if (width > 0)
            line += QStringLiteral(", %1 digits").arg(width);
        switch (values.choice<Position>(u"position")) {
        case Position::Suffix:
            line += QStringLiteral(", after the name");
            break;
        case Position::Index:
            line += QStringLiteral(", at character %1").arg(values.integer(u"index"));
            break;
        case Position::Prefix:
            line += QStringLiteral(", before the name");
            break;
        }
        if (values.flag(u"perFolder"))
            line += QStringLiteral(", in each folder");
        return line;
    };
    return kind;
}

} // namespace Rules::Steps
