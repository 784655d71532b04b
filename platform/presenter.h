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
//
// Only what changed is redone: the part of a frame that differs from the one
// shown before (FrameInfo::changed) is copied and, with the software
// renderer, scaled and drawn into the window alone; the window's surface
// keeps the rest. The software renderer's picture is scaled by our own
// filter, in which each window pixel depends on its position alone, so a part
// drawn alone is exactly that part of the whole picture. The whole picture is
// drawn with an accelerated renderer, for a redraw, the first frame, a change
// of the output's size, the client top or the viewport, and while the overlay
// draws over the picture.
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
    // shown. With `redraw`, draws the whole picture and shows the shown frame
    // again when there is no newer one (after the window was uncovered, or
    // with a menu drawn over it). True when a frame was shown (a newer frame
    // that changed nothing counts, though nothing is drawn). Once the window
    // is destroyed nothing is shown (false).
    bool Present(SwapChain& chain, bool redraw = false);

    // The picture last shown, as 0xAARRGGBB words (alpha 255), rows top-down;
    // false once the window is destroyed. With `asKept` (software renderer),
    // the words as the output keeps them: a window of 24-bit colour
    // (X8R8G8B8) holds a spare byte beside each pixel, which tools reading the
    // window as 32-bit pictures take for alpha.
    bool ReadPixels(std::vector<uint32_t>* out, int* width, int* height, bool asKept = false);
    // Software renderer: the output's pixels as the presents left them,
    // nothing drawn again (what the window shows); false otherwise.
    bool ReadOutput(std::vector<uint32_t>* out, int* width, int* height);

    // Called with the SDL_Renderer after the frame is drawn and before it is
    // shown, to draw over it (menus, dialogs); empty for none.
    void SetOverlay(std::function<void(void* sdlRenderer)> overlay) {
        overlay_ = std::move(overlay);
    }
    // Whether the overlay draws over the picture now (an open menu, a
    // dialog): frames are then drawn whole, and once more after it stops.
    // Otherwise a frame drawn in part leaves the overlay's pixels outside
    // the picture as they were and does not call it.
    void SetOverlayOverPicture(bool over) { overlayOver_ = over; }
    // The top rows of the window, in window pixels, that are not the
    // picture's (the menu strip): frames are shown in the area below them.
    void SetClientTop(int windowPixels) { clientTop_ = windowPixels > 0 ? windowPixels : 0; }
    void* NativeRenderer() const;
    // True when the renderer is the software one.
    bool IsSoftware() const { return software_; }

private:
    // The renderer's whole output in the given pixel format, as it is now.
    bool ReadRenderer(uint32_t format, std::vector<uint32_t>* out, int* width, int* height);
    // Where the picture goes in the output: the output's size in renderer
    // pixels, the rows above the picture's area and the viewport's place.
    struct Layout {
        int outW = 0, outH = 0, top = 0;
        PixelRect dst;
        bool operator==(const Layout&) const = default;
    };
    // One output row or column of the linear filter: the two source
    // positions it reads and the second one's weight in 1024ths.
    struct Tap {
        int32_t first = 0, second = 0, weight = 0;
    };

    Presenter() = default;
    // The filter along one side scaling `from` pixels to `to`: output pixel i
    // samples the source at (i + 0.5) * from / to - 0.5, kept inside it.
    static void MakeTaps(int from, int to, std::vector<Tap>* taps);
    // The output pixels [begin, end) whose taps read a source pixel of
    // [lo, hi) along that side.
    static void TapSpan(const std::vector<Tap>& taps, int lo, int hi, int* begin, int* end);
    // Scales the part of the frame that lands on `part` of the scaled picture
    // into rows of `pitch` bytes at `out` (part's top left), opaque.
    void ScalePart(const PixelRect& part, uint8_t* out, int pitch);
    // Keeps `*texture` a streaming texture of wantW x wantH, made anew (its
    // pixels unknown, `*made` true) when it had another size; false when it
    // cannot be made.
    bool FitTexture(void** texture, int* width, int* height, int wantW, int wantH, bool* made);
    // Accelerated renderer: takes a finished frame, uploading its changed part.
    bool TakeFrame(const uint32_t* pixels, int width, int height, const FrameInfo& info);
    // Software renderer: takes the frame the chain keeps for it; what changed
    // since the frame shown before is scaled at the next draw.
    void TakeKeptFrame(std::shared_ptr<const PixelBuffer> pixels, int width, int height,
                       const FrameInfo& info);
    bool ComputeLayout(const FrameInfo& info, Layout* layout) const;
    // Draws the whole picture (black around it) and the overlay, unshown.
    bool DrawWhole(const Layout& layout);
    // Software renderer: brings the scaled picture up to date with the frame
    // (all of it or its unscaled part); false on failure.
    bool UpdateScaled(const Layout& layout);
    // Software renderer: draws the part of the scaled picture that changed
    // since the last draw into the output and shows that part alone.
    bool DrawChangedPart(const Layout& layout);
    // The window presented into has been destroyed.
    bool WindowGone() const;
    // The window cannot be drawn into now (hidden or minimised).
    bool WindowHidden() const;

    void* window_ = nullptr;    // SDL_Window*, not owned
    uint32_t windowId_ = 0;     // its SDL window number
    void* surface_ = nullptr;   // SDL_Surface* of an offscreen presenter, owned
    void* renderer_ = nullptr;  // SDL_Renderer*, owned
    bool software_ = false;
    int clientTop_ = 0;
    uint64_t shownSerial_ = 0;
    FrameInfo shownInfo_;
    std::function<void(void*)> overlay_;
    bool overlayOver_ = false;     // the overlay draws over the picture now
    bool overlayWasOver_ = false;  // ...and did at the last draw
    bool pending_ = false;         // the taken frame has a part not yet drawn

    // Accelerated renderer: the frame in a streaming texture of its size.
    void* texture_ = nullptr;  // SDL_Texture*, owned
    int textureWidth_ = 0, textureHeight_ = 0;
    bool textureValid_ = false;  // holds the frame numbered shownSerial_

    // Software renderer: the taken frame (kept by the chain, never copied),
    // its picture scaled to the viewport's size in a streaming texture, and
    // what the output holds.
    std::shared_ptr<const PixelBuffer> frame_;
    int frameWidth_ = 0, frameHeight_ = 0;
    PixelRect unscaled_;      // frame pixels changed since they were last scaled
    void* scaled_ = nullptr;  // SDL_Texture*, owned
    int scaledWidth_ = 0, scaledHeight_ = 0;
    bool scaledValid_ = false;         // scaled_ holds frame_ but for unscaled_
    std::vector<Tap> columns_, rows_;  // the filter over the scaled picture's columns and rows
    std::vector<uint32_t> blend_;      // one row of two source rows blended
    PixelRect undrawn_;                // scaled pixels changed since the last draw
    bool outputValid_ = false;         // the output holds the whole picture of `drawn_`
    Layout drawn_;
};

}  // namespace plat
