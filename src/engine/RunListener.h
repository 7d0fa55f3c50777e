#pragma once

#include "platform/FileIdentity.h"

#include <QString>

// One file operation of a run: a rename in the file's folder, or a copy into the output folder.
struct FileOperation {
    enum class Kind { Rename, Copy };
    Kind kind = Kind::Rename;
    int entry = 0; // the list position, from 1
    QString source; // the entry's path as the run uses it
    QString target; // the new path, or the copy's destination
};

// What happened to one file operation.
struct OperationOutcome {
    bool succeeded = false;
    QString error; // the system's description when it failed
    // A copy that succeeded: the file it wrote, to be recognised later.
    FileSystem::Identity written;
    // The rename failed because its file had gone since the run found it: the run passes it over
    // without a word, as it passes over any entry that does not exist.
    bool vanished = false;
};

// Told of every file operation of a run as it is made; the journal is one listener, the command line's
// report another. The calls come in this order for each operation: aboutToTrash and trashed only for a
// copy that replaces an existing file (which goes to the trash first), then aboutTo, then done.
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
    // It is in the trash at trashPath (empty when the move failed; the copy then replaces it for good).
    virtual void trashed(const FileOperation &operation, const QString &trashPath)
    {
        Q_UNUSED(operation);
        Q_UNUSED(trashPath);
    }
    // A copy that failed after its destination went to the trash: the old file was put back (or not).
    virtual void putBack(const FileOperation &operation, bool succeeded)
    {
        Q_UNUSED(operation);
        Q_UNUSED(succeeded);
    }

    // The run reached its end (also when the window closed before the last entry).
    virtual void finished() { }
};
