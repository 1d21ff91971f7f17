#include "maze/reserved_array.h"

#include <sys/mman.h>

namespace maze::detail {

void* reserveZeroedPages(std::size_t bytes) {
    if (bytes == 0)
        bytes = 1;
    void* pages = mmap(nullptr, bytes, PROT_READ | PROT_WRITE,
                       MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (pages == MAP_FAILED)
        throw std::bad_alloc();
    // Advice only: where huge pages are not available the array still works.
    madvise(pages, bytes, MADV_HUGEPAGE);
    return pages;
}

void releasePages(void* pages, std::size_t bytes) {
    munmap(pages, bytes == 0 ? 1 : bytes);
}

}  // namespace maze::detail
