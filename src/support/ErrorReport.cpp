/*
 * Builds the text of an error report, shows it in a warning box, and sends each failure a Guard
 * catches either to its handler or to that box. ComposeErrorReport joins the description, the
 * location text and the statement number.
 */
#include "support/ErrorReport.h"

QString LocationText(const QString &module, const QString &procedure, const QString &projectTag)
{
    return QStringLiteral("in ") + projectTag + QLatin1Char('.') + module + QLatin1Char('.') + procedure
        + QLatin1Char(' ');
}

QString SupportEmailAddress()
{
    return QStringLiteral(VELMORA_SUPPORT_EMAIL);
}

QString ComposeErrorReport(const QString &description, const QString &location, int statement)
{
    return description + QStringLiteral("\r\n") + location + QStringLiteral("at line ") + QString::number(statement)
        + QStringLiteral("\r\r") + QStringLiteral("Please email screenshot of this message to ")
        + SupportEmailAddress();
}

void ShowErrorReport(Dialogs &dialogs, const QString &description, const QString &location, int statement)
{
    dialogs.message(ComposeErrorReport(description, location, statement), MessageButtons::Ok, MessageIcon::Warning,
        QStringLiteral("Application Error"));
}

void Guard::report(const QString &description)
{
    // A handler set through handFailuresTo replaces the box entirely.
    if (m_handler) {
        m_handler(m_current, description);
        return;
    }
    ShowErrorReport(m_dialogs, description, m_location, m_current);
}
