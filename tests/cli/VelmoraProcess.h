#pragma once

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

class QProcess;

// Runs the velmora program as a separate process, never through a shell, with its settings, state and
// data folders in a temporary folder of its own: the same folders for every run of one object, so that
// --undo finds the journal of an earlier --apply.
class VelmoraProcess {
public:
    struct Result {
        int exitCode = -1;
        QString out;
        QString err;
        QStringList outLines() const;
    };

    VelmoraProcess();

    // The program under test: $VELMORA_BINARY, else the one of this build.
    static QString binary();

    Result run(const QStringList &arguments, const QString &workingFolder = QString()) const;
    // Starts the program as run() does, without waiting for it: the caller talks to it (sends it a
    // signal) and waits.
    void start(QProcess &process, const QStringList &arguments, const QString &workingFolder = QString()) const;
    // The same with arguments given as raw bytes, for names that are not UTF-8 (QProcess would convert
    // them).
    Result runBytes(const QList<QByteArray> &arguments) const;

    QString stateFolder() const { return m_home.path() + QStringLiteral("/state"); }
    // XDG_CONFIG_HOME of the runs: settings, and the rule presets in velmora/rules.
    QString configFolder() const { return m_home.path() + QStringLiteral("/config"); }
    // Where the trash and other data go unless setDataFolder() named another.
    QString dataFolder() const { return m_data.isEmpty() ? m_home.path() + QStringLiteral("/data") : m_data; }
    // XDG_DATA_HOME for the runs of run() from now on (a folder that need not exist).
    void setDataFolder(const QString &folder) { m_data = folder; }
    // An environment variable of the runs of run() and start() from now on; a null value leaves it out.
    void setVariable(const QString &name, const QString &value) { m_variables.insert(name, value); }
    // What the program reads on standard input (a terminal's device, say) instead of nothing.
    void setInputFile(const QString &path) { m_input = path; }

private:
    QTemporaryDir m_home;
    QString m_data;
    QMap<QString, QString> m_variables;
    QString m_input;
};
