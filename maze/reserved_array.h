#pragma once

#include <cstddef>
#include <new>
#include <type_traits>
#include <utility>

namespace maze {

// A fixed-capacity array of trivially copyable elements for the large maze's big
// buffers. The whole capacity is reserved as address space up front and asked for
// transparent huge pages: only the pages actually written take memory, elements never
// move, and random access over hundreds of megabytes misses the TLB far less often.
// New elements read as zero bytes.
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

    // Drops the contents and reserves room for `capacity` elements, all zero, with
    // size() == `size`. Throws std::bad_alloc when the address space is not there.
    void reset(std::size_t capacity, std::size_t size = 0);

    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    T* data() { return data_; }
    const T* data() const { return data_; }
    T& operator[](std::size_t i) { return data_[i]; }
    const T& operator[](std::size_t i) const { return data_[i]; }
    T& back() { return data_[size_ - 1]; }
    const T& back() const { return data_[size_ - 1]; }

    // Precondition: size() < capacity.
    void push_back(const T& value) { data_[size_++] = value; }
    // Precondition: !empty(). The element's bytes are left as they are.
    void pop_back() { --size_; }

  private:
    void release();
    void swap(ReservedArray& other) noexcept {
        std::swap(data_, other.data_);
        std::swap(size_, other.size_);
        std::swap(bytes_, other.bytes_);
    }

    T* data_ = nullptr;
    std::size_t size_ = 0;
    std::size_t bytes_ = 0;
};

namespace detail {
void* reserveZeroedPages(std::size_t bytes);
void releasePages(void* pages, std::size_t bytes);
}  // namespace detail

template <class T>
void ReservedArray<T>::reset(std::size_t capacity, std::size_t size) {
    release();
    const std::size_t bytes = capacity * sizeof(T);
    data_ = static_cast<T*>(detail::reserveZeroedPages(bytes));
    bytes_ = bytes;
    size_ = size;
}

template <class T>
void ReservedArray<T>::release() {
    if (data_ != nullptr)
        detail::releasePages(data_, bytes_);
    data_ = nullptr;
    size_ = 0;
    bytes_ = 0;
}

}  // namespace maze
