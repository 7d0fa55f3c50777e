// Runs one file helper as whatever user starts it. Root ignores file permissions, so the tests of
// permission failures start this program as an unprivileged user and look at the files afterwards.
//
//   velmora_probe_fs copy <source> <destination>   Main::SafeCopyFile
//   velmora_probe_fs rename <from> <to>            Main::RenameFile
//   velmora_probe_fs read <path>                   whether this user can read the file

#include "probe_fs.h"

#include "support/Failure.h"
#include "support/Main.h"

#include <QFile>

#include <cstdio>

#include <unistd.h>

int main(int argc, char **argv)
{
    if (::geteuid() == 0)
        return FsProbe::Privileged;
    if (argc < 3)
        return FsProbe::BadArguments;
    const QByteArray command(argv[1]);
    const QString first = QFile::decodeName(argv[2]);
    if (command == "read" && argc == 3) {
        QFile file(first);
        return file.open(QIODevice::ReadOnly) ? FsProbe::Done : FsProbe::Unreadable;
    }
    if (argc != 4)
        return FsProbe::BadArguments;
    const QString second = QFile::decodeName(argv[3]);
    if (command == "copy") {
        Main::SafeCopyFile(first, second);
        return FsProbe::Done;
    }
    if (command == "rename") {
        try {
            Main::RenameFile(first, second);
        } catch (const Failure &failure) {
            std::fprintf(stderr, "%s\n", failure.what());
            return FsProbe::RenameFailed;
        }
        return FsProbe::Done;
    }
    return FsProbe::BadArguments;
}
