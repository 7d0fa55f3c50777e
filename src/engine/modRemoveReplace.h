#pragma once

#include <QString>
#include <QtGlobal>

#include <array>
#include <string_view>

// The name operations: pure text transformations of a file's name (extension included). None of them
// touches a file; only the four number operations can fail, with an OperationFailure.
//
// Positions and lengths count Unicode characters: a surrogate pair is one character and is never split.
// A user text s is searched as one string; an empty s occurs nowhere, so it leaves the text unchanged.
namespace modRemoveReplace {

// A set of characters below U+0100, tested by plain equality (no case folding, no locale rules).
struct CharacterSet {
    consteval explicit CharacterSet(std::u16string_view members)
    {
        for (char16_t c : members) {
            if (c >= 256)
                throw "a character set holds only characters below U+0100";
            bits[c >> 6] |= quint64(1) << (c & 63);
        }
    }
    constexpr bool contains(char16_t c) const noexcept { return c < 256 && ((bits[c >> 6] >> (c & 63)) & 1); }

    std::array<quint64, 4> bits{};
};

inline constexpr CharacterSet SpaceSet{u" \u00A0"};
inline constexpr CharacterSet LetterSet{u"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"};
inline constexpr CharacterSet DigitSet{u"0123456789"};
inline constexpr CharacterSet AlphanumericSet{u"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789"};
// U+0020 but not U+00A0: replacing the non-members keeps ordinary spaces only.
inline constexpr CharacterSet AlphanumericSpaceSet{u"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789 "};

enum class MapMode { ReplaceMembers, ReplaceNonMembers };
enum class FilterMode { DropMembers, DropNonMembers };

// One pass over the text: every character to be replaced gives one copy of r (a surrogate pair too).
QString MapCharacters(const QString &text, const CharacterSet &set, const QString &r, MapMode mode);
// One pass over the text, keeping the order of the characters that stay.
QString FilterCharacters(const QString &text, const CharacterSet &set, FilterMode mode);

QString RemoveAllSpaces(const QString &text);
QString ReplaceAllSpaces(const QString &text, const QString &r);
QString RemoveUserText(const QString &text, const QString &s, bool matchCase);
QString ReplaceUserText(const QString &text, const QString &s, const QString &r, bool matchCase);
QString CollapseSpaces(const QString &text);
QString RemoveLetters(const QString &text);
QString ReplaceLetters(const QString &text, const QString &r);
QString RemoveDigits(const QString &text);
QString ReplaceDigits(const QString &text, const QString &r);
QString RemoveAlphanumerics(const QString &text);
QString ReplaceAlphanumerics(const QString &text, const QString &r);
QString RemoveNonAlphanumerics(const QString &text);
QString ReplaceNonAlphanumerics(const QString &text, const QString &r);
QString RemoveTextAfter(const QString &text, const QString &s, bool matchCase);
QString ReplaceTextAfter(const QString &text, const QString &s, const QString &r, bool matchCase);
QString RemoveTextBefore(const QString &text, const QString &s, bool matchCase);
QString ReplaceTextBefore(const QString &text, const QString &s, const QString &r, bool matchCase);
QString RemoveFirstChars(const QString &text, qint16 x);
QString RemoveLastChars(const QString &text, qint16 x);
QString KeepFirstChars(const QString &text, qint16 x);
QString RemoveBeforePosition(const QString &text, qint16 x);
QString RemoveLeadingSpaces(const QString &text);
QString RemoveTrailingSpaces(const QString &text);

} // namespace modRemoveReplace
