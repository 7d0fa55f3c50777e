/*
 * Names, lists, orders and removes the journal files of one folder, and works out the next
 * sequence number. Every listing goes through journalNames(), which matches the "run-" files with
 * any of the three suffixes. JournalFiles() sorts them newest first by SequenceOf(), and
 * NewestUndoable() and Prune() both walk that order. A journal changes state only by a rename of
 * its suffix, so NextSequence() still sees undone and damaged journals.
 */
#include "engine/RunJournalFolder.h"

#include "platform/FileSystem.h"

#include <QDir>
#include <QFile>

#include <algorithm>

namespace RunJournal {

namespace {

QString stem(const QString &fileName)
{
    return fileName.left(fileName.lastIndexOf(u'.'));
}

const QLatin1StringView Prefix("run-");
constexpr int SequenceDigits = 10;

// The names of the folder's journals (both ".journal" and ".undone"), in no order.
QStringList journalNames(const QString &folder)
{
    return QDir(folder).entryList({QStringLiteral("run-*") + JournalSuffix, QStringLiteral("run-*") + UndoneSuffix,
                                      QStringLiteral("run-*") + DamagedSuffix},
        QDir::Files | QDir::Hidden);
}

} // namespace

qint64 SequenceOf(QStringView fileName)
{
    const qsizetype dot = fileName.lastIndexOf(u'.');
    if (!fileName.startsWith(Prefix) || dot < Prefix.size())
        return 0;
    // Only a run of at least ten plain digits counts, e.g. "run-0000000042.journal" gives 42; a
    // version 1 name has a dash between its fields and fails the digit check, and digits too many
    // for a qint64 fail toLongLong, both giving 0.
    const QStringView digits = fileName.sliced(Prefix.size(), dot - Prefix.size());
    // A version 1 name starts with an eight-digit date and goes on with more fields.
    if (digits.size() < SequenceDigits)
        return 0;
    for (const QChar c : digits) {
        if (c < u'0' || c > u'9')
            return 0;
    }
    bool ok = false;
    const qint64 sequence = digits.toLongLong(&ok);
    return ok ? sequence : 0;
}

// Sequence 42 gives "<folder>/run-0000000042.journal"; a sequence needing more than ten digits is
// written in full, which SequenceOf() still reads.
QString JournalPath(const QString &folder, qint64 sequence)
{
    return folder + QStringLiteral("/run-%1").arg(sequence, SequenceDigits, 10, QLatin1Char('0')) + JournalSuffix;
}

qint64 NextSequence(const QString &folder)
{
    // Starting from 0 makes an empty or missing folder give 1; undone and damaged files count too,
    // so their numbers are not handed out again while they remain.
    qint64 highest = 0;
    for (const QString &name : journalNames(folder))
        highest = std::max(highest, SequenceOf(name));
    return highest + 1;
}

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
    struct Named {
        qint64 sequence;
        QString stem;
        QString name;
    };
    QList<Named> journals;
    for (const QString &name : journalNames(folder))
        journals.append(Named{SequenceOf(name), stem(name), name});
    // Newest first: by sequence, and those without one (version 1) by their names, which start with
    // their time.
    std::sort(journals.begin(), journals.end(), [](const Named &a, const Named &b) {
        if (a.sequence != b.sequence)
            return a.sequence > b.sequence;
        return a.stem != b.stem ? a.stem > b.stem : a.name > b.name;
    });
    QStringList paths;
    paths.reserve(journals.size());
    for (const Named &journal : std::as_const(journals))
        paths << folder + u'/' + journal.name;
    return paths;
}

QString NewestUndoable(const QString &folder)
{
    const QStringList files = JournalFiles(folder);
    // Newer ".undone" and ".damaged" files are passed over; an empty string means no journal is
    // left to undo.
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

void Prune(const QString &folder, int keep)
{
    const QStringList files = JournalFiles(folder);
    // Files from index keep onward are the oldest of any suffix; keep at or above the count
    // removes nothing, and a failed removal is ignored.
    for (qsizetype i = keep; i < files.size(); ++i)
        QFile::remove(files.at(i));
}

} // namespace RunJournal
