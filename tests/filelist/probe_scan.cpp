// Runs the folder scan as whatever user starts it. Root ignores file permissions, so the tests of folders
// that cannot be listed start this program as an unprivileged user and read what it prints.
//
//   velmora_probe_scan scan <folder> <pattern> <output>   AddFolderTreeFiles: writes every added path
//   velmora_probe_scan walk <folder> <output>             GetSubDirectories2016 on "<folder>/": writes the collection
//   velmora_probe_scan read <path> <output>               whether this user can read the file
//
// The output file must exist and be writable by the user; each path written is followed by a NUL (a
// file name may hold a newline).

#include "probe_scan.h"

#include "filelist/AddFolder.h"
#include "filelist/FileList.h"
#include "testsupport/StandInWindow.h"

#include <QCoreApplication>
#include <QFile>

#include <unistd.h>

namespace {

QByteArray nulTerminated(const QStringList &paths)
{
    QByteArray bytes;
    for (const QString &path : paths)
        bytes += QFile::encodeName(path) + '\0';
    return bytes;
}

} // namespace

int main(int argc, char **argv)
{
    if (::geteuid() == 0)
        return ScanProbe::Privileged;
    if (argc < 4)
        return ScanProbe::BadArguments;
    QCoreApplication app(argc, argv);
    const QByteArray command(argv[1]);
    const QString first = QFile::decodeName(argv[2]);
    QFile output(QFile::decodeName(argv[argc - 1]));

    if (command == "read" && argc == 4) {
        QFile file(first);
        return file.open(QIODevice::ReadOnly) ? ScanProbe::Done : ScanProbe::Unreadable;
    }

    StandInWindow window;
    QStringList paths;
    if (command == "scan" && argc == 5) {
        FileList list;
        AddFolder::AddFolderTreeFiles(list, first, QFile::decodeName(argv[3]), window);
        for (int i = 1; i <= list.count(); ++i)
            paths << list.textAt(i);
    } else if (command == "walk" && argc == 4) {
        paths << first + u'/';
        AddFolder::GetSubDirectories2016(paths, true, window);
    } else {
        return ScanProbe::BadArguments;
    }
    if (!output.open(QIODevice::WriteOnly | QIODevice::Truncate) || output.write(nulTerminated(paths)) < 0)
        return ScanProbe::BadArguments;
    output.close();
    return ScanProbe::Done;
}
