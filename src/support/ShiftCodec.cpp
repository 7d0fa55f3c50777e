#include "support/ShiftCodec.h"

#include "support/Failure.h"

#include <QByteArray>
#include <QStringDecoder>

namespace {

// The routines count characters with a signed 16-bit counter.
constexpr qsizetype MaxShiftLength = 32767;

QByteArray keyBytes(const QString &key)
{
    const QByteArray bytes = key.toUtf8();
    if (bytes.isEmpty())
        throw Failure(QStringLiteral("Invalid procedure call or argument"));
    return bytes;
}

void checkLength(qsizetype length)
{
    if (length > MaxShiftLength)
        throw Failure(QStringLiteral("Overflow"));
}

// The 8-bit code of a character of an encoded text; a character beyond that range, which no encoded
// text holds, stands as "?" would in an 8-bit code page.
int codeOf(QChar c)
{
    return c.unicode() <= 0xff ? c.unicode() : '?';
}

} // namespace

QString ShiftEncode(const QString &text, const QString &key, const Yield &yield)
{
    const QByteArray bytes = text.toUtf8();
    checkLength(bytes.size());
    const QByteArray k = keyBytes(key);
    QString result;
    result.reserve(bytes.size());
    qsizetype position = 0;
    for (const char byte : bytes) {
        if (yield)
            yield();
        int v = static_cast<unsigned char>(byte) + static_cast<unsigned char>(k[position]);
        if (++position == k.size())
            position = 0;
        if (v > 255)
            v -= 255;
        result.append(QChar(char16_t(v)));
    }
    return result;
}

QString ShiftDecode(const QString &text, const QString &key, const Yield &yield)
{
    checkLength(text.size());
    const QByteArray k = keyBytes(key);
    QByteArray bytes;
    bytes.reserve(text.size());
    qsizetype position = 0;
    for (const QChar c : text) {
        if (yield)
            yield();
        int v = codeOf(c) - static_cast<unsigned char>(k[position]);
        if (v < 1)
            v += 255;
        bytes.append(static_cast<char>(v));
        if (++position == k.size())
            position = 0;
    }
    // QString::fromUtf8 would drop a leading EF BB BF as a byte-order mark, but here it is the text's own
    // first character, U+FEFF.
    QStringDecoder toText(
        QStringDecoder::Utf8, QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    return toText(bytes);
}
