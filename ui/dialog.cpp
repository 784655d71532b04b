/*
 * Shows a modal confirmation box over the screen. Create loads the sheet picture, centres a box on
 * the design screen and makes three parts held by one container: a dim veil, the frame and a
 * buttons layer. Build copies the pieces from the sheet and lists the hot spots, with either two
 * buttons and a check box or one button. Open fades the box in, each Update highlights the spot
 * under the pointer, and the arrow handlers warp the cursor between spots. A button sets result to
 * its id and ends the loop, the check box flips the dialog's enable setting and keeps it running,
 * and cancel leaves -1.
 */
#include "ui/dialog.h"

#include "app/screen_manager.h"
#include "app/input.h"
#include "app/view_object.h"
#include "core/config.h"
#include "core/file.h"
#include "render/create_part.h"
#include "render/sprite_container.h"
#include "render/sprite_layer.h"
#include "render/sprite_manager.h"
#include "render/user_anime.h"

namespace {

// Where the pieces lie in the sheet and in the box.
constexpr int32_t kBoxWidth = 817, kBoxHeight = 343;
constexpr int32_t kTextSheetX = 817, kTextRowHeight = 60, kTextWidth = 750;
constexpr int32_t kTextX = 33, kTextY = 68;
constexpr int32_t kButtonWidth = 294, kButtonHeight = 91;
constexpr int32_t kButtonSheetY = 751, kSingleSheetY = 1024;
constexpr int32_t kButtonY = 148, kFirstX = 110, kSecondX = 412, kSingleX = 262;
constexpr int32_t kCheckSheetX = 817, kCheckSheetY = 720, kCheckWidth = 43, kCheckHeight = 41;
constexpr int32_t kCheckX = 458, kCheckY = 276;
constexpr int32_t kLabelSheetX = 588, kLabelSheetY = 751, kLabelWidth = 220, kLabelHeight = 40;
constexpr int32_t kLabelX = 507, kLabelY = 277;
// The check box is drawn from this row while its setting is on, whatever its state; while it is
// off, rows 0 to 2 give its idle, focused and pressed looks.
constexpr int32_t kCheckedRow = 3;
constexpr int32_t kFadeFrames = 12;
constexpr int32_t kSoundChannel = 2;

// The text row of each switchable number.
constexpr int32_t kTextRows[CDialog::kSwitchableCount] = {3, 2, 8, 7, 1, 0, 5, 4, 6};

CSpriteLayer* AsLayer(CSprite* sprite) {
    return dynamic_cast<CSpriteLayer*>(sprite);
}

}  // namespace

CDialog::CDialog() = default;

CDialog::~CDialog() {
    // The screen unlists itself from the manager before its parts go.
    screenManager_->RemoveActiveScreen(this);
    FreeParts();
}

// The container is released first, under the render lock. The part pointers are then nulled, so a
// later call (Reset, then the destructor) does not free them again.
void CDialog::FreeParts() {
    // The container holds the parts; it goes first.
    if (container_) {
        CLockGuard render(RenderLock);
        container_->Release();
        container_.reset();
    }
    for (CSpriteLayer** part : {&dim_, &frame_, &buttons_}) {
        CSprite* sprite = *part;
        FreePart(sprite);
        *part = nullptr;
    }
    FreePart(picture_);
    hotSpots.clear();
    built_ = 0;
}

// Returns 0 when a switchable number's setting is off, with no parts made. Returns -1 when the
// sheet or a part cannot be made, and 1 once built. Number and depth are stored first so that
// Reset can rebuild from them.
int32_t CDialog::Create(int32_t number, int32_t depth) {
    number_ = number;
    depth_ = depth;
    if (number < kSwitchableCount && !GetConfigDialogEnable(static_cast<uint32_t>(number)))
        return 0;
    picture_ = OpenLayerFile("dialog_p.akb", nullptr, 0, 0, -1, nullptr, 0, 0);
    if (picture_ == nullptr || AsLayer(picture_) == nullptr) return -1;

    // The box is centred on the design screen: at (552, 369) of 1920 x 1080.
    const auto [width, height] = GetScreenOriginalSize(false);
    screenWidth_ = width;
    screenHeight_ = height;
    // The +1 rounds an odd leftover up: (1920 - 817 + 1) / 2 = 552 rather than 551.
    boxX_ = (width - kBoxWidth + 1) / 2;
    boxY_ = (height - kBoxHeight + 1) / 2;
    container_ = std::make_unique<CSpriteContainer>();
    // The depths stack the veil (depth) under the frame (depth + 1) under the buttons (depth + 2).
    container_->Create(nullptr, 0, 0, 0, 0, width, height, depth + 1, 0);
    dim_ = AsLayer(CreatePart(0, 0, width, height, depth, 0, 0));
    frame_ = AsLayer(CreatePart(boxX_, boxY_, kBoxWidth, kBoxHeight, depth + 1, 0, 0));
    buttons_ = AsLayer(CreatePart(boxX_, boxY_, kBoxWidth, kBoxHeight, depth + 2, 0, 0));
    if (dim_ == nullptr || frame_ == nullptr || buttons_ == nullptr) return -1;
    Build();
    built_ = 1;
    return 1;
}

// Turns a box-relative rectangle into screen pixels. With the box at (552, 369), the first of two
// buttons becomes {662, 517, 956, 608}.
HOTSPOT CDialog::Spot(int32_t id, int32_t x, int32_t y, int32_t w, int32_t h) const {
    return HOTSPOT{static_cast<uint32_t>(id), {boxX_ + x, boxY_ + y, boxX_ + x + w, boxY_ + y + h}};
}

void CDialog::Build() {
    auto* sheet = AsLayer(picture_);
    CLockGuard render(RenderLock);
    frame_->BltCopy(0, 0, kBoxWidth, kBoxHeight, sheet, 0, 0, 1);
    for (CSpriteLayer* part : {dim_, frame_, buttons_}) {
        container_->AddChild(part);
        part->SetAlpha(255);
        part->SetVisibleFlag(1);
    }
    dim_->FillRect(0, 0, screenWidth_, screenHeight_, 0x7F000000u, 1);

    // With two buttons the text row comes from kTextRows; otherwise the number itself is the row.
    const int32_t row = TwoButtons() ? kTextRows[number_] : number_;
    frame_->BltAlphaOver(kTextX, kTextY, kTextWidth, kTextRowHeight, sheet, kTextSheetX,
                         kTextRowHeight * row, 255);
    hotSpots.clear();
    if (TwoButtons()) {
        buttons_->BltCopy(kLabelX, kLabelY, kLabelWidth, kLabelHeight, sheet, kLabelSheetX,
                          kLabelSheetY, 1);
        hotSpots.push_back(Spot(kFirstButton, kFirstX, kButtonY, kButtonWidth, kButtonHeight));
        hotSpots.push_back(Spot(kSecondButton, kSecondX, kButtonY, kButtonWidth, kButtonHeight));
        hotSpots.push_back(Spot(kCheckBox, kCheckX, kCheckY, kCheckWidth, kCheckHeight));
    } else {
        hotSpots.push_back(Spot(kFirstButton, kSingleX, kButtonY, kButtonWidth, kButtonHeight));
    }
    // Each spot's idle image is drawn at its hot spot less the box origin. The second button's
    // image lies one button width to the right in the sheet.
    for (const HOTSPOT& spot : hotSpots) {
        const int32_t id = static_cast<int32_t>(spot.id);
        const int32_t x = spot.area.left - boxX_, y = spot.area.top - boxY_;
        if (id == kCheckBox) {
            const bool on = GetConfigDialogEnable(static_cast<uint32_t>(number_));
            buttons_->BltCopy(x, y, kCheckWidth, kCheckHeight, sheet, kCheckSheetX,
                              kCheckSheetY + kCheckHeight * (on ? 0 : kCheckedRow), 1);
        } else {
            const int32_t sheetX = id == kSecondButton ? kButtonWidth : 0;
            const int32_t sheetY = TwoButtons() ? kButtonSheetY : kSingleSheetY;
            buttons_->BltCopy(x, y, kButtonWidth, kButtonHeight, sheet, sheetX, sheetY, 1);
        }
    }
}

// State 0 is idle, 1 is focused and 2 is pressed; each state lies one button height lower in the
// sheet. An id with no hot spot draws nothing.
void CDialog::DrawState(int32_t id, int32_t state) {
    auto* sheet = AsLayer(picture_);
    if (sheet == nullptr || buttons_ == nullptr) return;
    const HOTSPOT* spot = nullptr;
    for (const HOTSPOT& s : hotSpots)
        if (static_cast<int32_t>(s.id) == id) spot = &s;
    if (spot == nullptr) return;
    const int32_t x = spot->area.left - boxX_, y = spot->area.top - boxY_;
    Lock();
    if (id == kCheckBox) {
        const bool on = GetConfigDialogEnable(static_cast<uint32_t>(number_));
        buttons_->BltCopy(x, y, kCheckWidth, kCheckHeight, sheet, kCheckSheetX,
                          kCheckSheetY + kCheckHeight * (on ? state : kCheckedRow), 1);
    } else {
        const int32_t sheetX = id == kSecondButton ? kButtonWidth : 0;
        const int32_t sheetY =
            (TwoButtons() ? kButtonSheetY : kSingleSheetY) + kButtonHeight * state;
        buttons_->BltCopy(x, y, kButtonWidth, kButtonHeight, sheet, sheetX, sheetY, 1);
    }
    Unlock();
    RedrawFrame();
}

// Alpha is set to 0 before the part is made visible, so the box first appears transparent; it then
// fades from 0 to 255 over 12 frames.
void FadeInContainer(CSpriteContainer* container) {
    if (container == nullptr) return;
    {
        CLockGuard render(RenderLock);
        container->SetAlpha(0);
        container->SetVisibleFlag(1);
    }
    SPRITE_ANIME_STEP step;
    SpriteAnimeStep_Init(step, kFadeFrames);
    step.flags = kStepFade;
    step.fadeStart = 0;
    step.fadeEnd = 255;
    RunSpriteStep(container, step);
}

void CDialog::Show() {
    FadeInContainer(container_.get());
}

// Rebuilds from the stored number and depth and shows the box at full alpha with no fade. The
// parameter is unused.
void CDialog::Reset(int32_t) {
    FreeParts();
    if (Create(number_, depth_) == 1) {
        CLockGuard render(RenderLock);
        container_->SetAlpha(255);
        container_->SetVisibleFlag(1);
    }
}

// Only hides the box; the parts stay until FreeParts runs.
void CDialog::Close() {
    if (!container_) return;
    {
        CLockGuard render(RenderLock);
        container_->SetVisibleFlag(0);
    }
    RedrawFrame();
}

void CDialog::Open() {
    if (IMouse* mouse = viewObject_->mouse) {
        mouse->SetCursorId(-1);
        mouse->ShowCursor(true);
    }
    running = 1;
    focus = -1;
    // A dialog that ends without an answer (the window closed under it)
    // counts as cancelled, never as a yes.
    result = SCRIPT_VALUE(-1);
    Show();
}

// Redraws only when the spot under the pointer changes, setting the old one idle before drawing
// the new one focused; -1 means no spot.
void CDialog::Update() {
    const int32_t id = HitTest();
    if (id == focus) return;
    if (focus != -1) DrawState(focus, 0);
    focus = id;
    if (focus != -1) DrawState(focus, 1);
}

// Update runs straight after the warp so the highlight follows before the repeat wait.
void CDialog::MoveTo(int32_t id, uint32_t key) {
    WarpCursorToHotSpot(hotSpots, static_cast<uint32_t>(id));
    Update();
    WaitInputRepeat(key);
}

// From the check box up leads to the second button; from either button it stays put. With no
// focus, or with one button, every arrow goes to the first button.
void CDialog::OnUpKey() {
    if (!TwoButtons() || focus == -1) return MoveTo(kFirstButton, kKeyUp);
    MoveTo(focus == kCheckBox ? kSecondButton : focus, kKeyUp);
}

void CDialog::OnDownKey() {
    if (!TwoButtons() || focus == -1) return MoveTo(kFirstButton, kKeyDown);
    MoveTo(kCheckBox, kKeyDown);
}

void CDialog::OnLeftKey() {
    MoveTo(kFirstButton, kKeyLeft);
}

void CDialog::OnRightKey() {
    if (!TwoButtons() || focus == -1) return MoveTo(kFirstButton, kKeyRight);
    // Right keeps the check box focused and otherwise moves to the second button.
    MoveTo(focus == kCheckBox ? kCheckBox : kSecondButton, kKeyRight);
}

void CDialog::OnDecide() {
    // Nothing under the pointer (focus -1) means nothing is done.
    switch (focus) {
        case kFirstButton:
        case kSecondButton:
            if (focus == kFirstButton)
                PlayOkSound(kSoundChannel);
            else
                PlayCancelSound(kSoundChannel);
            // The result is set and the loop stopped before the pressed look is drawn and the base
            // handler runs.
            result = SCRIPT_VALUE(focus);
            running = 0;
            DrawState(focus, 2);
            ISelect::OnDecide();
            break;
        case kCheckBox: {
            PlayOkSound(kSoundChannel);
            const uint32_t n = static_cast<uint32_t>(number_);
            // Flipping the setting before drawing means a box turned off shows kCheckedRow, not
            // the pressed state. The screen keeps running.
            SetConfigDialogEnable(n, GetConfigDialogEnable(n) ? 0 : 1);
            DrawState(kCheckBox, 2);
            ISelect::OnDecide();
            DrawState(kCheckBox, 0);
            break;
        }
        default:
            break;
    }
}

void CDialog::OnCancel() {
    // Cancel gives the same -1 as a dialog that ends without an answer.
    PlayCancelSound(kSoundChannel);
    running = 0;
    result = SCRIPT_VALUE(-1);
    ISelect::OnCancel();
}
