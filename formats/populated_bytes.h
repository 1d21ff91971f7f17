// Memory that is written through at once, its pages made when it is mapped.
#pragma once

#include <sys/mman.h>

#include <cstddef>
#include <cstdint>
#include <new>

namespace formats {

// `size` bytes, zero, mapped with MAP_POPULATE: the kernel makes every page in the one
// call, where touching fresh memory makes one a fault. On the virtual machines this was
// measured on, a fault costs 10 to 15 µs, and a page made up front about half that. For
// memory that is filled soon, as all of it is paid for now. Throws std::bad_alloc when
// the memory cannot be had.
class PopulatedBytes {
  public:
    explicit PopulatedBytes(std::size_t size) : size_(size) {
        if (size_ == 0)
            return;
        void* pages = ::mmap(nullptr, size_, PROT_READ | PROT_WRITE,
                             MAP_PRIVATE | MAP_ANONYMOUS | MAP_POPULATE, -1, 0);
        if (pages == MAP_FAILED)
            throw std::bad_alloc();
        bytes_ = static_cast<std::uint8_t*>(pages);
    }
    ~PopulatedBytes() {
        if (bytes_ != nullptr)
            ::munmap(bytes_, size_);
    }
    PopulatedBytes(const PopulatedBytes&) = delete;
    PopulatedBytes& operator=(const PopulatedBytes&) = delete;

    std::uint8_t* data() { return bytes_; }
    std::size_t size() const { return size_; }

  private:
    std::uint8_t* bytes_ = nullptr;
    std::size_t size_;
};

}  // namespace formats
