// Making the sprites that screens and the document use as parts.
#pragma once
#include <cstdint>

class CSprite;
class ILayer;

// A new, uncreated sprite for a layer kind: kinds 0 and 1 give a sprite layer
// of that kind with no layer yet, kind 2 a texture sprite; null for any other
// kind or when memory runs out. Owned by the caller.
CSprite* CreateSpriteLayer(int32_t kind);

// A part of width × height at (x, y): kinds 0 and 1 are sprite layers with a
// layer of that kind, kind 2 a texture sprite with a texture of its own
// (render target as asked). A priority of -1 keeps the part out of the
// display list. Null for other kinds and when nothing could be made. Owned
// by the caller (Release, then delete).
CSprite* CreatePart(int32_t x, int32_t y, int32_t width, int32_t height, int32_t priority,
                    int32_t kind, int32_t renderTarget);

// Takes a part made by CreatePart out of the display list, deletes it and
// sets the pointer to null; nothing for null.
void FreePart(CSprite*& part);

// Clears a part's pixels (transparent black, as when it was made) and gives
// their memory back to the system until the part is drawn on again. For a
// kept part whose picture is drawn afresh at each use; the part stays as it
// is otherwise. Nothing for null or a part without pixels.
void ReleasePartPixels(CSprite* part);
// The same for rows top to bottom - 1 of the part's picture (row 0 at the
// top), for a kept picture of which only some rows are read.
void ReleasePartRows(CSprite* part, int32_t top, int32_t bottom);
// The same for a layer of main-memory pixels that no sprite holds.
void ReleaseLayerRows(ILayer* layer, int32_t top, int32_t bottom);
// Clears a rectangle of a layer of main-memory pixels to transparent black,
// as ILayer::ClearRect does, and marks the layer changed. The rows it covers
// from edge to edge are given back as ReleaseLayerRows gives them: a layer
// that is kept but emptied costs no memory until it is drawn on again.
void ClearLayerRect(ILayer* layer, int32_t x, int32_t y, int32_t w, int32_t h);
