/*
 * Collects the source and reason of each failed copy in the order they were noted, and turns them
 * into the single warning shown when the run ends.
 */
#include "engine/CopyFailures.h"

#include "platform/Dialogs.h"

void CopyFailures::note(const QString &source, const QString &reason)
{
    m_failures.append({source, reason});
}

QString CopyFailures::message() const
{
    // Lines are separated by '\r', and each entry begins with one, so a blank line follows the
    // heading. With 25 failures: "These 25 files…", 20 entries, then "(and 5 more)".
    QString text = m_failures.size() == 1 ? QStringLiteral("This file was not copied:\r")
                                          : QStringLiteral("These %1 files were not copied:\r").arg(m_failures.size());
    const qsizetype listed = qMin<qsizetype>(m_failures.size(), MaxListed);
    for (qsizetype i = 0; i < listed; ++i)
        text += QLatin1Char('\r') + m_failures.at(i).source + QStringLiteral(": ") + m_failures.at(i).reason;
    if (m_failures.size() > listed)
        text += QStringLiteral("\r(and %1 more)").arg(m_failures.size() - listed);
    return text;
}

void CopyFailures::show(Dialogs &dialogs) const
{
    if (!isEmpty())
        dialogs.message(message(), MessageButtons::Ok, MessageIcon::Warning);
}
