#include "engine/modRemoveReplace.h"

#include "engine/OperationFailure.h"

#include <algorithm>

namespace modRemoveReplace {

namespace {

// Builds a result by appending into one buffer that grows only when a long replacement needs it, so an
// operation costs one allocation in the usual case.
class NameBuilder {
public:
    explicit NameBuilder(qsizetype capacity)
        : m_text(std::max<qsizetype>(capacity, 1), Qt::Uninitialized), m_out(m_text.data())
    {
    }

    void append(QChar c)
    {
        if (m_size == m_text.size())
            grow(1);
        m_out[m_size++] = c;
    }
    void append(const QChar *chars, qsizetype count)
    {
        if (m_text.size() - m_size < count)
            grow(count);
        std::copy_n(chars, count, m_out + m_size);
        m_size += count;
    }
    void append(const QString &s) { append(s.constData(), s.size()); }

    QString take()
    {
        m_text.truncate(m_size);
        return std::move(m_text);
    }

private:
    void grow(qsizetype needed)
    {
        m_text.resize(std::max(m_text.size() * 2, m_size + needed));
        m_out = m_text.data();
    }

    QString m_text;
    QChar *m_out;
    qsizetype m_size = 0;
};

Qt::CaseSensitivity Sensitivity(bool matchCase)
{
    return matchCase ? Qt::CaseSensitive : Qt::CaseInsensitive;
}

bool IsSurrogatePairAt(const QString &text, qsizetype i)
{
    return i >= 0 && i + 1 < text.size() && text.at(i).isHighSurrogate() && text.at(i + 1).isLowSurrogate();
}

// The first occurrence of s at or after `from` that begins and ends between characters: a user text
// that begins or ends with a lone surrogate never matches half of a pair.
qsizetype FindWhole(const QString &text, const QString &s, qsizetype from, Qt::CaseSensitivity cs)
{
    // Otherwise every occurrence starts and ends between characters (case folding keeps a surrogate one).
    if (!s.front().isLowSurrogate() && !s.back().isHighSurrogate())
        return text.indexOf(s, from, cs);
    for (qsizetype found = text.indexOf(s, from, cs); found >= 0; found = text.indexOf(s, found + 1, cs)) {
        if (!IsSurrogatePairAt(text, found - 1) && !IsSurrogatePairAt(text, found + s.size() - 1))
            return found;
    }
    return -1;
}

// Every occurrence of s replaced by r, left to right: the search resumes behind each occurrence, so
// occurrences never overlap and an inserted r is never searched.
QString ReplaceEveryOccurrence(const QString &text, const QString &s, const QString &r, bool matchCase)
{
    if (s.isEmpty())
        return text;
    const Qt::CaseSensitivity cs = Sensitivity(matchCase);
    qsizetype found = FindWhole(text, s, 0, cs);
    if (found < 0)
        return text;
    NameBuilder result(text.size() + std::max<qsizetype>(r.size() - s.size(), 0) * 4);
    qsizetype copied = 0;
    do {
        result.append(text.constData() + copied, found - copied);
        result.append(r);
        copied = found + s.size();
        found = FindWhole(text, s, copied, cs);
    } while (found >= 0);
    result.append(text.constData() + copied, text.size() - copied);
    return result.take();
}

QString Joined(QStringView first, QStringView second)
{
    QString joined;
    joined.reserve(first.size() + second.size());
    joined.append(first);
    joined.append(second);
    return joined;
}

qsizetype FindFirst(const QString &text, const QString &s, bool matchCase)
{
    return s.isEmpty() ? -1 : FindWhole(text, s, 0, Sensitivity(matchCase));
}

// The UTF-16 offset just behind the first `count` characters (the text's size when it has fewer).
qsizetype OffsetAfterCharacters(const QString &text, qsizetype count)
{
    qsizetype offset = 0;
    for (; count > 0 && offset < text.size(); --count)
        offset += IsSurrogatePairAt(text, offset) ? 2 : 1;
    return offset;
}

void RequireNotNegative(qint16 x)
{
    if (x < 0)
        throw OperationFailure(OperationFailure::Kind::InvalidArgument,
            QStringLiteral("Invalid argument: a negative number of characters (%1)").arg(x));
}

// These operations take the text from position x + 1, and that position must itself be a 16-bit number.
void RequireNextPosition(qint16 x)
{
    if (x == 32767)
        throw OperationFailure(
            OperationFailure::Kind::Overflow, QStringLiteral("Overflow: position 32768 is out of range"));
}

} // namespace

QString MapCharacters(const QString &text, const CharacterSet &set, const QString &r, MapMode mode)
{
    const bool replaceMembers = mode == MapMode::ReplaceMembers;
    const qsizetype size = text.size();
    const QChar *chars = text.constData();
    NameBuilder result(size + 8);
    for (qsizetype i = 0; i < size; ++i) {
        const QChar c = chars[i];
        if (set.contains(c.unicode()) != replaceMembers) {
            result.append(c);
            continue;
        }
        // Members are never surrogates, so only a replaced non-member can be a pair; it is one character.
        if (c.isHighSurrogate() && i + 1 < size && chars[i + 1].isLowSurrogate())
            ++i;
        result.append(r);
    }
    return result.take();
}

QString FilterCharacters(const QString &text, const CharacterSet &set, FilterMode mode)
{
    const bool keepMembers = mode == FilterMode::DropNonMembers;
    const qsizetype size = text.size();
    const QChar *chars = text.constData();
    QString result(size, Qt::Uninitialized);
    QChar *out = result.data();
    qsizetype kept = 0;
    for (qsizetype i = 0; i < size; ++i) {
        if (set.contains(chars[i].unicode()) == keepMembers)
            out[kept++] = chars[i];
    }
    result.truncate(kept);
    return result;
}

QString RemoveAllSpaces(const QString &text)
{
    return FilterCharacters(text, SpaceSet, FilterMode::DropMembers);
}

// Done in one pass as if in two: the no-break spaces are replaced first, and the ordinary spaces of that
// result second, so a space inside a replacement put in for a no-break space is replaced as well.
QString ReplaceAllSpaces(const QString &text, const QString &r)
{
    QString forNoBreakSpace = r;
    if (r.contains(QLatin1Char(' ')))
        forNoBreakSpace.replace(QLatin1Char(' '), r);
    const qsizetype size = text.size();
    const QChar *chars = text.constData();
    NameBuilder result(size + 8);
    for (qsizetype i = 0; i < size; ++i) {
        const char16_t c = chars[i].unicode();
        if (c == u' ')
            result.append(r);
        else if (c == u'\u00A0')
            result.append(forNoBreakSpace);
        else
            result.append(chars[i]);
    }
    return result.take();
}

QString RemoveUserText(const QString &text, const QString &s, bool matchCase)
{
    return ReplaceEveryOccurrence(text, s, QString(), matchCase);
}

QString ReplaceUserText(const QString &text, const QString &s, const QString &r, bool matchCase)
{
    return ReplaceEveryOccurrence(text, s, r, matchCase);
}

// Runs of U+0020 become one, then the spaces of both kinds at either end go. Since the ends are trimmed
// anyway, one pass between the first and the last other character gives the same result.
QString CollapseSpaces(const QString &text)
{
    const QChar *chars = text.constData();
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && SpaceSet.contains(chars[begin].unicode()))
        ++begin;
    while (end > begin && SpaceSet.contains(chars[end - 1].unicode()))
        --end;
    QString result(end - begin, Qt::Uninitialized);
    QChar *out = result.data();
    qsizetype kept = 0;
    for (qsizetype i = begin; i < end; ++i) {
        if (i > begin && chars[i] == QLatin1Char(' ') && chars[i - 1] == QLatin1Char(' '))
            continue;
        out[kept++] = chars[i];
    }
    result.truncate(kept);
    return result;
}

QString RemoveLetters(const QString &text)
{
    return FilterCharacters(text, LetterSet, FilterMode::DropMembers);
}

QString ReplaceLetters(const QString &text, const QString &r)
{
    return MapCharacters(text, LetterSet, r, MapMode::ReplaceMembers);
}

QString RemoveDigits(const QString &text)
{
    return FilterCharacters(text, DigitSet, FilterMode::DropMembers);
}

QString ReplaceDigits(const QString &text, const QString &r)
{
    return MapCharacters(text, DigitSet, r, MapMode::ReplaceMembers);
}

QString RemoveAlphanumerics(const QString &text)
{
    return FilterCharacters(text, AlphanumericSet, FilterMode::DropMembers);
}

QString ReplaceAlphanumerics(const QString &text, const QString &r)
{
    return MapCharacters(text, AlphanumericSet, r, MapMode::ReplaceMembers);
}

QString RemoveNonAlphanumerics(const QString &text)
{
    return FilterCharacters(text, AlphanumericSet, FilterMode::DropNonMembers);
}

QString ReplaceNonAlphanumerics(const QString &text, const QString &r)
{
    return MapCharacters(text, AlphanumericSpaceSet, r, MapMode::ReplaceNonMembers);
}

QString RemoveTextAfter(const QString &text, const QString &s, bool matchCase)
{
    const qsizetype found = FindFirst(text, s, matchCase);
    return found < 0 ? text : text.left(found + s.size());
}

QString ReplaceTextAfter(const QString &text, const QString &s, const QString &r, bool matchCase)
{
    const qsizetype found = FindFirst(text, s, matchCase);
    if (found < 0)
        return text;
    return Joined(QStringView(text).left(found + s.size()), r);
}

QString RemoveTextBefore(const QString &text, const QString &s, bool matchCase)
{
    const qsizetype found = FindFirst(text, s, matchCase);
    return found < 0 ? text : text.mid(found);
}

QString ReplaceTextBefore(const QString &text, const QString &s, const QString &r, bool matchCase)
{
    const qsizetype found = FindFirst(text, s, matchCase);
    if (found < 0)
        return text;
    return Joined(r, QStringView(text).mid(found));
}

QString RemoveFirstChars(const QString &text, qint16 x)
{
    RequireNextPosition(x);
    RequireNotNegative(x);
    return text.mid(OffsetAfterCharacters(text, x));
}

QString RemoveLastChars(const QString &text, qint16 x)
{
    if (x <= 0)
        return text;
    // Step back x characters from the end; running out first means x is more than the length.
    qsizetype offset = text.size();
    for (qsizetype left = x; left > 0; --left) {
        if (offset == 0)
            return text;
        offset -= (offset >= 2 && IsSurrogatePairAt(text, offset - 2)) ? 2 : 1;
    }
    return text.left(offset);
}

QString KeepFirstChars(const QString &text, qint16 x)
{
    RequireNotNegative(x);
    return text.left(OffsetAfterCharacters(text, x));
}

QString RemoveBeforePosition(const QString &text, qint16 x)
{
    return RemoveFirstChars(text, x);
}

QString RemoveLeadingSpaces(const QString &text)
{
    qsizetype begin = 0;
    while (begin < text.size() && SpaceSet.contains(text.at(begin).unicode()))
        ++begin;
    return begin == 0 ? text : text.mid(begin);
}

QString RemoveTrailingSpaces(const QString &text)
{
    qsizetype end = text.size();
    while (end > 0 && SpaceSet.contains(text.at(end - 1).unicode()))
        --end;
    return end == text.size() ? text : text.left(end);
}

} // namespace modRemoveReplace
