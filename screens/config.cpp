/*
 * Runs the system-settings page: it loads the control sheet and cover, draws every control into
 * the never-shown page sprite, and composes the scrolled window of that page into the view layers.
 * Input goes through hover, the control id under the pointer, which OnDecide, OnPointerInput and
 * the arrow keys act on; switches and choices edit this object's CONFIG_STATE fields, while
 * sliders and the scroll bar run their own drag loops until the input is let go. DrawPage must run
 * before any preview drawing, since DrawSampleText fills sampleCount_, sampleX_ and sampleWide_,
 * which ShowWholeSample and StepPreview read. Every way out writes the whole record.
 */
#include "screens/config.h"

#include <algorithm>

#include "app/view_object.h"
#include "core/file.h"
#include "core/hotspot.h"
#include "platform/sync.h"
#include "render/create_part.h"
#include "render/font_dib.h"
#include "render/sprite_layer.h"
#include "render/sprite_manager.h"

using namespace config_page;

namespace {

// Where the pieces lie in "setting_p.akb": below the sound settings'
// pieces, which take its first 860 rows.
constexpr int32_t kSheetTop = 860;
// Each switch row holds six faces of kSwitchW: off in normal, pointed and pressed, then on in the
// same three, so x = kSwitchW * ((on ? 3 : 0) + state); an on switch pointed at is read from x =
// 96 * 4 = 384.
constexpr int32_t kSwitchY = kSheetTop, kSwitchW = 96, kSwitchH = 57, kRadioY = kSheetTop + 57;
constexpr int32_t kKnobY = kSheetTop + 114;
constexpr int32_t kArrowW = 60, kArrowH = 131, kArrowY = kSheetTop + 160, kDownX = 180;
// The thumb is built from a 20-row cap and a 74-row slice at x 400, so BuildThumb gets rows 1020,
// 1040 and 1114.
constexpr int32_t kThumbX = 400, kThumbY = kSheetTop + 160, kThumbCap = 20, kThumbSlice = 74;
constexpr int32_t kResetW = 136, kResetH = 91, kResetY = kSheetTop + 300;
constexpr int32_t kLeaveW = 284, kLeaveH = 112, kLeaveY = kSheetTop + 400;
constexpr int32_t kTabW = 284, kTabH = 181, kTabY = kSheetTop + 520, kSoundTabY = kSheetTop + 701;
constexpr int32_t kChoiceW = 720, kChoiceH = 94, kChoiceY = kSheetTop + 882;
// The sample-text strip is drawn into the sheet itself at row 1937, 40 rows high; 40 columns is
// also the size of sampleWide_.
constexpr int32_t kSampleY = kSheetTop + 1077, kSampleSize = 40, kSampleColumns = 40;

// The page: 1450 x 1800, its window on screen from (7, 63), 900 rows.
constexpr int32_t kPageW = 1450, kPageH = 1800, kWindowRows = 900;
constexpr int32_t kPagePriority = 113;
constexpr int32_t kHelpW = 1176, kHelpH = 42;
constexpr int32_t kBarW = 120;
constexpr int32_t kTrackX = 1512;
// The colour sample and the preview box share one place on the page.
constexpr int32_t kBoxX = 41, kBoxY = 493, kBoxW = 700, kBoxH = 86, kPreviewY = 516;
constexpr uint32_t kSampleColour = 0xFFFFFF;
constexpr const char* kSampleText = "メッセージサンプル";

// Gives null for a null sprite or one that is not a CSpriteLayer; every drawing method checks
// these results before it draws.
CSpriteLayer* AsLayer(CSprite* sprite) {
    return dynamic_cast<CSpriteLayer*>(sprite);
}

// A control's place on the page (its hot spot at scroll 0, less the page's
// offset on screen).
bool PagePlace(const HotSpotList& spots, int32_t id, int32_t& x, int32_t& y) {
    HOTSPOT::Rect r{};
    if (!ControlRect(spots, id, 0, r)) return false;
    // Subtracting the window's screen origin turns a screen hot spot into a position in the page
    // sprite.
    x = r.left - kPageLeft;
    y = r.top - kWindowTop;
    return true;
}

// The knob's travel in pixels for the slider's kind; DrawSlider scales the value by it.
int32_t SliderRange(int32_t id) {
    return IsColourSlider(id) ? kColourRange : kSpeedRange;
}

}  // namespace

CConfig::CConfig() : CONFIG_STATE{} {}

CConfig::~CConfig() {
    // Frees the five sprites this class owns after the base's shared parts.
    CConfig::ReleaseSharedParts();
}

CSpriteLayer* CConfig::Parts() const {
    return AsLayer(parts_);
}
CSpriteLayer* CConfig::Cover() const {
    return AsLayer(cover_);
}
CSpriteLayer* CConfig::Page() const {
    return AsLayer(page_);
}

int32_t CConfig::AcquireSharedParts() {
    // A failed base acquisition returns 0 before any of this screen's sprites are made.
    if (ISystemParts::AcquireSharedParts() == 0) return 0;
    help_ = CreatePart(0, 0, kHelpW, kHelpH, -1, 0, 0);
    page_ = CreatePart(0, 0, kPageW, kPageH, kPagePriority, 2, 0);
    scrollBar_ = CreatePart(0, 0, kBarW, kTrackHeight, -1, 0, 0);
    if (help_ == nullptr || page_ == nullptr || scrollBar_ == nullptr) return 0;
    // Hot spots are made only once the sprites exist; DrawPage makes them again on every full
    // redraw.
    hotSpots = MakeHotSpots();
    return 1;
}

void CConfig::LoadPictures() {
    if (parts_ == nullptr) {
        // Opened only while parts_ is null, so each Open after ReleasePictures reads the sheet
        // again.
        parts_ = OpenLayerFile("setting_p.akb", nullptr, 0, 0, -1, nullptr, 0, 0);
        // The sound settings' half of the sheet costs nothing here.
        ReleasePartRows(parts_, 0, kSheetTop);
    }
    if (cover_ == nullptr)
        cover_ = OpenLayerFile("setting_cover.akb", nullptr, 0, 1, -1, nullptr, 0, 0);
}

void CConfig::ReleasePictures() {
    FreePart(parts_);
    FreePart(cover_);
    // The guard holds RenderLock until the function returns, so the page's pixels are released
    // under it.
    CLockGuard render(RenderLock);
    ReleasePartPixels(page_);
}

void CConfig::ReleaseSharedParts() {
    ISystemParts::ReleaseSharedParts();
    for (CSprite** part : {&parts_, &help_, &cover_, &page_, &scrollBar_}) FreePart(*part);
}

SCRIPT_VALUE& CConfig::Run(SCRIPT_VALUE& out) {
    LoadExtraConfig(*this);
    // A loop that ends with the window gone leaves the chain.
    result = SCRIPT_VALUE(-1);
    return ISelect::Run(out);
}

void CConfig::Show() {
    FadeIn(nullptr);
}

void CConfig::Hide() {
    FadeOut(nullptr);
}

void CConfig::Close() {
    // Left from outside (the program's end, the window gone, back to the
    // title), not by the page's own buttons, which wrote the record as they
    // left: what the page shows now is kept. The file is written at once, so
    // that an end the game does not see (a crash, a kill) loses none of it.
    if (running != 0) WriteAllConfig(*this);
    // The record is written before the screen is hidden and its pictures released.
    SaveConfigFile();
    Hide();
    ReleasePictures();
    // The record is read back from the file, so this object's copy matches what was written.
    LoadExtraConfig(*this);
    ISelect::Close();
}

void CConfig::Open() {
    LoadPictures();
    // Each visit starts at the top of the page with nothing pointed at.
    hover = -1;
    scroll = 0;
    BeginPageVisit(kScreenSettings, "setting_bg.akb");
    BuildThumb();
    DrawPage();
    EndPageVisit();
    // The typing preview restarts at its first character, timed from now.
    preview = PreviewState{0, plat::TimeGetTime(), 0};
}

void CConfig::WarpTo(int32_t x, int32_t y) {
    cursorX = x;
    cursorY = y;
    MoveCursor(0, 0);
}

// The preview advances every frame while it types, even when the pointer does not move.
void CConfig::Update() {
    if (mesWndShowSpeedEnable) StepPreview(true);
    int32_t x = 0, y = 0;
    const int32_t id = PointerInDesign(x, y) ? ControlAt(hotSpots, x, y, scroll) : -1;
    // Drawing happens only when the control under the pointer changes: the old one goes back to
    // normal and the new one is drawn pointed at, which also composes; with nothing under the
    // pointer the help line is cleared and composed here instead.
    if (id == hover) return;
    const int32_t old = hover;
    hover = id;
    if (old != -1) DrawControl(old, 0);
    if (id != -1) {
        DrawControl(id, 1);
    } else {
        DrawHelp(-1);
        Compose(true);
    }
}

// ---- drawing -------------------------------------------------------------------

void CConfig::DrawSwitch(int32_t id, int32_t state) {
    CSpriteLayer* page = Page();
    CSpriteLayer* parts = Parts();
    int32_t x = 0, y = 0;
    if (page == nullptr || parts == nullptr || !PagePlace(hotSpots, id, x, y)) return;
    // An id packs its group in the high byte and its item in the low byte: 0xA02 is item 2 of
    // group 0xA.
    const int32_t group = id >> 8, item = id & 0xFF;
    int32_t sheetX = 0, sheetY = 0, w = kSwitchW, h = kSwitchH;
    // Effect-speed radio items: the selected item shows the on faces.
    if (group == 0xA) {
        sheetX = kSwitchW * ((displayEffectSpeed == item ? 3 : 0) + state);
        sheetY = kRadioY;
    } else if (group == 0xC) {
        sheetX = kChoiceW * state;
        sheetY = kChoiceY + kChoiceH * (system == item ? 1 : 0);
        w = kChoiceW;
        h = kChoiceH;
    } else {
        const int32_t* field = SwitchField(*this, id);
        // An id with no settings field draws nothing.
        if (field == nullptr) return;
        sheetX = kSwitchW * ((*field ? 3 : 0) + state);
        sheetY = kSwitchY;
    }
    Lock();
    page->BltCopy(x, y, w, h, parts, sheetX, sheetY, 1);
    Unlock();
}

void CConfig::DrawSlider(int32_t id, int32_t state, float value) {
    CSpriteLayer* page = Page();
    CSpriteLayer* parts = Parts();
    HOTSPOT::Rect r{};
    if (page == nullptr || parts == nullptr || !ControlRect(hotSpots, id, 0, r)) return;
    const int32_t x = r.left - kPageLeft, y = r.top - kWindowTop;
    // SliderSwitch gives -1 for a slider with no switch; otherwise the knob is drawn only while
    // that switch is on.
    const int32_t sw = SliderSwitch(id);
    const bool shown = sw == -1 || *SwitchField(*this, sw) != 0;
    Lock();
    // The whole control is cleared first so the knob at its old position goes.
    page->ClearRect(x, y, r.right - r.left, r.bottom - r.top);
    if (shown) {
        // The knob's offset is the value scaled by the slider's range: 0.5 puts it half the range
        // right of the control's left.
        const int32_t knobX = x + static_cast<int32_t>(static_cast<float>(SliderRange(id)) * value);
        page->BltCopy(knobX, y, kKnob, kKnob, parts, kKnob * state, kKnobY, 1);
    }
    Unlock();
}

void CConfig::DrawFixed(int32_t id, int32_t state) {
    // These controls lie outside the scrolling page, so they are drawn straight into the image
    // layer at their screen position.
    CSpriteLayer* dest = DrawImageLayer();
    CSpriteLayer* parts = Parts();
    HOTSPOT::Rect r{};
    if (dest == nullptr || parts == nullptr || !ControlRect(hotSpots, id, 0, r)) return;
    int32_t sheetX = 0, sheetY = 0, w = 0, h = 0;
    switch (id) {
        case kScrollUp:
        case kScrollDown:
            // Down-arrow faces start at x 180, each 60 wide: the down arrow pressed reads from 180
            // + 120 = 300.
            sheetX = (id == kScrollDown ? kDownX : 0) + kArrowW * state;
            sheetY = kArrowY;
            w = kArrowW;
            h = kArrowH;
            break;
        case kTabSystem:
        case kTabSound: {
            // A tab shows what the switch rule says unless that is plain.
            const int32_t rule = GetSwitchButtonState(id & 0xFF);
            // A rule other than kSwitchEnabled picks the face column itself in place of the
            // pointer state.
            sheetX = kTabW * (rule != kSwitchEnabled ? rule : state);
            sheetY = id == kTabSystem ? kTabY : kSoundTabY;
            w = kTabW;
            h = kTabH;
            break;
        }
        case kReset:
            sheetX = kResetW * state;
            sheetY = kResetY;
            w = kResetW;
            h = kResetH;
            break;
        case kLeave:
            sheetX = kLeaveW * state;
            sheetY = kLeaveY;
            w = kLeaveW;
            h = kLeaveH;
            break;
        default:
            // Any other id draws nothing.
            return;
    }
    Lock();
    dest->BltCopy(r.left, r.top, w, h, parts, sheetX, sheetY, 1);
    Unlock();
}

void CConfig::BuildThumb() {
    // The thumb picture is made once per visit into scrollBar_, from the cap and slice pieces,
    // kThumbHeight rows tall.
    BuildThumbPicture(AsLayer(scrollBar_), Parts(), kThumbX, kThumbY, kThumbY + kThumbCap,
                      kThumbY + kThumbCap + kThumbSlice, kThumbHeight);
}

void CConfig::DrawThumb(int32_t state) {
    CSpriteLayer* dest = DrawImageLayer();
    CSpriteLayer* bar = AsLayer(scrollBar_);
    if (dest == nullptr || bar == nullptr) return;
    Lock();
    // The whole track column is cleared, then the thumb is put one screen row down per scroll
    // unit; state picks its column in the thumb picture.
    dest->ClearRect(kTrackX, kTrackTop, kKnob, kTrackHeight);
    dest->BltCopy(kTrackX, kTrackTop + scroll, kKnob, kThumbHeight, bar, kKnob * state, 0, 1);
    Unlock();
}

void CConfig::DrawHelp(int32_t id) {
    // Id -1 draws an empty help line.
    DrawHelpLine(AsLayer(help_), id == -1 ? CStringUTF8() : HelpText(id, *this));
}

void CConfig::DrawControl(int32_t id, int32_t state) {
    if (id == -1) return;
    // The order of tests matters: sliders first, then the track, then every id from kScrollUp up
    // as a fixed control; all the rest are switches on the page, as in DrawPage.
    if (IsSpeedSlider(id) || IsColourSlider(id)) {
        DrawSlider(id, state, *SliderField(*this, id));
    } else if (id == kScrollTrack) {
        DrawThumb(state);
    } else if (id >= kScrollUp) {
        DrawFixed(id, state);
    } else {
        DrawSwitch(id, state);
    }
    DrawHelp(id);
    Compose(true);
}

void CConfig::DrawColourSample() {
    CSpriteLayer* cover = Cover();
    if (cover == nullptr) return;
    Lock();
    // The sample is painted into the cover at the box, in the colour the colour sliders set now.
    cover->FillRect(kBoxX, kBoxY, kBoxW, kBoxH, SampleColour(*this), 1);
    Unlock();
}

void CConfig::DrawSampleText() {
    CSpriteLayer* parts = Parts();
    CFontDIB* font = SystemFont();
    CStringUTF8 text(kSampleText);
    // A wide character takes two columns and a narrow one one; measuring stops before the line
    // would pass 40 columns.
    sampleCount_ = 0;
    int32_t columns = 0;
    const int32_t count = text.GetCharCount();
    for (int32_t i = 0; i < count && sampleCount_ < kSampleColumns; ++i) {
        const bool wide = IsWideCharacter(text.GetCharAt(i));
        if (columns + (wide ? 2 : 1) > kSampleColumns) break;
        sampleWide_[sampleCount_++] = wide;
        columns += wide ? 2 : 1;
    }
    // Centred on a line of 35 columns of 20 pixels.
    sampleX_ = (35 - columns) * 10;
    // Measuring runs even without the sheet or font, so the preview and the whole sample still
    // have their counts.
    if (parts == nullptr || font == nullptr) return;
    font->SetFont(kSampleSize, kSampleSize);
    Lock();
    // The strip is cleared across the sheet's full width before the characters are drawn.
    parts->ClearRect(0, kSampleY, parts->GetSize().first, kSampleSize);
    int32_t x = sampleX_;
    for (int32_t i = 0; i < sampleCount_; ++i) {
        font->DrawText(CStringUTF8(text.GetCharAt(i)), x, kSampleY, kSampleColour, 0, parts, 0);
        // Wide characters step 40 pixels and narrow ones 20, one column being 20 pixels.
        x += sampleWide_[i] ? kSampleSize : kSampleSize / 2;
    }
    Unlock();
}

void CConfig::ClearPreviewBox() {
    if (CSpriteLayer* page = Page()) {
        Lock();
        page->ClearRect(kBoxX, kBoxY, kBoxW, kBoxH);
        Unlock();
    }
}

void CConfig::ShowWholeSample() {
    CSpriteLayer* page = Page();
    CSpriteLayer* parts = Parts();
    ClearPreviewBox();
    if (page == nullptr || parts == nullptr) return;
    int32_t width = 0;
    // The drawn width is the sum of the characters' widths, each wide one 40 and each narrow one
    // 20.
    for (int32_t i = 0; i < sampleCount_; ++i) width += sampleWide_[i] ? 40 : 20;
    Lock();
    // The strip is copied from the same x in the sheet, so the text keeps its centring inside the
    // box.
    page->BltCopy(sampleX_ + kBoxX, kPreviewY, width, kSampleSize, parts, sampleX_, kSampleY, 1);
    Unlock();
}

void CConfig::StepPreview(bool present) {
    const PreviewStep step =
        AdvancePreview(preview, plat::TimeGetTime(), sampleCount_, sampleWide_, mesWndSpeed);
    // An action below 2 means nothing is due yet; 2 starts the text over, so the box is cleared
    // before the first character.
    if (step.action < 2) return;
    if (step.action == 2) ClearPreviewBox();
    CSpriteLayer* page = Page();
    CSpriteLayer* parts = Parts();
    if (page != nullptr && parts != nullptr) {
        // Column is counted in 20-pixel units from the centred start, so the character's sheet and
        // page positions differ by kBoxX only.
        const int32_t x = sampleX_ + 20 * step.column;
        const int32_t w = sampleWide_[step.character] ? 40 : 20;
        Lock();
        page->BltCopy(x + kBoxX, kPreviewY, w, kSampleSize, parts, x, kSampleY, 1);
        Unlock();
    }
    Compose(present);
}

uint32_t CConfig::IdleWait() {
    const uint32_t wait = ISystemParts::IdleWait();
    if (!mesWndShowSpeedEnable) return wait;
    // Wrap-safe: the clock is 32 bits of milliseconds.
    const int32_t dueIn = static_cast<int32_t>(preview.due - plat::TimeGetTime());
    // A due time already passed gives 1 ms, not 0, so the wait is never zero.
    return std::min(wait, static_cast<uint32_t>(std::max(dueIn, 1)));
}

void CConfig::DrawPage() {
    // Hot spots and the sample measure are made again before any control is drawn.
    hotSpots = MakeHotSpots();
    DrawSampleText();
    if (CSpriteLayer* image = DrawImageLayer()) {
        Lock();
        image->ClearAll();
        Unlock();
    }
    if (CSpriteLayer* page = Page()) {
        Lock();
        page->ClearAll();
        Unlock();
    }
    // A full redraw restarts the typing preview.
    preview = PreviewState{0, plat::TimeGetTime(), 0};
    for (const HOTSPOT& spot : hotSpots) {
        const int32_t id = static_cast<int32_t>(spot.id);
        if (IsSpeedSlider(id) || IsColourSlider(id)) {
            DrawSlider(id, 0, *SliderField(*this, id));
        } else if (id == kScrollTrack) {
            DrawThumb(0);
        } else if (id >= kScrollUp) {
            DrawFixed(id, 0);
        } else {
            DrawSwitch(id, 0);
        }
    }
    // With the typing preview off, the whole sample stands in the box at once.
    if (!mesWndShowSpeedEnable) ShowWholeSample();
    DrawColourSample();
    DrawHelp(-1);
    // Not presented: callers present when they need it, as reset does with Present.
    Compose(false);
}

void CConfig::Compose(bool present) {
    CSpriteLayer* view = DrawLayer();
    CSpriteLayer* image = DrawImageLayer();
    CSpriteLayer* background = BackgroundCopy();
    if (view == nullptr || image == nullptr) return;
    // One scroll unit is two page rows: scroll 250 reads the page from row 500.
    const int32_t top = 2 * scroll;
    Lock();
    if (background != nullptr)
        view->BltCopy(kPageLeft, kWindowTop, kPageW, kWindowRows, background, kPageLeft, kWindowTop,
                      1);
    // The colour sample's hole: the game picture shows through it.
    const int32_t sampleTop = std::max(kBoxY + kWindowTop - top, kWindowTop);
    // The box's rows are moved up by the scroll and cut to the window; at scroll 250 they run from
    // the window's top for 79 rows.
    const int32_t sampleBottom = std::min(kBoxY + kBoxH + kWindowTop - top, kWindowBottom);
    if (sampleBottom > sampleTop)
        view->ClearRect(kBoxX + kPageLeft, sampleTop, kBoxW - 4, sampleBottom - sampleTop);
    if (CSpriteLayer* cover = Cover())
        view->BltAlphaOver(kPageLeft, kWindowTop, kPageW, kWindowRows, cover, 0, top, 255);
    if (CSpriteLayer* page = Page())
        image->BltCopy(kPageLeft, kWindowTop, kPageW, kWindowRows, page, 0, top, 1);
    Unlock();
    if (present) Present();
}

void CConfig::Present() {
    RedrawFrame();
}

// ---- input -----------------------------------------------------------------------

void CConfig::Press(int32_t id) {
    // Sliders and the track get no pressed face here; their drag loops draw it.
    if (IsSpeedSlider(id) || IsColourSlider(id) || id == kScrollTrack) {
    } else if (id >= kScrollUp) {
        DrawFixed(id, 2);
        Compose(true);
    } else {
        DrawSwitch(id, 2);
        Compose(true);
    }
    ISelect::OnDecide();
}

void CConfig::ScrollTo(int32_t position, int32_t thumbState, bool present) {
    // The position is clamped to 0 through kScrollMax; both arrows go back to normal and the thumb
    // takes the given state.
    scroll = std::clamp(position, 0, kScrollMax);
    DrawFixed(kScrollUp, 0);
    DrawFixed(kScrollDown, 0);
    DrawThumb(thumbState);
    Compose(present);
}

void CConfig::OnDecide() {
    const int32_t id = hover;
    if (id == -1) return;
    const int32_t group = id >> 8, item = id & 0xFF;
    // A switch shows its pressed face first, then flips between 0 and 1.
    if (int32_t* field = SwitchField(*this, id)) {
        Press(id);
        *field = *field ? 0 : 1;
        // These switches each own a speed slider whose knob shows only while the switch is on, so
        // the slider is redrawn.
        if (id == kTextShow || id == kOneMes || id == kAutoRead) {
            const int32_t slider = id == kTextShow ? kTextSpeed
                                   : id == kOneMes ? kOneMesSpeed
                                                   : kAutoSpeed;
            DrawSlider(slider, 0, *SliderField(*this, slider));
        }
        if (id == kTextShow) {
            if (mesWndShowSpeedEnable) {
                ClearPreviewBox();
                preview = PreviewState{0, plat::TimeGetTime(), 0};
            } else {
                ShowWholeSample();
            }
        }
        DrawSwitch(id, 0);
        Compose(true);
    } else if (IsSpeedSlider(id)) {
        // A speed slider does nothing while its switch is off.
        if (*SwitchField(*this, SliderSwitch(id)) == 0) return;
        SpeedDrag(id);
    } else if (IsColourSlider(id)) {
        ColourDrag(id);
    } else if (group == 0xA) {
        // Choosing the radio item already selected does nothing; otherwise all three items are
        // redrawn so only the new one shows as on.
        if (item != displayEffectSpeed) {
            DrawSwitch(id, 2);
            displayEffectSpeed = item;
            for (int32_t i = 0; i < 3; ++i) DrawSwitch(0xA00 + i, 0);
            Compose(true);
        }
    } else if (group == 0xC) {
        Press(id);
        const int32_t before = system;
        system = item;
        // The choice selected before is redrawn so it loses its selected face.
        DrawSwitch(0xC00 + before, 0);
        DrawSwitch(id, 0);
        Compose(true);
    } else if (id == kScrollUp || id == kScrollDown) {
        // An arrow moves one unit, two page rows, clamped by ScrollTo.
        ScrollTo(scroll + (id == kScrollUp ? -1 : 1), 0, true);
    } else if (id == kScrollTrack) {
        TrackLoop();
    } else if (id == kTabSound) {
        // A disabled sound tab is ignored; otherwise the run ends with kScreenSound as its result
        // and the view kept for the next page.
        if (GetSwitchButtonState(kScreenSound) == kSwitchDisabled) return;
        keepView = 1;
        PlayOkSound(kSoundChannel);
        Press(id);
        result = SCRIPT_VALUE(kScreenSound);
        running = 0;
        WriteAllConfig(*this);
    } else if (id == kReset) {
        PlayOkSound(kSoundChannel);
        Press(id);
        ResetSettings(*this);
        DrawPage();
        Present();
        // Hover is cleared so the next Update draws whatever control is under the pointer again.
        hover = -1;
    } else if (id == kLeave) {
        keepView = 0;
        PlayOkSound(kSoundChannel);
        Press(id);
        result = SCRIPT_VALUE(-1);
        running = 0;
        WriteAllConfig(*this);
        // Leaving sets the chain's top page back to 0.
        SetConfigTopPage(0);
    }
    // Reached by every branch that does not return early.
    ISelect::OnDecide();
}

void CConfig::OnCancel() {
    // Cancel writes the record just as leave does, so edits are kept, not undone.
    PlayCancelSound(kSoundChannel);
    WriteAllConfig(*this);
    SetConfigTopPage(0);
    result = SCRIPT_VALUE(-1);
    running = 0;
    keepView = 0;
    ISelect::OnCancel();
}

void CConfig::OnPointerInput() {
    const int32_t id = hover;
    // A press on a slider starts its drag at once; the arrows and the track all go to the
    // scroll-bar drag.
    if (IsColourSlider(id)) {
        ColourDrag(id);
    } else if (IsSpeedSlider(id)) {
        if (*SwitchField(*this, SliderSwitch(id)) != 0) SpeedDrag(id);
    } else if (id == kScrollUp || id == kScrollDown || id == kScrollTrack) {
        TrackLoop();
    }
}

void CConfig::OnWheel(int32_t wheel) {
    const int32_t next = WheelScroll(scroll, wheel);
    // The page is redrawn only when the wheel moved the scroll.
    if (next != scroll) ScrollTo(next, 0, true);
    ISelect::OnWheel(wheel);
}

void CConfig::SpeedDrag(int32_t id) {
    int32_t x = 0, y = 0;
    PointerInDesign(x, y);
    float value = SliderValueAt(id, x);
    DrawSlider(id, 2, value);
    Compose(true);
    // The loop lasts while decide is held and frames keep running; an unchanged value only steps
    // the preview, while a moved knob steps it without presenting, as the compose after it
    // presents.
    while (DecideDown() && PumpFrame() != 0) {
        PointerInDesign(x, y);
        const float now = SliderValueAt(id, x);
        if (now == value) {
            if (mesWndShowSpeedEnable) StepPreview(true);
            continue;
        }
        value = now;
        if (mesWndShowSpeedEnable) StepPreview(false);
        DrawSlider(id, 2, value);
        Compose(true);
    }
    DrawSlider(id, 0, value);
    Compose(true);
    *SliderField(*this, id) = value;
}

void CConfig::ColourDrag(int32_t id) {
    int32_t x = 0, y = 0;
    PointerInDesign(x, y);
    float* field = SliderField(*this, id);
    *field = SliderValueAt(id, x);
    DrawSlider(id, 2, *field);
    DrawColourSample();
    Compose(true);
    while (DecideOrPointerDown() && PumpFrame() != 0) {
        PointerInDesign(x, y);
        const float now = SliderValueAt(id, x);
        if (now == *field) {
            if (mesWndShowSpeedEnable) StepPreview(true);
            continue;
        }
        *field = now;
        DrawSlider(id, 2, now);
        DrawColourSample();
        Compose(true);
    }
    DrawSlider(id, 0, *field);
    Compose(true);
}

void CConfig::TrackLoop() {
    // The callback redraws with the thumb pressed while DragScrollBar moves scroll; afterwards the
    // thumb goes back to normal.
    DragScrollBar(scroll, kScrollMax, kTrackTop, kThumbHeight, kTrackStep,
                  [this] { ScrollTo(scroll, 2, true); });
    ScrollTo(scroll, 0, true);
}

void CConfig::MoveHover(Direction direction, uint32_t key) {
    const int32_t to = Neighbour(hover, direction, *this, hotSpots, scroll);
    if (to != hover) {
        HOTSPOT::Rect r{};
        if (ControlRect(hotSpots, to, scroll, r)) {
            // Fixed controls take the cursor to their hot spot; page controls take it to the
            // middle of their part inside the window.
            if (to >= kScrollUp) {
                WarpCursorToHotSpot(hotSpots, static_cast<uint32_t>(to));
            } else {
                // The middle of the part in the window; a slider's knob.
                const int32_t top = std::max(r.top, kWindowTop);
                const int32_t bottom = std::min(r.bottom, kWindowBottom - 1);
                int32_t x = (r.left + r.right) / 2;
                if (IsSpeedSlider(to)) {
                    // A speed slider's knob: base 304 for text speed, else 1014, plus 258 times
                    // the value and 20, so 0.5 on text speed gives x 453.
                    const int32_t base = to == kTextSpeed ? 304 : 1014;
                    x = base + static_cast<int32_t>(258.0f * *SliderField(*this, to)) + 20;
                } else if (IsColourSlider(to)) {
                    x = r.left + static_cast<int32_t>(504.0f * *SliderField(*this, to)) + 20;
                }
                WarpTo(x, (top + bottom) / 2);
            }
        }
        // Update then draws the new hover at the warped pointer.
        Update();
    }
    // Waits for the key to be let go, so one press moves one step.
    WaitInputRelease(key);
}

void CConfig::OnUpKey() {
    MoveHover(kUp, kKeyUp);
}
void CConfig::OnDownKey() {
    MoveHover(kDown, kKeyDown);
}
void CConfig::OnLeftKey() {
    MoveHover(kLeft, kKeyLeft);
}
void CConfig::OnRightKey() {
    MoveHover(kRight, kKeyRight);
}
