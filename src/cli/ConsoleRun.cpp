#include "cli/ConsoleRun.h"

#include "cli/ConsoleDialogs.h"
#include "cli/ConsoleText.h"
#include "cli/ConsoleWindow.h"
#include "engine/RunChoices.h"
#include "engine/RunListener.h"
#include "engine/RunPlan.h"
#include "engine/ShorteningRun.h"
#include "engine/UndoRun.h"
#include "filelist/FileList.h"

using namespace Qt::StringLiterals;

namespace Cli {

namespace {

const QString ErrorReportTitle = u"Application Error"_s;
const QString CannotShorten = u"Cannot shorten "_s;

// Turns the run's file operations and messages into the command line's report: a line "old -> new" on
// standard output for each file that changed, each problem on standard error with the reason the window
// shows, and the counts for the summary.
class RunReport final : public RunListener, public Dialogs {
public:
    RunReport(std::FILE *out, std::FILE *err) : m_out(out), m_err(err) { }

    int operations = 0; // renames and copies the run made or tried
    int changed = 0;
    int unchanged = 0; // a rename to the file's own name
    int failedOperations = 0;
    int cannotShorten = 0;
    int failed() const { return failedOperations + cannotShorten; }

    void done(const FileOperation &operation, const OperationOutcome &outcome) override
    {
        if (outcome.vanished)
            return;
        ++operations;
        if (outcome.succeeded) {
            if (operation.source == operation.target) {
                ++unchanged;
                return;
            }
            ++changed;
            // One line per file of a run that may hold a great many: written through a buffer kept from
            // one line to the next.
            m_line.resize(0);
            m_line += Printable(operation.source).toUtf8();
            m_line += " -> ";
            m_line += Printable(operation.target).toUtf8();
            m_line += '\n';
            std::fwrite(m_line.constData(), 1, size_t(m_line.size()), m_out);
            return;
        }
        ++failedOperations;
        WriteLine(m_err,
            u"velmora: "_s + Printable(operation.source) + u" -> "_s + Printable(operation.target) + u": "_s
                + outcome.error);
        // The run reports the same failure in its error report: that box adds nothing here.
        m_reported = outcome.error;
    }

protected:
    MessageAnswer showMessage(const MessageRequest &request) override
    {
        if (request.text == u"Done."_s)
            return MessageAnswer::Ok;
        if (request.text.startsWith(CannotShorten)) {
            ++cannotShorten;
            WriteLine(m_err, u"velmora: "_s + CannotShorten + Printable(request.text.mid(CannotShorten.size())));
            return MessageAnswer::Ok;
        }
        QString text = request.text;
        if (request.title == ErrorReportTitle) {
            // Only the description: where in the window's code it happened means nothing here.
            text = text.left(text.indexOf(u'\r'));
            if (!m_reported.isNull() && text == m_reported) {
                m_reported.clear();
                return MessageAnswer::Ok;
            }
        }
        text.replace(u"\r\n"_s, u"\n"_s).replace(u'\r', u'\n');
        WriteLine(m_err, u"velmora: "_s + text);
        return MessageAnswer::Ok;
    }
    QString askInput(const InputRequest &) override { return QString(); }
    QString askOpenFiles(const OpenFilesRequest &) override { return QString(); }
    QString askFolder(const QString &, const QString &) override { return QString(); }
    void showFolder(const QString &) override { }

private:
    std::FILE *m_out;
    std::FILE *m_err;
    QString m_reported;
    QByteArray m_line;
};

QString Plural(int count, const QString &one, const QString &many)
{
    return QString::number(count) + u' ' + (count == 1 ? one : many);
}

RunChoices ChoicesOf(const Request &request)
{
    RunChoices choices;
    choices.operationText = request.entry->text;
    choices.matchCase = request.matchCase;
    choices.save = request.copyFolder.isEmpty() ? SaveOption::Rename : SaveOption::Copy;
    choices.outputFolder = request.copyFolder;
    return choices;
}

} // namespace

int ApplyToFiles(const Request &request, const FileList &list, std::FILE *out, std::FILE *err)
{
    ConsoleWindow window(request.entry->text, request.matchCase, request.copyFolder);
    RunReport report(out, err);
    RunOptions options;
    options.listener = &report;
    RunShortening(window, list, report, request.parameters, options);

    // An entry the run neither shortened nor touched was passed over (hidden, a folder, gone).
    const int passedOver = list.count() - report.operations - report.cannotShorten;
    const bool copying = !request.copyFolder.isEmpty();
    QStringList parts{Plural(report.changed, copying ? u"file copied"_s : u"file renamed"_s,
        copying ? u"files copied"_s : u"files renamed"_s)};
    if (report.unchanged)
        parts << QString::number(report.unchanged) + u" unchanged"_s;
    if (passedOver > 0)
        parts << QString::number(passedOver) + u" passed over"_s;
    parts << QString::number(report.failed()) + u" failed"_s;
    std::fflush(out);
    WriteLine(err, u"velmora: "_s + parts.join(u", "_s));
    return report.failed() ? ExitSomeFailed : ExitSuccess;
}

int PrintPlan(const Request &request, const FileList &list, std::FILE *out, std::FILE *err)
{
    const QList<PlanItem> plan = PlanRun(list, ChoicesOf(request), request.parameters);
    for (const PlanItem &item : plan) {
        QString what = StatusText(item.status);
        if (!item.reason.isEmpty())
            what += u": "_s + item.reason;
        QString line = Printable(item.path) + u'\t' + Printable(item.newName) + u'\t' + what;
        if (item.conflicts != NoConflict) {
            QStringList conflicts;
            if (item.conflicts & SameNewName)
                conflicts << u"conflict: another file gets the same new name"_s;
            if (item.conflicts & NewNameOfLaterEntry)
                conflicts << u"conflict: the new name is that of a later file"_s;
            if (item.conflicts & NameWantedByEarlier)
                conflicts << u"conflict: an earlier file wants this name"_s;
            if (item.conflictWith >= 0 && item.conflictWith < plan.size())
                conflicts.last() += u" ("_s + Printable(plan[item.conflictWith].path) + u')';
            line += u'\t' + conflicts.join(u"; "_s);
        }
        WriteLine(out, line);
    }
    std::fflush(out);
    WriteLine(err, u"velmora: dry run, nothing changed: "_s + SummaryText(Summarize(plan)));
    return ExitSuccess;
}

int UndoLastRun(std::FILE *out, std::FILE *err)
{
    Q_UNUSED(out);
    const UndoRun::Pending pending = UndoRun::Find();
    if (pending.journal.isEmpty()) {
        WriteLine(err, u"velmora: there is no run to undo"_s);
        return ExitSomeFailed;
    }
    const UndoRun::Result result = UndoRun::Undo(pending.journal);
    for (const UndoRun::NotRestored &file : result.notRestored)
        WriteLine(err, u"velmora: "_s + Printable(file.path) + u": "_s + file.reason);
    WriteLine(err,
        u"velmora: "_s + Plural(result.restored, u"file restored"_s, u"files restored"_s)
            + (result.notRestored.isEmpty()
                    ? QString()
                    : u", "_s + QString::number(result.notRestored.size()) + u" not restored"_s));
    return result.notRestored.isEmpty() ? ExitSuccess : ExitSomeFailed;
}

} // namespace Cli
