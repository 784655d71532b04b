// The drawing device of the engine: a CPU stand-in for the graphics device,
// its textures and the swap chain. Every picture is B8G8R8A8: one 32-bit word
// per pixel read as 0xAARRGGBB, rows top-down. Drawing into textures
// (the sprite batch, sprite_batch.h) is plain memory work on whichever thread
// calls it; the presenter (presenter.h) shows finished frames on the main
// thread.
#pragma once
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

namespace plat {

// Result codes of the device calls, with their usual numbers.
using HResult = int32_t;
constexpr HResult kOk = 0;
constexpr HResult kErrOutOfMemory = static_cast<HResult>(0x8007000Eu);
constexpr HResult kErrInvalidArg = static_cast<HResult>(0x80070057u);
constexpr HResult kErrInvalidCall = static_cast<HResult>(0x887A0001u);
constexpr HResult kErrUnsupported = static_cast<HResult>(0x887A0004u);
inline bool Failed(HResult hr) {
    return hr < 0;
}

// Feature levels with their usual numbers. The CPU device offers 11_0.
constexpr uint32_t kFeatureLevel9_1 = 0x9100;
constexpr uint32_t kFeatureLevel9_2 = 0x9200;
constexpr uint32_t kFeatureLevel9_3 = 0x9300;
constexpr uint32_t kFeatureLevel10_0 = 0xA000;
constexpr uint32_t kFeatureLevel10_1 = 0xA100;
constexpr uint32_t kFeatureLevel11_0 = 0xB000;
constexpr uint32_t kFeatureLevel11_1 = 0xB100;

// Largest texture side the device accepts.
constexpr int kMaxTextureSize = 16384;

// A rectangle in pixels: left and top inclusive, right and bottom exclusive.
struct PixelRect {
    int32_t left = 0, top = 0, right = 0, bottom = 0;
    int32_t Width() const { return right - left; }
    int32_t Height() const { return bottom - top; }
    bool IsEmpty() const { return right <= left || bottom <= top; }
    bool operator==(const PixelRect&) const = default;
};

// The smallest rectangle holding both; an empty one adds nothing.
PixelRect UnionRect(const PixelRect& a, const PixelRect& b);
// The common part; {0, 0, 0, 0} when there is none.
PixelRect IntersectRect(const PixelRect& a, const PixelRect& b);

enum class TextureUsage {
    Dynamic,       // written by the CPU through Map (write-discard); sampled
    RenderTarget,  // drawn into by the sprite batch and cleared; updated whole by Update
    Staging,       // a CPU copy of another texture, mapped for reading
};

// Where a mapped texture's pixels are: rows of rowPitch bytes.
struct MappedTexture {
    uint8_t* data = nullptr;
    int32_t rowPitch = 0;
};

// Zeroed pixel words on a 64-byte boundary (rows of whole cache lines keep
// vector loads from straddling lines). A large store is mapped fresh from
// the system (AllocateZeroed): a big texture or layer costs no page faults
// until it is drawn on (start-up makes several), and freeing it unmaps it,
// so the memory of a screen's pictures goes back to the system when the
// screen lets them go instead of staying with the allocator.
class PixelBuffer {
public:
    PixelBuffer() = default;
    explicit PixelBuffer(size_t count);  // throws std::bad_alloc
    PixelBuffer(const PixelBuffer& other);
    PixelBuffer& operator=(const PixelBuffer& other);
    PixelBuffer(PixelBuffer&& other) noexcept { swap(other); }
    PixelBuffer& operator=(PixelBuffer&& other) noexcept {
        swap(other);
        return *this;
    }
    ~PixelBuffer();
    void swap(PixelBuffer& other) noexcept;
    uint32_t* data() { return data_; }
    const uint32_t* data() const { return data_; }
    size_t size() const { return size_; }
    uint32_t* begin() { return data_; }
    uint32_t* end() { return data_ + size_; }

    // Makes `count` stores of `pixels` pixels on a thread of its own and
    // writes every page of them once (once a process; later calls do
    // nothing). The first write to fresh memory costs a page fault for each
    // 4 KiB, milliseconds for a picture of the screen's size: the program
    // has the stores its drawing device will make prepared while it waits
    // for the display's set-up. The next stores of that size made anywhere
    // take the prepared ones (waiting for the one being made), zeroed as
    // ever. What nobody took is freed at exit.
    static void Prepare(size_t pixels, int count);

private:
    void Allocate(size_t count);
    static bool TakePrepared(size_t count, PixelBuffer* out);

    uint32_t* data_ = nullptr;
    void* block_ = nullptr;  // what AllocateZeroed gave, for FreeZeroed
    size_t blockBytes_ = 0;
    size_t size_ = 0;
};

// A 2-D B8G8R8A8 texture. Textures belong to no thread: callers keep one
// texture from being written by two threads at once (the engine draws under
// its render lock).
class Texture {
public:
    Texture(int width, int height, TextureUsage usage);
    Texture(const Texture&) = delete;
    Texture& operator=(const Texture&) = delete;

    int Width() const { return width_; }
    int Height() const { return height_; }
    TextureUsage Usage() const { return usage_; }
    // Bytes from one row to the next (width × 4).
    int32_t RowPitch() const { return width_ * 4; }

    // Dynamic and staging textures only: the pixels for writing (dynamic)
    // or reading (staging) until Unmap. Fails with kErrInvalidCall for a
    // render target or while already mapped.
    HResult Map(MappedTexture* out);
    void Unmap();

    // Replaces the whole picture from rows of srcPitch bytes (a render
    // target's way in from main memory).
    void Update(const void* src, int32_t srcPitch);
    // Fills the whole picture, or the part of it inside rect, with one colour
    // (clearing a render target).
    void Clear(uint32_t argb);
    void Clear(uint32_t argb, const PixelRect& rect);
    // Copies another texture of the same size (the staging copy of a capture).
    HResult CopyFrom(const Texture& src);

    // Direct pixel access for the drawing code of this layer and for tests.
    uint32_t* Pixels() { return pixels_.data(); }
    const uint32_t* Pixels() const { return pixels_.data(); }
    uint32_t* Row(int y) { return pixels_.data() + static_cast<size_t>(y) * width_; }
    const uint32_t* Row(int y) const { return pixels_.data() + static_cast<size_t>(y) * width_; }

private:
    friend class SwapChain;
    int width_;
    int height_;
    TextureUsage usage_;
    bool mapped_ = false;
    PixelBuffer pixels_;
};

enum class DriverType { Hardware = 0, Warp = 1, Reference = 2 };

// The device makes textures. It keeps no drawing state of its own, so one
// device serves every thread.
class Device {
public:
    // Creates the device of a driver type. The CPU device is the same for
    // every type; tests can make chosen types fail (see below).
    static HResult Create(DriverType type, std::unique_ptr<Device>* out);
    // Tests: the driver types whose creation fails with kErrUnsupported,
    // bit (1 << type); 0 restores normal creation.
    static void SetFailingDriverTypesForTesting(uint32_t mask);

    uint32_t FeatureLevel() const { return kFeatureLevel11_0; }
    // A texture of the size and usage, zero-filled or filled from rows of
    // initialPitch bytes. kErrInvalidArg for a side below 1 or above
    // kMaxTextureSize, kErrOutOfMemory when the pixels cannot be allocated.
    HResult CreateTexture(int width, int height, TextureUsage usage, const void* initial,
                          int32_t initialPitch, std::unique_ptr<Texture>* out) const;

private:
    Device() = default;
};

// Development switch: TAVROSEL_CHECK_DAMAGE set (not "0") makes every frame
// composed in a part of the picture be composed whole as well and compared.
bool DamageCheckRequested();

// What the presenter needs to show one frame: the picture at the virtual
// size, the size of the buffer the window shows and the viewport in that
// buffer's pixels into which the picture is scaled (black elsewhere).
struct FrameInfo {
    int32_t bufferWidth = 0, bufferHeight = 0;
    PixelRect viewport;
    uint64_t serial = 0;  // 1 for the first presented frame, then counting up
    // In UseNewest's call: the part of the picture (virtual-screen pixels)
    // that may differ from the frame numbered `lastSerial`: the union of what
    // every frame after it (the skipped ones too) changed. The whole picture
    // when `lastSerial` is 0, was never presented or is older than the
    // chain remembers; empty when nothing changed.
    PixelRect changed;
};

// The swap chain: one back buffer at the virtual screen size that frames are
// composed into, and the newest finished frame for the presenter. Present
// hands the back buffer over by exchanging pixel stores under a short lock,
// so the composing thread never waits for the main thread. After Present the
// back buffer holds an older frame: BackBufferStale says which part of it
// differs from the newest one, so a frame that changes only a part of the
// picture can be composed in that part alone.
class SwapChain {
public:
    // The back buffer's size is the virtual screen size and never changes;
    // the buffer size (what the window shows) starts equal to it.
    SwapChain(int width, int height);
    SwapChain(const SwapChain&) = delete;
    SwapChain& operator=(const SwapChain&) = delete;

    // The render target of the back buffer (composing thread only).
    Texture& BackBuffer() { return back_; }

    // The size of the shown buffer (the window's client size or the monitor's
    // size). kErrInvalidArg for a side below 1.
    HResult ResizeBuffers(int width, int height);
    // The rectangle of the buffer that shows the picture.
    void SetViewport(const PixelRect& viewport);
    // Only recorded: the window layer changes the window itself.
    void SetFullscreenState(bool fullscreen);
    bool FullscreenState() const;

    // Publishes the back buffer as the newest finished frame. `damage` is
    // the part of the picture in which it may differ from the frame
    // presented before it (clipped to the picture); the plain call says the
    // whole picture.
    void Present();
    void Present(const PixelRect& damage);
    // The part of the back buffer that may differ from the newest presented
    // frame: the damage of the frames presented since the one it holds; the
    // whole picture when it holds none or one older than the chain remembers,
    // and empty when it holds the newest (composing thread).
    PixelRect BackBufferStale() const;

    // Copies the newest finished frame (what the window shows) into a texture
    // of the back buffer's size; false when nothing was presented yet or the
    // size differs.
    bool CopyPresented(Texture* out) const;

    // Presenter side (main thread): when a frame newer than `lastSerial`
    // exists, calls use(pixels, width, height, info) with it while it is
    // kept from being replaced, and returns true. The call never blocks
    // Present for longer than the exchange of two pointers.
    template <class F>
    bool UseNewest(uint64_t lastSerial, F&& use);
    // Presenter side (main thread), for a presenter that reads the frame it
    // shows again later (to scale it anew): when a frame newer than
    // `lastSerial` exists, keeps it from being replaced until a newer one is
    // kept, fills `*info` and returns its pixels (rows of the picture's
    // width); otherwise returns null and the frame kept before stays kept.
    // The pixels outlive the chain. One presenter a chain.
    std::shared_ptr<const PixelBuffer> KeepNewest(uint64_t lastSerial, FrameInfo* info);
    // The picture's size (the virtual screen's), which never changes.
    int Width() const { return back_.Width(); }
    int Height() const { return back_.Height(); }
    // The buffer size and viewport last set (main thread reads them to draw
    // the frame again, e.g. after the window was exposed).
    FrameInfo CurrentInfo() const;
    // Whether a frame was presented and shows the buffer size and viewport
    // set since: drawing it again needs no new composition.
    bool NewestMatchesCurrentInfo() const;

private:
    struct Slot {
        std::shared_ptr<PixelBuffer> pixels;
        FrameInfo info;
    };
    int Acquire(uint64_t lastSerial);
    void Release(int slot);
    // The union of the damage of the frames after `serial` up to the newest
    // (the whole picture when `serial` is 0 or forgotten). Under mutex_.
    PixelRect ChangedSince(uint64_t serial) const;

    // How many frames' damage the chain remembers.
    static constexpr uint64_t kDamageHistory = 16;

    Texture back_;
    uint64_t backSerial_ = 0;           // the frame the back buffer holds (0: none)
    PixelRect damage_[kDamageHistory];  // frame n's damage at n % kDamageHistory
    mutable std::mutex mutex_;
    Slot slots_[2];
    int newest_ = -1;    // slot of the newest frame
    int reading_ = -1;   // slot the presenter is reading
    int kept_ = -1;      // slot the presenter keeps
    FrameInfo pending_;  // buffer size and viewport for the next frame
    uint64_t serial_ = 0;
    bool fullscreen_ = false;
};

template <class F>
bool SwapChain::UseNewest(uint64_t lastSerial, F&& use) {
    int slot = Acquire(lastSerial);
    if (slot < 0) return false;
    const Slot& s = slots_[slot];
    use(s.pixels->data(), back_.Width(), back_.Height(), s.info);
    Release(slot);
    return true;
}

}  // namespace plat
