/*
 * Serves reads of an open file from one block of up to 64 KiB: a read inside the block is copied,
 * a remainder of a block or more goes straight to pread, else the block is refilled at the asked
 * offset. readDirect repeats pread until the count is met, retrying on EINTR and stopping at end
 * of file or on an error, which marks the window failed.
 */
#include "filedata/FileWindow.h"

#include <cerrno>
#include <cstring>

#include <unistd.h>

namespace FileData {

namespace {
// Large enough for a JPEG's Exif block and the markers up to its image data in one read.
constexpr qint64 BlockSize = 64 * 1024;
} // namespace

FileWindow::FileWindow(int fd, qint64 size) : m_fd(fd), m_size(size) { }

FileWindow::~FileWindow() = default;

qint64 FileWindow::readDirect(qint64 offset, char *out, qint64 count)
{
    qint64 done = 0;
    while (done < count) {
        const ssize_t got = ::pread(m_fd, out + done, size_t(count - done), off_t(offset + done));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            m_failed = true;
            break;
        }
        if (got == 0)
            break;
        done += got;
    }
    return done;
}

qint64 FileWindow::read(qint64 offset, void *out, qint64 count)
{
    // Reads are bounded by the size given at construction; an offset at or past it yields 0.
    if (offset < 0 || count <= 0 || offset >= m_size)
        return 0;
    count = qMin(count, m_size - offset);
    char *to = static_cast<char *>(out);
    qint64 done = 0;
    while (done < count) {
        const qint64 at = offset + done;
        if (at >= m_blockStart && at < m_blockStart + m_blockLength) {
            const qint64 n = qMin(count - done, m_blockStart + m_blockLength - at);
            std::memcpy(to + done, m_block.get() + (at - m_blockStart), size_t(n));
            done += n;
            continue;
        }
        // A 100 KiB remainder bypasses the block, which stays as it was for later small reads.
        if (count - done >= BlockSize) {
            const qint64 n = readDirect(at, to + done, count - done);
            done += n;
            break;
        }
        if (!m_block)
            m_block.reset(new char[BlockSize]);
        // The block starts at the asked offset, so the forward byte-at-a-time reads that follow
        // are served from memory.
        m_blockStart = at;
        m_blockLength = readDirect(at, m_block.get(), qMin(BlockSize, m_size - at));
        // Zero bytes means end of file or an error; stopping avoids looping forever.
        if (m_blockLength == 0)
            break;
    }
    return done;
}

} // namespace FileData
