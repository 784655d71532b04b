// The controls of the settings page, apart from their drawing: the hot
// spots, which field of the settings record each control edits, reset
// values and help texts, the keyboard neighbours, the mapping of the
// pointer to a control through the scrolled page, the slider values and
// the timing of the text-speed preview.
//
// Ids are group << 8 | item. Page controls (below 0xD00) scroll: page row
// p shows at screen row p + 63 - 2 x scroll, inside the window of rows 63
// to 962; their hot spots are given in screen pixels at scroll 0. The fixed
// controls (0xD00 and above: the scroll arrows and track, the two tabs,
// reset, leave) never move.
#pragma once
#include <cstdint>

#include "core/config.h"
#include "core/hotspot.h"
#include "core/string.h"

namespace config_page {

enum : int32_t {
    kTextShow = 0x000,
    kTextSpeed = 0x001,
    kKutouten = 0x100,
    kAutoSave = 0x200,
    kMesHelp = 0x300,
    kOneMes = 0x400,
    kOneMesSpeed = 0x401,
    kSkipContinue = 0x500,
    kAutoRead = 0x600,
    kAutoSpeed = 0x601,
    kAutoContinue = 0x700,
    kAlpha = 0x800,
    kRed = 0x801,
    kGreen = 0x802,
    kBlue = 0x803,
    kIsMove = 0x900,
    kEffectSpeed = 0xA00,  // items 0-2
    kDialog = 0xB00,       // items 0-8
    kRightClick = 0xC00,   // items 0-5
    kScrollUp = 0xD00,
    kScrollDown = 0xD01,
    kScrollTrack = 0xD02,
    kTabSystem = 0xE00,
    kTabSound = 0xE01,
    kReset = 0xF00,
    kLeave = 0x1000,
};

constexpr int32_t kWindowTop = 63, kWindowBottom = 963;  // screen rows of the page window
constexpr int32_t kPageLeft = 7;                         // page x + 7 = screen x
constexpr int32_t kScrollMax = 450;                      // a unit is 2 page rows
constexpr int32_t kWheelStep = 20, kTrackStep = 20;
constexpr int32_t kTrackTop = 177, kTrackHeight = 712, kThumbHeight = kTrackHeight - kScrollMax;
constexpr int32_t kSpeedRange = 258, kColourRange = 504, kKnob = 40;

// The 41 hot spots in their order.
HotSpotList MakeHotSpots();

// The ON/OFF field a switch edits (0x000 to 0x700 ON/OFF items, 0x900,
// 0xB00-0xB08), or null.
int32_t* SwitchField(CONFIG_STATE& state, int32_t id);
// The value a slider edits (the three speeds, the four colours), or null.
float* SliderField(CONFIG_STATE& state, int32_t id);
// The switch that makes a speed slider active (0x000, 0x400, 0x600), or -1.
int32_t SliderSwitch(int32_t id);
bool IsSpeedSlider(int32_t id);
bool IsColourSlider(int32_t id);
// The left edge of a slider's track in screen pixels (the pointer's x
// minus this minus 20, over the range, is the value).
int32_t SliderTrackLeft(int32_t id);
// The value a pointer at screen x gives a slider: clamp(x - left - 20, 0,
// range) / range.
float SliderValueAt(int32_t id, int32_t x);

// The colour of the window-colour sample, 0xAARRGGBB: alpha trunc((1 -
// transparency) x 255), each colour trunc(value x 255).
uint32_t SampleColour(const CONFIG_STATE& state);

// Every setting of the page back to its reset value, with the further
// keys a reset restores and the sound part of the record.
void ResetSettings(CONFIG_STATE& state);

// The help text of a control; empty for a speed slider whose switch is off
// and for ids that have none.
CStringUTF8 HelpText(int32_t id, const CONFIG_STATE& state);

// The control under screen point (x, y) at the scroll position: a fixed
// control anywhere, a page control only inside the page window; -1 none.
int32_t ControlAt(const HotSpotList& spots, int32_t x, int32_t y, int32_t scroll);
// The screen rectangle of a control at the scroll position (page controls
// move up by 2 x scroll); false when the id has no hot spot.
bool ControlRect(const HotSpotList& spots, int32_t id, int32_t scroll, HOTSPOT::Rect& out);
// A page control is reachable when, at the scroll position, some of it lies
// in the page window (rows 63 up to 961); fixed controls always are.
bool IsReachable(const HotSpotList& spots, int32_t id, int32_t scroll);

enum Direction { kUp, kDown, kLeft, kRight };
// The neighbour that an arrow key moves the hover to from `from` (-1 none:
// every key goes to the leave button), by the fixed table; the same id when
// nothing moves. Row ends are searched for the first (or last) reachable
// one at the scroll position.
int32_t Neighbour(int32_t from, Direction direction, const CONFIG_STATE& state,
                  const HotSpotList& spots, int32_t scroll);

// The new scroll position for a wheel turn (position - 20 x delta, clamped).
int32_t WheelScroll(int32_t scroll, int32_t delta);

// The text-speed preview: the sample typed one character at a time at the
// message window's rate, then a 500 ms pause, then again.
struct PreviewState {
    int32_t shown = 0;   // characters shown; count + 1 marks the pause
    uint32_t due = 0;    // next due time (ms)
    int32_t column = 0;  // half-width columns used
};
// One step at time `now` for a sample of `count` characters with the wide
// flags per character. Returns what to do: 0 nothing yet, 1 the pause
// began, 2 the box was cleared and a character added, 3 a character added.
// `drawn` gets the index of the character added and `column` its column.
struct PreviewStep {
    int32_t action = 0;
    int32_t character = -1;
    int32_t column = 0;
};
PreviewStep AdvancePreview(PreviewState& preview, uint32_t now, int32_t count, const bool* wide,
                           float textSpeed);
// The interval after a character: trunc((1 - speed) x 150) ms in single
// precision.
uint32_t PreviewInterval(float textSpeed);

}  // namespace config_page
