#include "app/SafetyNet.h"

#include "engine/ShorteningRun.h"
#include "engine/UndoRun.h"
#include "platform/Dialogs.h"
#include "support/WindowPort.h"

void PreviewNewNames(WindowPort &window, FileList &list, Dialogs &dialogs, const PreviewPresenter &present)
{
    const std::optional<RunParameters> answers = AskForShortening(window, list, dialogs);
    if (!answers)
        return;
    const QList<PlanItem> plan = PlanRun(list, ChoicesOf(window), *answers);
    if (present(plan))
        RunShortening(window, list, dialogs, *answers);
}

QString UndoQuestionText(int files)
{
    return files == 1 ? QStringLiteral("Undo the last run? 1 file will be restored.")
                      : QStringLiteral("Undo the last run? %1 files will be restored.").arg(files);
}

QString NothingToUndoText()
{
    return QStringLiteral("There is no run to undo.");
}

QString NotRestoredMessageText(const QString &list)
{
    return QStringLiteral("These files could not be restored:\n") + list;
}

void UndoLastRun(WindowPort &window, Dialogs &dialogs, const QString &journalFolder)
{
    if (window.runInProgress())
        return;
    const UndoRun::Pending pending = UndoRun::Find(journalFolder);
    if (pending.journal.isEmpty()) {
        dialogs.message(NothingToUndoText(), MessageButtons::Ok, MessageIcon::Information);
        return;
    }
    if (dialogs.message(UndoQuestionText(pending.files), MessageButtons::YesNo, MessageIcon::Question)
        != MessageAnswer::Yes)
        return;
    const UndoRun::Result result = UndoRun::Undo(pending.journal);
    if (!result.notRestored.isEmpty())
        dialogs.message(NotRestoredMessageText(UndoRun::NotRestoredText(result.notRestored)), MessageButtons::Ok,
            MessageIcon::Warning);
}
