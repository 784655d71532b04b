// The display list: every sprite that can be seen, sorted by priority, and
// the draw pass that composes them into a frame.
#pragma once
#include <cstdint>
#include <vector>

#include "core/file.h"
#include "render/rect.h"

class CSprite;
class ILayer;
class IFrameTarget;
class ITextureLayerFactory;

class CSpriteManager {
public:
    CSpriteManager();
    virtual ~CSpriteManager();
    CSpriteManager(const CSpriteManager&) = delete;
    CSpriteManager& operator=(const CSpriteManager&) = delete;

    // Prepares the next frame: the transform handed to the sprite batch
    // becomes the identity.
    virtual void PrepareFrame();

    // The list's only writer: 0 adds the sprite unless it is listed, 1 takes
    // out its first occurrence, 2 re-sorts; any other op does nothing.
    void UpdateDisplayList(int32_t op, CSprite* sprite);
    // Stable sort ascending by priority; equal priorities keep the order in
    // which they were added.
    void SortDisplayList();

    // The software pass alone, under the manager's lock: the software
    // sprites of the list composed into the layer. The device's frame
    // routine runs the whole pass (DrawDisplayList), which begins with it.
    void DrawAll(ILayer* screenLayer);
    // Every visible sprite whose pixels live in main memory (layer kind
    // other than 2) composes itself into the layer in list order; with clip
    // only the layer's pixels inside it.
    void DrawSoftwareSprites(ILayer* screenLayer);
    void DrawSoftwareSprites(ILayer* screenLayer, const RECT& clip);

    // A copy of the list, in drawing order.
    std::vector<CSprite*> GetDisplayList();
    // The manager's lock (list and draw pass). Lock order: RenderLock, the
    // device's lock, this lock, a sprite's lock.
    CCriticalSection& GetLock() { return lock_; }
    const float* GetTransform() const { return transform_; }

private:
    std::vector<CSprite*> list_;
    CCriticalSection lock_;
    float transform_[16];
};

// The device as the sprites and the picture loader see it. The Direct3D
// class installs its sprite manager and itself (as the frame target and the
// maker of texture layers) once they exist and clears them (all null) before
// they go.
void SetDisplayDevice(CSpriteManager* manager, IFrameTarget* device,
                      ITextureLayerFactory* textures = nullptr);
CSpriteManager* GetSpriteManager();
IFrameTarget* GetDisplayDevice();

// Whether the sprite's pixels live in main memory: it composes itself into a
// layer (DrawToLayer) instead of drawing through the sprite batch.
bool IsSoftwareSprite(CSprite* sprite);
// Composes one such sprite into the layer inside clip when it is visible,
// under its own lock, and marks it drawn.
void ComposeSoftwareSprite(CSprite* sprite, ILayer* target, const RECT& clip);

// UpdateDisplayList on the installed manager; nothing without one.
void UpdateDisplayList(int32_t op, CSprite* sprite);

// Draws and presents one frame when the device exists and is ready to draw,
// under RenderLock. Never call it holding a sprite's lock or the manager's.
void RedrawFrame();
