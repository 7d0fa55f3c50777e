#pragma once

#include <cstddef>
#include <memory_resource>

// Memory for large working sets that are filled right after they are allocated. Each page the program
// touches for the first time costs a page fault; handing the system a whole range at once to make present
// costs a fraction of taking those faults one by one, most of all in a virtual machine.
namespace Memory {

// Makes the whole pages inside [begin, begin + size) present and writable, as writing to each would,
// without changing what they hold. Best effort: where the system cannot, the pages come in as they are
// first written.
void prefault(void *begin, std::size_t size);

// Hands out blocks of their own mapping, whole pages present from the start; for the upstream of a
// std::pmr::monotonic_buffer_resource that serves one job and is then dropped as a whole. Blocks handed
// back are kept, up to IdleLimit bytes in all, for the next job to take one of the same size: memory the
// program has already used costs nothing to fill again, memory new to it costs every time.
class PrefaultedPages final : public std::pmr::memory_resource {
public:
    static constexpr std::size_t IdleLimit = std::size_t(256) << 20;

private:
    void *do_allocate(std::size_t bytes, std::size_t alignment) override;
    void do_deallocate(void *block, std::size_t bytes, std::size_t alignment) override;
    bool do_is_equal(const std::pmr::memory_resource &other) const noexcept override { return this == &other; }
};

} // namespace Memory
