/*
 * Shows a confirmation dialog in which the note of a save slot can be edited before it is saved.
 * Create builds a sprite container of four stacked layers from the dialog picture sheet: a dark
 * veil, the box, the buttons and the note text. Open hooks the main window, enables IME input over
 * the text field and fades the dialog in. Update blinks the caret, runs an IME composition and
 * tracks the hovered hot spot, while the key and decide handlers edit the note, move the hover and
 * end the run with a result. The note lives in text_ with its column count cached in width_; after
 * Create, each edit passes through SetText, which trims the note and redraws it. Close unhooks and
 * hides the dialog, and the destructor unhooks again only if Close has not.
 */
#include "screens/save_note.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>

#include "app/document.h"
#include "app/screen_manager.h"
#include "app/view_object.h"
#include "app/window.h"
#include "core/config.h"
#include "core/hotspot.h"
#include "platform/shell.h"
#include "platform/sync.h"
#include "render/create_part.h"
#include "render/font_dib.h"
#include "render/sprite_container.h"
#include "render/sprite_layer.h"
#include "render/sprite_manager.h"
#include "script/flag.h"
#include "script/lib/func_string.h"
#include "screens/save_slot_record.h"
#include "ui/dialog.h"

namespace {

// The box: the dialogs' frame, stretched to hold the field and the switch.
constexpr int32_t kBoxWidth = 817, kBoxHeight = 410;
constexpr int32_t kFrameHeight = 343, kFrameFoot = 80;
constexpr int32_t kLineSheetX = 817, kLineHeight = 60, kLineWidth = 750, kLineX = 33, kLineY = 60;
constexpr int32_t kFieldX = 80, kFieldY = 140, kFieldWidth = 556, kFieldHeight = 40;
constexpr uint32_t kFieldColour = 0xFF0C1424;
constexpr int32_t kButtonWidth = 294, kButtonHeight = 91, kButtonSheetY = 751;
constexpr int32_t kButtonY = 208, kDecideX = 110, kCancelX = 412;
constexpr int32_t kSwitchSheetX = 817, kSwitchSheetY = 720, kSwitchWidth = 43, kSwitchHeight = 41;
constexpr int32_t kSwitchX = 458, kSwitchY = 345, kSwitchOffRow = 3;
constexpr int32_t kLabelSheetX = 588, kLabelSheetY = 751, kLabelWidth = 220, kLabelHeight = 40;
constexpr int32_t kLabelX = 507, kLabelY = 346;
constexpr int32_t kClearSheetX = 860, kClearSheetY = 720, kClearWidth = 96, kClearHeight = 57;
constexpr int32_t kClearX = 643, kClearY = 132;
constexpr int32_t kDepth = 128;
constexpr int32_t kSoundChannel = 2;
constexpr int32_t kCell = 20, kHalfCell = 10;
constexpr uint32_t kTextColour = 0xFFFFFF, kOutlineColour = 0x88CCFF;
constexpr uint32_t kCaretColour = 0xFFFFFFFF;

// The text line of confirmation dialogs 5 and 6 in the sheet.
int32_t LineRow(int32_t number) {
    // Dialog 5 takes sheet row 0 and any other number takes row 5, so the line is read from sheet
    // y 0 or 5 × 60 = 300.
    return number == 5 ? 0 : 5;
}

CSpriteLayer* AsLayer(CSprite* sprite) {
    return dynamic_cast<CSpriteLayer*>(sprite);
}

// Releases the sprite and then deletes it; a null sprite is skipped, so parts that were never
// created can be freed.
void Free(CSprite* sprite) {
    if (sprite == nullptr) return;
    sprite->Release();
    delete sprite;
}

// The leading characters of the text that fit into the columns and into the
// UTF-16 units a slot's note holds (a pair of surrogates is kept or dropped
// whole), so that the note shown is the note saved.
CStringUTF8 CutToFit(const CStringUTF8& text, int32_t columns) {
    CStringUTF8 cut = text;
    cut.TruncateToWidth(columns);
    const std::u16string units = cut.GetWide();
    // Width is cut first and the unit limit only after it, so a note under both limits comes back
    // whole.
    if (units.size() <= SaveSlotLayout::kNoteUnits) return cut;
    size_t keep = SaveSlotLayout::kNoteUnits;
    // A high surrogate in the last kept place would be split from its pair, so it is dropped and
    // one unit fewer is kept.
    if (units[keep - 1] >= 0xD800 && units[keep - 1] <= 0xDBFF) --keep;
    return CStringUTF8(units.substr(0, keep));
}

int32_t ColumnsOf(const CStringUTF8& text) {
    CStringUTF8 copy = text;
    return copy.GetWidth();
}

}  // namespace

CSaveNote::CSaveNote() = default;

CSaveNote::~CSaveNote() {
    // Only unhooks if Open hooked and Close did not, so the two hooks are never removed twice.
    if (hooked_ && document_->mainWindow != nullptr) {
        document_->mainWindow->HookList().Remove(&ime_);
        document_->mainWindow->HookList().Remove(this);
    }
    if (ime_.IsEnabled()) ime_.Disable();
    // The dialog leaves the screen manager's active screens before its sprites are freed.
    screenManager_->RemoveActiveScreen(this);
    FreeParts();
}

void CSaveNote::FreeParts() {
    // The container is released under the render lock so that drawing never sees it half torn
    // down; the layers it held are freed only after it.
    if (container_) {
        CLockGuard render(RenderLock);
        container_->Release();
        container_.reset();
    }
    for (CSpriteLayer** part : {&veil_, &box_, &buttons_, &textLayer_}) {
        Free(*part);
        *part = nullptr;
    }
    Free(picture_);
    picture_ = nullptr;
    // Without hot spots, hit tests find nothing after the parts are gone.
    hotSpots.clear();
}

// Returns 0 if this dialog is turned off in the config, so nothing is built; -1 if the sheet, the
// font or a layer cannot be made; and 1 once the dialog is built and the note drawn.
int32_t CSaveNote::Create(const CStringUTF8& note, bool used) {
    // A used slot takes dialog 6 and a free slot dialog 5; the number picks the text line and the
    // config switch the dialog shows.
    number_ = used ? 6 : 5;
    if (!GetConfigDialogEnable(static_cast<uint32_t>(number_))) return 0;
    picture_ = OpenLayerFile("dialog_p.akb", nullptr, 0, 0, -1, nullptr, 0, 0);
    CSpriteLayer* sheet = AsLayer(picture_);
    if (sheet == nullptr) return -1;

    font_ = std::make_unique<CFontDIB>();
    bool fontMade = false;
    try {
        fontMade = font_->Create(GetFontFaceName(document_->language)) &&
                   font_->SetFont(kCell, kCell) == 1;
    } catch (...) {
        fontMade = false;
    }
    if (!fontMade) {
        font_.reset();
        // A failed font is reset, so DrawLine, which checks font_, never draws with it.
        ShowMessageBox(0, "フォントの作成に失敗しました");
        return -1;
    }

    // The text layer is as deep as the font draws: a face whose letters
    // reach below its cell (g, j, p, q and y of the stand-in for SimHei)
    // draws them and their outline under the cell's rows, within the field.
    textHeight_ = std::clamp(font_->GetDrawnHeight(), kTextHeight, kFieldY + kFieldHeight - kTextY);

    container_ = std::make_unique<CSpriteContainer>();
    container_->Create(nullptr, 0, 0, 0, 0, kDesignWidth, kDesignHeight, kDepth + 1, 0);
    veil_ = AsLayer(CreatePart(0, 0, kDesignWidth, kDesignHeight, kDepth, 0, 0));
    box_ = AsLayer(CreatePart(kBoxX, kBoxY, kBoxWidth, kBoxHeight, kDepth + 1, 0, 0));
    buttons_ = AsLayer(CreatePart(kBoxX, kBoxY, kBoxWidth, kBoxHeight, kDepth + 2, 0, 0));
    textLayer_ = AsLayer(
        CreatePart(kBoxX + kTextX, kBoxY + kTextY, kTextWidth, textHeight_, kDepth + 3, 0, 0));
    if (veil_ == nullptr || box_ == nullptr || buttons_ == nullptr || textLayer_ == nullptr)
        return -1;

    {
        CLockGuard render(RenderLock);
        // Each part joins the container fully opaque and visible; veil, box, buttons and text sit
        // at successively higher depths.
        for (CSpriteLayer* part : {veil_, box_, buttons_, textLayer_}) {
            container_->AddChild(part);
            part->SetAlpha(255);
            part->SetVisibleFlag(1);
        }
        veil_->FillRect(0, 0, kDesignWidth, kDesignHeight, 0x7F000000u, 1);
        box_->BltCopy(0, 0, kBoxWidth, kFrameHeight, sheet, 0, 0, 1);
        // The frame's foot is copied to the box's bottom: with 410 and 80 it lands at y 330 from
        // sheet y 263, overdrawing the last 13 of the 343 rows copied above.
        box_->BltCopy(0, kBoxHeight - kFrameFoot, kBoxWidth, kFrameFoot, sheet, 0,
                      kFrameHeight - kFrameFoot, 1);
        box_->BltAlphaOver(kLineX, kLineY, kLineWidth, kLineHeight, sheet, kLineSheetX,
                           kLineHeight * LineRow(number_), 255);
        box_->FillRect(kFieldX, kFieldY, kFieldWidth, kFieldHeight, kFieldColour, 1);
        buttons_->BltCopy(kLabelX, kLabelY, kLabelWidth, kLabelHeight, sheet, kLabelSheetX,
                          kLabelSheetY, 1);
    }
    hotSpots.clear();
    // Hot spots are in design coordinates, so each rectangle is shifted by the box's origin; the
    // decide button spans x kBoxX+110 to kBoxX+404.
    auto spot = [](int32_t id, int32_t x, int32_t y, int32_t w, int32_t h) {
        return HOTSPOT{static_cast<uint32_t>(id),
                       {kBoxX + x, kBoxY + y, kBoxX + x + w, kBoxY + y + h}};
    };
    hotSpots.push_back(spot(kDecide, kDecideX, kButtonY, kButtonWidth, kButtonHeight));
    hotSpots.push_back(spot(kCancel, kCancelX, kButtonY, kButtonWidth, kButtonHeight));
    hotSpots.push_back(spot(kSwitch, kSwitchX, kSwitchY, kSwitchWidth, kSwitchHeight));
    hotSpots.push_back(spot(kClear, kClearX, kClearY, kClearWidth, kClearHeight));
    // State 0 is the resting look; Update draws state 1 for the hovered button and OnDecide draws
    // state 2 when pressed.
    for (int32_t id : {kDecide, kCancel, kSwitch, kClear}) DrawButton(id, 0);
    // The box and its line are drawn; only the looks of the buttons, the
    // switch and the clear button are read again (they follow the pointer):
    // the sheet's other rows give their memory back.
    ReleasePartRows(picture_, 0, kSwitchSheetY);
    // Kept rows run from 720 to 751 + 4 × 91 = 1115, covering the switch rows (up to off row 3 at
    // 720 + 123), the clear rows and four button rows.
    ReleasePartRows(picture_, kButtonSheetY + 4 * kButtonHeight, INT32_MAX);

    // The note is taken as given here, without CutToFit; only later edits are trimmed.
    text_ = note;
    width_ = ColumnsOf(text_);
    params_.layer = textLayer_;
    // The note is always outlined (in the outline colour above).
    params_.style = SystemInt(*variables_, kSysTextStyle) | kFontEdge;
    caretShown_ = true;
    DrawText(false);
    return 1;
}

plat::Rect CSaveNote::FieldInWindow() const {
    const HotSpotViewport vp = GetHotSpotViewport();
    plat::Rect r;
    const int32_t left = kBoxX + kFieldX, top = kBoxY + kFieldY;
    // If either corner cannot be mapped to the window, an empty rectangle is returned instead of a
    // partial one.
    if (!DesignToWindow(vp, left, top, r.left, r.top) ||
        !DesignToWindow(vp, left + kFieldWidth, top + kFieldHeight, r.right, r.bottom))
        return plat::Rect{};
    return r;
}

void CSaveNote::DrawLine(const CStringUTF8& text, int32_t x, int32_t right) {
    if (!font_) return;
    tagDRAW_TEXT_PARAM record = MakeTextRecord(*variables_, text);
    record.x = record.lineStartX = x;
    record.y = record.lineStartY = 0;
    record.halfCellWidth = kHalfCell;
    record.cellHeight = kCell;
    record.textColor = static_cast<int32_t>(kTextColour);
    record.edgeColor = static_cast<int32_t>(kOutlineColour);
    record.style = params_.style;
    // Glyphs past the right limit are not drawn, so the caller's limit keeps the text inside its
    // area.
    record.rightLimit = right;
    record.bottomLimit = kTextHeight;
    record.lineBreakRule = 0;
    int32_t lineStart = 0;
    CFuncString drawer({font_.get(), font_.get(), font_.get()}, 0, lineStart, false);
    drawer.DrawText(record, textLayer_, font_.get());
}

void CSaveNote::DrawText(bool present) {
    if (textLayer_ == nullptr) return;
    Lock();
    // The whole layer is cleared to transparent first, so shorter text leaves nothing of the old
    // behind.
    textLayer_->FillRect(0, 0, kTextWidth, textHeight_, 0, 1);
    if (!text_.IsEmpty()) DrawLine(text_, 0, kTextWidth);
    // The caret sits after the last column, 10 pixels a column; at width 12 it is drawn 2 pixels
    // wide from x 120.
    if (caretShown_ && width_ <= kComposeBelow)
        textLayer_->FillRect(width_ * kHalfCell, 1, 2, 18, kCaretColour, 1);
    Unlock();
    if (present) RedrawFrame();
}

void CSaveNote::DrawComposition(const plat::ImeComposition& composition) {
    if (textLayer_ == nullptr) return;
    const int32_t x = width_ * kHalfCell;
    // The composition is drawn from the note's end up to column 54; at width 10 that is 440 pixels
    // from x 100.
    const int32_t room = (54 - width_) * kHalfCell;
    Lock();
    textLayer_->FillRect(x, 0, room, textHeight_, 0, 1);
    if (font_ && !composition.text.empty()) {
        const CStringUTF8 text(composition.text);
        DrawLine(text, x, x + room);
        // The composition is underlined; the part being converted thickly.
        const int32_t whole = ColumnsOf(text) * kHalfCell;
        // The thin underline is cut to the room, so a long composition is not underlined past its
        // clipped text.
        textLayer_->FillRect(x, kTextHeight - 1, std::min(whole, room), 1,
                             0xFF000000u | kOutlineColour, 1);
        if (composition.targetLength > 0) {
            // Columns are counted by converting the substrings before and inside the target, so
            // wide characters place the thick line under their full width.
            const int32_t before =
                ColumnsOf(CStringUTF8(composition.text.substr(0, composition.targetStart)));
            const int32_t target = ColumnsOf(CStringUTF8(
                composition.text.substr(composition.targetStart, composition.targetLength)));
            textLayer_->FillRect(x + before * kHalfCell, kTextHeight - 2, target * kHalfCell, 2,
                                 kCaretColour, 1);
        }
    }
    Unlock();
    RedrawFrame();
}

void CSaveNote::DrawButton(int32_t id, int32_t state) {
    CSpriteLayer* sheet = AsLayer(picture_);
    if (sheet == nullptr || buttons_ == nullptr) return;
    Lock();
    switch (id) {
        case kDecide:
        case kCancel:
            buttons_->BltCopy(id == kDecide ? kDecideX : kCancelX, kButtonY, kButtonWidth,
                              kButtonHeight, sheet, id == kDecide ? 0 : kButtonWidth,
                              kButtonSheetY + kButtonHeight * state, 1);
            break;
        case kSwitch: {
            // While the dialog is turned off in the config, the switch always shows its off row,
            // whatever the hover state.
            const bool on = GetConfigDialogEnable(static_cast<uint32_t>(number_));
            buttons_->BltCopy(kSwitchX, kSwitchY, kSwitchWidth, kSwitchHeight, sheet, kSwitchSheetX,
                              kSwitchSheetY + kSwitchHeight * (on ? state : kSwitchOffRow), 1);
            break;
        }
        case kClear:
            buttons_->BltCopy(kClearX, kClearY, kClearWidth, kClearHeight, sheet, kClearSheetX,
                              kClearSheetY + kClearHeight * state, 1);
            break;
        default:
            break;
    }
    Unlock();
    RedrawFrame();
}

void CSaveNote::Show() {
    FadeInContainer(container_.get());
}

void CSaveNote::Close() {
    if (ime_.IsEnabled()) ime_.Disable();
    if (hooked_ && document_->mainWindow != nullptr) {
        document_->mainWindow->HookList().Remove(&ime_);
        document_->mainWindow->HookList().Remove(this);
    }
    hooked_ = false;
    if (container_) {
        {
            CLockGuard render(RenderLock);
            container_->SetVisibleFlag(0);
        }
        RedrawFrame();
    }
    // The IME is disabled before the window hooks are removed, and hooked_ is cleared so the
    // destructor does not unhook again.
    ISelect::Close();
}

void CSaveNote::Open() {
    running = 1;
    hovered = -1;
    // A run that ends without an answer (the window gone) is a cancel.
    result = SCRIPT_VALUE(1);
    if (IMouse* mouse = viewObject_->mouse) {
        mouse->SetCursorId(-1);
        mouse->ShowCursor(true);
    }
    if (!hooked_ && document_->mainWindow != nullptr) {
        ime_.SetWindow(document_->mainWindow->GetHandle());
        document_->mainWindow->HookList().Add(&ime_);
        document_->mainWindow->HookList().Add(this);
        hooked_ = true;
    }
    // The IME gets the field's window rectangle and the columns left for the result, so conversion
    // stops at the note's limit.
    params_.field = FieldInWindow();
    params_.room = kResultColumns - width_;
    ime_.Enable(&params_, document_->language);
    Show();
    caretShown_ = true;
    nextBlink_ = plat::TimeGetTime() + kBlinkMs;
}

void CSaveNote::ResetIme(int32_t room) {
    params_.room = room;
    params_.field = FieldInWindow();
    ime_.Enable(&params_, document_->language);
}

void CSaveNote::SetText(const CStringUTF8& text, int32_t columns) {
    text_ = CutToFit(text, columns);
    width_ = ColumnsOf(text_);
    DrawText(true);
}

void CSaveNote::Update() {
    const uint32_t now = plat::TimeGetTime();
    // The signed difference keeps the blink working when the millisecond clock wraps past its
    // maximum.
    if (static_cast<int32_t>(now - nextBlink_) >= 0) {
        // Each blink flips the caret, but a full note keeps it hidden.
        caretShown_ = !caretShown_ && width_ < kResultColumns;
        DrawText(true);
        nextBlink_ = now + kBlinkMs;
    }
    if (ime_.IsComposing() && width_ < kComposeBelow) {
        // The composition runs inside this call, pumping frames and redrawing each change until it
        // ends with a result or with nothing.
        const std::u16string result =
            ime_.RunComposition([this] { return PumpFrame() != 0; },
                                [this](const plat::ImeComposition& c) { DrawComposition(c); });
        if (!result.empty()) {
            CStringUTF8 joined = text_;
            joined.Append(CStringUTF8(result).Str());
            // The converted text is appended and the whole note trimmed to the result columns and
            // unit limit.
            SetText(joined, kResultColumns);
        } else {
            DrawText(true);
        }
        // The new room is rounded down to even: width 10 gives (53 − 10) & ~1 = 42 columns.
        ResetIme((53 - width_) & ~1);
        // The keys that ended the conversion must not act on the dialog.
        for (uint32_t key : {kKeyReturn, kKeyPadEnter, kKeyEscape, kKeyDelete, kKeyBackspace})
            WaitInputRelease(key);
        // Returning here skips the hover test, so the pointer changes nothing on the frame the
        // composition ended.
        WaitInputRelease(INPUT_LBUTTON);
        WaitInputRelease(INPUT_RBUTTON);
        return;
    }
    const int32_t id = HitTest();
    // Buttons are redrawn only when the hover changes: the old one at rest, the new one lit.
    if (id == hovered) return;
    if (hovered != -1) DrawButton(hovered, 0);
    hovered = id;
    if (hovered != -1) DrawButton(hovered, 1);
}

void CSaveNote::OnBacklogKey() {
    if (!text_.IsEmpty()) {
        // One column fewer keeps only the leading characters that fit, so "ab" becomes "a" and a
        // two-column character is removed whole.
        SetText(text_, width_ - 1);
        ResetIme((53 - width_) & ~1);
    }
    WaitInputRelease(kKeyBackspace);
}

void CSaveNote::MoveTo(int32_t id, uint32_t key) {
    // The cursor is warped onto the target's hot spot and Update runs at once, so the hover and
    // its lit button follow without waiting for the mouse.
    WarpCursorToHotSpot(hotSpots, static_cast<uint32_t>(id));
    Update();
    WaitInputRelease(key);
}

// From no hover the cursor goes to decide; from decide or cancel it goes up to the clear button;
// elsewhere the key does nothing.
void CSaveNote::OnUpKey() {
    if (hovered == -1) return MoveTo(kDecide, kKeyUp);
    if (hovered == kDecide || hovered == kCancel) return MoveTo(kClear, kKeyUp);
    WaitInputRelease(kKeyUp);
}

void CSaveNote::OnDownKey() {
    // Down goes to decide from no hover, to the switch from decide or cancel, and to cancel from
    // the clear button.
    if (hovered == -1) return MoveTo(kDecide, kKeyDown);
    if (hovered == kDecide || hovered == kCancel) return MoveTo(kSwitch, kKeyDown);
    if (hovered == kClear) return MoveTo(kCancel, kKeyDown);
    WaitInputRelease(kKeyDown);
}

void CSaveNote::OnLeftKey() {
    if (hovered == -1 || hovered == kCancel) return MoveTo(kDecide, kKeyLeft);
    WaitInputRelease(kKeyLeft);
}

void CSaveNote::OnRightKey() {
    if (hovered == -1) return MoveTo(kDecide, kKeyRight);
    if (hovered == kDecide) return MoveTo(kCancel, kKeyRight);
    WaitInputRelease(kKeyRight);
}

void CSaveNote::OnCtrlVKey() {
    // The key is waited out first, so the paste runs once per press even when the clipboard holds
    // no text.
    WaitInputRelease(kKeyV);
    std::u16string pasted;
    if (!plat::GetClipboardUnicodeText(pasted)) return;
    // The pasted text replaces the note rather than joining it, cut to the typed columns.
    SetText(CStringUTF8(pasted), kTypedColumns);
}

uint32_t CSaveNote::Hook(plat::WindowId, uint32_t message, plat::WParam wParam, plat::LParam) {
    if (message != plat::WM_CHAR || document_->language != 1 || !ime_.IsEnabled()) return 0;
    const uint32_t code = static_cast<uint32_t>(wParam);
    // Only ASCII digits, '@', A to Z and a to z are appended; other characters are left to the
    // IME.
    const bool taken = (code >= 0x30 && code <= 0x39) || (code >= 0x40 && code <= 0x5A) ||
                       (code >= 0x61 && code <= 0x7A);
    if (taken) {
        CStringUTF8 joined = text_;
        joined.Append(static_cast<char>(code));
        SetText(joined, kTypedColumns);
    }
    // Zero is returned in every case, so the message goes on to the window's other hooks.
    return 0;
}

void CSaveNote::OnDecide() {
    switch (hovered) {
        case kDecide:
            DrawButton(kDecide, 2);
            PlayOkSound(kSoundChannel);
            // The decide button ends the run with 0 and the cancel button with 1.
            result = SCRIPT_VALUE(0);
            running = 0;
            break;
        case kCancel:
            DrawButton(kCancel, 2);
            PlayCancelSound(kSoundChannel);
            result = SCRIPT_VALUE(1);
            running = 0;
            break;
        case kSwitch: {
            DrawButton(kSwitch, 2);
            PlayOkSound(kSoundChannel);
            const uint32_t n = static_cast<uint32_t>(number_);
            // The switch toggles whether this dialog is shown, then is redrawn hovered with its
            // new look.
            SetConfigDialogEnable(n, GetConfigDialogEnable(n) ? 0 : 1);
            DrawButton(kSwitch, 1);
            break;
        }
        case kClear:
            DrawButton(kClear, 2);
            PlayOkSound(kSoundChannel);
            SetText(CStringUTF8(), kResultColumns);
            // Clearing empties the note and gives the IME the full room again.
            ResetIme(kResultColumns);
            DrawButton(kClear, 1);
            break;
        default:
            break;
    }
    ISelect::OnDecide();
}

void CSaveNote::OnCancel() {
    PlayCancelSound(kSoundChannel);
    running = 0;
    // Cancelling from the keyboard or mouse ends with -1, apart from the cancel button's 1.
    result = SCRIPT_VALUE(-1);
    ISelect::OnCancel();
}
