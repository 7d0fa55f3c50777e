#include "engine/NumberReading.h"

#include "engine/OperationFailure.h"

#include <optional>
#include <string>
#include <string_view>

using namespace Qt::StringLiterals;

namespace {

// A number as typed, exactly: its value is 0.digits x 10^pointIndex, with the sign apart.
struct TypedNumber {
    bool negative = false;
    std::string digits;
    qint64 pointIndex = 0;
};

// Exponents beyond this give 0 or an overflow anyway; the bound keeps the arithmetic in range.
constexpr qint64 ExponentLimit = qint64(1) << 40;

class NumberReader {
public:
    // Without a user format only the plain form is read: ASCII digits, '+', '-', '.', 'e' or 'E'. With
    // one, its decimal point replaces '.', and its signs, exponent and digits are read beside the ASCII
    // ones (a hyphen is what most keyboards type for minus, whatever the format's own sign is).
    NumberReader(QStringView text, const QLocale *userFormat) : m_text(text)
    {
        if (!userFormat)
            return;
        m_decimalPoint = userFormat->decimalPoint();
        m_negativeSign = userFormat->negativeSign();
        m_positiveSign = userFormat->positiveSign();
        m_exponential = userFormat->exponential();
        const QString zero = userFormat->zeroDigit();
        if (!zero.isEmpty())
            m_zeroDigit = zero.at(0).isHighSurrogate() && zero.size() > 1
                ? QChar::surrogateToUcs4(zero.at(0), zero.at(1))
                : zero.at(0).unicode();
    }

    std::optional<TypedNumber> read()
    {
        TypedNumber number;
        number.negative = takeSign();

        qint64 wholeDigits = 0;
        qint64 fractionDigits = 0;
        for (int d; (d = takeDigit()) >= 0; ++wholeDigits)
            number.digits.push_back(char('0' + d));
        if (take(m_decimalPoint)) {
            for (int d; (d = takeDigit()) >= 0; ++fractionDigits)
                number.digits.push_back(char('0' + d));
        }
        if (wholeDigits + fractionDigits == 0)
            return std::nullopt;

        qint64 exponent = 0;
        if (take(u"e", Qt::CaseInsensitive) || take(m_exponential, Qt::CaseInsensitive)) {
            const bool negativeExponent = takeSign();
            int exponentDigits = 0;
            for (int d; (d = takeDigit()) >= 0; ++exponentDigits)
                exponent = std::min(exponent * 10 + d, ExponentLimit);
            if (exponentDigits == 0)
                return std::nullopt;
            if (negativeExponent)
                exponent = -exponent;
        }
        if (m_position != m_text.size())
            return std::nullopt;
        number.pointIndex = wholeDigits + exponent;
        return number;
    }

private:
    // Consumes an optional sign; true when it is a minus.
    bool takeSign()
    {
        if (take(u"-") || take(m_negativeSign))
            return true;
        if (!take(u"+"))
            take(m_positiveSign);
        return false;
    }

    bool take(QStringView token, Qt::CaseSensitivity cs = Qt::CaseSensitive)
    {
        if (token.isEmpty() || !m_text.sliced(m_position).startsWith(token, cs))
            return false;
        m_position += token.size();
        return true;
    }

    // The value of the digit at the reading position, consumed, or -1 when there is none.
    int takeDigit()
    {
        if (m_position >= m_text.size())
            return -1;
        const char16_t c = m_text[m_position].unicode();
        if (c >= u'0' && c <= u'9') {
            ++m_position;
            return c - u'0';
        }
        if (m_zeroDigit == U'0')
            return -1;
        char32_t codePoint = c;
        qsizetype length = 1;
        if (QChar::isHighSurrogate(c) && m_position + 1 < m_text.size() && m_text[m_position + 1].isLowSurrogate()) {
            codePoint = QChar::surrogateToUcs4(c, m_text[m_position + 1].unicode());
            length = 2;
        }
        if (codePoint < m_zeroDigit || codePoint > m_zeroDigit + 9)
            return -1;
        m_position += length;
        return int(codePoint - m_zeroDigit);
    }

    QStringView m_text;
    qsizetype m_position = 0;
    QString m_decimalPoint = u"."_s;
    QString m_negativeSign;
    QString m_positiveSign;
    QString m_exponential;
    char32_t m_zeroDigit = U'0';
};

// The plain form first: it needs no look at the user's settings, and it is what "3" or "-2.5" are.
std::optional<TypedNumber> ReadNumber(const QString &typed, const QLocale &userFormat)
{
    if (auto plain = NumberReader(typed, nullptr).read())
        return plain;
    return NumberReader(typed, &userFormat).read();
}

std::optional<TypedNumber> ReadNumber(const QString &typed)
{
    if (auto plain = NumberReader(typed, nullptr).read())
        return plain;
    const QLocale userFormat = QLocale::system();
    return NumberReader(typed, &userFormat).read();
}

[[noreturn]] void ThrowOutOfRange(const QString &typed)
{
    throw OperationFailure(
        OperationFailure::Kind::Overflow, u"Overflow: %1 is outside the range -32768 to 32767"_s.arg(typed));
}

// Rounds on the decimal digits themselves, so a half is recognised exactly (no binary fraction in the way).
qint16 Rounded(const TypedNumber &number, const QString &typed)
{
    std::string_view digits = number.digits;
    qint64 point = number.pointIndex;
    while (!digits.empty() && digits.front() == '0') {
        digits.remove_prefix(1);
        --point;
    }
    while (!digits.empty() && digits.back() == '0')
        digits.remove_suffix(1);
    if (digits.empty() || point < 0)
        return 0;
    if (point > 5)
        ThrowOutOfRange(typed);

    const auto digitAt = [&](qint64 i) { return i < qint64(digits.size()) ? digits[size_t(i)] - '0' : 0; };
    qint32 whole = 0;
    for (qint64 i = 0; i < point; ++i)
        whole = whole * 10 + digitAt(i);
    if (point < qint64(digits.size())) {
        const int firstDropped = digitAt(point);
        // Trailing zeros are gone, so any digit after the first dropped one makes the rest non-zero.
        const bool moreThanHalf = firstDropped > 5 || (firstDropped == 5 && qint64(digits.size()) > point + 1);
        if (moreThanHalf || (firstDropped == 5 && whole % 2 == 1))
            ++whole;
    }
    const qint32 value = number.negative ? -whole : whole;
    if (value < -32768 || value > 32767)
        ThrowOutOfRange(typed);
    return qint16(value);
}

[[noreturn]] void ThrowNotANumber(const QString &typed)
{
    throw OperationFailure(
        OperationFailure::Kind::InvalidArgument, u"Invalid argument: '%1' is not a number"_s.arg(typed));
}

} // namespace

bool IsAcceptableNumber(const QString &typed)
{
    return ReadNumber(typed).has_value();
}

bool IsAcceptableNumber(const QString &typed, const QLocale &userFormat)
{
    return ReadNumber(typed, userFormat).has_value();
}

qint16 ConvertNumber(const QString &typed)
{
    const std::optional<TypedNumber> number = ReadNumber(typed);
    if (!number)
        ThrowNotANumber(typed);
    return Rounded(*number, typed);
}

qint16 ConvertNumber(const QString &typed, const QLocale &userFormat)
{
    const std::optional<TypedNumber> number = ReadNumber(typed, userFormat);
    if (!number)
        ThrowNotANumber(typed);
    return Rounded(*number, typed);
}
