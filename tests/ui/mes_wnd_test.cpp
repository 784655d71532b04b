// The message-window base run modally on the real document: its input order,
// the fast-forward and skip paths, the modal run's recording bit, and the
// page voice against a voice channel that records what it is asked.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "app/message_pump.h"
#include "core/config.h"
#include "script/document_code.h"
#include "tests/ui/recording_channel.h"
#include "tests/ui/screen_harness.h"
#include "ui/mes_wnd.h"

namespace {

// A window that ends on its decide and cancel handlers and records what ran.
class TestWindow : public IMesWnd {
public:
    // Counts each close so the tests can check that the window closes exactly once. This includes
    // a run that a thrown document code leaves early. It then hands on to ISelect::Close.
    void Close() override {
        ++closed;
        ISelect::Close();
    }
    int32_t LoadParts() override { return 1; }
    void UnloadParts() override {}
    void ApplyWindowColor() override {}
    void RefreshWindow() override {}
    void SetPartState(int32_t) override {}
    // Each input handler ends the run under its own label. The tests then read handled to see
    // which path the base chose: decide, click, cancel or space.
    void OnDecide() override { End("decide"); }
    void OnClick() override { End("click"); }
    void OnCancelKey() override { End("cancel"); }
    void OnSpaceKey() override { End("space"); }
    // Runs the test's hook on each update the modal run makes, if a hook is set. Without one, only
    // an input handler can end the run.
    void Update() override {
        if (onUpdate) onUpdate();
    }

    // Keeps the label for the checks and sets running to 0, which ends the modal run.
    void End(const char* what) {
        handled = what;
        running = 0;
    }
    std::string handled;
    int closed = 0;
    std::function<void()> onUpdate;
};

class MessageWindowBase : public ::testing::Test {
protected:
    void SetUp() override {
        h.Start();
        h.doc->Manager().readText.assign(1, 0);  // eight messages, none read
        // skipMode is static and shared by every window, so it is reset both before and after each
        // test.
        IMesWnd::skipMode = 0;
    }
    void TearDown() override {
        IMesWnd::skipMode = 0;
        // The fast-forward word lives on the shared view object, and the voice channels on the
        // shared document; both are cleared so the next test starts without them.
        GetViewObject()->SetExtraInput(0);
        h.doc->sound.voice.clear();
    }
    // Queued harness input is fed before the run starts. The message number is passed straight
    // through, which is why a run with 5 leaves IMesWnd::currentMessage at 5.
    SCRIPT_VALUE RunModal(TestWindow& w, int32_t message) {
        h.Feed();
        SCRIPT_VALUE out;
        return w.RunModal(out, 0, message);
    }

    ScreenHarness h;
};

TEST_F(MessageWindowBase, TheSkipPathEndsReadPagesAtTheirTime) {
    // The loops' idle waits stand for the window system's: the clock runs
    // on while they wait.
    h.blockingWaits = true;
    // skipped is the expected outcome. When it is true, decide fires at the skip time; when it is
    // false, the Esc step ends the page through cancel.
    struct Case {
        const char* name;
        bool skipMode, read, forced, advance;
        bool skipped;
    };
    const Case cases[] = {
        {"read page in skip mode", true, true, false, true, true},
        {"unread page waits for input", true, false, false, true, false},
        {"forced skip of an unread page", true, false, true, true, true},
        {"not in skip mode", false, true, false, true, false},
        {"advancing switched off", true, true, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Overrides IsSkipForced so a case can force a skip on an unread page.
        struct Forced : TestWindow {
            bool force = false;
            bool IsSkipForced() override { return force; }
        } w;
        w.force = c.forced;
        w.advanceEnable = c.advance ? 1 : 0;
        IMesWnd::skipMode = c.skipMode ? 1 : 0;
        // 0x80 in the first byte marks message 0 as read for the skip path; 0 leaves it unread.
        h.doc->Manager().readText[0] = c.read ? 0x80 : 0;
        const uint32_t start = h.now;
        const uint32_t passes = h.passes;
        // The skip time comes 400 ms before the Esc step. For "read page in skip mode", the run
        // should end on decide between 500 and 530 ms, long before Esc at 900.
        w.nextSkipTime = start + 500;
        h.KeyDown(plat::VK_ESCAPE, start + 900);
        h.KeyUp(plat::VK_ESCAPE, start + 950);
        // Bounds the run so that a case whose window never ends still returns.
        h.limit = start + 3000;
        RunModal(w, 0);
        EXPECT_EQ(w.handled, c.skipped ? "decide" : "cancel");
        if (c.skipped) {
            EXPECT_EQ(w.advanceCode, IMesWnd::kAdvanceSkipped);
            EXPECT_GE(h.now, start + 500);
            EXPECT_LT(h.now, start + 530);
            // It waited for the time instead of passing every 10 ms.
            EXPECT_LT(h.passes - passes, 40u);
        }
        // The Esc steps not reached are fed and taken here, so that the next
        // case does not see them.
        h.now = std::max(h.now, start + 1000);
        h.Feed();
        // Pumps until PumpMessagePass returns 0, so that no queued message is left over.
        while (PumpMessagePass(h.window, {}) != 0) {
        }
    }
}

TEST_F(MessageWindowBase, InputsAreServedInTheMessageWindowsOrder) {
    using Input = std::function<void(ScreenHarness&, uint32_t)>;
    struct Case {
        const char* name;
        int32_t advance;
        uint32_t extra;  // the fast-forward word
        Input input;
        const char* handled;
        int32_t advanceCode;
    };
    // In the first case Esc and the click arrive at the same time, and the click handler wins.
    // With the fast-forward word set and advancing on, the page ends on decide with advanceCode
    // -2. With advancing off, the same Space press reaches OnSpaceKey instead.
    const Case cases[] = {
        {"a click comes before Esc", 1, 0,
         [](ScreenHarness& s, uint32_t t) {
             s.KeyDown(plat::VK_ESCAPE, t + 100);
             s.Click(200, 200, t + 100, 1, 100);
             s.KeyUp(plat::VK_ESCAPE, t + 300);
         },
         "click", 0},
        {"the fast-forward input ends the page", 1, 1,
         [](ScreenHarness& s, uint32_t t) { s.KeyDown(plat::VK_SPACE, t + 100); }, "decide", -2},
        {"with advancing off the inputs after it are served", 0, 1,
         [](ScreenHarness& s, uint32_t t) { s.KeyDown(plat::VK_SPACE, t + 100); }, "space", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestWindow w;
        w.advanceEnable = c.advance;
        GetViewObject()->SetExtraInput(c.extra);
        const uint32_t start = h.now;
        c.input(h, start);
        h.limit = start + 2000;
        RunModal(w, 0);
        EXPECT_EQ(w.handled, c.handled);
        EXPECT_EQ(w.advanceCode, c.advanceCode);
        GetViewObject()->SetExtraInput(0);
        // Releases Space in every case, including those that never pressed it, so that no key is
        // left held.
        h.KeyUp(plat::VK_SPACE, start + 1000);
        h.now = std::max(h.now, start + 1000);
        // What is still held is let go before the next case.
        h.Feed();
        while (PumpMessagePass(h.window, {}) != 0) {
        }
    }
}

TEST_F(MessageWindowBase, TheModalRunStopsRecordingWhileItWaits) {
    FLAG_OBJECT& v = h.doc->variables;
    // Recording is switched on first. Inside the run the hook should see the bit cleared, and
    // after a normal return the bit should be set again.
    v.SetSystemFlagBits(kSysFlagRecord);
    {
        TestWindow w;
        bool recordingInside = true;
        w.onUpdate = [&] {
            recordingInside = (v.SystemFlags() & kSysFlagRecord) != 0;
            w.End("update");
        };
        RunModal(w, 5);
        EXPECT_FALSE(recordingInside);
        EXPECT_NE(v.SystemFlags() & kSysFlagRecord, 0u);
        EXPECT_EQ(IMesWnd::currentMessage, 5);
        EXPECT_EQ(w.closed, 1);
    }
    // A document code closes the window on its way through; recording
    // stays off.
    TestWindow w;
    // Throwing from Update leaves the modal run in the middle of its wait. The window is still
    // closed once, but the recording bit stays cleared.
    w.onUpdate = [] { throw kDocRestore; };
    bool thrown = false;
    try {
        RunModal(w, 6);
    } catch (tagDOCUMENT_CODE code) {
        thrown = code == kDocRestore;
    }
    EXPECT_TRUE(thrown);
    EXPECT_EQ(w.closed, 1);
    EXPECT_EQ(v.SystemFlags() & kSysFlagRecord, 0u);
}

TEST_F(MessageWindowBase, ThePageVoiceFollowsTheSettingsAndTheKeys) {
    struct Case {
        const char* name;
        const char* reserved;  // null: nothing reserved
        bool voiceOn, speakerOn, ctrl;
        uint8_t flag;
        bool played;
        const char* pageName;
    };
    // The flag and the play count differ only in the Ctrl case. There the flag is still 1 and
    // IsVoicePlaying is true, yet no play reaches the channel. With voices or the speaker off, the
    // reserved name is still kept as the page name.
    const Case cases[] = {
        {"a reserved voice plays", "A0001.ogg", true, true, false, 1, true, "A0001.ogg"},
        {"nothing reserved", nullptr, true, true, false, 0, false, ""},
        {"voices off", "A0001.ogg", false, true, false, 0, false, "A0001.ogg"},
        {"a muted speaker keeps the name", "A0001.ogg", true, false, false, 0, false, "A0001.ogg"},
        {"Ctrl held keeps it from starting", "A0001.ogg", true, true, true, 1, false, "A0001.ogg"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        h.doc->sound.voice.clear();
        auto channel = std::make_unique<RecordingChannel>();
        RecordingChannel* ch = channel.get();
        h.doc->sound.voice.push_back(std::move(channel));
        if (c.reserved) ch->Reserve(c.reserved);
        h.settings.Set("/Config/Voice/Enable", c.voiceOn ? 1 : 0);
        h.settings.Set("/Config/CharVoice/00/Enable", c.speakerOn ? 1 : 0);
        TestWindow w;
        bool ctrlSeen = false;
        w.onUpdate = [&] {
            // The hook returns without ending the run until the Ctrl press at start+50 has been
            // delivered, so UpdateVoiceFlag runs with Ctrl held.
            if (c.ctrl && !w.IsInputDown(INPUT_CTRL)) return;  // until Ctrl is down
            ctrlSeen = c.ctrl;
            w.UpdateVoiceFlag();
            w.End("update");
        };
        const uint32_t start = h.now;
        if (c.ctrl) h.KeyDown(plat::VK_LCONTROL, start + 50);
        h.limit = start + 2000;
        RunModal(w, 0);
        if (c.ctrl) {
            EXPECT_TRUE(ctrlSeen);
            // Ctrl is released at the time the run ended, so the next case does not start with it
            // held.
            h.KeyUp(plat::VK_LCONTROL, h.now);
            h.Feed();
        }
        EXPECT_EQ(w.pageVoiceFlag, c.flag);
        EXPECT_EQ(ch->played.size(), c.played ? 1u : 0u);
        EXPECT_EQ(w.pageVoiceName.Str(), c.pageName);
        EXPECT_EQ(w.IsVoicePlaying(), c.flag != 0);
        h.now += 100;
    }
    // The harness keeps its settings between tests, so the speaker is switched back on.
    h.settings.Set("/Config/CharVoice/00/Enable", 1);
}

TEST_F(MessageWindowBase, StoppingThePageVoice) {
    struct Case {
        const char* name;
        bool clickEnd;
        bool stillPlaying;
        bool volumeCut;
    };
    // With the click-end setting on, the first volume the channel records is -10000 and the
    // remembered name is emptied. With it off, only the pending reservation is dropped and the
    // channel keeps playing.
    const Case cases[] = {
        {"stop on a click: muted, stopped and forgotten", true, false, true},
        {"otherwise only the reservation goes", false, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        h.doc->sound.voice.clear();
        auto channel = std::make_unique<RecordingChannel>();
        RecordingChannel* ch = channel.get();
        h.doc->sound.voice.push_back(std::move(channel));
        ch->Reserve("B0002.ogg");
        // The channel reports that it is playing, so ReplayVoice is true before the stop.
        ch->playing = true;
        h.doc->sound.voiceNames[0] = "B0001.ogg";
        h.settings.Set("/Config/Voice/CickEnd", c.clickEnd ? 1 : 0);
        TestWindow w;
        EXPECT_TRUE(w.ReplayVoice());
        w.StopVoice();
        EXPECT_FALSE(ch->HasPending());
        EXPECT_EQ(w.ReplayVoice(), c.stillPlaying);
        // The cut counts only if -10000 is the first volume the channel was given.
        EXPECT_EQ(!ch->volumes.empty() && ch->volumes.front() == -10000, c.volumeCut);
        EXPECT_EQ(h.doc->sound.voiceNames[0].IsEmpty(), c.clickEnd);
    }
    // Without voice channels there is no page voice and nothing to stop.
    h.doc->sound.voice.clear();
    TestWindow w;
    w.StopVoice();
    w.UpdateVoiceFlag();
    // Without a voice channel, UpdateVoiceFlag leaves the flag at 0 and ReplayVoice reports
    // nothing to replay.
    EXPECT_EQ(w.pageVoiceFlag, 0);
    EXPECT_FALSE(w.ReplayVoice());
}

}  // namespace
