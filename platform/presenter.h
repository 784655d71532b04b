// Showing finished frames in a window.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "platform/gpu.h"

namespace plat {

// Shows the newest finished frame of a swap chain in a window, scaled
// (linear filtering) into the frame's viewport with black around it, without
// waiting for vertical sync. Main thread only.
class Presenter {
public:
    // A presenter for an SDL window (SDL_Window*): an accelerated renderer when
    // one can be made, else the software one. Null when neither can.
    static std::unique_ptr<Presenter> Create(void* sdlWindow);
    // A presenter drawing into an in-memory picture of the given size with the
    // software renderer (no display needed). Null on failure.
    static std::unique_ptr<Presenter> CreateOffscreen(int width, int height);
    ~Presenter();
    Presenter(const Presenter&) = delete;
    Presenter& operator=(const Presenter&) = delete;

    // Shows the chain's newest finished frame when it is newer than the one
    // shown. With `redraw`, shows the shown frame again when there is no newer
    // one (after the window was uncovered, or with a menu drawn over it).
    // True when a frame was shown. Once the window is destroyed nothing is
    // shown (false).
    bool Present(SwapChain& chain, bool redraw = false);

    // The picture last shown, as 0xAARRGGBB words (alpha 255), rows top-down;
    // false once the window is destroyed. With `asKept` (software renderer),
    // the words as the output keeps them: a window of 24-bit colour
    // (X8R8G8B8) holds a spare byte beside each pixel, which tools reading the
    // window as 32-bit pictures take for alpha.
    bool ReadPixels(std::vector<uint32_t>* out, int* width, int* height, bool asKept = false);

    // Called with the SDL_Renderer after the frame is drawn and before it is
    // shown, to draw over it (menus, dialogs); empty for none.
    void SetOverlay(std::function<void(void* sdlRenderer)> overlay) {
        overlay_ = std::move(overlay);
    }
    // The top rows of the window, in window pixels, that are not the
    // picture's (the menu strip): frames are shown in the area below them.
    void SetClientTop(int windowPixels) { clientTop_ = windowPixels > 0 ? windowPixels : 0; }
    void* NativeRenderer() const;
    // True when the renderer is the software one.
    bool IsSoftware() const { return software_; }

private:
    Presenter() = default;
    bool DrawFrame(const FrameInfo& info);
    // The window presented into has been destroyed.
    bool WindowGone() const;

    void* window_ = nullptr;    // SDL_Window*, not owned
    uint32_t windowId_ = 0;     // its SDL window number
    void* surface_ = nullptr;   // SDL_Surface* of an offscreen presenter, owned
    void* renderer_ = nullptr;  // SDL_Renderer*, owned
    void* texture_ = nullptr;   // SDL_Texture* of the frame size, owned
    int textureWidth_ = 0, textureHeight_ = 0;
    bool software_ = false;
    int clientTop_ = 0;
    uint64_t shownSerial_ = 0;
    FrameInfo shownInfo_;
    std::function<void(void*)> overlay_;
};

}  // namespace plat
