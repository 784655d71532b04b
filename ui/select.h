// ISelect: the base of every screen, dialog and UI part. It gives them one
// modal-run protocol and one main loop, and the services screens use instead
// of reaching into the document, the script engine or the renderer.
//
// Modal run: Run puts the screen on the screen manager's active list, runs
// MainLoop until a handler clears the running flag (or the window is gone),
// closes the screen and hands back its result. A document code (back to the
// title, a load, the end of the program) thrown inside closes the screen,
// takes it off the active list and is thrown on, so nested screens unwind
// innermost first. While it runs the screen owns the input (COverScreen):
// an animation already running below it takes no skip from the clicks and
// keys that work the screen.
//
// Main loop: each pass calls Update, then OnSkip while Ctrl is held and
// OnShiftHeld while Shift is held, then exactly one input handler, the first
// whose input is down in this order:
//   Return / keypad Enter  OnDecideKey      Esc / keypad 0      OnCancelKey
//   Delete                 OnDeleteKey      Backspace           OnBacklogKey
//   Space OnSpaceKey, Tab OnTabKey, Home OnHomeKey, End OnEndKey,
//   Page Up OnPageUpKey, Page Down OnPageDownKey,
//   Up OnUpKey, Down OnDownKey, Left OnLeftKey, Right OnRightKey,
//   left click or tap OnClick, right click or hold OnRightClick,
//   middle button OnMiddleClick,
//   V: OnCtrlVKey with Ctrl, else nothing (and the tests end there),
//   the wheel OnWheel, a touch drag OnPointerInput.
// So the keyboard comes before the mouse and deciding before cancelling. A
// pass with nothing down waits idle for the window system (not while the
// system flags say a movie plays): it goes on at once on input, a posted
// message or a frame to show, and at the latest after IdleWait
// milliseconds. Every pass ends with PumpFrame: one pass of the message
// pump, a yield, the pending system requests (which may run other screens).
//
// Arrow keys repeat through WaitInputRepeat: a held key runs its handler
// once per pass and each pass waits up to the repeat delay (300 ms) for the
// key to be let go. Times come from the engine clock (plat::TimeGetTime).
//
// Positions: the cursor position is kept in design pixels of the 1920 x 1080
// screen; the mouse object works in window pixels; the hot-spot viewport
// (the drawing device's presentation offset and scale) maps between them.
//
// Everything runs on the main thread.
#pragma once
#include <cstdint>
#include <vector>

#include "core/hotspot.h"
#include "core/string.h"
#include "script/value.h"

class CScreenManager;
class CScriptDocument;
class CScriptManager;
class CSprite;
class CSpriteLayer;
class CSpriteLayerFile;
class CVelmorDoc;
class CViewObject;
class ILayer;
struct FLAG_OBJECT;
struct RECT;

class ISelect {
public:
    // The design screen the cursor stays on.
    static constexpr int32_t kDesignWidth = 1920;
    static constexpr int32_t kDesignHeight = 1080;

    // Needs the document (made when absent) with its script manager and
    // variable store, the view object and the screen manager.
    ISelect();
    virtual ~ISelect();
    ISelect(const ISelect&) = delete;
    ISelect& operator=(const ISelect&) = delete;

    virtual SCRIPT_VALUE& Run(SCRIPT_VALUE& out);
    // The same run for a screen that stays off the active list: the main
    // loop, Close and the result; a document code closes it and is thrown on.
    SCRIPT_VALUE& RunUnlisted(SCRIPT_VALUE& out);
    virtual void Show() {}
    virtual void Hide() {}
    virtual int32_t GetState() { return 0; }
    virtual void Reset(int32_t value) { (void)value; }
    // Takes the screen off the active list; screens release or hide their
    // parts here and call the base.
    virtual void Close();
    // Called once when the main loop starts, and at the start of every pass.
    virtual void Open() {}
    virtual void Update() {}

    // The input handlers (see the order above).
    virtual void OnDecideKey() { OnDecide(); }
    virtual void OnCancelKey() { OnCancel(); }
    virtual void OnDeleteKey() { OnCancel(); }
    virtual void OnShiftHeld() {}
    virtual void OnSkip() {}
    virtual void OnBacklogKey() {}
    virtual void OnSpaceKey() {}
    virtual void OnTabKey() {}
    virtual void OnHomeKey() {}
    virtual void OnEndKey() {}
    virtual void OnPageUpKey() {}
    virtual void OnPageDownKey() {}
    // Not called by the base loop; the message window's own loop calls them.
    virtual void OnAutoKey() {}
    virtual void OnQuickSaveKey() {}
    virtual void OnQuickLoadKey() {}
    virtual void OnConfigKey() {}
    virtual void OnUpKey() { WaitInputRepeat(kKeyUp); }
    virtual void OnDownKey() { WaitInputRepeat(kKeyDown); }
    virtual void OnLeftKey() { WaitInputRepeat(kKeyLeft); }
    virtual void OnRightKey() { WaitInputRepeat(kKeyRight); }
    virtual void OnClick() { OnDecide(); }
    virtual void OnRightClick() { OnCancel(); }
    virtual void OnMiddleClick() {}
    virtual void OnPointerInput() {}
    // Moves the cursor position by (dx, dy), kept on the design screen, and
    // the mouse pointer there.
    virtual void MoveCursor(int32_t dx, int32_t dy);
    virtual void OnCtrlVKey() {}
    // The base clears the wheel counter.
    virtual void OnWheel(int32_t wheel);

    virtual void MainLoop();
    // The longest idle wait of a main-loop pass, in milliseconds: one frame
    // (kIdleFrame) unless the screen has something due sooner by the clock.
    virtual uint32_t IdleWait() { return kIdleFrame; }
    static constexpr uint32_t kIdleFrame = 16;
    // Waits until every decide input is let go.
    virtual void OnDecide();
    // True when a decide input is still down after the repeat delay.
    virtual bool IsDecideHeld();
    // Waits until every cancel input is let go.
    virtual void OnCancel();
    // The configured decide and cancel sounds ("/Config/Sound/OK", default
    // "ses_001.wav"; "/Config/Sound/Cancel", default "ses_002.wav") played
    // through the sound-effect library on an effect channel at the
    // configured effect volume.
    virtual void PlayOkSound(int32_t channel);
    virtual void PlayCancelSound(int32_t channel);
    // One frame of the nested loop; the running flag (0 once the window is
    // gone).
    virtual int32_t PumpFrame();
    // The id of the first hot spot under the mouse pointer, or -1.
    virtual int32_t HitTest();

    // The script value stack and attached scripts.
    virtual void PushValue(const SCRIPT_VALUE& value);
    virtual void PopValue(SCRIPT_VALUE& out);
    // Runs code bytes to their end inside the current instruction.
    virtual void CallScript(const std::vector<uint8_t>& code);
    // Runs code in list mode (its text is measured line by line, not drawn)
    // and replaces `out` by the list it left.
    virtual void CallScriptList(const std::vector<uint8_t>& code, std::vector<uint32_t>& out);
    // Runs code in result mode (its text is measured, not drawn) and returns
    // the result it left. Both modes turn scene skip off for the run; the
    // setting and the system flag come back however the run ends.
    virtual int32_t CallScriptResult(const std::vector<uint8_t>& code);
    // A whole entry of the document's data archive (the archive's own
    // errors are thrown on).
    virtual void ReadArchiveFile(const CStringUTF8& name, std::vector<uint8_t>& out);

    // The system flags word (system value 55); without system values tests
    // answer false and changes do nothing.
    virtual bool TestSystemFlag(uint32_t mask);
    virtual void SetSystemFlag(uint32_t mask);
    virtual void ClearSystemFlag(uint32_t mask);
    // Byte flags; reading past the array gives 0, writing past it nothing.
    virtual uint8_t GetFlagByte(uint32_t index);
    virtual void SetFlagByte(uint32_t index, uint8_t value);

    // The view object's query, with the latched-input flag.
    virtual bool IsInputDown(uint32_t code);
    // Pumps frames while the input is down.
    virtual void WaitInputRelease(uint32_t code);
    // Pumps frames while the input is down, at most for the repeat delay;
    // true when the delay ran out (or the window is gone).
    virtual bool WaitInputRepeat(uint32_t code);

    // Parts. Owned by the caller (Release, then delete); null on failure.
    // A texture sprite showing the source rectangle of a texture layer (or
    // of a new one of that size when null) at (x, y).
    virtual CSprite* CreateRectPart(ILayer* source, int32_t x, int32_t y, int32_t sourceX,
                                    int32_t sourceY, int32_t width, int32_t height,
                                    int32_t priority, int32_t renderTarget);
    // A part of the kind: 0 and 1 software-layer sprites, 2 a texture sprite.
    virtual CSprite* CreatePart(int32_t x, int32_t y, int32_t width, int32_t height,
                                int32_t priority, int32_t kind, int32_t renderTarget);
    // Loads a picture into the sprite's layer (keeping its priority), or
    // into a new sprite of the kind at (x, y) with the priority (-1 keeps it
    // out of the display list). Null when the picture cannot be loaded.
    virtual CSprite* OpenLayerFile(const CStringUTF8& name, CSprite* sprite, int32_t kind,
                                   int32_t renderTarget, int32_t priority, RECT* rectOut, int32_t x,
                                   int32_t y);
    // The same through the second picture file, which the screen sets first.
    virtual CSprite* OpenLayerFileAlt(const CStringUTF8& name, CSprite* sprite, int32_t kind,
                                      int32_t renderTarget, int32_t priority, RECT* rectOut,
                                      int32_t x, int32_t y);
    // A picture in a new texture sprite at its stored place, out of the
    // display list; `option` is the texture's render-target flag. Null when
    // it cannot be loaded.
    virtual CSprite* LoadPicture(const CStringUTF8& name, int32_t option);
    // The sprite layer registered under the number in the document, or null.
    virtual CSpriteLayer* FindObject(int32_t number);
    // RenderLock around sprite changes the worker thread could be drawing;
    // only while the drawing device has its drawing objects.
    virtual void Lock();
    virtual void Unlock();

    // Input codes of the keys the loop tests (DirectInput scan codes).
    enum : uint32_t {
        kKeyEscape = 0x01,
        kKeyBackspace = 0x0E,
        kKeyTab = 0x0F,
        kKeyReturn = 0x1C,
        kKeyV = 0x2F,
        kKeySpace = 0x39,
        kKeyPad0 = 0x52,
        kKeyPadEnter = 0x9C,
        kKeyHome = 0xC7,
        kKeyUp = 0xC8,
        kKeyPageUp = 0xC9,
        kKeyLeft = 0xCB,
        kKeyRight = 0xCD,
        kKeyEnd = 0xCF,
        kKeyDown = 0xD0,
        kKeyPageDown = 0xD1,
        kKeyDelete = 0xD3,
    };

    // The screen's state, read and set by the screens built on it.
    int32_t running = 1;
    SCRIPT_VALUE result;
    uint32_t repeatDelay = 300;  // milliseconds
    HotSpotList hotSpots;
    std::vector<uint32_t> decideCodes;
    std::vector<uint32_t> cancelCodes;
    int32_t cursorX = 960;
    int32_t cursorY = 540;
    // While set, the mouse codes answer from the clicks latched in the last
    // second instead of the buttons held now; cleared after `latchedPasses`
    // more passes when that is not 0.
    int32_t latchedInput = 0;
    int32_t latchedPasses = 0;
    // The second picture file (not owned), for OpenLayerFileAlt.
    CSpriteLayerFile* secondPictureFile = nullptr;

protected:
    CVelmorDoc* document_;
    CViewObject* viewObject_;
    CScreenManager* screenManager_;
    CScriptManager* scriptManager_;
    FLAG_OBJECT* variables_;
    CSpriteLayerFile* pictureFile_;

private:
    bool RunInputHandler();
    std::vector<bool> locks_;
};
