#pragma once

#include <QString>

class Dialogs;

// The questions a run asks before it starts, and the answers it keeps.

// The answers of one run; a parameter the chosen entry does not ask for stays empty.
struct RunParameters {
    QString ReplaceWith;
    QString UserText;
    QString Number; // as typed: converted each time an operation needs it
};

// Which of the answers an operation reads: the replacement, the user text, the number.
struct Questions {
    bool replacement = false;
    bool userText = false;
    bool number = false;

    friend bool operator==(const Questions &, const Questions &) = default;
};

// Which questions a shown text calls for: each a case-insensitive search for a fragment of the text
// ("replace", "User-Defined", " x "). Every catalogue entry's own questions agree with these.
bool AsksForReplacement(const QString &shownText);
bool AsksForUserText(const QString &shownText);
bool AsksForNumber(const QString &shownText);
Questions QuestionsInText(const QString &shownText);

// Asks, in this order, for the replacement, the user text and the number that the shown text calls for;
// each box comes back until its answer is acceptable (cancelling gives "", which never is).
RunParameters AskRunParameters(Dialogs &dialogs, const QString &shownText);
