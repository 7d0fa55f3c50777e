// The sample record's scrambling pair: encoding and then decoding gives the text back, and decoding
// any text at all gives a text without a lone surrogate.
//
// Input: the key, then the text (FuzzInput.h).

#include "FuzzInput.h"

#include "support/Failure.h"
#include "support/ShiftCodec.h"

namespace {

// The routines count characters with a signed 16-bit counter.
constexpr qsizetype MaxLength = 32767;

// What comes back from a text: its UTF-8 form holds "?" for a lone surrogate, and a code 0 comes back
// as 255, which is no UTF-8 and reads as U+FFFD.
QString Returned(const QString &text)
{
    QString expected;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            expected.append(c);
            expected.append(text.at(++i));
        } else if (c.isSurrogate()) {
            expected.append(u'?');
        } else if (c.unicode() == 0) {
            expected.append(QChar::ReplacementCharacter);
        } else {
            expected.append(c);
        }
    }
    return expected;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    FuzzInput in(data, size);
    const QString key = in.text();
    const QString text = in.text();
    const auto details = [&] { return "key  " + Units(key) + "\ntext " + Units(text); };

    if (key.isEmpty()) {
        bool refused = false;
        try {
            ShiftDecode(text, key);
        } catch (const Failure &) {
            refused = true;
        }
        if (!refused)
            Broken("an empty key was taken", details());
        return 0;
    }

    // Decoding takes any text of the length the routines can count.
    QString decoded;
    try {
        decoded = ShiftDecode(text, key);
    } catch (const Failure &) {
        if (text.size() <= MaxLength)
            Broken("decoding refused a text it can count", details());
    }
    if (HasLoneSurrogate(decoded))
        Broken("decoding gave a lone surrogate", details() + "\ndecoded " + Units(decoded));

    // The round trip holds for keys of codes 1 to 255: a key byte 0 would leave a byte as it is, 0 too.
    if (key.contains(QChar(u'\0')))
        return 0;
    QString encoded;
    try {
        encoded = ShiftEncode(text, key);
    } catch (const Failure &) {
        if (text.toUtf8().size() <= MaxLength)
            Broken("encoding refused a text it can count", details());
        return 0;
    }
    for (const QChar c : encoded) {
        if (c.unicode() < 1 || c.unicode() > 255)
            Broken("encoding gave a code outside 1..255", details() + "\nencoded " + Units(encoded));
    }
    const QString back = ShiftDecode(encoded, key);
    if (back != Returned(text))
        Broken("the round trip changed the text",
            details() + "\nencoded " + Units(encoded) + "\nback    " + Units(back) + "\nexpected "
                + Units(Returned(text)));
    return 0;
}
