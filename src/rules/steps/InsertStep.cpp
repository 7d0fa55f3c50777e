#include "rules/steps/Steps.h"

namespace Rules::Steps {

namespace {

// The index of the UTF-16 unit where the code point `points` from the start begins, or the text's end.
qsizetype UnitOfPoint(const QString &text, qint64 points)
{
    qsizetype unit = 0;
    const qsizetype n = text.size();
    for (; unit < n && points > 0; --points) {
        const bool pair = text.at(unit).isHighSurrogate() && unit + 1 < n && text.at(unit + 1).isLowSurrogate();
        unit += pair ? 2 : 1;
    }
    return unit;
}

qint64 PointCount(const QString &text)
{
    qint64 count = 0;
    const qsizetype n = text.size();
    for (qsizetype unit = 0; unit < n; ++count) {
        const bool pair = text.at(unit).isHighSurrogate() && unit + 1 < n && text.at(unit + 1).isLowSurrogate();
        unit += pair ? 2 : 1;
    }
    return count;
}

// A text at a character position (counted in code points, so a pair of surrogates is never split),
// from the start or from the end; a position past the other end puts it there.
class InsertFunction final : public StepFunction {
public:
    InsertFunction(QString text, qint64 at, bool fromEnd) : m_text(std::move(text)), m_at(at), m_fromEnd(fromEnd) { }

    bool apply(QString &text, const StepContext &, QString *) const override
    {
        if (m_text.isEmpty())
            return true;
        qint64 at = m_at;
        if (m_fromEnd)
            at = std::max<qint64>(PointCount(text) - m_at, 0);
        text.insert(UnitOfPoint(text, at), m_text);
        return true;
    }

private:
    QString m_text;
    qint64 m_at;
    bool m_fromEnd;
};

} // namespace

StepKind Insert()
{
    StepKind kind{.kind = QStringLiteral("insert"), .title = QStringLiteral("Insert")};
    kind.fields = {
        Field::text(QStringLiteral("text"), QStringLiteral("&Text:")),
        Field::integer(QStringLiteral("at"), QStringLiteral("&At character:"), 0, 0),
        Field::flag(QStringLiteral("fromEnd"), QStringLiteral("&Count from the end"), false),
    };
    kind.make = [](const StepValues &values, QString *) -> std::unique_ptr<StepFunction> {
        return std::make_unique<InsertFunction>(values.text(u"text"), values.integer(u"at"), values.flag(u"fromEnd"));
    };
    kind.describe = [](const StepValues &values) {
        return QStringLiteral("Insert \"%1\" at %2 from the %3")
            .arg(values.text(u"text"))
            .arg(values.integer(u"at"))
            .arg(values.flag(u"fromEnd") ? QStringLiteral("end") : QStringLiteral("start"));
    };
    return kind;
}

} // namespace Rules::Steps
