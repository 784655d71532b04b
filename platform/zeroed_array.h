// A fixed-size array of zeros for large scratch and sample memory. A large
// one is mapped fresh from the system, whose pages are zeroed when they are
// first touched, so the parts never used (a sound buffer's unplayed tail, an
// echo's unused delay) cost nothing, and making one does not stall on writing
// megabytes of zeros (calloc may hand out reused memory and clear it).
#pragma once
#include <cstddef>
#include <cstdint>
#include <new>
#include <type_traits>

namespace plat {

// Zeroed memory of `bytes` bytes (at least one); throws std::bad_alloc.
// Freeing a large block unmaps it: its memory goes back to the system at
// once instead of staying with the allocator.
void* AllocateZeroed(size_t bytes);
void FreeZeroed(void* block, size_t bytes);
// Sets `bytes` bytes from `data` (memory of the process's own, such as a
// block of AllocateZeroed or a part of one) to zero, handing the whole pages
// among them back to the system: they cost nothing again until written.
void ZeroAndRelease(void* data, size_t bytes);

template <class T>
class ZeroedArray {
    static_assert(std::is_trivial_v<T>, "the elements start as zero bytes");

public:
    ZeroedArray() = default;
    explicit ZeroedArray(size_t count) {  // throws std::bad_alloc
        if (count == 0) return;
        if (count > SIZE_MAX / sizeof(T)) throw std::bad_alloc();
        data_ = static_cast<T*>(AllocateZeroed(count * sizeof(T)));
        size_ = count;
    }
    ~ZeroedArray() {
        if (data_ != nullptr) FreeZeroed(data_, size_ * sizeof(T));
    }
    ZeroedArray(ZeroedArray&& other) noexcept { swap(other); }
    ZeroedArray& operator=(ZeroedArray&& other) noexcept {
        ZeroedArray gone(static_cast<ZeroedArray&&>(other));
        swap(gone);
        return *this;
    }
    ZeroedArray(const ZeroedArray&) = delete;
    ZeroedArray& operator=(const ZeroedArray&) = delete;

    T* data() { return data_; }
    const T* data() const { return data_; }
    size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    T& operator[](size_t i) { return data_[i]; }
    const T& operator[](size_t i) const { return data_[i]; }

private:
    void swap(ZeroedArray& other) noexcept {
        T* d = data_;
        data_ = other.data_;
        other.data_ = d;
        const size_t s = size_;
        size_ = other.size_;
        other.size_ = s;
    }
    T* data_ = nullptr;
    size_t size_ = 0;
};

}  // namespace plat
