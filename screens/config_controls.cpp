/*
 * Holds the settings page's control logic, apart from drawing. A static table of rectangles
 * becomes the HotSpotList that ControlAt, ControlRect and IsReachable search, and page controls
 * are mapped through the scroll offset at two screen rows per unit. Neighbour takes a move from
 * the hand-written table in TableNeighbour and then refuses a move onto a control scrolled out of
 * the window. Switch and slider ids reach CONFIG_STATE through member-pointer tables, and slider
 * values come from the pointer's x. AdvancePreview paces the text-speed sample by a wrapping
 * millisecond clock, and the only state kept between calls is the caller's PreviewState.
 */
#include "screens/config_controls.h"

#include <algorithm>
#include <cmath>

namespace config_page {

namespace {

// One hot spot: its id and its rectangle in screen pixels at scroll 0, handed unchanged to
// MakeHotSpot.
struct Spot {
    int32_t id, left, top, right, bottom;
};
// MakeHotSpots pushes these in this order. The 0xA00, 0xB00 and 0xC00 literals are kEffectSpeed,
// kDialog and kRightClick plus the item. Page rows sit below the window until scrolled. For
// example, at scroll 100 the 0xB00 row moves from 1043-1100 to 843-900, inside rows 63-962.
constexpr Spot kSpots[] = {
    {kTextShow, 624, 148, 720, 205},       {kTextSpeed, 311, 156, 609, 196},
    {kKutouten, 624, 221, 720, 278},       {kAutoSave, 624, 294, 720, 351},
    {kMesHelp, 624, 368, 720, 425},        {kOneMes, 1335, 148, 1431, 205},
    {kOneMesSpeed, 1021, 156, 1319, 196},  {kSkipContinue, 1335, 221, 1431, 278},
    {kAutoRead, 1335, 294, 1431, 351},     {kAutoSpeed, 1021, 302, 1319, 342},
    {kAutoContinue, 1335, 368, 1431, 425}, {kAlpha, 149, 666, 693, 706},
    {kRed, 854, 546, 1398, 586},           {kGreen, 854, 606, 1398, 646},
    {kBlue, 854, 666, 1398, 706},          {kIsMove, 626, 738, 722, 795},
    {0xA00, 557, 874, 653, 931},           {0xA01, 666, 874, 762, 931},
    {0xA02, 775, 874, 871, 931},           {0xB00, 622, 1043, 718, 1100},
    {0xB01, 1290, 1043, 1386, 1100},       {0xB02, 622, 1117, 718, 1174},
    {0xB03, 1290, 1117, 1386, 1174},       {0xB04, 622, 1190, 718, 1247},
    {0xB05, 1290, 1190, 1386, 1247},       {0xB06, 622, 1265, 718, 1322},
    {0xB07, 1290, 1265, 1386, 1322},       {0xB08, 622, 1338, 718, 1395},
    {0xC00, 12, 1492, 732, 1586},          {0xC01, 735, 1492, 1455, 1586},
    {0xC02, 12, 1592, 732, 1686},          {0xC03, 735, 1592, 1455, 1686},
    {0xC04, 12, 1692, 732, 1786},          {0xC05, 735, 1692, 1455, 1786},
    {kScrollUp, 1502, 28, 1562, 159},      {kScrollDown, 1502, 912, 1562, 1043},
    {kScrollTrack, 1512, 177, 1552, 889},  {kTabSystem, 1587, 303, 1871, 484},
    {kTabSound, 1587, 518, 1871, 699},     {kReset, 1661, 762, 1797, 853},
    {kLeave, 1587, 885, 1871, 997},
};

// These are the rightmost item of each page row, from top to bottom. A scroll control's Left key
// re-enters the page at one of them: rowEnd scans forwards for the first reachable entry, or
// backwards for the last.
constexpr int32_t kRowEnds[] = {0x400, 0x500, 0x600, 0x700, 0x801, 0x802, 0x803, 0x900, 0xA02,
                                0xB01, 0xB03, 0xB05, 0xB07, 0xB08, 0xC01, 0xC03, 0xC05};

// Every id from first to last, inclusive, shares one text.
struct Help {
    int32_t first, last;
    const char* text;
};
// HelpText scans this in order and the first range holding the id wins. The kAlpha to kBlue range
// covers the four colour sliders, 0x800 to 0x803.
constexpr Help kHelp[] = {
    {kTextShow, kTextShow, "メッセージ表示『一文字ずつ表示／一括表示』"},
    {kTextSpeed, kTextSpeed, "メッセージ表示速度"},
    {kKutouten, kKutouten, "句読点でのメッセージ表示ウェイトの『ON/OFF』設定"},
    {kAutoSave, kAutoSave, "選択肢後でオートセーブ『ON/OFF』設定"},
    {kMesHelp, kMesHelp, "メッセージウィンドウの吹き出しヘルプ表示『ON/OFF』設定"},
    {kOneMes, kOneMes, "既読スキップ『ON/OFF』設定"},
    {kOneMesSpeed, kOneMesSpeed, "既読スキップ速度設定"},
    {kSkipContinue, kSkipContinue, "選択肢後にスキップ継続『ON/OFF』設定"},
    {kAutoRead, kAutoRead, "文章自動再生『ON/OFF』設定"},
    {kAutoSpeed, kAutoSpeed, "文章自動再生速度設定"},
    {kAutoContinue, kAutoContinue, "選択肢後に自動再生継続『ON/OFF』設定"},
    {kAlpha, kBlue, "メッセージウィンドウの『色／透明度』設定"},
    {kIsMove, kIsMove, "メッセージウィンドウ移動『ON/OFF』設定"},
    {0xA00, 0xA02, "画面演出効果の速度を設定します"},
    {0xB00, 0xB08, "各種確認ダイアログの『表示／非表示』設定"},
    {0xC00, 0xC05, "メッセージ表示中に右クリックした時の動作設定"},
    {kScrollUp, kScrollUp, "一つ上にスクロールします"},
    {kScrollDown, kScrollDown, "一つ下にスクロールします"},
    {kScrollTrack, kScrollTrack, "スクロールします"},
    {kTabSystem, kTabSystem, "システム設定を開きます"},
    {kTabSound, kTabSound, "サウンド設定を開きます"},
    {kReset, kReset, "初期状態に戻します"},
    {kLeave, kLeave, "環境設定画面から抜けます"},
};

// Only the three switches that gate a speed slider are read; any other id reports on.
bool SwitchOn(const CONFIG_STATE& s, int32_t sw) {
    switch (sw) {
        case kTextShow:
            return s.mesWndShowSpeedEnable != 0;
        case kOneMes:
            return s.oneMes != 0;
        case kAutoRead:
            return s.autoRead != 0;
        default:
            return true;
    }
}

// The table's neighbour, before the reachability check.
int32_t TableNeighbour(int32_t from, Direction d, const CONFIG_STATE& s, const HotSpotList& spots,
                       int32_t scroll) {
    // These are snapshots of the three gating switches, and they pick where moves beside the speed
    // sliders go.
    const bool text = s.mesWndShowSpeedEnable != 0, skip = s.oneMes != 0, autoOn = s.autoRead != 0;
    // group and item are used only by the fallback rows 0xA to 0xC, which the switch below does
    // not list.
    const int32_t group = from >> 8, item = from & 0xFF;
    // The candidate for the pressed direction is chosen; any value other than up, down or left
    // acts as right.
    auto pick = [d](int32_t up, int32_t down, int32_t left, int32_t right) {
        return d == kUp ? up : d == kDown ? down : d == kLeft ? left : right;
    };
    // A slider whose switch is off is left towards the leave button.
    auto slider = [&](bool on, int32_t down, int32_t left, int32_t right) {
        // While the slider is on, Up stays put.
        return on ? pick(from, down, left, right) : kLeave;
    };
    // For example, at scroll 450 the forward scan skips kOneMes, whose rows 148-205 move to -752
    // to -695. The backward scan finds 0xC05 at 792-886.
    auto rowEnd = [&](bool fromLast) {
        const int32_t n = static_cast<int32_t>(std::size(kRowEnds));
        for (int32_t i = 0; i < n; ++i) {
            const int32_t id = kRowEnds[fromLast ? n - 1 - i : i];
            if (IsReachable(spots, id, scroll)) return id;
        }
        // When no row end is reachable, the hover stays where it is.
        return from;
    };
    switch (from) {
        case kTextShow:
            // Left goes into the speed slider only while it is active. Right crosses to the other
            // column's slider or to its switch.
            return pick(from, kKutouten, text ? kTextSpeed : from, skip ? kOneMesSpeed : kOneMes);
        case kTextSpeed:
            return slider(text, kKutouten, from, kTextShow);
        case kKutouten:
            return pick(kTextShow, kAutoSave, from, kSkipContinue);
        case kAutoSave:
            return pick(kKutouten, kMesHelp, from, autoOn ? kAutoSpeed : kAutoRead);
        case kMesHelp:
            return pick(kAutoSave, kAlpha, from, kAutoContinue);
        case kOneMes:
            // From the right column, Left goes to its own slider when active, otherwise across to
            // kTextShow. Right goes to the scroll arrow.
            return pick(from, kSkipContinue, skip ? kOneMesSpeed : kTextShow, kScrollUp);
        case kOneMesSpeed:
            return slider(skip, kSkipContinue, kTextShow, kOneMes);
        case kSkipContinue:
            return pick(kOneMes, kAutoRead, kKutouten, kScrollUp);
        case kAutoRead:
            return pick(kSkipContinue, kAutoContinue, autoOn ? kAutoSpeed : kAutoSave, kScrollUp);
        case kAutoSpeed:
            return slider(autoOn, kAutoContinue, kAutoSave, kAutoRead);
        case kAutoContinue:
            return pick(kAutoRead, kRed, kMesHelp, kScrollUp);
        case kAlpha:
            return pick(kMesHelp, kIsMove, from, kBlue);
        case kRed:
            return pick(kAutoContinue, kGreen, kAlpha, kScrollUp);
        case kGreen:
            return pick(kRed, kBlue, kAlpha, kScrollUp);
        case kBlue:
            return pick(kGreen, kIsMove, kAlpha, kScrollUp);
        case kIsMove:
            // Down and Left both enter the effect-speed row at its first item.
            return pick(kAlpha, 0xA00, 0xA00, kScrollDown);
        case kScrollUp:
            // Left from a fixed control re-enters the page at a reachable row end, found by
            // rowEnd.
            return pick(from, kScrollDown, rowEnd(false), kTabSystem);
        case kScrollDown:
            return pick(kScrollUp, kScrollDown, rowEnd(true), kLeave);
        case kScrollTrack:
            return pick(kScrollUp, kScrollDown, rowEnd(false), kLeave);
        case kTabSystem:
            // The tabs, reset and leave make up the rightmost column, so Right stays put.
            return pick(from, kTabSound, kScrollUp, from);
        case kTabSound:
            return pick(kTabSystem, kReset, kScrollUp, from);
        case kReset:
            return pick(kTabSound, kLeave, kScrollDown, from);
        case kLeave:
            return pick(kReset, from, kScrollDown, from);
        default:
            break;
    }
    // The effect-speed row has three items in a line. Left stops at item 0, and Right from item 2
    // goes to kScrollDown.
    if (group == 0xA && item <= 2)
        return pick(kIsMove, 0xB00, item == 0 ? from : from - 1,
                    item == 2 ? kScrollDown : from + 1);
    // Dialog switches sit in two columns, even items at x 622 and odd items at x 1290, with item 8
    // alone in the last row. For example, 0xB03 goes up to 0xB01, down to 0xB05, left to 0xB02 and
    // right to kScrollDown.
    if (group == 0xB && item <= 8) {
        const int32_t up = item <= 1 ? 0xA00 : from - 2;
        const int32_t down = item <= 6 ? from + 2 : item == 7 ? 0xC01 : 0xC00;
        const int32_t left = item % 2 == 1 ? from - 1 : from;
        const int32_t right = item % 2 == 0 && item <= 6 ? from + 1 : kScrollDown;
        return pick(up, down, left, right);
    }
    // Right-click items also form two columns. Items 0 and 1 go up to 0xB08 and 0xB07, and the
    // bottom pair, 4 and 5, stays on Down.
    if (group == 0xC && item <= 5) {
        const int32_t up = item == 0 ? 0xB08 : item == 1 ? 0xB07 : from - 2;
        const int32_t down = item <= 3 ? from + 2 : from;
        const int32_t left = item % 2 == 1 ? from - 1 : from;
        const int32_t right = item % 2 == 0 ? from + 1 : kScrollDown;
        return pick(up, down, left, right);
    }
    // An id outside every row keeps the hover where it is.
    return from;
}

// The record's field that a switch or a slider edits.
template <class T>
struct Field {
    int32_t id;
    // A pointer to a CONFIG_STATE member, so that one table serves every record.
    T CONFIG_STATE::*field;
};
// The ON/OFF switches outside the dialog group; SwitchField handles the dialog ids before this
// table.
constexpr Field<int32_t> kSwitchFields[] = {
    {kTextShow, &CONFIG_STATE::mesWndShowSpeedEnable},
    {kKutouten, &CONFIG_STATE::kutoutenWait},
    {kAutoSave, &CONFIG_STATE::autoSave},
    {kMesHelp, &CONFIG_STATE::mesHelp},
    {kOneMes, &CONFIG_STATE::oneMes},
    {kSkipContinue, &CONFIG_STATE::skipContinue},
    {kAutoRead, &CONFIG_STATE::autoRead},
    {kAutoContinue, &CONFIG_STATE::autoContinue},
    {kIsMove, &CONFIG_STATE::mesWndIsMove},
};
// The seven sliders: three speeds and four colour channels.
constexpr Field<float> kSliderFields[] = {
    {kTextSpeed, &CONFIG_STATE::mesWndSpeed},  {kOneMesSpeed, &CONFIG_STATE::oneMesSpeed},
    {kAutoSpeed, &CONFIG_STATE::autoMesSpeed}, {kAlpha, &CONFIG_STATE::mesWndAlpha},
    {kRed, &CONFIG_STATE::mesWndRed},          {kGreen, &CONFIG_STATE::mesWndGreen},
    {kBlue, &CONFIG_STATE::mesWndBlue},
};

// A linear scan that returns a pointer into s for the first matching id, or null when the table
// lacks the id.
template <class T, size_t N>
T* FindField(CONFIG_STATE& s, const Field<T> (&table)[N], int32_t id) {
    for (const Field<T>& f : table)
        if (f.id == id) return &(s.*f.field);
    return nullptr;
}

}  // namespace

// Builds a fresh list in kSpots order on each call.
HotSpotList MakeHotSpots() {
    HotSpotList list;
    for (const Spot& s : kSpots)
        list.push_back(MakeHotSpot(s.id, s.left, s.top, s.right, s.bottom));
    return list;
}

int32_t* SwitchField(CONFIG_STATE& s, int32_t id) {
    // kDialog plus item n, for n from 0 to 8, indexes dialogEnable directly.
    if (id >= kDialog && id <= kDialog + 8) return &s.dialogEnable[id - kDialog];
    return FindField(s, kSwitchFields, id);
}

float* SliderField(CONFIG_STATE& s, int32_t id) {
    return FindField(s, kSliderFields, id);
}

// Only the three speed sliders have a gating switch; every other id gives -1.
int32_t SliderSwitch(int32_t id) {
    return id == kTextSpeed     ? kTextShow
           : id == kOneMesSpeed ? kOneMes
           : id == kAutoSpeed   ? kAutoRead
                                : -1;
}

bool IsSpeedSlider(int32_t id) {
    return SliderSwitch(id) != -1;
}

bool IsColourSlider(int32_t id) {
    // kAlpha to kBlue are contiguous, 0x800 to 0x803.
    return id >= kAlpha && id <= kBlue;
}

// These match the left edges in kSpots. The default, 854, is the left edge of the red, green and
// blue tracks.
int32_t SliderTrackLeft(int32_t id) {
    switch (id) {
        case kTextSpeed:
            return 311;
        case kOneMesSpeed:
        case kAutoSpeed:
            return 1021;
        case kAlpha:
            return 149;
        default:
            return 854;
    }
}

float SliderValueAt(int32_t id, int32_t x) {
    const int32_t range = IsColourSlider(id) ? kColourRange : kSpeedRange;
    // Each track is range plus kKnob wide, for example 609 - 311 = 298 = 258 + 40, and 20 is half
    // the knob. For example, kTextSpeed with x at 460 gives 460 - 311 - 20 = 129, and 129 / 258 =
    // 0.5.
    const int32_t offset = std::clamp(x - SliderTrackLeft(id) - 20, 0, range);
    return static_cast<float>(offset) / static_cast<float>(range);
}

uint32_t SampleColour(const CONFIG_STATE& s) {
    auto byte = [](float v) {
        // The clamp keeps values outside 0 to 1 within one byte.
        return static_cast<uint32_t>(std::clamp(static_cast<int32_t>(v * 255.0f), 0, 255));
    };
    // The alpha byte is the inverse of the stored transparency. For example, the reset value 0.37
    // gives trunc(0.63 x 255) = 160, so the reset colour is 0xA0000000.
    return byte(1.0f - s.mesWndAlpha) << 24 | byte(s.mesWndRed) << 16 | byte(s.mesWndGreen) << 8 |
           byte(s.mesWndBlue);
}

// This also sets keys the page does not show, such as system, gameMode and mapSpeed, and it leaves
// the sound defaults to ResetSoundDefaults.
void ResetSettings(CONFIG_STATE& s) {
    s.mesWndShowSpeedEnable = 1;
    s.mesWndSpeed = 0.80f;
    s.kutoutenWait = 1;
    s.autoSave = 1;
    s.mesHelp = 1;
    s.oneMes = 0;
    s.oneMesSpeed = 1.0f;
    s.skipContinue = 1;
    s.autoRead = 0;
    s.autoMesSpeed = 0.50f;
    s.autoContinue = 1;
    s.mesWndAlpha = 0.37f;
    s.mesWndRed = s.mesWndGreen = s.mesWndBlue = 0.0f;
    s.mesWndIsMove = 1;
    s.displayEffectSpeed = 0;
    for (int32_t& dialog : s.dialogEnable) dialog = 1;
    s.system = 0;
    s.mesWndEnable = 1;
    s.autoVoiceWait = 0;
    s.sceneSkip = 0;
    s.mesWndIsAutoMove = 0;
    s.gameMode = 1;
    s.mapSpeed = 1;
    s.ResetSoundDefaults();
}

CStringUTF8 HelpText(int32_t id, const CONFIG_STATE& state) {
    const int32_t sw = SliderSwitch(id);
    // A speed slider whose switch is off gets no help; Neighbour treats such a slider as left
    // towards the leave button.
    if (sw != -1 && !SwitchOn(state, sw)) return CStringUTF8();
    for (const Help& h : kHelp)
        if (id >= h.first && id <= h.last) return CStringUTF8(h.text);
    return CStringUTF8();
}

int32_t ControlAt(const HotSpotList& spots, int32_t x, int32_t y, int32_t scroll) {
    // Fixed controls are tested at the raw point, so they are found anywhere on the screen.
    const HOTSPOT* hit = FindHotSpotAt(spots, x, y);
    // A page control hit at the raw point is ignored, because its hot spot is in scroll-0 rows.
    if (hit != nullptr && static_cast<int32_t>(hit->id) >= kScrollUp)
        return static_cast<int32_t>(hit->id);
    if (y >= kWindowTop && y < kWindowBottom) {
        // Screen rows are mapped back to scroll-0 rows. For example, at scroll 100, y 870 becomes
        // 1070, inside the 0xB00 row at 1043-1100.
        hit = FindHotSpotAt(spots, x, y + 2 * scroll);
        if (hit != nullptr && static_cast<int32_t>(hit->id) < kScrollUp)
            return static_cast<int32_t>(hit->id);
    }
    return -1;
}

bool ControlRect(const HotSpotList& spots, int32_t id, int32_t scroll, HOTSPOT::Rect& out) {
    // The first hot spot with the id wins.
    for (const HOTSPOT& h : spots) {
        if (static_cast<int32_t>(h.id) != id) continue;
        out = h.area;
        if (id < kScrollUp) {
            out.top -= 2 * scroll;
            out.bottom -= 2 * scroll;
        }
        return true;
    }
    return false;
}

bool IsReachable(const HotSpotList& spots, int32_t id, int32_t scroll) {
    HOTSPOT::Rect r{};
    if (!ControlRect(spots, id, scroll, r)) return false;
    if (id >= kScrollUp) return true;
    // A partial overlap counts as reachable: the bottom must lie below row 63 and the top above
    // row 962.
    return r.bottom > kWindowTop && r.top < kWindowBottom - 1;
}

int32_t Neighbour(int32_t from, Direction direction, const CONFIG_STATE& state,
                  const HotSpotList& spots, int32_t scroll) {
    // With no hover, every key goes to leave.
    if (from == -1) return kLeave;
    const int32_t to = TableNeighbour(from, direction, state, spots, scroll);
    // A move onto a control outside the window is refused, and the hover stays.
    if (to != from && !IsReachable(spots, to, scroll)) return from;
    return to;
}

int32_t WheelScroll(int32_t scroll, int32_t delta) {
    // The product is formed in 64 bits so that a large delta cannot overflow. For example, scroll
    // 100 with delta 3 gives 40, and delta -30 gives 700, clamped to 450.
    const int64_t next = int64_t{scroll} - int64_t{kWheelStep} * delta;
    return static_cast<int32_t>(std::clamp<int64_t>(next, 0, kScrollMax));
}

uint32_t PreviewInterval(float textSpeed) {
    // For example, speed 0.5 gives 75 ms. Speed 1 or more gives 0, so characters follow one per
    // call.
    const float ms = (1.0f - textSpeed) * 150.0f;
    return ms > 0.0f ? static_cast<uint32_t>(ms) : 0u;
}

PreviewStep AdvancePreview(PreviewState& p, uint32_t now, int32_t count, const bool* wide,
                           float textSpeed) {
    PreviewStep step;
    // The signed difference keeps working across a wrap of the 32-bit millisecond clock. A call
    // before due returns action 0 and leaves the state alone.
    if (static_cast<int32_t>(now - p.due) < 0) return step;
    // After the last character, the pause is entered. For example, with count 3 the actions run 3,
    // 3, 3, then 1, then 2 (character 0), 3, 3, 1 and so on.
    if (p.shown == count) {
        p.shown = count + 1;
        p.due = now + 500;
        step.action = 1;
        return step;
    }
    step.action = 3;
    // shown above count marks the end of the pause, so the box restarts from character 0 at column
    // 0.
    if (p.shown > count) {
        p.shown = 0;
        p.column = 0;
        step.action = 2;
    }
    step.character = p.shown;
    step.column = p.column;
    // A wide character takes two half-width columns.
    p.column += wide[p.shown] ? 2 : 1;
    ++p.shown;
    p.due = now + PreviewInterval(textSpeed);
    return step;
}

}  // namespace config_page
