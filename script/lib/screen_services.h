// What the sprite, screen, shake, font and mouse libraries ask of the game
// document: its numbered sprites and animations, the picture reader, the
// fonts, the fade sprite, the mouse and the place of the virtual screen in
// the window. The document hands the libraries one of these when it
// registers them; what it does not have yet it answers with null, and the
// libraries then report that the object is not available.
#pragma once
#include <cstdint>

class CAppTask;
class CFontDIB;
class CSpriteLayerFile;
class CSpriteLayer;
class CSpriteLayerMap;

// The view object's mouse as the mouse library drives it. Positions are in
// window coordinates.
class IScriptMouse {
public:
    virtual ~IScriptMouse() = default;
    virtual void ShowCursor() = 0;
    virtual void HideCursor() = 0;
    virtual void GetCursorPos(int32_t& x, int32_t& y) = 0;
    virtual void SetCursorPos(int32_t x, int32_t y) = 0;
    virtual int32_t GetWheel() = 0;
    virtual void SetWheel(int32_t value) = 0;
};

// Where the virtual screen lies in the window: the picture's top-left corner
// and the factors that turn window distances into virtual-screen distances.
struct SCREEN_PLACEMENT {
    int32_t left = 0;
    int32_t top = 0;
    float scaleX = 1.0f;
    float scaleY = 1.0f;
};

class IScriptScreen {
public:
    virtual ~IScriptScreen() = default;
    virtual CSpriteLayerMap& SpriteLayers() = 0;
    // The layer-picture reader; null when there is none.
    virtual CSpriteLayerFile* LayerFile() = 0;
    // The task list the animations run on; null runs every animation to its
    // end at once.
    virtual CAppTask* TaskList() = 0;
    // Font 0 to 4 (first to fifth); null when it does not exist.
    virtual CFontDIB* Font(int32_t index) = 0;
    // The full-screen fade sprite; null when there is none.
    virtual CSpriteLayer* FadeSprite() = 0;
    virtual IScriptMouse* Mouse() = 0;
    virtual SCREEN_PLACEMENT ScreenPlacement() = 0;
};
