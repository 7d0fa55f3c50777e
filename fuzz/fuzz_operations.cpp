// Every name operation through ApplyOperation on arbitrary UTF-16 (lone surrogates included) with any
// answers and both case modes, against a small reference written from the operations' definitions.
//
// Input: one byte picks the operation, one byte the case mode, then the name, the replacement, the user
// text and the typed number as texts (FuzzInput.h).

#include "FuzzInput.h"

#include "engine/OperationCatalogue.h"
#include "engine/OperationFailure.h"

#include <QChar>

#include <optional>
#include <vector>

namespace {

// The reference works on characters: a surrogate pair is one character, a lone surrogate stands alone.
using Chars = std::vector<char32_t>;

Chars CharactersOf(const QString &text)
{
    Chars chars;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            chars.push_back(QChar::surrogateToUcs4(c, text.at(i + 1)));
            ++i;
        } else {
            chars.push_back(c.unicode());
        }
    }
    return chars;
}

QString TextOf(const Chars &chars)
{
    QString text;
    for (const char32_t c : chars) {
        if (QChar::requiresSurrogates(c)) {
            text.append(QChar(QChar::highSurrogate(c)));
            text.append(QChar(QChar::lowSurrogate(c)));
        } else {
            text.append(QChar(char16_t(c)));
        }
    }
    return text;
}

bool IsSpace(char32_t c)
{
    return c == U' ' || c == U'\u00A0';
}
bool IsLetter(char32_t c)
{
    return (c >= U'A' && c <= U'Z') || (c >= U'a' && c <= U'z');
}
bool IsDigit(char32_t c)
{
    return c >= U'0' && c <= U'9';
}
bool IsAlphanumeric(char32_t c)
{
    return IsLetter(c) || IsDigit(c);
}
bool IsAlphanumericOrSpace(char32_t c)
{
    return IsAlphanumeric(c) || c == U' ';
}

// Letters compare without regard to case: each character's simple case folding.
char32_t Folded(char32_t c, bool matchCase)
{
    if (matchCase || (c >= 0xD800 && c <= 0xDFFF))
        return c;
    return QChar::toCaseFolded(c);
}

bool OccursAt(const Chars &text, std::size_t at, const Chars &s, bool matchCase)
{
    if (at + s.size() > text.size())
        return false;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (Folded(text[at + i], matchCase) != Folded(s[i], matchCase))
            return false;
    }
    return true;
}

// The first occurrence of s at or after `from`; an empty s occurs nowhere.
std::optional<std::size_t> Find(const Chars &text, const Chars &s, bool matchCase, std::size_t from = 0)
{
    if (s.empty())
        return std::nullopt;
    for (std::size_t at = from; at + s.size() <= text.size(); ++at) {
        if (OccursAt(text, at, s, matchCase))
            return at;
    }
    return std::nullopt;
}

void Append(Chars &to, const Chars &what)
{
    to.insert(to.end(), what.begin(), what.end());
}

// Every occurrence replaced, left to right, the search resuming behind each one.
Chars ReplaceAll(const Chars &text, const Chars &s, const Chars &r, bool matchCase)
{
    Chars result;
    std::size_t copied = 0;
    for (auto at = Find(text, s, matchCase); at; at = Find(text, s, matchCase, copied)) {
        result.insert(result.end(), text.begin() + qsizetype(copied), text.begin() + qsizetype(*at));
        Append(result, r);
        copied = *at + s.size();
    }
    result.insert(result.end(), text.begin() + qsizetype(copied), text.end());
    return result;
}

Chars Map(const Chars &text, bool (*member)(char32_t), const Chars &r, bool replaceMembers)
{
    Chars result;
    for (const char32_t c : text) {
        if (member(c) == replaceMembers)
            Append(result, r);
        else
            result.push_back(c);
    }
    return result;
}

Chars Filter(const Chars &text, bool (*member)(char32_t), bool keepMembers)
{
    Chars result;
    for (const char32_t c : text) {
        if (member(c) == keepMembers)
            result.push_back(c);
    }
    return result;
}

Chars Slice(const Chars &text, std::size_t from, std::size_t to)
{
    from = std::min(from, text.size());
    to = std::min(std::max(to, from), text.size());
    return Chars(text.begin() + qsizetype(from), text.begin() + qsizetype(to));
}

Chars WithoutLeadingSpaces(const Chars &text)
{
    std::size_t begin = 0;
    while (begin < text.size() && IsSpace(text[begin]))
        ++begin;
    return Slice(text, begin, text.size());
}

Chars WithoutTrailingSpaces(const Chars &text)
{
    std::size_t end = text.size();
    while (end > 0 && IsSpace(text[end - 1]))
        --end;
    return Slice(text, 0, end);
}

// While two adjacent U+0020 remain, one left-to-right pass replaces each pair by one; then both ends.
Chars Collapsed(Chars text)
{
    const Chars pair{U' ', U' '};
    const Chars one{U' '};
    while (Find(text, pair, true))
        text = ReplaceAll(text, pair, one, true);
    return WithoutTrailingSpaces(WithoutLeadingSpaces(text));
}

struct Outcome {
    std::optional<OperationFailure::Kind> failure;
    Chars result;
};

Outcome Fails(OperationFailure::Kind kind)
{
    return {kind, {}};
}

Outcome Expected(Operation op, const Chars &t, const Chars &r, const Chars &s, bool matchCase, qint16 x)
{
    using K = OperationFailure::Kind;
    const std::size_t length = t.size();
    const Chars nbsp{U'\u00A0'};
    const Chars space{U' '};
    const std::optional<std::size_t> first = Find(t, s, matchCase);
    switch (op) {
    case Operation::RemoveAllSpaces:
        return {{}, ReplaceAll(ReplaceAll(t, nbsp, {}, true), space, {}, true)};
    case Operation::ReplaceAllSpaces:
        return {{}, ReplaceAll(ReplaceAll(t, nbsp, r, true), space, r, true)};
    case Operation::RemoveUserText:
        return {{}, ReplaceAll(t, s, {}, matchCase)};
    case Operation::ReplaceUserText:
        return {{}, ReplaceAll(t, s, r, matchCase)};
    case Operation::CollapseSpaces:
        return {{}, Collapsed(t)};
    case Operation::RemoveLetters:
        return {{}, Filter(t, IsLetter, false)};
    case Operation::ReplaceLetters:
        return {{}, Map(t, IsLetter, r, true)};
    case Operation::RemoveDigits:
        return {{}, Filter(t, IsDigit, false)};
    case Operation::ReplaceDigits:
        return {{}, Map(t, IsDigit, r, true)};
    case Operation::RemoveAlphanumerics:
        return {{}, Filter(t, IsAlphanumeric, false)};
    case Operation::ReplaceAlphanumerics:
        return {{}, Map(t, IsAlphanumeric, r, true)};
    case Operation::RemoveNonAlphanumerics:
        return {{}, Filter(t, IsAlphanumeric, true)};
    case Operation::ReplaceNonAlphanumerics:
        return {{}, Map(t, IsAlphanumericOrSpace, r, false)};
    case Operation::RemoveTextAfter:
        return {{}, first ? Slice(t, 0, *first + s.size()) : t};
    case Operation::ReplaceTextAfter: {
        if (!first)
            return {{}, t};
        Chars result = Slice(t, 0, *first + s.size());
        Append(result, r);
        return {{}, result};
    }
    case Operation::RemoveTextBefore:
        return {{}, first ? Slice(t, *first, length) : t};
    case Operation::ReplaceTextBefore: {
        if (!first)
            return {{}, t};
        Chars result = r;
        Append(result, Slice(t, *first, length));
        return {{}, result};
    }
    case Operation::RemoveFirstChars:
    case Operation::RemoveBeforePosition:
        if (x == 32767)
            return Fails(K::Overflow);
        if (x < 0)
            return Fails(K::InvalidArgument);
        return {{}, Slice(t, std::size_t(x), length)};
    case Operation::RemoveLastChars:
        if (x <= 0 || std::size_t(x) > length)
            return {{}, t};
        return {{}, Slice(t, 0, length - std::size_t(x))};
    case Operation::KeepFirstChars:
        if (x < 0)
            return Fails(K::InvalidArgument);
        return {{}, Slice(t, 0, std::size_t(x))};
    case Operation::RemoveLeadingSpaces:
        return {{}, WithoutLeadingSpaces(t)};
    case Operation::RemoveTrailingSpaces:
        return {{}, WithoutTrailingSpaces(t)};
    }
    Q_UNREACHABLE();
}

bool TakesNumber(Operation op)
{
    return op == Operation::RemoveFirstChars || op == Operation::RemoveLastChars || op == Operation::KeepFirstChars
        || op == Operation::RemoveBeforePosition;
}

const char *KindName(std::optional<OperationFailure::Kind> kind)
{
    if (!kind)
        return "a result";
    return *kind == OperationFailure::Kind::Overflow ? "overflow" : "invalid argument";
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    FuzzInput in(data, size);
    const Operation op = Operation(in.byte() % OperationCatalogue().size());
    const bool matchCase = in.byte() & 1;
    const QString name = in.text();
    RunParameters p;
    p.ReplaceWith = in.text();
    p.UserText = in.text();
    p.Number = in.text();

    // The number as the run turns it into one; its failure is the operation's failure.
    qint16 x = 0;
    std::optional<OperationFailure::Kind> numberFailure;
    if (TakesNumber(op)) {
        try {
            x = ConvertNumber(p.Number);
        } catch (const OperationFailure &failure) {
            numberFailure = failure.kind();
        }
    }
    const Outcome expected = numberFailure
        ? Fails(*numberFailure)
        : Expected(op, CharactersOf(name), CharactersOf(p.ReplaceWith), CharactersOf(p.UserText), matchCase, x);

    Outcome actual;
    QString result;
    try {
        result = ApplyOperation(op, name, p, matchCase);
    } catch (const OperationFailure &failure) {
        actual.failure = failure.kind();
    }

    const auto details = [&] {
        return "operation " + OperationCatalogue().at(int(op)).text.toUtf8() + (matchCase ? " (match case)" : "")
            + "\nname   " + Units(name) + "\nr      " + Units(p.ReplaceWith) + "\ns      " + Units(p.UserText)
            + "\nnumber " + Units(p.Number) + " -> " + QByteArray::number(x) + "\nexpected "
            + KindName(expected.failure) + " " + Units(TextOf(expected.result)) + "\nactual   "
            + KindName(actual.failure) + " " + Units(result);
    };
    if (expected.failure != actual.failure)
        Broken("the operation fails differently from its definition", details());
    if (!actual.failure && result != TextOf(expected.result))
        Broken("the operation's result differs from its definition", details());
    if (!HasLoneSurrogate(name) && !HasLoneSurrogate(p.ReplaceWith) && !HasLoneSurrogate(p.UserText)
        && HasLoneSurrogate(result))
        Broken("a surrogate pair was split", details());
    return 0;
}
