// The settings page: which setting each control edits and what config.xml
// holds afterwards, the pointer and the keys through the scrolled page, the
// wheel, the reset values and the timing of the text-speed preview.
#include <gtest/gtest.h>

#include <string>

#include "app/screen_manager.h"
#include "core/config.h"
#include "core/xml.h"
#include "screens/config.h"
#include "screens/config_controls.h"
#include "tests/tools/fake_settings.h"
#include "tests/ui/screen_harness.h"

namespace {

using namespace config_page;

// Value-initialises the state before LoadExtraConfig fills it, so any field the load leaves alone
// stays zero; the tests treat what this returns as the page's defaults.
CONFIG_STATE Loaded() {
    CONFIG_STATE s{};
    LoadExtraConfig(s);
    return s;
}

// Each case pairs a control id with the config key it must write and that key's default; the ids
// 0xB00 to 0xB08 are the dialog switches.
TEST(ConfigControls, EachControlEditsItsKey) {
    struct Case {
        int32_t id;
        const char* key;
        int before;  // the key's default in percent or as a switch
    };
    const Case switches[] = {
        {kTextShow, "/Config/MesWnd/ShowSpeedEnable", 1},
        {kKutouten, "/Config/MesWnd/KutoutenWait", 1},
        {kAutoSave, "/Config/AutoSave/Enable", 1},
        {kMesHelp, "/Config/MesHelp/Enable", 1},
        {kOneMes, "/Config/OneMes", 0},
        {kSkipContinue, "/Config/SkipContinue/Enable", 1},
        {kAutoRead, "/Config/AutoRead", 0},
        {kAutoContinue, "/Config/AutoContinue/Enable", 1},
        {kIsMove, "/Config/MesWnd/IsMove", 1},
        {0xB00, "/Config/Dialog/00/Enable", 1},
        {0xB05, "/Config/Dialog/05/Enable", 1},
        {0xB08, "/Config/Dialog/08/Enable", 1},
    };
    for (const Case& c : switches) {
        SCOPED_TRACE(c.key);
        // A new FakeSettings for each case, made before the load, so every pass reads and writes
        // its key on its own.
        FakeSettings settings;
        CONFIG_STATE s = Loaded();
        // SwitchField hands back a pointer into s for the id; a null pointer stops the case, since
        // there is nothing to flip.
        int32_t* field = SwitchField(s, c.id);
        ASSERT_NE(field, nullptr);
        EXPECT_EQ(*field, c.before);
        *field = !*field;
        WriteAllConfig(s);
        EXPECT_EQ(settings.Get(c.key, -1), !c.before);
    }
    const Case sliders[] = {
        {kTextSpeed, "/Config/MesWnd/Speed", 80}, {kOneMesSpeed, "/Config/OneMesSpeed", 100},
        {kAutoSpeed, "/Config/AutoMesSpeed", 50}, {kAlpha, "/Config/MesWnd/Alpha", 37},
        {kRed, "/Config/MesWnd/Red", 0},          {kGreen, "/Config/MesWnd/Green", 0},
        {kBlue, "/Config/MesWnd/Blue", 0},
    };
    for (const Case& c : sliders) {
        SCOPED_TRACE(c.key);
        FakeSettings settings;
        CONFIG_STATE s = Loaded();
        float* field = SliderField(s, c.id);
        ASSERT_NE(field, nullptr);
        // Slider fields hold 0 to 1 while the file holds percent, so the default of 80 is read
        // here as 0.80.
        EXPECT_FLOAT_EQ(*field, static_cast<float>(c.before) / 100.0f);
        // A pointer 129 pixels into a speed track (or 252 into a colour
        // track) is the middle: 50 %.
        const int32_t range = IsColourSlider(c.id) ? kColourRange : kSpeedRange;
        *field = SliderValueAt(c.id, SliderTrackLeft(c.id) + 20 + range / 2);
        WriteAllConfig(s);
        // The 0.5 from the middle of the track is stored as 50 whatever the slider's default was.
        EXPECT_EQ(settings.Get(c.key, -1), 50);
    }
    // The two choices store their item.
    FakeSettings settings;
    CONFIG_STATE s = Loaded();
    // A choice control's low byte is its item: 0xA02 is effect speed item 2, 0xC04 system item 4,
    // and masking with 0xFF gives the number that is stored.
    s.displayEffectSpeed = 0xA02 & 0xFF;
    s.system = 0xC04 & 0xFF;
    WriteAllConfig(s);
    EXPECT_EQ(settings.Get("/Config/DisplayEffect/Speed", -1), 2);
    EXPECT_EQ(settings.Get("/Config/System", -1), 4);
}

TEST(ConfigControls, SlidersClampAtTheirEnds) {
    struct Case {
        int32_t id;
        int32_t x;
        float value;
    };
    // Points before the value-0 point clamp to 0 and points past it plus the range clamp to 1:
    // text speed at 2000 is far beyond 311 + 20 + 258 = 589 and still gives 1.0, and blue at 854 +
    // 19 is one pixel short of its zero.
    const Case cases[] = {
        {kTextSpeed, 0, 0.0f},    {kTextSpeed, 311 + 20 + 258, 1.0f},
        {kTextSpeed, 2000, 1.0f}, {kAutoSpeed, 1021 + 20 + 129, 0.5f},
        {kAlpha, 149 + 20, 0.0f}, {kAlpha, 149 + 20 + 504, 1.0f},
        {kBlue, 854 + 19, 0.0f},
    };
    for (const Case& c : cases) EXPECT_FLOAT_EQ(SliderValueAt(c.id, c.x), c.value) << c.id;
    // The transparency slider fully left gives an opaque sample, fully
    // right a clear one.
    CONFIG_STATE s{};
    // The alpha byte runs against the slider: fully left gives 255, fully right gives 0.
    s.mesWndAlpha = SliderValueAt(kAlpha, 0);
    EXPECT_EQ(SampleColour(s) >> 24, 255u);
    s.mesWndAlpha = SliderValueAt(kAlpha, 1900);
    EXPECT_EQ(SampleColour(s) >> 24, 0u);
    // The alpha slider is still fully right here, so the top byte is 0; red 1.0 gives 0xFF and
    // green 0.5 gives 0x7F, so the fraction is cut down rather than rounded up.
    s.mesWndRed = 1.0f;
    s.mesWndGreen = 0.5f;
    EXPECT_EQ(SampleColour(s), 0x00FF7F00u);
}

TEST(ConfigControls, ThePointerFindsControlsThroughTheScrolledPage) {
    const HotSpotList spots = MakeHotSpots();
    // The count of hot spots the cases rely on; a change to the page's layout shows up here first.
    ASSERT_EQ(spots.size(), 41u);
    struct Case {
        const char* name;
        int32_t x, y, scroll, id;
    };
    // Scroll counts half page pixels: at 450 a row at page y 1043 shows at 1043 - 900 = 143. The
    // leave, scroll and track places sit at the same point at every scroll.
    const Case cases[] = {
        {"first row at the top", 650, 170, 0, kTextShow},
        {"first row scrolled away: a dialog switch there", 650, 170, 450, 0xB00},
        {"dialog row at the bottom", 650, 1043 - 900 + 10, 450, 0xB00},
        {"right-click row at the bottom", 100, 1500 - 900, 450, 0xC00},
        {"the last right-click row in view at the bottom", 800, 1700 - 900, 450, 0xC05},
        {"below the window never a page control", 650, 1000, 450, -1},
        {"below the window at the top", 650, 1000, 0, -1},
        {"above the window", 650, 40, 450, -1},
        {"leave at the top", 1600, 900, 0, kLeave},
        {"leave at the bottom", 1600, 900, 450, kLeave},
        {"scroll down button", 1530, 950, 200, kScrollDown},
        {"track", 1530, 500, 450, kScrollTrack},
    };
    // ControlAt gives -1 where no control lies, including page rows pushed outside the window.
    for (const Case& c : cases) EXPECT_EQ(ControlAt(spots, c.x, c.y, c.scroll), c.id) << c.name;
}

// Neighbour depends on the hovered id, the direction, the switches in the state and the scroll: a
// slider whose switch is off is passed over, and a control scrolled out of view is never reached.
TEST(ConfigControls, ArrowKeysFollowTheNeighbourTable) {
    const HotSpotList spots = MakeHotSpots();
    // All zero, so every switch is off and every speed slider it guards is skipped.
    CONFIG_STATE off{};  // every switch off
    CONFIG_STATE on{};
    on.mesWndShowSpeedEnable = on.oneMes = on.autoRead = 1;
    struct Case {
        const char* name;
        int32_t from;
        Direction d;
        const CONFIG_STATE* state;
        int32_t scroll;
        int32_t to;
    };
    // With nothing hovered (-1), every direction lands on leave.
    const Case cases[] = {
        {"no hover goes to leave", -1, kUp, &off, 0, kLeave},
        {"no hover goes to leave (right)", -1, kRight, &off, 0, kLeave},
        {"text display left to its slider when on", kTextShow, kLeft, &on, 0, kTextSpeed},
        {"text display left stays when off", kTextShow, kLeft, &off, 0, kTextShow},
        {"right to the skip slider when skip is on", kTextShow, kRight, &on, 0, kOneMesSpeed},
        {"right to the skip switch when off", kTextShow, kRight, &off, 0, kOneMes},
        {"a slider that is off is left for leave", kAutoSpeed, kDown, &off, 0, kLeave},
        {"a slider that is on goes down", kAutoSpeed, kDown, &on, 0, kAutoContinue},
        {"a slider that is on stays up", kTextSpeed, kUp, &on, 0, kTextSpeed},
        {"dialog 7 down to right-click 1", 0xB07, kDown, &off, 450, 0xC01},
        {"dialog 8 down to right-click 0", 0xB08, kDown, &off, 450, 0xC00},
        {"dialog 4 right to 5", 0xB04, kRight, &off, 450, 0xB05},
        {"dialog 8 right to scroll down", 0xB08, kRight, &off, 450, kScrollDown},
        {"right-click 1 up to dialog 7", 0xC01, kUp, &off, 450, 0xB07},
        {"right-click 4 down stays", 0xC04, kDown, &off, 450, 0xC04},
        {"effect speed 2 right to scroll down", 0xA02, kRight, &off, 0, kScrollDown},
        {"effect speed 0 left stays", 0xA00, kLeft, &off, 0, 0xA00},
        {"a control out of view is not reached", kIsMove, kDown, &off, 450, kIsMove},
        {"scroll up, left, at the top: first row end", kScrollUp, kLeft, &off, 0, kOneMes},
        {"scroll up, left, at the bottom: first visible row end", kScrollUp, kLeft, &off, 450,
         0xB01},
        {"scroll down, left, at the bottom: last row end", kScrollDown, kLeft, &off, 450, 0xC05},
        {"scroll down, left, at the top: last visible row end", kScrollDown, kLeft, &off, 0, 0xA02},
        {"track, left: first row end", kScrollTrack, kLeft, &off, 0, kOneMes},
        {"leave up to reset", kLeave, kUp, &off, 0, kReset},
        {"leave down stays", kLeave, kDown, &off, 0, kLeave},
        {"system tab, down to sound tab", kTabSystem, kDown, &off, 0, kTabSound},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Neighbour(c.from, c.d, *c.state, spots, c.scroll), c.to) << c.name;
}

// Each notch moves 20 scroll units, that is 40 page pixels; a negative count scrolls down and the
// result is clamped to 0 and kScrollMax, so 100 with two notches up gives 60.
TEST(ConfigControls, TheWheelMovesFortyPagePixelsANotch) {
    EXPECT_EQ(WheelScroll(0, 1), 0);  // up at the top: nothing
    EXPECT_EQ(WheelScroll(0, -1), 20);
    // 440 plus 20 already passes the end, so the clamp returns kScrollMax.
    EXPECT_EQ(WheelScroll(440, -1), kScrollMax);
    EXPECT_EQ(WheelScroll(100, 2), 60);
    // A huge notch count still clamps to the top.
    EXPECT_EQ(WheelScroll(100, 1 << 30), 0);
}

TEST(ConfigControls, ResetRestoresTheFactorySettings) {
    FakeSettings settings;
    CONFIG_STATE s{};
    // Every checked field starts away from its factory value, so each expectation below proves the
    // reset wrote it.
    for (int32_t& d : s.dialogEnable) d = 0;
    s.system = 5;
    s.masterVolume = 0.1f;
    s.mesWndSpeed = 0.1f;
    s.gameMode = 7;
    ResetSettings(s);
    for (int32_t d : s.dialogEnable) EXPECT_EQ(d, 1);
    EXPECT_EQ(s.system, 0);
    EXPECT_FLOAT_EQ(s.masterVolume, 0.75f);
    EXPECT_FLOAT_EQ(s.musicVolume, 0.65f);
    EXPECT_EQ(s.gameMode, 1);
    // The page's settings come back as the getters' defaults.
    CONFIG_STATE defaults = Loaded();
    // The page's own settings are compared with a fresh load rather than fixed numbers, so the two
    // stay the same by construction.
    EXPECT_FLOAT_EQ(s.mesWndSpeed, defaults.mesWndSpeed);
    EXPECT_FLOAT_EQ(s.mesWndAlpha, defaults.mesWndAlpha);
    EXPECT_FLOAT_EQ(s.autoMesSpeed, defaults.autoMesSpeed);
    EXPECT_EQ(s.oneMes, defaults.oneMes);
    EXPECT_EQ(s.mesWndIsMove, defaults.mesWndIsMove);
}

// The help text for a speed slider is empty while its switch is off, like the text for no control
// (-1).
TEST(ConfigControls, HelpOfASpeedSliderOnlyWhileItsSwitchIsOn) {
    CONFIG_STATE s{};
    EXPECT_TRUE(HelpText(kTextSpeed, s).IsEmpty());
    EXPECT_STREQ(HelpText(kTextShow, s).c_str(), "メッセージ表示『一文字ずつ表示／一括表示』");
    s.mesWndShowSpeedEnable = 1;
    EXPECT_STREQ(HelpText(kTextSpeed, s).c_str(), "メッセージ表示速度");
    EXPECT_STREQ(HelpText(0xB03, s).c_str(), "各種確認ダイアログの『表示／非表示』設定");
    EXPECT_TRUE(HelpText(-1, s).IsEmpty());
}

// The four cases fit 150 ms × (1 − speed) cut to whole milliseconds: 0.5 gives 75, and at 0.80 the
// float product falls just under 30, so 29.
TEST(ConfigControls, ThePreviewTypesAtTheTextSpeed) {
    // Nine wide characters: at 0.80 one every 29 ms (single precision),
    // then a 500 ms pause, then the box is cleared and it starts again.
    struct Case {
        float speed;
        uint32_t interval;
    };
    for (const Case& c : {Case{0.80f, 29}, Case{0.50f, 75}, Case{1.0f, 0}, Case{0.0f, 150}}) {
        SCOPED_TRACE(c.speed);
        EXPECT_EQ(PreviewInterval(c.speed), c.interval);
        const bool wide[9] = {true, true, true, true, true, true, true, true, true};
        PreviewState p;
        p.due = 1000;
        // One millisecond before due nothing happens (action 0).
        EXPECT_EQ(AdvancePreview(p, 999, 9, wide, c.speed).action, 0);
        uint32_t now = 1000;
        for (int32_t i = 0; i < 9; ++i) {
            const PreviewStep step = AdvancePreview(p, now, 9, wide, c.speed);
            // Action 3 types character i; each wide character takes two columns, so character 4
            // starts at column 8.
            EXPECT_EQ(step.action, 3);
            EXPECT_EQ(step.character, i);
            EXPECT_EQ(step.column, 2 * i);
            // With a zero interval all nine come at the same moment and there is no earlier time
            // to test.
            if (c.interval > 0) {
                EXPECT_EQ(AdvancePreview(p, now + c.interval - 1, 9, wide, c.speed).action, 0);
            }
            now += c.interval;
        }
        // Action 1 begins the pause once the ninth character is out.
        EXPECT_EQ(AdvancePreview(p, now, 9, wide, c.speed).action, 1);  // the pause
        EXPECT_EQ(AdvancePreview(p, now + 499, 9, wide, c.speed).action, 0);
        // Exactly 500 ms after the pause began, action 2 clears the box and types character 0 at
        // column 0 again.
        const PreviewStep again = AdvancePreview(p, now + 500, 9, wide, c.speed);
        EXPECT_EQ(again.action, 2);
        EXPECT_EQ(again.character, 0);
        EXPECT_EQ(again.column, 0);
    }
}

// ---- the screen ---------------------------------------------------------------

// Window pixels (the design screen at half size) of a design point.
constexpr int W(int design) {
    // Integer halving, so an odd design point rounds down: 1729 lands on window pixel 864.
    return design / 2;
}

class ConfigScreen : public ::testing::Test {
protected:
    // The three sheets must be registered before Start, and the screen's shared parts are taken
    // once the harness is running.
    void SetUp() override {
        h.AddLayer("SETTING_P.AKB", FixtureSheet("SETTING_P.AKB"));
        h.AddLayer("SETTING_COVER.AKB", FixtureSheet("SETTING_COVER.AKB"));
        h.AddLayer("SETTING_BG.AKB", FixtureSheet("SETTING_BG.AKB"));
        h.Start();
        ASSERT_EQ(screen.AcquireSharedParts(), 1);
    }
    // Config.xml as the page wrote it to its file, read back.
    int Stored(const char* key) {
        // Reads the file that was written, not the settings object, so only what reached
        // config.xml counts; a missing key gives -1.
        CXMLDocument reread(h.dir.File("config.xml"));
        EXPECT_EQ(reread.Load(), 1);
        return reread.GetInt(key, -1);
    }
    // A click on a design point at a time.
    void ClickAt(int x, int y, uint32_t time) {
        // The pointer moves onto the point first and the click comes 50 ms later at the same spot.
        h.MouseMove(W(x), W(y), time);
        h.Click(W(x), W(y), time + 50, 1, 60);
    }

    ScreenHarness h;
    CConfig screen;
};

// Leaving by the button and cancelling by Escape both store the edits, and both put the top page
// back to 0.
TEST_F(ConfigScreen, LeaveAndCancelWriteTheWholeRecord) {
    for (bool cancel : {false, true}) {
        SCOPED_TRACE(cancel ? "cancel" : "leave");
        h.settings.Set("/Config/TopPage", 1);
        h.settings.Set("/Config/MesWnd/KutoutenWait", 1);
        h.settings.Set("/Config/DisplayEffect/Speed", 0);
        h.settings.Set("/Config/MesWnd/Speed", 80);
        // The clicks start 800 ms into the run and follow 400 ms apart.
        const uint32_t t = h.now + 800;
        ClickAt(672, 249, t);        // punctuation wait off
        ClickAt(823, 902, t + 400);  // screen effects at speed 2
        // 460 is the track's middle (311 + 20 + 129), so the stored speed is 50.
        ClickAt(460, 176, t + 800);  // text speed to the middle of its track
        // Nothing reaches config.xml before the screen is left; leaving
        // writes its file once.
        int beforeLeaving = -1, writesBefore = -1;
        // Taken before the run so that exactly one more file write can be checked.
        const int writes = h.settings.fileWrites;
        // After the last edit and before leaving, the settings still hold the old value and no
        // file has been written.
        h.At(t + 1200, [&] {
            beforeLeaving = h.settings.Get("/Config/MesWnd/KutoutenWait", -1);
            writesBefore = h.settings.fileWrites;
        });
        if (cancel) {
            h.KeyDown(plat::VK_ESCAPE, t + 1300);
            h.KeyUp(plat::VK_ESCAPE, t + 1360);
        } else {
            ClickAt(1729, 941, t + 1300);
        }
        h.limit = h.now + 10000;
        EXPECT_EQ(h.Run(screen).integer, -1);
        EXPECT_EQ(beforeLeaving, 1);
        EXPECT_EQ(writesBefore, writes);
        EXPECT_EQ(h.settings.fileWrites, writes + 1);
        EXPECT_EQ(Stored("/Config/MesWnd/KutoutenWait"), 0);
        EXPECT_EQ(Stored("/Config/DisplayEffect/Speed"), 2);
        EXPECT_EQ(Stored("/Config/MesWnd/Speed"), 50);
        EXPECT_EQ(Stored("/Config/TopPage"), 0);
        // Leaving or cancelling clears keepView; the sound tab sets it to 1.
        EXPECT_EQ(screen.keepView, 0);
    }
}

// The program ending with the page open (the window gone, or a confirmed
// quit from the menu thrown through the page) keeps what the page shows,
// as leaving it does; the next top page stays as it was.
TEST_F(ConfigScreen, TheProgramsEndKeepsWhatThePageShows) {
    // With the window gone Run returns and code stays -1; a confirmed quit throws kDocEndProgram
    // out of Run. Both keep the punctuation edit and leave the top page at 1.
    for (bool quit : {false, true}) {
        SCOPED_TRACE(quit ? "quit confirmed" : "window gone");
        h.settings.Set("/Config/TopPage", 1);
        h.settings.Set("/Config/MesWnd/KutoutenWait", 1);
        SetConfigDialogEnable(1, 0);  // the quit asks nothing
        const uint32_t t = h.now + 800;
        ClickAt(672, 249, t);  // punctuation wait off
        if (quit) {
            // Sets the quit bit in the document's request word from inside the run, 400 ms after
            // the click.
            h.At(t + 400, [&] { *h.doc->RequestWord() |= CScreenManager::kRequestQuit; });
            h.limit = h.now + 10000;
        } else {
            // A limit just after the click ends the run with the page still open.
            h.limit = t + 400;
        }
        int64_t code = -1;
        try {
            h.Run(screen);
        } catch (tagDOCUMENT_CODE thrown) {
            code = thrown;
        }
        EXPECT_EQ(code, quit ? int64_t{kDocEndProgram} : -1);
        EXPECT_EQ(Stored("/Config/MesWnd/KutoutenWait"), 0);
        EXPECT_EQ(Stored("/Config/TopPage"), 1);
    }
}

TEST_F(ConfigScreen, TheSoundTabHandsOverWithTheRecordWritten) {
    h.settings.Set("/Config/AutoSave/Enable", 1);
    ClickAt(672, 322, h.now + 800);  // auto save off
    // The sound tab: Run returns 1 and keepView stays 1, with the record already in the file.
    ClickAt(1729, 608, h.now + 1300);
    h.limit = h.now + 10000;
    EXPECT_EQ(h.Run(screen).integer, 1);
    EXPECT_EQ(screen.keepView, 1);
    EXPECT_EQ(Stored("/Config/AutoSave/Enable"), 0);
}

TEST_F(ConfigScreen, ResetKeepsTheScreenOpenAndWritesOnlyOnLeaving) {
    h.settings.Set("/Config/Dialog/03/Enable", 0);
    h.settings.Set("/Config/System", 4);
    // The reset button; the screen must still be running afterwards.
    ClickAt(1729, 807, h.now + 800);
    bool open = false;
    int stored = -1;
    // By now the screen's own state is reset while the settings still hold the old 0, so nothing
    // is written until Escape.
    h.At(h.now + 1500, [&] {
        open = screen.running == 1 && screen.dialogEnable[3] == 1 && screen.system == 0;
        stored = h.settings.Get("/Config/Dialog/03/Enable", -1);
    });
    h.KeyDown(plat::VK_ESCAPE, h.now + 1700);
    h.KeyUp(plat::VK_ESCAPE, h.now + 1760);
    h.limit = h.now + 10000;
    EXPECT_EQ(h.Run(screen).integer, -1);
    EXPECT_TRUE(open);
    EXPECT_EQ(stored, 0);
    EXPECT_EQ(Stored("/Config/Dialog/03/Enable"), 1);
    EXPECT_EQ(Stored("/Config/System"), 0);
}

TEST_F(ConfigScreen, TheWheelScrollsToTheBottomWhereTheLastRowsAreFound) {
    h.settings.Set("/Config/Dialog/00/Enable", 1);
    // 25 notches of 20 units is 500, more than enough to clamp at kScrollMax.
    for (uint32_t notch = 0; notch < 25; ++notch) h.Wheel(-1, h.now + 800 + 10 * notch);
    ClickAt(670, 171, h.now + 1200);  // dialog 0 at the bottom of the page
    int scrolled = -1, hovered = -1;
    // Checked 20 ms before the click, so the click lands on the fully scrolled page.
    h.At(h.now + 1180, [&] { scrolled = screen.scroll; });
    h.At(h.now + 1400, [&] { hovered = screen.hover; });
    h.KeyDown(plat::VK_ESCAPE, h.now + 1700);
    h.KeyUp(plat::VK_ESCAPE, h.now + 1760);
    h.limit = h.now + 10000;
    h.Run(screen);
    EXPECT_EQ(scrolled, kScrollMax);
    EXPECT_EQ(hovered, 0xB00);
    EXPECT_EQ(Stored("/Config/Dialog/00/Enable"), 0);
}

TEST_F(ConfigScreen, ThePreviewTypesOnTheInjectedClock) {
    // At 50 % a character every 75 ms: with the clock moving 10 ms a pass,
    // each one comes on the first pass 80 ms after the one before; 500 ms
    // after the ninth the box starts again.
    h.settings.Set("/Config/MesWnd/Speed", 50);
    // Each entry is the time of the pass and the new count, added only when the shown count
    // changes.
    std::vector<std::pair<uint32_t, int32_t>> seen;  // when each count began
    for (uint32_t t = h.now + 10; t < h.now + 3000; t += 10) {
        h.At(t, [&] {
            if (seen.empty() || seen.back().second != screen.preview.shown)
                seen.emplace_back(h.now, screen.preview.shown);
        });
    }
    h.KeyDown(plat::VK_ESCAPE, h.now + 3000);
    h.KeyUp(plat::VK_ESCAPE, h.now + 3060);
    h.limit = h.now + 10000;
    h.Run(screen);
    // Skips to the first time one character is shown, since the run may begin partway through a
    // cycle.
    size_t first = 0;
    while (first < seen.size() && seen[first].second != 1) ++first;
    // Eleven entries from there are needed: counts 1 to 10 and the restart.
    ASSERT_LT(first + 10, seen.size());
    for (int32_t k = 2; k <= 9; ++k) {
        // Each character is due 75 ms after the last, and since passes come every 10 ms it shows
        // on the pass 80 ms later.
        EXPECT_EQ(seen[first + k - 1].second, k);
        EXPECT_EQ(seen[first + k - 1].first - seen[first + k - 2].first, 80u) << k;
    }
    // A count of 10 marks the pause, again on the pass 80 ms after the ninth character.
    EXPECT_EQ(seen[first + 9].second, 10);  // the pause
    EXPECT_EQ(seen[first + 9].first - seen[first + 8].first, 80u);
    EXPECT_EQ(seen[first + 10].second, 1);  // typed again
    EXPECT_EQ(seen[first + 10].first - seen[first + 9].first, 500u);
}

}  // namespace
