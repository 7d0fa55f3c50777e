// The number reader in the user formats C, de_DE, ar_EG and fa_IR: a text is accepted exactly when its
// conversion does not fail with an invalid argument, and the value is its decimal digits rounded to the
// nearest whole number, a half to the even neighbour, or an overflow outside -32768..32767.
//
// The reference reads differently from the program: it rewrites the format's own symbols as their plain
// ASCII forms and then matches a regular expression. Input: one byte picks the format, then the text
// (FuzzInput.h).

#include "FuzzInput.h"

#include "engine/NumberReading.h"
#include "engine/OperationFailure.h"

#include <QLocale>
#include <QRegularExpression>

#include <optional>
#include <string>

namespace {

struct Decimal {
    bool negative = false;
    QString whole;
    QString fraction;
    bool negativeExponent = false;
    QString exponent;
};

const QRegularExpression PlainNumber(
    QRegularExpression::anchoredPattern(QStringLiteral("([+-]?)([0-9]*)(?:\\.([0-9]*))?(?:[eE]([+-]?)([0-9]+))?")));

std::optional<Decimal> Plain(const QString &text)
{
    const QRegularExpressionMatch m = PlainNumber.match(text);
    if (!m.hasMatch() || m.captured(2).size() + m.captured(3).size() == 0)
        return std::nullopt;
    return Decimal{m.captured(1) == u"-", m.captured(2), m.captured(3), m.captured(4) == u"-", m.captured(5)};
}

// The plain form is read first; otherwise the format's decimal point stands for ".", its signs, its
// exponent symbol (in either case) and its digits are read beside the ASCII ones.
std::optional<Decimal> Reference(const QString &text, const QLocale &format)
{
    if (auto plain = Plain(text))
        return plain;
    QString t = text;
    // In a format whose decimal point is another character, a "." is nothing the format reads.
    if (format.decimalPoint() != u".")
        t.replace(u'.', u'#');
    t.replace(format.exponential(), QStringLiteral("e"), Qt::CaseInsensitive);
    t.replace(format.negativeSign(), QStringLiteral("-"));
    t.replace(format.positiveSign(), QStringLiteral("+"));
    t.replace(format.decimalPoint(), QStringLiteral("."));
    const QString zero = format.zeroDigit();
    if (zero != u"0") {
        for (int d = 0; d <= 9; ++d) {
            QString digit = zero;
            digit.back() = QChar(char16_t(digit.back().unicode() + d));
            t.replace(digit, QString(QChar(char16_t(u'0' + d))));
        }
    }
    return Plain(t);
}

// Without leading zeros; an exponent of more digits than this is huge either way.
constexpr int LongExponent = 12;

// The value rounded half to even, or nothing when it lies outside -32768..32767.
std::optional<qint32> Rounded(const Decimal &d)
{
    QString digits = d.whole + d.fraction;
    QString exponentDigits = d.exponent;
    while (exponentDigits.startsWith(u'0'))
        exponentDigits.remove(0, 1);
    const bool allZero = !digits.contains(QRegularExpression(QStringLiteral("[1-9]")));
    if (allZero)
        return 0;
    qint64 point = d.whole.size(); // digits before the decimal point
    if (exponentDigits.size() > LongExponent) {
        if (d.negativeExponent)
            return 0;
        return std::nullopt;
    }
    const qint64 exponent = exponentDigits.isEmpty() ? 0 : exponentDigits.toLongLong();
    point += d.negativeExponent ? -exponent : exponent;
    while (digits.startsWith(u'0')) {
        digits.remove(0, 1);
        --point;
    }
    // Whole part: the digits before the point, padded with zeros; the rest is the fraction.
    QString whole;
    QString fraction;
    if (point <= 0) {
        fraction = QString(qsizetype(std::min<qint64>(-point, 2)), u'0') + digits;
    } else if (point >= digits.size()) {
        if (point > 6)
            return std::nullopt;
        whole = digits + QString(qsizetype(point - digits.size()), u'0');
    } else {
        whole = digits.left(point);
        fraction = digits.mid(point);
    }
    while (whole.startsWith(u'0'))
        whole.remove(0, 1);
    if (whole.size() > 6)
        return std::nullopt;
    qint32 value = whole.isEmpty() ? 0 : whole.toInt();
    // Compare the fraction with one half.
    while (fraction.endsWith(u'0'))
        fraction.chop(1);
    const int half = fraction.isEmpty() ? -1 : fraction == u"5" ? 0 : fraction.at(0) >= u'5' ? 1 : -1;
    if (half > 0 || (half == 0 && value % 2 == 1))
        ++value;
    if (d.negative)
        value = -value;
    if (value < -32768 || value > 32767)
        return std::nullopt;
    return value;
}

const char *const FormatNames[] = {"C", "de_DE", "ar_EG", "fa_IR"};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    static const QLocale Formats[] = {QLocale(QLocale::C), QLocale(QStringLiteral("de_DE")),
        QLocale(QStringLiteral("ar_EG")), QLocale(QStringLiteral("fa_IR"))};
    FuzzInput in(data, size);
    const int which = in.byte() % 4;
    const QLocale &format = Formats[which];
    const QString text = in.text();

    const std::optional<Decimal> reference = Reference(text, format);
    const bool accepted = IsAcceptableNumber(text, format);
    std::optional<OperationFailure::Kind> failure;
    qint16 value = 0;
    try {
        value = ConvertNumber(text, format);
    } catch (const OperationFailure &f) {
        failure = f.kind();
    }
    const std::optional<qint32> expected = reference ? Rounded(*reference) : std::nullopt;

    const auto details = [&] {
        return "format " + QByteArray(FormatNames[which]) + "\ntext   " + Units(text) + "\naccepted "
            + (accepted ? "yes" : "no") + ", reference " + (reference ? "yes" : "no") + "\nconverted "
            + (failure ? (*failure == OperationFailure::Kind::Overflow ? QByteArray("overflow")
                                                                       : QByteArray("invalid argument"))
                       : QByteArray::number(value))
            + ", reference "
            + (!reference      ? QByteArray("invalid argument")
                    : expected ? QByteArray::number(*expected)
                               : QByteArray("overflow"));
    };
    if (accepted != reference.has_value())
        Broken("the reader accepts differently from the grammar", details());
    if (accepted == (failure == OperationFailure::Kind::InvalidArgument))
        Broken("acceptance and conversion disagree", details());
    if (accepted && (expected ? (failure || value != *expected) : failure != OperationFailure::Kind::Overflow))
        Broken("the value is not the digits rounded half to even", details());
    return 0;
}
