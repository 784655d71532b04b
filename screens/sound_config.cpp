/*
 * The sound page of the settings screens. Group controls (all, BGM, SE, voice), a stop-on-click
 * switch and a switch and slider for each of the fifteen characters sit in a tall content layer
 * that scrolls two pixels per scroll step. The scroll arrows, scroll track, tabs, restore and
 * leave buttons stay fixed on the image layer. The object's CONFIG_STATE base holds the values,
 * and ApplyGroupVolume pushes changed values into the document's sound channels at once.
 * AcquireSharedParts must run first, because it creates the layers and hot spots. Open then loads
 * the pictures and draws. After that, Update, the input handlers and Compose keep hover, scroll
 * and the screen in step.
 */
#include "screens/sound_config.h"

#include <algorithm>
#include <cstdint>

#include "app/document.h"
#include "app/input.h"
#include "app/view_object.h"
#include "media/movie_player.h"
#include "core/file.h"
#include "platform/sync.h"
#include "render/create_part.h"
#include "render/sprite_layer.h"
#include "render/sprite_manager.h"
#include "screens/sound_volume.h"

using namespace sound_page;

namespace sound_page {

namespace {

// One hot spot in design pixels. For the content controls the rectangle is where the control
// appears when scroll is 0.
struct Spot {
    int32_t id, left, top, right, bottom;
};
// Group rows in screen order. Each group's switch sits to the right of its slider, and all and SE
// take the left half, BGM and voice the right.
constexpr Spot kGroupSpots[] = {
    {kAllSwitch, 599, 155, 695, 212},     {kAllSlider, 44, 163, 588, 203},
    {kBgmSwitch, 1325, 155, 1421, 212},   {kBgmSlider, 770, 163, 1314, 203},
    {kSeSwitch, 599, 282, 695, 339},      {kSeSlider, 44, 282, 588, 322},
    {kVoiceSwitch, 1325, 282, 1421, 339}, {kVoiceSlider, 770, 282, 1314, 322},
    {kClickStop, 599, 368, 695, 425},
};
// Controls outside the scrolled window. ControlAt tests them without any scroll offset.
constexpr Spot kFixedSpots[] = {
    {kScrollUp, 1502, 28, 1562, 159},     {kScrollDown, 1502, 912, 1562, 1043},
    {kScrollTrack, 1512, 177, 1552, 889}, {kTabSystem, 1587, 303, 1871, 484},
    {kTabSound, 1587, 518, 1871, 699},    {kRestore, 1661, 762, 1797, 853},
    {kLeave, 1587, 885, 1871, 997},
};

// Characters are laid out two to a row: even indices on the left, odd ones 720 pixels to the
// right, and rows 141 pixels apart.
constexpr int32_t kCharColumn = 720, kCharRow = 141;

// Example: character 5 is in column 5 % 2 = 1, so x = 720.
int32_t CharX(int32_t i) {
    return (i % 2) * kCharColumn;
}
// Example: character 5 is in row 5 / 2 = 2, so y = 282. Its switch spot in MakeHotSpots then spans
// 1068..1164 by 904..961.
int32_t CharY(int32_t i) {
    return (i / 2) * kCharRow;
}
// The left edge of a group slider's hot spot (screen pixels).
int32_t GroupLeft(int32_t group) {
    // Matches the slider lefts in kGroupSpots, 44 for all and SE and 770 for BGM and voice. The
    // slider value functions measure from here.
    return group == kGroupAll || group == kGroupSe ? 44 : 770;
}

// Group ids carry the group in the high byte and the kind in the low byte: 1 for a slider, 0 for a
// switch. Ids up to kVoiceSlider are the group controls.
bool IsGroupSlider(int32_t id) {
    return id <= kVoiceSlider && (id & 0xFF) == 1;
}
bool IsGroupSwitch(int32_t id) {
    return id <= kVoiceSwitch && (id & 0xFF) == 0;
}
// Character switch and slider ids are consecutive runs of kCharacters starting at kCharSwitch and
// kCharSlider.
bool IsCharSwitch(int32_t id) {
    return id >= kCharSwitch && id < kCharSwitch + kCharacters;
}
bool IsCharSlider(int32_t id) {
    return id >= kCharSlider && id < kCharSlider + kCharacters;
}

// Help line text for a control id, looked up by HelpText.
struct Help {
    int32_t id;
    const char* text;
};
// Character controls are not listed here. HelpText builds their lines from the character labels.
constexpr Help kHelp[] = {
    {kAllSwitch, "全てのサウンドの「ON/OFF」設定"},
    {kAllSlider, "全てのサウンドの音量調整"},
    {kBgmSwitch, "BGMの「ON/OFF」設定"},
    {kBgmSlider, "BGMの音量調整"},
    {kSeSwitch, "SEの「ON/OFF」設定"},
    {kSeSlider, "SEの音量調整"},
    {kVoiceSwitch, "全ての音声の「ON/OFF」設定"},
    {kVoiceSlider, "全ての音声の音量調整"},
    {kClickStop, "音声再生中に左クリックした際の音声停止「ON/OFF」設定"},
    {kScrollUp, "一つ上にスクロールします"},
    {kScrollDown, "一つ下にスクロールします"},
    {kScrollTrack, "スクロールします"},
    {kTabSystem, "システム設定を開きます"},
    {kTabSound, "サウンド設定を開きます"},
    {kRestore, "初期状態に戻す"},
    {kLeave, "環境設定画面から抜けます"},
};

}  // namespace

// Group spots come first, then each character's switch and slider offset by CharX and CharY, then
// the fixed spots.
HotSpotList MakeHotSpots() {
    HotSpotList list;
    auto add = [&list](int32_t id, int32_t l, int32_t t, int32_t r, int32_t b) {
        // HOTSPOT ids are unsigned, and the lookups below cast them back to signed to compare with
        // the control constants.
        list.push_back(HOTSPOT{static_cast<uint32_t>(id), {l, t, r, b}});
    };
    for (const Spot& s : kGroupSpots) add(s.id, s.left, s.top, s.right, s.bottom);
    for (int32_t i = 0; i < kCharacters; ++i) {
        const int32_t x = CharX(i), y = CharY(i);
        add(kCharSwitch + i, x + 348, y + 622, x + 444, y + 679);
        add(kCharSlider + i, x + 36, y + 630, x + 336, y + 670);
    }
    for (const Spot& s : kFixedSpots) add(s.id, s.left, s.top, s.right, s.bottom);
    return list;
}

// Returns the control under a design-space point, or -1 when there is none. A fixed control wins
// at its own screen position.
int32_t ControlAt(const HotSpotList& spots, int32_t x, int32_t y, int32_t scroll) {
    const HOTSPOT* hit = FindHotSpotAt(spots, x, y);
    if (hit != nullptr && static_cast<int32_t>(hit->id) >= kScrollUp)
        return static_cast<int32_t>(hit->id);
    // Content controls count only inside the window rows. The point is moved down by two pixels
    // per scroll step into content positions. Example: at scroll 10, pointer y 300 is tested at
    // 320, which lies in the SE row (282..339).
    if (y >= kWindowTop && y <= kWindowBottom) {
        hit = FindHotSpotAt(spots, x, y + 2 * scroll);
        // A content spot hit in the first lookup is ignored there. It only counts through this
        // shifted test, so a control scrolled out of sight can't be hit.
        if (hit != nullptr && static_cast<int32_t>(hit->id) < kScrollUp)
            return static_cast<int32_t>(hit->id);
    }
    return -1;
}

CStringUTF8 HelpText(int32_t id) {
    // The character index is the id's low byte, for switches and sliders alike. The label is
    // wrapped in Japanese quote marks ahead of the switch or volume wording.
    if (IsCharSwitch(id) || IsCharSlider(id)) {
        const char* what = IsCharSwitch(id) ? "音声の「ON/OFF」設定" : "音声の音量調整";
        return CStringUTF8(std::string("「") + kCharacterLabels[id & 0xFF] + "」" + what);
    }
    for (const Help& h : kHelp)
        if (h.id == id) return CStringUTF8(h.text);
    // An id with no text, such as -1 or an unknown id, gives an empty line.
    return CStringUTF8();
}

// Maps a pointer x to a 0..1 volume. The 20 pixels are half the 40-pixel knob, so the knob's
// centre follows the pointer. Anything left or right of the track clamps to 0 or 1. Example: for
// the all slider, x = 44 + 20 + kGroupRange / 2 gives 0.5.
float GroupSliderValue(int32_t group, int32_t x) {
    const int32_t offset = std::clamp(x - GroupLeft(group) - 20, 0, kGroupRange);
    return static_cast<float>(offset) / static_cast<float>(kGroupRange);
}

// Same as GroupSliderValue, measured from the character slider's hot spot left, CharX + 36.
float CharSliderValue(int32_t character, int32_t x) {
    const int32_t offset = std::clamp(x - (CharX(character) + 36) - 20, 0, kCharRange);
    return static_cast<float>(offset) / static_cast<float>(kCharRange);
}

// Positive wheel values scroll toward the top. The product is formed in 64 bits so a large wheel
// count can't overflow before the clamp to 0..kScrollMax.
int32_t WheelScroll(int32_t scroll, int32_t wheel) {
    const int64_t next = int64_t{scroll} - int64_t{kWheelStep} * wheel;
    return static_cast<int32_t>(std::clamp<int64_t>(next, 0, kScrollMax));
}

// A character's switch and slider share one enable flag, and so do a group's switch and slider.
// Any other id, such as kClickStop or the fixed buttons, gives null.
int32_t* OnField(CONFIG_STATE& s, int32_t id) {
    if (id >= kCharSwitch && id < kCharSlider + kCharacters)
        return &s.charVoiceEnable[(id & 0xFF) % kCharacters];
    switch (id >> 8) {
        case kGroupAll:
            return &s.soundEnable;
        case kGroupBgm:
            return &s.musicEnable;
        case kGroupSe:
            return &s.effectEnable;
        case kGroupVoice:
            return &s.voiceEnable;
        default:
            return nullptr;
    }
}

// Same mapping as OnField, but for the volume fields. Callers dereference the result only for
// group or character controls.
float* VolumeField(CONFIG_STATE& s, int32_t id) {
    if (id >= kCharSwitch && id < kCharSlider + kCharacters)
        return &s.charVoiceVolume[(id & 0xFF) % kCharacters];
    switch (id >> 8) {
        case kGroupAll:
            return &s.masterVolume;
        case kGroupBgm:
            return &s.musicVolume;
        case kGroupSe:
            return &s.effectVolume;
        case kGroupVoice:
            return &s.voiceVolume;
        default:
            return nullptr;
    }
}

// Picks the control an arrow key moves the focus to. With nothing focused the focus goes to the
// leave button. Unknown ids stay where they are.
int32_t Neighbour(int32_t from, Direction d, const CONFIG_STATE& state) {
    if (from == -1) return kLeave;
    auto pick = [d](int32_t up, int32_t down, int32_t left, int32_t right) {
        return d == kUp ? up : d == kDown ? down : d == kLeft ? left : right;
    };
    // The content as rows of four columns: left slider, left switch, right
    // slider, right switch (-1 where a row has none).
    auto cell = [](int32_t row, int32_t column) -> int32_t {
        // Row 0 is the all group on the left and BGM on the right. Columns 0 and 2 are sliders
        // (kind 1) and columns 1 and 3 are switches (kind 0).
        if (row == 0) return (column / 2) << 8 | (column % 2 == 0 ? 1 : 0);
        if (row == 1) return (2 + column / 2) << 8 | (column % 2 == 0 ? 1 : 0);
        // The stop-on-click switch is alone in column 1 of row 2.
        if (row == 2) return column == 1 ? kClickStop : -1;
        // From row 3 on there are two characters per row. Example: row 10 holds characters 14 and
        // 15, and since 15 is not a character, columns 2 and 3 of that row are empty.
        const int32_t i = 2 * (row - 3) + column / 2;
        if (i >= kCharacters) return -1;
        return (column % 2 == 0 ? kCharSlider : kCharSwitch) + i;
    };
    // A slider whose switch is off is never a target.
    CONFIG_STATE copy = state;
    auto off = [&copy](int32_t id) {
        return (IsGroupSlider(id) || IsCharSlider(id)) && *OnField(copy, id) == 0;
    };
    // Three fixed rows plus ceil(15 / 2) = 8 character rows, 11 in all.
    constexpr int32_t kRows = 3 + (kCharacters + 1) / 2;
    int32_t row = -1, column = -1;
    for (int32_t r = 0; r < kRows && row == -1; ++r)
        for (int32_t c = 0; c < 4; ++c)
            if (cell(r, c) == from) {
                row = r;
                column = c;
                break;
            }
    // Not in the grid, so one of the fixed buttons. Each returns its up, down, left and right
    // target in that order, and from where that direction has no target.
    if (row == -1) {
        switch (from) {
            case kScrollUp:
                return pick(from, kScrollDown, kBgmSwitch, kTabSystem);
            case kScrollDown:
            case kScrollTrack:
                return pick(kScrollUp, kScrollDown, kVoiceSwitch, kLeave);
            case kTabSystem:
                return pick(from, kTabSound, kScrollUp, from);
            case kTabSound:
                return pick(kTabSystem, kRestore, kScrollUp, from);
            case kRestore:
                return pick(kTabSound, kLeave, kScrollDown, from);
            case kLeave:
                return pick(kRestore, from, kScrollDown, from);
            default:
                return from;
        }
    }
    // Up and down keep the column where the next row has it, else its
    // switch on that side, else the stop-on-click switch's column.
    auto vertical = [&](int32_t r) {
        // A move past the first or last row, or into a row with nothing usable in the tried
        // columns, keeps the focus where it is. Rows are never skipped.
        if (r < 0 || r >= kRows) return from;
        // Example: down from the voice slider (row 1, column 2) finds row 2 columns 2 and 3 empty,
        // so it lands on the stop-on-click switch in column 1.
        for (int32_t c : {column, column | 1, 1})
            if (cell(r, c) != -1 && !off(cell(r, c))) return cell(r, c);
        return from;
    };
    // Left and right pass over what is off; with only that on the way the
    // move goes to the leave button.
    auto horizontal = [&](int32_t step, int32_t end) {
        // Example: left from a character switch in column 1, when that character's slider is off,
        // skips the slider and, with nothing else to the left, returns kLeave.
        bool skipped = false;
        for (int32_t c = column + step; c >= 0 && c < 4; c += step) {
            const int32_t id = cell(row, c);
            if (id == -1) continue;
            if (!off(id)) return id;
            skipped = true;
        }
        // With nothing at all in that direction, the end value applies: the focus stays put going
        // left, and going right it goes to the scroll up arrow for the top three rows and to the
        // down arrow below them.
        return skipped ? kLeave : end;
    };
    if (d == kUp || d == kDown) return vertical(d == kUp ? row - 1 : row + 1);
    if (d == kLeft) return horizontal(-1, from);
    return horizontal(1, row <= 2 ? kScrollUp : kScrollDown);
}

}  // namespace sound_page

namespace {

// Where the pieces lie in "setting_p.akb".
constexpr int32_t kSwitchX = 690, kSwitchOnY = 336, kSwitchOffY = 507, kSwitchW = 96, kSwitchH = 57;
// The knob is a 40-pixel square, and its hover and pressed looks lie 40 pixels apart below it on
// the sheet.
constexpr int32_t kKnobX = 570, kKnobY = 524, kKnob = 40;
// Digits 0..9 lie side by side on row kDigitY, each 24 pixels wide, and the percent sign is at
// kPercentX.
constexpr int32_t kDigitW = 24, kDigitH = 35, kDigitY = 724, kPercentX = 240;
constexpr int32_t kUpX = 630, kDownX = 570, kArrowW = 60, kArrowH = 131;
constexpr int32_t kSystemTabX = 0, kSoundTabX = 286, kTabW = 284, kTabH = 181;
constexpr int32_t kRestoreX = 786, kRestoreY = 336, kRestoreW = 136, kRestoreH = 91;
constexpr int32_t kLeaveX = 690, kLeaveW = 284, kLeaveH = 112;
constexpr int32_t kThumbX = 288, kThumbCapY = 728, kThumbMiddleY = 748, kThumbEndY = 824;
// The sheet's rows this screen reads: its pieces lie above the end cap's
// last row; the rows below hold the settings screen's pieces.
constexpr int32_t kSheetRows = kThumbEndY + 20;

// The content and the screen.
constexpr int32_t kContentW = 1440, kContentH = 1648, kContentPriority = 113;
// Number of content rows visible at once. Compose copies exactly these.
constexpr int32_t kWindowRows = kWindowBottom - kWindowTop;
constexpr int32_t kWorkW = 1176, kWorkH = 42;
constexpr int32_t kTrackX = 1512, kTrackTop = 177, kTrackHeight = 712;
// The thumb's top moves from kTrackTop by one pixel per scroll step. This height puts its bottom
// at the track's bottom, kTrackTop + kTrackHeight, when scroll is kScrollMax.
constexpr int32_t kThumbHeight = kTrackHeight - kScrollMax;
// Four digit cells: up to three digits and the percent sign.
constexpr int32_t kDigitsW = 4 * kDigitW;

// Linear search. The first spot with that id wins, and null is returned when none has it.
const HOTSPOT* SpotOf(const HotSpotList& spots, int32_t id) {
    for (const HOTSPOT& spot : spots)
        if (static_cast<int32_t>(spot.id) == id) return &spot;
    return nullptr;
}

// Null if the sprite is missing or is not a CSpriteLayer. Every drawing method checks the result.
CSpriteLayer* AsLayer(CSprite* sprite) {
    return dynamic_cast<CSpriteLayer*>(sprite);
}

// A switch's place in the content.
void SwitchPlace(int32_t id, int32_t& x, int32_t& y) {
    // A switch's picture lies in content coordinates, which Compose shifts by kContentLeft and
    // kWindowTop, so its place differs from its hot spot's.
    if (id >= kCharSwitch && id < kCharSwitch + kCharacters) {
        const int32_t i = id - kCharSwitch;
        x = (i % 2) * 720 + 335;
        y = (i / 2) * 141 + 592;
        return;
    }
    x = id == kBgmSwitch || id == kVoiceSwitch ? 1313 : 587;
    // Relies on the all and BGM switch ids being the lowest group switch ids, which puts them on
    // the top row (125) and SE and voice on 252.
    y = id == kClickStop ? 338 : id <= kBgmSwitch ? 125 : 252;
}

// A slider's track in the content: the knob's left edge at 0, its range and
// its row; the percentage's place.
struct Track {
    // digitsX right-aligns the four digit cells with the end of the track plus the knob, and
    // digitsY puts them 38 pixels above the knob row.
    int32_t left, range, y, digitsX, digitsY;
};
Track SliderTrack(int32_t id) {
    // Character sliders are taken to be every id from kCharSlider up. Only slider ids may be
    // passed here.
    if (id >= kCharSlider) {
        const int32_t i = id - kCharSlider;
        // Example: character 3 gets left = 720 + 24 = 744 and y = 141 + 600 = 741.
        const int32_t left = (i % 2) * 720 + 24, y = (i / 2) * 141 + 600;
        return {left, kCharRange, y, left + kCharRange + kKnob - kDigitsW, y - 38};
    }
    const int32_t group = id >> 8;
    const int32_t left = group == kGroupAll || group == kGroupSe ? 32 : 758;
    const int32_t y = group <= kGroupBgm ? 133 : 260;
    return {left, kGroupRange, y, left + kGroupRange + kKnob - kDigitsW, y - 38};
}

}  // namespace

// Value-initialises the CONFIG_STATE base, so every setting field starts at zero until
// LoadExtraConfig fills it.
CSoundConfig::CSoundConfig() : CONFIG_STATE{} {}

CSoundConfig::~CSoundConfig() {
    // Frees the shared layers as well as the base's shared parts.
    CSoundConfig::ReleaseSharedParts();
}

CSpriteLayer* CSoundConfig::Parts() const {
    return AsLayer(parts_);
}
CSpriteLayer* CSoundConfig::Cover() const {
    return AsLayer(cover_);
}
CSpriteLayer* CSoundConfig::Content() const {
    return AsLayer(content_);
}

// The text the last DrawDigits call drew for the id, such as "42%". It is empty when the slider
// was hidden or never drawn.
CStringUTF8 CSoundConfig::DrawnDigits(int32_t id) const {
    const auto found = digits_.find(id);
    return found != digits_.end() ? found->second : CStringUTF8();
}

// Returns 1 on success and 0 on failure. On failure, layers already made are left for
// ReleaseSharedParts to free.
int32_t CSoundConfig::AcquireSharedParts() {
    if (ISystemParts::AcquireSharedParts() == 0) return 0;
    // work_ is the strip the help line is drawn into.
    work_ = CreatePart(0, 0, kWorkW, kWorkH, -1, 0, 0);
    // content_ holds every scrolled control at full height. Compose shows a window of it.
    content_ = CreatePart(0, 0, kContentW, kContentH, kContentPriority, 2, 0);
    // thumb_ holds the thumb picture: three knob-wide columns, one per look (normal, hover,
    // pressed), which DrawScrollThumb selects by state.
    thumb_ = CreatePart(0, 0, 3 * kKnob, kTrackHeight, -1, 0, 0);
    if (work_ == nullptr || content_ == nullptr || thumb_ == nullptr) return 0;
    // Hot spots are built once here and again in each RedrawAll.
    hotSpots = MakeHotSpots();
    return 1;
}

void CSoundConfig::LoadPictures() {
    // Each picture is opened only when absent, so reopening the page reuses what ReleasePictures
    // has not freed.
    if (parts_ == nullptr) {
        parts_ = OpenLayerFile("setting_p.akb", nullptr, 0, 0, -1, nullptr, 0, 0);
        // The settings screen's half of the sheet costs nothing here.
        ReleasePartRows(parts_, kSheetRows, INT32_MAX);
    }
    if (cover_ == nullptr)
        cover_ = OpenLayerFile("soundcover_p.akb", nullptr, 0, 1, -1, nullptr, 0, 0);
}

void CSoundConfig::ReleasePictures() {
    FreePart(parts_);
    FreePart(cover_);
    // The content layer keeps its existence and only loses its pixels. That is done under the
    // render lock, since rendering may be reading it.
    CLockGuard render(RenderLock);
    ReleasePartPixels(content_);
}

void CSoundConfig::ReleaseSharedParts() {
    ISystemParts::ReleaseSharedParts();
    // Frees the sheet and cover too, in case ReleasePictures did not run.
    for (CSprite** part : {&parts_, &cover_, &work_, &content_, &thumb_}) FreePart(*part);
}

SCRIPT_VALUE& CSoundConfig::Run(SCRIPT_VALUE& out) {
    // The page starts from the stored settings, not from whatever values this object held before.
    LoadExtraConfig(*this);
    // Fades in progress end at once: a rising one at its level, a falling
    // one stopped.
    auto settle = [](auto& channels, int32_t level) {
        // Fade state 1 is treated as rising and 2 as falling. Channels in any other state are left
        // alone, and every voice channel is stopped outright.
        for (auto& channel : channels) {
            if (!channel) continue;
            const uint32_t fade = channel->GetFadeState();
            if (fade == 1) channel->SetVolume(level);
            if (fade == 2) channel->Stop(true);
        }
    };
    settle(document_->sound.music, SettingsMusicLevel(*this));
    settle(document_->sound.effect, SettingsEffectLevel(*this));
    for (auto& channel : document_->sound.voice)
        if (channel) channel->Stop(true);
    // A loop that ends with the window gone leaves the chain.
    result = SCRIPT_VALUE(-1);
    return RunUnlisted(out);
}

void CSoundConfig::Show() {
    FadeIn(nullptr);
}

void CSoundConfig::Hide() {
    FadeOut(nullptr);
}

void CSoundConfig::Close() {
    // Left from outside (the program's end, the window gone, back to the
    // title), not by the page's own buttons, which wrote the record as they
    // left: what the page shows now is kept. The file is written at once, so
    // that an end the game does not see (a crash, a kill) loses none of it.
    if (running != 0) WriteAllConfig(*this);
    // The record is saved on every close, even when the page's buttons already wrote it.
    SaveConfigFile();
    Hide();
    ReleasePictures();
    // Reloads the stored record and reapplies the all group. That resets music, effect and movie
    // volumes from the stored values.
    LoadExtraConfig(*this);
    ApplyGroupVolume(soundEnable, kGroupAll, masterVolume);
}

void CSoundConfig::Open() {
    LoadPictures();
    // Clearing hover and scroll starts the page at the top with nothing highlighted, so the first
    // Update redraws whatever the pointer is on.
    hover = -1;
    scroll = 0;
    BeginPageVisit(kScreenSound, "setting_bg.akb");
    // The thumb picture has to exist before RedrawAll draws the scroll bar.
    BuildScrollThumb();
    RedrawAll();
    EndPageVisit();
}

void CSoundConfig::Update() {
    int32_t x = 0, y = 0;
    // A pointer outside the design area counts as no control.
    const int32_t id = PointerInDesign(x, y) ? ControlAt(hotSpots, x, y, scroll) : -1;
    // Nothing is redrawn while the hovered control stays the same.
    if (id == hover) return;
    const int32_t old = hover;
    hover = id;
    // The old control is redrawn without presenting. The new control's draw presents both changes
    // in one frame.
    if (old != -1) DrawControl(old, 0, false);
    if (id != -1) {
        DrawControl(id, 1, true);
    } else {
        // With nothing under the pointer, the help line is cleared and the screen is composed and
        // presented.
        WriteHelpText(-1);
        Compose(true);
    }
}

// ---- the channels ------------------------------------------------------------------

void CSoundConfig::ApplyGroupVolume(int32_t on, int32_t id, float volume) {
    // A copy takes the trial on-state and volume, so a value being dragged reaches the channels
    // without being stored in the settings.
    CONFIG_STATE levels = *this;
    if (int32_t* field = OnField(levels, id)) *field = on;
    if (float* field = VolumeField(levels, id)) *field = volume;
    auto& sound = document_->sound;
    auto set = [](auto& channels, int32_t level) {
        for (auto& channel : channels)
            if (channel) channel->SetVolume(level);
    };
    const int32_t group = id >> 8;
    if (group == kGroupAll || group == kGroupBgm) {
        // The all and BGM groups set every music channel, and the movie's volume follows the music
        // level. It is treated as off when the level is kVolumeSilent.
        const int32_t music = SettingsMusicLevel(levels);
        set(sound.music, music);
        // The all group also sets the effect channels. Voice channels are not touched by it.
        if (group == kGroupAll) set(sound.effect, SettingsEffectLevel(levels));
        SetMovieVolumeFromMusic(music != kVolumeSilent, music);
    } else if (group == kGroupSe) {
        set(sound.effect, SettingsEffectLevel(levels));
    } else if (group == kGroupVoice) {
        set(sound.voice, SettingsVoiceLevel(levels, -1));
    } else if (group == (kCharSlider >> 8) || group == (kCharSwitch >> 8)) {
        set(sound.voice, SettingsVoiceLevel(levels, (id & 0xFF) % kCharacters));
    }
}

// Plays the sample for the control's kind on the first channel of its set. Music, SE and voice
// group use their fixed samples, and a character uses its own.
void CSoundConfig::PlayChannelSample(int32_t id) {
    auto& sound = document_->sound;
    auto playing = [](auto& channels) {
        for (auto& channel : channels)
            if (channel && channel->IsPlaying()) return true;
        return false;
    };
    const int32_t group = id >> 8;
    std::vector<std::unique_ptr<IWaveManager>>* channels = &sound.voice;
    const char* name = kVoiceSample;
    // The BGM and all controls are silent while a movie is playing under an active movie volume
    // holder.
    if (group == kGroupAll || group == kGroupBgm) {
        // Not over a movie whose sound follows the music.
        MOVIE_VOLUME* holder = screenManager_->GetMovieVolume();
        CMediaStream* movie = document_->moviePlayer ? document_->moviePlayer->Current() : nullptr;
        if (holder != nullptr && holder->active == 1 && movie != nullptr && movie->IsPlaying())
            return;
        channels = &sound.music;
        name = kMusicSample;
    } else if (group == kGroupSe) {
        channels = &sound.effect;
        name = kEffectSample;
    } else if (group != kGroupVoice) {
        name = kCharacterSamples[(id & 0xFF) % kCharacters];
    }
    // Nothing starts when the set is empty, its first channel is missing, or any channel of the
    // set is already playing. That keeps a drag from restarting the sample on every step.
    if (channels->empty() || !(*channels)[0] || playing(*channels)) return;
    (*channels)[0]->Play(CStringUTF8(name));
    sampleStarted = true;
}

void CSoundConfig::StopSample(int32_t id) {
    // Only a sample that PlayChannelSample started is stopped, so a drag that started nothing
    // leaves playing sounds alone.
    if (!sampleStarted) return;
    auto& sound = document_->sound;
    const int32_t group = id >> 8;
    if (group == kGroupAll || group == kGroupBgm) {
        for (auto& channel : sound.music)
            if (channel) channel->Stop(true);
    } else if (group == kGroupSe) {
        // SE stops only its first channel, the one PlayChannelSample uses. Music stops all of its
        // channels. Voice and characters stop every voice channel.
        if (!sound.effect.empty() && sound.effect[0]) sound.effect[0]->Stop(true);
    } else {
        for (auto& channel : sound.voice)
            if (channel) channel->Stop(true);
    }
    sampleStarted = false;
}

// ---- drawing ---------------------------------------------------------------------

void CSoundConfig::DrawSwitch(int32_t id, int32_t state) {
    CSpriteLayer* content = Content();
    CSpriteLayer* parts = Parts();
    // The stop-on-click switch keeps its own flag, and every other switch uses its group's or
    // character's enable flag.
    const int32_t* field = id == kClickStop ? &voiceCickEnd : OnField(*this, id);
    if (content == nullptr || parts == nullptr || field == nullptr) return;
    int32_t x = 0, y = 0;
    SwitchPlace(id, x, y);
    // State 0, 1 or 2 picks the normal, hover or pressed look below the on or off row. Example: an
    // on switch in hover reads sheet row 336 + 57 = 393.
    const int32_t sheetY = (*field != 0 ? kSwitchOnY : kSwitchOffY) + kSwitchH * state;
    Lock();
    content->BltCopy(x, y, kSwitchW, kSwitchH, parts, kSwitchX, sheetY, 1);
    Unlock();
}

void CSoundConfig::DrawSlider(int32_t id, int32_t state, float volume) {
    CSpriteLayer* content = Content();
    CSpriteLayer* parts = Parts();
    if (content == nullptr) return;
    const Track t = SliderTrack(id);
    // The id must be a group or character slider, because OnField is dereferenced without a null
    // check.
    const bool shown = *OnField(*this, id) != 0;
    Lock();
    // Clears the whole track, so a knob drawn at an older value disappears.
    content->ClearRect(t.left, t.y, t.range + kKnob, kKnob);
    // A slider whose switch is off shows no knob and no percentage.
    if (shown && parts != nullptr) {
        // Truncates toward the left. Example: volume 0.25 puts the knob's left edge a quarter of
        // the range right of t.left.
        const int32_t knobX = t.left + static_cast<int32_t>(volume * static_cast<float>(t.range));
        content->BltCopy(knobX, t.y, kKnob, kKnob, parts, kKnobX, kKnobY + kKnob * state, 1);
    }
    Unlock();
    DrawDigits(id, t.digitsX, t.digitsY, volume, shown);
}

// Draws the percentage right-aligned in the four cells and records the drawn text in digits_.
void CSoundConfig::DrawDigits(int32_t id, int32_t x, int32_t y, float volume, bool shown) {
    CSpriteLayer* content = Content();
    CSpriteLayer* parts = Parts();
    std::string drawn;
    if (content == nullptr) return;
    Lock();
    content->ClearRect(x, y, kDigitsW, kDigitH);
    if (shown && parts != nullptr) {
        auto digit = [&](int32_t d, int32_t place) {
            content->BltCopy(x + kDigitW * place, y, kDigitW, kDigitH, parts, kDigitW * d, kDigitY,
                             1);
            drawn += static_cast<char>('0' + d);
        };
        const int32_t percent = FractionToPercent(volume);
        // 100% fills places 0 to 2. Below that the units go in place 2 and the tens in place 1
        // only when there are tens. Example: 7 draws "7%" in places 2 and 3, and 42 draws "42%" in
        // places 1 to 3.
        if (percent >= 100) {
            digit(1, 0);
            digit(0, 1);
            digit(0, 2);
        } else {
            if (percent >= 10) digit(percent / 10, 1);
            digit(percent % 10, 2);
        }
        content->BltCopy(x + 3 * kDigitW, y, kDigitW, kDigitH, parts, kPercentX, kDigitY, 1);
        drawn += '%';
    }
    Unlock();
    digits_[id] = CStringUTF8(drawn);
}

// Fixed buttons are drawn on the unscrolled image layer at their hot spot's top left, with sheet
// rows picked by look.
void CSoundConfig::DrawFixed(int32_t id, int32_t state) {
    CSpriteLayer* dest = DrawImageLayer();
    CSpriteLayer* parts = Parts();
    const HOTSPOT* spot = SpotOf(hotSpots, id);
    if (dest == nullptr || parts == nullptr || spot == nullptr) return;
    int32_t sheetX = 0, sheetY = 0, w = 0, h = 0;
    switch (id) {
        case kScrollUp:
        case kScrollDown: {
            // An arrow that can't scroll further shows its disabled look, row 3, whatever the
            // state asked for.
            const bool disabled = id == kScrollUp ? scroll == 0 : scroll == kScrollMax;
            sheetX = id == kScrollUp ? kUpX : kDownX;
            sheetY = kArrowH * (disabled ? 3 : state);
            w = kArrowW;
            h = kArrowH;
            break;
        }
        case kTabSystem:
        case kTabSound: {
            // The tab's switch-button rule comes from the id's low byte. Any rule other than
            // kSwitchEnabled chooses the tab's row in place of the hover or press look.
            const int32_t rule = GetSwitchButtonState(id & 0xFF);
            sheetX = id == kTabSystem ? kSystemTabX : kSoundTabX;
            sheetY = kTabH * (rule != kSwitchEnabled ? rule : state);
            w = kTabW;
            h = kTabH;
            break;
        }
        case kRestore:
            sheetX = kRestoreX;
            sheetY = kRestoreY + kRestoreH * state;
            w = kRestoreW;
            h = kRestoreH;
            break;
        case kLeave:
            sheetX = kLeaveX;
            sheetY = kLeaveH * state;
            w = kLeaveW;
            h = kLeaveH;
            break;
        default:
            return;
    }
    Lock();
    dest->BltCopy(spot->area.left, spot->area.top, w, h, parts, sheetX, sheetY, 1);
    Unlock();
}

// Builds the thumb picture kThumbHeight tall from the sheet's cap, middle and end rows at kThumbX.
void CSoundConfig::BuildScrollThumb() {
    BuildThumbPicture(AsLayer(thumb_), Parts(), kThumbX, kThumbCapY, kThumbMiddleY, kThumbEndY,
                      kThumbHeight);
}

void CSoundConfig::DrawScrollThumb(int32_t state) {
    CSpriteLayer* dest = DrawImageLayer();
    CSpriteLayer* thumb = AsLayer(thumb_);
    if (dest == nullptr || thumb == nullptr) return;
    Lock();
    // Clears the whole track first, so the thumb's old position disappears.
    dest->ClearRect(kTrackX, kTrackTop, kKnob, kTrackHeight);
    // The thumb's top is scroll pixels down the track, and state picks the look's column in
    // thumb_.
    dest->BltCopy(kTrackX, kTrackTop + scroll, kKnob, kThumbHeight, thumb, kKnob * state, 0, 1);
    Unlock();
}

void CSoundConfig::DrawScrollBar(int32_t thumbState) {
    // The arrows keep their hover look while the pointer is on them, and show the disabled look
    // when at the ends.
    DrawFixed(kScrollUp, hover == kScrollUp ? 1 : 0);
    DrawFixed(kScrollDown, hover == kScrollDown ? 1 : 0);
    DrawScrollThumb(thumbState);
}

void CSoundConfig::WriteHelpText(int32_t id) {
    DrawHelpLine(AsLayer(work_), id == -1 ? CStringUTF8() : HelpText(id));
}

// Draws a control in a look (0 normal, 1 hover, 2 pressed), writes its help line and composes,
// presenting when present is set.
void CSoundConfig::DrawControl(int32_t id, int32_t state, bool present) {
    if (id == -1) return;
    bool help = true;
    if (IsGroupSlider(id) || IsCharSlider(id)) {
        DrawSlider(id, state, *VolumeField(*this, id));
    } else if (id < kScrollUp) {
        DrawSwitch(id, state);
    } else if (id == kScrollTrack) {
        DrawScrollThumb(state);
    } else {
        DrawFixed(id, state);
        if (id == kScrollUp || id == kScrollDown) {
            const bool disabled = id == kScrollUp ? scroll == 0 : scroll == kScrollMax;
            // An arrow writes help only when presenting and able to scroll, so a disabled arrow
            // leaves the help line as it was.
            help = present && !disabled;
        }
    }
    if (help) WriteHelpText(id);
    Compose(present);
}

void CSoundConfig::RedrawSoundControls() {
    // Relies on the group numbers running consecutively from kGroupAll to kGroupVoice, with each
    // switch at group << 8 and its slider at group << 8 | 1.
    for (int32_t group = kGroupAll; group <= kGroupVoice; ++group) {
        DrawSwitch(group << 8, 0);
        DrawSlider(group << 8 | 1, 0, *VolumeField(*this, group << 8 | 1));
    }
    for (int32_t i = 0; i < kCharacters; ++i) {
        DrawSwitch(kCharSwitch + i, 0);
        DrawSlider(kCharSlider + i, 0, charVoiceVolume[i]);
    }
}

void CSoundConfig::RedrawAll() {
    for (CSpriteLayer* layer : {DrawImageLayer(), Content()}) {
        if (layer == nullptr) continue;
        Lock();
        layer->ClearAll();
        Unlock();
    }
    // Rebuilt because both layers were just cleared and the whole page is redrawn from the
    // settings.
    hotSpots = MakeHotSpots();
    DrawSwitch(kClickStop, 0);
    for (int32_t id : {kTabSystem, kTabSound, kRestore, kLeave}) DrawFixed(id, 0);
    RedrawSoundControls();
    DrawScrollBar(0);
    WriteHelpText(-1);
    // Composes without presenting, since Open's page visit shows the result.
    Compose(false);
}

void CSoundConfig::Compose(bool present) {
    CSpriteLayer* view = DrawLayer();
    CSpriteLayer* image = DrawImageLayer();
    if (view == nullptr || image == nullptr) return;
    // The content moves two pixels per scroll step. Example: scroll 5 shows content from row 10 at
    // kWindowTop.
    const int32_t top = 2 * scroll;
    Lock();
    // The view gets the background and the cover scrolled with the content. The image layer gets
    // the controls, so both scroll by the same offset.
    if (CSpriteLayer* background = BackgroundCopy())
        view->BltCopy(kContentLeft, kWindowTop, kContentW, kWindowRows, background, kContentLeft,
                      kWindowTop, 1);
    if (CSpriteLayer* cover = Cover())
        view->BltAlphaOver(kContentLeft, kWindowTop, kContentW, kWindowRows, cover, 0, top, 255);
    if (CSpriteLayer* content = Content())
        image->BltCopy(kContentLeft, kWindowTop, kContentW, kWindowRows, content, 0, top, 1);
    Unlock();
    if (present) RedrawFrame();
}

// ---- input -----------------------------------------------------------------------

void CSoundConfig::Press(int32_t id) {
    // Shows the pressed look and presents it before the base decide handling runs.
    DrawControl(id, 2, true);
    ISelect::OnDecide();
}

void CSoundConfig::OnDecide() {
    const int32_t id = hover;
    if (id == -1) return;
    // Toggling a group switch shows or hides its slider's knob and digits, then applies the group
    // with the new on-state at once.
    if (IsGroupSwitch(id)) {
        Press(id);
        int32_t* on = OnField(*this, id);
        *on = *on != 0 ? 0 : 1;
        DrawSwitch(id, 1);
        DrawSlider(id | 1, 0, *VolumeField(*this, id));
        Compose(true);
        ApplyGroupVolume(*on, id, *VolumeField(*this, id));
    } else if (IsGroupSlider(id) || IsCharSlider(id)) {
        // A slider whose switch is off ignores the decide.
        if (*OnField(*this, id) != 0) DragSlider(id);
    } else if (IsCharSwitch(id)) {
        Press(id);
        int32_t* on = OnField(*this, id);
        *on = *on != 0 ? 0 : 1;
        DrawSwitch(id, 1);
        // The character's slider id is derived from the switch id so its knob and digits follow
        // the new on-state.
        DrawSlider(id - kCharSwitch + kCharSlider, 0, *VolumeField(*this, id));
        Compose(true);
    } else if (id == kClickStop) {
        Press(id);
        voiceCickEnd = voiceCickEnd != 0 ? 0 : 1;
        DrawSwitch(id, 0);
        Compose(true);
    } else if (id == kScrollUp || id == kScrollDown) {
        const bool up = id == kScrollUp;
        // Each press moves one step, and only when not already at that end.
        if (up ? scroll > 0 : scroll < kScrollMax) {
            Press(id);
            scroll += up ? -1 : 1;
            // The hovered arrow is redrawn after the scroll so its disabled look shows at the end.
            DrawControl(hover, 1, false);
            DrawScrollBar(0);
            Compose(true);
        }
    } else if (id == kScrollTrack) {
        DragScrollThumb();
    } else if (id == kTabSystem) {
        // A disabled settings tab does nothing, not even the base decide.
        if (GetSwitchButtonState(kScreenSettings) == kSwitchDisabled) return;
        // keepView is set only for the move to the settings page, while leave and cancel clear it.
        keepView = 1;
        PlayOkSound(kSoundChannel);
        Press(id);
        result = SCRIPT_VALUE(kScreenSettings);
        running = 0;
        WriteAllConfig(*this);
    } else if (id == kRestore) {
        PlayOkSound(kSoundChannel);
        Press(id);
        // After the defaults are reset, the all and BGM groups are applied. The all group sets
        // music and effect channels and the movie, and the BGM group sets music and the movie
        // again.
        ResetSoundDefaults();
        ApplyGroupVolume(soundEnable, kAllSlider, masterVolume);
        ApplyGroupVolume(musicEnable, kBgmSlider, musicVolume);
        RedrawSoundControls();
        DrawFixed(kRestore, 0);
        Compose(true);
        // Clearing hover makes the next Update redraw whatever is under the pointer with its hover
        // look.
        hover = -1;
    } else if (id == kLeave) {
        keepView = 0;
        PlayOkSound(kSoundChannel);
        Press(id);
        result = SCRIPT_VALUE(-1);
        running = 0;
        WriteAllConfig(*this);
        // The sound page is recorded as the settings' top page when leaving from here or by
        // cancel.
        SetConfigTopPage(kScreenSound);
    }
    ISelect::OnDecide();
}

void CSoundConfig::OnCancel() {
    PlayCancelSound(kSoundChannel);
    WriteAllConfig(*this);
    SetConfigTopPage(kScreenSound);
    result = SCRIPT_VALUE(-1);
    running = 0;
    keepView = 0;
    ISelect::OnCancel();
}

// Pointer input on a scroll arrow or the track drags the thumb, not a single step.
void CSoundConfig::OnPointerInput() {
    const int32_t id = hover;
    if (id == kScrollUp || id == kScrollDown || id == kScrollTrack) {
        DragScrollThumb();
        return;
    }
    if ((IsGroupSlider(id) || IsCharSlider(id)) && *OnField(*this, id) != 0) DragSlider(id);
    // After any group control's input, the group's stored on-state and volume are applied again.
    if (id != -1 && id <= kVoiceSlider)
        ApplyGroupVolume(*OnField(*this, id), id, *VolumeField(*this, id));
    ISelect::OnDecide();
}

void CSoundConfig::OnWheel(int32_t wheel) {
    // The scroll bar and view are redrawn only when the clamped scroll changes.
    const int32_t next = WheelScroll(scroll, wheel);
    if (next != scroll) {
        scroll = next;
        DrawScrollBar(0);
        Compose(true);
    }
    ISelect::OnWheel(wheel);
}

void CSoundConfig::DragGroupSlider(int32_t group) {
    DragSlider(group << 8 | 1);
}

void CSoundConfig::DragCharSlider(int32_t character) {
    DragSlider(kCharSlider + character);
}

// A slider follows the pointer while the decide or pointer-held input stays
// down: the channels take each new value at once, and the slider's sample
// plays while nothing of its kind does. On release the value is kept and a
// sample this drag started stops.
void CSoundConfig::DragSlider(int32_t id) {
    // The on-state is read once, so toggling the switch during the drag has no effect on it.
    const bool character = IsCharSlider(id);
    auto valueAt = [&](int32_t x) {
        return character ? CharSliderValue(id - kCharSlider, x) : GroupSliderValue(id >> 8, x);
    };
    const int32_t on = *OnField(*this, id);
    // Cleared so StopSample at the end stops only a sample this drag started.
    sampleStarted = false;
    int32_t x = 0, y = 0;
    PointerInDesign(x, y);
    float value = valueAt(x);
    DrawSlider(id, 2, value);
    Compose(true);
    ApplyGroupVolume(on, id, value);
    PlayChannelSample(id);
    // The loop also ends when PumpFrame returns 0. Unchanged positions skip redrawing, applying
    // and the sample.
    while (DecideOrPointerDown() && PumpFrame() != 0) {
        PointerInDesign(x, y);
        const float now = valueAt(x);
        if (now == value) continue;
        value = now;
        DrawSlider(id, 2, value);
        Compose(true);
        ApplyGroupVolume(on, id, value);
        PlayChannelSample(id);
    }
    *VolumeField(*this, id) = value;
    ApplyGroupVolume(on, id, value);
    DrawSlider(id, 0, value);
    Compose(true);
    StopSample(id);
}

void CSoundConfig::DragScrollThumb() {
    // Each step of the drag redraws the bar in the pressed look and presents it. The bar returns
    // to normal after the drag.
    DragScrollBar(scroll, kScrollMax, kTrackTop, kThumbHeight, kTrackStep, [this] {
        DrawScrollBar(2);
        Compose(true);
    });
    DrawScrollBar(0);
    Compose(true);
}

bool CSoundConfig::WarpToControl(int32_t id) {
    const HOTSPOT* spot = SpotOf(hotSpots, id);
    if (spot == nullptr) return false;
    // Content spots are moved by the scroll and clipped to the window. A control that is wholly
    // out of sight can't be warped to. Example: at scroll 20 a spot top of 155 moves to 115.
    HOTSPOT::Rect r = spot->area;
    if (id < kScrollUp) {
        r.top = std::max(r.top - 2 * scroll, kWindowTop);
        r.bottom = std::min(r.bottom - 2 * scroll, kWindowBottom);
        if (r.bottom <= r.top) return false;
    }
    int32_t x = (r.left + r.right) / 2;
    // On a slider the cursor lands on the knob's centre for its stored volume, not on the spot's
    // middle.
    if (IsGroupSlider(id) || IsCharSlider(id)) {
        const int32_t range = IsCharSlider(id) ? kCharRange : kGroupRange;
        x = r.left + static_cast<int32_t>(*VolumeField(*this, id) * static_cast<float>(range)) +
            kKnob / 2;
    }
    cursorX = x;
    cursorY = (r.top + r.bottom) / 2;
    MoveCursor(0, 0);
    return true;
}

void CSoundConfig::MoveHover(Direction direction, uint32_t key) {
    const int32_t to = Neighbour(hover, direction, *this);
    // Update runs only after a successful warp, so hover and the highlight follow the moved
    // cursor.
    if (to != hover && WarpToControl(to)) Update();
    WaitInputRelease(key);
}

void CSoundConfig::OnUpKey() {
    MoveHover(kUp, kKeyUp);
}
void CSoundConfig::OnDownKey() {
    MoveHover(kDown, kKeyDown);
}
void CSoundConfig::OnLeftKey() {
    MoveHover(kLeft, kKeyLeft);
}
void CSoundConfig::OnRightKey() {
    MoveHover(kRight, kKeyRight);
}
