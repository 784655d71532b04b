#include "render/mem_base.h"

#include <cstdlib>

#include "core/file.h"

namespace {

// The private heap. Blocks come from the C allocator; the heap itself is the
// bookkeeping that decides when it exists, so that its life follows the live
// blocks exactly.
struct PrivateHeap {
    bool exists = false;
    uint32_t live = 0;
    uint32_t created = 0;
};

PrivateHeap& Heap() {
    static PrivateHeap heap;
    return heap;
}

}  // namespace

CMemBase::~CMemBase() = default;

void* CMemBase::operator new(size_t size) noexcept {
    CLockGuard lock(HeapLock);
    PrivateHeap& heap = Heap();
    if (!heap.exists) {
        heap.exists = true;
        ++heap.created;
    }
    void* block = std::malloc(size ? size : 1);
    if (!block) return nullptr;
    ++heap.live;
    return block;
}

void CMemBase::operator delete(void* block) noexcept {
    if (!block) return;
    CLockGuard lock(HeapLock);
    PrivateHeap& heap = Heap();
    std::free(block);
    if (heap.live > 0 && --heap.live == 0) heap.exists = false;
}

uint32_t CMemBase::LiveBlocks() {
    CLockGuard lock(HeapLock);
    return Heap().live;
}

bool CMemBase::HeapExists() {
    CLockGuard lock(HeapLock);
    return Heap().exists;
}

uint32_t CMemBase::HeapsCreated() {
    CLockGuard lock(HeapLock);
    return Heap().created;
}
