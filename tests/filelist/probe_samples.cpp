// Runs the sample files' record and the "Load Sample/Example Files" command as whatever user starts it,
// with the settings and data folders of the environment. Root ignores permissions, so the tests of a
// Samples folder the user may not write start this program as an unprivileged user.
//
//   velmora_probe_samples <program folder> <result file>
//
// Takes the record when none is stored, runs the command (answering No to its question) and writes the
// list's entries into the result file, one per line. Exit codes as velmora_probe_fs's; 1 when the command
// failed, with the failure on standard error.

#include "probe_fs.h"

#include "filelist/FileList.h"
#include "filelist/SampleFiles.h"
#include "support/Failure.h"
#include "support/SettingsStore.h"
#include "testsupport/ScriptedDialogs.h"

#include <QCoreApplication>
#include <QFile>

#include <cstdio>

#include <unistd.h>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (::geteuid() == 0)
        return FsProbe::Privileged;
    if (argc != 3)
        return FsProbe::BadArguments;
    const QString programFolder = QFile::decodeName(argv[1]);
    FileList list;
    ScriptedDialogs dialogs;
    dialogs.answer(MessageAnswer::No);
    try {
        if (GetSetting(SettingKeys::Snapshot, SettingDefaults::Snapshot).isEmpty())
            TakeSnapshot(programFolder);
        LoadSampleFiles(list, dialogs, programFolder);
    } catch (const Failure &failure) {
        std::fprintf(stderr, "%s\n", failure.what());
        return 1;
    }
    QFile result(QFile::decodeName(argv[2]));
    if (!result.open(QIODevice::WriteOnly))
        return 1;
    for (int position = 1; position <= list.count(); ++position)
        result.write(list.textAt(position).toUtf8() + '\n');
    return result.flush() ? FsProbe::Done : 1;
}
