/*
 * Draws and runs the backlog page. The page holds a fixed number of entry blocks, each with a
 * voice icon, a check box and a resume button. It also holds older and newer arrows, a scroll bar,
 * page buttons, a play-checked button and a back button, all cut from log_p.akb onto log_bg.akb.
 * Control ids keep a group in the high byte and a block in the low byte, and hot spots,
 * SetPartState, OnDecide and ArrowKey all split them that way. A block is drawn by replaying its
 * log entry into layer 7 and copying the text onto the page; this also refills the collected voice
 * list that PlayVoiceList plays. Check marks are kept per ring slot, and a resume loads the
 * entry's state and throws kDocRestore.
 */
#include "screens/backlog_screen.h"

#include <algorithm>

#include "app/document.h"
#include "app/input.h"
#include "app/screen_manager.h"
#include "app/view_object.h"
#include "core/config.h"
#include "core/hotspot.h"
#include "platform/sync.h"
#include "render/create_part.h"
#include "render/sprite_layer.h"
#include "render/sprite_manager.h"
#include "script/document_code.h"
#include "script/lib/func_flag.h"
#include "script/lib/script_document.h"
#include "script/script_manager.h"
#include "ui/dialog.h"
#include "ui/message_text.h"

namespace {

// The help strip is a part of this size. ShowHelp copies it onto the page at kHelpX, kHelpY, with
// text drawn at size kHelpTextSize.
constexpr int32_t kHelpWidth = 1176, kHelpHeight = 42;
constexpr int32_t kHelpX = 178, kHelpY = 1011, kHelpTextSize = 25;
constexpr int32_t kThumbPartWidth = 120;
// Where the thumb's top cap, middle and bottom cap lie in the control sheet; each piece is
// kThumbPartWidth wide.
constexpr int32_t kThumbSheetX = 367, kThumbTopY = 573, kThumbMiddleY = 593, kThumbBottomY = 668;
// The cap height and the tallest middle piece copied at a time; BuildScrollThumb tiles the middle
// to reach any thumb height.
constexpr int32_t kThumbCap = 20, kThumbMiddle = 74;
// The width cleared for each block on the page and in layer 7. It stops short of the arrows at x
// 1502, leaving them alone.
constexpr int32_t kBlockClearWidth = 1475;
constexpr int32_t kTextX = 197, kNameY = 72, kTextY = 114, kTextRight = 1373;
constexpr int32_t kTextCopyWidth = 1260, kTextCopyHeight = 260;
// The text's cell: an opening bracket that starts a line hangs one cell left
// of the text box, so a block's text is taken from that far left.
constexpr int32_t kCellWidth = 40;
constexpr int32_t kTextCopyX = kTextX - kCellWidth;
// The point in block 0 the pointer is moved to for a text area; each later block's point is
// kBlockHeight lower.
constexpr int32_t kBlockPointX = 1320, kBlockPointY = 280;
// Equals 0xA, the text areas' group. MovePointerToPart sends this group to kBlockPointX,
// kBlockPointY instead of a hot spot.
constexpr int32_t kTextGroup = 10;
constexpr int32_t kResumeDialog = 3, kResumeDialogDepth = 112;
// Pixels the up and down keys move the pointer during a thumb drag; the key then repeats after
// kDragRepeatDelay.
constexpr int32_t kDragStep = 30;
constexpr uint32_t kDragRepeatDelay = 50;
constexpr int32_t kNameLineValue = 42;
constexpr int32_t kLanguageSimplifiedChinese = 1;

// A control's place on the page and in the controls picture.
struct PIECE {
    int32_t x, y, w, h, sx, sy;
};

// Returns null for a null part or for one that is not a sprite layer, as dynamic_cast gives.
CSpriteLayer* AsLayer(CSprite* sprite) {
    return dynamic_cast<CSpriteLayer*>(sprite);
}

// Exact ids for the scroll controls come first; after that the group in the high byte decides.
// Every block's check box therefore shares one text, and so does every resume button. A group
// without help gives null.
const char* HelpText(int32_t id) {
    switch (id) {
        case CBacklogScreen::kOlder:
            return "１個前の履歴を表示します";
        case CBacklogScreen::kNewer:
            return "１個次の履歴を表示します";
        case CBacklogScreen::kTrack:
            return "履歴をスクロールします";
        case CBacklogScreen::kPageBack:
            return "１ページ分前の履歴を表示します";
        case CBacklogScreen::kPageForward:
            return "１ページ分後の履歴を表示します";
        default:
            break;
    }
    switch (id >> 8) {
        case 0x2:
            return "連続音声再生したい履歴をチェックします";
        case 0x3:
            return "この履歴の箇所からゲームを再開します";
        case 0x6:
            return "チェックを付けた音声を連続再生します";
        case 0xA:
            return "音声を再生します";
        case 0xF:
            return "履歴画面から抜けます";
        default:
            return nullptr;
    }
}

}  // namespace

CBacklogScreen::CBacklogScreen() = default;

CBacklogScreen::~CBacklogScreen() {
    FreeParts();
}

void CBacklogScreen::FreeParts() {
    for (CSprite** part : {&controls_, &background_, &help_, &thumb_}) FreePart(*part);
}

int32_t CBacklogScreen::AcquireSharedParts() {
    // Nothing is made when the base cannot acquire its parts. The help and thumb parts are made
    // once and kept until FreeParts.
    if (ISystemParts::AcquireSharedParts() == 0) return 0;
    if (help_ == nullptr) help_ = CreatePart(0, 0, kHelpWidth, kHelpHeight, -1, 0, 0);
    if (thumb_ == nullptr) thumb_ = CreatePart(0, 0, kThumbPartWidth, kTrackHeight, -1, 0, 0);
    // The hot-spot list is rebuilt on every acquire: four spots per block, moved down kBlockHeight
    // per block, then the seven fixed controls.
    hotSpots.clear();
    for (int32_t i = 0; i < kBlocks; ++i) {
        const int32_t y = kBlockHeight * i;
        hotSpots.push_back(MakeHotSpot(kVoice + i, 5, 147 + y, 138, 238 + y));
        hotSpots.push_back(MakeHotSpot(kCheck + i, 51, 246 + y, 94, 287 + y));
        hotSpots.push_back(MakeHotSpot(kResume + i, 24, 82 + y, 120, 139 + y));
        hotSpots.push_back(
            MakeHotSpot(kText + i, 0, kBlockTop + y, 1457, kBlockTop + kBlockHeight + y));
    }
    hotSpots.push_back(MakeHotSpot(kOlder, 1502, 28, 1562, 159));
    hotSpots.push_back(MakeHotSpot(kNewer, 1502, 912, 1562, 1043));
    hotSpots.push_back(MakeHotSpot(kTrack, 1512, 177, 1552, 889));
    hotSpots.push_back(MakeHotSpot(kPageBack, 1661, 302, 1797, 393));
    hotSpots.push_back(MakeHotSpot(kPageForward, 1661, 762, 1797, 853));
    hotSpots.push_back(MakeHotSpot(kPlayChecked, 1587, 487, 1871, 668));
    hotSpots.push_back(MakeHotSpot(kBack, 1587, 885, 1871, 997));
    return 1;
}

void CBacklogScreen::ReleaseSharedParts() {
    ISystemParts::ReleaseSharedParts();
    FreeParts();
}

// ---- geometry -------------------------------------------------------------------

int32_t CBacklogScreen::ThumbHeight(int32_t maxScroll) {
    // No thumb is drawn when every entry fits. Otherwise the thumb is one pixel shorter per entry
    // beyond the page, never under kMinThumbHeight; a maxScroll of 100 makes it 100 pixels shorter
    // than the track.
    if (maxScroll <= 0) return 0;
    return std::max(kTrackHeight - maxScroll, kMinThumbHeight);
}

int32_t CBacklogScreen::ThumbTop(int32_t maxScroll, int32_t position) {
    const int32_t height = ThumbHeight(maxScroll);
    // With no thumb, the top is the track's bottom edge.
    if (height == 0) return kTrackTop + kTrackHeight;
    // One pixel per entry while the entries fit the track (travel equals the
    // scroll range); scaled to the track beyond that.
    const int64_t travel = kTrackHeight - height;
    const int64_t p = std::clamp(position, 0, maxScroll);
    // Position 0, the newest page, puts the thumb at the bottom, and maxScroll puts it at the top.
    // For example, maxScroll 100 with a travel of 100 and position 25 gives kTrackTop + 100 * 75 /
    // 100 = kTrackTop + 75.
    return kTrackTop + static_cast<int32_t>(travel * (maxScroll - p) / maxScroll);
}

bool CBacklogScreen::BlockFilled(int32_t block) const {
    const int32_t e = BlockEntry(block);
    // A block is filled when it is on the page and its entry index lies within the counted
    // entries.
    return block >= 0 && block < kBlocks && e >= 0 && e < entryCount;
}

bool CBacklogScreen::BlockHasVoice(int32_t block) {
    if (!BlockFilled(block)) return false;
    LOG_ENTRY* entry = Entry(BlockEntry(block));
    return entry != nullptr && entry->hasVoice != 0;
}

bool CBacklogScreen::AnyChecked() const {
    return std::any_of(checkMarks.begin(), checkMarks.end(), [](int32_t m) { return m != 0; });
}

// ---- drawing --------------------------------------------------------------------

ILayer* CBacklogScreen::Sheet() const {
    return AsLayer(controls_);
}

// Copies a w by h piece of the control sheet at sx, sy to x, y on the page. Without a sheet
// nothing is drawn.
void CBacklogScreen::DrawPiece(int32_t x, int32_t y, int32_t w, int32_t h, int32_t sx, int32_t sy) {
    ILayer* sheet = Sheet();
    if (sheet == nullptr) return;
    CLockGuard render(RenderLock);
    DrawImageLayer()->BltCopy(x, y, w, h, sheet, sx, sy, 1);
}

// Fills a page rectangle with 0, erasing any control or text drawn there.
void CBacklogScreen::ClearPage(int32_t x, int32_t y, int32_t w, int32_t h) {
    CLockGuard render(RenderLock);
    DrawImageLayer()->FillRect(x, y, w, h, 0, 1);
}

void CBacklogScreen::Present() {
    RedrawFrame();
}

// Each picture is loaded only while its part is null, so a picture already loaded is kept on
// reopening.
void CBacklogScreen::LoadPictures() {
    if (controls_ == nullptr)
        controls_ = OpenLayerFile("log_p.akb", nullptr, 0, 0, -1, nullptr, 0, 0);
    if (background_ == nullptr)
        background_ = OpenLayerFile("log_bg.akb", nullptr, 0, 0, -1, nullptr, 0, 0);
}

void CBacklogScreen::Open() {
    LoadPictures();
    IBackLog::Open();
    // One mark per ring slot, all cleared, so marks never carry over from an earlier visit.
    checkMarks.assign(scriptManager_->log.entries.size(), 0);
    // Sets the text style for replayed blocks, which stays in force until Close puts the game's
    // values back.
    SetSys(kSysCellWidth, kCellWidth);
    SetSys(kSysLineHeight, 48);
    SetSys(kSysGlyphWidth, 40);
    SetSys(kSysGlyphHeight, 40);
    SetSys(kSysLineStartX, kTextX);
    SetSys(kSysLineStartY, 0);
    SetSys(kSysRightLimit, kTextRight);
    SetSys(kSysBottomLimit, kDesignHeight);
    // Reads the control sheet, so it must follow LoadPictures.
    BuildScrollThumb();

    {
        CLockGuard render(RenderLock);
        // The mask image layer is cleared before the new page is composed.
        MaskImageLayer()->FillRect(0, 0, kDesignWidth, kDesignHeight, 0, 1);
    }
    // offScreen stays 1 while the page is composed and until the fade-in ends.
    offScreen = 1;
    if (CSpriteLayer* background = AsLayer(background_)) {
        CLockGuard render(RenderLock);
        DrawLayer()->BltCopy(0, 0, kDesignWidth, kDesignHeight, background, 0, 0, 1);
    }
    // Composed without presenting; FadeIn is what shows it.
    Redraw(0, 0);
    // Both off-screen layers hold the new picture: over a system screen
    // still on screen the fade-in cross-fades to it.
    MaskLayer()->SetVisibleFlag(1);
    MaskImageLayer()->SetVisibleFlag(1);
    FadeIn(nullptr);
    offScreen = 0;
    SetConfigBackLogMode(100);
}

void CBacklogScreen::Redraw(int32_t scrollState, int32_t present) {
    // Reset so the next Update repaints whatever part is under the pointer in its hover state.
    hovered = -1;
    SetSys(kSysTextColor, -1);
    SetSys(kSysEdgeColor, 0);
    // Blocks are drawn top to bottom, so afterwards the collected voice list holds the voices of
    // the last filled block.
    for (int32_t i = 0; i < kBlocks; ++i) DrawBlock(i, 0);
    for (int32_t id : {kPageBack, kPageForward, kPlayChecked, kBack, kOlder, kNewer})
        SetPartState(id, 0, 0);
    // The scroll bar takes scrollState, so during a drag the thumb is drawn from its pressed
    // column.
    DrawScrollBar(scroll, scrollState, 0);
    if (present != 0) Present();
}

void CBacklogScreen::DrawBlock(int32_t block, int32_t state) {
    const int32_t top = kBlockTop + kBlockHeight * block;
    // The block's area is cleared on the page and in layer 7 even for an empty block, so scrolling
    // leaves no old text behind.
    ClearPage(0, top, kBlockClearWidth, kBlockHeight);
    CSpriteLayer* text = FindObject(kTextLayer);
    if (text != nullptr) {
        CLockGuard render(RenderLock);
        text->FillRect(0, top, kBlockClearWidth, kBlockHeight, 0, 1);
    }
    if (!BlockFilled(block)) return;
    LOG_ENTRY* entry = Entry(BlockEntry(block));
    if (entry == nullptr) return;

    // Drops a voice held by an earlier replay and the collected names, so after this replay the
    // list holds only this block's voices.
    if (!document_->sound.voice.empty() && document_->sound.voice[0])
        document_->sound.voice[0]->ClearPending();
    scriptManager_->collectedVoices.clear();
    // State 2 draws the text in kHighlightColour; other states use -1.
    SetSys(kSysTextColor, state == 2 ? static_cast<int32_t>(kHighlightColour) : -1);
    const int32_t y = kBlockHeight * block;
    // The name goes at kNameY within the block and the message at kTextY below it. Both start at x
    // 197 and wrap at kTextRight.
    SetSys(kSysPenX, kTextX);
    SetSys(kSysLineStartX, kTextX);
    SetSys(kSysPenY, kNameY + y);
    SetSys(kSysLineStartY, kNameY + y);
    DrawEntryText(BlockEntry(block), block);
    SetSys(kSysPenX, kTextX);
    SetSys(kSysLineStartX, kTextX);
    SetSys(kSysPenY, kTextY + y);
    SetSys(kSysLineStartY, kTextY + y);
    SetSys(kSysRightLimit, kTextRight);
    SetSys(kSysBottomLimit, kDesignHeight);

    scriptManager_->textRun = 0;
    // Draws the voice icon in its normal state, only for entries that recorded a voice.
    if (entry->hasVoice != 0) DrawPiece(5, 147 + y, 133, 91, 500, 336);
    // The replay may run script code: a copy keeps the bytes if it changes
    // the log.
    const std::vector<uint8_t> replay = entry->replay;
    CallScript(replay);
    scriptManager_->textRun = 0;

    // Copies 1300 by 260 pixels of layer 7, starting at x 157, onto the page. The width is kTextX
    // + kTextCopyWidth - kTextCopyX = 197 + 1260 - 157, which takes in any hanging bracket.
    if (text != nullptr) {
        CLockGuard render(RenderLock);
        DrawImageLayer()->BltCopy(kTextCopyX, kNameY + y, kTextX + kTextCopyWidth - kTextCopyX,
                                  kTextCopyHeight, text, kTextCopyX, kNameY + y, 1);
    }
    // A block's control id is its group constant ORed with the block number.
    SetPartState(kCheck | block, 0, 0);
    SetPartState(kResume | block, 0, 0);
}

void CBacklogScreen::DrawEntryText(int32_t index, int32_t block) {
    LOG_ENTRY* entry = Entry(index);
    if (entry == nullptr || (entry->name.IsEmpty() && entry->nameMessageId == -1)) return;
    // A name stored as a message id is laid out by the language object from its low 16 bits.
    // Without a language object nothing is drawn.
    if (entry->nameMessageId != -1) {
        ISystemLanguage* language = screenManager_->GetLanguage();
        if (language == nullptr) return;
        language->LayoutMessage(entry->nameMessageId & 0xFFFF);
        return;
    }
    // Simplified Chinese names go through CMessageText's UTF-8 layout at the pen; other languages
    // use the base's 40 by 40 font.
    if (document_->language == kLanguageSimplifiedChinese) {
        tagDRAW_TEXT_PARAM record = MakeTextRecord(*variables_, entry->name);
        record.x = Sys(kSysPenX);
        record.y = Sys(kSysPenY);
        record.halfCellWidth = Sys(kSysCellWidth) / 2;
        record.cellHeight = Sys(kSysLineHeight);
        CMessageText(*document_, nullptr, document_->language)
            .LayoutUtf8Text(record, kNameLineValue);
        return;
    }
    IBackLog::DrawEntryText(index, block);
}

void CBacklogScreen::SetPartState(int32_t id, int32_t state, int32_t present) {
    // The high byte of the id picks the control kind and the low byte the block. Block-row ids for
    // a block off the page are ignored.
    const int32_t group = id >> 8;
    const int32_t block = id & 0xFF;
    const int32_t y = kBlockHeight * block;
    const bool blockControl = group == 1 || group == 2 || group == 3 || group == 0xA;
    if (blockControl && (block < 0 || block >= kBlocks)) return;
    // A negative id, such as a hovered value of -1, draws and presents nothing.
    switch (id < 0 ? -1 : group) {
        case 0x4: {
            if (id == kTrack) {
                if (present == 1) ShowHelp(id);
                DrawScrollBar(scroll, state, 1);
                break;
            }
            const bool older = id == kOlder;
            if (id != kOlder && id != kNewer) return;
            // The older arrow is disabled at the oldest page (scroll == maxScroll) and the newer
            // arrow at the newest (scroll 0). A disabled arrow draws sheet row 3 and shows no
            // help.
            const bool disabled = older ? scroll == maxScroll : scroll == 0;
            if (!disabled && present == 1) ShowHelp(id);
            const int32_t s = disabled ? 3 : state;
            // Each state's row in the sheet is 131 high; the older arrow takes column 344 and the
            // newer arrow column 284.
            DrawPiece(1502, older ? 28 : 912, 60, 131, older ? 344 : 284, 131 * s);
            break;
        }
        case 0x2: {
            // Without a voice the check box is only erased, and OnDecide ignores presses on it.
            if (!BlockHasVoice(block)) {
                ClearPage(51, 246 + y, 43, 41);
                return;
            }
            if (present == 1) ShowHelp(id);
            ClearPage(51, 246 + y, 43, 41);
            // The mark is looked up by the block's ring age. A set mark draws the checked piece
            // whatever the state.
            if (checkMarks[static_cast<size_t>(BlockAge(block))] != 0) {
                DrawPiece(51, 246 + y, 43, 41, 324, 647);
            } else {
                DrawPiece(51, 246 + y, 43, 41, 324, 524 + 41 * state);
            }
            break;
        }
        case 0x3: {
            if (!BlockFilled(block)) return;
            if (present == 1) ShowHelp(id);
            LOG_ENTRY* entry = Entry(BlockEntry(block));
            // An entry not marked as resumable draws the disabled row 3.
            const int32_t s = entry != nullptr && entry->resume != 0 ? state : 3;
            DrawPiece(24, 82 + y, 96, 57, 404, 336 + 57 * s);
            break;
        }
        case 0x6: {
            if (present == 1) ShowHelp(id);
            // Row 3 greys the button while no entry is checked.
            DrawPiece(1587, 487, 284, 181, 0, 181 * (AnyChecked() ? state : 3));
            break;
        }
        case 0x5: {
            const bool back = id == kPageBack;
            if (id != kPageBack && id != kPageForward) return;
            if (present == 1) ShowHelp(id);
            const bool disabled = back ? scroll == maxScroll : scroll == 0;
            const int32_t s = disabled ? 3 : state;
            // Page back uses sheet rows 0 to 3 and page forward rows 4 to 7. A disabled button
            // draws row 3 or row 7.
            DrawPiece(1661, back ? 302 : 762, 136, 91, 688, 91 * (back ? s : s + 4));
            break;
        }
        case 0xF:
            DrawPiece(1587, 885, 284, 112, 404, 112 * state);
            // Back always shows the help of the hovered part, or clears the help when nothing is
            // hovered.
            ShowHelp(hovered);
            break;
        case 0xA:
            if (BlockHasVoice(block)) {
                DrawPiece(5, 147 + y, 133, 91, 500, 336 + 91 * state);
                // The group of kText, 0xA, maps in HelpText to the play-voice text. A block
                // without a voice clears the help instead.
                if (present == 1) ShowHelp(kText);
            } else if (present == 1) {
                ShowHelp(-1);
            }
            break;
        default:
            return;
    }
    // With present 0, the change waits for a later Present to be shown.
    if (present != 0) Present();
}

// Clears the help part and writes the text for id into it; -1 and ids without help get no text. It
// then copies the part onto the page without presenting.
void CBacklogScreen::ShowHelp(int32_t id) {
    CSpriteLayer* help = AsLayer(help_);
    if (help == nullptr) return;
    {
        CLockGuard render(RenderLock);
        help->FillRect(0, 0, kHelpWidth, kHelpHeight, 0, 1);
    }
    if (const char* text = id == -1 ? nullptr : HelpText(id))
        DrawSystemText(text, help, kHelpTextColour, kHelpTextSize, 0, 0, kHelpWidth, kHelpHeight);
    CLockGuard render(RenderLock);
    DrawImageLayer()->BltCopy(kHelpX, kHelpY, kHelpWidth, kHelpHeight, help, 0, 0, 1);
}

// A thumbWidth of 0 marks that there is no thumb, and DrawScrollBar then draws only the cleared
// track.
void CBacklogScreen::BuildScrollThumb() {
    thumbWidth = 0;
    thumbHeight = 0;
    CSpriteLayer* thumb = AsLayer(thumb_);
    if (thumb == nullptr) return;
    CLockGuard render(RenderLock);
    thumb->FillRect(0, 0, kThumbPartWidth, kTrackHeight, 0, 1);
    // The range is measured against kBlocks, so only a log longer than one page gets a thumb.
    const int32_t range = CountLogEntries() - kBlocks;
    ILayer* sheet = Sheet();
    if (range <= 0 || sheet == nullptr) return;
    thumbHeight = ThumbHeight(range);
    thumb->BltCopy(0, 0, kThumbPartWidth, kThumbCap, sheet, kThumbSheetX, kThumbTopY, 1);
    // Copies the top cap, tiles the middle in pieces of at most 74, then copies the bottom cap. A
    // 200-pixel thumb fills its middle as 74 + 74 + 12, from y 20 to y 180.
    for (int32_t y = kThumbCap; y < thumbHeight - kThumbCap;) {
        const int32_t h = std::min(kThumbMiddle, thumbHeight - kThumbCap - y);
        thumb->BltCopy(0, y, kThumbPartWidth, h, sheet, kThumbSheetX, kThumbMiddleY, 1);
        y += h;
    }
    thumb->BltCopy(0, thumbHeight - kThumbCap, kThumbPartWidth, kThumbCap, sheet, kThumbSheetX,
                   kThumbBottomY, 1);
    // The part holds the thumb's states side by side, kThumbWidth apart, and DrawScrollBar picks
    // column kThumbWidth * state.
    thumbWidth = kThumbWidth;
}

void CBacklogScreen::DrawScrollBar(int32_t position, int32_t state, int32_t present) {
    // The whole track is cleared first, so the old thumb disappears wherever the new one goes.
    ClearPage(kTrackX, kTrackTop, kThumbWidth, kTrackHeight);
    CSpriteLayer* thumb = AsLayer(thumb_);
    if (maxScroll > 0 && thumb != nullptr && thumbWidth > 0) {
        CLockGuard render(RenderLock);
        DrawImageLayer()->BltCopy(kTrackX, ThumbTop(maxScroll, position), thumbWidth, thumbHeight,
                                  thumb, kThumbWidth * state, 0, 1);
    }
    if (present != 0) Present();
}

// ---- input ----------------------------------------------------------------------

void CBacklogScreen::Update() {
    const int32_t h = HitTest();
    // Help is cleared when the pointer leaves a part; the new part draws its own help through
    // SetPartState with present 1.
    if (h == hovered) return;
    if (hovered != -1) {
        ShowHelp(-1);
        SetPartState(hovered, 0, 1);
    }
    hovered = h;
    if (h == -1) {
        ShowHelp(-1);
        Present();
    } else {
        SetPartState(h, 1, 1);
    }
}

void CBacklogScreen::WaitDecideRelease() {
    for (uint32_t code : decideCodes) WaitInputRelease(code);
}

void CBacklogScreen::ScrollTo(int32_t position, int32_t scrollState) {
    // Clamps the position to the scroll range, then redraws and presents the page at once.
    scroll = std::clamp(position, 0, maxScroll);
    Redraw(scrollState, 1);
}

void CBacklogScreen::DragScrollBar() {
    // There is nothing to drag when every entry fits on the page.
    if (maxScroll <= 0) return;
    // Gives the pointer in design coordinates; without a mouse it gives the stored cursorX,
    // cursorY.
    const auto pointer = [this](int32_t& x, int32_t& y) {
        x = cursorX;
        y = cursorY;
        if (viewObject_->mouse == nullptr) return;
        plat::Point pt{};
        viewObject_->mouse->GetCursorPos(pt);
        WindowToDesign(GetHotSpotViewport(), pt.x, pt.y, x, y);
    };
    int32_t prevX = 0, prevY = 0;
    pointer(prevX, prevY);
    // The remainder of the division is carried between steps, so slow drags still add up to whole
    // entries.
    dragRemainder_ = 0;
    do {
        int32_t x = 0, y = 0;
        pointer(x, y);
        // The up and down keys move the pointer kDragStep pixels, then wait for the key's repeat
        // with repeatDelay set to kDragRepeatDelay.
        for (uint32_t key : {uint32_t{kKeyDown}, uint32_t{kKeyUp}}) {
            if (!IsInputDown(key)) continue;
            y += key == kKeyDown ? kDragStep : -kDragStep;
            repeatDelay = kDragRepeatDelay;
            MoveCursor(x - cursorX, y - cursorY);
            WaitInputRepeat(key);
            break;
        }
        const int32_t top = ThumbTop(maxScroll, scroll);
        // A pointer above the thumb pages towards older entries and one below it towards newer
        // entries, each by kPageStep.
        if (y < top) {
            ScrollTo(std::min(scroll + kPageStep, maxScroll), 2);
        } else if (y > top + thumbHeight) {
            ScrollTo(std::max(scroll - kPageStep, 0), 2);
        } else if ((x != prevX || y != prevY) && y != prevY) {
            // Pixels to entries: one to one while the entries fit the track.
            const int64_t travel = kTrackHeight - thumbHeight;
            // Moving up raises scroll. With maxScroll 400 and a travel of 200, 1 pixel up gives
            // moved 400 and 2 entries. With maxScroll 300, 1 pixel gives 1 entry with 100 carried,
            // so the next pixel gives 400 and 2 entries.
            const int64_t moved = static_cast<int64_t>(prevY - y) * maxScroll + dragRemainder_;
            const int64_t entries = moved / travel;
            dragRemainder_ = static_cast<int32_t>(moved - entries * travel);
            ScrollTo(static_cast<int32_t>(std::clamp<int64_t>(scroll + entries, 0, maxScroll)), 2);
            prevX = x;
            prevY = y;
        }
        // A PumpFrame result of 0 ends the drag; otherwise the drag runs while decide or touch
        // drag is held.
        if (PumpFrame() == 0) break;
        plat::Sleep(1);
    } while (IsInputDown(INPUT_DECIDE) || IsInputDown(INPUT_TOUCH_DRAG));
    DrawScrollBar(scroll, 0, 1);
}

int32_t CBacklogScreen::PlayVoiceList() {
    int32_t result = 1;
    // True while voice channel 0 exists and is playing.
    const auto playing = [this] {
        return !document_->sound.voice.empty() && document_->sound.voice[0] &&
               document_->sound.voice[0]->IsPlaying();
    };
    // Plays the collected names in order, and the list ends when PlayListVoice returns false.
    for (int32_t k = 0; PlayListVoice(k); ++k) {
        bool stop = false;
        while (playing()) {
            // Decide, or a PumpFrame result of 0, stops the voice and the rest of the list while
            // keeping result 1. Cancel stops them and makes the result 0.
            if (PumpFrame() == 0 || IsInputDown(INPUT_DECIDE)) {
                StopBacklogVoice();
                stop = true;
                break;
            }
            if (IsInputDown(INPUT_CANCEL)) {
                StopBacklogVoice();
                result = 0;
                stop = true;
                break;
            }
            plat::Sleep(1);
        }
        if (stop) break;
    }
    // Both inputs are waited out and the list is emptied, so the next replay collects into a fresh
    // list.
    WaitInputRelease(INPUT_DECIDE);
    WaitInputRelease(INPUT_CANCEL);
    ClearWheel();
    scriptManager_->collectedVoices.clear();
    return result;
}

void CBacklogScreen::ReplayCheckedVoices() {
    SetPartState(hovered, 2, 1);
    WaitDecideRelease();
    lastVoiceCancelled_ = 0;
    // Walks the marks from the highest age down. It stops on cancel, after a cancelled list, or
    // when PumpFrame returns 0.
    for (int32_t age = static_cast<int32_t>(checkMarks.size()) - 1; age >= 0; --age) {
        if (IsInputDown(INPUT_CANCEL) || lastVoiceCancelled_ != 0 || PumpFrame() == 0) break;
        plat::Sleep(1);
        if (checkMarks[static_cast<size_t>(age)] == 0) continue;
        // An entry off the page is scrolled to block 0. ScrollTo(age - (kBlocks - 1)) makes block
        // = scroll - age + kBlocks - 1 equal 0 unless the clamp moved scroll. An age equal to
        // scroll is the bottom block.
        if (age < scroll || age > scroll + kBlocks - 1) ScrollTo(age - (kBlocks - 1), 0);
        const int32_t block = scroll - age + kBlocks - 1;
        if (block < 0 || block >= kBlocks) continue;  // an entry that is gone
        StopBacklogVoice();
        // Redrawing the block highlighted also collects its voices, which PlayVoiceList then
        // plays.
        DrawBlock(block, 2);
        Present();
        const int32_t r = PlayVoiceList();
        DrawBlock(block, 0);
        Present();
        if (r == 0) lastVoiceCancelled_ = 1;
    }
    // The hovered part is shown normal again and hovered is reset, so Update repaints the part
    // under the pointer.
    SetPartState(hovered, 0, 1);
    hovered = -1;
}

void CBacklogScreen::OnPointerInput() {
    // Only a press on the track starts a drag. Afterwards the arrows and the thumb are redrawn in
    // their normal state.
    if (hovered != kTrack) return;
    DragScrollBar();
    SetPartState(kOlder, 0, 0);
    SetPartState(kNewer, 0, 0);
    DrawScrollBar(scroll, 0, 0);
    Present();
    hovered = -1;
}

void CBacklogScreen::OnDecide() {
    const int32_t h = hovered;
    if (h == -1) return;
    const int32_t group = h >> 8;
    const int32_t i = h & 0xFF;
    switch (group) {
        case 0x1:
        case 0xA: {
            // With voices off in the configuration the press is ignored.
            if (!GetConfigVoiceEnable()) return;
            if (!BlockHasVoice(i)) {
                WaitDecideRelease();
                return;
            }
            PlayOkSound(kSoundChannel);
            StopBacklogVoice();
            // Drawing the block highlighted refills the collected voice list with its voices
            // before they play.
            DrawBlock(i, 2);
            SetPartState(h, 2, 1);
            ShowHelp(-1);
            Present();
            WaitInputRelease(INPUT_DECIDE);
            PlayVoiceList();
            DrawBlock(i, 0);
            SetPartState(h, 0, 1);
            ShowHelp(-1);
            Present();
            hovered = -1;
            return;
        }
        case 0x4:
            if (h == kOlder || h == kNewer) {
                const bool older = h == kOlder;
                // A press on a disabled arrow does nothing; the older arrow moves one entry back,
                // which is scroll + 1.
                if (older ? scroll == maxScroll : scroll == 0) return;
                PlayOkSound(kSoundChannel);
                SetPartState(h, 2, 1);
                ScrollTo(scroll + (older ? 1 : -1), 0);
            } else if (h == kTrack) {
                DragScrollBar();
                SetPartState(kOlder, 0, 0);
                SetPartState(kNewer, 0, 0);
                DrawScrollBar(scroll, 0, 0);
                Present();
            } else {
                return;
            }
            hovered = -1;
            WaitDecideRelease();
            return;
        case 0x2: {
            if (!BlockHasVoice(i)) return;
            // Toggles the slot for the block's ring age, so the mark stays with the entry while
            // scrolling. The play-checked button is redrawn because whether it is enabled depends
            // on there being any mark.
            int32_t& mark = checkMarks[static_cast<size_t>(BlockAge(i))];
            mark = mark != 0 ? 0 : 1;
            SetPartState(h, 1, 1);
            SetPartState(kPlayChecked, 0, 1);
            WaitDecideRelease();
            return;
        }
        case 0x3:
            Resume(i);
            return;
        case 0x6:
            if (!AnyChecked()) return;
            PlayOkSound(kSoundChannel);
            ReplayCheckedVoices();
            WaitDecideRelease();
            return;
        case 0x5: {
            const bool back = h == kPageBack;
            if (h != kPageBack && h != kPageForward) return;
            // Each button is disabled at the end its page moves towards. Otherwise the page moves
            // kPageStep entries, clamped to the range.
            if (back ? scroll == maxScroll : scroll == 0) return;
            PlayOkSound(kSoundChannel);
            SetPartState(h, 2, 1);
            WaitDecideRelease();
            ScrollTo(
                back ? std::min(scroll + kPageStep, maxScroll) : std::max(scroll - kPageStep, 0),
                0);
            hovered = -1;
            WaitDecideRelease();
            return;
        }
        case 0xF:
            PlayOkSound(kSoundChannel);
            SetPartState(h, 2, 1);
            WaitDecideRelease();
            // Back ends the run with -1, as cancel does.
            result = SCRIPT_VALUE(-1);
            running = 0;
            return;
        default:
            return;
    }
}

void CBacklogScreen::Resume(int32_t block) {
    // A press on an empty block only waits for the release.
    if (!BlockFilled(block)) {
        WaitDecideRelease();
        return;
    }
    PlayOkSound(kSoundChannel);
    SetPartState(kResume | block, 2, 1);
    WaitDecideRelease();
    LOG_ENTRY* entry = Entry(BlockEntry(block));
    // An entry that cannot be resumed stops here, after its pressed state has been drawn.
    if (entry == nullptr || entry->resume == 0) return;
    {
        CDialog dialog;
        // A confirmation that returns nonzero cancels the resume. When the dialog cannot be made,
        // the resume goes ahead without asking.
        if (dialog.Create(kResumeDialog, kResumeDialogDepth) == 1) {
            SCRIPT_VALUE answer;
            if (dialog.Run(answer).integer != 0) return;
        }
    }
    // ApplyLoaded runs first; then the entry's script state and variable store replace the current
    // ones.
    CFuncFlag(*document_).ApplyLoaded(0, nullptr);
    document_->scriptState = entry->Table();
    *variables_ = entry->Snapshot();
    SetConfigOneMes(0);
    // The message window is refreshed once Close has put the text style
    // back; set only now, so that nothing failing on the way leaves it for
    // the next time the backlog closes.
    resuming = true;
    // Close runs before the caller sees this, restoring the text-style values over the loaded
    // store.
    throw kDocRestore;
}

// ---- arrow keys -----------------------------------------------------------------

void CBacklogScreen::MovePointerToPart(int32_t group, int32_t item) {
    // A block's text area gets a fixed point inside the block. The pointer is warped to any other
    // part through its hot-spot id, group << 8 | item.
    if (group == kTextGroup) {
        const int32_t x = kBlockPointX, y = kBlockPointY + kBlockHeight * item;
        MoveCursor(x - cursorX, y - cursorY);
        return;
    }
    WarpCursorToHotSpot(hotSpots, static_cast<uint32_t>(group << 8 | item));
}

void CBacklogScreen::MoveToLowestBlock() {
    // Targets the bottom-most filled block, or the bottom block when no block is filled.
    for (int32_t i = kBlocks - 1; i >= 0; --i) {
        if (BlockFilled(i)) return MovePointerToPart(kTextGroup, i);
    }
    MovePointerToPart(kTextGroup, kBlocks - 1);
}

// direction: 0 up, 1 down, 2 left, 3 right.
void CBacklogScreen::ArrowKey(uint32_t key, int32_t direction) {
    const int32_t h = hovered;
    // The hovered id is split as elsewhere, with the group in the high byte and the block in the
    // low byte.
    const int32_t group = h >> 8, i = h & 0xFF;
    const auto to = [this](int32_t id) { MovePointerToPart(id >> 8, id & 0xFF); };
    const auto block = [this](int32_t b) { MovePointerToPart(kTextGroup, b); };
    const bool blockRow = h != -1 && (group == 1 || group == 2 || group == 3 || group == 0xA);
    // With nothing hovered, any arrow goes to the bottom block.
    if (h == -1) {
        block(kBlocks - 1);
    } else if (blockRow) {
        // Arrows within a block row act only on filled blocks.
        if (BlockFilled(i)) {
            switch (group) {
                case 0xA:
                    if (direction == 0 && i > 0 && BlockFilled(i - 1)) block(i - 1);
                    if (direction == 1 && i < kBlocks - 1) block(i + 1);
                    if (direction == 2) to(kResume | i);
                    // Right from a text area goes to the older arrow from block 0 and to the newer
                    // arrow from any other block.
                    if (direction == 3) to(i == 0 ? kOlder : kNewer);
                    break;
                case 0x1:
                    if (direction == 0) to(kResume | i);
                    if (direction == 1) to(kCheck | i);
                    if (direction == 3) block(i);
                    break;
                case 0x2:
                    if (direction == 0) to(kVoice | i);
                    if (direction == 1) to(kResume | (i + 1));
                    if (direction == 3) block(i);
                    break;
                case 0x3:
                    if (direction == 0 && i > 0 && BlockFilled(i - 1))
                        to(BlockHasVoice(i - 1) ? kCheck | (i - 1) : kResume | (i - 1));
                    if (direction == 1) to(BlockHasVoice(i) ? kVoice | i : kResume | (i + 1));
                    if (direction == 3) block(i);
                    break;
                default:
                    break;
            }
        }
    } else {
        struct ROW {
            int32_t id, up, down, left, right;  // -1 stays; -2 the lowest block; -3 home
        };
        // Gives each fixed control's target for every direction, looked up by its id. An id not in
        // the table does not move.
        static constexpr ROW kRows[] = {
            {kOlder, -1, kNewer, -2, kPageBack},
            {kNewer, kOlder, -1, -3, kBack},
            {kTrack, kOlder, kNewer, -2, kPageForward},
            {kPageBack, -1, kPlayChecked, kOlder, -1},
            {kPageForward, kPlayChecked, kBack, kNewer, -1},
            {kPlayChecked, kPageBack, kPageForward, kNewer, -1},
            {kBack, kPageForward, -1, kNewer, -1},
        };
        for (const ROW& row : kRows) {
            if (row.id != h) continue;
            const int32_t target = direction == 0   ? row.up
                                   : direction == 1 ? row.down
                                   : direction == 2 ? row.left
                                                    : row.right;
            if (target == -2) {
                MoveToLowestBlock();
            } else if (target == -3) {
                block(kBlocks - 1);
            } else if (target != -1) {
                to(target);
            }
            break;
        }
    }
    // Update repaints the hover and help for the pointer's new place, and the key is waited out so
    // one press moves one step.
    Update();
    WaitInputRelease(key);
}

// The four arrow keys map to directions 0 to 3 of ArrowKey.
void CBacklogScreen::OnUpKey() {
    ArrowKey(kKeyUp, 0);
}
void CBacklogScreen::OnDownKey() {
    ArrowKey(kKeyDown, 1);
}
void CBacklogScreen::OnLeftKey() {
    ArrowKey(kKeyLeft, 2);
}
void CBacklogScreen::OnRightKey() {
    ArrowKey(kKeyRight, 3);
}
