#pragma once

#include "filedata/FileData.h"

#include <QByteArray>

struct stat;

namespace FileData {

// Read() once the status of the path (links followed) is known: the cache has read it already.
Record ReadStatus(const QByteArray &path, const struct stat &status, Parts parts);
QString ChangedProblem();

} // namespace FileData
