#include "cli/ConsoleDialogs.h"

#include "cli/ConsoleText.h"

MessageAnswer ConsoleDialogs::showMessage(const MessageRequest &request)
{
    // The boxes' line breaks (CR LF, or a lone CR) become the terminal's.
    QString text = request.text;
    text.replace(QLatin1String("\r\n"), QLatin1String("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
    WriteLine(m_errors, QStringLiteral("velmora: ") + text);
    return request.buttons == MessageButtons::YesNo ? m_yesNoAnswer : MessageAnswer::Ok;
}
