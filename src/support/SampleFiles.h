#pragma once

#include <QString>

#include <functional>

class Dialogs;
class FileList;

// The example files shipped in the folder "Samples" beside the program. Their paths are recorded once,
// lightly scrambled, in the settings store; the "Load Sample/Example Files" command puts the recorded
// files that still exist into the list.

// Lets the window handle pending events; the shift routines call it before every character.
using Yield = std::function<void()>;

inline const QString SnapshotKey = QStringLiteral("tamberol");

QString SamplesFolder(const QString &programFolder);

// Records the files of the Samples folder under "Snapshot". Throws Failure, before storing anything,
// when the record is too long to encode.
void TakeSnapshot(const QString &programFolder, const Yield &yield = {});

// Tells a command that yields whether the window has closed meanwhile.
using Stopped = std::function<bool()>;

// Appends every recorded sample that exists and is not listed yet, then offers to open the folder. Once
// stopped() answers true after a yield, nothing more is added and nothing is asked.
void LoadSampleFiles(FileList &list, Dialogs &dialogs, const QString &programFolder, const Yield &yield = {},
    const Stopped &stopped = {});

// The scrambling pair. Both work on the UTF-8 bytes of the text; the encoded bytes 1 to 255 are kept one
// per character (U+0001 to U+00FF). Texts of more than 32767 bytes throw Failure.
QString ShiftEncode(const QString &text, const QString &key, const Yield &yield = {});
QString ShiftDecode(const QString &text, const QString &key, const Yield &yield = {});
