/*
 * Carries out the sprite library's sub-commands, each popped with its arguments from the script
 * stack. Execute pops the sub-command number, ignores anything outside 0 to 30, and routes it to
 * one of six handlers that pop their own arguments. Sprites are kept by number in the screen's
 * sprite layer map, and Sprite() looks one up and reports a missing number. Layer drawing and
 * state changes run under RenderLock; step building also takes the sprite's lock after it. A step
 * animation is built in order: 16 begins a record, 18 to 24 fill it, and 17 commits it.
 */
#include "script/lib/func_sprite.h"

#include <algorithm>
#include <array>
#include <new>

#include "platform/sync.h"
#include "render/create_part.h"
#include "render/layer_file.h"
#include "render/sprite_anime.h"
#include "render/sprite_layer.h"
#include "render/sprite_layer_map.h"
#include "render/sprite_manager.h"
#include "script/lib/draw_text.h"
#include "script/lib/screen_services.h"
#include "script/lib/script_document.h"

namespace {

// Sub-command numbers popped first by Execute; the switch there groups them by handler, and 16 and
// 18 to 24 reach PendingStep through its default case.
enum : int32_t {
    kSubCreate = 0,
    kSubLoadPicture = 1,
    kSubClear = 2,
    kSubBltCopy = 3,
    kSubBltColorKey = 4,
    kSubBltAlpha = 5,
    kSubFillRect = 6,
    kSubDarkenShift = 7,
    kSubBltOpacity = 8,
    kSubSetAlphaRect = 9,
    kSubShow = 10,
    kSubHide = 11,
    kSubIsShown = 12,
    kSubSetPriority = 13,
    kSubMove = 14,
    kSubSetOpacity = 15,
    kSubBeginStep = 16,
    kSubCommitStep = 17,
    kSubStepVisible = 18,
    kSubStepDelay = 19,
    kSubStepMove = 20,
    kSubStepFade = 21,
    kSubStepRotate = 22,
    kSubStepScale = 23,
    kSubStepMask = 24,
    kSubNewAnime = 25,
    kSubAddToAnime = 26,
    kSubStartAnime = 27,
    kSubDeleteAnime = 28,
    kSubBltComposite = 29,
    kSubBltColorKeyAlpha = 30,
};

// Passed to the animation's Start only when the script asks for a waited animation; a running-on
// animation gets zero for both.
constexpr uint32_t kSkipBitsWaited = 0x72;
constexpr uint32_t kKeyMaskWaited = 15;

// The number of arguments each sub-command pops.
constexpr std::array<int, 31> kArgumentCount = {
    5, 2, 1, 9, 9, 8, 7, 5, 9, 6,  // 0-9
    1, 1, 1, 2, 3, 2, 1, 2, 2, 2,  // 10-19
    5, 3, 5, 7, 4, 0, 2, 2, 1, 8,  // 20-29
    9,                             // 30
};

}  // namespace

// Each handler pops its arguments after the sub-command, in the order the script pushed them. For
// create that order is number, width, height, priority, kind.
void CFuncSprite::Execute(CScript&) {
    const int32_t sub = PopInt();
    if (sub < 0 || sub > kSubBltColorKeyAlpha) return;
    switch (sub) {
        case kSubCreate: {
            const int32_t number = PopInt();
            const int32_t width = PopInt();
            const int32_t height = PopInt();
            const int32_t priority = PopInt();
            const int32_t kind = PopInt();
            CreateSprite(number, width, height, priority, kind);
            break;
        }
        case kSubLoadPicture: {
            const CStringUTF8 name = PopText();
            const int32_t number = PopInt();
            LoadPicture(name, number);
            break;
        }
        case kSubBltCopy:
        case kSubBltColorKey:
        case kSubBltAlpha:
        case kSubFillRect:
        case kSubDarkenShift:
        case kSubBltOpacity:
        case kSubSetAlphaRect:
        case kSubBltComposite:
        case kSubBltColorKeyAlpha:
            PixelOperation(sub);
            break;
        case kSubClear:
        case kSubShow:
        case kSubHide:
        case kSubIsShown:
        case kSubSetPriority:
        case kSubMove:
        case kSubSetOpacity:
            SpriteState(sub);
            break;
        case kSubNewAnime:
        case kSubAddToAnime:
        case kSubStartAnime:
        case kSubDeleteAnime:
            Animation(sub);
            break;
        default:
            PendingStep(sub);
            break;
    }
}

// Lookup for callers that must report a missing sprite; PixelOperation's source lookup calls Find
// directly and stays silent.
CSpriteLayer* CFuncSprite::Sprite(int32_t number) {
    CSpriteLayer* sprite = screen_.SpriteLayers().Find(number);
    if (sprite == nullptr)
        ReportError(MakeFormattedString("%d番のスプライトレイヤーは登録されていません", number));
    return sprite;
}

void CFuncSprite::CreateSprite(int32_t number, int32_t width, int32_t height, int32_t priority,
                               int32_t kind) {
    // Kind 1 is a texture sprite with a texture of its own, any other kind a
    // sprite over a software layer; both at 0, 0 and not render targets.
    const int32_t layerKind = kind == 1 ? kLayerTexture : kLayerDIB;
    // CreatePart's layer is cast to a sprite and taken into a shared pointer, which is then moved
    // into the map under the script's number.
    std::shared_ptr<CSpriteLayer> sprite;
    {
        CLockGuard render(RenderLock);
        sprite.reset(
            static_cast<CSpriteLayer*>(CreatePart(0, 0, width, height, priority, layerKind, 0)));
    }
    if (!sprite) {
        ReportError(MakeFormattedString("%d番のスプライトレイヤー (%d x %d) を作成できませんでした",
                                        number, width, height));
        return;
    }
    // A number that is already registered is reported. Because the number is cast to unsigned for
    // the message, -1 shows as 4294967295.
    if (!screen_.SpriteLayers().Register(number, std::move(sprite)))
        ReportError(MakeFormattedString("既に%u番のスプライトレイヤーは登録されています。",
                                        static_cast<uint32_t>(number)));
}

// Nothing at all happens during scene skip, and that includes the four picture system values
// keeping their old contents.
void CFuncSprite::LoadPicture(const CStringUTF8& name, int32_t number) {
    if (doc_.IsSceneSkip()) return;
    CSpriteLayer* sprite = Sprite(number);
    if (sprite == nullptr) return;
    // Starts at zero, so a missing archive or a sprite without a layer still writes 0, 0, 0, 0 to
    // the picture system values.
    RECT rect{0, 0, 0, 0};
    CSpriteLayerFile* pictures = screen_.LayerFile();
    if (pictures == nullptr) {
        ReportError("The picture archive is not available");
    } else if (ILayer* layer = sprite->GetLayer()) {
        CLockGuard render(RenderLock);
        pictures->LoadSpriteLayerPicture(name, sprite, layer->GetKind(), 0, sprite->GetPriority(),
                                         &rect, -1, -1, 0);
    }
    SetSystemInt(store_, kSysPictureLeft, rect.left);
    SetSystemInt(store_, kSysPictureTop, rect.top);
    SetSystemInt(store_, kSysPictureRight, rect.right);
    SetSystemInt(store_, kSysPictureBottom, rect.bottom);
}

void CFuncSprite::PixelOperation(int32_t sub) {
    int32_t a[9] = {};
    // The count table sizes the pops. Every pixel sub-command pops at most 9, which fits a; a
    // plain copy pops x, y, w, h, destination, source x, source y, source number and one extra
    // value.
    for (int i = 0; i < kArgumentCount[static_cast<size_t>(sub)]; ++i) a[i] = PopInt();
    const int32_t x = a[0], y = a[1], w = a[2], h = a[3], number = a[4];
    // The single-layer operations (6, 7, 9) take no source.
    const bool sourced = sub != kSubFillRect && sub != kSubDarkenShift && sub != kSubSetAlphaRect;
    // Only the plain copy is dropped during scene skip; every other pixel operation still changes
    // the layer.
    if ((sub == kSubBltCopy) && doc_.IsSceneSkip()) return;

    CSpriteLayer* dest = Sprite(number);
    if (dest == nullptr) return;
    ILayer* source = nullptr;
    if (sourced) {
        source = screen_.SpriteLayers().Find(a[7]);
        // An unknown source passes no layer: nothing is drawn.
        if (source == nullptr) return;
    }
    // Named for the sourced operations. Fill reads a[5] as colour and a[6] as a flag, and the
    // alpha rectangle reads a[5] as its value.
    const int32_t sx = a[5], sy = a[6];
    {
        CLockGuard render(RenderLock);
        ILayer& d = *dest;
        switch (sub) {
            case kSubBltCopy:
                d.BltCopy(x, y, w, h, source, sx, sy, a[8]);
                break;
            case kSubBltColorKey:
                d.BltColorKey(x, y, w, h, source, sx, sy, static_cast<uint32_t>(a[8]));
                break;
            case kSubBltAlpha:
                d.BltAlpha(x, y, w, h, source, sx, sy);
                break;
            case kSubFillRect:
                // Clearing to transparent is how a script empties a layer it
                // keeps but no longer shows: rows cleared from edge to edge
                // of a main-memory layer give their memory back.
                if (a[5] == 0 && a[6] != 0 && dest->GetLayerKind() != kLayerTexture)
                    ClearLayerRect(dest->GetLayer(), x, y, w, h);
                else
                    d.FillRect(x, y, w, h, static_cast<uint32_t>(a[5]), a[6]);
                break;
            case kSubDarkenShift:
                d.DarkenShift(x, y, w, h);
                break;
            case kSubBltOpacity:
                // Only the low byte is passed, so an opacity of 300 arrives as 44.
                d.BltOpacity(x, y, w, h, source, sx, sy, a[8] & 0xFF, 0);
                break;
            case kSubSetAlphaRect:
                d.SetAlphaRect(x, y, w, h, static_cast<uint32_t>(a[5]));
                break;
            case kSubBltComposite:
                d.BltComposite(x, y, w, h, source, sx, sy);
                break;
            case kSubBltColorKeyAlpha:
                d.BltColorKeyAlpha(x, y, w, h, source, sx, sy, static_cast<uint32_t>(a[8]));
                break;
        }
    }
    // Only the base layer's changes are shown at once.
    if (number == 0) RedrawFrame();
}

void CFuncSprite::SpriteState(int32_t sub) {
    // The sprite number comes first. Priority and opacity then pop one value, a move pops x then
    // y, and the rest pop nothing more.
    const int32_t number = PopInt();
    int32_t a = 0, b = 0;
    if (sub == kSubSetPriority || sub == kSubSetOpacity) a = PopInt();
    if (sub == kSubMove) {
        a = PopInt();
        b = PopInt();
    }
    CSpriteLayer* sprite = Sprite(number);
    if (sprite == nullptr) {
        // A question still gets its answer: not shown.
        if (sub == kSubIsShown) PushInt(0);
        return;
    }
    switch (sub) {
        case kSubClear: {
            {
                CLockGuard render(RenderLock);
                const RECT r = sprite->GetRect();
                // Width and height are taken in 64 bits and clamped to 0 up to INT32_MAX, so a
                // rectangle whose right lies left of its left fills nothing. After the fill the
                // sprite is shown.
                const int64_t w = static_cast<int64_t>(r.right) - r.left;
                const int64_t h = static_cast<int64_t>(r.bottom) - r.top;
                static_cast<ILayer*>(sprite)->FillRect(
                    0, 0, static_cast<int32_t>(std::clamp<int64_t>(w, 0, INT32_MAX)),
                    static_cast<int32_t>(std::clamp<int64_t>(h, 0, INT32_MAX)), 0xFF000000u, 1);
            }
            sprite->Show();
            break;
        }
        case kSubShow:
            sprite->Show();
            break;
        case kSubHide:
            sprite->Hide();
            break;
        case kSubIsShown:
            PushInt(sprite->IsVisible() != 0 ? 1 : 0);
            break;
        case kSubSetPriority: {
            CLockGuard render(RenderLock);
            sprite->SetPriority(a);
            break;
        }
        case kSubMove: {
            CLockGuard render(RenderLock);
            const RECT old = sprite->GetRect();
            sprite->SetPosition(a, b);
            // Invalidating the union of the old and new rectangles repaints both the area the
            // sprite left and the area it now covers.
            sprite->Invalidate(1, UnionRects(old, sprite->GetRect()));
        }
            // Runs after the lock's scope has closed, so the redraw does not happen while
            // RenderLock is held.
            RedrawFrame();
            break;
        case kSubSetOpacity: {
            CLockGuard render(RenderLock);
            // Opacity is clamped to a byte: 300 becomes 255 and -5 becomes 0.
            sprite->SetAlpha(std::clamp(a, 0, 255));
        }
            RedrawFrame();
            break;
    }
}

void CFuncSprite::PendingStep(int32_t sub) {
    int32_t a[7] = {};
    // The scale step pops the most arguments, 7, which exactly fills a: sprite number, two centres
    // and four percentages.
    for (int i = 0; i < kArgumentCount[static_cast<size_t>(sub)]; ++i) a[i] = PopInt();
    CSpriteLayer* sprite = Sprite(a[0]);
    if (sprite == nullptr) return;
    // The worker reads the queue while an animation runs: RenderLock, then
    // the sprite's own lock.
    CLockGuard render(RenderLock);
    CLockGuard guard(sprite->GetSpriteLock());
    // Beginning a step only makes the record. An allocation failure is reported, and the later
    // setters then find no record and do nothing.
    if (sub == kSubBeginStep) {
        try {
            sprite->CreateMaskRecord();
        } catch (const std::bad_alloc&) {
            ReportError("アニメーション登録バッファの確保に失敗しました。");
        }
        return;
    }
    SPRITE_ANIME_STEP* step = sprite->GetMaskRecord();
    // Without a begun step there is nothing to set.
    if (step == nullptr) return;
    switch (sub) {
        case kSubCommitStep:
            // Fewer than one frame is raised to one, so 0 or -3 commits a one-frame step.
            step->frames = std::max(a[1], 1);
            sprite->CommitMaskRecord();
            break;
        case kSubStepVisible:
            step->flags |= kStepVisible;
            // Only exactly 1 means visible at the end; 2 counts as hidden.
            step->visibleAtEnd = a[1] == 1 ? 1 : 0;
            break;
        case kSubStepDelay:
            step->flags |= kStepDelay;
            step->delay = a[1];
            break;
        case kSubStepMove:
            step->flags |= kStepMove;
            step->moveStartX = a[1];
            step->moveStartY = a[2];
            step->moveEndX = a[3];
            step->moveEndY = a[4];
            break;
        case kSubStepFade:
            step->flags |= kStepFade;
            // Fade values are cut to a byte, so 256 becomes 0 and 300 becomes 44.
            step->fadeStart = static_cast<uint8_t>(a[1]);
            step->fadeEnd = static_cast<uint8_t>(a[2]);
            break;
        case kSubStepRotate:
            step->flags |= kStepRotate;
            step->rotateCenterX = static_cast<float>(a[1]);
            step->rotateCenterY = static_cast<float>(a[2]);
            step->rotateStart = a[3];
            step->rotateEnd = a[4];
            break;
        case kSubStepScale:
            step->flags |= kStepScale;
            step->scaleCenterX = static_cast<float>(a[1]);
            step->scaleCenterY = static_cast<float>(a[2]);
            // Scales are given in percent: 150 becomes 1.5 and 50 becomes 0.5.
            step->scaleStartX = static_cast<float>(a[3] / 100.0);
            step->scaleStartY = static_cast<float>(a[4] / 100.0);
            step->scaleEndX = static_cast<float>(a[5] / 100.0);
            step->scaleEndY = static_cast<float>(a[6] / 100.0);
            break;
        case kSubStepMask:
            step->flags |= kStepMask;
            step->maskFrame = a[1];
            step->maskVisibleAtEnd = a[2];
            step->maskDirection = a[3];
            break;
    }
}

void CFuncSprite::Animation(int32_t sub) {
    CSpriteLayerMap& map = screen_.SpriteLayers();
    if (sub == kSubNewAnime) {
        // A new animation pops nothing and pushes the number the map gives it.
        PushInt(map.CreateAnime(screen_.TaskList(), doc_.WaitDocument(), doc_.ViewInput()));
        return;
    }
    const int32_t number = PopInt();
    int32_t b = 0;
    // Delete pops only the animation number; add pops a sprite number, and start pops the wait
    // flag.
    if (sub != kSubDeleteAnime) b = PopInt();
    if (sub == kSubDeleteAnime) {
        // Deleting goes straight to the map, so an unknown number is not reported here.
        map.DeleteAnime(number);
        return;
    }
    CSpriteAnime* anime = map.FindAnime(number);
    if (anime == nullptr) {
        ReportError(MakeFormattedString("%d番のアニメーションは登録されていません", number));
        return;
    }
    if (sub == kSubAddToAnime) {
        CSpriteLayer* sprite = Sprite(b);
        if (sprite == nullptr) return;
        // The worker walks the sprite list while the animation runs.
        if (anime->IsRunning()) {
            ReportError(MakeFormattedString("%d番のアニメーションは実行中です", number));
            return;
        }
        anime->AddSprite(sprite);
        return;
    }
    // Start: waited for (1) or running on by itself; the result is not kept.
    const bool skippable = b != 0;
    // A wait flag of 0 passes 0 for the skip bits and the key mask; any other value passes the two
    // waited constants, and the flag itself is handed to Start as well.
    anime->Start(b, skippable ? kSkipBitsWaited : 0, skippable ? kKeyMaskWaited : 0);
}
