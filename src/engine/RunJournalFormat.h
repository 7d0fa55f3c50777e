#pragma once

#include "engine/OperationCatalogue.h"
#include "engine/RunChoices.h"
#include "platform/FileIdentity.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

// The journal of one run as bytes. A small versioned text format, one line each:
//
//   velmora-journal 3
//   sequence <n>                 the run's place among the journals of its folder (from 1)
//   time <ISO 8601 UTC>          save rename|copy      output <folder>
//   operation <text>             match-case 0|1
//   replace-with <text>          user-text <text>      number <text>
//   begin
//   then one record per step, its fields separated by tabs:
//   R <entry> <from> <to> <device> <inode> <folder device> <folder inode>
//                                              about to rename this file in this folder (0 0: unknown)
//   E <entry> <first> <second> <device> <inode> <folder device> <folder inode> <other device> <other inode>
//     <other entry>                            about to exchange two names: first holds this file (of the
//                                              entry), second the other file (of the other entry); the
//                                              folder is the one both are in (0 0: unknown)
//   T <entry> <destination>                    about to move a file the copy replaces to the trash
//   X <entry> <destination> <trash path> <device> <inode>
//                                              it is in the trash there, as this file
//   N <entry> <destination> <reason>           no trash could take it: the copy replaces it for good
//   C <entry> <source> <destination>           about to copy
//   W <entry> <device> <inode> <size> <mtime>  the copy wrote this file (mtime in ns)
//   P <entry> <destination>                    a failed copy's replaced file was put back from the trash
//   F <entry> <description>                    the operation of the entry failed
//   end                                        the run got to its end
//
// Texts are UTF-8 with "%", tab, CR, LF and other control characters written as %XX. A record is
// written before the rename or copy it describes.
//
// Version 1 journals are still read: they have no sequence line, their R and X records end after the
// paths (their identities read as unknown), and they have no N records. Version 2 has no E records. An
// entry may have several R and E records (the order-safe apply's moves through a temporary name and its
// exchanges): each is a step of its own, undone in reverse order.

namespace RunJournal {

inline constexpr int FormatVersion = 3;
// The oldest version still read.
inline constexpr int OldestReadVersion = 1;

struct Header {
    QDateTime time; // UTC
    RunChoices choices;
    RunParameters answers;
    qint64 sequence = 0; // 0: none (a version 1 journal)
};

// The kinds of record, each written as its letter.
enum class RecordKind : char {
    None = 0,
    Rename = 'R',
    Exchange = 'E',
    ToTrash = 'T', // about to move a file the copy replaces to the trash
    InTrash = 'X',
    NotKept = 'N',
    Copy = 'C',
    Written = 'W',
    PutBack = 'P',
    Failed = 'F',
};

struct Record {
    RecordKind kind = RecordKind::None;
    int entry = 0;
    QString first; // R: from, E: first, T/X/N/P: destination, C: source, F: description
    QString second; // R: to, E: second, X: trash path, N: reason, C: destination
    FileSystem::Identity written; // W
    // R: the file renamed; E: the file at first; X: the file in the trash. Only device and inode are
    // kept; both 0 when unknown.
    FileSystem::Identity identity;
    // R, E: the folder it is renamed in (device and inode).
    FileSystem::Identity folder;
    // E: the file at second, and its entry.
    FileSystem::Identity other;
    int otherEntry = 0;
};

struct Journal {
    QString path;
    int version = FormatVersion;
    bool undone = false;
    bool complete = false; // the "end" line was reached
    bool torn = false; // the last line was cut off (or damaged) and left out
    // A whole line (one that ends in a line feed) that does not read: not what a stopped run leaves, but
    // damage, and whatever the records after it said is lost. Its line number counts from 1.
    bool damaged = false;
    int damagedLine = 0;
    Header header;
    QList<Record> records;
};

// One step of the run as the journal tells it, for the undo: a rename, an exchange or a copy with every
// record that followed it.
struct Step {
    int entry = 0;
    RecordKind kind = RecordKind::None; // Rename, Exchange or Copy
    QString source; // Rename: old path, Exchange: the first name, Copy: the copied file
    QString target; // Rename: new path, Exchange: the second name, Copy: the copy
    bool failed = false;
    bool copyAnnounced = false; // Copy: the copy was begun (a run stopped while it made room for it has none)
    bool trashAnnounced = false;
    QString trashPath; // where a replaced destination went
    FileSystem::Identity trashIdentity; // the file it went there as (device and inode; unknown in version 1)
    bool notKept = false; // no trash could take the replaced destination
    QString notKeptReason;
    bool putBack = false;
    bool written = false;
    FileSystem::Identity writtenIdentity;
    // Rename: the file the run renamed and the folder it renamed it in (exists false where not known).
    FileSystem::Identity renamedIdentity;
    FileSystem::Identity renamedInFolder;
    // Exchange: the file the second name held (renamedIdentity is the first's), and its entry.
    FileSystem::Identity otherIdentity;
    int otherEntry = 0;
};

// The journal's records gathered into steps, in the run's order. A rename or an exchange is a step of its
// own, even for an entry that had one before; the other records belong to their entry's last step.
QList<Step> StepsOf(const Journal &journal);

// Reads a journal's bytes. Nothing when the header is not a journal header of a known version; a damaged
// or cut-off line ends the records there (the records before it are kept). A last line without its line
// feed is cut off (a record written ahead of an operation that never happened); any other line that
// does not read is damage.
std::optional<Journal> Parse(const QByteArray &bytes);

QByteArray EncodeHeader(const Header &header);
QByteArray EncodeRecord(const Record &record);
// The same, appended to out.
void AppendRecord(QByteArray &out, const Record &record);

} // namespace RunJournal
