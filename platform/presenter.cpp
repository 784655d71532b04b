#include "platform/presenter.h"

#include <SDL.h>
#include <glob.h>

#include <algorithm>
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

// Whether the machine has a graphics device node. Without one, SDL's
// accelerated renderers run on a software GL rasteriser, which takes far
// longer to start (and no less time to draw a scaled picture) than SDL's own
// software renderer.
// Copies a frame into the streaming texture with every pixel opaque. The
// frame's alpha is what the last blend wrote (a texture part's transparent
// pixel leaves 0), never meant to be seen; a window of 24-bit colour keeps a
// spare byte beside each pixel, and SDL's software renderer copies the
// texture's fourth byte into it unchanged, so tools that read the window as
// 32-bit pictures with alpha (screenshots, compositors) saw holes there.
bool UploadOpaque(SDL_Texture* texture, const uint32_t* pixels, int width, int height) {
    void* data = nullptr;
    int pitch = 0;
    if (SDL_LockTexture(texture, nullptr, &data, &pitch) != 0) return false;
    for (int y = 0; y < height; ++y) {
        const uint32_t* src = pixels + static_cast<size_t>(y) * width;
        auto* dst = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(data) +
                                                static_cast<size_t>(y) * pitch);
        for (int x = 0; x < width; ++x) dst[x] = src[x] | 0xFF000000u;
    }
    SDL_UnlockTexture(texture);
    return true;
}

bool HasGraphicsDevice() {
    glob_t found{};
    bool any = ::glob("/dev/dri/renderD*", 0, nullptr, &found) == 0 && found.gl_pathc > 0;
    globfree(&found);
    return any;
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

bool Presenter::Present(SwapChain& chain, bool redraw) {
    // The renderer still points into a destroyed window's surface: nothing
    // may be drawn with it.
    if (WindowGone()) return false;
    bool uploaded = true;
    const bool fresh = chain.UseNewest(
        shownSerial_, [&](const uint32_t* pixels, int width, int height, const FrameInfo& info) {
            if (!texture_ || textureWidth_ != width || textureHeight_ != height) {
                if (texture_) SDL_DestroyTexture(T(texture_));
                textureWidth_ = textureHeight_ = 0;
                // X8R8G8B8, filled opaque by UploadOpaque.
                texture_ = SDL_CreateTexture(R(renderer_), SDL_PIXELFORMAT_RGB888,
                                             SDL_TEXTUREACCESS_STREAMING, width, height);
                if (!texture_) {
                    uploaded = false;
                    return;
                }
                SDL_SetTextureBlendMode(T(texture_), SDL_BLENDMODE_NONE);
                SDL_SetTextureScaleMode(T(texture_), SDL_ScaleModeLinear);
                textureWidth_ = width;
                textureHeight_ = height;
            }
            uploaded = UploadOpaque(T(texture_), pixels, width, height);
            shownSerial_ = info.serial;
            shownInfo_ = info;
        });
    if (!uploaded || !texture_ || shownSerial_ == 0 || !(fresh || redraw)) return false;
    if (!DrawFrame(shownInfo_)) return false;
    SDL_RenderPresent(R(renderer_));
    return true;
}

bool Presenter::DrawFrame(const FrameInfo& info) {
    SDL_Renderer* renderer = R(renderer_);
    int outW = 0, outH = 0;
    if (SDL_GetRendererOutputSize(renderer, &outW, &outH) != 0) return false;
    SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
    if (SDL_RenderClear(renderer) != 0) return false;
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
    SDL_Rect dst;
    dst.x = static_cast<int>(std::lround(info.viewport.left * sx));
    dst.y = top + static_cast<int>(std::lround(info.viewport.top * sy));
    dst.w = static_cast<int>(std::lround(info.viewport.right * sx)) - dst.x;
    dst.h = top + static_cast<int>(std::lround(info.viewport.bottom * sy)) - dst.y;
    if (dst.w > 0 && dst.h > 0 && SDL_RenderCopy(renderer, T(texture_), nullptr, &dst) != 0)
        return false;
    if (overlay_) overlay_(renderer_);
    return true;
}

bool Presenter::ReadPixels(std::vector<uint32_t>* out, int* width, int* height, bool asKept) {
    if (!out || !texture_ || shownSerial_ == 0 || WindowGone()) return false;
    SDL_Renderer* renderer = R(renderer_);
    // An accelerated renderer's buffer is undefined after presenting: draw the
    // shown frame again (without presenting it) and read that.
    if (!DrawFrame(shownInfo_)) return false;
    int w = 0, h = 0;
    if (SDL_GetRendererOutputSize(renderer, &w, &h) != 0 || w < 1 || h < 1) return false;
    // Read in the software renderer's own 32-bit format, the words are copied
    // as they are, spare byte and all.
    uint32_t format = SDL_PIXELFORMAT_ARGB8888;
    if (asKept && software_) {
        SDL_Surface* target = surface_ ? static_cast<SDL_Surface*>(surface_)
                                       : SDL_GetWindowSurface(static_cast<SDL_Window*>(window_));
        if (target && target->format->BytesPerPixel == 4) format = target->format->format;
    }
    out->assign(static_cast<size_t>(w) * static_cast<size_t>(h), 0u);
    if (SDL_RenderReadPixels(renderer, nullptr, format, out->data(), w * 4) != 0) return false;
    if (!asKept)
        for (uint32_t& px : *out) px |= 0xFF000000u;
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
