// Objects that live on the engine's private heap (picture file buffers and
// the sound channels).
#pragma once
#include <cstddef>
#include <cstdint>

class CMemBase {
public:
    CMemBase() = default;
    virtual ~CMemBase();

    // Class-level allocation: under HeapLock the private heap is made on first
    // use and the block comes from it. Null when the heap or the block cannot
    // be had (a new-expression then gives null and builds nothing).
    static void* operator new(size_t size) noexcept;
    // Class-level free: when the last live block goes, the heap goes with it,
    // and the next allocation makes a new one.
    static void operator delete(void* block) noexcept;

    // The number of live blocks, whether the heap exists now, and how many
    // heaps have been made so far in the process.
    static uint32_t LiveBlocks();
    static bool HeapExists();
    static uint32_t HeapsCreated();
};
