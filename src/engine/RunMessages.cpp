/*
 * Turns a run's listener calls into the window's dialogs: a statement's error report, an
 * unwritable journal and failed copies show at once. Entries left alone and replaced files no
 * trash took are gathered and shown together when the run completes, before "Done.". A notKept
 * report waits in m_pending until the next done() says whether its copy succeeded, so the two
 * calls must come in that order.
 */
#include "engine/RunMessages.h"

#include "engine/CopyFailures.h"
#include "engine/ShorteningRun.h"
#include "platform/Dialogs.h"
#include "support/ErrorReport.h"

void RunMessages::notKept(const FileOperation &operation, const QString &why)
{
    m_pending = NotKept{operation.target, why};
}

void RunMessages::done(const FileOperation &operation, const OperationOutcome &outcome)
{
    Q_UNUSED(operation);
    // A copy that failed left the file it was to replace as it was.
    if (m_pending && outcome.succeeded)
        m_notKept.append(*m_pending);
    // Cleared on every done(), so a held report never carries over to a later operation.
    m_pending.reset();
}

namespace {

// A heading, then one line per file in run order up to MaxListed, then the number of the others.
QString ListText(QString text, const QList<RunMessages::FileReason> &files)
{
    const qsizetype listed = qMin<qsizetype>(files.size(), RunMessages::MaxListed);
    for (qsizetype i = 0; i < listed; ++i)
        text += QLatin1Char('\r') + files.at(i).path + QStringLiteral(": ") + files.at(i).why;
    // For example, 25 files with MaxListed at 20 give 20 lines, then "(and 5 more)".
    if (files.size() > listed)
        text += QStringLiteral("\r(and %1 more)").arg(files.size() - listed);
    return text;
}

} // namespace

QString RunMessages::NotKeptText(const QList<NotKept> &files)
{
    return ListText(files.size() == 1
            ? QStringLiteral("No trash could take this replaced file, so undo cannot bring it back:\r")
            : QStringLiteral("No trash could take these %1 replaced files, so undo cannot bring them back:\r")
                  .arg(files.size()),
        files);
}

QString RunMessages::RefusedText(const QList<FileReason> &entries)
{
    return ListText(entries.size() == 1 ? QStringLiteral("This file was left alone:\r")
                                        : QStringLiteral("These %1 files were left alone:\r").arg(entries.size()),
        entries);
}

void RunMessages::cannotShorten(int entry, const QString &path)
{
    Q_UNUSED(entry);
    if (m_listCannotShorten) {
        // It joins the refused entries, so it appears in their one message at completion rather
        // than in a box of its own for each entry.
        m_refused.append(FileReason{path, QStringLiteral("Cannot shorten")});
        return;
    }
    m_dialogs.message(QStringLiteral("Cannot shorten ") + path);
}

void RunMessages::refused(int entry, const QString &path, const QString &why)
{
    Q_UNUSED(entry);
    m_refused.append(FileReason{path, why});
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
    // Each list shows only when it holds something, as a warning: refused entries first, then
    // files no trash took, then always "Done." last.
    if (!m_refused.isEmpty())
        m_dialogs.message(RefusedText(m_refused), MessageButtons::Ok, MessageIcon::Warning);
    if (!m_notKept.isEmpty())
        m_dialogs.message(NotKeptText(m_notKept), MessageButtons::Ok, MessageIcon::Warning);
    m_dialogs.message(QStringLiteral("Done."));
}
