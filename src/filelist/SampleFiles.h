#pragma once

#include "support/ShiftCodec.h"

#include <QString>

#include <functional>

class Dialogs;
class FileList;

// The example files shipped in the folder "Samples" beside the program. Their paths are recorded once,
// lightly scrambled (support/ShiftCodec.h), in the settings store; the "Load Sample/Example Files" command puts the
// recorded files that still exist into the list.
//
// Files that the user must not rename (an installation's, or a Samples folder the user may not write)
// are never loaded themselves: the user works on a copy of them in $XDG_DATA_HOME/velmora/Samples,
// made when the command first needs it.

inline const QString SnapshotKey = QStringLiteral("tamberol");

QString SamplesFolder(const QString &programFolder);
// The user's own copy of the sample files.
QString UserSamplesFolder();
// The folder whose files the record names and the command loads and shows: the program's Samples folder
// when its files may be renamed, else the user's copy.
QString WorkingSamplesFolder(const QString &programFolder);

// Records the files of the Samples folder under "Snapshot". Throws Failure, before storing anything,
// when the record is too long to encode.
void TakeSnapshot(const QString &programFolder, const Yield &yield = {});

// Tells a command that yields whether the window has closed meanwhile.
using Stopped = std::function<bool()>;

// Makes the user's copy when it is the working folder and does not exist yet, then appends every
// recorded sample that exists and is not listed yet, then offers to open the folder. Throws Failure, before
// adding anything, when the copy cannot be made. Once stopped() answers true after a yield, nothing more is
// added and nothing is asked.
void LoadSampleFiles(FileList &list, Dialogs &dialogs, const QString &programFolder, const Yield &yield = {},
    const Stopped &stopped = {});
