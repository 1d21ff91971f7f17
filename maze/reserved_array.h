#pragma once

#include <cstddef>
#include <new>
#include <type_traits>
#include <utility>

namespace maze {

namespace detail {

// `bytes` of mapped pages, zero-filled, when they are many (a megabyte or more) and the
// address space has room for them; nullptr otherwise.
void* wholeReservation(std::size_t bytes);
// Memory of `bytes` aligned to `alignment` (a power of two no larger than a page),
// zero-filled; mapped pages when `bytes` is large, heap memory when it is small.
// `mapped` tells which. Throws std::bad_alloc.
void* zeroedMemory(std::size_t bytes, std::size_t alignment, bool& mapped);
// Memory of newBytes, aligned as above, holding the first oldBytes of `memory`, the rest
// zero-filled; the old memory is given up. Throws std::bad_alloc, leaving `memory` as
// it was.
void* grownMemory(void* memory, std::size_t oldBytes, std::size_t newBytes, std::size_t alignment,
                  bool& mapped);
void freeMemory(void* memory, std::size_t bytes, bool mapped);

}  // namespace detail

// An array of trivially copyable elements for the large maze's big buffers, with a
// limit set up front. Where the address space allows, the whole limit is reserved at
// once as mapped pages that take memory only when written, asked for transparent huge
// pages: elements never move, and random access over hundreds of megabytes misses the
// TLB far less often. Where it does not (`ulimit -v`), the array takes room as it fills,
// at most twice what it holds, so that a limit of twice a run's need is enough; mapped
// room grows by remapping its pages rather than copying them. A small array is plain
// heap memory, which spares a short run its system calls. Growing may move the
// elements: indices stay valid, pointers and references do not. New elements read as
// zero bytes.
template <class T>
class ReservedArray {
    static_assert(std::is_trivially_copyable_v<T>);

  public:
    ReservedArray() = default;
    ReservedArray(const ReservedArray&) = delete;
    ReservedArray& operator=(const ReservedArray&) = delete;
    ReservedArray(ReservedArray&& other) noexcept { swap(other); }
    ReservedArray& operator=(ReservedArray&& other) noexcept {
        ReservedArray(std::move(other)).swap(*this);
        return *this;
    }
    ~ReservedArray() { release(); }

    // Drops the contents; the array may then hold up to `limit` elements and holds
    // `size`, all zero. Throws std::bad_alloc when the memory is not there.
    void reset(std::size_t limit, std::size_t size = 0) {
        release();
        limit_ = limit;
        if (void* whole = detail::wholeReservation(limit * sizeof(T))) {
            data_ = static_cast<T*>(whole);
            room_ = limit;
            mapped_ = true;
        }
        resize(size);
    }

    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    T* data() { return data_; }
    const T* data() const { return data_; }
    T& operator[](std::size_t i) { return data_[i]; }
    const T& operator[](std::size_t i) const { return data_[i]; }
    T& back() { return data_[size_ - 1]; }
    const T& back() const { return data_[size_ - 1]; }

    // Precondition: size() < the limit. Throws std::bad_alloc when more room is needed
    // and not there.
    void push_back(const T& value) {
        if (size_ == room_)
            grow(size_ + 1);
        data_[size_++] = value;
    }
    // Precondition: !empty(). The element's bytes are left as they are, and come back
    // as they are with the next push_back or resize over them.
    void pop_back() { --size_; }

    // Holds `size` elements; elements that were never held before read as zero bytes.
    // Precondition: size <= the limit. Throws std::bad_alloc when room is not there.
    void resize(std::size_t size) {
        if (size > room_)
            grow(size);
        size_ = size;
    }

  private:
    // Out of line and cold: it runs a few dozen times in a run of millions of pushes.
    [[gnu::noinline, gnu::cold]] void grow(std::size_t needed);
    void release();
    void swap(ReservedArray& other) noexcept {
        std::swap(data_, other.data_);
        std::swap(size_, other.size_);
        std::swap(room_, other.room_);
        std::swap(limit_, other.limit_);
        std::swap(mapped_, other.mapped_);
    }

    T* data_ = nullptr;
    std::size_t size_ = 0;
    // Elements there is room for now, all of them zero where never written.
    std::size_t room_ = 0;
    std::size_t limit_ = 0;
    // Whether data_ is mapped pages rather than heap memory.
    bool mapped_ = false;
};

template <class T>
void ReservedArray<T>::grow(std::size_t needed) {
    // Doubling keeps the room within twice the use (past a first step of a few pages)
    // and every element's moves, summed over all growth, within one copy of the array.
    constexpr std::size_t kFirstRoom = (std::size_t{16} << 10) / sizeof(T) + 1;
    std::size_t room = room_ * 2 > needed ? room_ * 2 : needed;
    if (room < kFirstRoom)
        room = kFirstRoom;
    if (room > limit_)
        room = needed > limit_ ? needed : limit_;
    data_ = static_cast<T*>(
        data_ == nullptr
            ? detail::zeroedMemory(room * sizeof(T), alignof(T), mapped_)
            : detail::grownMemory(data_, room_ * sizeof(T), room * sizeof(T), alignof(T), mapped_));
    room_ = room;
}

template <class T>
void ReservedArray<T>::release() {
    if (data_ != nullptr)
        detail::freeMemory(data_, room_ * sizeof(T), mapped_);
    data_ = nullptr;
    size_ = 0;
    room_ = 0;
    mapped_ = false;
}

}  // namespace maze
