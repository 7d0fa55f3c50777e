#include "engine/OperationCatalogue.h"

#include "engine/OperationFailure.h"
#include "engine/modRemoveReplace.h"
#include "platform/Dialogs.h"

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

QString AskUntilAnswered(
    Dialogs &dialogs, const QString &prompt, const QString &title, bool (*acceptable)(const QString &))
{
    QString answer;
    do
        answer = dialogs.input(prompt, title, QString());
    while (!acceptable(answer));
    return answer;
}

bool IsNotEmpty(const QString &answer)
{
    return !answer.isEmpty();
}

} // namespace

const QList<CatalogueEntry> &OperationCatalogue()
{
    static const QList<CatalogueEntry> entries{
        {u"Remove All Spaces in Filename"_s, Operation::RemoveAllSpaces, u"remove-spaces"_s},
        {u"Replace All Spaces in Filename"_s, Operation::ReplaceAllSpaces, u"replace-spaces"_s},
        {u"Remove User-Defined Character(s) in Filename"_s, Operation::RemoveUserText, u"remove-text"_s},
        {u"Replace User-Defined Character(s) in Filename"_s, Operation::ReplaceUserText, u"replace-text"_s},
        {u"Remove All Spaces Except for Single Spaces Between Words in Filename"_s, Operation::CollapseSpaces,
            u"single-spaces"_s},
        {u"Remove Alphabet Character(s) in Filename"_s, Operation::RemoveLetters, u"remove-letters"_s},
        {u"Replace Alphabet Character(s) in Filename"_s, Operation::ReplaceLetters, u"replace-letters"_s},
        {u"Remove Numeric Character(s) in Filename"_s, Operation::RemoveDigits, u"remove-digits"_s},
        {u"Replace Numeric Character(s) in Filename"_s, Operation::ReplaceDigits, u"replace-digits"_s},
        {u"Remove Alphanumeric Character(s) in Filename"_s, Operation::RemoveAlphanumerics, u"remove-alphanumerics"_s},
        {u"Replace Alphanumeric Character(s) in Filename"_s, Operation::ReplaceAlphanumerics,
            u"replace-alphanumerics"_s},
        {u"Remove Non-Alphanumeric Character(s) in Filename"_s, Operation::RemoveNonAlphanumerics,
            u"remove-non-alphanumerics"_s},
        {u"Replace Non-Alphanumeric Character(s) in Filename"_s, Operation::ReplaceNonAlphanumerics,
            u"replace-non-alphanumerics"_s},
        {u"Remove All Text After User-Defined Character(s) in Filename"_s, Operation::RemoveTextAfter,
            u"remove-after-text"_s},
        {u"Replace All Text After User-Defined Character(s) in Filename"_s, Operation::ReplaceTextAfter,
            u"replace-after-text"_s},
        {u"Remove All Text Before User-Defined Character(s) in Filename"_s, Operation::RemoveTextBefore,
            u"remove-before-text"_s},
        {u"Replace All Text Before User-Defined Character(s) in Filename"_s, Operation::ReplaceTextBefore,
            u"replace-before-text"_s},
        {u"Remove First x Character(s) in Filename"_s, Operation::RemoveFirstChars, u"remove-first"_s},
        {u"Remove Last x Character(s) in Filename"_s, Operation::RemoveLastChars, u"remove-last"_s},
        {u"Remove All Text After x Position"_s, Operation::KeepFirstChars, u"remove-after-position"_s},
        {u"Remove All Text Before x Position"_s, Operation::RemoveBeforePosition, u"remove-before-position"_s},
        {u"Remove Extra Spaces at Beginning in Filename"_s, Operation::RemoveLeadingSpaces, u"remove-leading-spaces"_s},
        {u"Remove Extra Spaces at End in Filename"_s, Operation::RemoveTrailingSpaces, u"remove-trailing-spaces"_s},
    };
    return entries;
}

std::optional<Operation> SelectOperation(const QString &shownText)
{
    for (const CatalogueEntry &entry : OperationCatalogue()) {
        if (entry.text == shownText)
            return entry.operation;
    }
    return std::nullopt;
}

const CatalogueEntry *CatalogueEntryForKey(const QString &key)
{
    for (const CatalogueEntry &entry : OperationCatalogue()) {
        if (entry.key == key)
            return &entry;
    }
    return nullptr;
}

bool AsksForReplacement(const QString &shownText)
{
    return shownText.contains(u"replace", Qt::CaseInsensitive);
}

bool AsksForUserText(const QString &shownText)
{
    return shownText.contains(u"User-Defined", Qt::CaseInsensitive);
}

bool AsksForNumber(const QString &shownText)
{
    return shownText.contains(u" x ", Qt::CaseInsensitive);
}

RunParameters AskRunParameters(Dialogs &dialogs, const QString &shownText)
{
    RunParameters p;
    if (AsksForReplacement(shownText))
        p.ReplaceWith = AskUntilAnswered(dialogs, u"Replace Space(s) With: "_s, u"Replace With"_s, IsNotEmpty);
    if (AsksForUserText(shownText))
        p.UserText = AskUntilAnswered(dialogs, u"Enter String: "_s, u"Input"_s, IsNotEmpty);
    if (AsksForNumber(shownText))
        p.Number = AskUntilAnswered(
            dialogs, u"Enter number: "_s, u"Input"_s, [](const QString &answer) { return IsAcceptableNumber(answer); });
    return p;
}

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

QString ApplyOperation(Operation op, const QString &name, const RunParameters &p, bool matchCase)
{
    namespace m = modRemoveReplace;
    const QString &r = p.ReplaceWith;
    const QString &s = p.UserText;
    switch (op) {
    case Operation::RemoveAllSpaces:
        return m::RemoveAllSpaces(name);
    case Operation::ReplaceAllSpaces:
        return m::ReplaceAllSpaces(name, r);
    case Operation::RemoveUserText:
        return m::RemoveUserText(name, s, matchCase);
    case Operation::ReplaceUserText:
        return m::ReplaceUserText(name, s, r, matchCase);
    case Operation::CollapseSpaces:
        return m::CollapseSpaces(name);
    case Operation::RemoveLetters:
        return m::RemoveLetters(name);
    case Operation::ReplaceLetters:
        return m::ReplaceLetters(name, r);
    case Operation::RemoveDigits:
        return m::RemoveDigits(name);
    case Operation::ReplaceDigits:
        return m::ReplaceDigits(name, r);
    case Operation::RemoveAlphanumerics:
        return m::RemoveAlphanumerics(name);
    case Operation::ReplaceAlphanumerics:
        return m::ReplaceAlphanumerics(name, r);
    case Operation::RemoveNonAlphanumerics:
        return m::RemoveNonAlphanumerics(name);
    case Operation::ReplaceNonAlphanumerics:
        return m::ReplaceNonAlphanumerics(name, r);
    case Operation::RemoveTextAfter:
        return m::RemoveTextAfter(name, s, matchCase);
    case Operation::ReplaceTextAfter:
        return m::ReplaceTextAfter(name, s, r, matchCase);
    case Operation::RemoveTextBefore:
        return m::RemoveTextBefore(name, s, matchCase);
    case Operation::ReplaceTextBefore:
        return m::ReplaceTextBefore(name, s, r, matchCase);
    case Operation::RemoveFirstChars:
        return m::RemoveFirstChars(name, ConvertNumber(p.Number));
    case Operation::RemoveLastChars:
        return m::RemoveLastChars(name, ConvertNumber(p.Number));
    case Operation::KeepFirstChars:
        return m::KeepFirstChars(name, ConvertNumber(p.Number));
    case Operation::RemoveBeforePosition:
        return m::RemoveBeforePosition(name, ConvertNumber(p.Number));
    case Operation::RemoveLeadingSpaces:
        return m::RemoveLeadingSpaces(name);
    case Operation::RemoveTrailingSpaces:
        return m::RemoveTrailingSpaces(name);
    }
    Q_UNREACHABLE();
}
