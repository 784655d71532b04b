// The drawing device: the one object that owns the device, the swap chain of
// the main window, the sprite manager and the screen layer. It draws and
// presents frames, switches between window and full screen, works out where
// and how large the virtual screen is shown, and reads the shown picture
// back for thumbnails.
//
// Frames are composed in memory at the virtual size (the original screen
// size) on whichever thread calls RenderFrame; the application's display
// side shows the newest finished frame of the swap chain on the main
// thread, scaled into the viewport with black around it.
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "core/file.h"
#include "core/string.h"
#include "core/task.h"
#include "platform/display_mode.h"
#include "platform/gpu.h"
#include "platform/messages.h"
#include "platform/sprite_batch.h"
#include "render/layer_file.h"
#include "render/rect.h"

class CSprite;
class CSpriteManager;
class CSpriteTexture;
class CTextureLayer;
class ILayer;

// The failure of a device call: the text is "\nDirectX Error\n" and the
// code's description; the record keeps the code and the same text.
struct tagDirect3DException {
    int32_t hr = 0;
    CStringUTF8 text;
};
class tagDirect3DExecException : public CExecException {
public:
    explicit tagDirect3DExecException(plat::HResult hr);
    tagDirect3DException record;
};
// The description of a result code ("" for codes without one).
const char* DescribeResult(plat::HResult hr);

// One adapter: its ordinal, and per output the display modes and the
// monitor's desktop rectangle.
struct ADAPTER_RECORD {
    uint32_t ordinal = 0;
    std::vector<std::vector<plat::DisplayMode>> modes;
    std::vector<RECT> monitors;
};

struct Direct3DStruct {
    plat::DisplayMode desiredMode;  // the original size, 60/1
    std::vector<ADAPTER_RECORD> adapters;
    int32_t realFullScreen = 0;  // 1 while a real video-mode change is in force
    int32_t displayState = 0;    // 0 window, 1 real full screen, 2 virtual full screen
};

// The size the virtual screen (w0 × h0) is shown at on an output of mw × mh
// by draw mode 0 (unscaled), 1 (fit, unscaled when one side matches), 2 (fit
// the width), 3 (fit the height), 4 (stretch); other modes unscaled.
void ComputeOutputSize(int32_t mode, int32_t w0, int32_t h0, int32_t mw, int32_t mh, int32_t* width,
                       int32_t* height);
// The desktop rectangle of the output nearest to (x, y) among the outputs of
// adapter `index`: the first with the smallest half Manhattan distance
// between its centre and the point below 10000, else the first output;
// `none` when there is no such adapter or it has no outputs.
RECT FindOutputRect(const std::vector<ADAPTER_RECORD>& adapters, size_t index, int32_t x, int32_t y,
                    const RECT& none);

// The main window while the picture takes the whole screen without a change
// of video mode: its menu bar goes and it becomes a bare pop-up
// (WS_POPUP | WS_VISIBLE), and both come back with the window display. The
// application's display side does it for the device.
class IFullScreenWindow {
public:
    virtual ~IFullScreenWindow() = default;
    virtual void TakeWindow() = 0;
    virtual void GiveWindowBack() = 0;
};

class CDirect3DClass : public IFrameTarget, public ITextureLayerFactory {
public:
    CDirect3DClass();
    ~CDirect3DClass() override;
    CDirect3DClass(const CDirect3DClass&) = delete;
    CDirect3DClass& operator=(const CDirect3DClass&) = delete;

    // The main window whose swap chain this is (0: none, e.g. headless
    // tools). Set before Create.
    void SetMainWindow(plat::WindowId window) { window_ = window; }
    plat::WindowId GetMainWindow() const { return window_; }
    // Who styles the main window for virtual full screen; without one the
    // window keeps its menu bar and style. Set before Create.
    void SetFullScreenWindow(IFullScreenWindow* window) { fullScreenWindow_ = window; }

    // Creates everything in order and ends in window display (hidden).
    // 1 on success; a failure of the device throws tagDirect3DExecException,
    // a lack of memory a CExecException.
    int32_t Create();
    // Draws the display list and presents; returns 0. With damage: nothing
    // outside it changed since the last frame, and only that part (with what
    // the back buffer missed) is composed; the frame comes out the same.
    int32_t RenderFrame();
    int32_t RenderFrame(const plat::PixelRect& damage);
    // Has the pixel stores of the swap chain and the screen layer, the
    // pictures Create makes at the virtual screen's size, prepared ahead on a
    // thread of their own (plat::PixelBuffer::Prepare): the start-up calls it
    // before it waits for the display, and Create then finds them made.
    static void PrepareFrameMemory();
    // Whether the newest presented frame already holds every change made to
    // the screen (none undeclared since it was composed) at the current buffer
    // size and viewport: showing it again needs no new composition. Changes
    // that tasks declared are composed by the task worker itself.
    bool NewestFrameIsCurrent();
    // Toggles window / full screen; showWindow matters when the result is
    // the window. Returns 0.
    int32_t SetFullScreen(int32_t showWindow);
    // Window display again at the configured window size; returns 0.
    int32_t RebuildTargets();
    // The desktop rectangle of the monitor nearest to (x, y).
    void GetOutputRect(RECT* out, int32_t x, int32_t y);
    // Op 0 adds, 1 removes, 2 re-sorts (nothing without a sprite manager).
    void UpdateDisplayList(int32_t op, CSprite* sprite);
    // Copies the shown picture into the layer at 1920 × 1080, opaque.
    void CaptureScreen(ILayer* layer);

    // The document's "Stack Layer", through which captures are scaled. Not
    // owned; without one a temporary layer serves.
    void SetStackLayer(ILayer* layer) { stackLayer_ = layer; }

    // ITextureLayerFactory: pictures of layer kind 2 are loaded into
    // texture layers of this device.
    ILayer* MakeTextureLayer() override;
    void CreateTextureLayer(ILayer* layer, int32_t width, int32_t height,
                            int32_t renderTarget) override;

    // IFrameTarget: what the task list and the redraw callers ask.
    bool HasDrawingObjects() override;
    bool IsReadyToDraw() override;
    void DrawFrame() override;
    void DrawFrame(const plat::PixelRect& damage) override;

    // Mouse positions: client pixels of the main window to virtual-screen
    // pixels and back.
    plat::Point ClientToVirtual(plat::Point client) const;
    plat::Point VirtualToClient(plat::Point virt) const;
    // The main window's client area has changed size (it need not be the
    // size asked for: the window manager decides): the pointer follows the
    // picture where it is shown now. Main thread.
    void TrackClientSize();

    // What other parts read.
    plat::Device* GetDevice() { return device_.get(); }
    uint32_t GetFeatureLevel() const { return featureLevel_; }
    plat::SwapChain* GetSwapChain() { return swapChain_.get(); }
    CSpriteManager* GetSpriteManager() { return spriteManager_.get(); }
    CTextureLayer* GetScreenLayer() { return screenLayer_.get(); }
    CSpriteTexture* GetScreenSprite() { return screenSprite_.get(); }
    Direct3DStruct* GetStruct() { return struct_.get(); }
    int32_t GetDisplayState() const { return struct_ ? struct_->displayState : 0; }
    int32_t IsRealFullScreen() const { return struct_ ? struct_->realFullScreen : 0; }
    plat::BlendMode GetNormalBlendState() const { return plat::BlendMode::Normal; }
    plat::BlendMode GetAdditiveBlendState() const { return plat::BlendMode::Additive; }
    const plat::SamplerState& GetSampler() const { return sampler_; }
    // The pointer's mapping: virtual-screen pixels per client pixel, and
    // the client pixel where the picture's top left corner is shown. They
    // follow the client size the main window really has (the presenter
    // scales the buffer into it), which need not be the size asked for.
    float GetScaleX() const { return pointerScaleX_; }
    float GetScaleY() const { return pointerScaleY_; }
    plat::Point GetOutputOffset() const { return {picture_.left, picture_.top}; }
    // Where the picture is shown in the main window's client area (client
    // pixels).
    plat::PixelRect GetPictureRect() const { return picture_; }
    // The viewport in the buffer's pixels, and the buffer's size (the
    // window size of the settings, or the output's in full screen).
    plat::PixelRect GetViewport() const { return viewport_; }
    plat::Point GetBufferSize() const;
    RECT GetOutputRectangle() const { return outputRect_; }
    int32_t GetStatus() const { return status_; }
    int32_t GetDriverIndex() const { return driverIndex_; }
    uint32_t GetLastFrameTime() const { return lastFrameTime_; }
    CCriticalSection& GetLock() { return lock_; }

private:
    // Output rectangle (states 1 and 2), then offset, viewport and scale.
    void ComputeOutputRect();
    void ComputeOutputScale();
    // The pointer's mapping from the viewport, the buffer size and the
    // client size the window has now.
    void ComputePointerMapping();
    // Resizes the buffers for the state and records the full-screen state.
    void ApplyFullScreenState(bool full);
    void SetViewport();
    void StoreWindowRect();
    // Composes the display list into the back buffer and the screen layer
    // inside area (under lock_).
    void Compose(const plat::PixelRect& area);
    // Whether the screen sprite replaces every pixel of the back buffer with
    // the screen layer's unchanged: then the bottom software layers are
    // composed straight into the back buffer instead.
    bool ScreenSpriteIsOpaque();
    // With the damage check asked for: composes the whole frame again and
    // stops the program when it differs from the one composed in area.
    void CheckAgainstWholeFrame(const plat::PixelRect& area);

    std::unique_ptr<Direct3DStruct> struct_;
    std::unique_ptr<int32_t> drawControl_;
    std::unique_ptr<CSpriteManager> spriteManager_;
    std::unique_ptr<CSpriteTexture> screenSprite_;
    std::unique_ptr<CTextureLayer> screenLayer_;
    // The screen layer's pixels hold the composition of the frames composed
    // through it; while frames go straight into the back buffer they are
    // left untouched (a store never written costs no memory) and fall behind.
    bool screenLayerCurrent_ = false;
    std::unique_ptr<CTextureLayer> backLayer_;  // the back buffer as a layer
    std::unique_ptr<plat::Device> device_;
    std::unique_ptr<plat::SwapChain> swapChain_;
    plat::SpriteBatch batch_;
    plat::SamplerState sampler_;
    plat::PixelRect viewport_;
    plat::DriverType driverType_ = plat::DriverType::Hardware;
    uint32_t featureLevel_ = 0;
    plat::DisplayMode fullScreenMode_;
    int32_t status_ = 3;  // bit 0 ready, bit 1 targets valid
    plat::WindowId window_ = 0;
    RECT windowRect_;
    RECT outputRect_;
    int32_t offsetX_ = 0, offsetY_ = 0;
    int32_t viewportX_ = 0, viewportY_ = 0;
    int32_t viewportWidth_ = 0, viewportHeight_ = 0;
    float scaleX_ = 1.0f, scaleY_ = 1.0f;  // by the buffer (the settings' window size)
    float pointerScaleX_ = 1.0f, pointerScaleY_ = 1.0f;
    plat::PixelRect picture_;  // in client pixels
    uint32_t fillColor_ = 0;
    int32_t switching_ = 0;
    int32_t driverIndex_ = 0;
    CCriticalSection lock_;
    uint32_t lastFrameTime_ = 0;
    int32_t originalWidth_ = 0, originalHeight_ = 0;
    bool created_ = false;
    IFullScreenWindow* fullScreenWindow_ = nullptr;
    ILayer* stackLayer_ = nullptr;
};

// The singleton, made on first use ("Direct 3D Class の作成に失敗しました" when
// memory runs out).
CDirect3DClass* GetDirect3DClass();
// The exit step's delete; the next GetDirect3DClass makes a new one.
void DeleteDirect3DClass();
// The class when it exists, without making it.
CDirect3DClass* FindDirect3DClass();
