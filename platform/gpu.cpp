/*
 * Backs the CPU drawing device with zeroed, 64-byte-aligned pixel stores, which Prepare can make
 * and pre-fault on a thread of its own for later constructors of the same size to take. Textures
 * wrap one store each. The swap chain owns the back buffer and two slots. Present swaps the back
 * buffer's store with a slot's store under mutex_ and records that frame's damage in a ring
 * indexed by serial. Acquire/Release and KeepNewest mark a slot as read or kept, so Present writes
 * into the other slot.
 */
#include "platform/gpu.h"
#include "platform/window.h"
#include "platform/zeroed_array.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <condition_variable>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>
#include <vector>

#include <sys/mman.h>

namespace plat {

namespace {
// Bit (1 << type) set makes Device::Create refuse that driver type; atomic so a test can change it
// while other threads create devices.
std::atomic<uint32_t> g_failingDriverTypes{0};

// The stores PixelBuffer::Prepare makes, and its thread.
struct PreparedStores {
    std::mutex lock;
    std::condition_variable ready;
    std::atomic<bool> any{false};  // stores made or being made
    size_t pixels = 0;
    int pending = 0;  // still being made
    std::vector<PixelBuffer> stores;
    std::thread maker;
    // Joining here lets a thread still running at exit finish its pushes before the member vector
    // it writes into is destroyed.
    ~PreparedStores() {
        if (maker.joinable()) maker.join();
    }
};

// A function-local static, built on first use, so Prepare and TakePrepared share one instance
// without an order-of-initialisation problem.
PreparedStores& Prepared() {
    static PreparedStores prepared;
    return prepared;
}
}  // namespace

bool DamageCheckRequested() {
    static const bool requested = [] {
        const char* value = std::getenv("TAVROSEL_CHECK_DAMAGE");
        // Read once: unset, empty or "0" means off; any other value, such as "1" or "no", means
        // on.
        return value != nullptr && *value != '\0' && std::strcmp(value, "0") != 0;
    }();
    return requested;
}

PixelRect UnionRect(const PixelRect& a, const PixelRect& b) {
    // Two empty inputs give {} rather than an empty rectangle with stray coordinates.
    if (a.IsEmpty()) return b.IsEmpty() ? PixelRect{} : b;
    if (b.IsEmpty()) return a;
    return {std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
            std::max(a.bottom, b.bottom)};
}

// {0,0,10,10} and {5,5,20,20} give {5,5,10,10}; disjoint inputs would give an inverted rectangle,
// which is replaced by {}.
PixelRect IntersectRect(const PixelRect& a, const PixelRect& b) {
    const PixelRect r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
                      std::min(a.bottom, b.bottom)};
    return r.IsEmpty() ? PixelRect{} : r;
}

PixelBuffer::PixelBuffer(size_t count) {
    // Zero leaves data_ null and size_ 0; a prepared store of exactly count pixels is swapped in
    // instead of allocating.
    if (count == 0 || TakePrepared(count, this)) return;
    Allocate(count);
}

void PixelBuffer::Allocate(size_t count) {
    constexpr uintptr_t kAlignment = 64;
    // Keeps count * 4 + 64 from wrapping around size_t.
    if (count > (SIZE_MAX - kAlignment) / sizeof(uint32_t)) throw std::bad_alloc();
    // The extra 64 bytes leave room for count words after rounding the start up to the alignment.
    const size_t bytes = count * sizeof(uint32_t) + kAlignment;
    block_ = AllocateZeroed(bytes);
    blockBytes_ = bytes;
    // A picture of screen size is swept whole each frame; in 4 KiB pages
    // every other row costs a page walk. Asked for large pages, the system
    // backs the block's whole 2 MiB stretches with them as they are first
    // written (untouched memory still costs nothing).
    constexpr size_t kLargePage = size_t{2} << 20;
    // Only whole 2 MiB stretches are advised: a block at 1 MiB of 5 MiB gives from = 2 MiB, to = 6
    // MiB, 4 MiB advised; the result of madvise is ignored.
    if (bytes >= 2 * kLargePage) {
        const uintptr_t begin = reinterpret_cast<uintptr_t>(block_);
        const uintptr_t from = (begin + kLargePage - 1) & ~(kLargePage - 1);
        const uintptr_t to = (begin + bytes) & ~(kLargePage - 1);
        if (from < to) ::madvise(reinterpret_cast<void*>(from), to - from, MADV_HUGEPAGE);
    }
    // Rounds up to the next multiple of 64: a block at 0x1010 gives data at 0x1040.
    const uintptr_t at = (reinterpret_cast<uintptr_t>(block_) + kAlignment - 1) & ~(kAlignment - 1);
    data_ = reinterpret_cast<uint32_t*>(at);
    size_ = count;
}

PixelBuffer::PixelBuffer(const PixelBuffer& other) : PixelBuffer(other.size_) {
    if (size_ != 0) std::memcpy(data_, other.data_, size_ * sizeof(uint32_t));
}

PixelBuffer& PixelBuffer::operator=(const PixelBuffer& other) {
    if (this == &other) return *this;
    // A different size builds the copy first and swaps, so a bad_alloc leaves this buffer
    // unchanged; the old store goes with the copy.
    if (size_ != other.size_) {
        PixelBuffer copy(other);
        swap(copy);
    } else if (size_ != 0) {
        std::memcpy(data_, other.data_, size_ * sizeof(uint32_t));
    }
    return *this;
}

PixelBuffer::~PixelBuffer() {
    FreeZeroed(block_, blockBytes_);
}

void PixelBuffer::Prepare(size_t pixels, int count) {
    PreparedStores& p = Prepared();
    std::lock_guard<std::mutex> guard(p.lock);
    // A joinable maker means a thread already started, so later calls return; if the thread could
    // not be started, a later call tries again.
    if (p.maker.joinable() || pixels == 0 || count <= 0) return;
    p.pixels = pixels;
    p.pending = count;
    // Set before the thread runs so that constructors from now on wait for prepared stores instead
    // of allocating their own.
    p.any.store(true);
    auto make = [&p, pixels, count] {
        for (int i = 0; i < count; ++i) {
            PixelBuffer store;
            try {
                store.Allocate(pixels);
            } catch (const std::bad_alloc&) {
                std::lock_guard<std::mutex> done(p.lock);
                p.pending = 0;
                p.ready.notify_all();
                return;
            }
            // A write to each page makes its memory exist (zeros stay zeros).
            volatile uint8_t* bytes = reinterpret_cast<uint8_t*>(store.data());
            // One write per 4096 bytes; a 1920 x 1080 store is 8,294,400 bytes, so 2025 writes.
            // volatile keeps the compiler from dropping these stores of zero.
            for (size_t at = 0; at < pixels * sizeof(uint32_t); at += 4096) bytes[at] = 0;
            std::lock_guard<std::mutex> made(p.lock);
            p.stores.push_back(std::move(store));
            --p.pending;
            p.ready.notify_all();
        }
    };
    try {
        p.maker = std::thread(make);
    } catch (const std::system_error&) {
        p.pending = 0;
        p.any.store(false);
    }
}

bool PixelBuffer::TakePrepared(size_t count, PixelBuffer* out) {
    PreparedStores& p = Prepared();
    // Skips the lock once every prepared store is gone.
    if (!p.any.load()) return false;
    std::unique_lock<std::mutex> guard(p.lock);
    if (count != p.pixels) return false;
    // Waits until a store exists or the maker has finished or failed.
    p.ready.wait(guard, [&p] { return !p.stores.empty() || p.pending == 0; });
    if (p.stores.empty()) return false;
    // The constructor's empty state goes into the vector's last element, which pop_back then
    // destroys.
    out->swap(p.stores.back());
    p.stores.pop_back();
    // Once everything is taken and nothing is pending, later constructions skip the lock.
    if (p.stores.empty() && p.pending == 0) p.any.store(false);
    return true;
}

void PixelBuffer::swap(PixelBuffer& other) noexcept {
    std::swap(data_, other.data_);
    std::swap(block_, other.block_);
    std::swap(blockBytes_, other.blockBytes_);
    std::swap(size_, other.size_);
}

// Multiplied in size_t so 16384 x 16384 does not overflow int.
Texture::Texture(int width, int height, TextureUsage usage)
    : width_(width),
      height_(height),
      usage_(usage),
      pixels_(static_cast<size_t>(width) * static_cast<size_t>(height)) {}

HResult Texture::Map(MappedTexture* out) {
    // Also rejects a second Map before Unmap and a null out.
    if (usage_ == TextureUsage::RenderTarget || mapped_ || !out) return kErrInvalidCall;
    mapped_ = true;
    out->data = reinterpret_cast<uint8_t*>(pixels_.data());
    out->rowPitch = RowPitch();
    return kOk;
}

void Texture::Unmap() {
    mapped_ = false;
}

// Copies width * 4 bytes from each source row; bytes beyond that in a longer srcPitch are skipped.
void Texture::Update(const void* src, int32_t srcPitch) {
    const auto* from = static_cast<const uint8_t*>(src);
    for (int y = 0; y < height_; ++y)
        std::memcpy(Row(y), from + static_cast<ptrdiff_t>(y) * srcPitch,
                    static_cast<size_t>(width_) * 4);
}

void Texture::Clear(uint32_t argb) {
    std::fill(pixels_.begin(), pixels_.end(), argb);
}

void Texture::Clear(uint32_t argb, const PixelRect& rect) {
    // Clipping to the texture keeps the fill inside rows; no overlap gives {} and no iterations.
    const PixelRect r = IntersectRect(rect, {0, 0, width_, height_});
    for (int y = r.top; y < r.bottom; ++y) std::fill(Row(y) + r.left, Row(y) + r.right, argb);
}

HResult Texture::CopyFrom(const Texture& src) {
    if (src.width_ != width_ || src.height_ != height_) return kErrInvalidArg;
    // Same size, so the assignment copies words into the existing store.
    pixels_ = src.pixels_;
    return kOk;
}

HResult Device::Create(DriverType type, std::unique_ptr<Device>* out) {
    if (!out) return kErrInvalidArg;
    // Warp is 1, so mask bit 2 makes Warp fail.
    if (g_failingDriverTypes.load() & (1u << static_cast<uint32_t>(type))) return kErrUnsupported;
    out->reset(new (std::nothrow) Device());
    return *out ? kOk : kErrOutOfMemory;
}

void Device::SetFailingDriverTypesForTesting(uint32_t mask) {
    g_failingDriverTypes.store(mask);
}

HResult Device::CreateTexture(int width, int height, TextureUsage usage, const void* initial,
                              int32_t initialPitch, std::unique_ptr<Texture>* out) const {
    if (!out) return kErrInvalidArg;
    if (width < 1 || height < 1 || width > kMaxTextureSize || height > kMaxTextureSize)
        return kErrInvalidArg;
    // A failed pixel allocation becomes kErrOutOfMemory and leaves *out untouched.
    try {
        auto texture = std::make_unique<Texture>(width, height, usage);
        if (initial) texture->Update(initial, initialPitch);
        *out = std::move(texture);
    } catch (const std::bad_alloc&) {
        return kErrOutOfMemory;
    }
    return kOk;
}

SwapChain::SwapChain(int width, int height) : back_(width, height, TextureUsage::RenderTarget) {
    // Both slots get stores of the back buffer's size so that Present can always swap with either.
    for (Slot& slot : slots_) slot.pixels = std::make_shared<PixelBuffer>(back_.pixels_.size());
    pending_.bufferWidth = width;
    pending_.bufferHeight = height;
    pending_.viewport = {0, 0, width, height};
}

HResult SwapChain::ResizeBuffers(int width, int height) {
    if (width < 1 || height < 1) return kErrInvalidArg;
    std::lock_guard<std::mutex> lock(mutex_);
    pending_.bufferWidth = width;
    pending_.bufferHeight = height;
    return kOk;
}

void SwapChain::SetViewport(const PixelRect& viewport) {
    std::lock_guard<std::mutex> lock(mutex_);
    pending_.viewport = viewport;
}

void SwapChain::SetFullscreenState(bool fullscreen) {
    std::lock_guard<std::mutex> lock(mutex_);
    fullscreen_ = fullscreen;
}

bool SwapChain::FullscreenState() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return fullscreen_;
}

void SwapChain::Present() {
    Present({0, 0, back_.width_, back_.height_});
}

void SwapChain::Present(const PixelRect& damage) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Never the slot the presenter reads or keeps; otherwise replace the
        // newest frame (nobody will ask for it once a newer one exists).
        const int held = reading_ >= 0 ? reading_ : kept_;
        // With slot 0 read or kept, write slot 1; with neither, overwrite the newest frame, or
        // slot 0 before any frame.
        int slot = held >= 0 ? 1 - held : (newest_ >= 0 ? newest_ : 0);
        slots_[slot].pixels->swap(back_.pixels_);
        // The swapped-in store holds that slot's older frame, whose serial BackBufferStale
        // measures from.
        backSerial_ = slots_[slot].info.serial;
        slots_[slot].info = pending_;
        slots_[slot].info.serial = ++serial_;
        // A ring of 16 entries: frame 20's damage overwrites frame 4's.
        damage_[serial_ % kDamageHistory] =
            IntersectRect(damage, {0, 0, back_.width_, back_.height_});
        newest_ = slot;
    }
    // The main thread shows it; a frame composed on another thread wakes it
    // from its idle wait.
    WakeMainThread();
}

bool SwapChain::CopyPresented(Texture* out) const {
    std::lock_guard<std::mutex> lock(mutex_);
    if (newest_ < 0 || !out || out->width_ != back_.width_ || out->height_ != back_.height_)
        return false;
    // Same size, so this copies words into the texture's existing store.
    out->pixels_ = *slots_[newest_].pixels;
    return true;
}

FrameInfo SwapChain::CurrentInfo() const {
    std::lock_guard<std::mutex> lock(mutex_);
    FrameInfo info = pending_;
    info.serial = serial_;
    return info;
}

// Compares buffer size and viewport only, not the serial.
bool SwapChain::NewestMatchesCurrentInfo() const {
    std::lock_guard<std::mutex> lock(mutex_);
    if (newest_ < 0) return false;
    const FrameInfo& shown = slots_[newest_].info;
    return shown.bufferWidth == pending_.bufferWidth &&
           shown.bufferHeight == pending_.bufferHeight && shown.viewport == pending_.viewport;
}

PixelRect SwapChain::BackBufferStale() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return ChangedSince(backSerial_);
}

PixelRect SwapChain::ChangedSince(uint64_t serial) const {
    // With serial_ 20, serial 3 is 17 frames behind, past the history, so the whole picture;
    // serial 4 unions frames 5 through 20, all still in the ring.
    if (serial == 0 || serial > serial_ || serial_ - serial > kDamageHistory)
        return {0, 0, back_.width_, back_.height_};
    PixelRect changed;
    for (uint64_t n = serial + 1; n <= serial_; ++n)
        changed = UnionRect(changed, damage_[n % kDamageHistory]);
    return changed;
}

int SwapChain::Acquire(uint64_t lastSerial) {
    std::lock_guard<std::mutex> lock(mutex_);
    // -1 tells UseNewest there is nothing newer to show.
    if (newest_ < 0 || slots_[newest_].info.serial <= lastSerial) return -1;
    reading_ = newest_;
    // Stored in the slot's info so UseNewest hands it to the callback.
    slots_[reading_].info.changed = ChangedSince(lastSerial);
    return reading_;
}

std::shared_ptr<const PixelBuffer> SwapChain::KeepNewest(uint64_t lastSerial, FrameInfo* info) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (newest_ < 0 || slots_[newest_].info.serial <= lastSerial) return nullptr;
    // Replaces the slot kept before; the returned shared_ptr keeps the store alive past the chain.
    kept_ = newest_;
    Slot& s = slots_[kept_];
    s.info.changed = ChangedSince(lastSerial);
    if (info) *info = s.info;
    return s.pixels;
}

void SwapChain::Release(int slot) {
    std::lock_guard<std::mutex> lock(mutex_);
    // Only clears reading_ for the slot it matches; kept_ is left as it is.
    if (reading_ == slot) reading_ = -1;
}

}  // namespace plat
