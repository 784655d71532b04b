// CDialog: the numbered yes/no confirmation (and, from number 9 on, a notice
// with one button). Callers build one on the stack, Create it with a number
// and a display depth, Run it and read the integer result: 0 the first
// button (yes, or the single button), 1 the second (no), -1 cancelled.
//
// Everything is drawn from one picture sheet, "dialog_p.akb":
//   frame                      0, 0             817 x 343
//   text line of row r         817, 60 r        750 x 60
//   first / second button, s   0 / 294, 751+91s 294 x 91   (two buttons)
//   single button, state s     0, 1024+91s      294 x 91
//   check box, state s         817, 720+41s     43 x 41    (row 3: switched off)
//   check-box label            588, 751         220 x 40
// Button states: 0 normal, 1 under the pointer, 2 pressed.
//
// The box is centred on the design screen (at 552, 369 of 1920 x 1080), over
// a part that dims the whole screen to half.
//
// Numbers 0 to 8 have two buttons and the check box with which the player
// switches the confirmation off for good ("/Config/Dialog/%02u/Enable"); a
// switched-off confirmation is not built (Create answers 0) and counts as a
// yes. From 9 on the text row is the number itself.
#pragma once
#include <cstdint>
#include <memory>

#include "ui/select.h"

class CSprite;
class CSpriteContainer;
class CSpriteLayer;

// Shows a dialog's container and fades it in over 12 frames (a blocking
// step that the decide and skip inputs cut short). Nothing for null.
void FadeInContainer(CSpriteContainer* container);

class CDialog : public ISelect {
public:
    // The hot spots: the buttons (group 0) and the check box (group 1).
    enum : int32_t { kFirstButton = 0, kSecondButton = 1, kCheckBox = 256 };
    // Numbers from here on have one button and cannot be switched off.
    static constexpr int32_t kSwitchableCount = 9;

    CDialog();
    // Takes the dialog off the active-screen list and frees its sprites.
    ~CDialog() override;

    // 1 built; 0 when a number below 9 is switched off (nothing built); -1
    // when a part could not be made (or the sheet could not be loaded).
    int32_t Create(int32_t number, int32_t depth);

    // Fades the dialog in over 12 frames.
    void Show() override;
    // Builds the dialog again with its number and depth, and shows it.
    void Reset(int32_t value) override;
    // Hides the dialog; it stays on the active-screen list until destroyed.
    void Close() override;
    void Open() override;
    // Follows the pointer: the hot spot under it is drawn highlighted.
    void Update() override;
    void OnUpKey() override;
    void OnDownKey() override;
    void OnLeftKey() override;
    void OnRightKey() override;
    void OnDecide() override;
    void OnCancel() override;

    int32_t focus = -1;
    int32_t GetNumber() const { return number_; }

private:
    bool TwoButtons() const { return number_ < kSwitchableCount; }
    // Draws a hot spot's picture in a state (the check box shows row 3 while
    // the dialog is switched off), then a frame.
    void DrawState(int32_t id, int32_t state);
    // Moves the pointer onto a hot spot, follows it and waits for the key.
    void MoveTo(int32_t id, uint32_t key);
    void Build();
    void FreeParts();
    // A hot spot of the box's piece at (x, y) of the box.
    HOTSPOT Spot(int32_t id, int32_t x, int32_t y, int32_t w, int32_t h) const;

    int32_t number_ = 0;
    int32_t depth_ = 0;
    int32_t group_ = 0;
    // The design screen and the box's place on it.
    int32_t screenWidth_ = kDesignWidth, screenHeight_ = kDesignHeight;
    int32_t boxX_ = 0, boxY_ = 0;
    CSprite* picture_ = nullptr;
    std::unique_ptr<CSpriteContainer> container_;
    CSpriteLayer* dim_ = nullptr;
    CSpriteLayer* frame_ = nullptr;
    CSpriteLayer* buttons_ = nullptr;
    int32_t built_ = 0;
};
