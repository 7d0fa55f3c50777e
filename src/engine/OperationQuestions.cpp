/*
 * Works out from an entry's shown text which answers a run needs, by searching the text for fixed
 * fragments. It then asks for those answers through Dialogs, reopening each box until its answer
 * passes a check.
 */
#include "engine/OperationQuestions.h"

#include "engine/NumberReading.h"
#include "platform/Dialogs.h"

using namespace Qt::StringLiterals;

namespace {

// The loop leaves only when an answer is acceptable. A cancelled box returns "", which both checks
// reject, so the question repeats.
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
    // The spaces around "x" keep letters inside words from matching: "Remove First x Character(s)"
    // asks for a number, while "Extra" does not.
    return shownText.contains(u" x ", Qt::CaseInsensitive);
}

Questions QuestionsInText(const QString &shownText)
{
    return Questions{AsksForReplacement(shownText), AsksForUserText(shownText), AsksForNumber(shownText)};
}

RunParameters AskRunParameters(Dialogs &dialogs, const QString &shownText)
{
    const Questions asks = QuestionsInText(shownText);
    RunParameters p;
    if (asks.replacement)
        p.ReplaceWith = AskUntilAnswered(dialogs, u"Replace Space(s) With: "_s, u"Replace With"_s, IsNotEmpty);
    if (asks.userText)
        p.UserText = AskUntilAnswered(dialogs, u"Enter String: "_s, u"Input"_s, IsNotEmpty);
    // The lambda picks the one-argument overload, which reads the system's number format. Because
    // it captures nothing, it converts to the plain function pointer that AskUntilAnswered takes.
    if (asks.number)
        p.Number = AskUntilAnswered(
            dialogs, u"Enter number: "_s, u"Input"_s, [](const QString &answer) { return IsAcceptableNumber(answer); });
    return p;
}
