#pragma once

#include "engine/OperationCatalogue.h"
#include "engine/RunChoices.h"
#include "engine/RunListener.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

// The record of one run, kept so the run can be undone. A small versioned text format, one line each:
//
//   velmora-journal 1
//   time <ISO 8601 UTC>          save rename|copy      output <folder>
//   operation <text>             match-case 0|1
//   replace-with <text>          user-text <text>      number <text>
//   begin
//   then one record per step, its fields separated by tabs:
//   R <entry> <from> <to>                      about to rename
//   T <entry> <destination>                    about to move a file the copy replaces to the trash
//   X <entry> <destination> <trash path>       it is in the trash there
//   C <entry> <source> <destination>           about to copy
//   W <entry> <device> <inode> <size> <mtime>  the copy wrote this file (mtime in ns)
//   P <entry> <destination>                    a failed copy's replaced file was put back from the trash
//   F <entry> <description>                    the operation of the entry failed
//   end                                        the run got to its end
//
// Texts are UTF-8 with "%", tab, CR, LF and other control characters written as %XX. A record is
// written before the rename or copy it describes. A journal that has been undone is renamed to end in
// ".undone" instead of ".journal".

namespace RunJournal {

inline constexpr int FormatVersion = 1;
inline constexpr int KeptJournals = 20;

// $XDG_STATE_HOME/velmora, or ~/.local/state/velmora.
QString Folder();

struct Header {
    QDateTime time; // UTC
    RunChoices choices;
    RunParameters answers;
};

struct Record {
    char kind = 0; // R T X C W P F
    int entry = 0;
    QString first; // R: from, T/X/P: destination, C: source, F: description
    QString second; // R: to, X: trash path, C: destination
    FileSystem::Identity written; // W
};

struct Journal {
    QString path;
    bool undone = false;
    bool complete = false; // the "end" line was reached
    bool torn = false; // the last line was cut off (or damaged) and left out
    Header header;
    QList<Record> records;
};

// Reads a journal's bytes. Nothing when the header is not a journal header of a known version; a damaged
// or cut-off line ends the records there (the records before it are kept).
std::optional<Journal> Parse(const QByteArray &bytes);
std::optional<Journal> Read(const QString &path);

QByteArray EncodeHeader(const Header &header);
QByteArray EncodeRecord(const Record &record);
// The same, appended to out.
void AppendRecord(QByteArray &out, const Record &record);

// The journals of a folder, newest first (both ".journal" and ".undone").
QStringList JournalFiles(const QString &folder = Folder());
// The newest journal not yet undone, if any.
QString NewestUndoable(const QString &folder = Folder());
// Marks a journal undone; false when it cannot be renamed.
bool MarkUndone(const QString &path);
// Where the trash keeps what it knows of a file it holds (.../Trash/files/x -> .../Trash/info/x.trashinfo).
QString TrashInfoPath(const QString &trashPath);
// Removes all but the newest `keep` journals.
void Prune(const QString &folder = Folder(), int keep = KeptJournals);

// Writes the journal of one run as a listener of it. Records are written to the system before the run
// goes on with the operation they describe (records that follow an operation wait for the next one);
// finished() writes "end" and syncs the file to the disk.
class Writer final : public RunListener {
public:
    Writer() = default;
    ~Writer() override;

    // Sets the journal up for a run. The file is created in the folder (made if missing), with its
    // header, when the first record comes, so a run that touches no file leaves no journal; the newest
    // journals only are kept.
    void open(const Header &header, const QString &folder = Folder());
    // No write has failed so far.
    bool ok() const { return m_error.isEmpty(); }
    // Why the journal cannot be written; empty while it works.
    QString error() const { return m_error; }
    // The journal's file; empty until the first record.
    QString path() const { return m_path; }

    void aboutTo(const FileOperation &operation) override;
    void done(const FileOperation &operation, const OperationOutcome &outcome) override;
    void aboutToTrash(const FileOperation &operation) override;
    void trashed(const FileOperation &operation, const QString &trashPath) override;
    void putBack(const FileOperation &operation, bool succeeded) override;
    void finished() override;
    // The same as finished(), with the syncing done on a thread of its own while `whileSyncing` is called
    // every few milliseconds (a window goes on answering; a large journal takes tens of milliseconds).
    void finish(const std::function<void()> &whileSyncing);
    // The run stopped before its end (the window closed): what is written is synced, without "end".
    void stopped();

private:
    void append(const Record &record, bool writeNow);
    void fail(int error);

    bool create();
    // Writes what is pending and the last line ("end" for a finished run), syncs and closes the file.
    void close(const QByteArray &lastLine);

    FileSystem::AppendFile m_file;
    Header m_header;
    QString m_folder;
    bool m_opened = false;
    QByteArray m_pending;
    QString m_path;
    QString m_error;
};

} // namespace RunJournal
