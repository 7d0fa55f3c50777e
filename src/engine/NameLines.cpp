/*
 * Converts file names to one-line text and back, and serves edited lines as new names. Encode
 * escapes backslash, tab, newline, carriage return, other control characters, U+2028, U+2029,
 * U+FEFF and lone surrogates, so every name fits on one line. Decode reverses those escapes and
 * keeps any malformed escape as it stands. Text lists the last path components, SplitLines cuts
 * edited text back into lines, and Read decodes one line and rejects unusable names. Source wraps
 * the lines so that position n reads line n.
 */
#include "engine/NameLines.h"

#include "platform/PathParts.h"

#include <utility>

namespace NameLines {

namespace {

bool IsControl(char16_t c)
{
    // Covers C0 controls, DEL and the C1 range; Encode handles tab, newline and carriage return
    // before it asks.
    return c < 0x20 || (c >= 0x7F && c <= 0x9F);
}

int HexValue(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9')
        return u - u'0';
    if (u >= u'a' && u <= u'f')
        return u - u'a' + 10;
    if (u >= u'A' && u <= u'F')
        return u - u'A' + 10;
    return -1;
}

// Writes the `digits` lowest hex digits, most significant first, and drops higher bits: value 0x1B
// with 2 digits gives "1B".
void AppendHex(QString &out, uint value, int digits)
{
    static constexpr char Digits[] = "0123456789ABCDEF";
    for (int shift = 4 * (digits - 1); shift >= 0; shift -= 4)
        out += QLatin1Char(Digits[(value >> shift) & 0xF]);
}

class LineSource final : public NameSource {
public:
    explicit LineSource(QStringList lines) : m_lines(std::move(lines)) { }
    NewName next(int position, const QString &) override
    {
        if (position < 1 || position > m_lines.size())
            return {QString(), QStringLiteral("no line for this file")};
        return Read(m_lines.at(position - 1));
    }

private:
    QStringList m_lines;
};

} // namespace

QString Encode(QStringView name)
{
    QString out;
    out.reserve(name.size());
    for (qsizetype i = 0; i < name.size(); ++i) {
        const char16_t c = name[i].unicode();
        // The backslash is doubled so that Decode can tell a literal backslash from the start of
        // an escape.
        if (c == u'\\') {
            out += QLatin1String("\\\\");
        } else if (c == u'\t') {
            out += QLatin1String("\\t");
        } else if (c == u'\n') {
            out += QLatin1String("\\n");
        } else if (c == u'\r') {
            out += QLatin1String("\\r");
        } else if (IsControl(c)) {
            out += QLatin1String("\\x");
            AppendHex(out, c, 2);
        } else if (QChar::isHighSurrogate(c) && i + 1 < name.size() && QChar::isLowSurrogate(name[i + 1].unicode())) {
            out += name[i];
            out += name[++i];
        } else if (c == 0x2028 || c == 0x2029 || c == 0xFEFF || QChar::isSurrogate(c)) {
            out += QLatin1String("\\u{");
            AppendHex(out, c, 4);
            out += QLatin1Char('}');
        } else {
            out += name[i];
        }
    }
    return out;
}

QString Decode(QStringView line)
{
    QString out;
    out.reserve(line.size());
    for (qsizetype i = 0; i < line.size(); ++i) {
        // A backslash as the line's last character has nothing to escape and is kept.
        if (line[i] != u'\\' || i + 1 == line.size()) {
            out += line[i];
            continue;
        }
        const QChar next = line[i + 1];
        if (next == u'\\') {
            out += u'\\';
            ++i;
        } else if (next == u't') {
            out += u'\t';
            ++i;
        } else if (next == u'n') {
            out += u'\n';
            ++i;
        } else if (next == u'r') {
            out += u'\r';
            ++i;
        } else if (next == u'x' && i + 3 < line.size() && HexValue(line[i + 2]) >= 0 && HexValue(line[i + 3]) >= 0) {
            out += QChar(char16_t(HexValue(line[i + 2]) * 16 + HexValue(line[i + 3])));
            i += 3;
        } else if (next == u'u' && i + 2 < line.size() && line[i + 2] == u'{') {
            // \u{H...} with one to four hex digits; anything else is read as it stands.
            qsizetype end = i + 3;
            uint value = 0;
            while (end < line.size() && end - (i + 3) < 4 && HexValue(line[end]) >= 0)
                value = value * 16 + uint(HexValue(line[end++]));
            if (end > i + 3 && end < line.size() && line[end] == u'}') {
                out += QChar(char16_t(value));
                i = end;
            } else {
                out += line[i];
            }
        } else {
            out += line[i];
        }
    }
    return out;
}

QString Text(const QStringList &paths)
{
    QString text;
    for (const QString &path : paths) {
        text += Encode(PathParts(path).name());
        text += u'\n';
    }
    return text;
}

QStringList SplitLines(const QString &text)
{
    // The newline Text adds after the last name leaves an empty last element, which is dropped;
    // the CR of CRLF text is chopped below.
    QStringList lines = text.split(u'\n');
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    for (QString &line : lines) {
        if (line.endsWith(u'\r'))
            line.chop(1);
    }
    return lines;
}

NewName Read(QStringView line)
{
    if (line.isEmpty())
        return {QString(), QStringLiteral("the line is empty")};
    QString name = Decode(line);
    // The checks look at the decoded name, so an escaped "\x00" line is caught here as a NUL.
    if (name.contains(u'/'))
        return {name, QStringLiteral("a name cannot hold \"/\"")};
    if (name.contains(QChar(0)))
        return {name, QStringLiteral("a name cannot hold a NUL character")};
    // A lone surrogate is no character: the file would get U+FFFD in its place, not the name shown.
    for (qsizetype i = 0; i < name.size(); ++i) {
        if (name[i].isHighSurrogate() && i + 1 < name.size() && name[i + 1].isLowSurrogate())
            ++i;
        else if (name[i].isSurrogate())
            return {name, QStringLiteral("the new name is not valid Unicode (a lone surrogate)")};
    }
    return {std::move(name), QString()};
}

std::unique_ptr<NameSource> Source(QStringList lines)
{
    return std::make_unique<LineSource>(std::move(lines));
}

} // namespace NameLines
