#include "cli/EditNames.h"

#include "cli/ConsoleControl.h"
#include "cli/ConsoleRun.h"
#include "cli/ConsoleText.h"
#include "engine/NameLines.h"
#include "engine/NameSource.h"
#include "filelist/FileList.h"
#include "platform/TerminationSignals.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QScopeGuard>
#include <QSocketNotifier>
#include <QStringDecoder>
#include <QTemporaryFile>

#include <cerrno>
#include <csignal>
#include <optional>
#include <utility>

#include <unistd.h>

using namespace Qt::StringLiterals;

namespace Cli {

namespace {

// A command split into words as a shell splits them, without expanding anything: blanks separate words,
// '...' is taken as it is, "..." too except for a backslash before $, `, ", \ or a line break, and a
// backslash outside quotes takes the next character as it is (a line break after it goes). Nothing when a
// quote is not closed.
std::optional<QStringList> SplitShellWords(const QString &command)
{
    QStringList words;
    QString word;
    bool inWord = false;
    for (qsizetype i = 0; i < command.size(); ++i) {
        const QChar c = command[i];
        if (c == u' ' || c == u'\t' || c == u'\n') {
            if (inWord)
                words << std::exchange(word, QString());
            inWord = false;
            continue;
        }
        if (c == u'\\' && i + 1 < command.size() && command[i + 1] == u'\n') {
            ++i; // a line continued
            continue;
        }
        inWord = true;
        if (c == u'\'') {
            const qsizetype end = command.indexOf(u'\'', i + 1);
            if (end < 0)
                return std::nullopt;
            word += QStringView(command).sliced(i + 1, end - i - 1);
            i = end;
        } else if (c == u'"') {
            for (++i;; ++i) {
                if (i == command.size())
                    return std::nullopt;
                const QChar d = command[i];
                if (d == u'"')
                    break;
                if (d == u'\\' && i + 1 < command.size() && QStringView(u"$`\"\\\n").contains(command[i + 1])) {
                    if (command[++i] != u'\n')
                        word += command[i];
                    continue;
                }
                word += d;
            }
        } else if (c == u'\\') {
            if (i + 1 < command.size())
                word += command[++i];
        } else {
            word += c;
        }
    }
    if (inWord)
        words << word;
    return words;
}

// The editor's command as the user set it ($VISUAL, else $EDITOR, else vi), split into words by the shell's
// rules (so "code --wait" and quoted paths work), never run through a shell. Nothing when it cannot be split.
std::optional<QStringList> EditorCommand(std::FILE *err)
{
    for (const char *variable : {"VISUAL", "EDITOR"}) {
        const QString value = qEnvironmentVariable(variable);
        const std::optional<QStringList> words = SplitShellWords(value);
        if (!words) {
            WriteLine(err,
                u"velmora: cannot start the editor '"_s + Printable(value) + u"' of $"_s + QLatin1String(variable)
                    + u": a quote is not closed; nothing was changed"_s);
            return std::nullopt;
        }
        if (!words->isEmpty())
            return words;
    }
    return QStringList{u"vi"_s};
}

// Hands events on (the termination signals among them) until `done` holds or a termination signal stops the command.
template <typename Done> void WaitUntil(const ConsoleControl &control, Done done)
{
    while (!done() && !control.isClosing())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

enum class EditorEnd { Edited, Failed, Stopped };

// Runs the editor on `path` with the program's own terminal: standard input, output and error are the
// editor's too. On a termination signal meanwhile the editor is asked to end, and is ended
// if it does not within a few seconds.
EditorEnd RunEditor(const QString &path, ConsoleControl &control, std::FILE *err)
{
    const std::optional<QStringList> words = EditorCommand(err);
    if (!words)
        return EditorEnd::Failed;
    const QStringList &command = *words;
    const QString shown = Printable(QStringList(command).join(u' '));
    QProcess editor;
    editor.setProcessChannelMode(QProcess::ForwardedChannels);
    editor.setInputChannelMode(QProcess::ForwardedInputChannel);
    // A broken pipe ends the editor as it ends any program, whatever the toolkit set for this one.
    editor.setChildProcessModifier([] { ::signal(SIGPIPE, SIG_DFL); });
    editor.start(command.first(), command.mid(1) << path);
    WaitUntil(control, [&] { return editor.state() == QProcess::NotRunning; });
    if (control.isClosing()) {
        if (editor.state() != QProcess::NotRunning) {
            editor.terminate();
            if (!editor.waitForFinished(5000)) {
                editor.kill();
                editor.waitForFinished(5000);
            }
        }
        return EditorEnd::Stopped;
    }
    if (editor.error() == QProcess::FailedToStart) {
        WriteLine(err,
            u"velmora: cannot start the editor '"_s + shown + u"': "_s + editor.errorString()
                + u"; nothing was changed"_s);
        return EditorEnd::Failed;
    }
    if (editor.exitStatus() != QProcess::NormalExit || editor.exitCode() != 0) {
        const QString how = editor.exitStatus() == QProcess::NormalExit
            ? u"with status "_s + QString::number(editor.exitCode())
            : u"abnormally"_s;
        WriteLine(err, u"velmora: the editor '"_s + shown + u"' ended "_s + how + u"; nothing was changed"_s);
        return EditorEnd::Failed;
    }
    return EditorEnd::Edited;
}

// A line of standard input (a terminal), without waiting past a termination signal; nothing when one
// stopped the command. An empty answer at the end of input.
std::optional<QByteArray> ReadAnswer(const ConsoleControl &control)
{
    QByteArray line;
    bool ended = false;
    QSocketNotifier notifier(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&notifier, &QSocketNotifier::activated, &notifier, [&] {
        char buffer[256];
        const ssize_t got = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (got < 0 && (errno == EINTR || errno == EAGAIN))
            return;
        if (got <= 0) {
            ended = true;
            return;
        }
        line.append(buffer, got);
        ended = line.contains('\n');
    });
    WaitUntil(control, [&] { return ended; });
    if (control.isClosing())
        return std::nullopt;
    return line;
}

} // namespace

int EditNames(const Request &request, const FileList &list, ConsoleControl &control, std::FILE *out, std::FILE *err)
{
    const int count = list.count();
    if (count == 0) {
        WriteLine(err, u"velmora: no files to edit; nothing was changed"_s);
        return ExitSuccess;
    }
    QStringList paths;
    paths.reserve(count);
    for (int i = 1; i <= count; ++i)
        paths << list.textAt(i);
    const QString text = NameLines::Text(paths);
    paths.clear();

    // Only the user may read the names; the file goes as soon as it has been read back, and at any end of
    // the program before that, a second termination signal's included.
    QTemporaryFile file(QDir::tempPath() + u"/velmora-XXXXXX.txt"_s);
    if (!file.open()) {
        WriteLine(err,
            u"velmora: cannot make a temporary file in '"_s + Printable(QDir::tempPath()) + u"': "_s
                + file.errorString() + u"; nothing was changed"_s);
        return ExitSomeFailed;
    }
    const QString path = file.fileName();
    TerminationSignals::holdTemporary(QFile::encodeName(path));
    const auto release = qScopeGuard([] { TerminationSignals::releaseTemporary(); });
    const QByteArray written = text.toUtf8();
    if (file.write(written) != written.size() || !file.flush()) {
        WriteLine(err,
            u"velmora: cannot write '"_s + Printable(path) + u"': "_s + file.errorString()
                + u"; nothing was changed"_s);
        return ExitSomeFailed;
    }
    file.close();

    const EditorEnd end = RunEditor(path, control, err);
    if (end != EditorEnd::Edited)
        return ExitSomeFailed;

    // Read by its name: an editor may have written a new file in its place.
    QFile edited(path);
    if (!edited.open(QIODevice::ReadOnly)) {
        WriteLine(err,
            u"velmora: cannot read the edited names from '"_s + Printable(path) + u"': "_s + edited.errorString()
                + u"; nothing was changed"_s);
        return ExitSomeFailed;
    }
    const QByteArray bytes = edited.readAll();
    edited.close();
    file.remove();
    TerminationSignals::releaseTemporary();

    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString editedText = decoder.decode(bytes);
    if (decoder.hasError()) {
        WriteLine(err, u"velmora: the edited names are not valid UTF-8; nothing was changed"_s);
        return ExitUsage;
    }
    QStringList lines = NameLines::SplitLines(editedText);
    if (lines.size() != count) {
        const QString has = lines.size() == 1 ? u"1 line"_s : QString::number(lines.size()) + u" lines"_s;
        const QString needed = count == 1 ? u"1 is"_s : QString::number(count) + u" are"_s;
        WriteLine(err,
            u"velmora: the edited file has "_s + has + u", and "_s + needed
                + u" needed, one per file; nothing was changed"_s);
        return ExitUsage;
    }
    if (bytes == written || lines == NameLines::SplitLines(text)) {
        WriteLine(err, u"velmora: the names were not changed; nothing to do"_s);
        return ExitSuccess;
    }

    const NameLines::Recipe names(std::move(lines));
    const QList<PlanItem> plan = PlanRequest(request, list, &names, control);
    if (control.isClosing())
        return ExitSomeFailed;
    WritePlanLines(plan, out);
    const PlanSummary summary = Summarize(plan);
    WriteLine(err, u"velmora: the edited names: "_s + SummaryText(summary));
    if (StopForConflicts(request, plan, err))
        return ExitSomeFailed;
    if (summary.count(PlanStatus::Renamed) == 0) {
        WriteLine(err, u"velmora: no file gets a new name; nothing was changed"_s);
        return summary.problems ? ExitSomeFailed : ExitSuccess;
    }

    if (!request.yes) {
        if (!::isatty(STDIN_FILENO)) {
            WriteLine(err,
                u"velmora: standard input is not a terminal to ask on; --yes applies the names without "
                "asking; nothing was changed"_s);
            return ExitSomeFailed;
        }
        std::fputs("Apply? [y/N] ", err);
        std::fflush(err);
        const std::optional<QByteArray> answer = ReadAnswer(control);
        if (!answer) {
            std::fputs("\n", err);
            return ExitSomeFailed;
        }
        if (!answer->endsWith('\n'))
            std::fputs("\n", err);
        const QString word = QString::fromUtf8(*answer).trimmed().toLower();
        if (word != u"y"_s && word != u"yes"_s) {
            WriteLine(err, u"velmora: nothing was changed"_s);
            return ExitSuccess;
        }
    }
    return ApplyPlanned(request, list, plan, control, out, err);
}

} // namespace Cli
