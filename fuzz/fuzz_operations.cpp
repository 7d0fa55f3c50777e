// Every catalogue entry's operation, as the run applies it, on arbitrary UTF-16 (lone surrogates
// included) with any answers and both case modes, against a small reference written from the operations'
// definitions: each entry's reference is found by its key, and an entry without one is reported.
//
// Input: one byte picks the catalogue entry, one byte the case mode, then the name, the replacement, the user
// text and the typed number as texts (FuzzInput.h).

#include "FuzzInput.h"

#include "engine/NumberReading.h"
#include "engine/OperationCatalogue.h"
#include "engine/OperationFailure.h"

#include <QChar>
#include <QHash>

#include <optional>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

// The reference works on characters: a surrogate pair is one character, a lone surrogate stands alone.
using Chars = std::vector<char32_t>;

// A high surrogate directly followed by a low one becomes one character; any other surrogate is
// kept as its own code unit. For example, "a", U+D83D, U+DE00 gives {0x61, 0x1F600}, and a high
// surrogate at the end stays alone.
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

// Characters above U+FFFF are written as a surrogate pair again, and every other value, including
// a lone surrogate, as one code unit, so TextOf(CharactersOf(x)) equals x.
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
    // Only U+0020 and the no-break space count; tabs and other white space are ordinary characters
    // to every operation below.
    return c == U' ' || c == U'\u00A0';
}
bool IsLetter(char32_t c)
{
    // Only ASCII letters; an accented or non-Latin letter counts as a non-letter.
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
    // Used only by replace-non-alphanumerics, so that U+0020 is kept there while the no-break
    // space is replaced.
    return IsAlphanumeric(c) || c == U' ';
}

// Letters compare without regard to case: each character's simple case folding.
char32_t Folded(char32_t c, bool matchCase)
{
    // A surrogate code unit is returned unchanged, so lone surrogates compare by their exact value
    // even without match case.
    if (matchCase || (c >= 0xD800 && c <= 0xDFFF))
        return c;
    return QChar::toCaseFolded(c);
}

bool OccursAt(const Chars &text, std::size_t at, const Chars &s, bool matchCase)
{
    // Keeps text[at + i] in range when s would run past the end of the text.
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
    // An s longer than the text never enters the loop and gives nullopt.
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
    // The search resumes at the end of the last occurrence, so occurrences never overlap. For
    // example, "aaa" with s "aa" matches once at 0, the search resumes at 2 and finds nothing,
    // giving r + "a".
    for (auto at = Find(text, s, matchCase); at; at = Find(text, s, matchCase, copied)) {
        result.insert(result.end(), text.begin() + qsizetype(copied), text.begin() + qsizetype(*at));
        Append(result, r);
        copied = *at + s.size();
    }
    result.insert(result.end(), text.begin() + qsizetype(copied), text.end());
    return result;
}

// A character whose membership equals replaceMembers is replaced by the whole of r. With false,
// the non-members are replaced instead.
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

// Keeps the characters whose membership equals keepMembers and drops the rest.
Chars Filter(const Chars &text, bool (*member)(char32_t), bool keepMembers)
{
    Chars result;
    for (const char32_t c : text) {
        if (member(c) == keepMembers)
            result.push_back(c);
    }
    return result;
}

// Both ends are clamped, so a range past the end or an inverted range gives an empty or shorter
// slice. For example, Slice of 3 characters from 5 to 9 is empty.
Chars Slice(const Chars &text, std::size_t from, std::size_t to)
{
    from = std::min(from, text.size());
    to = std::min(std::max(to, from), text.size());
    return Chars(text.begin() + qsizetype(from), text.begin() + qsizetype(to));
}

Chars WithoutLeadingSpaces(const Chars &text)
{
    std::size_t begin = 0;
    // Strips U+0020 and the no-break space alike.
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
    // Each pass can leave new pairs. Three spaces become two in the first pass, because the third
    // is copied after the replaced pair, and one in the second. Only U+0020 is collapsed, but both
    // kinds of space are trimmed at the ends.
    while (Find(text, pair, true))
        text = ReplaceAll(text, pair, one, true);
    return WithoutTrailingSpaces(WithoutLeadingSpaces(text));
}

// When failure is set, result stays empty and is not compared.
struct Outcome {
    std::optional<OperationFailure::Kind> failure;
    Chars result;
};

Outcome Fails(OperationFailure::Kind kind)
{
    return {kind, {}};
}

// What an operation is given, as characters: the name t, the replacement r, the user text s, the case
// mode and the converted number x.
struct Given {
    const Chars &t;
    const Chars &r;
    const Chars &s;
    bool matchCase;
    qint16 x;

    // The first occurrence of the user text in the name, with no match for an empty user text.
    std::optional<std::size_t> first() const { return Find(t, s, matchCase); }
};

// "Remove First x Character(s)" and "Remove All Text Before x Position" are one definition.
Outcome RemoveFromStart(const Given &g)
{
    // The overflow check comes first, so 32767 fails even on a long name. Any other x from 0
    // upward drops that many characters, and all of them once x reaches the length.
    if (g.x == 32767)
        return Fails(OperationFailure::Kind::Overflow);
    if (g.x < 0)
        return Fails(OperationFailure::Kind::InvalidArgument);
    return {{}, Slice(g.t, std::size_t(g.x), g.t.size())};
}

using Reference = Outcome (*)(const Given &);

// Each operation's definition, by its catalogue key; an entry without one here is reported.
const QHash<QString, Reference> &References()
{
    using K = OperationFailure::Kind;
    // Static, so the table of capture-free lambdas, each converted to a function pointer, is built
    // once for all runs.
    static const Chars nbsp{U'\u00A0'};
    static const Chars space{U' '};
    static const QHash<QString, Reference> references{
        {u"remove-spaces"_s,
            [](const Given &g) -> Outcome {
                return {{}, ReplaceAll(ReplaceAll(g.t, nbsp, {}, true), space, {}, true)};
            }},
        {u"replace-spaces"_s,
            [](const Given &g) -> Outcome {
                // No-break spaces are replaced first, so a space inside r is replaced again by the
                // second pass. For example, "a", U+00A0, "b" with r " x" gives "a xb" and then "a
                // xxb".
                return {{}, ReplaceAll(ReplaceAll(g.t, nbsp, g.r, true), space, g.r, true)};
            }},
        {u"remove-text"_s,
            [](const Given &g) -> Outcome {
                // An empty user text occurs nowhere, so the name comes back unchanged.
                return {{}, ReplaceAll(g.t, g.s, {}, g.matchCase)};
            }},
        {u"replace-text"_s,
            [](const Given &g) -> Outcome {
                return {{}, ReplaceAll(g.t, g.s, g.r, g.matchCase)};
            }},
        {u"single-spaces"_s,
            [](const Given &g) -> Outcome {
                // Only U+0020 runs are collapsed; a no-break space in the middle stays.
                return {{}, Collapsed(g.t)};
            }},
        {u"remove-letters"_s,
            [](const Given &g) -> Outcome {
                return {{}, Filter(g.t, IsLetter, false)};
            }},
        {u"replace-letters"_s,
            [](const Given &g) -> Outcome {
                return {{}, Map(g.t, IsLetter, g.r, true)};
            }},
        {u"remove-digits"_s,
            [](const Given &g) -> Outcome {
                return {{}, Filter(g.t, IsDigit, false)};
            }},
        {u"replace-digits"_s,
            [](const Given &g) -> Outcome {
                return {{}, Map(g.t, IsDigit, g.r, true)};
            }},
        {u"remove-alphanumerics"_s,
            [](const Given &g) -> Outcome {
                return {{}, Filter(g.t, IsAlphanumeric, false)};
            }},
        {u"replace-alphanumerics"_s,
            [](const Given &g) -> Outcome {
                return {{}, Map(g.t, IsAlphanumeric, g.r, true)};
            }},
        {u"remove-non-alphanumerics"_s,
            [](const Given &g) -> Outcome {
                // Unlike the replace form, this removes every space as a non-alphanumeric.
                return {{}, Filter(g.t, IsAlphanumeric, true)};
            }},
        {u"replace-non-alphanumerics"_s,
            [](const Given &g) -> Outcome {
                // U+0020 counts as kept here, while a no-break space is replaced by r.
                return {{}, Map(g.t, IsAlphanumericOrSpace, g.r, false)};
            }},
        {u"remove-after-text"_s,
            [](const Given &g) -> Outcome {
                const auto first = g.first();
                // Keeps the name up to and including the first occurrence, and the whole name when
                // there is none.
                return {{}, first ? Slice(g.t, 0, *first + g.s.size()) : g.t};
            }},
        {u"replace-after-text"_s,
            [](const Given &g) -> Outcome {
                const auto first = g.first();
                if (!first)
                    return {{}, g.t};
                // The replacement follows the kept part, which ends with the occurrence itself.
                Chars result = Slice(g.t, 0, *first + g.s.size());
                Append(result, g.r);
                return {{}, result};
            }},
        {u"remove-before-text"_s,
            [](const Given &g) -> Outcome {
                const auto first = g.first();
                // Drops what precedes the first occurrence and keeps the occurrence.
                return {{}, first ? Slice(g.t, *first, g.t.size()) : g.t};
            }},
        {u"replace-before-text"_s,
            [](const Given &g) -> Outcome {
                const auto first = g.first();
                if (!first)
                    return {{}, g.t};
                // r stands in front of the first occurrence, in place of what preceded it.
                Chars result = g.r;
                Append(result, Slice(g.t, *first, g.t.size()));
                return {{}, result};
            }},
        {u"remove-first"_s, RemoveFromStart},
        {u"remove-before-position"_s, RemoveFromStart},
        {u"remove-last"_s,
            [](const Given &g) -> Outcome {
                // A zero, negative or too large count leaves the name unchanged rather than
                // failing.
                if (g.x <= 0 || std::size_t(g.x) > g.t.size())
                    return {{}, g.t};
                return {{}, Slice(g.t, 0, g.t.size() - std::size_t(g.x))};
            }},
        {u"remove-after-position"_s,
            [](const Given &g) -> Outcome {
                // A count past the end keeps the whole name, because Slice clamps it.
                if (g.x < 0)
                    return Fails(K::InvalidArgument);
                return {{}, Slice(g.t, 0, std::size_t(g.x))};
            }},
        {u"remove-leading-spaces"_s,
            [](const Given &g) -> Outcome {
                return {{}, WithoutLeadingSpaces(g.t)};
            }},
        {u"remove-trailing-spaces"_s,
            [](const Given &g) -> Outcome {
                return {{}, WithoutTrailingSpaces(g.t)};
            }},
    };
    return references;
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
    // The first byte, modulo the catalogue's size, picks the entry, so every entry can be reached.
    const CatalogueEntry &entry = OperationCatalogue().at(in.byte() % OperationCatalogue().size());
    // An absent key gives a null function pointer, which is reported below.
    const Reference reference = References().value(entry.key);
    if (!reference)
        Broken("an operation has no reference definition", entry.key.toUtf8());
    // Only the low bit of the second byte sets the case mode.
    const bool matchCase = in.byte() & 1;
    const QString name = in.text();
    RunParameters p;
    p.ReplaceWith = in.text();
    p.UserText = in.text();
    p.Number = in.text();

    // The number as the run turns it into one; its failure is the operation's failure.
    qint16 x = 0;
    std::optional<OperationFailure::Kind> numberFailure;
    // Only entries that ask for a number convert it; otherwise x stays 0 and nothing can fail
    // here.
    if (entry.asks.number) {
        try {
            x = ConvertNumber(p.Number);
        } catch (const OperationFailure &failure) {
            numberFailure = failure.kind();
        }
    }
    const Chars t = CharactersOf(name);
    const Chars r = CharactersOf(p.ReplaceWith);
    const Chars s = CharactersOf(p.UserText);
    // A failed conversion is the expected outcome as it is, and the reference is not called.
    const Outcome expected = numberFailure ? Fails(*numberFailure) : reference(Given{t, r, s, matchCase, x});

    Outcome actual;
    QString result;
    try {
        // The operation gets the raw texts, including the number as typed, and converts them
        // itself.
        result = entry.apply(name, p, matchCase);
    } catch (const OperationFailure &failure) {
        actual.failure = failure.kind();
    }

    const auto details = [&] {
        return "operation " + entry.text.toUtf8() + (matchCase ? " (match case)" : "") + "\nname   " + Units(name)
            + "\nr      " + Units(p.ReplaceWith) + "\ns      " + Units(p.UserText) + "\nnumber " + Units(p.Number)
            + " -> " + QByteArray::number(x) + "\nexpected " + KindName(expected.failure) + " "
            + Units(TextOf(expected.result)) + "\nactual   " + KindName(actual.failure) + " " + Units(result);
    };
    // Both sides are nullopt when the operation succeeds, so a success on one side only is caught
    // too.
    if (expected.failure != actual.failure)
        Broken("the operation fails differently from its definition", details());
    if (!actual.failure && result != TextOf(expected.result))
        Broken("the operation's result differs from its definition", details());
    // A lone surrogate in the result is an error only when none of the three input texts held one.
    if (!HasLoneSurrogate(name) && !HasLoneSurrogate(p.ReplaceWith) && !HasLoneSurrogate(p.UserText)
        && HasLoneSurrogate(result))
        Broken("a surrogate pair was split", details());
    return 0;
}
