#include "engine/RunJournalFolder.h"

#include "platform/FileSystem.h"
#include "platform/Trash.h"

#include <QDir>
#include <QFile>

#include <algorithm>

namespace RunJournal {

namespace {

QString stem(const QString &fileName)
{
    return fileName.left(fileName.lastIndexOf(u'.'));
}

} // namespace

QString Folder()
{
    QString state = qEnvironmentVariable("XDG_STATE_HOME");
    if (state.isEmpty() || !QDir::isAbsolutePath(state))
        state = QDir::homePath() + QStringLiteral("/.local/state");
    return state + QStringLiteral("/velmora");
}

std::optional<Journal> Read(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    std::optional<Journal> journal = Parse(file.readAll());
    if (journal) {
        journal->path = path;
        journal->undone = path.endsWith(UndoneSuffix);
    }
    return journal;
}

QStringList JournalFiles(const QString &folder)
{
    QStringList names
        = QDir(folder).entryList({QStringLiteral("run-*") + JournalSuffix, QStringLiteral("run-*") + UndoneSuffix,
                                     QStringLiteral("run-*") + DamagedSuffix},
            QDir::Files | QDir::Hidden);
    std::sort(names.begin(), names.end(), [](const QString &a, const QString &b) { return stem(a) > stem(b); });
    QStringList paths;
    paths.reserve(names.size());
    for (const QString &name : std::as_const(names))
        paths << folder + u'/' + name;
    return paths;
}

QString NewestUndoable(const QString &folder)
{
    const QStringList files = JournalFiles(folder);
    for (const QString &path : files) {
        if (path.endsWith(JournalSuffix))
            return path;
    }
    return QString();
}

bool MarkUndone(const QString &path)
{
    if (!path.endsWith(JournalSuffix))
        return false;
    return FileSystem::renameNoReplace(path, path.chopped(JournalSuffix.size()) + UndoneSuffix).ok();
}

bool SetAside(const QString &path)
{
    if (!path.endsWith(JournalSuffix))
        return false;
    return FileSystem::renameNoReplace(path, path.chopped(JournalSuffix.size()) + DamagedSuffix).ok();
}

QString TrashInfoPath(const QString &trashPath)
{
    return FileSystem::trashInfoPath(trashPath);
}

void Prune(const QString &folder, int keep)
{
    const QStringList files = JournalFiles(folder);
    for (qsizetype i = keep; i < files.size(); ++i)
        QFile::remove(files.at(i));
}

} // namespace RunJournal
