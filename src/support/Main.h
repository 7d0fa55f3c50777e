#pragma once

#include "platform/FileIdentity.h"
#include "platform/FileSystem.h"

#include <QString>

namespace FileSystem {
struct KeptAttributes;
}

// The file-system helpers the whole program shares. Paths use "/" as their only separator. None of the
// helpers reports a failure: each answers false, the empty text or nothing, except RenameFile, whose
// failure the caller reports.
namespace Main {

// The text is made only of ordinary spaces, or empty: a text of no-break spaces is a text.
bool IsOnlySpaces(QStringView text);

// Replaces every "//" by "/" in one pass from left to right, so a run of n separators becomes
// ceil(n/2) of them, at the start of the path as anywhere else.
QString NormalizePath(const QString &path);
// The text after the last "/"; the whole text when it holds none, the empty text when it ends in "/"
// (PathParts::name(); FileSystem::lastComponent ignores trailing separators instead).
QString FileNameFromPath(const QString &path);
// The text up to and including the last "/"; the empty text when it holds none (PathParts::folder()).
QString FolderFromPath(const QString &path);

// The path names an existing folder (links followed).
bool IsFolder(const QString &path);
// The path's status can be read (links followed).
bool PathExists(const QString &path);

// Copies source over destination; every failure, including a refused copy, is ignored.
void CopyFileQuiet(const QString &source, const QString &destination);
// Copies only when the source is an existing regular file and the destination's folder exists; a
// source or destination made only of spaces does nothing.
void SafeCopyFile(const QString &source, const QString &destination);

// What became of one SafeCopyFile, for a caller that tells the user afterwards.
struct CopyOutcome {
    enum Kind {
        Copied,
        // Nothing to copy, and nothing the user needs to hear of: a blank path, a source that is missing or
        // no regular file, a copy of a file onto itself.
        Skipped,
        // The source is a file that could not be copied (disk full, destination read-only or not writable,
        // its folder missing, name too long, ...).
        Failed,
    };
    Kind kind = Skipped;
    bool sameFile = false; // for Skipped: the destination is the source itself
    QString reason; // for Failed: one line saying why
    FileSystem::Identity written; // for Copied: the file written, as it was when written
};
// SafeCopyFile, telling the caller what became of the copy. It still shows nothing.
// sourceIsFile: the caller has just found the normalised source to be a file that can be opened, so
// that is not asked again. keep: the mode and owner of a file the copy replaces that the caller moved
// away first (see FileSystem::copyReplacing).
void SafeCopyFile(const QString &source, const QString &destination, CopyOutcome *outcome, bool sourceIsFile = false,
    const FileSystem::KeptAttributes *keep = nullptr);

// Folder 0, the user's desktop, as a 512-character buffer: the path, one NUL, then spaces (a path too
// long for the buffer comes whole, followed by its NUL). Any other folder, or an unknown desktop, is "".
QString GetSpecialFolderPath(int folderId);

// Renames a file, never replacing an existing one; renaming a path to itself succeeds. Throws Failure
// with the system's description when the rename fails.
void RenameFile(const QString &from, const QString &to);
// The same for two names in a folder held open.
void RenameFile(FileSystem::OpenFolder &folder, QStringView fromName, QStringView toName);

} // namespace Main
