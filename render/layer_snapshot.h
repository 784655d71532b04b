// The picture state of the document's base layer: the base picture and up
// to seven stamped pictures over it, from which the composed picture can be
// drawn again at any time.
#pragma once
#include <cstdint>

#include "core/string.h"
#include "render/rect.h"

class CSpriteLayer;
class ILayer;

struct LAYER_STAMP {
    int32_t used = 0;
    int32_t mode = 0;  // 0: keyed on pure green and blended; else blended
    int32_t x = 0;
    int32_t y = 0;
    CStringUTF8 name;
};

struct LAYER_SNAPSHOT {
    static constexpr int kStamps = 7;
    CStringUTF8 pictureName;
    LAYER_STAMP stamps[kStamps];
    bool layerTwoCached = false;
    CSpriteLayer* layerTwo = nullptr;
};

// The process's one snapshot.
LAYER_SNAPSHOT& GetLayerSnapshot();

// Once: keeps sprite layer 2 of the document's map.
void CacheLayerTwo();
// Loads the picture from the document's layer archive into the sprite's
// layer (mode 2, at 0, 0). False without a sprite, an archive or the picture.
bool LoadPictureByName(RECT* rectOut, const CStringUTF8& name, CSpriteLayer* sprite);
// LoadPictureByName in another loading mode (0: rectOut receives the
// stored rectangle).
bool LoadPictureInMode(RECT* rectOut, const CStringUTF8& name, CSpriteLayer* sprite, int32_t mode);
// Sprite layer 0 while the fade sprite is shown, else layer 6.
CSpriteLayer* GetSnapshotTarget();
// Draws the window (ox, oy, w, h) of the composed picture into the target at
// (x, y): the base picture of layer 1, then each stamp in use, loaded into
// layer 2 and clipped to the window.
void RedrawLayerSnapshots(ILayer* target, int32_t x, int32_t y, int32_t w, int32_t h, int32_t ox,
                          int32_t oy);
// The whole composed picture into GetSnapshotTarget().
void ClipScreenFull();
// Draws the picture on layer 1 as the new base, opaque, and forgets the
// stamps' pictures.
void SetBaseLayerPicture(const CStringUTF8& name);
// Mode 1 registers the picture as stamp 0, in use; other modes make it the
// base picture's name.
void RestoreLayerNames(const CStringUTF8& name, int32_t mode, int32_t index);
// Every stamp unused and without a picture.
void ClearLayerSnapshots();
