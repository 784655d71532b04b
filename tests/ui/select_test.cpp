// The screen base run modally on the real document through the harness: the
// handler order of one pass, latched clicks, the arrow-key repeat on the
// injected clock, pointer mapping, script calls, the document code that
// unwinds a screen, and a part of a screen in the composed frame.
#include "ui/select.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "app/screen_manager.h"
#include "render/direct3d.h"
#include "render/layer.h"
#include "render/sprite.h"
#include "script/document_code.h"
#include "script/lib/func_sound.h"
#include "script/script_manager.h"
#include "tests/tools/script_assembler.h"
#include "tests/ui/recording_channel.h"
#include "tests/ui/screen_harness.h"

namespace {

using namespace plat;

// Records the handlers a pass calls and ends after `passes` passes (or at
// the first handler when `endOnHandler`).
class Recorder : public ISelect {
public:
    void Update() override {
        if (++updates > passes) running = 0;
    }
    void Note(const char* name) {
        calls.push_back(name);
        if (endOnHandler) running = 0;
    }
    void OnDecideKey() override { Note("decide"); }
    void OnCancelKey() override { Note("cancel"); }
    void OnDeleteKey() override { Note("delete"); }
    void OnBacklogKey() override { Note("backlog"); }
    void OnSpaceKey() override { Note("space"); }
    void OnTabKey() override { Note("tab"); }
    void OnHomeKey() override { Note("home"); }
    void OnEndKey() override { Note("end"); }
    void OnPageUpKey() override { Note("pageup"); }
    void OnPageDownKey() override { Note("pagedown"); }
    void OnUpKey() override { Note("up"); }
    void OnDownKey() override { Note("down"); }
    void OnLeftKey() override { Note("left"); }
    void OnRightKey() override { Note("right"); }
    void OnClick() override { Note("click"); }
    void OnRightClick() override { Note("rightclick"); }
    void OnMiddleClick() override { Note("middle"); }
    void OnCtrlVKey() override { Note("ctrlv"); }
    void OnWheel(int32_t wheel) override {
        Note("wheel");
        ISelect::OnWheel(wheel);
    }
    void OnSkip() override { skips++; }
    void Close() override {
        ++closes;
        ISelect::Close();
    }

    std::vector<std::string> calls;
    int updates = 0, passes = 3, skips = 0, closes = 0;
    bool endOnHandler = true;
};

TEST(ScreenBase, OneHandlerAPassInTheFixedOrder) {
    struct Case {
        const char* what;
        std::vector<uint8_t> keys;  // held from the start
        int button;                 // 0 none, 1 left, 3 right (held)
        int wheel;
        const char* first;  // the handler called, "" none
    } cases[] = {
        {"return and esc", {VK_RETURN, VK_ESCAPE}, 0, 0, "decide"},
        {"return and a right click", {VK_RETURN}, 3, 0, "decide"},
        {"esc", {VK_ESCAPE}, 0, 0, "cancel"},
        {"keypad 0", {VK_NUMPAD0}, 0, 0, "cancel"},
        {"delete before backspace", {VK_DELETE, VK_BACK}, 0, 0, "delete"},
        {"backspace", {VK_BACK}, 0, 0, "backlog"},
        {"space before tab", {VK_SPACE, VK_TAB}, 0, 0, "space"},
        {"home before end", {VK_HOME, VK_END}, 0, 0, "home"},
        {"page up", {VK_PRIOR}, 0, 0, "pageup"},
        {"page down before up", {VK_NEXT, VK_UP}, 0, 0, "pagedown"},
        {"up before down", {VK_DOWN, VK_UP}, 0, 0, "up"},
        {"left before right", {VK_RIGHT, VK_LEFT}, 0, 0, "left"},
        {"an arrow before a click", {VK_RIGHT}, 1, 0, "right"},
        {"left click", {}, 1, 0, "click"},
        {"right click", {}, 3, 0, "rightclick"},
        {"ctrl and v", {VK_LCONTROL, 'V'}, 0, 0, "ctrlv"},
        {"v without ctrl ends the chain", {'V'}, 0, 2, ""},
        {"the wheel", {}, 0, -1, "wheel"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScreenHarness h;
        h.Start();
        for (uint8_t vk : c.keys) h.KeyDown(vk, 0);
        if (c.button != 0) {
            h.At(0, [&h, &c] { InjectMouseButton(h.window, c.button, true, 100, 100); });
        }
        if (c.wheel != 0) h.Wheel(c.wheel, 0);
        Recorder screen;
        h.Run(screen);
        if (*c.first == 0) {
            EXPECT_TRUE(screen.calls.empty());
        } else {
            ASSERT_EQ(screen.calls.size(), 1u);
            EXPECT_EQ(screen.calls[0], c.first);
        }
        // Ctrl is seen on every pass whatever the handler.
        if (c.keys.size() == 2 && c.keys[0] == VK_LCONTROL) {
            EXPECT_GE(screen.skips, 1);
        }
        for (uint8_t vk : c.keys) InjectKey(vk, false);
        if (c.button != 0) InjectMouseButton(h.window, c.button, false, 100, 100);
    }
}

// Down and up before the screen's first pass, taken by that pass together:
// the latched flag answers from the click, the live state from the press,
// which reads as down until the next pass.
TEST(ScreenBase, AClickReleasedBeforeThePassIsSeenLatchedOrNot) {
    for (int latched : {0, 1}) {
        SCOPED_TRACE(latched);
        ScreenHarness h;
        h.Start();
        h.Click(100, 100, 0, 1, 0);
        Recorder screen;
        screen.latchedInput = latched;
        h.Run(screen);
        ASSERT_EQ(screen.calls.size(), 1u);
        EXPECT_EQ(screen.calls[0], "click");
        EXPECT_EQ(screen.latchedInput, 0);  // a latched flag is cleared after its one pass
    }
}

// Handlers that act as a real screen's do: a key or click waits for its
// release, an arrow for its repeat; the wheel is noted by its direction.
class Actor : public Recorder {
public:
    Actor() {
        endOnHandler = false;
        passes = 40;
    }
    void OnDecideKey() override {
        Note("decide");
        OnDecide();
    }
    void OnCancelKey() override {
        Note("cancel");
        OnCancel();
    }
    void OnSpaceKey() override {
        Note("space");
        WaitInputRelease(kKeySpace);
    }
    void OnDownKey() override {
        Note("down");
        ISelect::OnDownKey();
    }
    void OnClick() override {
        Note("click");
        OnDecide();
    }
    void OnRightClick() override {
        Note("rightclick");
        OnCancel();
    }
    void OnMiddleClick() override {
        Note("middle");
        WaitInputRelease(INPUT_MBUTTON);
    }
    void OnWheel(int32_t wheel) override {
        Note(wheel > 0 ? "wheel+" : "wheel-");
        ISelect::OnWheel(wheel);
    }
};

// Every press and release the window system delivers reaches the screen in
// order, however many come between two of its passes: each input pressed
// and released once, twice, and a mix of all of them, fed together before
// one pass.
TEST(ScreenBase, EachPressBetweenTwoPassesIsActedOnInOrder) {
    using Feed = std::function<void(ScreenHarness&)>;
    auto key = [](uint8_t vk) -> Feed {
        return [vk](ScreenHarness& h) {
            h.KeyDown(vk, 0);
            h.KeyUp(vk, 0);
        };
    };
    auto click = [](int button) -> Feed {
        return [button](ScreenHarness& h) { h.Click(100, 100, 0, button, 0); };
    };
    auto wheel = [](int32_t steps) -> Feed {
        return [steps](ScreenHarness& h) { h.Wheel(steps, 0); };
    };
    struct Input {
        const char* handler;
        Feed feed;
    };
    const Input inputs[] = {
        {"decide", key(VK_RETURN)}, {"cancel", key(VK_ESCAPE)}, {"space", key(VK_SPACE)},
        {"down", key(VK_DOWN)},     {"click", click(1)},        {"rightclick", click(3)},
        {"middle", click(2)},       {"wheel+", wheel(1)},       {"wheel-", wheel(-1)},
    };
    auto run = [](const std::vector<const Input*>& fed) {
        ScreenHarness h;
        h.Start();
        for (const Input* in : fed) in->feed(h);
        Actor screen;
        h.Run(screen);
        std::vector<std::string> expected;
        for (const Input* in : fed) expected.push_back(in->handler);
        EXPECT_EQ(screen.calls, expected);
    };
    std::vector<const Input*> all;
    for (const Input& in : inputs) {
        SCOPED_TRACE(in.handler);
        run({&in});
        run({&in, &in});
        all.push_back(&in);
    }
    // Wheel turns that cancel each other are two turns.
    all.push_back(&inputs[7]);
    run(all);
}

// Counts the arrow handler; the base's repeat wait runs in it.
class Lister : public ISelect {
public:
    void OnDownKey() override {
        times.push_back(plat::TimeGetTime());
        ISelect::OnDownKey();
    }
    void Update() override {
        if (plat::TimeGetTime() > end) running = 0;
    }
    std::vector<uint32_t> times;
    uint32_t end = 1500;
};

TEST(ScreenBase, AHeldArrowRepeatsEvery300MillisecondsAndATapMovesOnce) {
    {
        ScreenHarness h;
        h.Start();
        h.KeyDown(VK_DOWN, 0);
        h.KeyUp(VK_DOWN, 950);
        Lister screen;
        h.Run(screen);
        ASSERT_EQ(screen.times.size(), 4u);
        for (size_t i = 1; i < screen.times.size(); ++i)
            EXPECT_EQ(screen.times[i] - screen.times[i - 1], 300u + h.step);
    }
    {
        ScreenHarness h;
        h.Start();
        h.KeyDown(VK_DOWN, 0);
        h.KeyUp(VK_DOWN, 50);
        Lister screen;
        h.Run(screen);
        EXPECT_EQ(screen.times.size(), 1u);
    }
}

TEST(ScreenBase, DesignAndWindowPixelsMapThroughScaleAndOffset) {
    struct Case {
        HotSpotViewport v;
        int32_t x, y, wx, wy;
    } cases[] = {
        {{1.0f, 1.0f, 0, 0}, 10, 20, 10, 20},
        {{2.0f, 2.0f, 0, 0}, 1001, 541, 501, 271},  // 500.5 rounds up
        {{2.0f, 2.0f, 160, 0}, 0, 0, 160, 0},
        {{0.5f, 0.5f, 10, 20}, 100, 100, 210, 220},
        {{1.5f, 1.5f, 40, 30}, 1920, 1080, 1320, 750},
    };
    for (const Case& c : cases) {
        int32_t wx = 0, wy = 0, x = 0, y = 0;
        ASSERT_TRUE(DesignToWindow(c.v, c.x, c.y, wx, wy));
        EXPECT_EQ(wx, c.wx);
        EXPECT_EQ(wy, c.wy);
        ASSERT_TRUE(WindowToDesign(c.v, c.wx, c.wy, x, y));
        EXPECT_NEAR(x, c.x, c.v.scaleX);
        EXPECT_NEAR(y, c.y, c.v.scaleY);
    }
}

// Moves the cursor on its first pass and tests what lies under the pointer.
class Pointer : public ISelect {
public:
    void Update() override {
        if (step == 0 && move) MoveCursor(dx, dy);
        if (step == 1) hit = HitTest();
        if (++step > 1) running = 0;
    }
    int32_t dx = 0, dy = 0, hit = -2, step = 0;
    bool move = true;
};

TEST(ScreenBase, TheCursorMovesInDesignPixelsAndHitTestReadsThePointer) {
    ScreenHarness h;
    h.Start();
    ASSERT_FLOAT_EQ(GetDirect3DClass()->GetScaleX(), 2.0f);  // 1920 shown in 960
    struct Case {
        int32_t dx, dy, x, y;
    } cases[] = {{100, -40, 1060, 500}, {-5000, 0, 0, 540}, {5000, 5000, 1920, 1080}};
    for (const Case& c : cases) {
        Pointer screen;
        screen.hotSpots = {{0x0102, {1000, 480, 1100, 520}}, {0x0201, {0, 500, 20, 560}}};
        screen.dx = c.dx;
        screen.dy = c.dy;
        h.Run(screen);
        EXPECT_EQ(screen.cursorX, c.x);
        EXPECT_EQ(screen.cursorY, c.y);
        plat::Point pt{};
        h.mouse.GetCursorPos(pt);
        EXPECT_EQ(pt.x, c.x / 2);
        EXPECT_EQ(pt.y, c.y / 2);
        EXPECT_EQ(screen.hit, c.x == 1060 ? 0x0102 : c.x == 0 ? 0x0201 : -1);
    }
    // The real pointer, moved by the player, is read the same way.
    Pointer screen;
    screen.move = false;
    screen.hotSpots = {{7, {200, 100, 240, 140}}};
    h.MouseMove(110, 60, 0);
    h.Run(screen);
    plat::Point pt{};
    h.mouse.GetCursorPos(pt);
    EXPECT_EQ(pt.x, 110);
    EXPECT_EQ(pt.y, 60);
    EXPECT_EQ(screen.hit, 7);
}

// Throws a document code from a handler.
class Thrower : public ISelect {
public:
    void Update() override {
        listed = CScreenManager::GetInstance()->GetActiveScreens().size();
        if (++passes == 3) throw kDocBackToTitle;
    }
    void Close() override {
        ++closes;
        ISelect::Close();
    }
    size_t listed = 0;
    int passes = 0, closes = 0;
};

TEST(ScreenBase, ADocumentCodeClosesTheScreenAndIsThrownOn) {
    ScreenHarness h;
    h.Start();
    Thrower screen;
    for (int run = 1; run <= 2; ++run) {
        screen.passes = 0;
        try {
            h.Run(screen);
            FAIL() << "the code was swallowed";
        } catch (tagDOCUMENT_CODE code) {
            EXPECT_EQ(code, kDocBackToTitle);
        }
        EXPECT_EQ(screen.listed, 1u);  // listed once, however often it runs
        EXPECT_EQ(screen.closes, run);
        EXPECT_TRUE(CScreenManager::GetInstance()->GetActiveScreens().empty());
    }
}

TEST(ScreenBase, AQuitRequestServedInsideAScreenEndsItWithTheProgramsCode) {
    // Without system screens the exit confirmation cannot be made: the
    // program ends, through the screen, which closes on the way out.
    ScreenHarness h;
    h.Start();
    h.At(100, [&h] { *h.doc->RequestWord() |= CScreenManager::kRequestQuit; });
    Recorder screen;
    screen.passes = 1000000;
    try {
        h.Run(screen);
        FAIL() << "the screen ended without the code";
    } catch (tagDOCUMENT_CODE code) {
        EXPECT_EQ(code, kDocEndProgram);
    }
    EXPECT_LE(h.now, 100u + 2 * h.step);
    EXPECT_EQ(screen.closes, 1);
    EXPECT_TRUE(CScreenManager::GetInstance()->GetActiveScreens().empty());
}

TEST(ScreenBase, AScreenEndsWhenTheWindowIsGoneAndAfterTheLastPassOfItsHandler) {
    {
        ScreenHarness h;
        h.Start();
        h.limit = 200;
        Recorder forever;
        forever.passes = 1000000;
        h.Run(forever);
        EXPECT_LE(h.now, 200u + h.step);
        EXPECT_EQ(forever.closes, 1);
    }
    // A handler that ends the screen: the pass finishes, PumpFrame runs once
    // more and no further Update comes.
    ScreenHarness h;
    h.Start();
    h.KeyDown(VK_RETURN, 0);
    Recorder screen;
    const uint32_t before = h.passes;
    h.Run(screen);
    EXPECT_EQ(screen.updates, 1);
    EXPECT_EQ(h.passes - before, 2u);  // the first PumpFrame and the one after the pass
    InjectKey(VK_RETURN, false);
}

TEST(ScreenBase, ScriptCallsMeasureTheirTextAndRestoreTheSettings) {
    ScreenHarness h;
    h.Start();
    SetConfigSceneSkip(1);
    Recorder screen;
    EXPECT_EQ(screen.CallScriptResult(AssembleCode("utext \"ABあ\"\nend\n")), 4);
    std::vector<uint32_t> lines = {99};
    screen.CallScriptList(AssembleCode("utext \"AB\"\nnewline\nutext \"あいう\"\nend\n"), lines);
    EXPECT_EQ(lines, (std::vector<uint32_t>{2, 6}));
    EXPECT_TRUE(GetConfigSceneSkip());
    EXPECT_FALSE(screen.TestSystemFlag(kSysFlagMeasureTotal | kSysFlagMeasureLines));

    // Values, flags and bytes.
    screen.PushValue(SCRIPT_VALUE(42));
    SCRIPT_VALUE v;
    screen.PopValue(v);
    EXPECT_EQ(v.integer, 42);
    h.doc->variables.systemValues[kSysFlags] = SCRIPT_VALUE::Text("x");
    screen.SetSystemFlag(0x4);
    EXPECT_EQ(h.doc->variables.systemValues[kSysFlags].type, kValueInteger);
    EXPECT_TRUE(screen.TestSystemFlag(0x6));
    screen.ClearSystemFlag(0x4);
    EXPECT_FALSE(screen.TestSystemFlag(0x4));
    EXPECT_EQ(screen.GetFlagByte(5000), 0);
    screen.SetFlagByte(5000, 1);  // past the array: nothing
    h.doc->variables.byteFlags.resize(10);
    screen.SetFlagByte(3, 9);
    EXPECT_EQ(screen.GetFlagByte(3), 9);
}

// Shows one part in the middle of the screen.
class Painter : public ISelect {
public:
    void Open() override {
        part = CreatePart(800, 400, 320, 200, 500, 0, 0);
        ASSERT_NE(part, nullptr);
        Lock();
        auto* layer = dynamic_cast<ILayer*>(part);
        layer->FillRect(0, 0, 320, 200, 0xFF20C040, 1);
        part->SetVisibleFlag(1);
        Unlock();
    }
    void Update() override { running = 0; }
    void Close() override { ISelect::Close(); }
    CSprite* part = nullptr;
};

TEST(ScreenBase, APartOfTheScreenIsInTheComposedFrame) {
    ScreenHarness h;
    h.Start();
    Painter screen;
    h.Run(screen);
    const std::vector<uint32_t> frame = h.Frame();
    EXPECT_EQ(h.Pixel(frame, 900, 500) & 0xFFFFFF, 0x20C040u);
    EXPECT_NE(h.Pixel(frame, 700, 500) & 0xFFFFFF, 0x20C040u);
    screen.part->Release();
    delete screen.part;
}

TEST(ScreenBase, DecideAndCancelSoundsPlayOnTheEffectChannelAtTheEffectVolume) {
    // The configured files (or the defaults) on the given effect channel,
    // at the effect law of the settings; nothing else plays.
    struct Case {
        const char* name;
        const char* okKey;
        const char* cancelKey;
        int volume, master;
        const char* ok;
        const char* cancel;
        int32_t level;
    } cases[] = {
        {"defaults", nullptr, nullptr, 100, 100, "ses_001.wav", "ses_002.wav", 0},
        {"configured", "click.wav", "back.wav", 50, 50, "click.wav", "back.wav", -3750},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScreenHarness h;
        if (c.okKey != nullptr) {
            h.settings.config.SetString("/Config/Sound/OK", c.okKey);
            h.settings.config.SetString("/Config/Sound/Cancel", c.cancelKey);
        }
        h.settings.Set("/Config/Effect/Volume", c.volume);
        h.settings.Set("/Config/Master/Volume", c.master);
        h.Start();
        for (int i = 0; i < 3; ++i)
            h.doc->sound.effect.push_back(std::make_unique<RecordingChannel>());
        auto channel = [&h](int i) {
            return static_cast<RecordingChannel*>(h.doc->sound.effect[i].get());
        };
        Recorder screen;
        screen.PlayOkSound(2);
        screen.PlayCancelSound(1);
        EXPECT_EQ(channel(2)->played, std::vector<std::string>{c.ok});
        EXPECT_EQ(channel(1)->played, std::vector<std::string>{c.cancel});
        EXPECT_TRUE(channel(0)->played.empty());
        EXPECT_EQ(channel(2)->volumes, std::vector<int32_t>{c.level});
        h.doc->sound.Release();
    }
}

// A tap is a press already let go: once a timed wait of the script (library
// 26's click-or-time wait) has ended on it, nothing more waits for it. The
// tap ends the first of two waits as it comes, without holding the script
// on for the rest of the tap's one-second latch, and the second wait runs
// its whole time. Library 4 (none of the game's) notes the clock.
TEST(ScreenBase, ATapEndsOneTimedWaitAtOnce) {
    ScreenHarness h;
    h.Start("push 3000\npush 0\nlib 26\nlib 4\npush 3000\npush 0\nlib 26\nlib 4\nend\n");
    std::vector<uint32_t> marks;
    h.doc->Manager().RegisterLibrary(4, [&](CScript&) { marks.push_back(h.now); });
    h.Touch(0.5f, 0.5f, 500, 50);
    h.RunScript();
    ASSERT_EQ(marks.size(), 2u);
    EXPECT_GE(marks[0], 550u);
    EXPECT_LE(marks[0], 650u);
    EXPECT_GE(marks[1] - marks[0], 3000u);
    EXPECT_LE(marks[1] - marks[0], 3100u);
}

}  // namespace
