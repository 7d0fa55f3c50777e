#include "filelist/SampleFiles.h"

#include "filelist/FileList.h"
#include "platform/Dialogs.h"
#include "platform/FileCopy.h"
#include "platform/FileSystem.h"
#include "support/AddFolderFiles.h"
#include "support/Failure.h"
#include "support/Main.h"
#include "support/ProgramFiles.h"
#include "support/SettingsStore.h"

#include <QByteArray>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>

namespace {

const QString OpenFolderQuestion = QStringLiteral(
    "Would you like this software to open the folder where these sample files are stored (so that you can "
    "view them before working with them)?");

// Renaming a file needs write permission on its folder. An installation's files are never renamed,
// not even by a user whom the permissions would let.
bool samplesUsedInPlace(const QString &programFolder)
{
    if (ProgramFiles::isInstalled(programFolder))
        return false;
    const QFileInfo samples(SamplesFolder(programFolder));
    return !samples.isDir() || samples.isWritable();
}

// Copies the program's sample files into the user's folder when that folder does not exist yet. The
// copy is made in a temporary folder beside it, which takes the final name only when complete: a copy
// cut short never passes for the samples. No folder is made when there is nothing to copy.
void makeUserCopy(const QString &programFolder, const QString &userFolder)
{
    if (Main::PathExists(userFolder))
        return;
    const QString source = SamplesFolder(programFolder);
    const QStringList names = AddFolder::ListFolderFiles(source, QStringLiteral("*.*"));
    if (names.isEmpty())
        return;
    const QString parent = Main::FolderFromPath(userFolder);
    if (!QDir().mkpath(parent))
        throw Failure(QStringLiteral("Path not found"));
    QTemporaryDir staging(parent + QStringLiteral("Samples-XXXXXX"));
    if (!staging.isValid())
        throw Failure(staging.errorString());
    for (const QString &name : names) {
        const FileSystem::CopyStatus copied
            = FileSystem::copyReplacing(source + QLatin1Char('/') + name, staging.filePath(name));
        if (!copied.ok())
            throw Failure(copied.description());
    }
    const FileSystem::SystemStatus renamed = FileSystem::renameNoReplace(staging.path(), userFolder);
    if (renamed.ok())
        staging.setAutoRemove(false);
    else if (!Main::PathExists(userFolder)) // another running copy may have made it meanwhile: keep that one
        throw Failure(renamed.description());
}

} // namespace

QString SamplesFolder(const QString &programFolder)
{
    return programFolder + QStringLiteral("/Samples");
}

QString UserSamplesFolder()
{
    QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    // A relative XDG_DATA_HOME is to be ignored, as if it were not set.
    if (!QDir::isAbsolutePath(data))
        data = QDir::homePath() + QStringLiteral("/.local/share");
    return data + QStringLiteral("/velmora/Samples");
}

QString WorkingSamplesFolder(const QString &programFolder)
{
    return samplesUsedInPlace(programFolder) ? SamplesFolder(programFolder) : UserSamplesFolder();
}

void TakeSnapshot(const QString &programFolder, const Yield &yield)
{
    const QString folder = WorkingSamplesFolder(programFolder);
    const QString prefix = folder + QLatin1Char('/');
    // Until the user's copy is made, the program's own files tell what it will hold.
    const QString listed = Main::IsFolder(folder) ? folder : SamplesFolder(programFolder);
    QStringList paths;
    // A POSIX name may hold "|", the record's separator; its pieces would read back as other paths
    // (one of them relative to the current folder), so such a file is left out of the record.
    for (const QString &name : AddFolder::ListFolderFiles(listed, QStringLiteral("*.*")))
        if (!name.contains(QLatin1Char('|')))
            paths << prefix + name;
    SaveSetting(SettingKeys::Snapshot, ShiftEncode(paths.join(QLatin1Char('|')), SnapshotKey, yield));
}

void LoadSampleFiles(
    FileList &list, Dialogs &dialogs, const QString &programFolder, const Yield &yield, const Stopped &stopped)
{
    const QString folder = WorkingSamplesFolder(programFolder);
    if (folder != SamplesFolder(programFolder))
        makeUserCopy(programFolder, folder);
    const QString record
        = ShiftDecode(GetSetting(SettingKeys::Snapshot, SettingDefaults::Snapshot), SnapshotKey, yield);
    // The decoding is the only part that yields; a window closed meanwhile ends the command here.
    if (stopped && stopped())
        return;
    if (!record.isEmpty()) {
        for (const QString &path : record.split(QLatin1Char('|'))) {
            // A genuine record holds absolute paths only; a relative piece of a damaged record would
            // name some file of the current folder.
            if (QDir::isAbsolutePath(path) && Main::PathExists(path) && !list.ContainsEntry(path))
                list.AppendEntry(path);
        }
    }
    if (dialogs.message(OpenFolderQuestion, MessageButtons::YesNo, MessageIcon::None) == MessageAnswer::Yes)
        dialogs.openFolder(folder + QLatin1Char('/'));
}
