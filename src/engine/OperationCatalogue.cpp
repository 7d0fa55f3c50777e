/*
 * Builds the fixed table of name operations the user picks from. Each row pairs a display text and
 * a command-line key with two things worked out at compile time from the modRemoveReplace
 * function's own pointer type: the questions it needs (QuestionsOf) and a call that passes exactly
 * those answers (Apply). The table is a function-local static built on the first call, and the two
 * lookups scan it linearly, returning pointers into it that stay valid until the program exits.
 */
#include "engine/OperationCatalogue.h"

#include "engine/NumberReading.h"
#include "engine/modRemoveReplace.h"

#include <type_traits>

using namespace Qt::StringLiterals;

namespace {

// The shapes a name operation comes in: the name, then the answers it reads.
using TakesNothing = QString (*)(const QString &text);
using TakesReplacement = QString (*)(const QString &text, const QString &r);
using TakesUserText = QString (*)(const QString &text, const QString &s, bool matchCase);
using TakesUserTextAndReplacement
    = QString (*)(const QString &text, const QString &s, const QString &r, bool matchCase);
using TakesNumber = QString (*)(const QString &text, qint16 x);

// The questions an operation's parameters call for.
template <auto Operation> constexpr Questions QuestionsOf()
{
    using Shape = decltype(Operation);
    // The initialisers follow the field order of Questions: replacement, userText, number. A
    // function taking the user text and a replacement gives {true, true, false}, a number-taking
    // one {false, false, true}, and one taking only the name gives all false.
    return Questions{
        std::is_same_v<Shape, TakesReplacement> || std::is_same_v<Shape, TakesUserTextAndReplacement>,
        std::is_same_v<Shape, TakesUserText> || std::is_same_v<Shape, TakesUserTextAndReplacement>,
        std::is_same_v<Shape, TakesNumber>,
    };
}

// Calls the operation with the answers its parameters name; the number is converted on every call, so
// each name of a run fails the same way.
template <auto Operation> QString Apply(const QString &name, const RunParameters &p, bool matchCase)
{
    using Shape = decltype(Operation);
    // Only the branch that matches the shape is instantiated, so each Apply<Operation> compiles to
    // a single direct call with the answers that shape names.
    if constexpr (std::is_same_v<Shape, TakesNothing>)
        return Operation(name);
    else if constexpr (std::is_same_v<Shape, TakesReplacement>)
        return Operation(name, p.ReplaceWith);
    else if constexpr (std::is_same_v<Shape, TakesUserText>)
        return Operation(name, p.UserText, matchCase);
    else if constexpr (std::is_same_v<Shape, TakesUserTextAndReplacement>)
        return Operation(name, p.UserText, p.ReplaceWith, matchCase);
    else {
        // A function of any other type stops the build here, so a row can never reach run time
        // with a call the shapes do not cover.
        static_assert(std::is_same_v<Shape, TakesNumber>, "a name operation has one of the shapes above");
        // ConvertNumber is not caught here: its OperationFailure leaves through apply to the
        // caller. For example, "40000" throws Overflow, "abc" throws InvalidArgument, and "2.5"
        // passes 2 (a half rounds to the even neighbour).
        return Operation(name, ConvertNumber(p.Number));
    }
}

// One row: the operation's questions and its call both come from the operation's own parameters.
template <auto Operation> CatalogueEntry Entry(QString text, QString key, int statement)
{
    // Apply<Operation> captures nothing, so its address is a plain function pointer of exactly the
    // type CatalogueEntry::apply holds.
    return CatalogueEntry{std::move(text), std::move(key), QuestionsOf<Operation>(), statement, &Apply<Operation>};
}

} // namespace

// The list is built once, on first use, and C++ makes that first initialisation thread-safe. Its
// order is the display order, and the statement numbers show that it differs from the run's own
// order.
const QList<CatalogueEntry> &OperationCatalogue()
{
    namespace m = modRemoveReplace;
    // The statement numbers are those of the run's tests of the shown text, one every four lines from
    // 148 in the run's own order, which is not the display order.
    static const QList<CatalogueEntry> entries{
        Entry<m::RemoveAllSpaces>(u"Remove All Spaces in Filename"_s, u"remove-spaces"_s, 148),
        Entry<m::ReplaceAllSpaces>(u"Replace All Spaces in Filename"_s, u"replace-spaces"_s, 152),
        Entry<m::RemoveUserText>(u"Remove User-Defined Character(s) in Filename"_s, u"remove-text"_s, 200),
        Entry<m::ReplaceUserText>(u"Replace User-Defined Character(s) in Filename"_s, u"replace-text"_s, 204),
        Entry<m::CollapseSpaces>(
            u"Remove All Spaces Except for Single Spaces Between Words in Filename"_s, u"single-spaces"_s, 164),
        Entry<m::RemoveLetters>(u"Remove Alphabet Character(s) in Filename"_s, u"remove-letters"_s, 168),
        Entry<m::ReplaceLetters>(u"Replace Alphabet Character(s) in Filename"_s, u"replace-letters"_s, 172),
        Entry<m::RemoveDigits>(u"Remove Numeric Character(s) in Filename"_s, u"remove-digits"_s, 176),
        Entry<m::ReplaceDigits>(u"Replace Numeric Character(s) in Filename"_s, u"replace-digits"_s, 180),
        Entry<m::RemoveAlphanumerics>(
            u"Remove Alphanumeric Character(s) in Filename"_s, u"remove-alphanumerics"_s, 184),
        Entry<m::ReplaceAlphanumerics>(
            u"Replace Alphanumeric Character(s) in Filename"_s, u"replace-alphanumerics"_s, 188),
        Entry<m::RemoveNonAlphanumerics>(
            u"Remove Non-Alphanumeric Character(s) in Filename"_s, u"remove-non-alphanumerics"_s, 192),
        Entry<m::ReplaceNonAlphanumerics>(
            u"Replace Non-Alphanumeric Character(s) in Filename"_s, u"replace-non-alphanumerics"_s, 196),
        Entry<m::RemoveTextAfter>(
            u"Remove All Text After User-Defined Character(s) in Filename"_s, u"remove-after-text"_s, 208),
        Entry<m::ReplaceTextAfter>(
            u"Replace All Text After User-Defined Character(s) in Filename"_s, u"replace-after-text"_s, 212),
        Entry<m::RemoveTextBefore>(
            u"Remove All Text Before User-Defined Character(s) in Filename"_s, u"remove-before-text"_s, 216),
        Entry<m::ReplaceTextBefore>(
            u"Replace All Text Before User-Defined Character(s) in Filename"_s, u"replace-before-text"_s, 220),
        Entry<m::RemoveFirstChars>(u"Remove First x Character(s) in Filename"_s, u"remove-first"_s, 224),
        Entry<m::RemoveLastChars>(u"Remove Last x Character(s) in Filename"_s, u"remove-last"_s, 228),
        Entry<m::KeepFirstChars>(u"Remove All Text After x Position"_s, u"remove-after-position"_s, 232),
        Entry<m::RemoveBeforePosition>(u"Remove All Text Before x Position"_s, u"remove-before-position"_s, 236),
        Entry<m::RemoveLeadingSpaces>(
            u"Remove Extra Spaces at Beginning in Filename"_s, u"remove-leading-spaces"_s, 156),
        Entry<m::RemoveTrailingSpaces>(u"Remove Extra Spaces at End in Filename"_s, u"remove-trailing-spaces"_s, 160),
    };
    return entries;
}

// The comparison is exact and case-sensitive: a text that differs in case or spacing, or one from
// an unknown entry, gives nullptr. When several rows match, the first one wins.
const CatalogueEntry *SelectOperation(const QString &shownText)
{
    for (const CatalogueEntry &entry : OperationCatalogue()) {
        if (entry.text == shownText)
            return &entry;
    }
    return nullptr;
}

// This is the same linear scan as SelectOperation, but over the command-line keys. With duplicate
// keys only the first row could ever be found.
const CatalogueEntry *CatalogueEntryForKey(const QString &key)
{
    for (const CatalogueEntry &entry : OperationCatalogue()) {
        if (entry.key == key)
            return &entry;
    }
    return nullptr;
}
