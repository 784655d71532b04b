/*
 * Runs the CG gallery and its full-screen viewer. CCGMode draws one page of thumbnail frames onto
 * the picture and image layers, marking each item seen (state 1) or locked (0) from its CG-seen
 * flag byte, and moves between items, page arrows, tabs and the back button by pointer or arrow
 * keys. Deciding a seen item hides the gallery and runs a CCGView over the flag table read from
 * "cgflag.json". The viewer steps through the seen variants of the seen entries and returns the
 * entry it ended on, which picks the page the gallery redraws.
 */
#include "screens/cg_mode.h"

#include <algorithm>
#include <vector>

#include "app/document.h"
#include "app/input.h"
#include "app/view_object.h"
#include "render/create_part.h"
#include "render/layer_snapshot.h"
#include "render/sprite_layer.h"
#include "render/user_anime.h"
#include "script/system_values.h"

namespace {

// Thumbnail frames: item i of a page at (420 + 348 c, 57 + 212 r), 332 x 196.
constexpr int32_t kItemX = 420, kItemY = 57, kItemStepX = 348, kItemStepY = 212;
// Seen frames come from sheet column kFrameSheetX, one row of kFrameH per look; the locked frame
// comes from row kLockedSheetY.
constexpr int32_t kFrameW = 332, kFrameH = 196, kFrameSheetX = 1260, kLockedSheetY = 588;
// Each page's thumbnail sheet is laid out like the grid, one 320 x 180 cell per item, drawn 6, 7
// inside its frame.
constexpr int32_t kThumbW = 320, kThumbH = 180, kThumbInsetX = 6, kThumbInsetY = 7;
// Arrow looks are stacked kArrowH apart; the next arrow's looks start four rows below the previous
// arrow's.
constexpr int32_t kArrowW = 136, kArrowH = 91, kArrowSheetX = 1124, kArrowY = 935;
constexpr int32_t kPrevX = 865, kNextX = 1199;
constexpr int32_t kPageNumberX = 1052, kPageNumberY = 951, kDigitW = 39, kDigitH = 51;
// The region of the page the thumbnails fill, restored before each page.
constexpr int32_t kGridX = 420, kGridY = 57, kGridW = 1376, kGridH = 832;
constexpr int32_t kViewerFadeFrames = 16;
constexpr const char* kBackgroundName = "cgmode_bg.akb";
constexpr uint32_t kViewerRepeatDelay = 20;

}  // namespace

CCGMode::~CCGMode() {
    FreePart(thumbnails_);
    FreePart(background_);
}

void CCGMode::Create() {
    try {
        std::vector<uint8_t> bytes;
        ReadArchiveFile("cgflag.json", bytes);
        // The terminating zero lets the buffer be passed on as a C string.
        bytes.push_back(0);
        table_.Parse(CStringUTF8(reinterpret_cast<const char*>(bytes.data())));
    } catch (const CStringUTF8&) {
        // Anything thrown as a CStringUTF8 leaves an empty table, so every item then decides like
        // an undescribed one.
        table_.Parse("{}");
    }
}

void CCGMode::Open() {
    BeginOpen();
    page_ = 0;
    DrawWholeBackground();
    LoadThumbnailPage(0);
    for (int32_t t = 0; t < 3; ++t) DrawButton(kTabId + t, kLookNormal, false);
    DrawButton(kBackId, kLookNormal, false);
    EndOpen();
}

void CCGMode::DrawWholeBackground() {
    CSpriteLayer* picture = Picture();
    if (picture == nullptr) return;
    // Uses the background cached by a page change when there is one; otherwise the file is read
    // straight onto the picture.
    if (CSpriteLayer* bg = AsLayer(background_)) {
        CLockGuard render(RenderLock);
        picture->BltCopy(0, 0, kDesignWidth, kDesignHeight, bg, 0, 0, 1);
    } else {
        OpenLayerFile(kBackgroundName, picture, 0, 0, -1, nullptr, 0, 0);
    }
}

void CCGMode::LoadThumbnailPage(int32_t page) {
    // Hot spots are rebuilt from scratch: tabs, arrows, then one per item below.
    hotSpots.clear();
    FreePart(thumbnails_);
    char name[32];
    // Page 3, for example, opens "cg_thm03.akb".
    std::snprintf(name, sizeof name, "cg_thm%02u.akb", static_cast<unsigned>(page));
    thumbnails_ = OpenLayerFile(name, nullptr, 0, 0, -1, nullptr, 0, 0);
    AddTabSpots();
    AddSpot(kPrevId, kPrevX, kArrowY, kPrevX + kArrowW, kArrowY + kArrowH);
    AddSpot(kNextId, kNextX, kArrowY, kNextX + kArrowW, kArrowY + kArrowH);
    page_ = page;
    DrawButton(kPrevId, kLookNormal, false);
    DrawButton(kNextId, kLookNormal, false);

    CSpriteLayer* picture = Picture();
    CSpriteLayer* image = Image();
    if (picture == nullptr || image == nullptr) return;
    // A first drawing has just put the whole background there; a page
    // change draws the grid anew from the background, read once.
    if (firstDrawing_ == 0 && background_ == nullptr)
        background_ = OpenLayerFile(kBackgroundName, nullptr, 0, 0, -1, nullptr, 0, 0);
    // When firstDrawing_ is set, DrawWholeBackground has just drawn everything, so the grid is not
    // restored a second time.
    CSpriteLayer* bg = firstDrawing_ == 0 ? AsLayer(background_) : nullptr;
    CSpriteLayer* thumbs = AsLayer(thumbnails_);
    // The last page may be short: its count is whatever entries remain after the earlier full
    // pages.
    const int32_t count = std::min(kPerPage, kEntries - kPerPage * page);
    // Slots past count keep -1, so DrawButton and OnDecide ignore them.
    std::fill(std::begin(state_), std::end(state_), -1);
    CLockGuard render(RenderLock);
    // The picture's grid is restored and the image's grid cleared, so no frame or thumbnail of the
    // previous page survives.
    if (bg != nullptr) picture->BltCopy(kGridX, kGridY, kGridW, kGridH, bg, kGridX, kGridY, 1);
    image->FillRect(kGridX, kGridY, kGridW, kGridH, 0, 1);
    for (int32_t i = 0; i < count; ++i) {
        // Four items to a row: item 6 gives r 1, c 2, a frame at (1116, 269) and a thumbnail cut
        // from (640, 180).
        const int32_t r = i / 4, c = i % 4;
        const int32_t x = kItemX + kItemStepX * c, y = kItemY + kItemStepY * r;
        // Seen items get their thumbnail on the picture and their frame on the image; locked items
        // get only the locked frame.
        if (GetFlagByte(kFlagCGSeen + static_cast<uint32_t>(kPerPage * page + i)) != 0) {
            if (thumbs != nullptr)
                picture->BltAlpha(x + kThumbInsetX, y + kThumbInsetY, kThumbW, kThumbH, thumbs,
                                  kThumbW * c, kThumbH * r);
            if (Parts() != nullptr)
                image->BltCopy(x, y, kFrameW, kFrameH, Parts(), kFrameSheetX, 0, 1);
            state_[i] = 1;
        } else {
            if (Parts() != nullptr)
                picture->BltAlpha(x, y, kFrameW, kFrameH, Parts(), kFrameSheetX, kLockedSheetY);
            state_[i] = 0;
        }
        AddSpot(i, x, y, x + kFrameW, y + kFrameH);
    }
    // The page number is one digit picked by page from the row at y 724, so page 2 takes x 78.
    if (Parts() != nullptr)
        image->BltCopy(kPageNumberX, kPageNumberY, kDigitW, kDigitH, Parts(), kDigitW * page, 724,
                       1);
}

void CCGMode::DrawButton(int32_t id, int32_t look, bool redraw) {
    // Only seen items change look; a locked frame keeps the picture drawn by LoadThumbnailPage.
    if (id >= 0 && id < kPerPage) {
        if (state_[id] == 1) {
            const int32_t x = kItemX + kItemStepX * (id % 4), y = kItemY + kItemStepY * (id / 4);
            DrawPart(x, y, kFrameW, kFrameH, kFrameSheetX, kFrameH * look);
        }
    } else if (id == kPrevId) {
        // The previous arrow is shown disabled on page 0 and the next arrow on kLastPage, whatever
        // look was asked for.
        const int32_t l = page_ == 0 ? kLookDisabled : look;
        DrawPart(kPrevX, kArrowY, kArrowW, kArrowH, kArrowSheetX, kArrowH * l);
    } else if (id == kNextId) {
        const int32_t l = page_ == kLastPage ? kLookDisabled : look;
        DrawPart(kNextX, kArrowY, kArrowW, kArrowH, kArrowSheetX, kArrowH * (l + 4));
    } else if (id == kTabId) {
        // Tab 0 always keeps the pressed look, whatever look was asked for.
        DrawTab(0, kLookPressed);
    } else if (id == kTabId + 1) {
        // Tab 1 is disabled until the scene-replay flag byte is set.
        DrawTab(1, GetFlagByte(kFlagSceneReplayOpen) == 0 ? kLookDisabled : look);
    } else if (id == kTabId + 2) {
        DrawTab(2, look);
    } else if (id == kBackId) {
        DrawBack(look);
    }
    if (redraw) Redraw();
}

void CCGMode::OnDecide() {
    const int32_t id = pointed_;
    if (id == -1) return;
    // n is the entry's index across all pages, which also indexes the flag table.
    if (id >= 0 && id < kPerPage && state_[id] == 1) {
        const int32_t n = kPerPage * page_ + id;
        const CCGFlagTable::ENTRY* entry = table_.GetAt(static_cast<size_t>(n));
        // An entry the table does not describe has nothing to show.
        if (entry == nullptr || !entry->valid || entry->variants.empty()) {
            ISelect::OnDecide();
            return;
        }
        PressAndWait(id);
        DrawButton(id, kLookNormal, true);
        Hide();
        // The viewer lives only inside this block, so the table_ pointer it keeps never outlives
        // the call.
        int32_t last = n;
        {
            CCGView viewer;
            pointed_ = -1;
            last = viewer.RunAt(n, table_).integer;
        }
        // The viewer leaves its last picture in object 0; the gallery's
        // translucent parts must not show it.
        BlackenBase();
        // Marks a full redraw, so LoadThumbnailPage neither restores the grid from the cache nor
        // loads the cached background.
        firstDrawing_ = 1;
        // The viewer returns the entry it ended on; dividing by kPerPage and clamping gives the
        // page holding that entry.
        page_ = std::clamp(last / kPerPage, 0, kLastPage);
        DrawWholeBackground();
        LoadThumbnailPage(page_);
        for (int32_t t = 0; t < 3; ++t) DrawButton(kTabId + t, kLookNormal, false);
        DrawButton(kBackId, kLookNormal, false);
        firstDrawing_ = 0;
        Show();
        return;
    }
    // Arrows act only while there is a page in their direction; otherwise the base handler runs.
    if ((id == kPrevId && page_ > 0) || (id == kNextId && page_ < kLastPage)) {
        PressAndWait(id);
        LoadThumbnailPage(page_ + (id == kPrevId ? -1 : 1));
        pointed_ = -1;
        Redraw();
        return;
    }
    if (id == kTabId + 1) {
        // A disabled tab 1 ignores the decide entirely, with no press shown.
        if (GetFlagByte(kFlagSceneReplayOpen) == 0) return;
        PressAndWait(id);
        Finish(1, false);
        return;
    }
    if (id == kTabId + 2) {
        PressAndWait(id);
        Finish(2, false);
        return;
    }
    if (id == kBackId) {
        PressAndWait(id);
        Finish(-1, true);
        return;
    }
    ISelect::OnDecide();
}

void CCGMode::OnCancel() {
    PlayCancelSound(2);
    ISelect::OnCancel();
    Finish(-1, true);
}

int32_t CCGMode::ArrowTarget(uint32_t key) const {
    const int32_t id = pointed_;
    // With nothing pointed, or a pointed item that does not exist, every arrow key goes to item 0.
    if (id == -1 || (id >= 0 && id < kPerPage && !ItemExists(id))) return 0;
    if (id >= 0 && id < kPerPage) {
        const int32_t r = id / 4, c = id % 4;
        switch (key) {
            case kKeyUp:
                return r == 0 ? id : id - 4;
            case kKeyDown:
                // From the bottom row, down goes to the previous arrow under columns 0 and 1 and
                // to the next arrow under columns 2 and 3.
                if (r == 3) return c < 2 ? kPrevId : kNextId;
                return ItemExists(id + 4) ? id + 4 : kPrevId;
            case kKeyLeft:
                // Left from the first column goes to the tab of the same row, except the bottom
                // row, which goes to back.
                if (c == 0) return r == 3 ? kBackId : kTabId + r;
                return id - 1;
            default:
                // Any other key moves right, staying put at the last column or when the next item
                // does not exist.
                return c != 3 && ItemExists(id + 1) ? id + 1 : id;
        }
    }
    if (id == kPrevId) {
        switch (key) {
            case kKeyUp:
                // Up from an arrow goes to the item above it in the bottom row, or to item 0 on a
                // page that lacks it.
                return ItemExists(13) ? 13 : 0;
            case kKeyLeft:
                return kBackId;
            case kKeyRight:
                return kNextId;
            default:
                return id;
        }
    }
    if (id == kNextId) {
        switch (key) {
            case kKeyUp:
                return ItemExists(14) ? 14 : 0;
            case kKeyLeft:
                return kPrevId;
            default:
                return id;
        }
    }
    if (id >= kTabId && id <= kTabId + 2) {
        const int32_t t = id - kTabId;
        switch (key) {
            case kKeyUp:
                return t == 0 ? id : id - 1;
            case kKeyDown:
                return t == 2 ? kBackId : id + 1;
            case kKeyRight:
                return ItemExists(4 * t + 4) ? 4 * t + 4 : 0;
            default:
                return id;
        }
    }
    if (id == kBackId) {
        // Keys not handled for back leave the pointer where it is.
        if (key == kKeyUp) return kTabId + 2;
        if (key == kKeyRight) return kPrevId;
    }
    return id;
}

void CCGMode::Arrow(uint32_t key) {
    WarpTo(ArrowTarget(key));
    WaitInputRelease(key);
}

// ---------------------------------------------------------------------------

SCRIPT_VALUE CCGView::RunAt(int32_t n, const CCGFlagTable& table) {
    // The table is kept by pointer and must stay alive until Run returns.
    table_ = &table;
    entry_ = n;
    variant_ = 0;
    SCRIPT_VALUE out;
    Run(out);
    return out;
}

void CCGView::Open() {
    if (viewObject_->mouse != nullptr) viewObject_->mouse->SetCursorId(-1);
    LoadImage(0);
    repeatDelay = kViewerRepeatDelay;
    // Stays -1 until OnCancel stores the current entry and clears running, which ends Run.
    result = SCRIPT_VALUE(-1);
    running = 1;
}

size_t CCGView::SeenVariants(int32_t entry) const {
    const CCGFlagTable::ENTRY* e = table_ ? table_->GetAt(static_cast<size_t>(entry)) : nullptr;
    // An undescribed entry, a negative flag or a flag beyond the byte flags counts as unseen.
    if (e == nullptr || !e->valid || e->flag < 0) return 0;
    const auto flag = static_cast<size_t>(e->flag);
    const bool seen = flag < variables_->byteFlags.size() && variables_->byteFlags[flag] != 0;
    return seen ? e->variants.size() : 0;
}

bool CCGView::NextVariant() {
    if (table_ == nullptr) return false;
    // Steps inside the current entry first, then to the first variant of the next seen entry; at
    // the end nothing changes.
    if (static_cast<size_t>(variant_ + 1) < SeenVariants(entry_)) {
        ++variant_;
        LoadImage(variant_);
        return true;
    }
    for (int32_t e = entry_ + 1; static_cast<size_t>(e) < table_->Count(); ++e) {
        if (SeenVariants(e) == 0) continue;
        entry_ = e;
        variant_ = 0;
        LoadImage(0);
        return true;
    }
    return false;
}

bool CCGView::PrevVariant() {
    if (table_ == nullptr) return false;
    if (variant_ > 0 && static_cast<size_t>(variant_ - 1) < SeenVariants(entry_)) {
        --variant_;
        LoadImage(variant_);
        return true;
    }
    // The start is clamped to the table size, so a current entry past the end still searches back
    // from the last entry.
    for (int32_t e = std::min<int32_t>(entry_, static_cast<int32_t>(table_->Count())) - 1; e >= 0;
         --e) {
        const size_t count = SeenVariants(e);
        if (count == 0) continue;
        entry_ = e;
        // Stepping back into an entry lands on its last variant, mirroring NextVariant.
        variant_ = static_cast<int32_t>(count) - 1;
        LoadImage(variant_);
        return true;
    }
    return false;
}

void CCGView::LoadImage(int32_t variant) {
    const CCGFlagTable::ENTRY* e = table_ ? table_->GetAt(static_cast<size_t>(entry_)) : nullptr;
    if (e == nullptr || variant < 0 || static_cast<size_t>(variant) >= e->variants.size()) return;
    // Each variant is a base and an overlay name; an empty base means the overlay alone is the
    // base picture.
    const auto& [base, over] = e->variants[static_cast<size_t>(variant)];
    CacheLayerTwo();
    {
        CLockGuard render(RenderLock);
        if (base.IsEmpty()) {
            SetBaseLayerPicture(over + ".akb");
        } else {
            SetBaseLayerPicture(base + ".akb");
            RestoreLayerNames(over + ".akb", 1, 0);
        }
        ClipScreenFull();
    }
    // The new picture fades in over 16 frames once the lock is released.
    FadeInOverlayAndCommit(kViewerFadeFrames);
    ClearLayerSnapshots();
}

void CCGView::OnDecide() {
    NextVariant();
    ISelect::OnDecide();
}

void CCGView::OnRightKey() {
    NextVariant();
    WaitInputRepeat(kKeyRight);
}

void CCGView::OnLeftKey() {
    PrevVariant();
    WaitInputRepeat(kKeyLeft);
}

void CCGView::OnBacklogKey() {
    PrevVariant();
    WaitInputRepeat(kKeyBackspace);
}

void CCGView::OnWheel(int32_t wheel) {
    // A negative wheel value moves forward; any other value moves back. The wheel is then reset to
    // 0.
    if (wheel < 0)
        NextVariant();
    else
        PrevVariant();
    if (viewObject_->mouse != nullptr) viewObject_->mouse->SetWheel(0);
}

void CCGView::OnCancel() {
    ISelect::OnCancel();
    // The entry being shown becomes RunAt's result, which the gallery uses to choose its page.
    result = SCRIPT_VALUE(entry_);
    running = 0;
}
