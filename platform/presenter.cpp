#include "platform/presenter.h"

#include <SDL.h>
#include <glob.h>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdlib>
#include <string>

#include "platform/display_mode.h"

namespace plat {

namespace {

SDL_Renderer* R(void* p) {
    return static_cast<SDL_Renderer*>(p);
}
SDL_Texture* T(void* p) {
    return static_cast<SDL_Texture*>(p);
}

// Keeps SDL's video subsystem up for the lifetime of the object, starting it
// when nobody else has. Without a display (TAVROSEL_HEADLESS and no driver
// asked for) it starts SDL's offscreen driver.
class VideoScope {
public:
    VideoScope() {
        if (SDL_WasInit(SDL_INIT_VIDEO)) {
            ok_ = true;
            return;
        }
        const char* headless = std::getenv("TAVROSEL_HEADLESS");
        const bool useOffscreen =
            headless && *headless && *headless != '0' && !std::getenv("SDL_VIDEODRIVER");
        std::string previous;
        const char* old = SDL_GetHint(SDL_HINT_VIDEODRIVER);
        if (old) previous = old;
        if (useOffscreen) SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
        ok_ = started_ = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
        if (useOffscreen) {
            if (old)
                SDL_SetHint(SDL_HINT_VIDEODRIVER, previous.c_str());
            else
                SDL_ResetHint(SDL_HINT_VIDEODRIVER);
        }
    }
    ~VideoScope() {
        if (started_) SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }
    bool ok() const { return ok_; }

private:
    bool ok_ = false;
    bool started_ = false;
};

// Copies the part `rect` of a frame of `width` pixels a row into the
// streaming texture (the same part of it) with every pixel opaque. The
// frame's alpha is what the last blend wrote (a texture part's transparent
// pixel leaves 0), never meant to be seen; a window of 24-bit colour keeps a
// spare byte beside each pixel, and SDL's software renderer copies the
// texture's fourth byte into it unchanged, so tools that read the window as
// 32-bit pictures with alpha (screenshots, compositors) saw holes there.
bool UploadOpaque(SDL_Texture* texture, const uint32_t* pixels, int width, const PixelRect& rect) {
    const SDL_Rect area{rect.left, rect.top, rect.Width(), rect.Height()};
    void* data = nullptr;
    int pitch = 0;
    if (SDL_LockTexture(texture, &area, &data, &pitch) != 0) return false;
    for (int y = 0; y < area.h; ++y) {
        const uint32_t* src = pixels + static_cast<size_t>(rect.top + y) * width + rect.left;
        auto* dst = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(data) +
                                                static_cast<size_t>(y) * pitch);
        for (int x = 0; x < area.w; ++x) dst[x] = src[x] | 0xFF000000u;
    }
    SDL_UnlockTexture(texture);
    return true;
}

// Whether the machine has a graphics device node. Without one, SDL's
// accelerated renderers run on a software GL rasteriser, which takes far
// longer to start (and no less time to draw a scaled picture) than SDL's own
// software renderer.
bool HasGraphicsDevice() {
    glob_t found{};
    bool any = ::glob("/dev/dri/renderD*", 0, nullptr, &found) == 0 && found.gl_pathc > 0;
    globfree(&found);
    return any;
}

// The scaling filter's weights are in 1/1024ths: a position error below
// 1/2048 of a pixel on each side keeps every channel within 1 of the exact
// filter, and a channel times two weights (8 + 10 + 10 bits) fits 32 bits.
constexpr int kWeightBits = 10;
constexpr int kWeightOne = 1 << kWeightBits;
constexpr uint32_t kRound = 1u << (2 * kWeightBits - 1);

#if defined(__SSE2__)
// Four pixels of the half-size picture from eight pixels of each of its two
// source rows: each channel (sum of the 2 x 2 block + 2) >> 2, opaque, as
// the one-pixel loop computes it.
inline __m128i HalfOfFourBlocks(const uint32_t* a, const uint32_t* b) {
    const __m128 a0 = _mm_castsi128_ps(_mm_loadu_si128(reinterpret_cast<const __m128i*>(a)));
    const __m128 a1 = _mm_castsi128_ps(_mm_loadu_si128(reinterpret_cast<const __m128i*>(a + 4)));
    const __m128 b0 = _mm_castsi128_ps(_mm_loadu_si128(reinterpret_cast<const __m128i*>(b)));
    const __m128 b1 = _mm_castsi128_ps(_mm_loadu_si128(reinterpret_cast<const __m128i*>(b + 4)));
    // Pixels 2i and 2i + 1 of each row in the same lane of two registers.
    const __m128i ae = _mm_castps_si128(_mm_shuffle_ps(a0, a1, _MM_SHUFFLE(2, 0, 2, 0)));
    const __m128i ao = _mm_castps_si128(_mm_shuffle_ps(a0, a1, _MM_SHUFFLE(3, 1, 3, 1)));
    const __m128i be = _mm_castps_si128(_mm_shuffle_ps(b0, b1, _MM_SHUFFLE(2, 0, 2, 0)));
    const __m128i bo = _mm_castps_si128(_mm_shuffle_ps(b0, b1, _MM_SHUFFLE(3, 1, 3, 1)));
    const __m128i zero = _mm_setzero_si128();
    const __m128i two = _mm_set1_epi16(2);
    // Channels widened to 16 bits: a block's sum stays below 1024.
    __m128i lo = _mm_add_epi16(_mm_unpacklo_epi8(ae, zero), _mm_unpacklo_epi8(ao, zero));
    lo = _mm_add_epi16(lo, _mm_add_epi16(_mm_unpacklo_epi8(be, zero), _mm_unpacklo_epi8(bo, zero)));
    __m128i hi = _mm_add_epi16(_mm_unpackhi_epi8(ae, zero), _mm_unpackhi_epi8(ao, zero));
    hi = _mm_add_epi16(hi, _mm_add_epi16(_mm_unpackhi_epi8(be, zero), _mm_unpackhi_epi8(bo, zero)));
    lo = _mm_srli_epi16(_mm_add_epi16(lo, two), 2);
    hi = _mm_srli_epi16(_mm_add_epi16(hi, two), 2);
    return _mm_or_si128(_mm_packus_epi16(lo, hi), _mm_set1_epi32(static_cast<int>(0xFF000000u)));
}
#endif

SDL_Rect ToSdl(const PixelRect& r) {
    return SDL_Rect{r.left, r.top, r.Width(), r.Height()};
}

}  // namespace

std::unique_ptr<Presenter> Presenter::Create(void* sdlWindow) {
    if (!sdlWindow) return nullptr;
    auto* window = static_cast<SDL_Window*>(sdlWindow);
    std::unique_ptr<Presenter> p(new Presenter());
    p->window_ = window;
    p->windowId_ = SDL_GetWindowID(window);
    // No SDL_RENDERER_PRESENTVSYNC: frames are shown as soon as they are ready.
    // A renderer asked for by name (SDL_RENDER_DRIVER) is left to SDL.
    SDL_Renderer* renderer = nullptr;
    if (!std::getenv("SDL_RENDER_DRIVER") && !HasGraphicsDevice()) {
        // The window's own framebuffer, not one kept in a GL texture.
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
        renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
    }
    if (!renderer) renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED);
    if (!renderer) renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
    if (!renderer) return nullptr;
    SDL_RendererInfo info;
    p->software_ =
        SDL_GetRendererInfo(renderer, &info) == 0 && (info.flags & SDL_RENDERER_SOFTWARE) != 0;
    p->renderer_ = renderer;
    return p;
}

std::unique_ptr<Presenter> Presenter::CreateOffscreen(int width, int height) {
    if (width < 1 || height < 1) return nullptr;
    SDL_Surface* surface =
        SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_ARGB8888);
    if (!surface) return nullptr;
    std::unique_ptr<Presenter> p(new Presenter());
    p->surface_ = surface;
    p->renderer_ = SDL_CreateSoftwareRenderer(surface);
    if (!p->renderer_) return nullptr;
    p->software_ = true;
    return p;
}

Presenter::~Presenter() {
    if (texture_) SDL_DestroyTexture(T(texture_));
    if (scaled_) SDL_DestroyTexture(T(scaled_));
    if (renderer_) SDL_DestroyRenderer(R(renderer_));
    if (surface_) SDL_FreeSurface(static_cast<SDL_Surface*>(surface_));
}

void* Presenter::NativeRenderer() const {
    return renderer_;
}

bool Presenter::WindowGone() const {
    // A destroyed window's number is never given again: looking it up tells
    // without touching the freed window.
    return window_ != nullptr && SDL_GetWindowFromID(windowId_) != window_;
}

bool Presenter::WindowHidden() const {
    // SDL's renderer draws nothing into a hidden or minimised window.
    return window_ != nullptr && (SDL_GetWindowFlags(static_cast<SDL_Window*>(window_)) &
                                  (SDL_WINDOW_HIDDEN | SDL_WINDOW_MINIMIZED)) != 0;
}

bool Presenter::FitTexture(void** texture, int* width, int* height, int wantW, int wantH,
                           bool* made) {
    *made = false;
    if (*texture && *width == wantW && *height == wantH) return true;
    if (*texture) SDL_DestroyTexture(T(*texture));
    *width = *height = 0;
    // X8R8G8B8, filled opaque.
    *texture = SDL_CreateTexture(R(renderer_), SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING,
                                 wantW, wantH);
    if (!*texture) return false;
    SDL_SetTextureBlendMode(T(*texture), SDL_BLENDMODE_NONE);
    *width = wantW;
    *height = wantH;
    *made = true;
    return true;
}

void Presenter::TakeKeptFrame(std::shared_ptr<const PixelBuffer> pixels, int width, int height,
                              const FrameInfo& info) {
    const PixelRect whole{0, 0, width, height};
    const bool holdsShown =
        frame_ && shownSerial_ != 0 && frameWidth_ == width && frameHeight_ == height;
    // The scaled picture holds the frame shown before but for what changed
    // since it.
    const PixelRect part = holdsShown ? IntersectRect(info.changed, whole) : whole;
    if (!holdsShown) {
        frameWidth_ = width;
        frameHeight_ = height;
        scaledValid_ = false;
    }
    frame_ = std::move(pixels);
    unscaled_ = UnionRect(unscaled_, part);
    pending_ = pending_ || !part.IsEmpty();
    shownSerial_ = info.serial;
    shownInfo_ = info;
}

bool Presenter::TakeFrame(const uint32_t* pixels, int width, int height, const FrameInfo& info) {
    const PixelRect whole{0, 0, width, height};
    bool made = false;
    if (!FitTexture(&texture_, &textureWidth_, &textureHeight_, width, height, &made)) return false;
    if (made) {
        textureValid_ = false;
        SDL_SetTextureScaleMode(T(texture_), SDL_ScaleModeLinear);
    }
    const PixelRect part = textureValid_ ? IntersectRect(info.changed, whole) : whole;
    if (!part.IsEmpty() && !UploadOpaque(T(texture_), pixels, width, part)) {
        // Partly written: all of the next frame goes in.
        textureValid_ = false;
        return false;
    }
    textureValid_ = true;
    pending_ = pending_ || !part.IsEmpty();
    shownSerial_ = info.serial;
    shownInfo_ = info;
    return true;
}

bool Presenter::Present(SwapChain& chain, bool redraw) {
    // The renderer still points into a destroyed window's surface: nothing
    // may be drawn with it.
    if (WindowGone()) return false;
    bool taken = true;
    bool fresh = false;
    if (software_) {
        // The chain keeps the frame for us: it is scaled from where it lies.
        FrameInfo info;
        std::shared_ptr<const PixelBuffer> kept = chain.KeepNewest(shownSerial_, &info);
        fresh = kept != nullptr;
        if (fresh) TakeKeptFrame(std::move(kept), chain.Width(), chain.Height(), info);
    } else {
        fresh = chain.UseNewest(shownSerial_, [&](const uint32_t* pixels, int width, int height,
                                                  const FrameInfo& info) {
            taken = TakeFrame(pixels, width, height, info);
        });
    }
    if (!taken || shownSerial_ == 0 || !(fresh || redraw)) return false;
    Layout layout;
    if (!ComputeLayout(shownInfo_, &layout)) return false;
    const bool wholeNeeded = redraw || !outputValid_ || layout != drawn_ || overlayOver_ ||
                             overlayWasOver_ || WindowHidden();
    // A newer frame that changed nothing: the output shows it already.
    if (!wholeNeeded && !pending_) return true;
    if (software_ && !UpdateScaled(layout)) return false;
    if (wholeNeeded || !software_) {
        outputValid_ = false;
        if (!DrawWhole(layout)) return false;
        SDL_RenderPresent(R(renderer_));
        overlayWasOver_ = overlayOver_;
        drawn_ = layout;
        outputValid_ = !WindowHidden();
    } else if (!DrawChangedPart(layout)) {
        outputValid_ = false;
        return false;
    }
    undrawn_ = PixelRect{};
    pending_ = false;
    return true;
}

bool Presenter::ComputeLayout(const FrameInfo& info, Layout* layout) const {
    int outW = 0, outH = 0;
    if (SDL_GetRendererOutputSize(R(renderer_), &outW, &outH) != 0) return false;
    // The picture's area is what lies below the client top; the window's
    // pixels may differ from the renderer's on a scaled output.
    int top = clientTop_;
    int windowH = 0;
    if (window_) SDL_GetWindowSize(static_cast<SDL_Window*>(window_), nullptr, &windowH);
    if (top > 0 && windowH > 0) top = static_cast<int>(std::lround(top * outH / double(windowH)));
    top = std::min(top, outH);
    const int areaH = outH - top;
    // The viewport is in buffer pixels; the window's pixels may differ from the
    // buffer for a moment while it changes size.
    const double sx = info.bufferWidth > 0 ? static_cast<double>(outW) / info.bufferWidth : 1.0;
    const double sy = info.bufferHeight > 0 ? static_cast<double>(areaH) / info.bufferHeight : 1.0;
    layout->outW = outW;
    layout->outH = outH;
    layout->top = top;
    layout->dst.left = static_cast<int>(std::lround(info.viewport.left * sx));
    layout->dst.top = top + static_cast<int>(std::lround(info.viewport.top * sy));
    layout->dst.right = static_cast<int>(std::lround(info.viewport.right * sx));
    layout->dst.bottom = top + static_cast<int>(std::lround(info.viewport.bottom * sy));
    return true;
}

bool Presenter::DrawWhole(const Layout& layout) {
    SDL_Renderer* renderer = R(renderer_);
    SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
    if (SDL_RenderClear(renderer) != 0) return false;
    const SDL_Rect dst = ToSdl(layout.dst);
    // The software renderer's picture is scaled already: a plain copy.
    SDL_Texture* picture = T(software_ ? scaled_ : texture_);
    if (dst.w > 0 && dst.h > 0 && picture && SDL_RenderCopy(renderer, picture, nullptr, &dst) != 0)
        return false;
    if (overlay_) overlay_(renderer_);
    return true;
}

void Presenter::MakeTaps(int from, int to, std::vector<Tap>* taps) {
    taps->resize(static_cast<size_t>(to));
    // Positions in units of 1 / (2 * to), in whole numbers: exact for any sizes.
    const int64_t unit = 2 * int64_t{to};
    for (int i = 0; i < to; ++i) {
        const int64_t at = std::max<int64_t>((2 * int64_t{i} + 1) * from - to, 0);
        int64_t first = at / unit;
        int64_t weight = ((at % unit) * kWeightOne + unit / 2) / unit;
        if (weight == kWeightOne) {
            ++first;
            weight = 0;
        }
        if (first >= from - 1) {
            first = from - 1;
            weight = 0;
        }
        Tap& t = (*taps)[static_cast<size_t>(i)];
        t.first = static_cast<int32_t>(first);
        t.second = static_cast<int32_t>(std::min<int64_t>(first + 1, from - 1));
        t.weight = static_cast<int32_t>(weight);
    }
}

void Presenter::TapSpan(const std::vector<Tap>& taps, int lo, int hi, int* begin, int* end) {
    // Both taps grow with the output position.
    auto b = std::partition_point(taps.begin(), taps.end(),
                                  [lo](const Tap& t) { return t.second < lo; });
    auto e = std::partition_point(b, taps.end(), [hi](const Tap& t) { return t.first < hi; });
    *begin = static_cast<int>(b - taps.begin());
    *end = static_cast<int>(e - taps.begin());
}

void Presenter::ScalePart(const PixelRect& part, uint8_t* out, int pitch) {
    static_assert(std::endian::native == std::endian::little, "pixel words are read as bytes");
    const int outW = static_cast<int>(columns_.size()), outH = static_cast<int>(rows_.size());
    if (frameWidth_ == outW && frameHeight_ == outH) {
        // The same size: every tap is the pixel itself.
        for (int y = part.top; y < part.bottom; ++y) {
            const uint32_t* src = frame_->data() + static_cast<size_t>(y) * frameWidth_;
            auto* dst =
                reinterpret_cast<uint32_t*>(out + static_cast<size_t>(y - part.top) * pitch);
            for (int x = part.left; x < part.right; ++x) dst[x - part.left] = src[x] | 0xFF000000u;
        }
        return;
    }
    if (frameWidth_ == 2 * outW && frameHeight_ == 2 * outH) {
        // Half the size: the taps are pixels 2i and 2i + 1 at half weight
        // each, so a pixel is its 2 x 2 block's mean, rounded as the filter
        // rounds it (((sum << 18) + (1 << 19)) >> 20 == (sum + 2) >> 2), two
        // channels at a time.
        for (int y = part.top; y < part.bottom; ++y) {
            const uint32_t* a = frame_->data() + static_cast<size_t>(2 * y) * frameWidth_;
            const uint32_t* b = a + frameWidth_;
            auto* dst =
                reinterpret_cast<uint32_t*>(out + static_cast<size_t>(y - part.top) * pitch);
            int x = part.left;
#if defined(__SSE2__)
            for (; x + 4 <= part.right; x += 4)
                _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + (x - part.left)),
                                 HalfOfFourBlocks(a + 2 * x, b + 2 * x));
#endif
            for (; x < part.right; ++x) {
                const uint32_t p = a[2 * x], q = a[2 * x + 1], r = b[2 * x], t = b[2 * x + 1];
                const uint32_t redBlue = (p & 0xFF00FFu) + (q & 0xFF00FFu) + (r & 0xFF00FFu) +
                                         (t & 0xFF00FFu) + 0x20002u;
                const uint32_t green =
                    (p & 0xFF00u) + (q & 0xFF00u) + (r & 0xFF00u) + (t & 0xFF00u) + 0x200u;
                dst[x - part.left] =
                    0xFF000000u | ((redBlue >> 2) & 0xFF00FFu) | ((green >> 2) & 0xFF00u);
            }
        }
        return;
    }
    // Each row: the two source rows blended into blend_ (18 bits a channel)
    // over the columns the part reads, then each output pixel blends two of
    // those columns. A pixel's value depends on its position alone.
    const int firstColumn = columns_[static_cast<size_t>(part.left)].first;
    const int lastColumn = columns_[static_cast<size_t>(part.right - 1)].second;
    const size_t bytes = static_cast<size_t>(lastColumn - firstColumn + 1) * 4;
    blend_.resize(bytes);
    uint32_t* blend = blend_.data();
    for (int y = part.top; y < part.bottom; ++y) {
        const Tap& row = rows_[static_cast<size_t>(y)];
        const auto* a = reinterpret_cast<const uint8_t*>(
            frame_->data() + static_cast<size_t>(row.first) * frameWidth_ + firstColumn);
        const auto* b = reinterpret_cast<const uint8_t*>(
            frame_->data() + static_cast<size_t>(row.second) * frameWidth_ + firstColumn);
        const uint32_t wb = static_cast<uint32_t>(row.weight), wa = kWeightOne - wb;
        for (size_t i = 0; i < bytes; ++i) blend[i] = a[i] * wa + b[i] * wb;
        auto* dst = reinterpret_cast<uint32_t*>(out + static_cast<size_t>(y - part.top) * pitch);
        for (int x = part.left; x < part.right; ++x) {
            const Tap& column = columns_[static_cast<size_t>(x)];
            const uint32_t* p = blend + static_cast<size_t>(column.first - firstColumn) * 4;
            const uint32_t* q = blend + static_cast<size_t>(column.second - firstColumn) * 4;
            const uint32_t wq = static_cast<uint32_t>(column.weight), wp = kWeightOne - wq;
            uint32_t pixel = 0xFF000000u;
            for (int c = 0; c < 3; ++c)
                pixel |= ((p[c] * wp + q[c] * wq + kRound) >> (2 * kWeightBits)) << (8 * c);
            dst[x - part.left] = pixel;
        }
    }
}

bool Presenter::UpdateScaled(const Layout& layout) {
    const int width = layout.dst.Width(), height = layout.dst.Height();
    if (width <= 0 || height <= 0 || !frame_ || frame_->size() == 0)
        return true;  // nothing of it shows
    bool made = false;
    if (!FitTexture(&scaled_, &scaledWidth_, &scaledHeight_, width, height, &made)) return false;
    if (made) scaledValid_ = false;
    PixelRect part{0, 0, width, height};
    if (scaledValid_) {
        if (unscaled_.IsEmpty()) return true;
        TapSpan(columns_, unscaled_.left, unscaled_.right, &part.left, &part.right);
        TapSpan(rows_, unscaled_.top, unscaled_.bottom, &part.top, &part.bottom);
    } else {
        MakeTaps(frameWidth_, width, &columns_);
        MakeTaps(frameHeight_, height, &rows_);
    }
    unscaled_ = PixelRect{};
    if (part.IsEmpty()) return true;
    scaledValid_ = false;
    const SDL_Rect area = ToSdl(part);
    void* data = nullptr;
    int pitch = 0;
    if (SDL_LockTexture(T(scaled_), &area, &data, &pitch) != 0) return false;
    ScalePart(part, static_cast<uint8_t*>(data), pitch);
    SDL_UnlockTexture(T(scaled_));
    scaledValid_ = true;
    undrawn_ = UnionRect(undrawn_, part);
    return true;
}

bool Presenter::DrawChangedPart(const Layout& layout) {
    if (undrawn_.IsEmpty()) return true;
    SDL_Renderer* renderer = R(renderer_);
    const SDL_Rect from = ToSdl(undrawn_);
    const SDL_Rect to{layout.dst.left + from.x, layout.dst.top + from.y, from.w, from.h};
    if (SDL_RenderCopy(renderer, T(scaled_), &from, &to) != 0) return false;
    if (SDL_RenderFlush(renderer) != 0) return false;
    // The window's surface keeps the rest: only the part is sent to the
    // display (what SDL_RenderPresent does for the whole window).
    if (window_ && SDL_UpdateWindowSurfaceRects(static_cast<SDL_Window*>(window_), &to, 1) != 0)
        return false;
    return true;
}

bool Presenter::ReadPixels(std::vector<uint32_t>* out, int* width, int* height, bool asKept) {
    if (!out || shownSerial_ == 0 || WindowGone()) return false;
    // An accelerated renderer's buffer is undefined after presenting: draw the
    // shown frame again (without presenting it) and read that.
    Layout layout;
    if (!ComputeLayout(shownInfo_, &layout)) return false;
    if (software_ ? !UpdateScaled(layout) : !texture_) return false;
    // The output no longer holds what was last presented.
    outputValid_ = false;
    if (!DrawWhole(layout)) return false;
    // Read in the software renderer's own 32-bit format, the words are copied
    // as they are, spare byte and all.
    uint32_t format = SDL_PIXELFORMAT_ARGB8888;
    if (asKept && software_) {
        SDL_Surface* target = surface_ ? static_cast<SDL_Surface*>(surface_)
                                       : SDL_GetWindowSurface(static_cast<SDL_Window*>(window_));
        if (target && target->format->BytesPerPixel == 4) format = target->format->format;
    }
    if (!ReadRenderer(format, out, width, height)) return false;
    if (!asKept)
        for (uint32_t& px : *out) px |= 0xFF000000u;
    return true;
}

bool Presenter::ReadOutput(std::vector<uint32_t>* out, int* width, int* height) {
    if (!out || !software_ || WindowGone()) return false;
    return ReadRenderer(SDL_PIXELFORMAT_ARGB8888, out, width, height);
}

bool Presenter::ReadRenderer(uint32_t format, std::vector<uint32_t>* out, int* width, int* height) {
    SDL_Renderer* renderer = R(renderer_);
    int w = 0, h = 0;
    if (SDL_GetRendererOutputSize(renderer, &w, &h) != 0 || w < 1 || h < 1) return false;
    out->assign(static_cast<size_t>(w) * static_cast<size_t>(h), 0u);
    if (SDL_RenderReadPixels(renderer, nullptr, format, out->data(), w * 4) != 0) return false;
    if (width) *width = w;
    if (height) *height = h;
    return true;
}

// ---- the displays (platform/display_mode.h), which share the video scope ----

std::vector<AdapterInfo> EnumerateAdapters() {
    std::vector<AdapterInfo> adapters;
    VideoScope video;
    if (!video.ok()) return adapters;
    const int displays = SDL_GetNumVideoDisplays();
    if (displays < 1) return adapters;
    AdapterInfo adapter;
    const char* driver = SDL_GetCurrentVideoDriver();
    adapter.description = driver ? driver : "";
    for (int i = 0; i < displays; ++i) {
        OutputInfo output;
        const char* name = SDL_GetDisplayName(i);
        output.name = name ? name : "";
        SDL_Rect bounds;
        if (SDL_GetDisplayBounds(i, &bounds) != 0) continue;
        output.desktop = {bounds.x, bounds.y, bounds.x + bounds.w, bounds.y + bounds.h};
        auto add = [&](const SDL_DisplayMode& mode) {
            if (mode.w < 1 || mode.h < 1 || SDL_BITSPERPIXEL(mode.format) < 24) return;
            DisplayMode dm{mode.w, mode.h, static_cast<uint32_t>(std::max(mode.refresh_rate, 0)),
                           1};
            bool seen = std::any_of(output.modes.begin(), output.modes.end(), [&](const auto& o) {
                return o.width == dm.width && o.height == dm.height &&
                       o.refreshNumerator == dm.refreshNumerator;
            });
            if (!seen) output.modes.push_back(dm);
        };
        SDL_DisplayMode mode;
        const int count = SDL_GetNumDisplayModes(i);
        for (int m = 0; m < count; ++m)
            if (SDL_GetDisplayMode(i, m, &mode) == 0) add(mode);
        // Some drivers list no usable modes; the desktop's own mode is one.
        if (output.modes.empty() && SDL_GetDesktopDisplayMode(i, &mode) == 0) add(mode);
        adapter.outputs.push_back(std::move(output));
    }
    adapters.push_back(std::move(adapter));
    return adapters;
}

PixelRect PrimaryScreenRect() {
    VideoScope video;
    SDL_Rect bounds;
    if (!video.ok() || SDL_GetDisplayBounds(0, &bounds) != 0) return {};
    return {bounds.x, bounds.y, bounds.x + bounds.w, bounds.y + bounds.h};
}

}  // namespace plat
