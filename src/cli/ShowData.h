#pragma once

#include <QStringList>

#include <cstdio>

namespace Cli {

// --show-data: for each file, a line "file", a tab and its path, then one line per field a name template
// can take from it ("taken", a tab, "2024-05-01 14:03:09"), in the order the fields are listed. A file
// that cannot be read is told on `err`. Returns the exit status: 1 when some file could not be read.
int ShowFileData(const QStringList &paths, std::FILE *out, std::FILE *err);

} // namespace Cli
