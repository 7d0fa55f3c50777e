#pragma once

#include <QList>
#include <QLocale>
#include <QString>
#include <QtGlobal>

#include <optional>

class Dialogs;

// The "Shorten Option" entries the user picks from, the questions a run asks for the chosen entry, and
// the mapping of an entry to its name operation.

// In the order the entries are shown.
enum class Operation {
    RemoveAllSpaces,
    ReplaceAllSpaces,
    RemoveUserText,
    ReplaceUserText,
    CollapseSpaces,
    RemoveLetters,
    ReplaceLetters,
    RemoveDigits,
    ReplaceDigits,
    RemoveAlphanumerics,
    ReplaceAlphanumerics,
    RemoveNonAlphanumerics,
    ReplaceNonAlphanumerics,
    RemoveTextAfter,
    ReplaceTextAfter,
    RemoveTextBefore,
    ReplaceTextBefore,
    RemoveFirstChars,
    RemoveLastChars,
    KeepFirstChars,
    RemoveBeforePosition,
    RemoveLeadingSpaces,
    RemoveTrailingSpaces,
};

struct CatalogueEntry {
    QString text;
    Operation operation;
    QString key; // the stable name the command line selects the entry by
};

// The 23 entries in display order; the texts are also what the settings store keeps.
const QList<CatalogueEntry> &OperationCatalogue();

// The operation whose display text equals the shown text exactly (case counts), if any.
std::optional<Operation> SelectOperation(const QString &shownText);

// The entry whose key equals the given one exactly, if any.
const CatalogueEntry *CatalogueEntryForKey(const QString &key);

// The answers of one run; a parameter the chosen entry does not ask for stays empty.
struct RunParameters {
    QString ReplaceWith;
    QString UserText;
    QString Number; // as typed: converted each time an operation needs it
};

// Which questions a shown text calls for: each a case-insensitive search for a fragment of the text.
bool AsksForReplacement(const QString &shownText);
bool AsksForUserText(const QString &shownText);
bool AsksForNumber(const QString &shownText);

// Asks, in this order, for the replacement, the user text and the number that the shown text calls for;
// each box comes back until its answer is acceptable (cancelling gives "", which never is).
RunParameters AskRunParameters(Dialogs &dialogs, const QString &shownText);

// A number is an optional sign, digits with an optional decimal part, and an optional exponent, written
// either the plain way ("-2.5e3") or in the user's number format (its decimal point, signs, exponent and
// digits). No grouping separators, no spaces: the text is taken exactly as typed.
bool IsAcceptableNumber(const QString &typed);
bool IsAcceptableNumber(const QString &typed, const QLocale &userFormat);

// The typed number rounded to the nearest whole number, a half to the even neighbour. Throws an
// OperationFailure: Overflow outside -32768..32767, InvalidArgument when the text is not a number.
qint16 ConvertNumber(const QString &typed);
qint16 ConvertNumber(const QString &typed, const QLocale &userFormat);

// Applies the operation to one name; converts the number first when the operation takes one. Throws the
// OperationFailure of the conversion or of the operation.
QString ApplyOperation(Operation op, const QString &name, const RunParameters &p, bool matchCase);
