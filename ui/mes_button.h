// CMesButton: the button bar of the story screen and the base of the windows
// that show it (the message window and the choice window). Fourteen buttons
// stand with the text: save, quick save, load, quick load, auto mode, voice
// loop, skip read and unread, skip read, backlog, settings, back to title,
// exit, hide window and lock window. The bar draws them in their states,
// follows the pointer with a help balloon, runs what a button does, slides
// the row in and out, and carries the scene skip and the page-voice helpers.
//
// Shared parts: every window of the family uses one set of button sprites,
// one help balloon, one help font, the parts picture "message_p.akb" and one
// hot-spot list, loaded by the first LoadParts and freed by the last
// UnloadParts (a use count).
//
// Button states: 0 normal, 1 under the pointer, 2 on (a mode switched on, or
// pressed), 3 disabled. Ids: 0 to 13 the buttons, 512 the window area on no
// button, -1 nothing. Everything runs on the main thread; frames are drawn
// under RenderLock, the button images change without it.
#pragma once
#include <cstdint>

#include "core/hotspot.h"
#include "ui/mes_wnd.h"

class CFontDIB;
class CSprite;
class CSpriteAnime;
class CSpriteLayer;

class CMesButton : public IMesWnd {
public:
    enum BUTTON : int32_t {
        kButtonSave = 0,
        kButtonQuickSave = 1,
        kButtonLoad = 2,
        kButtonQuickLoad = 3,
        kButtonAuto = 4,
        kButtonVoiceLoop = 5,
        kButtonSkipAll = 6,
        kButtonSkipRead = 7,
        kButtonBacklog = 8,
        kButtonSettings = 9,
        kButtonTitle = 10,
        kButtonExit = 11,
        kButtonHide = 12,
        kButtonLock = 13,
        kButtonCount = 14,
    };
    enum STATE : int32_t { kStateNormal = 0, kStateHover = 1, kStateOn = 2, kStateDisabled = 3 };
    // The hot spot over the window but on no button, and what DoButton
    // leaves for a disabled button.
    static constexpr int32_t kWindowArea = 512;
    static constexpr int32_t kButtonDisabled = 100;
    // The window's height from its top, and the help balloon's size.
    static constexpr int32_t kWindowHeight = 320;
    static constexpr int32_t kBalloonWidth = 600, kBalloonHeight = 168;
    // The hide button's offset below the window top; the row the other
    // buttons stand in (the lock button's is 1011).
    static constexpr int32_t kHideButtonOffset = 34;
    static constexpr int32_t kButtonRowY = 1016, kLockRowY = 1011;
    // Depth of the button parts and of the balloon.
    static constexpr int32_t kButtonDepth = 42, kBalloonDepth = 44;
    // The kind of every part of the window family: texture sprites.
    static constexpr int32_t kPartKind = 2;
    // The slot the scene skip saves into and reads back: outside the save
    // slots (0 to 300), so no save of the player is touched; its files go
    // once they are read.
    static constexpr uint32_t kSceneSkipSlot = 999;

    CMesButton();
    // Drops this window's use of the shared parts.
    ~CMesButton() override;

    // Counts one more use; the first loads the shared parts. False when the
    // help font cannot be made.
    int32_t LoadParts() override;
    // Drops one use; the last frees the shared parts. A window that did not
    // load them drops nothing.
    void UnloadParts() override;
    // Byte flag 4007.
    bool IsSkipForced() override;
    // Forced, "/Config/AllSkip" on, or the message marked read.
    bool CanSkip(int32_t message) override;
    void UpdateVoiceFlag() override;
    void StopVoice() override;
    // True while voice channel 0 plays.
    bool ReplayVoice() override;

    // Keyboard focus over the bar: the new id (the pointer is warped to its
    // centre) or -1 for no move.
    virtual int32_t FocusHideButton(int32_t id);
    virtual int32_t FocusUp(int32_t id);
    virtual int32_t FocusPrev(int32_t id);
    virtual int32_t FocusNext(int32_t id);
    // The page-voice flag from the channel's reserved voice; plays that voice
    // unless Ctrl is down.
    virtual void PlayPageVoice(int32_t channel);
    // With force 0 and "/Config/Voice/CickEnd" off only the reservation of
    // voice channel 0 is dropped; otherwise the channel is muted, stopped
    // and its remembered name emptied.
    virtual void StopPageVoice(int32_t channel, int32_t force);

    // The state of a button now. `ignore` set leaves fast-forward and
    // skipping out of the disabling of buttons 0 to 3 (and 5, 8 to 13 for
    // skipping).
    int32_t GetButtonState(int32_t id, int32_t ignore);
    // Copies the state's image into the button's part; with redraw, a
    // visible part draws a frame (and state 1 shows the button's help).
    void DrawButton(int32_t id, int32_t state, int32_t redraw);
    void RefreshButtons(int32_t ignore);
    // Skip mode from "/Config/OneMes", every button redrawn, a frame.
    void UpdateSkipButtons(int32_t ignore);
    // The id under the pointer (-1 none, 512 the window area): a change
    // redraws the buttons left and entered; a move onto nothing or the
    // window area hides the help.
    int32_t TrackHover(int32_t previous, int32_t ignore);
    // Runs a button. The id becomes -2 when the page is to advance now, 100
    // when the button was disabled, and stays otherwise. A back-to-title
    // confirmation that ends the game's run ends this window too (result 1).
    void DoButton(int32_t& id, int32_t ignore);
    // The help balloon of a button, over it; -1, 512 and 100 hide it. Mode 1
    // draws a frame at once.
    void ShowButtonHelp(int32_t id, int32_t mode);
    // Refreshes the buttons and shows them: at once with no animation, else
    // by queuing a 12-frame slide up from below the screen (the caller starts
    // the animation). HideButtons is the reverse, without the refresh; with
    // an animation and the flag set while fast-forward is on it does nothing.
    void ShowButtons(CSpriteAnime* anime, int32_t flag);
    void HideButtons(CSpriteAnime* anime, int32_t flag);
    // Passes over an unread scene: saves the game into the scratch slot,
    // reads it back and restarts from it (throws document code 3). Returns,
    // with the page to be shown as usual, only when the scratch save could
    // not be written.
    void SceneSkip();

    // The shared parts for the windows built on the bar (null before the
    // first LoadParts).
    static CSpriteLayer* GetPartsPicture();
    static CSprite* GetButtonPart(int32_t id);
    static CSprite* GetBalloonPart();
    static HotSpotList& GetSharedHotSpots();
    static int32_t GetUseCount();

    // The last "/Config/AutoRead" the window acted on.
    uint8_t autoModeCopy = 0;

protected:
    // True when the fast-forward word is set and system flag 0x4000 is clear.
    bool IsFastForward();
    // Skip mode on and the current message may be skipped.
    bool IsSkipping();
    // Skip read off: the setting, the skip-mode flag and the skip in progress.
    void SkipReadOff();
    // The backlog holds an entry with text.
    bool HasBacklogText();
    // A sound effect on effect channel 2 (nothing without that channel).
    void PlayEffect(const char* name);
    // The design pixel under the pointer; false without a mouse.
    bool PointerInDesign(int32_t& x, int32_t& y);
    // Draws and presents one frame under RenderLock when the device is up.
    void DrawFrame();

private:
    // The press look: pressed, wait for release, normal.
    void PressLook(int32_t id);
    void WaitDecideRelease();
    // Fills the text layer's help strip with the text and returns its size.
    void DrawHelpText(const CStringUTF8& text, int32_t& width, int32_t& height);
    void BuildBalloon(int32_t id, int32_t width, int32_t height);
    void QueueSlide(CSpriteAnime* anime, bool in);
    // The focus `step` buttons along the row, or -1 past its ends.
    int32_t StepFocus(int32_t id, int32_t step);

    bool loaded_ = false;
    // A button whose action failed shows no help while the pointer stays on
    // it: its help reads as the action done (-1 none).
    int32_t helpWithheld_ = -1;
};
