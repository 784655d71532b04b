/*
 * Builds and drives the presenting device. Create makes the sprite manager, the adapter list, a
 * device (trying driver types in turn) and a swap chain, then the screen texture layer and its
 * sprite, and registers itself as the display device. Each frame is composed under lock_, either
 * straight into the back buffer or through the screen layer, and only over the damaged area plus
 * whatever the back buffer missed. Display-state switches recompute the output rectangle, the
 * scale, the buffer size, the viewport and the pointer mapping, in that order, because each step
 * reads the previous one's results. One instance is kept globally and made on demand.
 */
#include "render/direct3d.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <vector>

#include "core/config.h"
#include "platform/sync.h"
#include "platform/window.h"
#include "render/create_part.h"
#include "render/device_context.h"
#include "render/dib.h"
#include "render/draw_pass.h"
#include "render/layer_file.h"
#include "render/sprite_manager.h"
#include "render/texture_layer.h"

// ---- failures -------------------------------------------------------------------

namespace {

struct ResultText {
    uint32_t code;
    const char* text;
};

// Searched front to back by DescribeResult, so the first entry with a matching code is the one
// used.
constexpr ResultText kResultTexts[] = {
    {0x887A0001u,
     "The method call is invalid. For example, a method's parameter may not be a valid pointer."},
    {0x80004001u, "The method call isn't implemented with the passed parameter combination."},
    {0x8007000Eu, "Direct3D could not allocate sufficient memory to complete the call."},
    {0x80070057u, "An invalid parameter was passed to the returning function."},
    {0x887C0001u, "There are too many unique instances of a particular type of state object."},
    {0x887A0002u,
     "When calling IDXGIObject::GetPrivateData, the GUID passed in is not recognized as one "
     "previously passed to IDXGIObject::SetPrivateData or IDXGIObject::SetPrivateDataInterface. "
     "When calling IDXGIFactory::EnumAdapters or IDXGIAdapter::EnumOutputs, the enumerated "
     "ordinal is out of range."},
    {0x887A0003u,
     "The buffer supplied by the application is not big enough to hold the "
     "requested data."},
    {0x887A0004u, "The requested functionality is not supported by the device or the driver."},
    {0x887A0006u,
     "The application's device failed due to badly formed commands sent by the application. "
     "This is an design-time issue that should be investigated and fixed."},
    {0x887A0007u,
     "The device failed due to a badly formed command. This is a run-time issue; "
     "The application should destroy and recreate the device."},
    {0x887A000Au,
     "The GPU was busy at the moment when a call was made to perform an operation, "
     "and did not execute or schedule the operation."},
    {0x887A000Bu,
     "An event (for example, a power cycle) interrupted the gathering of "
     "presentation statistics."},
    {0x887A0020u, "The driver encountered a problem and was put into the device removed state."},
    {0x887A0021u,
     "A global counter resource is in use, and the Direct3D device can't currently "
     "use the counter resource."},
    {0x887A0022u,
     "The resource or request is not currently available, but it might become "
     "available later."},
    {0x887A0023u, "Reserved"},
    {0x887A0024u, "Reserved"},
    {0x887A0026u,
     "The desktop duplication interface is invalid. The desktop duplication "
     "interface typically becomes invalid when a different type of image is "
     "displayed on the desktop."},
    {0x887A0027u, "The time-out interval elapsed before the next desktop frame was available."},
    {0x887A0028u, "The Remote Desktop Services session is currently disconnected."},
    {0x887A0029u,
     "The DXGI output (monitor) to which the swap chain content was restricted is "
     "now disconnected or changed."},
    {0x887A002Au,
     "DXGI can't provide content protection on the swap chain. This error is typically caused "
     "by an older driver, or when you use a swap chain that is incompatible with content "
     "protection."},
    {0x887A002Bu,
     "You tried to use a resource to which you did not have the required access "
     "privileges. This error is most typically caused when you write to a shared "
     "resource with read-only access."},
    {0x887A002Cu,
     "The supplied name of a resource in a call to "
     "IDXGIResource1::CreateSharedHandle is already associated with some other "
     "resource."},
    {0x887A002Du, "The operation depends on an SDK component that is missing or mismatched."},
    {0x887A0025u,
     "The application attempted to acquire exclusive ownership of an output, but "
     "failed because some other application (or device within the application) "
     "already acquired ownership."},
    {0x887C0002u, "The file was not found."},
    {0x887C0003u, "There are too many unique instances of a particular type of view object."},
    {0x887C0004u,
     "The first call to ID3D11DeviceContext::Map after either "
     "ID3D11Device::CreateDeferredContext or ID3D11DeviceContext::FinishCommandList per "
     "Resource was not D3D11_MAP_WRITE_DISCARD."},
};

// Owned here: made by GetDirect3DClass, freed by DeleteDirect3DClass.
CDirect3DClass* g_direct3d = nullptr;

}  // namespace

// Compares the result as an unsigned 32-bit code; codes not in the table give an empty text.
const char* DescribeResult(plat::HResult hr) {
    for (const ResultText& entry : kResultTexts)
        if (entry.code == static_cast<uint32_t>(hr)) return entry.text;
    return "";
}

// The message is a heading line followed by the table text for the result.
tagDirect3DExecException::tagDirect3DExecException(plat::HResult hr)
    : CExecException(CStringUTF8("\nDirectX Error\n") + CStringUTF8(DescribeResult(hr))) {
    // The record keeps both the raw result and the whole message, for whoever catches this.
    record.hr = hr;
    record.text = *this;
}

// ---- geometry -------------------------------------------------------------------

void ComputeOutputSize(int32_t mode, int32_t w0, int32_t h0, int32_t mw, int32_t mh, int32_t* width,
                       int32_t* height) {
    // Mode 1 fits the picture inside the output keeping its aspect, 2 fits the width, 3 fits the
    // height, 4 stretches to fill, and any other mode keeps the original size. Example, mode 1
    // with 640 × 480 into 1920 × 1080: the width fit gives height lround(1920 / 640 × 480) = 1440,
    // which is over 1080, so the height fit gives width lround(1080 / 480 × 640) = 1440 and height
    // 1080.
    const float fw0 = static_cast<float>(w0), fh0 = static_cast<float>(h0);
    const float fmw = static_cast<float>(mw), fmh = static_cast<float>(mh);
    int32_t w = w0, h = h0;
    switch (mode) {
        case 1:
            // When either side already equals the output's, the original size is kept unscaled.
            if (mw == w0 || mh == h0) break;
            w = mw;
            h = static_cast<int32_t>(std::lround(fmw / fw0 * fh0));
            if (h > mh) {
                w = static_cast<int32_t>(std::lround(fmh / fh0 * fw0));
                h = mh;
            }
            // Fallback after rounding: the scale grows from 1 in steps of 0.1 for as long as both
            // rounded sides still fit.
            if (w > mw) {
                float f = 1.0f;
                while (std::lround(fw0 * (f + 0.1f)) <= mw && std::lround(fh0 * (f + 0.1f)) <= mh)
                    f += 0.1f;
                w = static_cast<int32_t>(std::lround(fw0 * f));
                h = static_cast<int32_t>(std::lround(fh0 * f));
            }
            break;
        case 2:
            w = mw;
            // Example: 640 × 480 into a width of 1000 gives height 750, which may exceed the
            // output's height.
            h = static_cast<int32_t>(std::lround(fmw / fw0 * fh0));
            break;
        case 3:
            w = static_cast<int32_t>(std::lround(fmh / fh0 * fw0));
            h = mh;
            break;
        case 4:
            w = mw;
            h = mh;
            break;
        default:
            break;
    }
    *width = w;
    *height = h;
}

RECT FindOutputRect(const std::vector<ADAPTER_RECORD>& adapters, size_t index, int32_t x, int32_t y,
                    const RECT& none) {
    // Without that adapter, or with no monitors on it, the caller's fallback rectangle is
    // returned.
    if (index >= adapters.size() || adapters[index].monitors.empty()) return none;
    const std::vector<RECT>& monitors = adapters[index].monitors;
    size_t best = 0;
    int64_t bestDistance = 10000;
    bool found = false;
    for (size_t i = 0; i < monitors.size(); ++i) {
        const RECT& m = monitors[i];
        const int64_t cx = m.left + (m.right - m.left) / 2;
        const int64_t cy = m.top + (m.bottom - m.top) / 2;
        // Half the Manhattan distance between the point and the monitor's centre. Example: centres
        // (960, 540) and (2880, 540) with the point (2000, 500) give 540 and 460, so the second
        // monitor wins.
        const int64_t distance = (std::llabs(cx - x) + std::llabs(cy - y)) / 2;
        if (distance < bestDistance) {
            bestDistance = distance;
            best = i;
            found = true;
        }
    }
    // When no centre is nearer than the starting bound of 10000, the first monitor is used.
    return monitors[found ? best : 0];
}

// ---- the singleton ----------------------------------------------------------------

CDirect3DClass* GetDirect3DClass() {
    if (g_direct3d == nullptr) {
        // Allocated without throwing, so a failure surfaces as the engine's own exception type.
        g_direct3d = new (std::nothrow) CDirect3DClass();
        if (g_direct3d == nullptr) throw CExecException("Direct 3D Class の作成に失敗しました");
    }
    return g_direct3d;
}

void DeleteDirect3DClass() {
    delete g_direct3d;
    // Cleared, so the next GetDirect3DClass makes a fresh instance.
    g_direct3d = nullptr;
}

CDirect3DClass* FindDirect3DClass() {
    // Unlike GetDirect3DClass, never creates one; the result may be null.
    return g_direct3d;
}

// ---- creation -------------------------------------------------------------------

CDirect3DClass::CDirect3DClass() = default;

CDirect3DClass::~CDirect3DClass() {
    {
        CLockGuard guard(lock_);
        // Full screen is left before anything else is released.
        if (swapChain_) swapChain_->SetFullscreenState(false);
        // The sprites stop reaching this object before its parts go.
        if (::GetDisplayDevice() == this) SetDisplayDevice(nullptr, nullptr, nullptr);
        // The sprite goes before the screen layer it was created over.
        screenSprite_.reset();
        screenLayer_.reset();
        backLayer_.reset();
        drawControl_.reset();
        spriteManager_.reset();
        struct_.reset();
    }
    // The swap chain and the device are released after the lock is let go, and last of all.
    swapChain_.reset();
    device_.reset();
}

void CDirect3DClass::StoreWindowRect() {
    plat::Rect r;
    // On failure, or with no window, the last stored rectangle stays.
    if (window_ != 0 && plat::GetWindowRect(window_, r))
        windowRect_ = {r.left, r.top, r.right, r.bottom};
}

int32_t CDirect3DClass::Create() {
    const auto original = GetScreenOriginalSize(false);
    originalWidth_ = original.first;
    originalHeight_ = original.second;

    // Only its existence matters here: SetFullScreen and RebuildTargets take RenderLock only once
    // it exists.
    drawControl_.reset(new (std::nothrow) int32_t(0));
    if (!drawControl_) throw CExecException("描画制御オブジェクトの作成に失敗しました。");
    spriteManager_.reset(new (std::nothrow) CSpriteManager());
    if (!spriteManager_) throw CExecException("スプライト制御オブジェクトの作成に失敗しました。");
    struct_.reset(new (std::nothrow) Direct3DStruct());
    if (!struct_) throw CExecException("Direct3DStruct オブジェクトの作成に失敗しました。");
    struct_->desiredMode = {originalWidth_, originalHeight_, 60, 1};

    StoreWindowRect();
    // State 0 first, so ComputeOutputScale sizes everything to the window.
    struct_->displayState = 0;
    ComputeOutputScale();

    // The adapters and their outputs.
    uint32_t ordinal = 0;
    // One record per adapter, with ordinals counted from 0; each output adds its modes and its
    // desktop rectangle at the same index.
    for (const plat::AdapterInfo& adapter : plat::EnumerateAdapters()) {
        ADAPTER_RECORD record;
        record.ordinal = ordinal++;
        for (const plat::OutputInfo& output : adapter.outputs) {
            record.modes.push_back(output.modes);
            record.monitors.push_back({output.desktop.left, output.desktop.top,
                                       output.desktop.right, output.desktop.bottom});
        }
        struct_->adapters.push_back(std::move(record));
    }

    // The device: hardware first, then WARP, then the reference driver.
    constexpr plat::DriverType kTypes[] = {plat::DriverType::Hardware, plat::DriverType::Warp,
                                           plat::DriverType::Reference};
    plat::HResult hr = plat::kErrUnsupported;
    // The first driver type whose device creation succeeds is kept; if all three fail, the last
    // result is thrown.
    for (int i = 0; i < 3; ++i) {
        hr = plat::Device::Create(kTypes[i], &device_);
        if (!plat::Failed(hr)) {
            driverType_ = kTypes[i];
            driverIndex_ = i;
            break;
        }
    }
    if (plat::Failed(hr)) throw tagDirect3DExecException(hr);
    featureLevel_ = device_->FeatureLevel();
    swapChain_.reset(new (std::nothrow) plat::SwapChain(originalWidth_, originalHeight_));
    if (!swapChain_) throw tagDirect3DExecException(plat::kErrOutOfMemory);
    fullScreenMode_ = {originalWidth_, originalHeight_, 144, 1};

    // The sampler of both batches: linear, mirrored.
    sampler_.filter = plat::SamplerState::Filter::Linear;
    sampler_.address = plat::SamplerState::Address::Mirror;
    // Opaque black; ScreenSpriteIsOpaque needs the fill's alpha to be 0xFF.
    fillColor_ = 0xFF000000u;
    SetViewport();

    // From here sprites reach the manager and pictures of layer kind 2
    // become texture layers on this device; the screen layer and its sprite
    // are the first entries.
    SetDisplayDevice(spriteManager_.get(), this, this);
    screenLayer_ = std::make_unique<CTextureLayer>();
    hr = screenLayer_->CreateTexture(originalWidth_, originalHeight_, 1, nullptr);
    if (plat::Failed(hr)) throw tagDirect3DExecException(hr);
    screenSprite_ = std::make_unique<CSpriteTexture>();
    screenSprite_->Create(screenLayer_.get(), 0.0f, 0.0f,
                          RECT{0, 0, originalWidth_, originalHeight_}, 0, 1);
    // Filled with the fill colour by the first frame composed through it.
    screenLayerCurrent_ = false;
    screenSprite_->SetVisibleFlag(1);
    created_ = true;

    // Marked as state 2 so that SetFullScreen takes its state-2 branch: back to state 0, the
    // window given back, buffers sized to the window, and the window hidden, since showWindow is
    // 0.
    struct_->displayState = 2;
    SetFullScreen(0);
    return 1;
}

// ---- frames -----------------------------------------------------------------------

bool CDirect3DClass::HasDrawingObjects() {
    return created_ && device_ && swapChain_ && spriteManager_;
}

bool CDirect3DClass::IsReadyToDraw() {
    // Both low bits must be set; bit 0 is cleared while SetFullScreen or RebuildTargets rebuild
    // the targets.
    return (status_ & 3) == 3;
}

void CDirect3DClass::DrawFrame() {
    // The sprite manager is prepared before the frame is rendered.
    if (spriteManager_) spriteManager_->PrepareFrame();
    RenderFrame();
}

void CDirect3DClass::DrawFrame(const plat::PixelRect& damage) {
    if (spriteManager_) spriteManager_->PrepareFrame();
    RenderFrame(damage);
}

int32_t CDirect3DClass::RenderFrame() {
    // A whole-screen damage rectangle.
    return RenderFrame(plat::PixelRect{0, 0, originalWidth_, originalHeight_});
}

bool CDirect3DClass::ScreenSpriteIsOpaque() {
    // The screen layer is filled opaque and the software pass keeps its
    // alpha, so the screen sprite, listed and drawn whole at full opacity,
    // unturned and unscaled, replaces every pixel of the back buffer in the
    // batch.
    CSpriteTexture* sprite = screenSprite_.get();
    // Any one of these lets back-buffer pixels show through the sprite or moves its pixels
    // elsewhere: an unlisted or hidden sprite, another texture, a fill colour with alpha below
    // 0xFF, partial opacity, additive blending, rotation or scaling.
    if (sprite == nullptr || sprite->GetPriority() == -1 ||
        sprite->GetTextureLayer() != screenLayer_.get() || (fillColor_ >> 24) != 0xFF ||
        sprite->IsVisible() == 0 || sprite->GetAlpha() != 255 || sprite->GetAdditive() != 0 ||
        sprite->GetRotation() != 0.0f || sprite->GetScale().x != 1.0f ||
        sprite->GetScale().y != 1.0f)
        return false;
    const plat::Vec2 position = sprite->GetPositionFloat();
    const plat::Vec2 origin = sprite->GetRotationCenter();
    // The position minus the rotation centre is where the sprite's top-left corner lands; it must
    // be exactly the origin, and the source must be the whole screen.
    return position.x - origin.x == 0.0f && position.y - origin.y == 0.0f &&
           sprite->GetSourceRect() == RECT{0, 0, originalWidth_, originalHeight_};
}

void CDirect3DClass::Compose(const plat::PixelRect& area) {
    // The software sprites are composed anew in the area each frame: where
    // none covers the screen (a picture that failed to load, a sprite that
    // moved) the screen shows its fill colour, not what an earlier frame
    // left there.
    plat::Texture& back = swapChain_->BackBuffer();
    if (ScreenSpriteIsOpaque()) {
        // Straight into the back buffer: the screen sprite would only copy
        // the bottom software layers' composition over it. Outside the area
        // the back buffer holds a frame that nothing changed since (the area
        // takes in what it missed).
        if (!backLayer_) backLayer_ = std::make_unique<CTextureLayer>();
        backLayer_->DrawInto(&back);
        DrawDisplayList(*spriteManager_, screenLayer_.get(), backLayer_.get(), fillColor_, batch_,
                        &back, sampler_, area);
        // This frame bypassed the screen layer, so the next frame drawn through it must first
        // recompose it whole.
        screenLayerCurrent_ = false;
        return;
    }
    // Through the screen layer, which outside the area keeps the last
    // frame's composition, which nothing changed, once it has composed one
    // whole.
    plat::PixelRect part = area;
    // A screen layer that is not current is recomposed over the whole screen, whatever the damage.
    if (!screenLayerCurrent_) part = plat::PixelRect{0, 0, originalWidth_, originalHeight_};
    screenLayerCurrent_ = true;
    // The part is cleared to opaque black before drawing, so no earlier frame survives there.
    back.Clear(0xFF000000u, part);
    DrawDisplayList(*spriteManager_, screenLayer_.get(), screenLayer_.get(), fillColor_, batch_,
                    &back, sampler_, part);
}

void CDirect3DClass::PrepareFrameMemory() {
    const auto original = GetScreenOriginalSize(false);
    // Only what Create could make (a texture of up to the largest size).
    if (original.first < 1 || original.second < 1 || original.first > plat::kMaxTextureSize ||
        original.second > plat::kMaxTextureSize)
        return;
    // The swap chain's back buffer and two frame slots. The screen layer's
    // store is written only when a frame cannot be composed straight into
    // the back buffer (a screen shake, a screen fade).
    constexpr int kScreenSizedStores = 3;
    // Example: a 1280 × 720 screen reserves 921600 pixels for each of the three stores.
    plat::PixelBuffer::Prepare(size_t(original.first) * size_t(original.second),
                               kScreenSizedStores);
}

bool CDirect3DClass::NewestFrameIsCurrent() {
    CLockGuard guard(lock_);
    // Taken under lock_, so it cannot interleave with RenderFrame.
    return swapChain_ && !UndeclaredChangePending() && swapChain_->NewestMatchesCurrentInfo();
}

int32_t CDirect3DClass::RenderFrame(const plat::PixelRect& damage) {
    CLockGuard guard(lock_);
    lastFrameTime_ = plat::TimeGetTime();
    if (!swapChain_ || !spriteManager_) return 0;
    const plat::PixelRect screen{0, 0, originalWidth_, originalHeight_};
    // Damage outside the screen is dropped.
    const plat::PixelRect changed = plat::IntersectRect(damage, screen);
    // A whole frame takes in every change made so far.
    if (changed == screen) TakeUndeclaredChange();
    // The back buffer holds an older frame than the newest: the parts that
    // changed since the one it holds are composed as well.
    const plat::PixelRect area =
        plat::IntersectRect(plat::UnionRect(changed, swapChain_->BackBufferStale()), screen);
    Compose(area);
    // The check runs only for partial frames and only when it is requested.
    if (area != screen && plat::DamageCheckRequested()) CheckAgainstWholeFrame(area);
    swapChain_->Present(changed);
    return 0;
}

void CDirect3DClass::CheckAgainstWholeFrame(const plat::PixelRect& area) {
    // Development check: the partly composed frame must equal a whole one.
    plat::Texture& back = swapChain_->BackBuffer();
    // The partly composed frame is copied out before the whole frame overwrites the back buffer;
    // the whole frame is what then gets presented.
    const std::vector<uint32_t> partial(back.Pixels(),
                                        back.Pixels() + size_t(back.Width()) * back.Height());
    Compose(plat::PixelRect{0, 0, originalWidth_, originalHeight_});
    plat::PixelRect wrong;
    for (int32_t y = 0; y < back.Height(); ++y)
        for (int32_t x = 0; x < back.Width(); ++x)
            if (partial[size_t(y) * back.Width() + x] != back.Row(y)[x])
                wrong = plat::UnionRect(wrong, plat::PixelRect{x, y, x + 1, y + 1});
    if (wrong.IsEmpty()) return;
    std::fprintf(stderr,
                 "damage check: the frame composed in (%d, %d)-(%d, %d) differs from the whole "
                 "frame in (%d, %d)-(%d, %d)\n",
                 area.left, area.top, area.right, area.bottom, wrong.left, wrong.top, wrong.right,
                 wrong.bottom);
    // Any difference ends the process after the message is printed.
    std::abort();
}

ILayer* CDirect3DClass::MakeTextureLayer() {
    // May return null when allocation fails.
    return new (std::nothrow) CTextureLayer();
}

void CDirect3DClass::CreateTextureLayer(ILayer* layer, int32_t width, int32_t height,
                                        int32_t renderTarget) {
    // Layers that are not texture layers are left alone.
    auto* texture = dynamic_cast<CTextureLayer*>(layer);
    if (texture == nullptr) return;
    const plat::HResult result = texture->CreateTexture(width, height, renderTarget, nullptr);
    if (plat::Failed(result)) throw tagDirect3DExecException(result);
}

void CDirect3DClass::UpdateDisplayList(int32_t op, CSprite* sprite) {
    // Before the manager exists this does nothing.
    if (spriteManager_) spriteManager_->UpdateDisplayList(op, sprite);
}

// ---- display states -----------------------------------------------------------------

void CDirect3DClass::GetOutputRect(RECT* out, int32_t x, int32_t y) {
    if (out == nullptr) return;
    // The fallback is the size of the primary screen, at the origin.
    const RECT none{0, 0, plat::GetSystemMetrics(plat::SM_CXSCREEN),
                    plat::GetSystemMetrics(plat::SM_CYSCREEN)};
    if (!struct_) {
        *out = none;
        return;
    }
    *out = FindOutputRect(struct_->adapters, static_cast<size_t>(driverIndex_), x, y, none);
}

void CDirect3DClass::ComputeOutputRect() {
    if (!struct_) return;
    // State 1 takes the full-screen mode's size at the origin; state 2 takes the monitor nearest
    // the window's centre; in state 0 outputRect_ is left unchanged.
    if (struct_->displayState == 1) {
        outputRect_ = RECT{0, 0, fullScreenMode_.width, fullScreenMode_.height};
    } else if (struct_->displayState == 2) {
        plat::Rect r;
        // The window's current rectangle is read first, so the monitor found is the one under the
        // window now.
        if (window_ != 0 && plat::GetWindowRect(window_, r))
            windowRect_ = {r.left, r.top, r.right, r.bottom};
        const int32_t cx = windowRect_.left + (windowRect_.right - windowRect_.left) / 2;
        const int32_t cy = windowRect_.top + (windowRect_.bottom - windowRect_.top) / 2;
        GetOutputRect(&outputRect_, cx, cy);
    }
}

// scaleX_ and scaleY_ convert output pixels into original pixels. State 0 maps the whole window
// onto the picture, so for a 1280 × 720 picture in a 640 × 360 window both scales are 2.
void CDirect3DClass::ComputeOutputScale() {
    const int32_t state = struct_ ? struct_->displayState : 0;
    const float w0 = static_cast<float>(originalWidth_), h0 = static_cast<float>(originalHeight_);
    if (state == 0) {
        const auto window = GetScreenWindowSize();
        offsetX_ = offsetY_ = 0;
        viewportX_ = viewportY_ = 0;
        viewportWidth_ = window.first;
        viewportHeight_ = window.second;
        scaleX_ = viewportWidth_ > 0 ? w0 / static_cast<float>(viewportWidth_) : 1.0f;
        scaleY_ = viewportHeight_ > 0 ? h0 / static_cast<float>(viewportHeight_) : 1.0f;
        return;
    }
    const int32_t mw = outputRect_.right - outputRect_.left;
    const int32_t mh = outputRect_.bottom - outputRect_.top;
    int32_t ow = originalWidth_, oh = originalHeight_;
    // An output without size keeps the original size.
    if (mw != 0 || mh != 0)
        ComputeOutputSize(GetScreenFullDrawMode(), originalWidth_, originalHeight_, mw, mh, &ow,
                          &oh);
    if (state == 2) {
        // State 2 centres the picture on the output. Example: 1280 × 720 under mode 1 on 1920 ×
        // 1200 gives 1920 × 1080 at (0, 60), with a scale of 720 / 1080 ≈ 0.667.
        offsetX_ = (mw - ow) / 2;
        offsetY_ = (mh - oh) / 2;
        viewportX_ = offsetX_;
        viewportY_ = offsetY_;
        viewportWidth_ = ow;
        viewportHeight_ = oh;
        scaleX_ = ow > 0 ? w0 / static_cast<float>(ow) : 1.0f;
        scaleY_ = oh > 0 ? h0 / static_cast<float>(oh) : 1.0f;
    } else {
        // State 1 places the viewport at the origin and scales by the whole output, not by the
        // fitted size.
        offsetX_ = offsetY_ = 0;
        viewportX_ = viewportY_ = 0;
        viewportWidth_ = ow;
        viewportHeight_ = oh;
        scaleX_ = mw > 0 ? w0 / static_cast<float>(mw) : 1.0f;
        scaleY_ = mh > 0 ? h0 / static_cast<float>(mh) : 1.0f;
    }
}

void CDirect3DClass::SetViewport() {
    // Right and bottom are exclusive: the origin plus the size.
    viewport_ = {viewportX_, viewportY_, viewportX_ + viewportWidth_, viewportY_ + viewportHeight_};
    if (swapChain_) swapChain_->SetViewport(viewport_);
    // The pointer mapping reads the viewport fields just set, so it is recomputed here.
    ComputePointerMapping();
}

plat::Point CDirect3DClass::GetBufferSize() const {
    // As ApplyFullScreenState sizes it.
    if (struct_ && struct_->displayState == 2)
        return {outputRect_.right - outputRect_.left, outputRect_.bottom - outputRect_.top};
    const auto window = GetScreenWindowSize();
    return {window.first, window.second};
}

void CDirect3DClass::ComputePointerMapping() {
    // Where the presenter shows the viewport: the buffer is scaled into the
    // client area the window has (the window manager may have given it
    // another size than the one asked for, the buffer's), with the same
    // rounding as the presenter's.
    plat::Point buffer = GetBufferSize();
    // The swap chain's actual buffer size, when there is one, overrides the expected size.
    if (swapChain_) {
        const plat::FrameInfo info = swapChain_->CurrentInfo();
        buffer = {info.bufferWidth, info.bufferHeight};
    }
    int32_t clientWidth = buffer.x, clientHeight = buffer.y;
    plat::Rect client;
    if (window_ != 0 && plat::GetClientRect(window_, client) && client.Width() > 0 &&
        client.Height() > 0) {
        clientWidth = client.Width();
        clientHeight = client.Height();
    }
    // Example: a 1920 × 1200 buffer in a 960 × 600 client area gives 0.5 on both axes, so the
    // viewport (0, 60)-(1920, 1140) shows at (0, 30)-(960, 570).
    const double sx = buffer.x > 0 ? static_cast<double>(clientWidth) / buffer.x : 1.0;
    const double sy = buffer.y > 0 ? static_cast<double>(clientHeight) / buffer.y : 1.0;
    picture_.left = static_cast<int32_t>(std::lround(viewportX_ * sx));
    picture_.top = static_cast<int32_t>(std::lround(viewportY_ * sy));
    picture_.right = static_cast<int32_t>(std::lround((viewportX_ + viewportWidth_) * sx));
    picture_.bottom = static_cast<int32_t>(std::lround((viewportY_ + viewportHeight_) * sy));
    const float w0 = static_cast<float>(originalWidth_), h0 = static_cast<float>(originalHeight_);
    if (struct_ && struct_->displayState == 1) {
        // A real video-mode change: the scale of the output's pixels.
        pointerScaleX_ = scaleX_;
        pointerScaleY_ = scaleY_;
        // In state 1 the output is not rescaled by the window, so the viewport is used as it
        // stands.
        picture_ = {offsetX_, offsetY_, offsetX_ + viewportWidth_, offsetY_ + viewportHeight_};
        return;
    }
    // Continuing the example, 1280 / 960 and 720 / 540 both give about 1.333; a picture with no
    // size falls back to the output scale.
    pointerScaleX_ = picture_.Width() > 0 ? w0 / static_cast<float>(picture_.Width()) : scaleX_;
    pointerScaleY_ = picture_.Height() > 0 ? h0 / static_cast<float>(picture_.Height()) : scaleY_;
}

void CDirect3DClass::TrackClientSize() {
    // Only the mapping changes; the buffers keep their size.
    ComputePointerMapping();
}

void CDirect3DClass::ApplyFullScreenState(bool full) {
    if (!swapChain_) return;
    const plat::Point size = GetBufferSize();
    // A buffer without area cannot be made; the old one stays.
    const plat::HResult hr = swapChain_->ResizeBuffers(size.x, size.y);
    if (plat::Failed(hr)) throw tagDirect3DExecException(hr);
    swapChain_->SetFullscreenState(full);
}

int32_t CDirect3DClass::SetFullScreen(int32_t showWindow) {
    // RenderLock is held only once drawControl_ exists, so frames do not run while the targets
    // change.
    CLockGuard render(RenderLock, drawControl_ != nullptr);
    MarkUndeclaredChange();  // a new display mode: the next frame is whole
    status_ &= ~1;
    switching_ = 1;
    try {
        // State 0 goes to 2 or 1 depending on the screen change mode, and states 1 and 2 both go
        // back to 0. The output rectangle is computed before the scale, which reads it, and both
        // before the buffers are resized, since the size comes from them.
        switch (struct_ ? struct_->displayState : 0) {
            case 0:
                if (GetScreenChangeMode() == 0) {
                    struct_->realFullScreen = 0;
                    struct_->displayState = 2;
                    if (window_ != 0 && fullScreenWindow_ != nullptr)
                        fullScreenWindow_->TakeWindow();
                    ComputeOutputRect();
                    ComputeOutputScale();
                    ApplyFullScreenState(false);
                } else {
                    struct_->realFullScreen = 1;
                    struct_->displayState = 1;
                    ComputeOutputRect();
                    ComputeOutputScale();
                    ApplyFullScreenState(true);
                }
                // The rectangle the window has after entering full screen is stored.
                StoreWindowRect();
                break;
            case 2:
                struct_->realFullScreen = 0;
                struct_->displayState = 0;
                if (window_ != 0 && fullScreenWindow_ != nullptr)
                    fullScreenWindow_->GiveWindowBack();
                ComputeOutputScale();
                ApplyFullScreenState(false);
                break;
            case 1:
                struct_->realFullScreen = 0;
                struct_->displayState = 0;
                ComputeOutputScale();
                ApplyFullScreenState(false);
                break;
            default:
                break;
        }
    } catch (...) {
        // On failure the status and switching flags are restored before the exception is rethrown.
        switching_ = 0;
        status_ |= 1;
        throw;
    }
    // Set after the buffers are resized, since the pointer mapping reads the swap chain's new
    // size.
    SetViewport();
    switching_ = 0;
    // Back in state 0 the window returns to its stored rectangle, not topmost, and is shown or
    // hidden as showWindow asks.
    if (struct_ && struct_->displayState == 0 && window_ != 0) {
        plat::SetWindowPos(window_, plat::HWND_NOTOPMOST, windowRect_.left, windowRect_.top,
                           windowRect_.right - windowRect_.left,
                           windowRect_.bottom - windowRect_.top,
                           showWindow != 0 ? plat::SWP_SHOWWINDOW : plat::SWP_HIDEWINDOW);
    }
    status_ |= 1;
    return 0;
}

int32_t CDirect3DClass::RebuildTargets() {
    CLockGuard render(RenderLock, drawControl_ != nullptr);
    MarkUndeclaredChange();
    status_ &= ~1;
    try {
        // Recomputes the scale and resizes the buffers for the current state without changing it;
        // the lock and status handling match SetFullScreen.
        ComputeOutputScale();
        ApplyFullScreenState(false);
    } catch (...) {
        status_ |= 1;
        throw;
    }
    SetViewport();
    status_ |= 1;
    return 0;
}

// ---- pointer mapping ------------------------------------------------------------------

plat::Point CDirect3DClass::ClientToVirtual(plat::Point client) const {
    // Client pixels are offset by the picture's corner, scaled, then floored. Example: picture
    // corner (0, 30) with scale 1.333 maps (480, 330) to (640, 400).
    return {static_cast<int32_t>(
                std::floor(static_cast<float>(client.x - picture_.left) * pointerScaleX_)),
            static_cast<int32_t>(
                std::floor(static_cast<float>(client.y - picture_.top) * pointerScaleY_))};
}

plat::Point CDirect3DClass::VirtualToClient(plat::Point virt) const {
    // Divides by the pointer scale and floors before adding the picture's corner.
    return {static_cast<int32_t>(std::floor(static_cast<float>(virt.x) / pointerScaleX_)) +
                picture_.left,
            static_cast<int32_t>(std::floor(static_cast<float>(virt.y) / pointerScaleY_)) +
                picture_.top};
}

// ---- capture ----------------------------------------------------------------------------

void CDirect3DClass::CaptureScreen(ILayer* layer) {
    CLockGuard guard(lock_);
    // Without a device, a swap chain or a target layer, nothing is captured.
    if (!swapChain_ || !device_ || layer == nullptr) return;
    const int32_t w = swapChain_->BackBuffer().Width();
    const int32_t h = swapChain_->BackBuffer().Height();
    // A temporary layer of kind kLayerDIBDC, the size of the back buffer.
    std::unique_ptr<CSprite> part(CreatePart(0, 0, w, h, -1, kLayerDIBDC, 0));
    auto* temp = dynamic_cast<ILayer*>(part.get());
    // The temporary layer must be an ILayer with pixels.
    if (temp == nullptr || temp->GetBits() == nullptr) return;

    std::unique_ptr<plat::Texture> staging;
    // The presented frame reaches the CPU through a staging texture; if any step fails, the
    // temporary layer is scaled as it stands.
    if (!plat::Failed(
            device_->CreateTexture(w, h, plat::TextureUsage::Staging, nullptr, 0, &staging)) &&
        swapChain_->CopyPresented(staging.get())) {
        plat::MappedTexture mapped;
        if (!plat::Failed(staging->Map(&mapped))) {
            // The presented picture is already in the layers' byte order
            // (blue, green, red, alpha); only the alpha is made opaque.
            layer->Lock();
            for (int32_t y = 0; y < h; ++y) {
                const auto* src = reinterpret_cast<const uint32_t*>(
                    mapped.data + static_cast<ptrdiff_t>(y) * mapped.rowPitch);
                // Rows are walked by the mapped row pitch, which may be wider than w × 4 bytes.
                auto* dst = reinterpret_cast<uint32_t*>(temp->GetPixelPtr(0, y));
                for (int32_t x = 0; x < w; ++x) dst[x] = src[x] | 0xFF000000u;
            }
            layer->Unlock();
            staging->Unmap();
        }
    }

    // Scaled through the stack layer at 1920 × 1080, then copied whole.
    constexpr int32_t kCaptureWidth = 1920, kCaptureHeight = 1080;
    std::unique_ptr<CDIB> ownStack;
    // The engine's stack layer is used when there is one; otherwise a CDIB of the capture size is
    // made here, and its Create may throw.
    ILayer* stack = stackLayer_;
    if (stack == nullptr) {
        ownStack = std::make_unique<CDIB>();
        ownStack->Create(kCaptureWidth, kCaptureHeight);
        stack = ownStack.get();
    }
    CDeviceContext stackDc(stack);
    CDeviceContext tempDc(temp);
    // HALFTONE gives area-weighted averaging. Example: 1280 × 720 up to 1920 × 1080 makes each
    // destination pixel cover 2/3 of a source pixel on each axis.
    SetStretchBltMode(&stackDc, HALFTONE);
    StretchBlt(&stackDc, 0, 0, kCaptureWidth, kCaptureHeight, &tempDc, 0, 0, w, h, SRCCOPY);
    layer->BltCopy(0, 0, kCaptureWidth, kCaptureHeight, stack, 0, 0, 1);
    // The capture is made fully opaque after the copy.
    layer->SetAlphaRect(0, 0, kCaptureWidth, kCaptureHeight, 255);
    part->Release();
}
