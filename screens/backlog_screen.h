// CBacklogScreen: the backlog as the player sees it. Three past pages at a
// time (block 0 top, 2 bottom, the newest shown), each with its speaker's
// name and its text redrawn by replaying the recorded bytes, a voice button,
// a check box for continuous voice replay and a button that resumes the game
// from that page; a scroll bar with arrows, page buttons, a button that
// plays the checked voices and a back button. All positions are design
// pixels of 1920 x 1080; the pictures come from "log_p.akb" (controls) and
// "log_bg.akb" (background).
//
// Block i shows entry (entries - 3 - scroll + i) and covers the strip from
// y = 21 + 312 i, 312 pixels high. Check marks are kept by age (0 the newest
// entry) and are cleared each time the screen opens.
//
// The scroll thumb moves one pixel per entry in the 712-pixel track while
// the entries fit (its height is the track less the entries to scroll); with
// more entries than that it keeps its smallest height (kMinThumbHeight) and
// its position is scaled to the track, so it never leaves it.
//
// Controls in "log_p.akb" (states: 0 normal, 1 hover, 2 pressed, 3
// disabled; s is the state):
//   older / newer arrow   344 / 284, 131 s        60 x 131
//   check box             checked 324, 647; unchecked 324, 524 + 41 s   43 x 41
//   resume                404, 336 + 57 s         96 x 57
//   voice                 500, 336 + 91 s         133 x 91
//   play checked          0, 181 s                284 x 181
//   page back / forward   688, 91 s / 688, 91 (s + 4)   136 x 91
//   back                  404, 112 s              284 x 112
//   thumb strips          top 367, 573 (20 high); middle 367, 593 (74 high,
//                         repeated); bottom 367, 668 (20 high); 40 wide,
//                         the hover and pressed looks 40 and 80 to the right
#pragma once
#include <cstdint>
#include <vector>

#include "screens/backlog.h"

class CSprite;
class CSpriteLayer;

class CBacklogScreen : public IBackLog {
public:
    // Hot-spot ids (group << 8 | item); the block controls add the block.
    enum : int32_t {
        kVoice = 0x100,
        kCheck = 0x200,
        kResume = 0x300,
        kOlder = 0x400,
        kNewer = 0x401,
        kTrack = 0x402,
        kPageBack = 0x500,
        kPageForward = 0x501,
        kPlayChecked = 0x600,
        kText = 0xA00,
        kBack = 0xF00,
    };
    static constexpr int32_t kBlocks = 3;
    static constexpr int32_t kBlockTop = 21, kBlockHeight = 312;
    static constexpr int32_t kTrackTop = 177, kTrackHeight = 712;
    static constexpr int32_t kTrackX = 1512, kThumbWidth = 40;
    static constexpr int32_t kMinThumbHeight = 40;
    static constexpr int32_t kPageStep = 3;
    static constexpr uint32_t kHighlightColour = 0xADD8E6;

    CBacklogScreen();
    ~CBacklogScreen() override;

    void Open() override;
    void Update() override;
    void OnUpKey() override;
    void OnDownKey() override;
    void OnLeftKey() override;
    void OnRightKey() override;
    void OnPointerInput() override;
    void OnDecide() override;
    int32_t AcquireSharedParts() override;
    void ReleaseSharedParts() override;
    void LoadPictures() override;
    int32_t GetVisibleCount() override { return kBlocks; }
    void SetPartState(int32_t id, int32_t state, int32_t present) override;
    void Redraw(int32_t scrollState, int32_t present) override;
    void DrawEntryText(int32_t entry, int32_t block) override;

    void DrawBlock(int32_t block, int32_t state);
    void DrawScrollBar(int32_t position, int32_t state, int32_t present);
    void BuildScrollThumb();
    void DragScrollBar();
    // Plays the collected voices in order; 0 when the player cancelled.
    int32_t PlayVoiceList();
    void ReplayCheckedVoices();
    // Group 10 is the text of block `item`; any other group the hot spot.
    void MovePointerToPart(int32_t group, int32_t item);
    void ShowHelp(int32_t id);

    // The thumb's height and top for a scroll range and position; the height
    // is 0 when there is nothing to scroll.
    static int32_t ThumbHeight(int32_t maxScroll);
    static int32_t ThumbTop(int32_t maxScroll, int32_t position);

    // The entry shown in a block, and whether there is one.
    int32_t BlockEntry(int32_t block) const { return entryCount - kBlocks - scroll + block; }
    bool BlockFilled(int32_t block) const;
    // The block's entry has a voice.
    bool BlockHasVoice(int32_t block);

    int32_t thumbWidth = 0;
    int32_t thumbHeight = 0;
    std::vector<int32_t> checkMarks;

private:
    void FreeParts();
    ILayer* Sheet() const;
    // Copies a piece of the controls picture onto the page layer.
    void DrawPiece(int32_t x, int32_t y, int32_t w, int32_t h, int32_t sx, int32_t sy);
    void ClearPage(int32_t x, int32_t y, int32_t w, int32_t h);
    void Present();
    // The age of the entry in block i, which indexes its check mark.
    int32_t BlockAge(int32_t block) const { return scroll + kBlocks - 1 - block; }
    bool AnyChecked() const;
    // Scrolls to a position (clamped) and redraws when it changed.
    void ScrollTo(int32_t position, int32_t scrollState);
    void WaitDecideRelease();
    // Leaves to the game from block i's entry (after the confirmation).
    void Resume(int32_t block);
    // Where the lowest filled block's text lies, or home.
    void MoveToLowestBlock();
    void ArrowKey(uint32_t key, int32_t direction);

    CSprite* controls_ = nullptr;
    CSprite* background_ = nullptr;
    CSprite* help_ = nullptr;
    CSprite* thumb_ = nullptr;
    int32_t lastVoiceCancelled_ = 0;
    int32_t dragRemainder_ = 0;
};
