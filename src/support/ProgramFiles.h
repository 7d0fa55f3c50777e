#pragma once

#include <QString>

// Where the program's own files are (Samples, the pointer images, the skin, the icon): beside the
// executable in a build folder, and in the data folder of the installation ("../share/velmora" from the
// executable's folder) once it is installed.
namespace ProgramFiles {

// The folder holding the program's files for an executable in executableFolder: the installation's
// data folder when it exists, else the executable's own folder.
QString folderFor(const QString &executableFolder);

// True when folder is an installation's data folder. Its files belong to the installation: the program
// never renames them, whoever runs it.
bool isInstalled(const QString &folder);

} // namespace ProgramFiles
