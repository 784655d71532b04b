// CNormalSelect: the choice window. It shows the choices of the script
// manager's current choice group as horizontal plates over the picture,
// three to a page, lets the player pick one with the mouse, the keys or the
// wheel, and leaves the picked entry's value + 1 as its integer result.
//
// Each choice's label is the code after its add-choice instruction; it is
// measured (one line when it is at most 37 half-width columns wide, else
// two) and drawn by running it into the text layer named by system value 53
// at the text style the script set. The layer's top 115-pixel rows are the
// scratch area: row k of a page is cleared, drawn and copied into the text
// sprite of slot k. The plates come from the parts picture "message_p.akb":
// the 1044 x 115 pieces at (0, 512), (0, 627) and (0, 742) are the plate
// normal, under the pointer and pressed.
//
// Slots: 0 to 2 hold the choices of the page (hot spots 0 to 2), slot 4 the
// previous-page plate above the list and slot 5 the next-page plate below
// it (hot spots 4 and 5, an arrow drawn on each); a page plate is shown only
// when there is a page to turn to, so every choice can be reached by the
// mouse and by the arrow keys (Up and Down walk previous-page plate, the
// choices, next-page plate).
//
// The button bar of the message window stays usable while the choice is
// open: its buttons take the pointer like the plates, and the arrow keys go
// on from the ends of the list to its hide button (Down) and its last
// button (Up), then along the row with Left and Right.
//
// A label whose text starts with the marker already is drawn without it;
// the labels are not recorded in the backlog (recording is off while a
// label's script runs, and only then: a save made while the choice is open
// keeps the game's recording bit).
// Once a choice is picked the message window is refreshed (its text box,
// pen and layer, which the labels' drawing changed); a choice group with no
// entries is reported and gives 0 at once.
//
// Right click (or Esc / Delete) runs the player's "/Config/System" action
// whatever mode is on (skip and auto go on past the choice while the
// continue-after-a-choice settings are on);
// Backspace and the wheel turned away from the player open the backlog (when
// it holds a page).
// Before the plates appear an auto save is made when the settings and the
// script allow it (never while skipping is forced). A closed choice holds no
// pictures: its sprites keep no pixels until the next choice draws them.
// Main thread only.
#pragma once
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "ui/mes_button.h"

class CSprite;
class CSpriteLayer;
struct CHOICE_ENTRY;

class CNormalSelect : public CMesButton {
public:
    static constexpr int32_t kPlateWidth = 1044;
    static constexpr int32_t kRowHeight = 115;
    static constexpr int32_t kPerPage = 3;
    static constexpr int32_t kSlotCount = 6;
    static constexpr int32_t kPrevPage = 4;  // slot and hot-spot id
    static constexpr int32_t kNextPage = 5;
    // The rows of the plate states in the parts picture.
    static constexpr int32_t kPlateSheetY = 512;
    // Byte flags: skipping forced, and an auto save before a choice running.
    static constexpr uint32_t kFlagSkipForced = 4007;
    static constexpr uint32_t kFlagAutoSaving = 4012;
    // The button focus after the hide button hid the window.
    static constexpr int32_t kFocusHidden = -2;

    CNormalSelect();
    ~CNormalSelect() override;

    // The button bar's shared parts, then the six slots' sprites and the
    // three plate images; 0 when one cannot be made.
    int32_t LoadParts() override;
    void UnloadParts() override;

    SCRIPT_VALUE& Run(SCRIPT_VALUE& out) override;
    // The plates, the button bar and its window back on screen.
    void Show() override;
    // The plates and the button bar off screen (a screen of the bar's runs).
    void Hide() override;
    int32_t GetState() override { return shown; }
    void Reset(int32_t value) override;
    void Close() override;
    void Open() override;
    void Update() override;
    void OnBacklogKey() override;
    void OnUpKey() override;
    void OnDownKey() override;
    void OnLeftKey() override;
    void OnRightKey() override;
    void OnWheel(int32_t wheel) override;
    void OnDecide() override;
    void OnCancel() override;
    void ApplyWindowColor() override {}
    void RefreshWindow() override {}
    void SetPartState(int32_t) override {}
    // The label scripts' runs, with backlog recording off for each run.
    void CallScript(const std::vector<uint8_t>& code) override;
    int32_t CallScriptResult(const std::vector<uint8_t>& code) override;

    // Hides the plates (and, with the flag, the button bar) while a system
    // screen runs over the choice; Show brings them back.
    void HideChoices(bool withWindow);

    // The choices offered now: the current choice group's list.
    const std::vector<CHOICE_ENTRY>& Choices();
    // Whether a slot's plate is on screen.
    bool SlotShown(int32_t slot) const { return slots_[slot].shown; }
    // A slot's plate and label sprites (0 to kSlotCount - 1), or null.
    CSpriteLayer* SlotPlate(int32_t slot) const { return slots_[slot].plate; }
    CSpriteLayer* SlotLabel(int32_t slot) const { return slots_[slot].text; }

    uint8_t autoByte = 0;
    int32_t buttonFocus = -1;
    int32_t focus = -1;
    int32_t shown = 0;
    int32_t pageCount = 0;
    int32_t page = 0;
    int32_t shownCount = 0;
    int32_t plateWidth = kPlateWidth;
    int32_t plateX = 0;
    int32_t listTop = 0;

private:
    struct Slot {
        CSpriteLayer* text = nullptr;
        CSpriteLayer* plate = nullptr;
        bool shown = false;
    };

    void PrepareChoices();
    void ShowChoicePage(int32_t newPage);
    void AnimateChoicesIn();
    void DrawChoicePlate(int32_t slot, int32_t state);
    // Draws a label into the scratch row at the pen and copies the row into
    // the slot's text sprite.
    void DrawLabel(int32_t slot, const std::vector<uint8_t>& code, int32_t penX, int32_t penY,
                   int32_t boxLeft, int32_t boxRight);
    void PlaceSlots();
    // Each slot shown or hidden by its shown mark, or all hidden.
    void SetSlotsVisible(bool visible);
    // On closing: the plates, labels and plate pictures give their memory
    // back until the next choice draws them.
    void ReleasePlates();
    // Switches skip and auto off when the settings say they do not go on
    // through a choice; then takes the skip flag and the auto byte.
    void ApplyContinueSettings();
    void AutoSaveBeforeChoice();
    // The player hides the window (the right-click action or the hide
    // button); it comes back at the next input, which does nothing else.
    void HideByPlayer();
    bool RestoreHidden(uint32_t key);
    // Follows the settings of auto and skip mode into the bar.
    void FollowModes();
    // The hot-spot ids of the page from top to bottom.
    std::vector<int32_t> WalkOrder() const;
    void MoveTo(int32_t id, uint32_t key);
    // Up and Down: along the walk order, from its ends to the bar, from the
    // bar back to the plates.
    void Walk(int32_t step, uint32_t key);
    // Left and Right: along the bar while one of its buttons is focused,
    // else onto the first plate.
    void StepAlong(int32_t step, uint32_t key);
    void OpenBacklog();
    std::vector<uint8_t> LabelCode(const CHOICE_ENTRY& entry) const;
    uint32_t* Status();

    std::array<Slot, kSlotCount> slots_{};
    std::array<CSpriteLayer*, 3> plateImages_{};
    bool hiddenByPlayer_ = false;
    uint32_t hiddenWindows_ = 0;
    int32_t screenWidth_ = kDesignWidth, screenHeight_ = kDesignHeight;
};
