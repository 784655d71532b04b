#include "platform/zeroed_array.h"

#include <sys/mman.h>

#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace plat {

namespace {
// From this size on the memory is mapped: fresh pages, nothing written.
constexpr size_t kMappedFrom = 64 * 1024;
}  // namespace

void* AllocateZeroed(size_t bytes) {
    if (bytes == 0) bytes = 1;
    if (bytes < kMappedFrom) {
        void* block = std::calloc(bytes, 1);
        if (block == nullptr) throw std::bad_alloc();
        return block;
    }
    void* block =
        ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (block == MAP_FAILED) throw std::bad_alloc();
    return block;
}

void FreeZeroed(void* block, size_t bytes) {
    if (block == nullptr) return;
    if (bytes == 0) bytes = 1;
    if (bytes < kMappedFrom)
        std::free(block);
    else
        ::munmap(block, bytes);
}

void ZeroAndRelease(void* data, size_t bytes) {
    if (data == nullptr || bytes == 0) return;
    static const uintptr_t page = static_cast<uintptr_t>(::sysconf(_SC_PAGESIZE));
    const uintptr_t begin = reinterpret_cast<uintptr_t>(data);
    const uintptr_t end = begin + bytes;
    const uintptr_t from = (begin + page - 1) & ~(page - 1);
    const uintptr_t to = end & ~(page - 1);
    // Private anonymous pages given back read as zeros when next touched;
    // the ends that share a page with other memory are cleared by hand.
    if (from < to && ::madvise(reinterpret_cast<void*>(from), to - from, MADV_DONTNEED) == 0) {
        std::memset(data, 0, from - begin);
        std::memset(reinterpret_cast<void*>(to), 0, end - to);
    } else {
        std::memset(data, 0, bytes);
    }
}

}  // namespace plat
