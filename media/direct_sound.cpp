/*
 * Keeps the process-wide sound device, the work memory range and the channel heap's counters.
 * CreateDirectSound builds the mixer and, if asked, its output. Reserve allocates the work range,
 * and channels then carve blocks from it through AllocWorkMemory and FreeWorkMemory. Those two
 * keep the shared WorkMemory's list of blocks in use, sorted by offset, and its uncharged
 * remainder. ReleaseDirectSound drops the range and the device together. The channel heap counters
 * change only under HeapLock, in the class's own operator new and delete.
 */
#include "media/direct_sound.h"

#include <algorithm>
#include <new>
#include <vector>

#include "core/string.h"
#include "platform/sound_output.h"

namespace {

// Both stay null until CreateDirectSound; the output is only made when it is asked for.
std::unique_ptr<plat::Mixer> g_mixer;
std::unique_ptr<plat::SoundOutput> g_output;

// The work memory: the range, what is left to charge, and the blocks in use
// (offset, size), ordered by offset. Touched from the main thread only.
struct WorkMemory {
    std::unique_ptr<uint8_t[]> base;
    uint32_t remaining = 0;
    std::vector<std::pair<uint32_t, uint32_t>> live;
};

// A function-local static, so the bookkeeping exists on first use whatever the order of static
// initialisation.
WorkMemory& Work() {
    static WorkMemory work;
    return work;
}

bool Overlaps(uint64_t offset, uint64_t size, const std::pair<uint32_t, uint32_t>& block) {
    // Half-open ranges: blocks that only touch, such as [0,100) and [100,200), do not overlap.
    // Sums are taken in 64 bits so an end near the top cannot wrap.
    return offset < uint64_t{block.first} + block.second && block.first < offset + size;
}

// Where a block of `size` bytes goes: the bottom of what is left when that
// place is free, else the first gap between the blocks in use that holds it.
bool PlaceBlock(const WorkMemory& w, uint32_t size, uint32_t* offset) {
    const uint64_t total = SOUND_WORK_MEMORY::kSize;
    // The bottom of the uncharged part: with 1,000,000 bytes charged, the first try is offset
    // 1,000,000.
    uint64_t preferred = total - w.remaining;
    if (preferred + size <= total && std::none_of(w.live.begin(), w.live.end(), [&](const auto& b) {
            return Overlaps(preferred, size, b);
        })) {
        *offset = static_cast<uint32_t>(preferred);
        return true;
    }
    // First fit: walk the blocks in offset order, stopping at the first gap before a block that is
    // wide enough, else moving past each block's end.
    uint64_t start = 0;
    for (const auto& b : w.live) {
        if (start + size <= b.first) break;
        start = std::max<uint64_t>(start, uint64_t{b.first} + b.second);
    }
    // Also covers the space after the last block, where the loop ends without a break.
    if (start + size > total) return false;
    *offset = static_cast<uint32_t>(start);
    return true;
}

// The sound heap's bookkeeping: it exists while a channel object does.
struct SoundHeap {
    // created counts how often the heap went from absent to present; live counts the channel
    // objects now allocated.
    bool exists = false;
    uint32_t live = 0;
    uint32_t created = 0;
};

SoundHeap& Heap() {
    static SoundHeap heap;
    return heap;
}

}  // namespace

bool CreateDirectSound(bool withOutput) {
    // A second call keeps the existing device and ignores withOutput.
    if (g_mixer) return true;
    g_mixer.reset(new (std::nothrow) plat::Mixer());
    if (!g_mixer) return false;
    if (withOutput) g_output = std::make_unique<plat::SoundOutput>(*g_mixer);
    return true;
}

plat::Mixer* GetDirectSound() {
    return g_mixer.get();
}

bool SOUND_WORK_MEMORY::Reserve() {
    WorkMemory& w = Work();
    // Pages of a large block are only touched when a channel writes them.
    w.base.reset(new (std::nothrow) uint8_t[kSize]);
    if (!w.base) return false;
    w.remaining = kSize;
    w.live.clear();
    return true;
}

bool SOUND_WORK_MEMORY::Exists() {
    return Work().base != nullptr;
}

uint32_t SOUND_WORK_MEMORY::Remaining() {
    return Work().remaining;
}

void ReleaseDirectSound() {
    WorkMemory& w = Work();
    w.base.reset();
    w.remaining = 0;
    w.live.clear();
    // The output was made over the mixer, so it is reset first.
    g_output.reset();
    g_mixer.reset();
}

// ---- CDirectSound -----------------------------------------------------------

CDirectSound::~CDirectSound() = default;

void* CDirectSound::operator new(size_t size) noexcept {
    CLockGuard lock(HeapLock);
    SoundHeap& heap = Heap();
    // The first object after the heap emptied makes it exist again and counts one more heap.
    if (!heap.exists) {
        heap.exists = true;
        ++heap.created;
    }
    void* block = ::operator new(size, std::nothrow);
    if (block) ++heap.live;
    return block;
}

void CDirectSound::operator delete(void* block) noexcept {
    if (!block) return;
    CLockGuard lock(HeapLock);
    SoundHeap& heap = Heap();
    ::operator delete(block);
    // Only the last live object going away ends the heap; the live > 0 test keeps the counter from
    // wrapping below zero.
    if (heap.live > 0 && --heap.live == 0) heap.exists = false;
}

uint32_t CDirectSound::HeapBlocks() {
    CLockGuard lock(HeapLock);
    return Heap().live;
}

bool CDirectSound::HeapExists() {
    CLockGuard lock(HeapLock);
    return Heap().exists;
}

uint32_t CDirectSound::HeapsCreated() {
    CLockGuard lock(HeapLock);
    return Heap().created;
}

void* CDirectSound::AllocWorkMemory(uint32_t size) {
    WorkMemory& w = Work();
    // A size above what is left fails before any placement is tried.
    if (!w.base || size > w.remaining) return nullptr;
    uint32_t offset = 0;
    if (!PlaceBlock(w, size, &offset)) return nullptr;
    // The charge is size plus 64 KiB, rounded down to a multiple of 64 KiB: 1,000 bytes charge
    // 65,536, 65,536 bytes charge 131,072, and 0 bytes charge 65,536.
    uint32_t charge = static_cast<uint32_t>((uint64_t{size} + 65536) & ~uint64_t{0xFFFF});
    // The block is still placed and returned; only the charge is capped, by leaving nothing for
    // later commits.
    if (charge > w.remaining) {
        ShowMessageBox(0, "Sound Buffer Memory out");
        w.remaining = 0;
    } else {
        w.remaining -= charge;
    }
    // Inserting at the lower bound keeps live sorted by offset, which the first-fit walk in
    // PlaceBlock relies on.
    auto at = std::lower_bound(w.live.begin(), w.live.end(), std::make_pair(offset, 0u));
    w.live.insert(at, {offset, size});
    return w.base.get() + offset;
}

void CDirectSound::FreeWorkMemory(void* block, uint32_t size) {
    WorkMemory& w = Work();
    if (!block || !w.base) return;
    // The block is found by its offset from the base; a pointer not handed out here matches no
    // block and is ignored.
    auto offset = static_cast<uint32_t>(static_cast<uint8_t*>(block) - w.base.get());
    auto it = std::find_if(w.live.begin(), w.live.end(),
                           [&](const auto& b) { return b.first == offset; });
    if (it == w.live.end()) return;
    w.live.erase(it);
    // Gives back the caller's size, not the charge taken at commit.
    w.remaining += size;
}

uint32_t CDirectSound::GetStatus() {
    // Without a buffer only error_ is set; result_ keeps its last value.
    if (!buffer_) {
        error_ = kSoundErrorNoBuffer;
        return 0;
    }
    uint32_t status = buffer_->GetStatus();
    result_ = plat::kSoundOk;
    error_ = kSoundErrorNone;
    return status;
}
