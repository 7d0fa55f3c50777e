#include "cli/ConsoleRun.h"

#include "cli/ConsoleControl.h"
#include "cli/ConsoleDialogs.h"
#include "cli/ConsoleText.h"
#include "engine/CopyFailures.h"
#include "engine/PlanPipeline.h"
#include "engine/RenameJob.h"
#include "engine/RunChoices.h"
#include "engine/RunListener.h"
#include "engine/RunPlan.h"
#include "engine/RunSession.h"
#include "engine/ShorteningRun.h"
#include "engine/UndoRun.h"
#include "filelist/FileList.h"
#include "rules/RulesRecipe.h"

#include <algorithm>
#include <csignal>
#include <memory>
#include <optional>
#include <utility>

using namespace Qt::StringLiterals;

namespace Cli {

namespace {

// Turns the run's events into the command line's report: a line "old -> new" on standard output for
// each file that changed, each problem on standard error with the reason the window shows, and the counts
// for the summary. It stands in for the window's messages, so nothing of the run is shown twice.
class RunReport final : public RunListener {
public:
    RunReport(std::FILE *out, std::FILE *err) : m_out(out), m_err(err) { }

    int changed = 0;
    int unchanged = 0; // a rename to the file's own name, a copy onto its own source
    int passedOverCount = 0; // hidden, a folder, missing, gone, no file to copy
    int failedOperations = 0;
    int cannotShortenCount = 0;
    int refusedCount = 0; // no file can have the name the run's name source gave
    int failed() const { return failedOperations + cannotShortenCount + refusedCount; }
    // The entries the run told of, each once: the order-safe apply need not take them in list order.
    int told = 0;

    void notKept(const FileOperation &, const QString &why) override { m_notKept = why; }

    void done(const FileOperation &operation, const OperationOutcome &outcome) override
    {
        // A file the copy replaced that no trash took: told once the copy is made (a failed copy left it).
        const std::optional<QString> notKept = std::exchange(m_notKept, std::nullopt);
        if (outcome.vanished)
            return; // passed over, and told as such
        if (operation.partial) {
            // An exchange or a move through a temporary name: the entries it places are told by placed(),
            // those it could not by refused(); a failure is only shown here.
            if (!outcome.succeeded)
                WriteLine(m_err,
                    u"velmora: "_s + Printable(operation.source)
                        + (operation.kind == FileOperation::Kind::Exchange ? u" <-> "_s : u" -> "_s)
                        + Printable(operation.target) + u": "_s + outcome.error);
            return;
        }
        ++told;
        if (outcome.unchanged) {
            ++unchanged; // a copy onto its own source, which the plan calls unchanged too
            return;
        }
        if (outcome.succeeded) {
            if (operation.source == operation.target) {
                ++unchanged;
                return;
            }
            writeChange(operation.source, operation.target);
            if (notKept)
                WriteLine(m_err,
                    u"velmora: "_s + Printable(operation.target)
                        + u": no trash could take the replaced file, so undo cannot bring it back ("_s
                        + Printable(*notKept) + u')');
            return;
        }
        ++failedOperations;
        WriteLine(m_err,
            u"velmora: "_s + Printable(operation.source) + u" -> "_s + Printable(operation.target) + u": "_s
                + outcome.error);
    }
    void placed(int, const QString &from, const QString &to) override
    {
        ++told;
        writeChange(from, to);
    }
    void passedOver(int, const QString &, PassedOver) override
    {
        ++told;
        ++passedOverCount;
    }
    void cannotShorten(int, const QString &path) override
    {
        ++told;
        ++cannotShortenCount;
        WriteLine(m_err, u"velmora: Cannot shorten "_s + Printable(path));
    }
    void refused(int, const QString &path, const QString &why) override
    {
        ++told;
        ++refusedCount;
        WriteLine(m_err, u"velmora: "_s + Printable(path) + u": "_s + Printable(why));
    }
    void failed(const RunFailure &failure) override
    {
        // The failure of a file operation was told with it; of the report itself only the description
        // means anything here, not where in the window's code it happened.
        if (!failure.operation)
            writeMessage(failure.description);
    }
    void journalUnavailable(const QString &why) override { writeMessage(UndoUnavailableText(why)); }
    void copiesFailed(const CopyFailures &failures) override { writeMessage(failures.message()); }

private:
    void writeChange(const QString &from, const QString &to)
    {
        ++changed;
        // One line per file of a run that may hold a great many: written through a buffer kept from one
        // line to the next.
        m_line.resize(0);
        m_line += Printable(from).toUtf8();
        m_line += " -> ";
        m_line += Printable(to).toUtf8();
        m_line += '\n';
        std::fwrite(m_line.constData(), 1, size_t(m_line.size()), m_out);
    }

    // A message of the window as lines on standard error.
    void writeMessage(QString text)
    {
        text.replace(u"\r\n"_s, u"\n"_s).replace(u'\r', u'\n');
        WriteLine(m_err, u"velmora: "_s + text);
    }

    std::FILE *m_out;
    std::FILE *m_err;
    QByteArray m_line;
    std::optional<QString> m_notKept; // why no trash took the file the coming copy replaces
};

QString Plural(int count, const QString &one, const QString &many)
{
    return QString::number(count) + u' ' + (count == 1 ? one : many);
}

QString SignalName(int signal)
{
    switch (signal) {
    case SIGTERM:
        return u"SIGTERM"_s;
    case SIGINT:
        return u"SIGINT"_s;
    case SIGHUP:
        return u"SIGHUP"_s;
    default:
        return u"signal "_s + QString::number(signal);
    }
}

RunChoices ChoicesOf(const Request &request)
{
    RunChoices choices;
    choices.operationText = request.operationText();
    choices.matchCase = request.matchCase;
    choices.save = request.copyFolder.isEmpty() ? SaveOption::Rename : SaveOption::Copy;
    choices.outputFolder = request.copyFolder;
    return choices;
}

// The summary that ends a run: what became of the entries, and the signal that stopped it.
QString SummaryOf(const RunReport &report, const Request &request, const FileList &list, const ConsoleControl &control)
{
    const bool copying = !request.copyFolder.isEmpty();
    QStringList parts{Plural(report.changed, copying ? u"file copied"_s : u"file renamed"_s,
        copying ? u"files copied"_s : u"files renamed"_s)};
    if (report.unchanged)
        parts << QString::number(report.unchanged) + u" unchanged"_s;
    if (report.passedOverCount > 0)
        parts << QString::number(report.passedOverCount) + u" passed over"_s;
    parts << QString::number(report.failed()) + u" failed"_s;
    QString summary = u"velmora: "_s + parts.join(u", "_s);
    if (control.isClosing()) {
        // The entries the run did not tell of were never reached.
        if (const int notReached = list.count() - report.told; notReached > 0)
            summary += u", "_s + QString::number(notReached) + u" not handled"_s;
        summary += u"; stopped by "_s + SignalName(control.stoppedBy());
    }
    return summary;
}

} // namespace

bool InConflict(const PlanItem &item)
{
    // A chain or a cycle of renames is no conflict for the order-safe apply; only a name wanted twice or
    // one that stays taken is.
    return item.status == PlanStatus::Conflict || (item.conflicts & (SameNewName | NameStaysTaken)) != 0;
}

QList<PlanItem> PlanRequest(
    const Request &request, const FileList &list, const NameRecipe *recipe, ConsoleControl &control)
{
    // Rules that read the files' own data read it first on every core; the plan then finds it cached.
    std::optional<Rules::RulesRecipe> rules;
    if (!recipe && request.rules)
        recipe = &rules.emplace(*request.rules);
    PlanOptions options;
    options.orderSafe = true;
    options.numberDuplicates = request.onConflict == OnConflict::Number;
    // A termination signal ends the reading and the plan of a long list early, as it stops a run before its
    // next file.
    PlanControl planControl;
    planControl.shouldStop = [&control] { return !control.proceed(); };
    return ComputePlan(list.texts(), ChoicesOf(request), request.parameters, recipe, options, planControl)
        .value_or(QList<PlanItem>());
}

void WritePlanLines(const QList<PlanItem> &plan, std::FILE *out)
{
    for (const PlanItem &item : plan) {
        QString what = StatusText(item.status);
        if (!item.reason.isEmpty())
            what += u": "_s + item.reason;
        QString line = Printable(item.path) + u'\t' + Printable(item.newName) + u'\t' + what;
        const QString conflicts = ConflictText(item, plan, ConflictWording::Listing);
        if (!conflicts.isEmpty())
            line += u'\t' + Printable(conflicts);
        WriteLine(out, line);
    }
    std::fflush(out);
}

bool StopForConflicts(const Request &request, const QList<PlanItem> &plan, std::FILE *err)
{
    if (request.onConflict != OnConflict::Stop)
        return false;
    int conflicts = 0;
    for (const PlanItem &item : plan) {
        if (!InConflict(item))
            continue;
        ++conflicts;
        WriteLine(err,
            u"velmora: "_s + Printable(item.path) + u": "_s
                + Printable(ConflictText(item, plan, ConflictWording::Listing)));
    }
    if (conflicts == 0)
        return false;
    WriteLine(err,
        u"velmora: "_s + Plural(conflicts, u"file"_s, u"files"_s)
            + u" in conflict; nothing was changed (--on-conflict skip or number applies the rest)"_s);
    return true;
}

int ApplyPlanned(const Request &request, const FileList &list, const QList<PlanItem> &plan, ConsoleControl &control,
    std::FILE *out, std::FILE *err)
{
    RunReport report(out, err);
    // The report stands in for the window's messages; the dialogs would only show what the run tells
    // beside its events.
    ConsoleDialogs dialogs(err);
    RunOptions options;
    options.presenter = &report;
    RenameJob job(control, dialogs, ChoicesOf(request), request.parameters);
    job.setOptions(options);
    job.apply(list, plan);
    std::fflush(out);
    WriteLine(err, SummaryOf(report, request, list, control));
    return report.failed() ? ExitSomeFailed : ExitSuccess;
}

int ApplyToFiles(const Request &request, const FileList &list, ConsoleControl &control, std::FILE *out, std::FILE *err)
{
    const QList<PlanItem> plan = PlanRequest(request, list, nullptr, control);
    if (control.isClosing()) {
        // Stopped while planning: no file was touched.
        WriteLine(err, SummaryOf(RunReport(out, err), request, list, control));
        return ExitSomeFailed;
    }
    if (StopForConflicts(request, plan, err))
        return ExitSomeFailed;
    return ApplyPlanned(request, list, plan, control, out, err);
}

int PrintPlan(const Request &request, const FileList &list, ConsoleControl &control, std::FILE *out, std::FILE *err)
{
    const QList<PlanItem> plan = PlanRequest(request, list, nullptr, control);
    if (control.isClosing())
        return ExitSomeFailed; // a plan of part of the list would mislead
    WritePlanLines(plan, out);
    WriteLine(err, u"velmora: dry run, nothing changed: "_s + SummaryText(Summarize(plan)));
    const bool stops = request.onConflict == OnConflict::Stop && std::any_of(plan.cbegin(), plan.cend(), InConflict);
    return stops ? ExitSomeFailed : ExitSuccess;
}

int UndoLastRun(ConsoleControl &control, std::FILE *out, std::FILE *err)
{
    Q_UNUSED(out);
    // The frame of a run, as the window's undo holds it (nothing else runs in the command line meanwhile).
    RunSession session(control);
    const UndoRun::Pending pending = UndoRun::Find();
    if (pending.journal.isEmpty()) {
        WriteLine(err, u"velmora: there is no run to undo"_s);
        return ExitSomeFailed;
    }
    // A termination signal stops the undo after the step in progress; the journal stays undoable.
    session.showBusyPointer();
    const UndoRun::Result result = UndoRun::Undo(pending.journal, [&session] { return !session.stopping(); });
    // A signal that came during the last step is handed on too: the program then ends by it after the
    // summary, as after a run.
    session.end();
    for (const UndoRun::NotRestored &file : result.notRestored)
        WriteLine(err, u"velmora: "_s + Printable(file.path) + u": "_s + file.reason);
    for (const QString &problem : result.problems)
        WriteLine(err, u"velmora: "_s + Printable(problem));
    WriteLine(err,
        u"velmora: "_s + Plural(result.restored, u"file restored"_s, u"files restored"_s)
            + (result.notRestored.isEmpty() ? QString()
                                            : u", "_s + QString::number(result.notRestored.size()) + u" not restored"_s)
            + (result.stopped ? u"; stopped by "_s + SignalName(control.stoppedBy())
                        + u", and the rest of the run stays to be undone"_s
                              : QString()));
    return result.failed() || result.stopped ? ExitSomeFailed : ExitSuccess;
}

} // namespace Cli
