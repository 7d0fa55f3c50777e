#include "support/ProgramFiles.h"

#include <QDir>
#include <QFileInfo>

namespace ProgramFiles {

namespace {

// Both come from the installation's layout: the data folder as seen from the folder of the executable,
// and the last components of the data folder's path.
const QString FromExecutableFolder = QStringLiteral(VELMORA_FILES_FROM_BINDIR);
const QString InstalledSuffix = QStringLiteral("/" VELMORA_INSTALLED_FILES_SUFFIX);

} // namespace

QString folderFor(const QString &executableFolder)
{
    const QString installed = QDir::cleanPath(executableFolder + QLatin1Char('/') + FromExecutableFolder);
    return QFileInfo(installed).isDir() ? installed : executableFolder;
}

bool isInstalled(const QString &folder)
{
    return QDir::cleanPath(QDir(folder).absolutePath()).endsWith(InstalledSuffix);
}

} // namespace ProgramFiles
