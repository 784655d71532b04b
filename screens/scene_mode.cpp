/*
 * Runs three picture-grid pick screens from one class driven by a constant LAYOUT; each subclass
 * adds only its layout and its arrow moves. Open fills the mask layer with the background,
 * LoadItems sets the hot spots and draws each item as a thumbnail in a frame when its flag byte is
 * set, then the buttons are drawn. Deciding on an item, back or a tab ends in Pick, which stores
 * the pick in a script value and finishes with a result value.
 */
#include "screens/scene_mode.h"

#include <algorithm>

#include "render/create_part.h"
#include "render/sprite_layer.h"
#include "script/flag.h"
#include "script/system_values.h"

// The locked frame is the row of look 3 in the frame column: 738 = 3 x 246 for scenes, 588 = 3 x
// 196 for endings.
struct CPickMode::LAYOUT {
    int32_t items;
    int32_t columns;         // of the thumbnail picture's grid
    uint32_t flagBase;       // item i unlocked when flag flagBase + i is set
    int32_t resultOnPick;    // the screen's own number
    const char* background;  // loaded into the mask layer by Open (or by Create)
    const char* thumbnails;
    int32_t frameW, frameH, frameSheetX;  // frame look L at (frameSheetX, frameH x L)
    int32_t lockedSheetY;                 // -1: a locked item shows the empty frame
    int32_t thumbW, thumbH, insetX, insetY;
    int32_t backX, backY;
    bool tabs;
    bool hideOnLeave;       // Hide on a pick, back and cancel (else Close hides)
    bool lockedWaits;       // decide on a locked item waits for the release
    bool createOpensFiles;  // the background and thumbnails come from Create
};

namespace {

constexpr int32_t kBackSheetX = 852, kBackSheetY = 728;

// Scene replay: a 3 x 3 grid with three side tabs, result 1.
const CPickMode::LAYOUT kSceneLayout = {9,
                                        3,
                                        kFlagSceneOpen,
                                        1,
                                        "scenemode_bg.akb",
                                        "sc_thm.akb",
                                        414,
                                        246,
                                        1592,
                                        738,
                                        394,
                                        222,
                                        8,
                                        11,
                                        27,
                                        910,
                                        true,
                                        true,
                                        true,
                                        false};
// Endings: 13 items placed by kEndingPlaces, thumbnails in a 4-column sheet, result 3.
const CPickMode::LAYOUT kEndLayout = {13,
                                      4,
                                      kFlagEndingReached,
                                      3,
                                      "end_bg.akb",
                                      "end_thm.akb",
                                      332,
                                      196,
                                      1260,
                                      588,
                                      320,
                                      180,
                                      6,
                                      7,
                                      818,
                                      919,
                                      false,
                                      true,
                                      true,
                                      false};
// Extra scenes: a locked item is the plain frame blended onto the picture layer, and both files
// come from Create.
const CPickMode::LAYOUT kExLayout = {9,
                                     3,
                                     kFlagExSceneOpen,
                                     4,
                                     "omakeh_bg.akb",
                                     "ex_sc_thm.akb",
                                     414,
                                     246,
                                     1592,
                                     -1,
                                     394,
                                     222,
                                     8,
                                     11,
                                     818,
                                     919,
                                     false,
                                     false,
                                     false,
                                     true};

// Ending frames, rows of 4, 5 and 4.
constexpr int32_t kEndingPlaces[13][2] = {
    {248, 60},   {612, 60},   {976, 60},  {1340, 60}, {66, 347},  {430, 347},  {794, 347},
    {1158, 347}, {1522, 347}, {248, 633}, {612, 633}, {976, 633}, {1340, 633},
};

}  // namespace

CPickMode::CPickMode(const LAYOUT& layout) : layout_(layout) {}

CPickMode::~CPickMode() {
    FreePart(thumbnails_);
    FreePart(background_);
}

int32_t CPickMode::Items() const {
    return layout_.items;
}

// False for an item out of range or a flag index past byteFlags.
bool CPickMode::IsUnlocked(int32_t item) const {
    if (item < 0 || item >= layout_.items) return false;
    const uint32_t index = layout_.flagBase + static_cast<uint32_t>(item);
    return index < variables_->byteFlags.size() && variables_->byteFlags[index] != 0;
}

void CPickMode::ItemPlace(int32_t i, int32_t& x, int32_t& y) const {
    // Layouts are told apart by address, so only a layout_ referring to kEndLayout or kSceneLayout
    // gets their places; any other takes the last formula.
    if (&layout_ == &kEndLayout) {
        x = kEndingPlaces[i][0];
        y = kEndingPlaces[i][1];
    } else if (&layout_ == &kSceneLayout) {
        // Scene item 4 is at (452 + 454, 108 + 286) = (906, 394); extra item 5 at (291 + 2 x 462,
        // 75 + 270) = (1215, 345).
        x = 452 + 454 * (i % 3);
        y = 108 + 286 * (i / 3);
    } else {
        x = 291 + 462 * (i % 3);
        y = 75 + 270 * (i / 3);
    }
}

void CPickMode::Open() {
    BeginOpen();
    // With files from Create the opened background is copied under the render lock; otherwise the
    // file is loaded into the mask layer on each Open.
    if (layout_.createOpensFiles) {
        if (CSpriteLayer* bg = AsLayer(background_); bg != nullptr && MaskLayer() != nullptr) {
            CLockGuard render(RenderLock);
            MaskLayer()->BltCopy(0, 0, kDesignWidth, kDesignHeight, bg, 0, 0, 1);
        }
    } else if (MaskLayer() != nullptr) {
        OpenLayerFile(layout_.background, MaskLayer(), 0, 0, -1, nullptr, 0, 0);
    }
    LoadItems();
    if (layout_.tabs)
        for (int32_t t = 0; t < 3; ++t) DrawButton(kTabId + t, kLookNormal, false);
    DrawButton(kBackId, kLookNormal, false);
    EndOpen();
}

void CPickMode::LoadItems() {
    if (!layout_.createOpensFiles) {
        // The sheet is freed and opened again on every Open.
        FreePart(thumbnails_);
        thumbnails_ = OpenLayerFile(layout_.thumbnails, nullptr, 0, 0, -1, nullptr, 0, 0);
    }
    // The endings' hot spots are set before the run.
    if (&layout_ != &kEndLayout) {
        hotSpots.clear();
        if (layout_.tabs)
            AddTabSpots();
        else
            AddSpot(kBackId, layout_.backX, layout_.backY, layout_.backX + kBackW,
                    layout_.backY + kBackH);
    }
    CSpriteLayer* picture = Picture();
    CSpriteLayer* image = Image();
    CSpriteLayer* thumbs = AsLayer(thumbnails_);
    CSpriteLayer* parts = Parts();
    for (int32_t i = 0; i < layout_.items; ++i) {
        int32_t x = 0, y = 0;
        ItemPlace(i, x, y);
        // Hot spots are added even when a layer is missing, so pointing and arrows work though
        // nothing is drawn.
        if (&layout_ != &kEndLayout) AddSpot(i, x, y, x + layout_.frameW, y + layout_.frameH);
        if (picture == nullptr || image == nullptr || parts == nullptr) continue;
        CLockGuard render(RenderLock);
        if (IsUnlocked(i)) {
            // Thumbnail i is cut at column i % columns, row i / columns: ending 6 comes from (2 x
            // 320, 1 x 180) = (640, 180), set insetX, insetY inside its frame.
            if (thumbs != nullptr)
                picture->BltAlpha(x + layout_.insetX, y + layout_.insetY, layout_.thumbW,
                                  layout_.thumbH, thumbs, layout_.thumbW * (i % layout_.columns),
                                  layout_.thumbH * (i / layout_.columns));
            image->BltCopy(x, y, layout_.frameW, layout_.frameH, parts, layout_.frameSheetX, 0, 1);
        } else if (layout_.lockedSheetY >= 0) {
            picture->BltCopy(x, y, layout_.frameW, layout_.frameH, parts, layout_.frameSheetX,
                             layout_.lockedSheetY, 1);
        } else {
            picture->BltAlpha(x, y, layout_.frameW, layout_.frameH, parts, layout_.frameSheetX, 0);
        }
    }
}

void CPickMode::DrawButton(int32_t id, int32_t look, bool redraw) {
    // A locked item is never redrawn, so hover and press looks show only on unlocked items; look
    // selects row frameH x look.
    if (id >= 0 && id < layout_.items) {
        if (IsUnlocked(id)) {
            int32_t x = 0, y = 0;
            ItemPlace(id, x, y);
            DrawPart(x, y, layout_.frameW, layout_.frameH, layout_.frameSheetX,
                     layout_.frameH * look);
        }
    } else if (id == kBackId) {
        DrawPart(layout_.backX, layout_.backY, kBackW, kBackH, kBackSheetX,
                 kBackSheetY + kBackH * look);
    } else if (layout_.tabs && id == kTabId) {
        // Tab 0 shows disabled while the gallery flag byte is 0; tab 1 is drawn pressed whatever
        // look is asked.
        DrawTab(0, GetFlagByte(kFlagGalleryOpen) == 0 ? kLookDisabled : look);
    } else if (layout_.tabs && id == kTabId + 1) {
        DrawTab(1, kLookPressed);
    } else if (layout_.tabs && id == kTabId + 2) {
        DrawTab(2, look);
    }
    if (redraw) Redraw();
}

void CPickMode::Pick(int32_t value, int32_t pick) {
    // The pick is stored only when the value table reaches kValueExtraPick; Finish runs either
    // way.
    if (kValueExtraPick < variables_->values.size())
        variables_->values[kValueExtraPick] = SCRIPT_VALUE(pick);
    Finish(value, false);
}

void CPickMode::OnDecide() {
    const int32_t id = pointed_;
    if (id == -1) return;
    if (id >= 0 && id < layout_.items) {
        // A locked item never picks.
        if (!IsUnlocked(id)) {
            if (layout_.lockedWaits) ISelect::OnDecide();
            return;
        }
        PressAndWait(id);
        if (layout_.hideOnLeave) Hide();
        // Picks are 1-based: item 0 reports 1.
        Pick(layout_.resultOnPick, id + 1);
        return;
    }
    if (id == kBackId) {
        PressAndWait(id);
        if (layout_.hideOnLeave) Hide();
        Pick(-1, -1);
        return;
    }
    // Tab t finishes with result t; tab 1 has no case and falls to the base decide, and tab 0 does
    // nothing while the gallery flag is 0.
    if (layout_.tabs && id == kTabId) {
        if (GetFlagByte(kFlagGalleryOpen) == 0) return;
        PressAndWait(id);
        Pick(0, -1);
        return;
    }
    if (layout_.tabs && id == kTabId + 2) {
        PressAndWait(id);
        Pick(2, -1);
        return;
    }
    ISelect::OnDecide();
}

// Ends the screen as back does: result -1, pick -1.
void CPickMode::OnCancel() {
    PlayCancelSound(2);
    ISelect::OnCancel();
    if (layout_.hideOnLeave) Hide();
    Pick(-1, -1);
}

void CPickMode::Arrow(uint32_t key) {
    const int32_t from = pointed_;
    // With nothing pointed at, the first press goes to item 0; waiting for the release makes one
    // press one step.
    WarpTo(from == -1 ? 0 : ArrowTarget(key, from));
    WaitInputRelease(key);
}

// ---- scene replay -----------------------------------------------------------

CSceneMode::CSceneMode() : CPickMode(kSceneLayout) {}

// Left from column 0 goes to the tab of that row (item 3 to kTabId + 1), right from tab t to item
// 3t, down from the last tab to back, up from back to the last tab and right from back to item 6;
// any other key keeps the place, and the item switch takes every key but up, down and left as
// right.
int32_t CSceneMode::ArrowTarget(uint32_t key, int32_t i) const {
    if (i >= 0 && i < 9) {
        const int32_t r = i / 3, c = i % 3;
        switch (key) {
            case kKeyUp:
                return r > 0 ? i - 3 : i;
            case kKeyDown:
                return r < 2 ? i + 3 : i;
            case kKeyLeft:
                return c == 0 ? kTabId + r : i - 1;
            default:
                return c < 2 ? i + 1 : i;
        }
    }
    if (i >= kTabId && i <= kTabId + 2) {
        const int32_t t = i - kTabId;
        switch (key) {
            case kKeyUp:
                return t == 0 ? i : i - 1;
            case kKeyDown:
                return t == 2 ? kBackId : i + 1;
            case kKeyRight:
                return 3 * t;
            default:
                return i;
        }
    }
    if (i == kBackId) {
        if (key == kKeyUp) return kTabId + 2;
        if (key == kKeyRight) return 6;
    }
    return i;
}

// ---- endings ----------------------------------------------------------------

CEndMode::CEndMode() : CPickMode(kEndLayout) {}

// Each spot is the 332 x 196 frame at its place; back spans 284 x 112 from (818, 919).
void CEndMode::SetEndingSpots() {
    hotSpots.clear();
    for (int32_t i = 0; i < 13; ++i)
        AddSpot(i, kEndingPlaces[i][0], kEndingPlaces[i][1], kEndingPlaces[i][0] + 332,
                kEndingPlaces[i][1] + 196);
    AddSpot(kBackId, 818, 919, 1102, 1031);
}

// Rows are 0-3, 4-8 and 9-12. Up from the middle row is i - 4 capped at 3 (8 to 3), from the
// bottom i - 5 (9 to 4); down from the top is i + 4, from the middle i + 5 capped at 12 (8 to 12),
// from the bottom to back; back goes up to 10. Left and right stop at a row's ends.
int32_t CEndMode::ArrowTarget(uint32_t key, int32_t i) const {
    if (i == kBackId) return key == kKeyUp ? 10 : i;
    if (i < 0 || i > 12) return i;
    const int32_t first = i < 4 ? 0 : i < 9 ? 4 : 9;
    const int32_t last = i < 4 ? 3 : i < 9 ? 8 : 12;
    switch (key) {
        case kKeyUp:
            return i < 4 ? i : i < 9 ? std::min(i - 4, 3) : i - 5;
        case kKeyDown:
            return i < 4 ? i + 4 : i < 9 ? std::min(i + 5, 12) : kBackId;
        case kKeyLeft:
            return i == first ? i : i - 1;
        default:
            return i == last ? i : i + 1;
    }
}

// ---- extra scenes -----------------------------------------------------------

CExScene::CExScene() : CPickMode(kExLayout) {}

// Returns 1 whatever OpenLayerFile gives; a null background leaves the mask layer as Open finds
// it, and the destructor frees both.
int32_t CExScene::Create() {
    background_ = OpenLayerFile(layout_.background, nullptr, 0, 0, -1, nullptr, 0, 0);
    thumbnails_ = OpenLayerFile(layout_.thumbnails, nullptr, 0, 0, -1, nullptr, 0, 0);
    return 1;
}

// Down from the bottom row goes to back and up from back to item 7; left and right stop at the
// edges.
int32_t CExScene::ArrowTarget(uint32_t key, int32_t i) const {
    if (i == kBackId) return key == kKeyUp ? 7 : i;
    if (i < 0 || i > 8) return i;
    const int32_t r = i / 3, c = i % 3;
    switch (key) {
        case kKeyUp:
            return r > 0 ? i - 3 : i;
        case kKeyDown:
            return r < 2 ? i + 3 : kBackId;
        case kKeyLeft:
            return c > 0 ? i - 1 : i;
        default:
            return c < 2 ? i + 1 : i;
    }
}
