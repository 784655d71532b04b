// CMesWnd: the message window of the story screen. A script library call
// runs it modally once per page: it opens the page (timing, auto mode, skip,
// voice, name plate), reveals the page character by character, waits for
// the player, the automatic advance or skip, and hands back control. It
// carries the button bar of CMesButton, can be hidden, dragged up and down
// (unless locked) and takes its colour and transparency from the settings.
//
// The reveal: the interpreter has drawn the whole page into the text layer
// (the layer of the object numbered by system value 53) at the pen of the
// text system values; the window copies it one character cell at a time into
// its own text part, on the main thread, once per pass of its loop, at the
// character interval, with a longer pause after punctuation, keeping its pen
// in step with the interpreter's layout by the same line-breaking rule.
//
// Timing (engine clock, milliseconds; settings stored as percentages):
//   character interval  trunc((1 - "/Config/MesWnd/Speed") x 150), single
//                       precision: 29 ms at the default 80
//   auto-mode wait      unit = trunc((1 - "/Config/AutoMesSpeed") x 250),
//                       double precision; 0 when unit is 0, else
//                       ((n - 1) / 2) x unit + 500 for a page of n characters
//   skip wait           trunc((1 - "/Config/OneMesSpeed") x 500)
//
// Everything runs on the main thread; frames are drawn under RenderLock.
//
// message_window.cpp holds the window's parts, showing and hiding, a page's
// opening, its passes and its end, and the prompt; message_window_reveal.cpp
// the page text's reveal and the name plate; message_window_input.cpp the
// player's input (clicks, keys, the cancel, dragging).
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app/screen_manager.h"
#include "core/string.h"
#include "core/task.h"
#include "ui/mes_button.h"

class CFontDIB;
class CPronptAnm;
class CSprite;
class CSpriteAnime;
class CSpriteLayer;
class ILayer;
struct LOG_ENTRY;

class CMesWnd : public CMesButton, public IAppTask {
public:
    // Geometry of the window on the 1920 x 1080 design screen.
    static constexpr int32_t kWidth = 1920;
    static constexpr int32_t kFrameHeight = 320;
    static constexpr int32_t kTextHeight = 280;
    static constexpr int32_t kPromptX = 1750, kPromptY = 182, kPromptSide = 58;
    static constexpr int32_t kFrameDepth = 36, kTextDepth = 38, kPromptDepth = 40;
    static constexpr int32_t kTopMin = 10, kTopMax = 760;
    // The pause after punctuation, milliseconds.
    static constexpr int32_t kPunctuationPause = 300;
    // The text box and pen of a fresh page, and the text layer's object.
    static constexpr int32_t kTextLeft = 220, kTextTop = 120, kTextRight = 1700, kTextBottom = 248,
                             kTextObject = 8;
    // The glyph size of the name plate.
    static constexpr int32_t kPlateGlyph = 38;

    CMesWnd();
    ~CMesWnd() override;

    void Show() override;
    void Hide() override;
    int32_t GetState() override;
    void Close() override;
    void Open() override;
    void Update() override;
    // Bounded by the next character's time while the page reveals and by the
    // auto-mode time while it is ahead.
    uint32_t IdleWait() override;
    // The idle wait of a whole page waiting for the player.
    static constexpr uint32_t kIdleRest = 50;

    void OnDecideKey() override;
    void OnSkip() override;
    void OnBacklogKey() override;
    void OnAutoKey() override;
    void OnQuickSaveKey() override;
    void OnQuickLoadKey() override;
    void OnConfigKey() override;
    void OnUpKey() override;
    void OnDownKey() override;
    void OnLeftKey() override;
    void OnRightKey() override;
    void OnClick() override;
    void OnPointerInput() override;
    void OnWheel(int32_t wheel) override;
    void OnDecide() override;
    void OnCancel() override;

    int32_t LoadParts() override;
    void UnloadParts() override;
    void ApplyWindowColor() override;
    void RefreshWindow() override;
    void SetPartState(int32_t value) override;
    SCRIPT_VALUE& RunModal(SCRIPT_VALUE& out, int32_t runMode, int32_t message) override;
    void OutputPage() override;

    // The reveal. RevealStep reveals the next character when its time has
    // come (1 when it acted). CompletePage reveals the rest at once.
    int32_t RevealStep();
    void CompletePage(int32_t startPrompt, int32_t redraw);
    void StartPrompt();
    // Stops and hides the prompt.
    void StopPrompt();

    // The periodic-task face. The window reveals on the main thread and
    // never puts itself on the task list, so the step does nothing.
    void Tick() override;

    // Places the frame, the text part, the hide button and the prompt at
    // the window top and fades them in on the animation (shown at once
    // while scene skip is on). The choice window uses it too.
    void ShowWindowParts(CSpriteAnime& anime);
    // The extended library's window commands: the text part cleared; the
    // window and its buttons hidden at once.
    void ClearText();
    void HideNow();
    // A load replaces the game: the text part (the page and its name plate)
    // and the text layer are cleared, a page left half revealed is dropped,
    // and the next page is revealed from its first character at the text
    // box's corner, on a clear text part. The system values are the loaded
    // game's and stay as it has them.
    void ForgetPage();

    // The auto-mode wait after the page opens, for a page of `count`
    // characters at the auto speed (0.0 to 1.0).
    static uint32_t AutoWait(int32_t count, float speed);

    // The page as the window saw it.
    struct PAGE_TEXT {
        CStringUTF8 text;
        int32_t languageId = -1;
        std::u16string units;
        int32_t count = 0;
    };

    int32_t displaying = 0;
    int32_t clearOnOpen = 1;
    int32_t charInterval = 0;
    int32_t savedPenX = 0, savedPenY = 0;
    int32_t originX = kTextLeft, originY = kTextTop;
    int32_t penX = 0, penY = 0;
    uint32_t nextCharTime = 0;
    int32_t promptRunning = 0;
    std::vector<uint32_t> pageValues;
    int32_t dragging = 0;
    int32_t dragX = 0, dragY = 0;
    int32_t dragStartX = 0, dragStartY = 0;
    int32_t windowTop = kTopMax;
    int32_t sceneSkipStarted = 0;
    int32_t charIndex = -1;
    int32_t endIndex = 0;
    int32_t pageMode = 0;
    PAGE_TEXT page;

    // Set at page open when the page has a voice.
    static int32_t pageHasVoice;

    CSpriteLayer* FramePart() const { return frame_; }
    CSpriteLayer* TextPart() const { return text_; }
    CSpriteLayer* PromptPart() const { return prompt_; }

private:
    // The part's own pixels (the texture of a texture sprite).
    static ILayer* Pixels(CSpriteLayer* part);
    void FreeWindowParts();
    // The window's part of a refresh: the next page starts at the text box's
    // corner with its first character, over a clear text layer.
    void StartFreshPage();
    // Paints the frame part in the window colour with the frame picture over
    // it, without drawing a frame of the screen.
    void PaintWindowColor();
    // The frame, the text part, the hide button and the prompt at the top.
    void PlaceParts(int32_t top);
    void FlushMouse();
    bool CancelHeld();
    void HideHelp();
    void WaitDecideRelease();
    void WaitCancelRelease();
    void SetAutoMode(bool on);
    void CaptureOnce();
    void StartDrag();
    // One drag step: the window top follows the pointer, kept in 10 .. 760.
    void DragTo(int32_t y);
    void MoveFocus(int32_t target, uint32_t key);
    void Backlog();
    void SceneEndDialog();
    void RightClickAction();
    // Ends the page as its mode asks and leaves the loop.
    void EndPage();
    // The newest backlog entry with recorded bytes, or null.
    LOG_ENTRY* NewestEntry();
    void FetchPageText(PAGE_TEXT& record, LOG_ENTRY* entry);
    int32_t Sys(uint32_t index);
    // The rows under its cell that the font's glyphs draw into: a face whose
    // letters reach below its cell (g, j, p, q and y of the stand-in for
    // SimHei) draws them there. None without a font.
    static int32_t RowsBelowCell(const CFontDIB* font);
    // The rows under its line that the page's glyphs draw into: script text
    // stands at the foot of its line, so those its font draws below its cell.
    int32_t RowsBelowLine();
    // Copies the cell at the pen from the text layer to the text part, with
    // what its glyph drew under the line.
    void CopyCell(int32_t width);
    void NewLine();
    // The line at the pen does not fit above the text box's bottom.
    bool BelowBottom();
    // A backslash-n or backslash-i pair of a language text; true when taken.
    bool RevealEscape();
    // One character of the page's UTF-8 text; the extra pause after it.
    int32_t RevealUtf8Character();
    // One unit of the page's language text.
    void RevealUnitCharacter();

    CSpriteLayer* frame_ = nullptr;
    CSpriteLayer* text_ = nullptr;
    CSpriteLayer* prompt_ = nullptr;
    std::unique_ptr<CPronptAnm> promptSteps_;
    std::unique_ptr<CSpriteAnime> promptAnime_;
    std::unique_ptr<CFontDIB> nameFont_;
    int32_t kinsokuState_ = 0;
};

// The screen manager's message window: a CMesWnd as the manager and the
// script libraries drive it.
class CScreenMessageWindow : public IScreenMessageWindow {
public:
    bool LoadParts() override { return window.LoadParts() != 0; }
    int32_t GetState() override { return window.GetState(); }
    void ApplyWindowColor() override { window.ApplyWindowColor(); }
    void RefreshWindow() override { window.RefreshWindow(); }
    void Show() override { window.Show(); }
    void Hide() override { window.Hide(); }
    SCRIPT_VALUE RunModal(int32_t mode, int32_t message) override {
        SCRIPT_VALUE out;
        return window.RunModal(out, mode, message);
    }
    void ClearText() override { window.ClearText(); }
    void HideNow() override { window.HideNow(); }
    void ForgetPage() override { window.ForgetPage(); }

    CMesWnd window;
};
