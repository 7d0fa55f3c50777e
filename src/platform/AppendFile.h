#pragma once

#include "platform/SystemStatus.h"

#include <QByteArray>
#include <QString>
#include <QtGlobal>

namespace FileSystem {

// A file created for appending records. Each write is in the system's page cache when it returns (the
// file is mapped into memory, so writing costs no system call), and survives the program even when it
// crashes; sync() makes it durable and trims the file to what was written. Room is reserved ahead on the
// disk, so a full disk shows as a failure of write(), never as a fault.
class AppendFile {
public:
    AppendFile() = default;
    ~AppendFile();
    AppendFile(const AppendFile &) = delete;
    AppendFile &operator=(const AppendFile &) = delete;

    // Creates the file (never opening an existing one), readable by its owner only.
    SystemStatus create(const QString &path);
    bool isOpen() const { return m_fd >= 0; }
    // Writes all bytes.
    SystemStatus write(const QByteArray &bytes);
    SystemStatus sync();
    // Cuts the file to nothing, so a reader sees no record of it.
    SystemStatus truncate();
    void close();

private:
    SystemStatus reserve(qint64 size);

    int m_fd = -1;
    char *m_map = nullptr;
    qint64 m_capacity = 0;
    qint64 m_size = 0;
};

} // namespace FileSystem
