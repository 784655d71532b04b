// A fixed-size array of zeros for large scratch and sample memory. calloc
// hands a large block out as fresh pages that the system zeroes when they are
// first touched, so the parts never used (a sound buffer's unplayed tail, an
// echo's unused delay) cost nothing, and making one does not stall on
// writing megabytes of zeros.
#pragma once
#include <cstddef>
#include <cstdlib>
#include <memory>
#include <new>
#include <type_traits>

namespace plat {

template <class T>
class ZeroedArray {
    static_assert(std::is_trivial_v<T>, "the elements start as zero bytes");

public:
    ZeroedArray() = default;
    explicit ZeroedArray(size_t count) {  // throws std::bad_alloc
        if (count == 0) return;
        void* block = std::calloc(count, sizeof(T));
        if (block == nullptr) throw std::bad_alloc();
        data_.reset(static_cast<T*>(block));
        size_ = count;
    }
    T* data() { return data_.get(); }
    const T* data() const { return data_.get(); }
    size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    T& operator[](size_t i) { return data_[i]; }
    const T& operator[](size_t i) const { return data_[i]; }

private:
    struct Free {
        void operator()(T* p) const { std::free(p); }
    };
    std::unique_ptr<T[], Free> data_;
    size_t size_ = 0;
};

}  // namespace plat
