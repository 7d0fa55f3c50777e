/*
 * Turns a failed status's errno into the system's text; ok gives empty.
 */
#include "platform/SystemStatus.h"

namespace FileSystem {

QString SystemStatus::description() const
{
    return ok() ? QString() : qt_error_string(error);
}

} // namespace FileSystem
