#include "platform/AppendFile.h"

#include "platform/FileSystem.h"
#include "platform/Memory.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

namespace FileSystem {

AppendFile::~AppendFile()
{
    close();
}

SystemStatus AppendFile::create(const QString &path)
{
    close();
    QByteArray bytes;
    if (!toNative(path, &bytes).ok())
        return SystemStatus{EINVAL};
    m_fd = ::open(bytes.constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    return m_fd >= 0 ? SystemStatus() : SystemStatus::fromErrno();
}

// Grows the file and its mapping to hold at least `size` bytes, with the blocks allocated.
SystemStatus AppendFile::reserve(qint64 size)
{
    constexpr qint64 Step = 1 << 20;
    const qint64 capacity = (size + Step - 1) / Step * Step;
    if (const int error = ::posix_fallocate(m_fd, m_capacity, capacity - m_capacity))
        return SystemStatus{error};
    void *map = m_map ? ::mremap(m_map, std::size_t(m_capacity), std::size_t(capacity), MREMAP_MAYMOVE)
                      : ::mmap(nullptr, std::size_t(capacity), PROT_READ | PROT_WRITE, MAP_SHARED, m_fd, 0);
    if (map == MAP_FAILED) {
        const SystemStatus failure = SystemStatus::fromErrno();
        ::ftruncate(m_fd, m_size);
        return failure;
    }
    m_map = static_cast<char *>(map);
    // The new room is mapped in with one call rather than a page fault for each page the records reach.
    Memory::prefault(m_map + m_capacity, std::size_t(capacity - m_capacity));
    m_capacity = capacity;
    return {};
}

SystemStatus AppendFile::write(const QByteArray &bytes)
{
    if (m_fd < 0)
        return SystemStatus{EBADF};
    if (m_size + bytes.size() > m_capacity) {
        if (const SystemStatus failure = reserve(m_size + bytes.size()); !failure.ok())
            return failure;
    }
    std::memcpy(m_map + m_size, bytes.constData(), std::size_t(bytes.size()));
    m_size += bytes.size();
    return {};
}

SystemStatus AppendFile::sync()
{
    if (m_fd < 0)
        return SystemStatus{EBADF};
    // Only the pages that hold records: the room beyond them goes next.
    const auto page = qint64(::sysconf(_SC_PAGESIZE));
    const qint64 used = (m_size + page - 1) / page * page;
    if (m_map && used > 0 && ::msync(m_map, std::size_t(used), MS_SYNC) != 0)
        return SystemStatus::fromErrno();
    // The room reserved beyond the records goes; what is left ends with the last record.
    if (::ftruncate(m_fd, m_size) != 0)
        return SystemStatus::fromErrno();
    return ::fsync(m_fd) == 0 ? SystemStatus() : SystemStatus::fromErrno();
}

SystemStatus AppendFile::truncate()
{
    if (m_fd < 0)
        return SystemStatus{EBADF};
    m_size = 0;
    return ::ftruncate(m_fd, 0) == 0 ? SystemStatus() : SystemStatus::fromErrno();
}

void AppendFile::close()
{
    if (m_map) {
        ::munmap(m_map, std::size_t(m_capacity));
        m_map = nullptr;
    }
    if (m_fd >= 0) {
        // Never leave the reserved room behind: a reader would take it for a torn record.
        ::ftruncate(m_fd, m_size);
        ::close(m_fd);
    }
    m_fd = -1;
    m_capacity = 0;
    m_size = 0;
}

} // namespace FileSystem
