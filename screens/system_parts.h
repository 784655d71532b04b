// ISystemParts: the base of the system screens (settings, sound settings,
// save, load, backlog). They share one set of picture layers and one font,
// made by the first screen that acquires them and kept for the whole run:
//
//   View Layer        texture sprite, design screen size, priority 111: the
//                     screen's background and controls
//   Mask Layer        its off-screen twin (a plain layer, not listed)
//   View Image Layer  texture sprite, priority 112: help line, page contents,
//                     scroll bar
//   Mask Image Layer  its off-screen twin
//   background copy   1920 x 1080 plain layer: the background picture, to
//                     restore regions before redrawing them
//   system font       30 x 30 cell, the face of the player's language
//
// The shared count: the acquisition that makes the parts leaves it at 2, and
// each further acquisition adds one; a release takes one away and the parts
// go only when it falls from 1 to 0. So the parts outlive every screen's own
// release while the program runs, and go when the screens are deleted.
//
// A visit of a screen: Open sets the off-screen flag and builds the picture
// in the Mask layers (DrawLayer / DrawImageLayer name the layers drawing goes
// to) and sets their visible flags (SetVisibleFlag(1)); Show calls FadeIn,
// which brings it on screen (cross-fading when a picture is still shown,
// else fading in), and the flag is cleared.
// On leaving, Hide calls FadeOut. A screen that hands over to another system
// screen sets the keep-view flag: its fade-out does nothing, and the next
// screen's fade-in cross-fades from the picture still on screen. A fade-out
// back to the game gives the memory of the five layers' pixels back to the
// system (they read as cleared, as when made): every visit draws its picture
// afresh, so between visits the parts cost no memory.
//
// Results: a system screen ends with the integer of the next screen of the
// chain: 0 settings, 1 sound settings, 2 save, 3 load, 4 backlog, 5 back to
// the title, 6 exit, 7 or -1 back to the game.
#pragma once
#include <cstdint>
#include <functional>

#include "core/string.h"
#include "ui/select.h"

class CFontDIB;
struct CONFIG_STATE;
class CSpriteAnime;
class CSpriteLayer;
class ILayer;

class ISystemParts : public ISelect {
public:
    // Screen numbers of the chain and the tab buttons that name them.
    enum : int32_t {
        kScreenSettings = 0,
        kScreenSound = 1,
        kScreenSave = 2,
        kScreenLoad = 3,
        kScreenBacklog = 4,
        kScreenTitle = 5,
        kScreenExit = 6,
        kScreenGame = 7,
    };
    // GetSwitchButtonState answers.
    enum : int32_t { kSwitchEnabled = 0, kSwitchCurrent = 2, kSwitchDisabled = 3 };
    static constexpr int32_t kFadeFrames = 12;
    static constexpr int32_t kFontSize = 30;
    static constexpr uint32_t kHelpTextColour = 0xFFFFFF;
    static constexpr int32_t kSoundChannel = 2;

    ISystemParts();
    // Releases this screen's hold on the shared parts.
    ~ISystemParts() override;

    // Takes a hold on the shared parts, making them on the first call. 1
    // when they exist afterwards; 0 when the font or a layer could not be
    // made (the parts made so far stay). Screens override it to call this
    // first and then make their own layers.
    virtual int32_t AcquireSharedParts();
    // Loads the screen's own pictures (its parts sheet, cover, background)
    // that are not loaded yet; each screen's Open calls it first. Loading
    // them at the first visit instead of with the parts keeps their decoding
    // out of start-up: the title and the story show none of them. A picture
    // that cannot be read is reported and tried again at the next visit.
    virtual void LoadPictures() {}
    // Lets the screen's own pictures go and gives the memory of its page
    // stores back; each screen's Close calls it once the screen is off (its
    // picture stays in the View layers for the next screen's cross-fade).
    // LoadPictures brings them back at the next visit, and the pages are
    // drawn afresh at every visit, so the screens hold nothing between
    // visits but their layers' bookkeeping.
    virtual void ReleasePictures() {}
    // Gives the hold back; the parts go when the last hold goes.
    virtual void ReleaseSharedParts();
    // Bring the picture on screen and take it off (see above). `anim` may be
    // null (a local animation is used); both return when the fade has run.
    // Decide, and unless the system flags forbid it the skip inputs, cut
    // the fade short.
    virtual void FadeIn(CSpriteAnime* anim);
    virtual void FadeOut(CSpriteAnime* anim);
    // Plays a sound effect file on effect channel 2 at the effect volume.
    virtual void PlaySystemSound(const CStringUTF8& name);

    // The state of the tab that opens screen `item` (a bare item or a whole
    // button id: only the low byte counts): kSwitchEnabled,
    // kSwitchCurrent (this screen) or kSwitchDisabled. Save needs the
    // running game's save bit (system flags bit 2) and no forced skip; load
    // a save to exist and no forced skip; the backlog the save bit and a
    // logged message; back to the title the save bit.
    int32_t GetSwitchButtonState(int32_t item);

    // Draws help lines and labels on a fixed grid of half-cells: a wide
    // character takes `size` pixels, any other size / 2; lines wrap at the
    // last whole half-cell of the box and at "\n"; the block of lines is
    // centred in the box's height (nothing is clipped). `colour` is
    // 0xRRGGBB; the glyph style is system value 29.
    void DrawSystemText(const CStringUTF8& text, ILayer* dest, uint32_t colour, int32_t size,
                        int32_t left, int32_t top, int32_t right, int32_t bottom);
    // The rows DrawSystemText's glyphs of that size reach below their line:
    // 0, or more for a face whose letters reach below its cell (g, j, p, q
    // and y of the stand-in for SimHei).
    int32_t SystemTextDepth(int32_t size);

    // The help line: the text drawn in white at size 25 into `work` (a
    // layer of at least 1176 x 42, its top 40 rows cleared first; an empty
    // text leaves the line empty) and copied to (178, 1011) of the layer
    // drawing goes to.
    void DrawHelpLine(CSpriteLayer* work, const CStringUTF8& text);
    // Builds the three states of a scroll thumb `height` rows tall, side by
    // side 40 wide, in `thumb` from the pieces of `parts`: state s's top cap
    // (20 rows) at (sheetX + 40 s, capY), its middle repeated from
    // (sheetX + 40 s, middleY) in slices of at most 74 rows, its end cap at
    // (sheetX + 40 s, endY).
    void BuildThumbPicture(CSpriteLayer* thumb, CSpriteLayer* parts, int32_t sheetX, int32_t capY,
                           int32_t middleY, int32_t endY, int32_t height);
    // The start of a settings page's visit: the mouse's clicks flushed,
    // running, plain leave, the screen's number in the chain, drawing off
    // screen, and the background picture loaded into the Mask Layer and
    // copied into the background copy.
    void BeginPageVisit(int32_t screen, const CStringUTF8& background);
    // Its end, once the page is drawn: the Mask layers shown, the fade in
    // (Show), drawing on screen again.
    void EndPageVisit();
    // Drags a page's scroll bar while the decide or pointer-held input stays
    // down, pumping frames and sleeping 1 ms a pass: with the pointer above
    // the thumb (rows from trackTop + scroll, thumbHeight tall) the scroll
    // goes up by `step`, below it down by `step`, on it by the pointer's
    // movement, within 0 to `maximum`; `scrolled` redraws after each change.
    // The Down and Up keys move the pointer 10 pixels every 50 ms meanwhile.
    void DragScrollBar(int32_t& scroll, int32_t maximum, int32_t trackTop, int32_t thumbHeight,
                       int32_t step, const std::function<void()>& scrolled);
    // The pointer in design pixels; false without a mouse.
    bool PointerInDesign(int32_t& x, int32_t& y);
    // A decide input is down; or that or the pointer-held input.
    bool DecideDown();
    bool DecideOrPointerDown();

    // The layers drawing goes to: the Mask layers while the off-screen
    // flag is set, else the View layers.
    CSpriteLayer* DrawLayer() const;
    CSpriteLayer* DrawImageLayer() const;

    // The shared parts; null while they do not exist.
    static CSpriteLayer* ViewLayer();
    static CSpriteLayer* MaskLayer();
    static CSpriteLayer* ViewImageLayer();
    static CSpriteLayer* MaskImageLayer();
    static CSpriteLayer* BackgroundCopy();
    static CFontDIB* SystemFont();
    static int32_t SharedCount();

    // 1 while the screen leaves for another system screen (its picture
    // stays for the next one's cross-fade), 0 when it leaves to the game.
    int32_t keepView = 0;
    // This visit's number in the chain (kScreenSettings ... kScreenBacklog).
    int32_t screenNumber = 0;
    // 1 while the screen builds its first picture in the Mask layers.
    int32_t offScreen = 0;
};
