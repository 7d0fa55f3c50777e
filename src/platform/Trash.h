#pragma once

#include "platform/FileIdentity.h"
#include "platform/SystemStatus.h"

#include <QString>

// The freedesktop.org trash, as much of it as a copy that moves the file it replaces out of the way needs:
// putting one file into the trash of its volume, and taking exactly that file out again.
//
// Which trash takes a file:
//   - the home trash ($XDG_DATA_HOME/Trash, or ~/.local/share/Trash when XDG_DATA_HOME is unset or not
//     absolute; missing folders are made with mode 0700) when the file is on the device the home trash is
//     (or would be made) on;
//   - otherwise a trash at the top folder of the file's volume: $topdir/.Trash/$uid when $topdir/.Trash is
//     a real folder (no symbolic link) with the sticky bit, else $topdir/.Trash-$uid (made with mode 0700
//     when missing), which must be a folder of this user's and no symbolic link.
// A file is never moved across devices (nothing is ever copied into a trash): when none of these can take
// it, it stays where it is and the answer says why.
namespace FileSystem {

struct TrashOutcome {
    // The file's absolute path inside a trash's "files" folder; empty when it was not moved.
    QString trashPath;
    // The file as it lies in the trash (its device and inode tell it from any other file there).
    Identity identity;
    // Why no trash took it, in words; empty when it was moved.
    QString failure;

    bool ok() const { return !trashPath.isEmpty(); }
};

// Moves the entry at path (a symbolic link itself, not what it points to) into the trash of its volume.
// The trash's info file ("info/<name>.trashinfo", holding the original absolute path and the local time)
// is created first, under a name no other entry has; then the entry is renamed into "files/<name>" without
// replacing anything. When the rename fails the info file is removed again.
TrashOutcome moveToTrash(const QString &path);

// What a trash entry turned out to be, seen from the run that put a file there.
enum class TrashEntry {
    Found, // the file trashed from that path, and (when its identity is known) that very file
    NotInTrash, // the path names no entry of a trash's "files" folder
    Missing, // nothing has that name in the trash any more
    NoInfo, // the trash knows nothing of the entry (no readable info file)
    OtherPath, // the trash says the entry came from another path
    OtherFile, // another file has the name (its device or inode differ)
};

// Checks that trashPath is the entry moveToTrash() made for the file at originalPath: its info file's
// Path is originalPath, and, when `trashed` is known (exists), its device and inode are the entry's.
TrashEntry checkTrashEntry(const QString &trashPath, const QString &originalPath, const Identity &trashed);

// The trash's info file of an entry: ".../files/x" -> ".../info/x.trashinfo"; empty for a path without
// two separators, which is no entry of a trash.
QString trashInfoPath(const QString &trashPath);

// Takes an entry out of the trash to `to` (never replacing a file there) and removes its info file.
SystemStatus restoreFromTrash(const QString &trashPath, const QString &to);

} // namespace FileSystem
