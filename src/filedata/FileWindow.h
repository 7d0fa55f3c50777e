#pragma once

#include <QtGlobal>

#include <memory>

namespace FileData {

// Reads an open file at any offset with pread, through one block kept in memory, so that the readers'
// many small reads (a byte at a time when they look for markers) cost no system call each. Never maps
// the file: a file cut short while mapped would stop the program with SIGBUS. Reads stop at the size the
// file had when it was opened; a change after that is found by its status once the reading is done.
class FileWindow {
public:
    FileWindow(int fd, qint64 size);
    ~FileWindow();
    FileWindow(const FileWindow &) = delete;
    FileWindow &operator=(const FileWindow &) = delete;

    qint64 size() const { return m_size; }
    // Copies up to `count` bytes from `offset` into `out`; fewer at the end of the file or when the system
    // refuses (then failed() is true).
    qint64 read(qint64 offset, void *out, qint64 count);
    bool failed() const { return m_failed; }

private:
    qint64 readDirect(qint64 offset, char *out, qint64 count);

    int m_fd;
    qint64 m_size;
    std::unique_ptr<char[]> m_block;
    qint64 m_blockStart = 0;
    qint64 m_blockLength = 0;
    bool m_failed = false;
};

} // namespace FileData
