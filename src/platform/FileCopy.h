#pragma once

#include "platform/FileIdentity.h"
#include "platform/SystemStatus.h"

#include <QString>

#include <optional>

#include <sys/types.h>

// The copy into the output folder: a regular file copied over a destination, which is replaced atomically
// and only when the copy is complete, and the rules that decide whether such a copy may be made at all.
//
// One set of rules serves both the copy and any caller that wants to know beforehand what the copy would
// do (a preview, a plan): checkCopy() examines the two paths without writing anything and answers with the
// same CopyStatus that copyReplacing() gives when it refuses; copyReplacing() applies those very rules to
// what it opened, so the two cannot disagree.
//
// The rules, in the order they are applied:
//   1. the source must be a regular file (links followed) that this user may read;
//   2. when the destination exists (a link counts by what it points to; a dangling link counts as free):
//      it is not the source itself (same device and inode, whatever the spelling of the paths), it is a
//      regular file, its owner's write bit is set (read-only files stay as they are, also for root), and
//      this user may write it;
//   3. the destination's folder can be searched and written (checkCopy() only: the copy learns this from
//      creating its file there).
namespace FileSystem {

enum class CopyProblem {
    None, // copied, or (checkCopy) nothing speaks against the copy
    SourceUnavailable, // the source cannot be examined or read; system holds the reason (ENOENT: missing)
    SourceNotRegular, // a folder, FIFO, device or socket: only regular files are read
    SameFile, // the destination is the source itself
    DestinationNotRegular, // a folder, FIFO or the like has the destination's name
    DestinationReadOnly, // the existing destination's owner write bit is clear
    DestinationNotWritable, // this user may not write the existing destination; system holds the reason
    DestinationUnavailable, // the destination or its folder cannot be examined or written; system: the reason
    WriteFailed, // creating, filling or linking in the copy failed (disk full, name too long, ...); system
};

struct CopyStatus {
    CopyProblem problem = CopyProblem::None;
    SystemStatus system; // the system's failure behind the problem, where there is one
    Identity written; // after a copy: the file it wrote, as it was when written

    bool ok() const { return problem == CopyProblem::None; }
    // The source does not exist (or vanished before it could be opened).
    bool sourceMissing() const;
    // One line saying what went wrong, in the system's words where the system gave the reason.
    QString description() const;
};

// Tells, without creating, changing or opening for writing anything, whether copyReplacing() would refuse
// to copy source over destination, and why.
CopyStatus checkCopy(const QString &source, const QString &destination);

// The mode and owner of a file that a copy replaces. A caller that moves the old file away first (to the
// trash) takes them beforehand and hands them to copyReplacing(), so the copy, which then lands on a free
// name, still gets them as it would get the old file's own.
struct KeptAttributes {
    mode_t mode = 0; // the permission bits, with set-id and sticky bits
    uid_t owner = 0;
    gid_t group = 0;
};
// The mode and owner of the entry at path when it is a regular file (a link is not followed: a link is
// replaced by the copy, never given its target's attributes); nothing otherwise.
std::optional<KeptAttributes> keptAttributes(const QString &path);

// Copies a regular file over the destination; the status says whether it did, and else why not. The copy
// is written to an unnamed file in the destination's folder (or, where the file system offers none, to a
// hidden temporary file there that is removed on failure and on the termination signals) and linked in
// under the destination's name only when complete; an existing destination is replaced in one step, so it
// is never seen half written. A destination that is a symbolic link is replaced by the new file: a link is
// never written through. A new file gets the source's permission bits less the umask; a replaced file keeps
// its mode and, where the user may give it away, its owner. A new file given `keep` gets that mode and owner
// instead, as a replaced file would. On failure the destination is as it was and no file is left behind.
CopyStatus copyReplacing(const QString &source, const QString &destination, const KeptAttributes *keep = nullptr);

namespace detail {
// copyReplacing() as it goes where the file system has no unnamed files: through a named temporary file
// beside the destination. Open to the tests, which have no such file system at hand.
CopyStatus copyReplacingThroughNamedFile(
    const QString &source, const QString &destination, const KeptAttributes *keep = nullptr);
} // namespace detail

} // namespace FileSystem
