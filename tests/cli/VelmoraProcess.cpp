/*
 * Starts the program under test as a child process whose XDG settings, state and data folders
 * point into this object's temporary folder, so successive runs from one object share them. run()
 * goes through start(), which builds a QProcess environment and waits up to two minutes for the
 * program to finish. runBytes() instead builds argv and envp by hand for posix_spawn, so argument
 * bytes reach the program unchanged, and it reads the output back from files. Both return a Result
 * whose exitCode stays -1 when the program could not start, timed out or did not exit normally.
 */
#include "VelmoraProcess.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTest>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <vector>

// The process's own environment, copied entry by entry into envp in runBytes(), which does not use
// QProcessEnvironment.
extern char **environ;

namespace {

// Splits on newlines and drops one trailing empty piece, so "a\nb\n" gives {"a", "b"}, and empty
// text gives an empty list rather than {""}.
QStringList Lines(const QString &text)
{
    QStringList lines = text.split(QLatin1Char('\n'));
    if (!lines.isEmpty() && lines.constLast().isEmpty())
        lines.removeLast();
    return lines;
}

} // namespace

QStringList VelmoraProcess::Result::outLines() const
{
    return Lines(out);
}

VelmoraProcess::VelmoraProcess()
{
    // Creates the three folders before any run, so the program finds them already there.
    for (const char *folder : {"/config", "/state", "/data"})
        QDir().mkpath(m_home.path() + QLatin1String(folder));
}

QString VelmoraProcess::binary()
{
    const QString fromEnvironment = qEnvironmentVariable("VELMORA_BINARY");
    return fromEnvironment.isEmpty() ? QStringLiteral(VELMORA_BUILT_BINARY) : fromEnvironment;
}

void VelmoraProcess::start(QProcess &process, const QStringList &arguments, const QString &workingFolder) const
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), m_home.path() + QStringLiteral("/config"));
    environment.insert(QStringLiteral("XDG_STATE_HOME"), m_home.path() + QStringLiteral("/state"));
    environment.insert(QStringLiteral("XDG_DATA_HOME"), dataFolder());
    environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    // Applied after the fixed entries, so setVariable() can override or remove even the XDG
    // folders and LC_ALL; a null value removes the variable.
    for (auto variable = m_variables.cbegin(); variable != m_variables.cend(); ++variable) {
        if (variable.value().isNull())
            environment.remove(variable.key());
        else
            environment.insert(variable.key(), variable.value());
    }
    process.setProcessEnvironment(environment);
    if (!workingFolder.isEmpty())
        process.setWorkingDirectory(workingFolder);
    // Without an input file, standard input is the null device, so any read sees end of file at
    // once.
    process.setStandardInputFile(m_input.isEmpty() ? QProcess::nullDevice() : m_input);
    process.start(binary(), arguments);
}

VelmoraProcess::Result VelmoraProcess::run(const QStringList &arguments, const QString &workingFolder) const
{
    QProcess process;
    start(process, arguments, workingFolder);
    Result result;
    // A timeout after 120000 ms or a crash returns the default Result: exitCode -1 with empty out
    // and err.
    if (!process.waitForFinished(120'000) || process.exitStatus() != QProcess::NormalExit)
        return result;
    result.exitCode = process.exitCode();
    result.out = QString::fromUtf8(process.readAllStandardOutput());
    result.err = QString::fromUtf8(process.readAllStandardError());
    return result;
}

VelmoraProcess::Result VelmoraProcess::runBytes(const QList<QByteArray> &arguments) const
{
    const QByteArray program = QFile::encodeName(binary());
    // The QByteArrays behind these pointers outlive the posix_spawn call, which only reads them.
    std::vector<char *> argv{const_cast<char *>(program.constData())};
    for (const QByteArray &argument : arguments)
        argv.push_back(const_cast<char *>(argument.constData()));
    argv.push_back(nullptr);

    QList<QByteArray> environment;
    // Inherited XDG folder entries are dropped so that the ones appended next are the only ones;
    // unlike start(), this path sets no LC_ALL and none of the setVariable() variables.
    for (char **entry = environ; *entry; ++entry) {
        const QByteArray variable(*entry);
        if (!variable.startsWith("XDG_CONFIG_HOME=") && !variable.startsWith("XDG_STATE_HOME=")
            && !variable.startsWith("XDG_DATA_HOME="))
            environment << variable;
    }
    environment << "XDG_CONFIG_HOME=" + QFile::encodeName(m_home.path()) + "/config"
                << "XDG_STATE_HOME=" + QFile::encodeName(m_home.path()) + "/state"
                << "XDG_DATA_HOME=" + QFile::encodeName(dataFolder());
    std::vector<char *> envp;
    for (const QByteArray &variable : environment)
        envp.push_back(const_cast<char *>(variable.constData()));
    envp.push_back(nullptr);

    // The output goes into files, so no pipe can fill up while the program runs.
    const QByteArray outPath = QFile::encodeName(m_home.path()) + "/out";
    const QByteArray errPath = QFile::encodeName(m_home.path()) + "/err";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Each call truncates the same out and err files in the home folder, so only the latest run's
    // output is kept.
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, outPath.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, errPath.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    pid_t pid = 0;
    // posix_spawn takes argv[0] as a path with no PATH search; a nonzero return leaves exitCode at
    // -1.
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    Result result;
    if (spawned != 0)
        return result;
    int status = 0;
    // A failed wait or a child ended by a signal leaves exitCode at -1.
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status))
        return result;
    result.exitCode = WEXITSTATUS(status);
    QFile out(QFile::decodeName(outPath));
    QFile err(QFile::decodeName(errPath));
    // A file that cannot be opened leaves the matching text empty.
    if (out.open(QIODevice::ReadOnly))
        result.out = QString::fromUtf8(out.readAll());
    if (err.open(QIODevice::ReadOnly))
        result.err = QString::fromUtf8(err.readAll());
    return result;
}
