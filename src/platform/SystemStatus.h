#pragma once

#include <QString>

#include <cerrno>

namespace FileSystem {

// What the system answered to one request of the platform layer: 0 when it was done, else the system's
// error number (an errno value). It is one int, returned by value; the text is made only when asked for.
struct SystemStatus {
    int error = 0;

    // The failure errno holds now, right after a call that failed.
    static SystemStatus fromErrno() { return SystemStatus{errno}; }

    bool ok() const { return error == 0; }
    // The system's one-line description of the error (as qt_error_string() gives it); empty when ok.
    QString description() const;
};

} // namespace FileSystem
