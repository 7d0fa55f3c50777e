#include "engine/RunMessages.h"

#include "engine/CopyFailures.h"
#include "engine/ShorteningRun.h"
#include "platform/Dialogs.h"
#include "support/ErrorReport.h"

void RunMessages::cannotShorten(int entry, const QString &path)
{
    Q_UNUSED(entry);
    m_dialogs.message(QStringLiteral("Cannot shorten ") + path);
}

void RunMessages::failed(const RunFailure &failure)
{
    ShowErrorReport(m_dialogs, failure.description, m_location, failure.statement);
}

void RunMessages::journalUnavailable(const QString &why)
{
    m_dialogs.message(UndoUnavailableText(why));
}

void RunMessages::copiesFailed(const CopyFailures &failures)
{
    failures.show(m_dialogs);
}

void RunMessages::completed()
{
    m_dialogs.message(QStringLiteral("Done."));
}
