/*
 * Keeps the display list behind the manager's lock and runs the software draw pass, plus
 * process-wide pointers to the installed manager and device. UpdateDisplayList is the list's only
 * writer, and each change re-sorts it by priority. DrawAll and DrawSoftwareSprites walk the list
 * in that order, and ComposeSoftwareSprite draws each sprite under its own lock. The free
 * functions load the installed pointers on every call, so they return or do nothing while no
 * device is installed.
 */
#include "render/sprite_manager.h"

#include <algorithm>
#include <atomic>

#include "core/task.h"
#include "render/layer.h"
#include "render/layer_file.h"
#include "render/sprite.h"

namespace {
// Atomic, so a store from SetDisplayDevice is seen whole by whichever thread loads it next.
std::atomic<CSpriteManager*> g_manager{nullptr};
std::atomic<IFrameTarget*> g_device{nullptr};

// Zeroes all 16 entries, then sets indices 0, 5, 10 and 15, the diagonal of a 4x4 matrix in row-
// or column-major order.
void SetIdentity(float* m) {
    std::fill(m, m + 16, 0.0f);
    m[0] = m[5] = m[10] = m[15] = 1.0f;
}
}  // namespace

CSpriteManager::CSpriteManager() {
    SetIdentity(transform_);
}

CSpriteManager::~CSpriteManager() = default;

void CSpriteManager::PrepareFrame() {
    SetIdentity(transform_);
}

void CSpriteManager::UpdateDisplayList(int32_t op, CSprite* sprite) {
    // The bare re-sort takes the lock too: a priority setter on one thread
    // must not reorder the list under the draw pass of another.
    CLockGuard guard(lock_);
    // Whatever changed in the list, the next frame is composed whole.
    MarkUndeclaredChange();
    switch (op) {
        case 0:
            // A null or already listed sprite returns here, after the change was marked, so no
            // sprite is ever listed twice.
            if (sprite == nullptr || std::find(list_.begin(), list_.end(), sprite) != list_.end())
                return;
            list_.push_back(sprite);
            SortDisplayList();
            break;
        case 1: {
            auto it = std::find(list_.begin(), list_.end(), sprite);
            if (it == list_.end()) return;
            list_.erase(it);
            SortDisplayList();
            break;
        }
        case 2:
            SortDisplayList();
            break;
        default:
            break;
    }
}

void CSpriteManager::SortDisplayList() {
    // Stable, so A(5) then B(5) draw A before B, and a later C(3) draws before both.
    std::stable_sort(list_.begin(), list_.end(),
                     [](CSprite* a, CSprite* b) { return a->GetPriority() < b->GetPriority(); });
}

void CSpriteManager::DrawAll(ILayer* screenLayer) {
    CLockGuard guard(lock_);
    DrawSoftwareSprites(screenLayer);
}

void CSpriteManager::DrawSoftwareSprites(ILayer* screenLayer) {
    if (screenLayer == nullptr) return;
    // The clip is the whole layer, so any of its pixels may be drawn.
    DrawSoftwareSprites(screenLayer, RECT{0, 0, screenLayer->GetWidth(), screenLayer->GetHeight()});
}

void CSpriteManager::DrawSoftwareSprites(ILayer* screenLayer, const RECT& clip) {
    if (screenLayer == nullptr) return;
    CLockGuard guard(lock_);
    for (CSprite* sprite : list_)
        if (IsSoftwareSprite(sprite)) ComposeSoftwareSprite(sprite, screenLayer, clip);
}

std::vector<CSprite*> CSpriteManager::GetDisplayList() {
    CLockGuard guard(lock_);
    // The copy is made under the lock, so the caller can walk it while the list changes.
    return list_;
}

void SetDisplayDevice(CSpriteManager* manager, IFrameTarget* device,
                      ITextureLayerFactory* textures) {
    SetTextureLayerFactory(textures);
    g_manager.store(manager);
    g_device.store(device);
}

CSpriteManager* GetSpriteManager() {
    return g_manager.load();
}

IFrameTarget* GetDisplayDevice() {
    return g_device.load();
}

bool IsSoftwareSprite(CSprite* sprite) {
    // A sprite whose pixels live in a texture draws in the batches.
    auto* layer = dynamic_cast<ILayer*>(sprite);
    // A sprite that is not a layer at all counts as software; only the texture kind is left to the
    // batches.
    return layer == nullptr || layer->GetKind() != kLayerTexture;
}

void ComposeSoftwareSprite(CSprite* sprite, ILayer* target, const RECT& clip) {
    if (sprite->IsVisible() == 0) return;
    CLockGuard spriteGuard(sprite->GetSpriteLock());
    sprite->DrawToLayer(target, clip);
    // Invalidate with flag 1 over the sprite's own rectangle is what marks it drawn after
    // composing.
    sprite->Invalidate(1, sprite->GetRect());
}

void UpdateDisplayList(int32_t op, CSprite* sprite) {
    if (CSpriteManager* manager = g_manager.load()) manager->UpdateDisplayList(op, sprite);
}

void RedrawFrame() {
    IFrameTarget* device = g_device.load();
    // Checked before RenderLock is taken, so without a device or drawing objects no lock is waited
    // for.
    if (device == nullptr || !device->HasDrawingObjects()) return;
    CLockGuard render(RenderLock);
    if (device->IsReadyToDraw()) device->DrawFrame();
}
