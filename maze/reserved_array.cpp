#include "maze/reserved_array.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <cstring>

namespace maze::detail {
namespace {

// Below this an array is heap memory: mapping pages costs system calls, and giving them
// back flushes the TLB, which a short run feels more than the array's work.
constexpr std::size_t kMappedFrom = std::size_t{1} << 20;

void* mapPages(std::size_t bytes) {
    void* pages = mmap(nullptr, bytes, PROT_READ | PROT_WRITE,
                       MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (pages == MAP_FAILED)
        throw std::bad_alloc();
    // Advice only: where huge pages are not available the array still works.
    madvise(pages, bytes, MADV_HUGEPAGE);
    return pages;
}

}  // namespace

void* wholeReservation(std::size_t bytes) {
    if (bytes < kMappedFrom)
        return nullptr;
    try {
        return mapPages(bytes);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

void* zeroedMemory(std::size_t bytes, std::size_t alignment, bool& mapped) {
    if (bytes == 0)
        bytes = 1;
    mapped = bytes >= kMappedFrom;
    if (mapped)
        return mapPages(bytes);
    // Elements such as cache lines ask for more alignment than the heap gives by itself.
    alignment = std::max(alignment, alignof(std::max_align_t));
    void* memory = std::aligned_alloc(alignment, (bytes + alignment - 1) / alignment * alignment);
    if (memory == nullptr)
        throw std::bad_alloc();
    std::memset(memory, 0, bytes);
    return memory;
}

void* grownMemory(void* memory, std::size_t oldBytes, std::size_t newBytes, std::size_t alignment,
                  bool& mapped) {
    if (mapped) {
        // The kernel moves the pages themselves; new ones read as zero.
        void* grown = mremap(memory, oldBytes, newBytes, MREMAP_MAYMOVE);
        if (grown == MAP_FAILED)
            throw std::bad_alloc();
        madvise(grown, newBytes, MADV_HUGEPAGE);
        return grown;
    }
    bool grownMapped = false;
    void* grown = zeroedMemory(newBytes, alignment, grownMapped);
    std::memcpy(grown, memory, oldBytes);
    std::free(memory);
    mapped = grownMapped;
    return grown;
}

void freeMemory(void* memory, std::size_t bytes, bool mapped) {
    if (mapped)
        munmap(memory, bytes == 0 ? 1 : bytes);
    else
        std::free(memory);
}

}  // namespace maze::detail
