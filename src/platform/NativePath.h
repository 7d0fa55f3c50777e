#pragma once

#include <QByteArray>
#include <QString>

// Internal to the platform layer: shared by its source files, not meant for the layers above.
namespace FileSystem::detail {

// The bytes the system knows a path by. A text holding a NUL names no file: handed to the system it
// would silently stand for the shorter path before the NUL. Returns 0 or the errno that fits.
int toNative(const QString &path, QByteArray *native);

} // namespace FileSystem::detail
