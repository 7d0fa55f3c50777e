#include "app/SafetyNet.h"

#include "engine/NameSource.h"
#include "engine/PlanApply.h"
#include "engine/RunSession.h"
#include "engine/ShorteningRun.h"
#include "engine/UndoRun.h"
#include "filelist/FileList.h"
#include "platform/Dialogs.h"
#include "support/WindowPort.h"

void PreviewNewNames(WindowPort &window, FileList &list, Dialogs &dialogs, const PreviewPresenter &present)
{
    const std::optional<RunParameters> answers = AskForShortening(window, list, dialogs);
    if (!answers)
        return;
    QList<PlanItem> numbered;
    if (!present(*answers, numbered))
        return;
    if (numbered.isEmpty()) {
        RunShortening(window, list, dialogs, *answers);
        return;
    }
    // The window's own run, entry by entry, with the names the preview showed.
    const std::unique_ptr<NameSource> names = PlanNames(numbered);
    RunOptions options;
    options.names = names.get();
    RunShortening(window, list, dialogs, *answers, options);
}

void ApplyDialogPlan(WindowPort &window, const FileList &list, Dialogs &dialogs, const QList<PlanItem> &plan,
    const QString &operationText)
{
    if (!CheckBeforeRun(window, list, dialogs) || plan.size() != list.count())
        return;
    RunOptions options;
    options.operationText = operationText;
    ApplyPlan(window, list, dialogs, RunParameters(), plan, options);
}

QString UndoQuestionText(int files)
{
    return files == 1 ? QStringLiteral("Undo the last run? 1 file will be restored.")
                      : QStringLiteral("Undo the last run? %1 files will be restored.").arg(files);
}

QString UndoQuestionText(int files, int cannot, const QString &list)
{
    return UndoQuestionText(files) + u'\n' + CannotBeRestoredText(cannot, list);
}

QString CannotBeRestoredText(int cannot, const QString &list)
{
    return (cannot == 1 ? QStringLiteral("1 file cannot be restored:\n")
                        : QStringLiteral("%1 files cannot be restored:\n").arg(cannot))
        + list;
}

QString NothingRestorableText(int cannot, const QString &list)
{
    return QStringLiteral("Nothing of the last run can be restored now; it stays undoable.\n")
        + CannotBeRestoredText(cannot, list);
}

QString NothingToUndoText()
{
    return QStringLiteral("There is no run to undo.");
}

QString RestoredText(int files)
{
    return files == 1 ? QStringLiteral("1 file restored.") : QStringLiteral("%1 files restored.").arg(files);
}

QString NotRestoredMessageText(const QString &list)
{
    return QStringLiteral("These files could not be restored:\n") + list;
}

void UndoLastRun(WindowPort &window, Dialogs &dialogs, const QString &journalFolder)
{
    if (window.runInProgress())
        return;
    // The frame of a run: from here a second command does nothing while the undo asks or runs, and the busy
    // pointer shows while it reads the files, put back before each box.
    RunSession session(window);
    session.showBusyPointer();
    const UndoRun::Pending pending = UndoRun::Find(journalFolder);
    if (pending.journal.isEmpty()) {
        session.restorePointer();
        dialogs.message(NothingToUndoText(), MessageButtons::Ok, MessageIcon::Information);
        return;
    }
    // The same decisions the undo makes, on the files as they are now. What is wrong with the journal
    // itself follows the rest of a box's text.
    const UndoRun::Result check = UndoRun::Check(pending.journal);
    session.restorePointer();
    const int cannot = int(check.notRestored.size());
    const QString cannotList = UndoRun::NotRestoredText(check.notRestored, ListedFiles);
    if (check.restored == 0 && cannot > 0) {
        dialogs.message((QStringList{NothingRestorableText(cannot, cannotList)} + check.problems).join(u'\n'),
            MessageButtons::Ok, MessageIcon::Warning);
        return;
    }
    // A journal that is empty or damaged changes no file: the undo only deals with it, and says so.
    const bool onlyTheJournal = check.restored == 0 && !check.problems.isEmpty();
    if (!onlyTheJournal) {
        const QString question
            = cannot == 0 ? UndoQuestionText(check.restored) : UndoQuestionText(check.restored, cannot, cannotList);
        if (dialogs.message(
                (QStringList{question} + check.problems).join(u'\n'), MessageButtons::YesNo, MessageIcon::Question)
            != MessageAnswer::Yes)
            return;
    }
    // A termination signal stops the undo after the step in progress, as it stops a run: the window is
    // closing, so nothing more is said, and the rest of the run stays to be undone. The undo gives the
    // window no turns meanwhile, so only a signal closes it.
    session.showBusyPointer();
    const UndoRun::Result result = UndoRun::Undo(pending.journal, [&session] { return !session.stopping(); });
    if (result.stopped || !session.end())
        return;
    session.restorePointer();
    QStringList lines;
    // Of a journal that named nothing to restore, only what was wrong with it is worth a word.
    if (result.restored > 0 || !result.notRestored.isEmpty() || result.problems.isEmpty())
        lines << RestoredText(result.restored);
    if (!result.notRestored.isEmpty())
        lines << NotRestoredMessageText(UndoRun::NotRestoredText(result.notRestored, ListedFiles));
    lines += result.problems;
    dialogs.message(
        lines.join(u'\n'), MessageButtons::Ok, result.failed() ? MessageIcon::Warning : MessageIcon::Information);
}
