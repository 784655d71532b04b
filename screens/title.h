// CTitle: the title screen. Two menus of six buttons over whatever picture
// the script shows: the main menu (start, continue, load, settings, the
// extra menu, end) and the extra menu (five extra entries and back). The
// script runs it with a start mode (0 main menu, 1 extra menu) and gets the
// player's choice back: 1 start, 0x101 to 0x105 an extra entry, 0 when the
// loop ended without one (the program is closing). Continue, a load made in
// the load screen and a confirmed exit leave by a document code instead.
//
// The buttons are software sprites of 832 x 88 at x 544, y 440 + 92 n for
// both menus; their pictures come from "title_p.akb", a grid of four
// 832 x 352 cells a row, one per button (0-5 main, 6-11 extra), holding the
// states normal, pointed at, pressed and disabled one under another. A
// button whose byte flag is clear is disabled: it shows its disabled
// picture and a decide on it does nothing at all.
#pragma once
#include <array>
#include <cstdint>

#include "core/hotspot.h"
#include "platform/messages.h"
#include "ui/select.h"

class CPicturePrefetch;
class CSpriteLayer;
class CSprite;

class CTitle : public ISelect {
public:
    static constexpr int32_t kButtonX = 544, kButtonY = 440, kButtonPitch = 92;
    static constexpr int32_t kButtonWidth = 832, kButtonHeight = 88;
    static constexpr int32_t kCellHeight = 352;
    enum : int32_t { kMainMenu = 0, kExtraMenu = 1 };
    enum : int32_t { kNormal = 0, kPointed = 1, kPressed = 2, kDisabled = 3 };
    // Byte flags that make buttons available.
    enum : uint32_t {
        kFlagLoad = 4008,
        kFlagContinue = 4010,
        kFlagExtra4 = 4011,
        kFlagExtra1 = 4013,
        kFlagExtra2 = 4014,
        kFlagExtra3 = 4015,
        kFlagExtra5 = 4016,
    };

    CTitle() = default;
    ~CTitle() override;

    // The twelve hit rectangles the caller gives the screen: for k = 0 to
    // 11 the id k mod 6 over the place of button k mod 6 (the two menus'
    // rectangles coincide, so a hit gives 0 to 5).
    static HotSpotList MakeHotSpots();

    // Opens the parts picture, taking the one `prepared` loaded ahead when
    // there is one, and makes the twelve buttons, each drawn in its normal
    // (or disabled) picture; 1 on success, 0 when a button could not be made
    // (those made are freed by the destructor).
    int32_t Create(CPicturePrefetch* prepared = nullptr);
    // Starts loading the parts picture ahead into `prepared` (the main thread
    // is about to wait for a while), unless it holds one already.
    static void PrepareParts(CPicturePrefetch& prepared);
    // The modal run in the start mode; the result is copied to `out`.
    using ISelect::Run;
    SCRIPT_VALUE& Run(SCRIPT_VALUE& out, int32_t startMode);
    void ReleaseButtons();
    // Draws button n (0-5, -1 nothing) of the current menu in a state and,
    // with `present`, shows the frame at once.
    void DrawButton(int32_t button, int32_t state, bool present);

    void Show() override;
    void Close() override;
    void Open() override;
    void Update() override;
    void OnUpKey() override;
    void OnDownKey() override;
    void OnLeftKey() override;
    void OnRightKey() override;
    void OnDecide() override;
    void OnCancel() override;

    int32_t hovered = -1;
    int32_t menu = kMainMenu;

    // The button sprite of parts index k (0-11), or null.
    CSpriteLayer* Button(int32_t k) const { return buttons_[static_cast<size_t>(k)]; }
    // The buttons' sheet "title_p.akb", or null while it is let go.
    const CSprite* Sheet() const { return parts_; }

private:
    // Whether button n of the menu may be chosen.
    bool Enabled(int32_t menuMode, int32_t button);
    // Parts index k in a state (disabled when its flag is clear).
    void DrawPart(int32_t k, int32_t state);
    // Moves the pointer to button n, makes n the hovered button and waits
    // for the key's release.
    void MoveTo(int32_t button, uint32_t key);
    // The hovered button drawn pointed at, the one before it normal.
    void Hover(int32_t id);
    // The pointer in window pixels; false without a mouse.
    bool ReadPointer(plat::Point& pt);
    // The first button after `from` (-1: from the top) in the direction of
    // `step` that may be chosen, or -1 when there is none.
    int32_t NextEnabled(int32_t from, int32_t step);
    // An arrow key: `step` buttons on (0: Left and Right, which move only
    // onto the first button while none is hovered).
    void KeyTo(int32_t step, uint32_t key);
    // The buttons' sheet is let go while the settings or the load screen
    // covers the title (the buttons keep their pictures) and opened again
    // when the title comes back: the screens need the memory more.
    void ReleaseSheet();
    void ReopenSheet();

    // A key chose the hovered button with the pointer read at keyPointer_.
    bool keyChosen_ = false;
    plat::Point keyPointer_{};
    std::array<CSpriteLayer*, 12> buttons_{};
    CSprite* parts_ = nullptr;
};
