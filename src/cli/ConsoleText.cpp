/*
 * Writes text to C streams as UTF-8 lines and turns names and raw argument bytes into text that
 * stays on one line, with control characters and bytes that are not part of a character written as
 * \xNN. PrintableBytes decodes what it can and passes each decoded character through Printable, so
 * both functions use the same Escaped format.
 */
#include "cli/ConsoleText.h"

#include <QStringDecoder>

#include <algorithm>

void WriteLine(std::FILE *stream, const QString &text)
{
    QByteArray bytes = text.toUtf8();
    bytes.append('\n');
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stream);
}

namespace {

// Upper-case hex, padded to two digits: 10 gives "\x0A" and 255 gives "\xFF".
QString Escaped(uint code)
{
    return QStringLiteral("\\x") + QString::number(code, 16).toUpper().rightJustified(2, QLatin1Char('0'));
}

} // namespace

QString Printable(const QString &text)
{
    // Most names hold no control character: they come back as they are, without a copy.
    if (std::none_of(text.cbegin(), text.cend(), [](QChar c) { return c.unicode() < 32 || c.unicode() == 127; }))
        return text;
    QString result;
    result.reserve(text.size());
    for (const QChar c : text) {
        if (c.unicode() < 32 || c.unicode() == 127)
            result += Escaped(c.unicode());
        else
            result += c;
    }
    return result;
}

QString PrintableBytes(const QByteArray &bytes)
{
    QString result;
    qsizetype i = 0;
    while (i < bytes.size()) {
        // The longest stretch from here that is whole UTF-8 characters is kept as text.
        qsizetype end = i;
        while (end < bytes.size()) {
            const uchar lead = uchar(bytes[end]);
            // A continuation byte (0x80 to 0xBF) or a byte such as 0xFF matches no lead pattern,
            // gets length 0 and ends the stretch.
            const int length = lead < 0x80 ? 1
                : (lead & 0xE0) == 0xC0    ? 2
                : (lead & 0xF0) == 0xE0    ? 3
                : (lead & 0xF8) == 0xF0    ? 4
                                           : 0;
            if (length == 0 || end + length > bytes.size())
                break;
            // Each sequence is decoded on its own, so a valid lead followed by bad continuation
            // bytes sets hasError and ends the stretch there.
            QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
            const QString character = decoder.decode(bytes.mid(end, length));
            if (decoder.hasError())
                break;
            result += Printable(character);
            end += length;
        }
        // When not even one character starts at i, that byte alone is escaped and the scan goes on
        // after it, so the outer loop always advances.
        if (end == i) {
            result += Escaped(uchar(bytes[i]));
            ++end;
        }
        i = end;
    }
    return result;
}
