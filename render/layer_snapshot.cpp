/*
 * Keeps the process's one snapshot of the base picture and its stamps, and rebuilds the composed
 * picture from it on demand. SetBaseLayerPicture and RestoreLayerNames record names, and
 * ClearLayerSnapshots forgets the stamps. RedrawLayerSnapshots copies the base from sprite layer
 * 1, then reloads each stamp in use into sprite layer 2 and blends it. Layer 2's pixels are
 * therefore overwritten on every redraw. Sprite layers are looked up through the document on each
 * call; the lookup gives null when there is no document, and callers then skip their work.
 */
#include "render/layer_snapshot.h"

#include <algorithm>

#include "render/anime_manager.h"
#include "render/layer_file.h"
#include "render/sprite_layer.h"
#include "render/user_anime.h"

namespace {

// The key colour that mode-0 stamps drop before blending: the pure green named in LAYER_STAMP.
constexpr uint32_t kStampKey = 0x00FF00;

// Null both when there is no document and when it has no sprite layer of that number, so callers
// test only the result.
CSpriteLayer* MapLayer(int32_t number) {
    IAnimeDocument* document = GetAnimeDocument();
    return document != nullptr ? document->FindSpriteLayer(number) : nullptr;
}

}  // namespace

// A function-local static, built on the first call, so it exists before any caller uses it
// whatever the order of static initialisation.
LAYER_SNAPSHOT& GetLayerSnapshot() {
    static LAYER_SNAPSHOT snapshot;
    return snapshot;
}

// Loads at (-1, -1), which the loader takes as the corner 0, 0, into the sprite's own layer kind
// with render target 0. Only a null layer counts as false, so a picture cut short still counts as
// loaded.
bool LoadPictureInMode(RECT* rectOut, const CStringUTF8& name, CSpriteLayer* sprite, int32_t mode) {
    if (sprite == nullptr) return false;
    IAnimeDocument* document = GetAnimeDocument();
    CLayerFile* archive = document != nullptr ? document->GetLayerArchive() : nullptr;
    if (archive == nullptr) return false;
    return archive->LoadPicture(name, sprite, sprite->GetLayerKind(), 0, rectOut, -1, -1, mode) !=
           nullptr;
}

// The cached flag, not the pointer, marks the lookup as done, so a missing layer 2 stays null
// without being looked up again.
void CacheLayerTwo() {
    LAYER_SNAPSHOT& snapshot = GetLayerSnapshot();
    if (snapshot.layerTwoCached) return;
    snapshot.layerTwo = MapLayer(2);
    snapshot.layerTwoCached = true;
}

bool LoadPictureByName(RECT* rectOut, const CStringUTF8& name, CSpriteLayer* sprite) {
    return LoadPictureInMode(rectOut, name, sprite, 2);
}

// While the fade sprite is visible, the composed picture goes to layer 0 instead of layer 6.
CSpriteLayer* GetSnapshotTarget() {
    IAnimeDocument* document = GetAnimeDocument();
    const bool fadeShown = document != nullptr && document->IsFadeSpriteVisible();
    return MapLayer(fadeShown ? 0 : 6);
}

void RedrawLayerSnapshots(ILayer* target, int32_t x, int32_t y, int32_t w, int32_t h, int32_t ox,
                          int32_t oy) {
    if (target == nullptr) return;
    if (CSpriteLayer* base = MapLayer(1)) target->BltCopy(x, y, w, h, base, ox, oy, 1);
    CSpriteLayer* work = MapLayer(2);
    if (work == nullptr) return;
    // Stamps are drawn in array order, so where they overlap a later stamp lands over an earlier
    // one.
    for (const LAYER_STAMP& stamp : GetLayerSnapshot().stamps) {
        if (!stamp.used) continue;
        RECT stored{};
        // Mode 0 fills stored with the picture's stored rectangle; a stamp whose picture fails to
        // load is skipped and the redraw goes on.
        if (!LoadPictureInMode(&stored, stamp.name, work, 0)) continue;
        // The picture lies at 0, 0 of the work layer, its stored rectangle
        // at that rectangle's place; in the composed picture the rectangle
        // is moved by the stamp's position.
        const int64_t left = int64_t{stamp.x} + stored.left;
        const int64_t top = int64_t{stamp.y} + stored.top;
        const int64_t right = left + (stored.right - stored.left);
        const int64_t bottom = top + (stored.bottom - stored.top);
        // Clips to the window in composed coordinates, in 64 bits so that offsets near the int32
        // limits cannot overflow. Example: stamp at (100, 50), stored (10, 20)-(60, 70), window ox
        // 0, oy 0, w 120, h 100: left 110, top 70, right 160, bottom 120, clipped to (110,
        // 70)-(120, 100), a 10 x 30 piece.
        const int64_t cl = std::max<int64_t>(left, ox);
        const int64_t ct = std::max<int64_t>(top, oy);
        const int64_t cr = std::min<int64_t>(right, int64_t{ox} + w);
        const int64_t cb = std::min<int64_t>(bottom, int64_t{oy} + h);
        if (cl >= cr || ct >= cb) continue;
        // The destination is the target corner plus the clip's offset within the window; the
        // source is the stored corner plus what the clip cut from the stamp's left and top. In the
        // example with x = y = 0: dx 110, dy 70, sx 10, sy 20.
        const auto dx = static_cast<int32_t>(x + (cl - ox));
        const auto dy = static_cast<int32_t>(y + (ct - oy));
        const auto cw = static_cast<int32_t>(cr - cl);
        const auto ch = static_cast<int32_t>(cb - ct);
        const auto sx = static_cast<int32_t>(stored.left + (cl - left));
        const auto sy = static_cast<int32_t>(stored.top + (ct - top));
        if (stamp.mode == 0) {
            target->BltColorKeyAlpha(dx, dy, cw, ch, work, sx, sy, kStampKey);
        } else {
            target->BltAlpha(dx, dy, cw, ch, work, sx, sy);
        }
    }
}

// The window and the destination both start at 0, 0, so the composed picture lands unshifted.
void ClipScreenFull() {
    RedrawLayerSnapshots(GetSnapshotTarget(), 0, 0, kAnimeScreenWidth, kAnimeScreenHeight, 0, 0);
}

// The name is recorded only when layer 1 exists, but the stamps' names are cleared either way. The
// load's result is not checked, so a picture that cannot be read still becomes the recorded name.
void SetBaseLayerPicture(const CStringUTF8& name) {
    LAYER_SNAPSHOT& snapshot = GetLayerSnapshot();
    CSpriteLayer* base = MapLayer(1);
    if (base != nullptr) {
        snapshot.pictureName = name;
        LoadPictureByName(nullptr, name, base);
        base->SetAlphaRect(0, 0, kAnimeScreenWidth, kAnimeScreenHeight, 255);
    }
    for (LAYER_STAMP& stamp : snapshot.stamps) stamp.name = "";
}

// The third argument is ignored: mode 1 always writes stamp 0 and keeps its mode and position.
// Nothing is drawn here.
void RestoreLayerNames(const CStringUTF8& name, int32_t mode, int32_t) {
    LAYER_SNAPSHOT& snapshot = GetLayerSnapshot();
    if (mode == 1) {
        snapshot.stamps[0].used = 1;
        snapshot.stamps[0].name = name;
    } else {
        snapshot.pictureName = name;
    }
}

// Only used and name are reset; positions, modes and pictureName stay as they were.
void ClearLayerSnapshots() {
    for (LAYER_STAMP& stamp : GetLayerSnapshot().stamps) {
        stamp.used = 0;
        stamp.name = "";
    }
}
