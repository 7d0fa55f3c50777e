#pragma once

#include "platform/FileIdentity.h"

#include <QString>

#include <optional>

class CopyFailures;

// One file operation of a run: a rename in the file's folder, a copy into the output folder, or (the
// order-safe apply of a plan) an exchange of two names, each then holding the other's file.
struct FileOperation {
    enum class Kind { Rename, Copy, Exchange };
    Kind kind = Kind::Rename;
    int entry = 0; // the list position, from 1
    QString source; // the entry's path as the run uses it
    QString target; // the new path, or the copy's destination
    // A rename: the file renamed and the folder it is renamed in (device and inode; exists false where
    // the run does not know them), so that undo can tell them from others put in their places since.
    FileSystem::Identity identity = {};
    FileSystem::Identity folder = {};
    // An exchange: source holds the file `identity` (the entry's) and target the file `otherIdentity`,
    // the file of the entry at list position otherEntry; folder is known only when both are in it.
    FileSystem::Identity otherIdentity = {};
    int otherEntry = 0;
    // One of several steps that together give entries their new names (an exchange, or a move to or
    // from a temporary name): the entries that reach their new names are told through placed().
    bool partial = false;
};

// What happened to one file operation.
struct OperationOutcome {
    bool succeeded = false;
    QString error; // the system's description when it failed
    // A copy that succeeded: the file it wrote, to be recognised later.
    FileSystem::Identity written;
    // The rename or copy failed because its file had gone since the run found it: the run passes it over
    // without a word, as it passes over any entry that does not exist.
    bool vanished = false;
    // A copy that would land on its own source: nothing was written, and the file stays as it was.
    bool unchanged = false;
};

// Why the run left an entry alone without a word.
enum class PassedOver {
    Hidden, // rename mode: a hidden (or system) entry
    Folder, // a folder
    Missing, // nothing of that name
    Vanished, // the file went after the run found it; its rename or copy was reported through done()
    NotAFile, // copy mode: something that exists but is no regular file
    Abandoned, // a failure of a statement (told through failed()) or a window in neither mode left it alone
};

// A failure the run reports with its statement number (the window's error report).
struct RunFailure {
    int statement = 0;
    QString description;
    // The file operation whose failure this is, when it was just told through done() with this
    // description: a listener that reported done() has nothing to add.
    std::optional<FileOperation> operation;
};

// Told of every file operation of a run as it is made; the journal is one listener, the command line's
// report another. The calls come in this order for each operation: aboutToTrash, then trashed or notKept,
// only for a copy that replaces an existing file (which goes to the trash first), then aboutTo, then done.
//
// Besides, the run tells what became of each entry and what the user is to learn, as it happens and in
// the order the window shows it: every entry the run reaches is told exactly once as a made operation
// (done() without `vanished` of an operation that is not partial, or placed()), as cannotShorten(),
// refused() or as passedOver() (a run the window's closing stops
// leaves the entries after it untold). The messages of the window come from these calls (RunMessages);
// the command line counts and prints them.
class RunListener {
public:
    virtual ~RunListener() = default;

    // Just before the operation; when this returns the operation is made.
    virtual void aboutTo(const FileOperation &operation) { Q_UNUSED(operation); }
    virtual void done(const FileOperation &operation, const OperationOutcome &outcome)
    {
        Q_UNUSED(operation);
        Q_UNUSED(outcome);
    }

    // Just before the file at operation.target is moved to the trash to make room for the copy.
    virtual void aboutToTrash(const FileOperation &operation) { Q_UNUSED(operation); }
    // It is in the trash at trashPath (an absolute path in a trash's "files" folder), as the file
    // `identity` (its device and inode).
    virtual void trashed(const FileOperation &operation, const QString &trashPath, const FileSystem::Identity &identity)
    {
        Q_UNUSED(operation);
        Q_UNUSED(trashPath);
        Q_UNUSED(identity);
    }
    // No trash could take it (why: in words). The copy replaces it all the same, as a run without a journal
    // does, and undo cannot bring it back; when the copy then fails (done() without success) the file
    // stays as it was.
    virtual void notKept(const FileOperation &operation, const QString &why)
    {
        Q_UNUSED(operation);
        Q_UNUSED(why);
    }
    // A copy that failed after its destination went to the trash: the old file was put back (or not).
    virtual void putBack(const FileOperation &operation, bool succeeded)
    {
        Q_UNUSED(operation);
        Q_UNUSED(succeeded);
    }

    // The order-safe apply: the entry's file reached its new path through the partial operations just
    // told (exchanges of names, or a temporary name). from: its path as listed. This tells the entry as a
    // made operation, as done() does for a rename.
    virtual void placed(int entry, const QString &from, const QString &to)
    {
        Q_UNUSED(entry);
        Q_UNUSED(from);
        Q_UNUSED(to);
    }

    // The run reached its end (also when the window closed before the last entry).
    virtual void finished() { }

    // The entry at list position `entry` (from 1) was left alone.
    virtual void passedOver(int entry, const QString &path, PassedOver why)
    {
        Q_UNUSED(entry);
        Q_UNUSED(path);
        Q_UNUSED(why);
    }
    // The operation gives the entry no name (nothing, or only spaces): "Cannot shorten <path>".
    virtual void cannotShorten(int entry, const QString &path)
    {
        Q_UNUSED(entry);
        Q_UNUSED(path);
    }
    // The run's name source gives the entry no name a file can have, or the order-safe apply passes it
    // over for a conflict or for a step of its chain or cycle that failed (why: in words); the file is
    // left alone. The window's own run with its operation never tells this.
    virtual void refused(int entry, const QString &path, const QString &why)
    {
        Q_UNUSED(entry);
        Q_UNUSED(path);
        Q_UNUSED(why);
    }
    // A statement of the run failed; the run goes on with its next statement.
    virtual void failed(const RunFailure &failure) { Q_UNUSED(failure); }
    // The journal cannot be written (why: the system's description): the run goes on without it, and
    // cannot be undone.
    virtual void journalUnavailable(const QString &why) { Q_UNUSED(why); }
    // After the last entry, when some copies could not be made: which, and why.
    virtual void copiesFailed(const CopyFailures &failures) { Q_UNUSED(failures); }
    // The run is over, after finished() and copiesFailed(): "Done.". A run the window's closing stopped
    // never gets here.
    virtual void completed() { }
};
