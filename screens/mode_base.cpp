/*
 * Shared machinery for the extra-mode screens. Five layers in g_layers serve every screen: a view
 * and view-image pair, their mask twins, and the parts sheet. While firstDrawing_ is set, between
 * BeginOpen and EndOpen, Picture and Image return the mask twins, so a new screen is built
 * off-screen. FadeIn then moves the twins into the view pair, either by cross-fading or by copying
 * and fading up from transparent. Buttons are drawn by copying rectangles of the parts sheet into
 * Image. The fades do nothing until CreateModeLayers has succeeded, and CExtraModes runs a mode
 * screen chosen by number.
 */
#include "screens/mode_base.h"

#include "app/document.h"
#include "app/input.h"
#include "app/view_object.h"
#include "core/config.h"
#include "core/hotspot.h"
#include "render/anime_manager.h"
#include "render/create_part.h"
#include "render/sprite_anime.h"
#include "render/sprite_layer.h"
#include "render/sprite_manager.h"
#include "screens/cg_mode.h"
#include "screens/music_mode.h"
#include "screens/scene_mode.h"

namespace {

// The frame count of every fade and cross-fade step.
constexpr int32_t kFadeFrames = 12;
constexpr uint32_t kSkipBits = 0x72;
constexpr uint32_t kKeyMask = 15;

// These layers are shared by all CModeBase objects and live until ReleaseModeLayers.
struct ModeLayers {
    CSpriteLayer* view = nullptr;
    CSpriteLayer* mask = nullptr;
    CSpriteLayer* viewImage = nullptr;
    CSpriteLayer* maskImage = nullptr;
    CSpriteLayer* parts = nullptr;
};
ModeLayers g_layers;

// A part that is not a layer is released and deleted, so the caller gets either a layer or null.
CSpriteLayer* MakeLayer(int32_t w, int32_t h, int32_t priority) {
    CSprite* part = CreatePart(0, 0, w, h, priority, 0, 0);
    auto* layer = dynamic_cast<CSpriteLayer*>(part);
    if (layer == nullptr && part != nullptr) {
        part->Release();
        delete part;
    }
    return layer;
}

// Release runs under RenderLock, and the pointer is nulled so that a later CreateModeLayers builds
// the layer again.
void Free(CSpriteLayer*& layer) {
    if (layer == nullptr) return;
    {
        CLockGuard render(RenderLock);
        layer->Release();
    }
    delete layer;
    layer = nullptr;
}

// A fresh animation over the document's task list and inputs.
struct LocalAnime {
    LocalAnime() {
        IAnimeDocument* d = GetAnimeDocument();
        anime = std::make_unique<CSpriteAnime>(d ? d->GetTaskList() : nullptr,
                                               d ? d->GetWaitDocument() : nullptr,
                                               d ? d->GetWaitInput() : nullptr);
    }
    std::unique_ptr<CSpriteAnime> anime;
};

// One fade of kFadeFrames frames from alpha from to alpha to; visibleAtEnd sets the layer's
// visibility once the fade is done.
SPRITE_ANIME_STEP FadeStep(uint8_t from, uint8_t to, uint8_t visibleAtEnd) {
    SPRITE_ANIME_STEP step;
    SpriteAnimeStep_Init(step, kFadeFrames);
    step.flags = kStepFade | kStepVisible;
    step.fadeStart = from;
    step.fadeEnd = to;
    step.visibleAtEnd = visibleAtEnd;
    return step;
}

}  // namespace

// Only missing layers are made. Those already present are kept, and layers made before a failure
// stay for the next call.
bool CModeBase::CreateModeLayers() {
    const auto [w, h] = GetScreenOriginalSize(false);
    try {
        if (!g_layers.view && !(g_layers.view = MakeLayer(w, h, 3))) return false;
        if (!g_layers.mask && !(g_layers.mask = MakeLayer(w, h, -1))) return false;
        if (!g_layers.viewImage && !(g_layers.viewImage = MakeLayer(w, h, 4))) return false;
        if (!g_layers.maskImage && !(g_layers.maskImage = MakeLayer(w, h, -1))) return false;
        if (!g_layers.parts) {
            CVelmorDoc* doc = CVelmorDoc::GetInstance();
            CSpriteLayerFile* file = doc->LayerFile();
            CSprite* parts = file != nullptr
                                 ? file->LoadSpriteLayerPicture("mode_p.akb", nullptr, 0, 0, -1,
                                                                nullptr, 0, 0, 0)
                                 : nullptr;
            g_layers.parts = dynamic_cast<CSpriteLayer*>(parts);
            if (g_layers.parts == nullptr) {
                delete parts;
                return false;
            }
        }
    } catch (const CStringUTF8&) {
        // A CStringUTF8 thrown while a layer is made or loaded turns into failure.
        return false;
    }
    CLockGuard render(RenderLock);
    // The view pair starts hidden, and FadeIn reads that state to choose how to show the first
    // screen.
    for (CSpriteLayer* layer : {g_layers.view, g_layers.viewImage}) layer->SetVisibleFlag(0);
    return true;
}

void CModeBase::ReleaseModeLayers() {
    Free(g_layers.view);
    Free(g_layers.viewImage);
    Free(g_layers.mask);
    Free(g_layers.maskImage);
    Free(g_layers.parts);
}

bool CModeBase::HasModeLayers() {
    return g_layers.view && g_layers.mask && g_layers.viewImage && g_layers.maskImage &&
           g_layers.parts;
}

const CSpriteLayer* CModeBase::Mask(int32_t which) {
    // 0 gives the mask layer, and any other value gives the mask image layer.
    return which == 0 ? g_layers.mask : g_layers.maskImage;
}

CSpriteLayer* CModeBase::Picture() {
    return firstDrawing_ ? g_layers.mask : g_layers.view;
}

CSpriteLayer* CModeBase::Image() {
    return firstDrawing_ ? g_layers.maskImage : g_layers.viewImage;
}

CSpriteLayer* CModeBase::Parts() {
    return g_layers.parts;
}

CSpriteLayer* CModeBase::MaskLayer() {
    return g_layers.mask;
}

void CModeBase::FadeIn(CSpriteAnime* anim) {
    if (!HasModeLayers()) return;
    LocalAnime local;
    CSpriteAnime* a = anim != nullptr ? anim : local.anime.get();
    const auto [w, h] = GetScreenOriginalSize(false);
    {
        CLockGuard render(RenderLock);
        // While the view is shown, each view layer cross-fades from its twin, from 0 to 255, over
        // the whole screen.
        if (g_layers.view->IsVisible()) {
            for (auto [to, from] : {std::pair{g_layers.viewImage, g_layers.maskImage},
                                    std::pair{g_layers.view, g_layers.mask}}) {
                SPRITE_ANIME_STEP step;
                SpriteAnimeStep_Init(step, kFadeFrames);
                step.flags = kStepCrossFade;
                step.crossFadeSource = from;
                step.crossFadeStart = 0;
                step.crossFadeEnd = 255;
                step.crossFadeRect = RECT{0, 0, w, h};
                to->PushAnimeStep(step);
            }
        } else {
            // While the view is hidden, the twins are copied in whole and the view pair fades up
            // from alpha 0.
            g_layers.view->BltCopy(0, 0, w, h, g_layers.mask, 0, 0, 1);
            g_layers.viewImage->BltCopy(0, 0, w, h, g_layers.maskImage, 0, 0, 1);
            for (CSpriteLayer* layer : {g_layers.view, g_layers.viewImage}) {
                layer->SetAlpha(0);
                layer->SetVisibleFlag(1);
                layer->PushAnimeStep(FadeStep(0, 255, 1));
            }
        }
    }
    a->AddSprite(g_layers.view);
    a->AddSprite(g_layers.viewImage);
    a->Start(1, kSkipBits, kKeyMask);
    CLockGuard render(RenderLock);
    // The twins are hidden only after the animation has been started with both view layers.
    g_layers.maskImage->SetVisibleFlag(0);
    g_layers.mask->SetVisibleFlag(0);
    // The twins are read only by this fade; the next first drawing fills
    // them whole again (the background over all the mask layer, the mask
    // image layer cleared or every part of it drawn anew).
    ReleasePartPixels(g_layers.mask);
    ReleasePartPixels(g_layers.maskImage);
}

// Both view layers end invisible, so the next FadeIn takes the copy branch.
void CModeBase::FadeOut(CSpriteAnime* anim) {
    if (!HasModeLayers()) return;
    LocalAnime local;
    CSpriteAnime* a = anim != nullptr ? anim : local.anime.get();
    {
        CLockGuard render(RenderLock);
        g_layers.viewImage->PushAnimeStep(FadeStep(255, 0, 0));
        g_layers.view->PushAnimeStep(FadeStep(255, 0, 0));
    }
    a->AddSprite(g_layers.viewImage);
    a->AddSprite(g_layers.view);
    a->Start(1, kSkipBits, kKeyMask);
}

void CModeBase::BeginOpen() {
    if (viewObject_->mouse != nullptr) viewObject_->mouse->SetCursorId(-1);
    // The result -1 stands until Finish sets another value.
    result = SCRIPT_VALUE(-1);
    pointed_ = -1;
    running = 1;
    firstDrawing_ = 1;
    if (HasModeLayers()) {
        CLockGuard render(RenderLock);
        // The mask image is cleared to 0 over the design size, so parts that the first drawing
        // skips show nothing old.
        g_layers.maskImage->FillRect(0, 0, kDesignWidth, kDesignHeight, 0, 1);
    }
    if (viewObject_->mouse != nullptr) viewObject_->mouse->SetWheel(0);
}

void CModeBase::EndOpen() {
    Show();
    // firstDrawing_ is cleared only after Show, so anything Show draws still goes to the twins.
    firstDrawing_ = 0;
}

void CModeBase::TrackPointer() {
    const int32_t id = HitTest();
    // Buttons are redrawn only when the hovered id changes: the old one goes back to normal and
    // the new one is drawn as pointed.
    if (id == pointed_) return;
    if (pointed_ != -1) DrawButton(pointed_, kLookNormal, true);
    if (id != -1) DrawButton(id, kLookPointed, true);
    pointed_ = id;
}

void CModeBase::Redraw() {
    RedrawFrame();
}

void CModeBase::BlackenBase() {
    // This needs both object 0 and a picture file; the black picture keeps the object's own
    // priority.
    if (CSpriteLayer* base = FindObject(0)) {
        if (pictureFile_ != nullptr) {
            CLockGuard render(RenderLock);
            pictureFile_->LoadSpriteLayerPicture("kuro.akb", base, 0, 0, base->GetPriority(),
                                                 nullptr, 0, 0, 0);
        }
    }
}

void CModeBase::HideToBlack() {
    BlackenBase();
    FadeOut(nullptr);
}

void CModeBase::DrawPart(int32_t x, int32_t y, int32_t w, int32_t h, int32_t sx, int32_t sy) {
    // The target is the mask image during the first drawing and the view image afterwards.
    CSpriteLayer* target = Image();
    if (target == nullptr || Parts() == nullptr) return;
    CLockGuard render(RenderLock);
    target->BltCopy(x, y, w, h, Parts(), sx, sy, 1);
}

void CModeBase::DrawTab(int32_t tab, int32_t look) {
    // The sheet holds tabs by column and looks by row. For example, tab 1 with look 2 copies from
    // (kTabW, 2 x kTabH).
    DrawPart(kTabX, kTabY + kTabStep * tab, kTabW, kTabH, kTabW * tab, kTabH * look);
}

void CModeBase::DrawBack(int32_t look) {
    // Back-button looks are stacked down from row 728 at column 852.
    DrawPart(kBackX, kBackY, kBackW, kBackH, 852, 728 + kBackH * look);
}

void CModeBase::WarpTo(int32_t id) {
    WarpCursorToHotSpot(hotSpots, static_cast<uint32_t>(id));
    Update();
}

void CModeBase::Press(int32_t id) {
    PlayOkSound(2);
    DrawButton(id, kLookPressed, true);
}

void CModeBase::PressAndWait(int32_t id) {
    Press(id);
    // ISelect::OnDecide runs after the pressed look is drawn.
    ISelect::OnDecide();
}

void CModeBase::Finish(int32_t value, bool hide) {
    if (hide) Hide();
    result = SCRIPT_VALUE(value);
    running = 0;
}

CSpriteLayer* CModeBase::AsLayer(CSprite* sprite) {
    return dynamic_cast<CSpriteLayer*>(sprite);
}

void CModeBase::AddSpot(int32_t id, int32_t left, int32_t top, int32_t right, int32_t bottom) {
    hotSpots.push_back(MakeHotSpot(id, left, top, right, bottom));
}

void CModeBase::AddTabSpots() {
    // The three tabs, ids kTabId to kTabId + 2, are stacked kTabStep apart, and the back button
    // follows them.
    for (int32_t t = 0; t < 3; ++t)
        AddSpot(kTabId + t, kTabX, kTabY + kTabStep * t, kTabX + kTabW,
                kTabY + kTabH + kTabStep * t);
    AddSpot(kBackId, kBackX, kBackY, kBackX + kBackW, kBackY + kBackH);
}

// ---------------------------------------------------------------------------

bool CExtraModes::RunMode(int32_t n, SCRIPT_VALUE& result) {
    // Modes 0 to 4 each run one local screen to its end, and Run fills result. Any other number
    // returns false and leaves result unchanged.
    switch (n) {
        case 0: {
            CCGMode screen;
            screen.Create();
            screen.Run(result);
            return true;
        }
        case 1: {
            CSceneMode screen;
            screen.Run(result);
            return true;
        }
        case 2: {
            CMusicMode screen;
            screen.Create();
            screen.Run(result);
            return true;
        }
        case 3: {
            CEndMode screen;
            screen.SetEndingSpots();
            screen.Run(result);
            return true;
        }
        case 4: {
            CExScene screen;
            screen.Create();
            screen.Run(result);
            return true;
        }
        default:
            return false;
    }
}

void CExtraModes::FadeOut() {
    // Without the shared layers, there is nothing to fade.
    if (!CModeBase::HasModeLayers()) return;
    // The transition alone; no screen runs.
    struct Transition : CModeBase {
        // A throwaway subclass whose DrawButton does nothing, created only to reach the shared
        // FadeOut.
        void DrawButton(int32_t, int32_t, bool) override {}
    } base;
    base.FadeOut(nullptr);
}
