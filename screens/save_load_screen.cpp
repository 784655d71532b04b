// The save and load screens' common part: pictures, drawing, hover, keys,
// the wheel, the scroll bar and the common controls.
#include <algorithm>
#include <array>
#include <cstring>
#include <memory>

#include "app/document.h"
#include "app/input.h"
#include "app/view_object.h"
#include "core/config.h"
#include "core/hotspot.h"
#include "core/file.h"
#include "platform/sync.h"
#include "platform/text_input.h"
#include "render/create_part.h"
#include "render/sprite_layer.h"
#include "render/sprite_manager.h"
#include "screens/save_load.h"
#include "script/lib/func_flag.h"
#include "ui/dialog.h"

namespace {

// Where things are on the design screen.
constexpr int32_t kListX = 1, kListY = 109, kListWidth = 1455, kListHeight = 875;
// Rows repeat every 125 pixels but each row picture is 123 tall, so the last 2 of a row's band
// stay clear; seven rows fill 7 x 125 = 875, the list's full height, and row r's band starts 125 r
// down the list layer (kListY + 125 r on screen).
constexpr int32_t kRowPitch = 125, kRowHeight = 123;
// Row r's delete control lies inside that row's band, at x 1307 and y 125 + 125 r (row 2: 375),
// both when drawn and in its hot spot.
constexpr int32_t kDeleteX = 1307, kDeleteY = 125, kDeleteWidth = 136, kDeleteHeight = 91;
constexpr int32_t kLabelWidth = 1040, kLabelHeight = 40;
constexpr int32_t kHelpX = 178, kHelpY = 1011, kHelpWidth = 1176, kHelpHeight = 42;
// The bar runs from y 177 to 889 on screen; the thumb moves and shrinks within those 712 pixels.
constexpr int32_t kBarX = 1512, kBarY = 177, kBarWidth = 40, kBarHeight = 712;
// The thumb is 712 - 5 x lastPosition_ tall and its top is at 177 + 5 x position. With 20 entries
// lastPosition_ is 13, the thumb 647 tall, and at position 13 its top is 242, so its bottom
// reaches 889 exactly.
constexpr int32_t kThumbTravel = 5;  // thumb pixels per list row
// The scroll strip holds three 40-wide thumb pictures side by side (normal, hovered, pressed at x
// 0, 40, 80); DrawThumb picks one by its state.
constexpr int32_t kScrollStripX = 608, kScrollStripWidth = 120;
// Sheet rows of the thumb's pieces: a 20-pixel top cap, a 74-pixel middle piece tiled as often as
// needed, and a 20-pixel bottom cap.
constexpr int32_t kCapTopY = 1032, kMiddleY = 1052, kCapBottomY = 1128, kCap = 20, kMiddle = 74;
// The title plate is blended onto the background in Open; the sheet y picks the save or the load
// plate.
constexpr int32_t kPlateX = 1612, kPlateY = 31, kPlateWidth = 265, kPlateHeight = 158;
constexpr int32_t kPlateSheetX = 700, kPlateSaveY = 767, kPlateLoadY = 609;
// A row's pieces, relative to its top left.
constexpr int32_t kRowSheetX = 973;
// The slot number is three 24-wide digits at x 445, 471 and 497; digit d is taken from sheet x 973
// + 24 d.
constexpr int32_t kDigitSheetY = 1107, kDigitWidth = 24, kDigitHeight = 35, kDigitY = 17;
constexpr int32_t kDigitX[3] = {445, 471, 497};
// Date and time glyphs are 15 x 21; digit d comes from sheet x 973 + 15 d, the slash and colon
// from their own cells.
constexpr int32_t kCharSheetY = 1142, kCharWidth = 15, kCharHeight = 21, kCharY = 34;
constexpr int32_t kSlashSheetX = 1123, kColonSheetX = 1138;
// Eight glyphs of 15 pixels make each string 120 wide, so the date (565 to 685) ends before the
// time starts at 701.
constexpr int32_t kDateX = 565, kTimeX = 701;
constexpr int32_t kLabelX = 244, kLabelY = 68;
constexpr int32_t kThumbX = 27, kThumbY = 7;
constexpr uint32_t kLabelColour = 0xFF8400;
constexpr int32_t kLabelSize = 38, kHelpSize = 25;
// Depth at which the confirmation dialogs are made, above the screen's layers.
constexpr int32_t kDialogDepth = 128;
// While the thumb is dragged, a held up or down key moves the pointer 15 pixels every 50 ms.
constexpr uint32_t kDragKeyRepeatMs = 50;
constexpr int32_t kDragKeyStep = 15;

// A control's place and size on the screen and its picture in the sheet
// (state s at sheet y + dy s).
struct CONTROL_PICTURE {
    // Placement and sheet position of one control; state s's picture is dy pixels below state s -
    // 1's, so the picture of state s is at sheetY + dy s.
    int32_t x, y, w, h, sheetX, sheetY, dy;
};

// The pictures and layers both screens share.
struct SCREEN_PARTS {
    // How many ISaveLoad objects hold the shared parts (each counted once, through holdsParts_);
    // the layers are freed when it drops back to 0.
    int32_t count = 0;
    // Opened by LoadPictures, swapped by Reset, freed by ReleasePictures and FreeScreenParts; null
    // while closed, and drawing is then skipped.
    CSprite* sheet = nullptr;
    // The sheet's file: the language's own once Reset has chosen it.
    CStringUTF8 sheetName = "saveload_p.akb";
    CSpriteLayer* list = nullptr;
    CSpriteLayer* label = nullptr;
    CSpriteLayer* help = nullptr;
    CSpriteLayer* scroll = nullptr;
    CSpriteLayer* thumbnail = nullptr;
};
// Shared by every ISaveLoad object, so the save and load screens reuse one set of layers when they
// switch to each other.
SCREEN_PARTS g_parts;

// Null when the sheet is not open or is not a sprite layer; every drawing method returns early on
// null.
ILayer* Sheet() {
    return dynamic_cast<CSpriteLayer*>(g_parts.sheet);
}

// Passes the layer to FreePart as a plain sprite and then clears the caller's pointer itself, so a
// freed layer is never drawn into again.
void FreeLayer(CSpriteLayer*& layer) {
    CSprite* sprite = layer;
    FreePart(sprite);
    layer = nullptr;
}

// Row controls are 0x600 to 0x606, one per visible row.
bool IsRow(int32_t id) {
    return id >= ISaveLoad::kRowGroup && id < ISaveLoad::kRowGroup + ISaveLoad::kRows;
}

// Delete controls are 0 to 6, numbered like their rows.
bool IsDelete(int32_t id) {
    return id >= 0 && id < ISaveLoad::kRows;
}

// Frees the sheet and all five layers; each pointer is left null, so a later AcquireSharedParts
// builds them afresh.
void FreeScreenParts() {
    FreePart(g_parts.sheet);
    for (CSpriteLayer** layer :
         {&g_parts.list, &g_parts.label, &g_parts.help, &g_parts.scroll, &g_parts.thumbnail})
        FreeLayer(*layer);
}

}  // namespace

// The base parts come first; a second call from an object already holding the shared parts returns
// 1 without counting it again. The first holder builds the five layers, and if any cannot be made
// (null or a thrown CStringUTF8) everything made so far is freed and 0 returns without counting.
int32_t ISaveLoad::AcquireSharedParts() {
    if (ISystemParts::AcquireSharedParts() == 0) return 0;
    if (holdsParts_) return 1;
    if (g_parts.count == 0) {
        try {
            // Makes a part of the given size and keeps it only when it is a sprite layer; any
            // other part is freed and null is returned.
            auto make = [this](int32_t w, int32_t h) {
                CSprite* part = CreatePart(0, 0, w, h, -1, 0, 0);
                auto* layer = dynamic_cast<CSpriteLayer*>(part);
                if (layer == nullptr) FreePart(part);
                return layer;
            };
            g_parts.list = make(kListWidth, kListHeight);
            // A note's letters may reach below its line (a face whose
            // letters reach below its cell): the label is as deep as they.
            g_parts.label = make(kLabelWidth, kLabelHeight + SystemTextDepth(kLabelSize));
            g_parts.help = make(kHelpWidth, kHelpHeight);
            g_parts.scroll = make(kScrollStripWidth, kBarHeight);
            g_parts.thumbnail = make(kThumbnailWidth, kThumbnailHeight);
        } catch (const CStringUTF8&) {
        }
        // Every layer is required: drawing code assumes that once parts are held, all of them
        // exist.
        if (g_parts.list == nullptr || g_parts.label == nullptr || g_parts.help == nullptr ||
            g_parts.scroll == nullptr || g_parts.thumbnail == nullptr) {
            FreeScreenParts();
            return 0;
        }
    }
    // Counted only after success, so a failed acquire leaves the count untouched.
    ++g_parts.count;
    holdsParts_ = true;
    return 1;
}

// The flag is cleared before the count drops, so ReleaseSharedParts followed by the destructor
// counts this object down once only.
void ISaveLoad::DropScreenParts() {
    if (!holdsParts_) return;
    holdsParts_ = false;
    if (--g_parts.count == 0) FreeScreenParts();
}

// Shared parts go before the base's parts, the reverse of AcquireSharedParts.
void ISaveLoad::ReleaseSharedParts() {
    DropScreenParts();
    ISystemParts::ReleaseSharedParts();
}

// screenNumber also takes the mode, and Open sets it again on each visit.
ISaveLoad::ISaveLoad(int32_t screenMode) : mode(screenMode) {
    screenNumber = screenMode;
}

ISaveLoad::~ISaveLoad() {
    DropScreenParts();
}

// Does nothing while no object holds the parts; an open sheet is kept, and a closed one is
// reopened under sheetName, which may be the localised name Reset chose.
void ISaveLoad::LoadPictures() {
    if (g_parts.count == 0) return;
    if (g_parts.sheet == nullptr)
        g_parts.sheet = OpenLayerFile(g_parts.sheetName, nullptr, 0, 0, -1, nullptr, 0, 0);
}

// Only the sheet and the list's pixels go; the layers themselves stay until the last holder drops
// them. The pixels are released under the render lock so a frame being drawn never reads them
// mid-release.
void ISaveLoad::ReleasePictures() {
    FreePart(g_parts.sheet);
    CLockGuard render(RenderLock);
    ReleasePartPixels(g_parts.list);
}

// The localised sheet is opened before the old one is freed, so a sheet that fails to open leaves
// the previous one in use; the name is kept so LoadPictures reopens the same sheet later.
void ISaveLoad::Reset(int32_t) {
    if (g_parts.count == 0) return;
    const CStringUTF8 name = LocalizeFileName("saveload_p.akb");
    CSprite* sheet = OpenLayerFile(name, nullptr, 0, 0, -1, nullptr, 0, 0);
    if (dynamic_cast<CSpriteLayer*>(sheet) == nullptr) {
        FreePart(sheet);
        return;
    }
    FreePart(g_parts.sheet);
    g_parts.sheet = sheet;
    g_parts.sheetName = name;
}

// ---- the list ----------------------------------------------------------------------------

int32_t ISaveLoad::EntryCount() const {
    // The save screen adds the new-save row: five normal saves give six entries. The clamp keeps a
    // bad shownSeries inside slotCounts.
    if (mode == kScreenSave) return slotCounts[kSeriesNormal] + 1;
    return slotCounts[std::clamp(shownSeries, 0, 2)];
}

// On the save screen index i is slot i (0 the new-save row). On the load screen it is the series'
// first slot plus the index, so index 0 of the normal tab is slot 1.
uint32_t ISaveLoad::SlotOfIndex(int32_t index) const {
    if (mode == kScreenSave) return static_cast<uint32_t>(index);
    const uint32_t firsts[3] = {1, kAutoFirst, kQuickFirst};
    return firsts[std::clamp(shownSeries, 0, 2)] + static_cast<uint32_t>(index);
}

// Row r shows list entry position + r; rows past the last entry stay empty.
bool ISaveLoad::RowEnabled(int32_t row) const {
    return row >= 0 && row < kRows && position + row < EntryCount();
}

// Recounts the slots, then keeps position within the new last position so a deletion cannot leave
// the list scrolled past its end.
void ISaveLoad::Recount() {
    CountSlots();
    lastPosition_ = std::max(0, EntryCount() - kRows);
    position = std::clamp(position, 0, lastPosition_);
    // Example: 8 entries give lastPosition_ 1 and a 707-pixel thumb; with 7 or fewer the thumb is
    // the whole bar but DrawThumb does not draw it.
    thumbHeight_ = kBarHeight - kThumbTravel * lastPosition_;
    ILayer* sheet = Sheet();
    if (sheet == nullptr || g_parts.scroll == nullptr) return;
    CSpriteLayer* s = g_parts.scroll;
    s->ClearRect(0, 0, kScrollStripWidth, kBarHeight);
    // A thumb shorter than its two caps gets no picture, and the strip stays cleared.
    if (thumbHeight_ < 2 * kCap) return;
    s->BltCopy(0, 0, kScrollStripWidth, kCap, sheet, kScrollStripX, kCapTopY, 1);
    // Middle pieces are tiled from y 20 up to the bottom cap and the last one is cut to fit: a 647
    // thumb takes eight full pieces from 20 to 612 and one of 15 pixels to 627, then the bottom
    // cap from 627 to 647.
    for (int32_t y = kCap; y < thumbHeight_ - kCap; y += kMiddle) {
        const int32_t piece = std::min(kMiddle, thumbHeight_ - kCap - y);
        s->BltCopy(0, y, kScrollStripWidth, piece, sheet, kScrollStripX, kMiddleY, 1);
    }
    s->BltCopy(0, thumbHeight_ - kCap, kScrollStripWidth, kCap, sheet, kScrollStripX, kCapBottomY,
               1);
}

// ---- drawing -------------------------------------------------------------------------------

void ISaveLoad::DrawControl(int32_t id, int32_t state, bool present) {
    ILayer* sheet = Sheet();
    CSpriteLayer* image = DrawImageLayer();
    if (sheet == nullptr || image == nullptr) return;
    if (IsRow(id)) {
        DrawRow(id - kRowGroup, state);
        if (present) RedrawFrame();
        return;
    }
    CONTROL_PICTURE p{};
    bool shown = true;
    // Whether any series has a save; the clear-all control is hidden without one.
    const bool anySave = slotCounts[0] + slotCounts[1] + slotCounts[2] > 0;
    if (IsDelete(id)) {
        const int32_t index = position + id;
        // The delete control is hidden on rows with no entry and on the save screen's new-save
        // row.
        shown = RowEnabled(id) && !(mode == kScreenSave && index == 0);
        // Auto saves cannot be deleted: their control is shown disabled.
        if (mode == kScreenLoad && shownSeries == kSeriesAuto) state = kDisabled;
        p = {kDeleteX, kDeleteY + kRowPitch * id, kDeleteWidth, kDeleteHeight, 690, 336, 91};
    } else {
        switch (id) {
            case kSwitchSave:
            case kSwitchLoad: {
                // A switch takes the state its rule gives unless the rule says it is enabled;
                // otherwise the state asked for stands.
                const int32_t rule =
                    GetSwitchButtonState(id == kSwitchSave ? kScreenSave : kScreenLoad);
                if (rule != kSwitchEnabled) state = rule;
                // The save switch sits at y 303 and the load switch at y 518; their pictures lie
                // side by side in the sheet at x 0 and 286, states 181 apart.
                p = {1587, id == kSwitchSave ? 303 : 518, 284, 181, id == kSwitchSave ? 0 : 286, 0,
                     181};
                break;
            }
            case kClearAll:
                // Hidden when there is no save at all or when drawn disabled.
                shown = anySave && state != kDisabled;
                p = {1661, 762, 136, 91, 826, 336, 91};
                break;
            case kBack:
                p = {1587, 885, 284, 112, 690, 0, 112};
                break;
            case kScrollUp:
                // Each scroll button is drawn disabled at its end of the list.
                if (position <= 0) state = kDisabled;
                p = {1502, 28, 60, 131, 630, 0, 131};
                break;
            case kScrollDown:
                if (position >= lastPosition_) state = kDisabled;
                p = {1502, 912, 60, 131, 570, 0, 131};
                break;
            case kScrollBar:
                DrawThumb(state);
                if (present) RedrawFrame();
                return;
            case kTabNormal:
            case kTabAuto:
            case kTabQuick: {
                // Tab x is 95 + 312 series (95, 407, 719), matching the hot spots; the shown
                // series is always drawn pressed, and the save screen shows only the normal tab,
                // with its own picture.
                const int32_t series = id - kTabNormal;
                shown = mode == kScreenLoad || id == kTabNormal;
                if (series == shownSeries) state = kPressed;
                const int32_t x = 95 + 312 * series;
                if (id == kTabNormal)
                    p = {x, 9, 296, 91, mode == kScreenSave ? 0 : 296, 724, 91};
                else
                    p = {x, 9, 296, 91, id == kTabAuto ? 296 : 0, 997, 91};
                break;
            }
            default:
                return;
        }
    }
    Lock();
    // The delete control lies over its row, so the row's pixels are restored from the list layer
    // first (list coordinates are screen minus 109 down and 1 across) before the control is
    // blended over them.
    if (IsDelete(id)) {
        // The row lies under its delete control.
        image->ClearRect(p.x, p.y, p.w, p.h);
        image->BltCopy(p.x, p.y, p.w, p.h, g_parts.list, p.x - kListX, p.y - kListY, 1);
        if (shown) {
            // A disabled delete control is drawn with the normal picture and then darkened.
            const int32_t picture = state == kDisabled ? kNormal : state;
            image->BltAlphaOver(p.x, p.y, p.w, p.h, sheet, p.sheetX, p.sheetY + p.dy * picture,
                                255);
            if (state == kDisabled) image->DarkenShift(p.x, p.y, p.w, p.h);
        }
    } else {
        image->ClearRect(p.x, p.y, p.w, p.h);
        // Here the state indexes the sheet directly, so state 3 (disabled) takes the fourth
        // picture of the column.
        if (shown) image->BltCopy(p.x, p.y, p.w, p.h, sheet, p.sheetX, p.sheetY + p.dy * state, 1);
    }
    Unlock();
    if (present) RedrawFrame();
}

// Builds the row in the list layer, copies its band to the image layer and redraws the row's
// delete control, which the copy covered; nothing is presented.
void ISaveLoad::DrawRow(int32_t row, int32_t state) {
    ILayer* sheet = Sheet();
    CSpriteLayer* list = g_parts.list;
    CSpriteLayer* image = DrawImageLayer();
    if (sheet == nullptr || list == nullptr || image == nullptr) return;
    const int32_t top = kRowPitch * row;
    const int32_t index = position + row;
    Lock();
    list->ClearRect(0, top, kListWidth, kRowPitch);
    if (RowEnabled(row)) {
        const uint32_t slot = SlotOfIndex(index);
        const bool newSave = mode == kScreenSave && index == 0;
        // kind 0 is the new-save row, 1 the newest entry (save index 1, load index 0), 2 any
        // other; the row picture is number 3 kind + state down the sheet, so the newest entry
        // hovered is picture 4, at y 492.
        const int32_t kind = newSave ? 0 : index == (mode == kScreenSave ? 1 : 0) ? 1 : 2;
        // Only three row pictures exist per kind; a disabled row is drawn normal.
        const int32_t picture = std::clamp(state, 0, 2);
        list->BltCopy(0, top, kListWidth, kRowHeight, sheet, kRowSheetX,
                      kRowHeight * (3 * kind + picture), 1);
        if (!newSave) {
            const SAVE_SLOT_INFO info = GetRecord(slot);
            // The save screen numbers a row by its slot; the load screen numbers it within its
            // series, so load index 2 shows 003 whichever tab is shown.
            const uint32_t number = mode == kScreenSave ? slot : static_cast<uint32_t>(index) + 1;
            // Three digits, hundreds first: 42 gives 0, 4, 2; the hundreds digit is taken mod 10.
            const uint32_t digits[3] = {number / 100 % 10, number / 10 % 10, number % 10};
            for (int i = 0; i < 3; ++i)
                list->BltAlphaOver(kDigitX[i], top + kDigitY, kDigitWidth, kDigitHeight, sheet,
                                   kRowSheetX + kDigitWidth * static_cast<int32_t>(digits[i]),
                                   kDigitSheetY, 255);
            const CStringUTF8 date =
                MakeFormattedString("%02u/%02u/%02u", info.year % 100u, info.month, info.day);
            const CStringUTF8 time =
                MakeFormattedString("%02u:%02u:%02u", info.hour, info.minute, info.second);
            const std::pair<int32_t, const CStringUTF8*> texts[] = {{kDateX, &date},
                                                                    {kTimeX, &time}};
            // Each character of the date and time becomes one glyph, 15 pixels apart; the formats
            // yield only digits, slashes and colons, which are all the glyph row holds.
            for (const auto& [x, text] : texts) {
                const std::string& bytes = text->Str();
                for (size_t i = 0; i < bytes.size(); ++i) {
                    const char c = bytes[i];
                    const int32_t sx = c == '/'   ? kSlashSheetX
                                       : c == ':' ? kColonSheetX
                                                  : kRowSheetX + kCharWidth * (c - '0');
                    list->BltAlphaOver(x + kCharWidth * static_cast<int32_t>(i), top + kCharY,
                                       kCharWidth, kCharHeight, sheet, sx, kCharSheetY, 255);
                }
            }
            // On the load screen a slot whose files do not read says so
            // instead of offering its note and picture.
            SlotRead read;
            // RowLabel reports how reading the slot went; the save screen does not read slots and
            // gets whole.
            const CStringUTF8 label = RowLabel(slot, &read);
            const bool broken = read != SlotRead::kWhole;
            // The label is drawn into the scratch label layer and then blended onto the row at x
            // 244, 68 down, with its full height so descenders survive.
            if (!label.IsEmpty() && g_parts.label != nullptr) {
                const int32_t labelHeight = g_parts.label->GetHeight();
                g_parts.label->ClearRect(0, 0, kLabelWidth, labelHeight);
                DrawSystemText(label, g_parts.label, kLabelColour, kLabelSize, 0, 1, kLabelWidth,
                               39);
                list->BltAlphaOver(kLabelX, top + kLabelY, kLabelWidth, labelHeight, g_parts.label,
                                   0, 0, 255);
            }
            // A missing or short thumbnail file shows no thumbnail.
            std::vector<uint32_t> pixels;
            CSpriteLayer* thumb = g_parts.thumbnail;
            // The thumbnail is skipped for broken slots and when the file cannot be read. Pixels
            // are copied one line at a time through GetPixelPtr, 4 bytes per pixel, so the layer's
            // own line layout is used rather than assumed.
            if (thumb != nullptr && !broken && ReadThumbnail(slot, pixels)) {
                for (int32_t y = 0; y < kThumbnailHeight; ++y)
                    std::memcpy(thumb->GetPixelPtr(0, y),
                                pixels.data() + static_cast<size_t>(y) * kThumbnailWidth,
                                static_cast<size_t>(kThumbnailWidth) * 4);
                list->BltCopy(kThumbX, top + kThumbY, kThumbnailWidth, kThumbnailHeight, thumb, 0,
                              0, 1);
            }
        }
    }
    // The whole 125-pixel band is replaced, gap included, so the previous contents of the row
    // never show through.
    image->ClearRect(kListX, kListY + top, kListWidth, kRowPitch);
    image->BltCopy(kListX, kListY + top, kListWidth, kRowPitch, list, 0, top, 1);
    Unlock();
    // The band copy erased the delete control; it is drawn normal, and a hovered one is redrawn by
    // the caller.
    DrawControl(row, kNormal, false);
}

// The thumb is drawn at 177 + 5 position in the state's picture from the strip; the bar area is
// cleared first so a thumb at its old place disappears, and nothing is drawn when the list fits.
void ISaveLoad::DrawThumb(int32_t state) {
    CSpriteLayer* image = DrawImageLayer();
    if (image == nullptr || g_parts.scroll == nullptr) return;
    Lock();
    image->ClearRect(kBarX, kBarY, kBarWidth, kBarHeight);
    if (IsScrollable())
        image->BltCopy(kBarX, kBarY + kThumbTravel * position, kBarWidth, thumbHeight_,
                       g_parts.scroll, kBarWidth * std::clamp(state, 0, 2), 0, 1);
    Unlock();
}

// Everything that depends on position; ScrollTo and dragging redraw through this, the fixed
// controls stay.
void ISaveLoad::DrawRows() {
    for (int32_t r = 0; r < kRows; ++r) DrawRow(r, kNormal);
    DrawThumb(kNormal);
    DrawControl(kScrollUp, kNormal, false);
    DrawControl(kScrollDown, kNormal, false);
}

// Clears the whole image layer, then redraws every control and row; the lock is released before
// the draws because each draw takes it again.
void ISaveLoad::DrawPage() {
    CSpriteLayer* image = DrawImageLayer();
    if (image == nullptr) return;
    {
        Lock();
        image->ClearRect(0, 0, kDesignWidth, kDesignHeight);
        Unlock();
    }
    for (int32_t id : {kSwitchSave, kSwitchLoad, kClearAll, kBack, kTabNormal, kTabAuto, kTabQuick})
        DrawControl(id, kNormal, false);
    DrawRows();
    RedrawFrame();
}

// Clamped, so a scroll past either end stops at 0 or lastPosition_.
void ISaveLoad::ScrollTo(int32_t to) {
    position = std::clamp(to, 0, lastPosition_);
    DrawRows();
    RedrawFrame();
}

// An empty text clears the help line.
void ISaveLoad::WriteHelp(const CStringUTF8& text) {
    CSpriteLayer* image = DrawImageLayer();
    CSpriteLayer* help = g_parts.help;
    if (image == nullptr || help == nullptr) return;
    Lock();
    help->ClearRect(0, 0, kHelpWidth, kHelpHeight);
    if (!text.IsEmpty())
        DrawSystemText(text, help, kHelpTextColour, kHelpSize, 0, 0, kHelpWidth, kHelpHeight);
    image->ClearRect(kHelpX, kHelpY, kHelpWidth, kHelpHeight);
    image->BltCopy(kHelpX, kHelpY, kHelpWidth, kHelpHeight, help, 0, 0, 1);
    Unlock();
}

// Rows and delete controls share the numbering rule of DrawRow; an empty row has no help.
CStringUTF8 ISaveLoad::HelpText(int32_t id) const {
    if (IsRow(id) || IsDelete(id)) {
        const int32_t row = IsRow(id) ? id - kRowGroup : id;
        if (!RowEnabled(row)) return CStringUTF8();
        const int32_t index = position + row;
        const uint32_t k =
            mode == kScreenSave ? SlotOfIndex(index) : static_cast<uint32_t>(index) + 1;
        if (IsRow(id)) {
            if (mode == kScreenSave)
                return index == 0 ? CStringUTF8("新規にセーブデータを作成します")
                                  : MakeFormattedString("%02u番に上書きセーブします", k);
            if (shownSeries == kSeriesQuick)
                return MakeFormattedString("クイックセーブ%02u番のデータをロードします", k);
            if (shownSeries == kSeriesAuto)
                return MakeFormattedString("オートセーブ%02u番のデータをロードします", k);
            return MakeFormattedString("%02u番のデータをロードします", k);
        }
        // The new-save row has no delete control, so no help for one.
        if (mode == kScreenSave && index == 0) return CStringUTF8();
        if (shownSeries == kSeriesQuick)
            return MakeFormattedString("クイックセーブ%02u番のデータを削除します", k);
        if (shownSeries == kSeriesAuto) return CStringUTF8("オートセーブデータは削除できません");
        return MakeFormattedString("%02u番のデータを削除します", k);
    }
    switch (id) {
        case kSwitchSave:
            return "セーブ画面を開きます";
        case kSwitchLoad:
            return "ロード画面を開きます";
        case kClearAll:
            return "セーブデータを初期化します";
        case kBack:
            return "セーブロード画面から抜けます";
        case kScrollUp:
            return "１つ上にスクロールします";
        case kScrollDown:
            return "１つ下にスクロールします";
        case kScrollBar:
            return "スクロールします";
        case kTabNormal:
            return "セーブデータ";
        case kTabAuto:
            // The save screen hides these tabs; an empty text leaves the previous help line in
            // place, because Update writes only a non-empty one.
            return mode == kScreenLoad ? "オートセーブデータ" : "";
        case kTabQuick:
            return mode == kScreenLoad ? "クイックセーブデータ" : "";
        default:
            return CStringUTF8();
    }
}

// ---- the run -----------------------------------------------------------------------------

SCRIPT_VALUE& ISaveLoad::Run(SCRIPT_VALUE& out) {
    if (viewObject_->mouse != nullptr) viewObject_->mouse->ClearClicks();
    return ISelect::Run(out);
}

void ISaveLoad::Show() {
    FadeIn(nullptr);
}

void ISaveLoad::Hide() {
    FadeOut(nullptr);
}

// Each visit starts on the normal series at the top with no hover and a result of -1 (back to the
// game), unless a control changes it.
void ISaveLoad::Open() {
    LoadPictures();
    running = 1;
    hovered = -1;
    keepView = 0;
    screenNumber = mode;
    shownSeries = kSeriesNormal;
    result = SCRIPT_VALUE(-1);
    if (viewObject_->mouse != nullptr) viewObject_->mouse->ClearClicks();
    // The live table is refreshed from the system flag file first; when that works and the file
    // exists, the save flags starting at kFlagSaveExists are read from it too, so the screen sees
    // the current values.
    if (LoadTable() && plat::PathExists(FlagFilePath(0).Str()))
        CFuncFlag(*document_).LoadRange(IFuncFlag::kByteFlags, 0, kFlagSaveExists, 2);

    // Row r's hot spot covers y 109 + 125 r to 232 + 125 r, the 123-pixel row picture; its delete
    // control's spot lies inside it.
    hotSpots.clear();
    for (int32_t r = 0; r < kRows; ++r) {
        hotSpots.push_back(MakeHotSpot(r, kDeleteX, kDeleteY + kRowPitch * r,
                                       kDeleteX + kDeleteWidth,
                                       kDeleteY + kDeleteHeight + kRowPitch * r));
        hotSpots.push_back(
            MakeHotSpot(kRowGroup + r, 2, 109 + kRowPitch * r, 1457, 232 + kRowPitch * r));
    }
    hotSpots.push_back(MakeHotSpot(kSwitchSave, 1587, 303, 1871, 484));
    hotSpots.push_back(MakeHotSpot(kSwitchLoad, 1587, 518, 1871, 699));
    hotSpots.push_back(MakeHotSpot(kClearAll, 1661, 762, 1797, 853));
    hotSpots.push_back(MakeHotSpot(kBack, 1587, 885, 1871, 997));
    hotSpots.push_back(MakeHotSpot(kScrollUp, 1502, 28, 1562, 159));
    hotSpots.push_back(MakeHotSpot(kScrollDown, 1502, 912, 1562, 1043));
    hotSpots.push_back(MakeHotSpot(kScrollBar, 1512, 177, 1552, 889));
    hotSpots.push_back(MakeHotSpot(kTabNormal, 95, 9, 391, 100));
    hotSpots.push_back(MakeHotSpot(kTabAuto, 407, 9, 703, 100));
    hotSpots.push_back(MakeHotSpot(kTabQuick, 719, 9, 1015, 100));

    currentSlot = GetLastSaveSlot();
    position = 0;
    // Recount must run before drawing: DrawPage relies on lastPosition_, the thumb height and the
    // slot counts.
    Recount();

    // While offScreen is 1, the page is built without being shown; Show fades it in.
    offScreen = 1;
    CSpriteLayer* view = DrawLayer();
    ILayer* sheet = Sheet();
    // The background is read once a visit, into the picture being built: no
    // copy of it stays (nothing on these screens restores from it).
    if (view != nullptr && sheet != nullptr &&
        OpenLayerFile("saveload_bg.akb", view, 0, 0, -1, nullptr, 0, 0) != nullptr) {
        Lock();
        view->BltAlphaOver(kPlateX, kPlateY, kPlateWidth, kPlateHeight, sheet, kPlateSheetX,
                           mode == kScreenSave ? kPlateSaveY : kPlateLoadY, 255);
        Unlock();
    }
    DrawPage();
    // The new picture is ready in the off-screen layers: the fade-in brings
    // it on screen, cross-fading from a screen still shown.
    MaskLayer()->SetVisibleFlag(1);
    MaskImageLayer()->SetVisibleFlag(1);
    Show();
    offScreen = 0;
}

// The fade-out runs before the pictures are released, so it never shows a screen missing its
// sheet.
void ISaveLoad::Close() {
    Hide();
    ReleasePictures();
    plat::StopTextEntry();
    ISelect::Close();
}

// Only a change of the control under the pointer redraws: the old one goes back to normal, the new
// one is drawn hovered, and its help replaces the old line.
void ISaveLoad::Update() {
    const int32_t id = HitTest();
    if (id == hovered) return;
    if (hovered != -1) DrawControl(hovered, kNormal, false);
    hovered = id;
    if (id == -1) {
        WriteHelp(CStringUTF8());
    } else {
        DrawControl(id, kHovered, false);
        const CStringUTF8 help = HelpText(id);
        if (!help.IsEmpty()) WriteHelp(help);
    }
    RedrawFrame();
}

// ---- keys ----------------------------------------------------------------------------------

int32_t ISaveLoad::ArrowTarget(int32_t from, uint32_t key) const {
    const bool up = key == kKeyUp, down = key == kKeyDown, left = key == kKeyLeft;
    if (from == -1) return kTabNormal;
    // The lowest row at or above fromRow that shows an entry, or -1 when none does.
    const auto bottomEnabled = [this](int32_t fromRow) {
        for (int32_t r = fromRow; r >= 0; --r)
            if (RowEnabled(r)) return r;
        return -1;
    };
    if (IsDelete(from) || IsRow(from)) {
        const bool isRow = IsRow(from);
        const int32_t r = isRow ? from - kRowGroup : from;
        const int32_t base = isRow ? kRowGroup : 0;
        if (!RowEnabled(r)) return kTabNormal;
        // Up from the top row leaves the list for the tabs; down stops at the last entry.
        if (up) return r == 0 ? kTabNormal : base + r - 1;
        if (down) return RowEnabled(r + 1) ? base + r + 1 : from;
        if (isRow) {
            if (left) return from;
            // Right from a row goes to its own delete control, except the save screen's new-save
            // row, which has none and goes to the scroll-up button.
            return mode == kScreenSave && r == 0 ? kScrollUp : r;
        }
        if (left) return kRowGroup + r;
        // Right from a delete control: rows 0 to 3 go to scroll up, rows 4 to 6 to scroll down.
        return r <= 3 ? kScrollUp : kScrollDown;
    }
    if (from >= kTabNormal && from <= kTabQuick) {
        const int32_t i = from - kTabNormal;
        if (up) return from;
        // Down from a tab goes to the first row when one exists; the save screen always has the
        // new-save row.
        if (down) return mode == kScreenSave || RowEnabled(0) ? kRowGroup : from;
        if (left) return i == 0 ? from : from - 1;
        // Right from the last tab shown (normal on the save screen, quick on the load screen) goes
        // to the scroll-up button.
        return mode == kScreenSave || from == kTabQuick ? kScrollUp : from + 1;
    }
    // Any key other than up, down or left is taken as right.
    const bool right = !up && !down && !left;
    switch (from) {
        case kScrollUp:
            if (up) return from;
            if (down) return kScrollDown;
            if (left) return mode == kScreenSave || RowEnabled(0) ? 0 : kTabQuick;
            return kSwitchSave;
        case kScrollDown:
        case kScrollBar: {
            if (up) return kScrollUp;
            if (down) return from == kScrollBar ? kScrollDown : from;
            if (left) {
                // Left from the bar looks for an entry from row 4 upward, from scroll down from
                // row 6; with none it goes to the quick tab.
                const int32_t r = bottomEnabled(from == kScrollBar ? 4 : kRows - 1);
                return r >= 0 ? r : kTabQuick;
            }
            return kBack;
        }
        case kSwitchSave:
            // The side buttons form a column (save switch, load switch, clear all, back); left
            // from any of them goes to scroll down.
            return up || right ? from : down ? kSwitchLoad : kScrollDown;
        case kSwitchLoad:
            return right ? from : up ? kSwitchSave : down ? kClearAll : kScrollDown;
        case kClearAll:
            return right ? from : up ? kSwitchLoad : down ? kBack : kScrollDown;
        case kBack:
            return right || down ? from : up ? kClearAll : kScrollDown;
        default:
            return kTabNormal;
    }
}

// The pointer is moved onto the target's hot spot and Update then picks the hover up from the hit
// test; waiting for release makes each press move once.
void ISaveLoad::OnUpKey() {
    const int32_t to = ArrowTarget(hovered, kKeyUp);
    if (to != hovered) WarpCursorToHotSpot(hotSpots, static_cast<uint32_t>(to));
    Update();
    WaitInputRelease(kKeyUp);
}

void ISaveLoad::OnDownKey() {
    const int32_t to = ArrowTarget(hovered, kKeyDown);
    if (to != hovered) WarpCursorToHotSpot(hotSpots, static_cast<uint32_t>(to));
    Update();
    WaitInputRelease(kKeyDown);
}

void ISaveLoad::OnLeftKey() {
    const int32_t to = ArrowTarget(hovered, kKeyLeft);
    if (to != hovered) WarpCursorToHotSpot(hotSpots, static_cast<uint32_t>(to));
    Update();
    WaitInputRelease(kKeyLeft);
}

void ISaveLoad::OnRightKey() {
    const int32_t to = ArrowTarget(hovered, kKeyRight);
    if (to != hovered) WarpCursorToHotSpot(hotSpots, static_cast<uint32_t>(to));
    Update();
    WaitInputRelease(kKeyRight);
}

// ---- pointer -------------------------------------------------------------------------------

void ISaveLoad::OnWheel(int32_t wheel) {
    if (viewObject_->mouse != nullptr) viewObject_->mouse->ClearClicks();
    WriteHelp(CStringUTF8());
    if (IsScrollable()) {
        if (wheel > 0 && position > 0)
            ScrollTo(position - 1);
        else if (wheel < 0 && position < lastPosition_)
            ScrollTo(position + 1);
        else
            RedrawFrame();
    }
    ISelect::OnWheel(wheel);
    if (viewObject_->mouse != nullptr) viewObject_->mouse->ClearClicks();
}

// Only a press over the scroll bar is taken here; afterward the hover is cleared so the next
// Update redraws from scratch.
void ISaveLoad::OnPointerInput() {
    if (hovered != kScrollBar) return;
    DragScrollBar();
    hovered = -1;
}

// A press above the thumb moves up a page, below it down a page (6 rows on the save screen, 7 on
// the load screen); on the thumb every 5 pixels of drag move one row.
void ISaveLoad::DragScrollBar() {
    if (!IsScrollable() || viewObject_->mouse == nullptr) return;
    const int32_t page = mode == kScreenSave ? 6 : 7;
    auto pointerY = [this](int32_t& y) {
        plat::Point pt{};
        viewObject_->mouse->GetCursorPos(pt);
        int32_t x = 0;
        return WindowToDesign(GetHotSpotViewport(), pt.x, pt.y, x, y);
    };
    int32_t lastY = 0;
    if (!pointerY(lastY)) return;
    DrawThumb(kPressed);
    RedrawFrame();
    uint32_t nextKey = 0;
    while (PumpFrame() != 0) {
        const uint32_t now = plat::TimeGetTime();
        // The signed difference keeps key timing right when the millisecond clock wraps; nextKey
        // starts at 0, so a held key moves the pointer at once.
        if (static_cast<int32_t>(now - nextKey) >= 0) {
            if (IsInputDown(kKeyDown)) {
                MoveCursor(0, kDragKeyStep);
                nextKey = now + kDragKeyRepeatMs;
            } else if (IsInputDown(kKeyUp)) {
                MoveCursor(0, -kDragKeyStep);
                nextKey = now + kDragKeyRepeatMs;
            }
        }
        int32_t y = 0;
        if (pointerY(y)) {
            const int32_t top = kBarY + kThumbTravel * position;
            int32_t to = position;
            if (y < top) {
                to = std::max(0, position - page);
            } else if (y > top + thumbHeight_) {
                to = std::min(lastPosition_, position + page);
            } else if ((y - lastY) / kThumbTravel != 0) {
                to = std::clamp(position + (y - lastY) / kThumbTravel, 0, lastPosition_);
                lastY = y;
            }
            if (to != position) {
                position = to;
                DrawRows();
                DrawThumb(kPressed);
                RedrawFrame();
            }
        }
        // Dragging lasts while the left button or any decide input is held, or until PumpFrame
        // returns 0.
        bool held = viewObject_->mouse->IsLeftDown() != 0;
        for (uint32_t code : decideCodes) held = held || IsInputDown(code);
        if (!held) break;
        plat::Sleep(1);
    }
    DrawThumb(kNormal);
    RedrawFrame();
}

// ---- decide and cancel ---------------------------------------------------------------------

void ISaveLoad::Press(int32_t id) {
    DrawControl(id, kPressed);
    ISelect::OnDecide();
}

void ISaveLoad::Unhover(int32_t id) {
    DrawControl(id, kNormal);
    hovered = -1;
}

// Create returning 0 means the confirmation is switched off and counts as yes; a negative result
// means it could not be made and counts as no; an answer of 0 accepts.
bool ISaveLoad::Confirm(int32_t number) {
    CDialog dialog;
    const int32_t made = dialog.Create(number, kDialogDepth);
    if (made == 0) return true;
    if (made < 0) return false;
    SCRIPT_VALUE answer;
    return dialog.Run(answer).integer == 0;
}

void ISaveLoad::Refresh() {
    Recount();
    DrawPage();
}

// Empty rows, the new-save row and auto saves only pass the decide on to the base.
void ISaveLoad::DeleteRow(int32_t row) {
    const int32_t index = position + row;
    if (!RowEnabled(row) || (mode == kScreenSave && index == 0)) return ISelect::OnDecide();
    // Auto saves cannot be deleted.
    if (mode == kScreenLoad && shownSeries == kSeriesAuto) return ISelect::OnDecide();
    PlayOkSound(kSoundChannel);
    Press(row);
    if (!Confirm(kDialogDelete)) return Unhover(row);
    // DeleteSlot tells its own failure; the list is refreshed either way.
    DeleteSlot(SlotOfIndex(index));
    // The list may have become shorter than the position shows.
    Refresh();
    hovered = -1;
}

void ISaveLoad::OnDecide() {
    const int32_t id = hovered;
    switch (id) {
        case kSwitchSave:
        case kSwitchLoad: {
            const int32_t target = id == kSwitchSave ? kScreenSave : kScreenLoad;
            // A switch to the screen already shown, or one its rule disables, is ignored apart
            // from the base's decide.
            if (target == mode || GetSwitchButtonState(target) == kSwitchDisabled) break;
            PlayOkSound(kSoundChannel);
            Press(id);
            // keepView 1 keeps the view for the other screen, which is opened next as result 2 or
            // 3.
            keepView = 1;
            result = SCRIPT_VALUE(target);
            running = 0;
            return;
        }
        case kClearAll:
            if (slotCounts[0] + slotCounts[1] + slotCounts[2] == 0) break;
            PlayOkSound(kSoundChannel);
            Press(id);
            // The control is drawn normal again before the dialog so it does not stay pressed
            // beneath it.
            Unhover(id);
            if (Confirm(kDialogClearAll)) {
                // Refused, the list stays as it was.
                if (InitialiseSaveData()) position = 0;
                Refresh();
            }
            return;
        case kBack:
            PlayOkSound(kSoundChannel);
            Press(id);
            keepView = 0;
            result = SCRIPT_VALUE(-1);
            running = 0;
            return;
        case kScrollUp:
            if (IsScrollable() && position > 0) ScrollTo(position - 1);
            break;
        case kScrollDown:
            if (IsScrollable() && position < lastPosition_) ScrollTo(position + 1);
            break;
        case kScrollBar:
            DragScrollBar();
            hovered = -1;
            break;
        case kTabNormal:
        case kTabAuto:
        case kTabQuick: {
            const int32_t series = id - kTabNormal;
            // Tabs change series only on the load screen; the new series is shown from its first
            // entry.
            if (mode != kScreenLoad || series == shownSeries) break;
            PlayOkSound(kSoundChannel);
            shownSeries = series;
            position = 0;
            Refresh();
            hovered = -1;
            break;
        }
        // Rows and delete controls are left to the save and load screens.
        default:
            break;
    }
    ISelect::OnDecide();
}

// Cancelling leaves with result -1, back to the game, and does not keep the view.
void ISaveLoad::OnCancel() {
    if (viewObject_->mouse != nullptr) viewObject_->mouse->ClearClicks();
    PlayCancelSound(kSoundChannel);
    result = SCRIPT_VALUE(-1);
    running = 0;
    keepView = 0;
    ISelect::OnCancel();
}
