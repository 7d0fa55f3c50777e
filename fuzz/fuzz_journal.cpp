// The run journal on arbitrary bytes: reading it never crashes, and an undo driven by it (torn,
// damaged or made up) only moves files along the operations it records, never creates, overwrites or
// changes a file, removes only a copy the run wrote, and brings a replaced file back only from the trash.
//
// Each run resets a small folder of real files (the state after a run: renamed files, a copy that
// replaced a file now in the trash, and a working folder for relative names), writes the input as the
// newest journal under a temporary XDG_STATE_HOME and undoes it with the program's own undo. Every "@"
// of the input stands for the folder's path, so the seeds can name its files. A journal that names a
// place outside the folder is only read, never undone, so the run cannot reach other files.
//
// Input: the journal's bytes.

#include "FuzzInput.h"

#include "engine/RunJournal.h"
#include "engine/UndoRun.h"
#include "platform/Trash.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QHash>
#include <QSet>
#include <QTemporaryDir>

#include <sys/stat.h>
#include <unistd.h>

namespace {

struct Fixture {
    QTemporaryDir root;
    QString folder; // the files of the run, two levels below the root
    QString state; // XDG_STATE_HOME
    QString journals; // the program's journal folder in it
};

Fixture *fixture = nullptr;

// The folder after a run: "a a.txt" and "b b.txt" renamed, out/x copied over a file now in the trash.
const QList<std::pair<const char *, QByteArray>> Files{
    {"aa.txt", "A"},
    {"bb.txt", "B"},
    {"c c.txt", "C"},
    {"sub/d.txt", "D"},
    {"out/x", "new X"},
    {"Trash/files/x", "old X"},
    {"Trash/info/x.trashinfo", "[Trash Info]\nPath=@/out/x\n"}, // "@": the folder
    {"cwd/a", "relative a"},
};

void Reset()
{
    QDir(fixture->folder).removeRecursively();
    QDir(fixture->journals).removeRecursively();
    QDir().mkpath(fixture->journals);
    for (const auto &[name, content] : Files) {
        const QString path = fixture->folder + u'/' + QString::fromUtf8(name);
        QDir().mkpath(path.left(path.lastIndexOf(u'/')));
        const QByteArray bytes = QByteArray(content).replace('@', QFile::encodeName(fixture->folder));
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
            Broken("the fixture cannot be written", path.toUtf8());
    }
}

struct FileState {
    QString path;
    QByteArray content;
    bool operator==(const FileState &other) const = default;
};

// Every file of the folder by inode.
QHash<quint64, FileState> Snapshot()
{
    QHash<quint64, FileState> files;
    QDirIterator it(fixture->folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        struct stat status { };
        if (::lstat(QFile::encodeName(path).constData(), &status) != 0)
            Broken("a file of the fixture cannot be read", path.toUtf8());
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            Broken("a file of the fixture cannot be opened", path.toUtf8());
        files.insert(quint64(status.st_ino), FileState{path, file.readAll()});
    }
    return files;
}

// A name of the journal as the undo resolves it: relative names against the working folder.
QString Resolved(const QString &path)
{
    return QDir::cleanPath(QDir(fixture->folder + QStringLiteral("/cwd")).absoluteFilePath(path));
}

bool Inside(const QString &path, const QString &folder)
{
    return path == folder || path.startsWith(folder + u'/');
}

struct Allowed {
    QList<std::pair<QString, QString>> moves; // from, to (a folder's move carries what is in it)
    QSet<QString> removals;
};

// What the undo may do by the journal's records, each name exactly as written (as an absolute path).
Allowed AllowedBy(const RunJournal::Journal &journal)
{
    struct Step {
        char kind = 0;
        QString first, second, trash;
        bool failed = false, written = false, putBack = false;
    };
    // A rename or an exchange is a step of its own; the other records belong to their entry's last step.
    QList<Step> steps;
    QHash<int, qsizetype> current;
    for (const RunJournal::Record &record : journal.records) {
        // The reference reads the kinds by their letters, as the format writes them.
        const char kind = char(record.kind);
        const bool opens = kind == 'R' || kind == 'E' || !current.contains(record.entry);
        if (opens) {
            current.insert(record.entry, steps.size());
            steps.append(Step{});
        }
        Step &step = steps[current.value(record.entry)];
        switch (kind) {
        case 'R':
        case 'E':
        case 'C':
            step.kind = kind;
            step.first = record.first;
            step.second = record.second;
            break;
        case 'X':
            step.trash = record.second;
            break;
        case 'W':
            step.written = true;
            break;
        case 'P':
            step.putBack = true;
            break;
        case 'F':
            step.failed = true;
            break;
        }
    }
    Allowed allowed;
    for (const Step &step : std::as_const(steps)) {
        // A failed copy changed nothing, unless the file it replaced went to the trash and stayed there.
        const bool trashed = !step.trash.isEmpty() && !step.putBack;
        if (step.kind == 0 || (step.failed && !(step.kind == 'C' && trashed)))
            continue;
        // Only absolute names are names of the run's files.
        if ((step.kind == 'R' || step.kind == 'E') && step.first.startsWith(u'/') && step.second.startsWith(u'/'))
            allowed.moves.append({QDir::cleanPath(step.second), QDir::cleanPath(step.first)});
        // An exchange undone moves each file to the other name.
        if (step.kind == 'E' && step.first.startsWith(u'/') && step.second.startsWith(u'/'))
            allowed.moves.append({QDir::cleanPath(step.first), QDir::cleanPath(step.second)});
        if (step.kind != 'C' || !step.second.startsWith(u'/'))
            continue;
        if (step.written)
            allowed.removals.insert(QDir::cleanPath(step.second));
        // A replaced file comes back only from the trash, which knows of it.
        if (trashed && step.trash.startsWith(u'/') && QFile::exists(FileSystem::trashInfoPath(step.trash))) {
            allowed.moves.append({QDir::cleanPath(step.trash), QDir::cleanPath(step.second)});
            allowed.removals.insert(QDir::cleanPath(FileSystem::trashInfoPath(step.trash)));
        }
    }
    return allowed;
}

// Whether a file can get from one path to another through the allowed moves (of it or of a folder
// that holds it), one after the other.
bool Reachable(const QString &from, const QString &to, const Allowed &allowed)
{
    QSet<QString> seen{from};
    QList<QString> queue{from};
    while (!queue.isEmpty()) {
        const QString at = queue.takeFirst();
        if (at == to)
            return true;
        for (const auto &[source, target] : allowed.moves) {
            if (!Inside(at, source))
                continue;
            const QString next = target + at.mid(source.size());
            if (!seen.contains(next) && seen.size() < 1000) {
                seen.insert(next);
                queue.append(next);
            }
        }
    }
    return false;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    static QCoreApplication application(*argc, *argv);
    fixture = new Fixture;
    if (!fixture->root.isValid())
        Broken("no temporary folder", {});
    fixture->folder = fixture->root.path() + QStringLiteral("/home/run");
    fixture->state = fixture->root.path() + QStringLiteral("/state");
    qputenv("XDG_STATE_HOME", QFile::encodeName(fixture->state));
    qputenv("XDG_DATA_HOME", QFile::encodeName(fixture->root.path() + QStringLiteral("/data")));
    fixture->journals = RunJournal::Folder();
    Reset();
    // Relative names in a journal resolve in a folder that is part of the fixture.
    if (::chdir(QFile::encodeName(fixture->folder + QStringLiteral("/cwd")).constData()) != 0)
        Broken("cannot enter the fixture", {});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    // Reading never crashes, whatever the bytes.
    RunJournal::Parse(bytes);

    bytes.replace('@', QFile::encodeName(fixture->folder));
    const std::optional<RunJournal::Journal> journal = RunJournal::Parse(bytes);
    if (!journal)
        return 0;
    // Keep the undo inside the fixture: a name elsewhere (or a trash whose record would be elsewhere)
    // leaves the journal read but not undone.
    const QString root = fixture->root.path();
    for (const RunJournal::Record &record : journal->records) {
        for (const QString &name : {record.first, record.second}) {
            if (name.isEmpty() || record.kind == RunJournal::RecordKind::Failed)
                continue;
            if (!Inside(Resolved(name), fixture->folder) || !Inside(Resolved(FileSystem::trashInfoPath(name)), root))
                return 0;
        }
    }

    // The folder is made afresh only when an undo has changed it, which keeps the runs fast.
    static QHash<quint64, FileState> pristine;
    QHash<quint64, FileState> before = Snapshot();
    if (pristine.isEmpty() || before != pristine) {
        Reset();
        before = pristine = Snapshot();
    }
    const QString path = fixture->journals + QStringLiteral("/run-20260304T050607089.journal");
    QFile::remove(path);
    QFile::remove(path.chopped(8) + QStringLiteral(".undone"));
    QFile::remove(path.chopped(8) + QStringLiteral(".damaged"));
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
            Broken("the journal cannot be written", path.toUtf8());
    }
    const Allowed allowed = AllowedBy(*journal);

    const UndoRun::Pending pending = UndoRun::Find();
    if (pending.journal != path)
        Broken("the journal is not the one to undo", pending.journal.toUtf8());
    UndoRun::Undo(pending.journal);

    const QHash<quint64, FileState> after = Snapshot();
    const auto details = [&](const QString &file) { return "file " + file.toUtf8() + "\njournal:\n" + bytes; };
    for (auto it = after.cbegin(); it != after.cend(); ++it) {
        const auto was = before.constFind(it.key());
        if (was == before.cend())
            Broken("the undo made a file", details(it->path));
        if (was->content != it->content)
            Broken("the undo changed a file's content", details(it->path));
        if (was->path != it->path && !Reachable(was->path, it->path, allowed))
            Broken("the undo moved a file the journal does not record",
                details(was->path + QStringLiteral(" -> ") + it->path));
    }
    for (auto it = before.cbegin(); it != before.cend(); ++it) {
        if (!after.contains(it.key()) && !allowed.removals.contains(it->path))
            Broken("the undo removed a file the run did not write", details(it->path));
    }
    return 0;
}
