#include "support/Main.h"

#include "platform/FileCopy.h"
#include "platform/FileSystem.h"
#include "platform/PathParts.h"
#include "support/AddFolderFiles.h"
#include "support/Failure.h"

namespace Main {

namespace {

constexpr qsizetype SpecialFolderBufferSize = 512;

} // namespace

bool IsOnlySpaces(QStringView text)
{
    for (const QChar c : text) {
        if (c != u' ')
            return false;
    }
    return true;
}

QString NormalizePath(const QString &path)
{
    QString result = path;
    return result.replace(QStringLiteral("//"), QStringLiteral("/"));
}

QString FileNameFromPath(const QString &path)
{
    return PathParts(path).name().toString();
}

QString FolderFromPath(const QString &path)
{
    return PathParts(path).folder().toString();
}

bool IsFolder(const QString &path)
{
    const int attributes = FileSystem::attributes(path);
    return attributes >= 0 && (attributes & FileSystem::Directory) != 0;
}

bool PathExists(const QString &path)
{
    return FileSystem::exists(path);
}

void CopyFileQuiet(const QString &source, const QString &destination)
{
    FileSystem::copyReplacing(source, destination);
}

void SafeCopyFile(const QString &source, const QString &destination)
{
    CopyOutcome ignored;
    SafeCopyFile(source, destination, &ignored);
}

void SafeCopyFile(const QString &source, const QString &destination, CopyOutcome *outcome, bool sourceIsFile,
    const FileSystem::KeptAttributes *keep)
{
    *outcome = CopyOutcome();
    if (IsOnlySpaces(destination) || IsOnlySpaces(source))
        return;
    const QString s = NormalizePath(source);
    const QString d = NormalizePath(destination);
    if ((!sourceIsFile && !AddFolder::IsOpenableFile(s)) || FolderFromPath(d).isEmpty())
        return;
    // The copy creates its file in the destination's folder first, so a folder that is missing or no
    // folder refuses the copy before anything is written, as a test of the folder would; the copy into a
    // folder that is not there (a new name holding "/", an output folder removed meanwhile) is a copy the
    // user expected and did not get.
    const FileSystem::CopyStatus status = FileSystem::copyReplacing(s, d, keep);
    if (status.ok()) {
        outcome->kind = CopyOutcome::Copied;
        outcome->written = status.written;
    } else if (status.problem == FileSystem::CopyProblem::SameFile) {
        outcome->sameFile = true;
    } else if (!status.sourceMissing()) {
        outcome->kind = CopyOutcome::Failed;
        outcome->reason = status.description();
    }
}

QString GetSpecialFolderPath(int folderId)
{
    if (folderId != 0)
        return QString();
    const QString folder = FileSystem::desktopFolder();
    if (folder.isEmpty())
        return QString();
    QString buffer = folder + QChar(u'\0');
    if (buffer.size() < SpecialFolderBufferSize)
        buffer += QString(SpecialFolderBufferSize - buffer.size(), u' ');
    return buffer;
}

void RenameFile(const QString &from, const QString &to)
{
    if (const FileSystem::SystemStatus renamed = FileSystem::renameNoReplace(from, to); !renamed.ok())
        throw Failure(renamed.description());
}

void RenameFile(FileSystem::OpenFolder &folder, QStringView fromName, QStringView toName)
{
    if (const FileSystem::SystemStatus renamed = folder.renameNoReplace(fromName, toName); !renamed.ok())
        throw Failure(renamed.description());
}

} // namespace Main
