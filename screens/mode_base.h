// CModeBase: the base of the five extra screens (gallery, scene replay,
// music room, endings, extra scenes). They share four screen-sized layers
// and the parts picture "mode_p.akb", which live from CreateModeLayers to
// ReleaseModeLayers:
//   view layer (priority 3)        the visible background and thumbnails
//   view image layer (priority 4)  the visible buttons and frames over it
//   mask layer, mask image layer   hidden twins the next screen is built in
// While a screen builds its first picture (first drawing), it draws into the
// mask layers; its Show then fades the view layers in from nothing or, when
// another extra screen is still shown, cross-fades to the new picture, and
// the mask layers give their memory back until the next first drawing.
//
// Button ids: group 0 the screen's items, 1 the page arrows or player
// buttons, 2 the music room's slider, 0xE00 + t the three screen tabs (0
// gallery, 1 scene replay, 2 music room), 0xF00 the back button. Each
// button has four looks: 0 normal, 1 pointed at, 2 pressed, 3 disabled.
//
// A screen ends with 0 to 4, the extra screen to open next, or -1 to leave.
#pragma once
#include <cstdint>

#include "script/lib/library_services.h"
#include "ui/select.h"

class CSprite;
class CSpriteAnime;
class CSpriteLayer;

class CModeBase : public ISelect {
public:
    enum : int32_t {
        kTabId = 0xE00,
        kBackId = 0xF00,
        kLookNormal = 0,
        kLookPointed = 1,
        kLookPressed = 2,
        kLookDisabled = 3,
    };
    // The shared tab and back-button places of the gallery, scene replay and
    // music room.
    static constexpr int32_t kTabX = 28, kTabY = 252, kTabStep = 197, kTabW = 284, kTabH = 181;
    static constexpr int32_t kBackX = 27, kBackY = 910, kBackW = 284, kBackH = 112;

    // Makes the shared layers and opens "mode_p.akb"; false when one cannot
    // be made (those made stay until ReleaseModeLayers).
    static bool CreateModeLayers();
    static void ReleaseModeLayers();
    static bool HasModeLayers();
    // The hidden twins: 0 the mask layer, 1 the mask image layer (null
    // without them). Once a screen's picture is shown they hold no memory.
    static const CSpriteLayer* Mask(int32_t which);

    // The transitions of the shared layers, waited for; anim may be null.
    virtual void FadeIn(CSpriteAnime* anim);
    virtual void FadeOut(CSpriteAnime* anim);

protected:
    // The layers a screen draws into now: the mask twins while first drawing.
    CSpriteLayer* Picture();
    CSpriteLayer* Image();
    static CSpriteLayer* Parts();
    static CSpriteLayer* MaskLayer();

    // The common start of Open: arrow cursor, result -1, nothing pointed at,
    // running, first drawing, the mask image layer cleared, wheel at 0.
    void BeginOpen();
    // Show with a fresh animation, then first drawing ends.
    void EndOpen();
    // The pointer's button is remembered and drawn pointed at; the one it
    // left, normal.
    void TrackPointer();
    // Button looks; every screen draws its own.
    virtual void DrawButton(int32_t id, int32_t look, bool redraw) = 0;
    // Draws the frame at once (under RenderLock, when the device is ready).
    void Redraw();
    // "kuro.akb" into document object 0, which lies under the extra screens.
    void BlackenBase();
    // BlackenBase, so the game under the extra screens is black when they
    // fade out, then the fade-out.
    void HideToBlack();
    // Copies a region of the parts picture (copy mode 1) onto the image layer.
    void DrawPart(int32_t x, int32_t y, int32_t w, int32_t h, int32_t sx, int32_t sy);
    // Tab t and the back button at their shared places.
    void DrawTab(int32_t tab, int32_t look);
    void DrawBack(int32_t look);
    // The pointer onto a button's centre, then the hover test.
    void WarpTo(int32_t id);
    // Decide feedback: the sound and the pressed look, drawn at once.
    void Press(int32_t id);
    // Press, then the wait for the release of every decide input.
    void PressAndWait(int32_t id);
    // Ends the run with the value, fading the view to black first when asked.
    void Finish(int32_t value, bool hide);
    static CSpriteLayer* AsLayer(CSprite* sprite);
    // The three tabs and the back button of the shared places.
    void AddTabSpots();
    void AddSpot(int32_t id, int32_t left, int32_t top, int32_t right, int32_t bottom);

    int32_t pointed_ = -1;
    int32_t firstDrawing_ = 0;
};

// The long-lived base instance that function 22 of the extended library uses
// for the shared layers, and the runs of the five screens.
class CExtraModes : public IScriptExtraModes {
public:
    bool CreateModeLayers() override { return CModeBase::CreateModeLayers(); }
    void ReleaseModeLayers() override { CModeBase::ReleaseModeLayers(); }
    bool RunMode(int32_t n, SCRIPT_VALUE& result) override;
    void FadeOut() override;
};
