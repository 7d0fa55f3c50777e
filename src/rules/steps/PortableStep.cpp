#include "rules/steps/Steps.h"

#include <QTextBoundaryFinder>

namespace Rules::Steps {

namespace {

// The longest name the step can be asked for, in bytes: the longest path Linux takes. Names on the
// usual file systems stop at 255 (the default).
constexpr qint64 MaxBytesLimit = 4096;

// A character Windows, FAT and exFAT cannot store in a name, nor an SMB share pass on: the reserved
// punctuation, the control characters with DEL (invisible, and refused by FAT's short names), and a lone
// surrogate (no UTF-8 spells it, so no file here can have it).
bool IsUnstorable(QChar c)
{
    const char16_t u = c.unicode();
    if (u < 0x20 || u == 0x7F)
        return true;
    switch (u) {
    case u'<':
    case u'>':
    case u':':
    case u'"':
    case u'/':
    case u'\\':
    case u'|':
    case u'?':
    case u'*':
        return true;
    default:
        return false;
    }
}

// The number of UTF-16 units of the character at text[i] (2 for a surrogate pair), and whether it is a
// lone surrogate.
qsizetype CodePointWidth(QStringView text, qsizetype i, bool *lone)
{
    const QChar c = text[i];
    *lone = false;
    if (!c.isSurrogate())
        return 1;
    if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate())
        return 2;
    *lone = true;
    return 1;
}

qsizetype Utf8Bytes(char16_t unit)
{
    return unit < 0x80 ? 1 : unit < 0x800 ? 2 : 3;
}

qsizetype Utf8Length(QStringView text)
{
    qsizetype bytes = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            bytes += 4;
            ++i;
        } else {
            bytes += Utf8Bytes(c.unicode());
        }
    }
    return bytes;
}

// How many UTF-16 units from the start of the text fit in `budget` bytes of UTF-8: up to a boundary
// between two user-perceived characters where one fits, else between two code points.
qsizetype FittingUnits(QStringView text, qsizetype budget)
{
    qsizetype i = 0;
    qsizetype bytes = 0;
    while (i < text.size()) {
        bool lone;
        const qsizetype width = CodePointWidth(text, i, &lone);
        const qsizetype size = width == 2 ? 4 : Utf8Bytes(text[i].unicode());
        if (bytes + size > budget)
            break;
        bytes += size;
        i += width;
    }
    if (i == text.size() || i == 0)
        return i;
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, text);
    graphemes.setPosition(i);
    if (graphemes.isAtBoundary())
        return i;
    const qsizetype previous = graphemes.toPreviousBoundary();
    return previous > 0 ? previous : i;
}

void DropTrailingDotsAndSpaces(QString &name)
{
    qsizetype end = name.size();
    while (end > 0 && (name[end - 1] == u'.' || name[end - 1] == u' '))
        --end;
    name.truncate(end);
}

char16_t AsciiLower(QChar c)
{
    const char16_t u = c.unicode();
    return u >= u'A' && u <= u'Z' ? char16_t(u - u'A' + u'a') : u;
}

bool EqualsLower(QStringView text, QStringView lower)
{
    if (text.size() != lower.size())
        return false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (AsciiLower(text[i]) != lower[i].unicode())
            return false;
    }
    return true;
}

// Where the device name ends when the name is one Windows keeps for a device, else -1. Windows takes the
// part before the first dot, without the spaces that end it, as the device's name: "con.txt",
// "Com1.tar.gz" and "NUL .txt" all name devices. COM and LPT take a digit from 0 to 9 or a superscript
// one, two or three, which Windows reads as digits too.
qsizetype DeviceNameEnd(QStringView name)
{
    qsizetype end = name.indexOf(u'.');
    if (end < 0)
        end = name.size();
    while (end > 0 && name[end - 1] == u' ')
        --end;
    const QStringView base = name.left(end);
    static constexpr QStringView Words[] = {u"con", u"prn", u"aux", u"nul", u"conin$", u"conout$"};
    for (const QStringView word : Words) {
        if (EqualsLower(base, word))
            return end;
    }
    if (base.size() == 4 && (EqualsLower(base.left(3), u"com") || EqualsLower(base.left(3), u"lpt"))) {
        const char16_t digit = base[3].unicode();
        if ((digit >= u'0' && digit <= u'9') || digit == u'\u00B9' || digit == u'\u00B2' || digit == u'\u00B3')
            return end;
    }
    return -1;
}

class PortableFunction final : public StepFunction {
public:
    PortableFunction(QString replacement, qsizetype maxBytes)
        : m_replacement(std::move(replacement)), m_maxBytes(maxBytes)
    {
        // A mark that would leave the device name as it is (nothing, or a dot or space after it) is "_".
        m_mark = m_replacement.isEmpty() || m_replacement.startsWith(u'.') || m_replacement.startsWith(u' ')
            ? QStringLiteral("_")
            : m_replacement;
    }

    bool apply(QString &name, const StepContext &, QString *) const override
    {
        if (isOrdinary(name))
            return true;
        replaceUnstorable(name);
        DropTrailingDotsAndSpaces(name);
        if (const qsizetype end = DeviceNameEnd(name); end >= 0) {
            name.insert(end, m_mark);
            DropTrailingDotsAndSpaces(name); // a mark such as "x." (its first character stays)
        }
        if (Utf8Length(name) > m_maxBytes)
            cut(name);
        // The cut took the mark (or left a device name of a longer word): one character less of the device
        // name makes it an ordinary name, and shorter.
        if (const qsizetype end = DeviceNameEnd(name); end >= 0)
            name.remove(end - 1, 1);
        return true;
    }

private:
    // The usual name, with nothing to do: storable characters only, within the bytes, without a dot or
    // space at its end, and no device's name. One pass over the name.
    bool isOrdinary(QStringView name) const
    {
        const char16_t *units = name.utf16();
        const qsizetype n = name.size();
        qsizetype bytes = 0;
        for (qsizetype i = 0; i < n; ++i) {
            const char16_t u = units[i];
            if (u < 0x80) {
                if (IsUnstorable(QChar(u)))
                    return false;
                ++bytes;
            } else if (u < 0x800) {
                bytes += 2;
            } else if (!QChar::isSurrogate(u)) {
                bytes += 3;
            } else if (QChar::isHighSurrogate(u) && i + 1 < n && QChar::isLowSurrogate(units[i + 1])) {
                bytes += 4;
                ++i;
            } else {
                return false;
            }
        }
        if (bytes > m_maxBytes || (n > 0 && (units[n - 1] == u'.' || units[n - 1] == u' ')))
            return false;
        return DeviceNameEnd(name) < 0;
    }

    void replaceUnstorable(QString &name) const
    {
        qsizetype i = 0;
        bool lone = false;
        while (i < name.size()) {
            const qsizetype width = CodePointWidth(name, i, &lone);
            if (lone || IsUnstorable(name[i]))
                break;
            i += width;
        }
        if (i == name.size())
            return; // the usual name
        QString result = name.left(i);
        while (i < name.size()) {
            const qsizetype width = CodePointWidth(name, i, &lone);
            if (lone || IsUnstorable(name[i]))
                result += m_replacement;
            else
                result += QStringView(name).sliced(i, width);
            i += width;
        }
        name = std::move(result);
    }

    // Cuts the name to m_maxBytes, keeping its extension when something of the stem stays beside it;
    // otherwise (an extension of nearly the whole length) the name is cut at its end like a name without
    // one.
    void cut(QString &name) const
    {
        const NameParts parts = SplitName(name);
        if (parts.hasExtension) {
            const qsizetype stemBudget = m_maxBytes - 1 - Utf8Length(parts.extension);
            if (stemBudget > 0) {
                const qsizetype keep = FittingUnits(parts.stem, stemBudget);
                if (keep > 0) {
                    name.remove(keep, parts.stem.size() - keep);
                    return; // it ends with the extension, which ends with neither a dot nor a space
                }
            }
        }
        name.truncate(FittingUnits(name, m_maxBytes));
        DropTrailingDotsAndSpaces(name);
    }

    QString m_replacement;
    QString m_mark; // what a device name gets after it
    qsizetype m_maxBytes;
};

} // namespace

StepKind Portable()
{
    StepKind kind{.kind = QStringLiteral("portable"), .title = QStringLiteral("Portable")};
    kind.fields = {
        Field::text(QStringLiteral("replacement"), QStringLiteral("&Replacement:"), QStringLiteral("_")),
        Field::integer(QStringLiteral("maxBytes"), QStringLiteral("Maximum &bytes:"), 255, 1, MaxBytesLimit),
    };
    kind.defaultScope = Scope::Name;
    kind.scoped = false;
    kind.make = [](const StepValues &values, QString *problem) -> std::unique_ptr<StepFunction> {
        const QString replacement = values.text(u"replacement");
        for (qsizetype i = 0; i < replacement.size(); ++i) {
            bool lone;
            const qsizetype width = CodePointWidth(replacement, i, &lone);
            if (lone || IsUnstorable(replacement[i])) {
                *problem = QStringLiteral("the replacement holds a character other systems cannot store");
                return nullptr;
            }
            i += width - 1;
        }
        return std::make_unique<PortableFunction>(replacement, qsizetype(values.integer(u"maxBytes")));
    };
    kind.describe = [](const StepValues &values) {
        return QStringLiteral("Names other systems can store: \"%1\" for what they cannot, at most %2 bytes")
            .arg(values.text(u"replacement"))
            .arg(values.integer(u"maxBytes"));
    };
    return kind;
}

} // namespace Rules::Steps
