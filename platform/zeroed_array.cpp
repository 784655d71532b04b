#include "platform/zeroed_array.h"

#include <sys/mman.h>

#include <cstdlib>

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

}  // namespace plat
