/*
 * Rounds each request to whole pages and serves it from a pool of blocks handed back earlier,
 * matched by exact rounded size, or else from a fresh anonymous mapping populated at once.
 * do_deallocate must get the byte count do_allocate got, since both round it alike to learn the
 * mapping's size. One mutex guards the pool, which every PrefaultedPages shares and which grows
 * only while its total stays within IdleLimit.
 */
#include "platform/Memory.h"

#include <cstdint>
#include <map>
#include <mutex>
#include <new>

#include <sys/mman.h>
#include <unistd.h>

#ifndef MADV_POPULATE_WRITE
// Defined for headers that lack it; where the kernel refuses this advice, madvise's failure is
// ignored.
#define MADV_POPULATE_WRITE 23
#endif

namespace Memory {

namespace {

std::size_t pageSize()
{
    static const std::size_t size = std::size_t(::sysconf(_SC_PAGESIZE));
    return size;
}

std::size_t wholePages(std::size_t bytes)
{
    const std::size_t page = pageSize();
    // With 4096-byte pages, 5000 bytes give (5000 + 4095) / 4096 * 4096 = 8192.
    return (bytes + page - 1) / page * page;
}

// Blocks handed back, by size, for the next job.
struct IdleBlocks {
    std::mutex lock;
    std::multimap<std::size_t, void *> blocks;
    std::size_t bytes = 0;
};

IdleBlocks &idle()
{
    static IdleBlocks blocks;
    return blocks;
}

} // namespace

void prefault(void *begin, std::size_t size)
{
    const std::size_t page = pageSize();
    // Start rounded up and end rounded down, so partly covered pages at either edge are left
    // untouched.
    const auto first = (reinterpret_cast<std::uintptr_t>(begin) + page - 1) / page * page;
    const auto end = (reinterpret_cast<std::uintptr_t>(begin) + size) / page * page;
    if (end > first)
        ::madvise(reinterpret_cast<void *>(first), end - first, MADV_POPULATE_WRITE);
}

void *PrefaultedPages::do_allocate(std::size_t bytes, std::size_t alignment)
{
    if (alignment > pageSize())
        throw std::bad_alloc();
    const std::size_t size = wholePages(bytes);
    {
        IdleBlocks &kept = idle();
        const std::lock_guard guard(kept.lock);
        if (const auto it = kept.blocks.find(size); it != kept.blocks.end()) {
            void *block = it->second;
            kept.blocks.erase(it);
            kept.bytes -= size;
            return block;
        }
    }
    void *block = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_POPULATE, -1, 0);
    if (block == MAP_FAILED)
        throw std::bad_alloc();
    return block;
}

void PrefaultedPages::do_deallocate(void *block, std::size_t bytes, std::size_t)
{
    const std::size_t size = wholePages(bytes);
    {
        IdleBlocks &kept = idle();
        const std::lock_guard guard(kept.lock);
        if (kept.bytes + size <= IdleLimit) {
            kept.blocks.emplace(size, block);
            kept.bytes += size;
            return;
        }
    }
    ::munmap(block, size);
}

} // namespace Memory
