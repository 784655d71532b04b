// The extra screens on the screen harness: the sample game's parts sheet,
// plain pictures for the backgrounds and thumbnails (one colour each, so a
// frame tells what was drawn where), the shared mode layers, and a variable
// store with room for the screens' flags.
#pragma once
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "screens/mode_base.h"
#include "tests/tools/akb_writer.h"
#include "tests/tools/mode_pictures.h"
#include "tests/ui/screen_harness.h"

// Thumbnails are pure red, backgrounds dark blue.
constexpr uint32_t kThumbColour = 0xFFFF0000;
constexpr uint32_t kBackgroundColour = 0xFF102040;

// A picture of one colour: one stored pixel, the rest filled on reading.
inline std::string SolidPicture(int w, int h, uint32_t colour) {
    AkbPicture p;
    p.width = static_cast<uint16_t>(w);
    p.height = static_cast<uint16_t>(h);
    p.right = p.bottom = 1;
    p.pixels = {colour};
    p.fillBackground = true;
    p.background = colour;
    return p.Build();
}

// A screen whose scripted input starts once it is open: its fade-in pumps
// the harness's clock for as long as it really takes, so input given at
// fixed times could arrive during it.
template <class Screen>
class Opened : public Screen {
public:
    // Runs once, at the screen's first pass, with the harness's time then.
    std::function<void(uint32_t)> script;
    const uint32_t* clock = nullptr;

    void Update() override {
        if (script) {
            auto run = std::move(script);
            script = nullptr;
            run(*clock);
        }
        Screen::Update();
    }
};

class ModeScreenTest : public ::testing::Test {
protected:
    // Adds the pictures; a test adds its own data, then calls Begin. A test
    // that never reads the screens' pixels takes plain sheets of the drawn
    // ones' sizes (PlainSheet), which decode at once.
    explicit ModeScreenTest(bool plainSheets = false) {
        if (plainSheets) {
            h.AddLayer("MESSAGE_P.AKB", PlainSheet("MESSAGE_P.AKB"));
            h.AddLayer("MODE_P.AKB", PlainSheet("MODE_P.AKB"));
        } else {
            h.AddLayer("MODE_P.AKB", FixtureSheet("MODE_P.AKB"));
        }
        for (const char* bg : {"CGMODE_BG.AKB", "SCENEMODE_BG.AKB", "END_BG.AKB", "OMAKEH_BG.AKB",
                               "MUSICMODE_BG.AKB"})
            h.AddLayer(bg, SolidPicture(1920, 1080, kBackgroundColour));
        for (int page = 0; page < 9; ++page)
            h.AddLayer("CG_THM0" + std::to_string(page) + ".AKB",
                       SolidPicture(1280, 720, kThumbColour));
        h.AddLayer("SC_THM.AKB", SolidPicture(1182, 666, kThumbColour));
        h.AddLayer("END_THM.AKB", SolidPicture(1280, 720, kThumbColour));
        h.AddLayer("EX_SC_THM.AKB", SolidPicture(1182, 666, kThumbColour));
        h.AddLayer("KURO.AKB", SolidPicture(16, 16, 0xFF000000));
        h.AddLayer("MUSICLIST.AKB", SolidPicture(1440, 94 * 36, 0xFF203040));
    }
    void Begin() {
        h.Start();
        ASSERT_TRUE(CModeBase::CreateModeLayers());
        FLAG_OBJECT& v = h.doc->variables;
        v.byteFlags.assign(4100, 0);
        v.wordFlags.assign(16, 0);
        v.values.assign(20, SCRIPT_VALUE(0));
    }
    void TearDown() override { CModeBase::ReleaseModeLayers(); }

    // The script runs once the screen is open.
    template <class Screen>
    void OnceOpen(Opened<Screen>& screen, std::function<void(uint32_t)> script) {
        screen.clock = &h.now;
        screen.script = std::move(script);
    }
    // The left button pressed (or let go) at a point of the design screen.
    void ButtonDesign(int32_t x, int32_t y, bool down, uint32_t time) {
        h.At(time, [this, x, y, down] {
            int32_t wx = 0, wy = 0;
            DesignToWindow(h.CurrentViewport(), x, y, wx, wy);
            plat::Point pt{0, 0};
            plat::Rect rc{};
            plat::ClientToScreen(h.window, pt);
            plat::GetWindowRect(h.window, rc);
            plat::InjectMouseButton(h.window, 1, down, wx, wy + pt.y - rc.top);
        });
    }
    void MoveDesign(int32_t x, int32_t y, uint32_t time) {
        int32_t wx = 0, wy = 0;
        ASSERT_TRUE(DesignToWindow(h.CurrentViewport(), x, y, wx, wy));
        h.MouseMove(wx, wy, time);
    }
    // Feeds the input left over from a run that ended early (two seconds).
    void Settle() {
        for (int i = 0; i < 200; ++i) h.PumpOnce();
    }
    uint8_t& Flag(uint32_t n) { return h.doc->variables.byteFlags.at(n); }
    int32_t Pick() { return h.doc->variables.values.at(13).integer; }
    // A click at a point of the design screen.
    void ClickDesign(int32_t x, int32_t y, uint32_t time) {
        int32_t wx = 0, wy = 0;
        ASSERT_TRUE(DesignToWindow(h.CurrentViewport(), x, y, wx, wy));
        h.MouseMove(wx, wy, time);
        h.Click(wx, wy, time + 20);
    }
    void Key(uint8_t vk, uint32_t time) {
        h.KeyDown(vk, time);
        h.KeyUp(vk, time + 30);
    }

    ScreenHarness h;
};
