// The backlog screen run modally on the real document over a log of pages
// recorded as script bytes: what leaving puts back, the scroll thumb, paging,
// voice replay against a voice channel that records what it plays, and
// resuming the game from a page.
#include "screens/backlog_screen.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/document.h"
#include "core/config.h"
#include "core/string.h"
#include "media/wave_manager.h"
#include "platform/system.h"
#include "render/create_part.h"
#include "render/sprite_layer.h"
#include "script/document_code.h"
#include "script/lib/script_document.h"
#include "script/script_manager.h"
#include "tests/tools/log_sheet.h"
#include "tests/tools/script_assembler.h"
#include "tests/ui/screen_harness.h"

namespace {

// Voice channel 0: remembers what it plays; a voice plays for `length`
// questions of whether it still plays.
class RecordingChannel : public IWaveManager {
public:
    void PlayFromArchive(const CStringUTF8& name) override {
        played.push_back(name.Str());
        left = length;
    }
    bool IsPlaying() override { return left > 0 && left-- > 0; }
    void Stop(bool clearPending) override {
        left = 0;
        if (clearPending) ClearPending();
    }
    void SetVolume(int32_t) override {}

    std::vector<std::string> played;
    int left = 0;
    int length = 5;
};

// The screen with a hook on its first pass, where a test schedules input
// relative to the moment the page is on screen.
class TestBacklog : public CBacklogScreen {
public:
    void Update() override {
        if (onStart) {
            auto start = std::move(onStart);
            onStart = nullptr;
            start();
        }
        CBacklogScreen::Update();
    }
    std::function<void()> onStart;
};

// A number in full-width digits (a Shift-JIS text run holds only two-byte
// characters).
std::string FullWidth(int n) {
    std::string out;
    for (char d : std::to_string(n))
        out += std::string("\xEF\xBC") + static_cast<char>(0x90 + (d - '0'));
    return out;
}

// Window pixels of a design point (the window shows the design at half size).
struct Point {
    int x, y;
};
Point Window(int32_t x, int32_t y) {
    return {x / 2, y / 2};
}
Point VoiceButton(int block) {
    return Window(71, 192 + 312 * block);
}
Point CheckBox(int block) {
    return Window(72, 266 + 312 * block);
}
Point ResumeButton(int block) {
    return Window(72, 110 + 312 * block);
}
const Point kPageBack = Window(1729, 347), kPageForward = Window(1729, 807);
const Point kPlayChecked = Window(1729, 577), kBack = Window(1871 - 20, 941);

class Backlog : public ::testing::Test {
protected:
    void SetUp() override {
        h.AddLayer("LOG_P.AKB", BuildLogControlsSheet());
        h.AddLayer("LOG_BG.AKB", BuildLogBackground());
        h.Start();
        CSprite* part = ::CreatePart(0, 0, 1920, 1080, -1, 0, 0);
        h.doc->RegisterSpriteLayer(
            7, std::unique_ptr<CSpriteLayer>(dynamic_cast<CSpriteLayer*>(part)));
        auto channel = std::make_unique<RecordingChannel>();
        voice = channel.get();
        h.doc->sound.voice.push_back(std::move(channel));
        screen = std::make_unique<TestBacklog>();
        ASSERT_EQ(screen->AcquireSharedParts(), 1);
    }
    void TearDown() override {
        while (ISystemParts::SharedCount() > 0) screen->ReleaseSharedParts();
        screen.reset();
        h.doc->sound.voice.clear();
    }

    // n pages in a ring of `capacity`, from entry `first` on; page k says "頁k"
    // (full-width) and, when it has voices, reserves "Vk_0.OGG", "Vk_1.OGG" ...
    void MakeLog(int n, int capacity, int voicesPerPage = 1, int first = 0) {
        CLogBuffer& log = h.doc->Manager().log;
        log.entries.clear();
        log.Append(static_cast<size_t>(capacity));
        for (int k = 0; k < n; ++k) {
            LOG_ENTRY& e = *log.entries[static_cast<size_t>(first + k)];
            std::string source = "text \"頁" + FullWidth(k) + "\"\n";
            for (int v = 0; v < voicesPerPage; ++v)
                source += "push 0\npush \"V" + std::to_string(k) + "_" + std::to_string(v) +
                          ".OGG\"\npush 5\nlib 18\n";
            e.replay = AssembleCode(source);
            e.replay.push_back(0);
            e.replay.push_back(0);
            e.name = "話者";
            e.hasVoice = voicesPerPage > 0 ? 1 : 0;
            e.resume = 1;
        }
    }

    // Runs the backlog from a start position; `input` schedules what the
    // player does, from the moment the page is shown.
    SCRIPT_VALUE Run(int32_t start, const std::function<void(uint32_t)>& input) {
        screen->onStart = [this, input] { input(h.now); };
        h.limit = h.now + 20000;
        h.Feed();
        SCRIPT_VALUE value;
        screen->RunModal(value, start);
        EXPECT_LT(h.now, h.limit) << "the backlog did not end";
        return value;
    }
    void ClickAt(Point p, uint32_t time) {
        h.MouseMove(p.x, p.y, time);
        h.Click(p.x, p.y, time + 50);
    }

    FLAG_OBJECT& Vars() { return h.doc->variables; }

    ScreenHarness h;
    RecordingChannel* voice = nullptr;
    std::unique_ptr<TestBacklog> screen;
};

TEST_F(Backlog, LeavingPutsBackTheTextStyleAndTheRecordingBit) {
    struct Case {
        const char* name;
        std::function<void(ScreenHarness&, uint32_t)> leave;
        bool throws;
    };
    const std::vector<Case> cases = {
        {"the back button", [this](ScreenHarness&, uint32_t t) { ClickAt(kBack, t + 100); }, false},
        {"escape",
         [](ScreenHarness& hh, uint32_t t) {
             hh.KeyDown(plat::VK_ESCAPE, t + 100);
             hh.KeyUp(plat::VK_ESCAPE, t + 150);
         },
         false},
        {"the wheel towards newer pages at the newest",
         [](ScreenHarness& hh, uint32_t t) { hh.Wheel(-1, t + 100); }, false},
        {"resuming from a page (document code 3)",
         [this](ScreenHarness&, uint32_t t) { ClickAt(ResumeButton(2), t + 100); }, true},
    };
    SetConfigDialogEnable(3, 0);
    const uint32_t styled[] = {30, 31, 32, 33, 34, 35, 46, 47, 48, 49, 50, 51, 53};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MakeLog(5, 8);
        for (uint32_t i : styled) SetSystemInt(Vars(), i, static_cast<int32_t>(1000 + i));
        SetSystemInt(Vars(), kSysFlags,
                     static_cast<int32_t>(kSysFlagRecord | kSysFlagTitleAllowed));
        // The page's snapshot differs, so a resume shows which store won.
        for (auto& e : h.doc->Manager().log.entries) {
            e->snapshot = Vars();
            for (uint32_t i : styled) SetSystemInt(e->snapshot, i, static_cast<int32_t>(2000 + i));
        }
        bool thrown = false;
        try {
            const SCRIPT_VALUE v = Run(0, [&](uint32_t t) { c.leave(h, t); });
            EXPECT_EQ(v.integer, -1);
        } catch (tagDOCUMENT_CODE code) {
            thrown = true;
            EXPECT_EQ(code, kDocRestore);
        }
        EXPECT_EQ(thrown, c.throws);
        // The style of the page the backlog was opened on comes back; a
        // resume then refreshes the message window: its text box, pen and
        // layer.
        const std::pair<uint32_t, int32_t> refreshed[] = {
            {46, 220}, {47, 120}, {48, 1700}, {49, 248}, {50, 220}, {51, 120}, {53, 8}};
        for (uint32_t i : styled) {
            int32_t want = static_cast<int32_t>(1000 + i);
            for (auto [index, value] : refreshed)
                if (c.throws && index == i) want = value;
            EXPECT_EQ(SystemInt(Vars(), i), want) << i;
        }
        EXPECT_NE(Vars().SystemFlags() & kSysFlagRecord, 0u);
        EXPECT_EQ(Vars().SystemFlags() & kSysFlagBacklogMode, 0u);
        EXPECT_TRUE(h.doc->Manager().collectedVoices.empty());
        EXPECT_EQ(GetConfigBackLogMode(), 100);
    }
}

TEST_F(Backlog, TheThumbStaysInItsTrackForAnyNumberOfEntries) {
    struct Case {
        int32_t maxScroll;
        int32_t height;
        int32_t topAtNewest;  // position 0: the thumb touches the track's bottom
        int32_t topAtOldest;  // position max: its top
    };
    const Case cases[] = {
        {0, 0, 889, 889},      // nothing to scroll: no thumb
        {1, 711, 178, 177},    // four entries: one pixel per step
        {100, 612, 277, 177},  // one pixel per entry
        {672, 40, 849, 177},   // the last range that fits one to one
        {673, 40, 849, 177},   // beyond: the smallest thumb, scaled travel
        {9997, 40, 849, 177},  // a full ring of 10000 entries
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.maxScroll);
        EXPECT_EQ(CBacklogScreen::ThumbHeight(c.maxScroll), c.height);
        EXPECT_EQ(CBacklogScreen::ThumbTop(c.maxScroll, 0), c.topAtNewest);
        EXPECT_EQ(CBacklogScreen::ThumbTop(c.maxScroll, c.maxScroll), c.topAtOldest);
        for (int32_t p = 0; p <= c.maxScroll; p += std::max(1, c.maxScroll / 50)) {
            const int32_t top = CBacklogScreen::ThumbTop(c.maxScroll, p);
            EXPECT_GE(top, 177);
            EXPECT_LE(top + c.height, 889);
            if (p > 0) {
                EXPECT_LE(top, CBacklogScreen::ThumbTop(c.maxScroll, p - 1));
            }
        }
    }
    // With four entries the drawn thumb moves by one pixel per step; the
    // older arrow (0x400) pages one entry back.
    MakeLog(4, 8);
    std::vector<uint32_t> atNewest, atOldest;
    Run(0, [&](uint32_t t) {
        h.At(t + 50, [&] { atNewest = h.Frame(); });
        ClickAt(Window(1532, 90), t + 100);
        h.At(t + 600, [&] { atOldest = h.Frame(); });
        ClickAt(kBack, t + 700);
    });
    EXPECT_EQ(screen->scroll, 1);
    EXPECT_EQ(screen->thumbHeight, 711);
    ASSERT_FALSE(atNewest.empty());
    ASSERT_FALSE(atOldest.empty());
    // The thumb is opaque: row 178 is thumb at the newest page, and row 177
    // only at the oldest.
    const auto thumbAt = [&](const std::vector<uint32_t>& f, int32_t y) {
        return (h.Pixel(f, 1532, y) & 0xFFFFFF) == (LogSheetColours::kThumb & 0xFFFFFF);
    };
    EXPECT_FALSE(thumbAt(atNewest, 177));
    EXPECT_TRUE(thumbAt(atNewest, 178));
    EXPECT_TRUE(thumbAt(atOldest, 177));
}

TEST_F(Backlog, PagesMoveByThreeWithinTheLog) {
    struct Case {
        const char* name;
        int entries;
        int32_t start;
        std::vector<Point> clicks;
        int32_t scroll;
    };
    const std::vector<Case> cases = {
        {"page back", 10, 0, {kPageBack}, 3},
        {"page back twice", 10, 0, {kPageBack, kPageBack}, 6},
        {"page back stops at the oldest", 10, 5, {kPageBack}, 7},
        {"page forward stops at the newest", 10, 2, {kPageForward}, 0},
        {"a start past the oldest shows the oldest", 10, 50, {}, 7},
        {"a negative start shows the newest", 10, -4, {}, 0},
        {"the track above the thumb pages back", 20, 0, {Window(1532, 186)}, 3},
        {"the track below the thumb pages forward", 20, 17, {Window(1532, 884)}, 14},
        {"fewer entries than blocks do not scroll", 2, 0, {kPageBack}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MakeLog(c.entries, 30);
        Run(c.start, [&](uint32_t t) {
            for (size_t i = 0; i < c.clicks.size(); ++i) {
                h.MouseMove(c.clicks[i].x, c.clicks[i].y, t + 100 + 400 * i);
                h.Click(c.clicks[i].x, c.clicks[i].y, t + 150 + 400 * i, 1, 10);
            }
            ClickAt(kBack, t + 200 + 400 * c.clicks.size());
        });
        EXPECT_EQ(screen->scroll, c.scroll);
    }
}

TEST_F(Backlog, VoicesReplayInOrderAndCheckedPagesOldestFirst) {
    // A page's voices, in the order it reserved them.
    MakeLog(6, 10, 2);
    Run(0, [&](uint32_t t) {
        ClickAt(VoiceButton(1), t + 100);
        ClickAt(kBack, t + 1500);
    });
    EXPECT_EQ(voice->played, (std::vector<std::string>{"V4_0.OGG", "V4_1.OGG"}));

    // Checked pages from the oldest to the newest, each scrolled into view:
    // page 4 (newest page's neighbour) is checked first, then page 1 after
    // paging back.
    voice->played.clear();
    MakeLog(6, 10, 1);
    Run(0, [&](uint32_t t) {
        ClickAt(CheckBox(1), t + 100);
        ClickAt(kPageBack, t + 400);
        ClickAt(CheckBox(1), t + 800);
        ClickAt(kPlayChecked, t + 1200);
        ClickAt(kBack, t + 4000);
    });
    EXPECT_EQ(voice->played, (std::vector<std::string>{"V1_0.OGG", "V4_0.OGG"}));
    EXPECT_EQ(screen->scroll, 0);  // the newest checked page was scrolled into view
}

TEST_F(Backlog, ResumeRestoresThePageStateAndThrowsTheRestoreCode) {
    SetConfigDialogEnable(3, 0);
    MakeLog(5, 8);
    SetConfigOneMes(1);
    LOG_ENTRY& page = *h.doc->Manager().log.entries[3];  // block 1 at the newest page
    page.table.Set(VALUE_TABLE_ENTRY{77, {SCRIPT_VALUE(1234)}});
    page.snapshot = Vars();
    page.snapshot.values.assign(3, SCRIPT_VALUE(9));
    Vars().values.assign(3, SCRIPT_VALUE(1));
    // A page that may not be resumed from only clicks.
    h.doc->Manager().log.entries[2]->resume = 0;
    int64_t code = -1;
    try {
        Run(0, [&](uint32_t t) {
            ClickAt(ResumeButton(0), t + 100);
            ClickAt(ResumeButton(1), t + 500);
        });
    } catch (tagDOCUMENT_CODE c) {
        code = c;
    }
    EXPECT_EQ(code, kDocRestore);
    const VALUE_TABLE_ENTRY* restored = h.doc->scriptState.Find(77);
    ASSERT_NE(restored, nullptr);
    ASSERT_EQ(restored->values.size(), 1u);
    EXPECT_EQ(restored->values[0].integer, 1234);
    ASSERT_EQ(Vars().values.size(), 3u);
    EXPECT_EQ(Vars().values[0].integer, 9);
    EXPECT_FALSE(GetConfigOneMes());
}

// A resume that fails on its way (here the message about a damaged system
// flag file, whose box throws the engine's error) leaves nothing of the
// resume behind: when the backlog is next left as usual, the text style of
// the page it was opened on comes back, not the message window's.
TEST_F(Backlog, AResumeThatFailsOnItsWayLeavesTheNextCloseAsUsual) {
    SetConfigDialogEnable(3, 0);
    MakeLog(5, 8);
    h.doc->saveFolder = h.dir.Path();
    h.dir.Write("FLAG000", "not a flag file");
    SetMessageBoxRoute([](uint32_t, const CStringUTF8& text) -> int {
        if (text.Str().find("FLAG000") != std::string::npos) throw CString(text);
        return plat::kIdOk;
    });
    bool failed = false;
    try {
        Run(0, [&](uint32_t t) { ClickAt(ResumeButton(2), t + 100); });
    } catch (const CString&) {
        failed = true;
    }
    SetMessageBoxRoute(nullptr);
    ASSERT_TRUE(failed) << "the resume did not meet the damaged file";
    const uint32_t styled[] = {30, 31, 46, 47, 48, 49, 50, 51, 53};
    for (uint32_t i : styled) SetSystemInt(Vars(), i, static_cast<int32_t>(1000 + i));
    Run(0, [&](uint32_t t) { ClickAt(kBack, t + 100); });
    for (uint32_t i : styled) EXPECT_EQ(SystemInt(Vars(), i), static_cast<int32_t>(1000 + i)) << i;
}

// Until the ring turns round the interpreter leaves its first entry empty:
// the blocks still show the recorded pages, the newest last, and the oldest
// page is reached by paging back (no empty block).
TEST_F(Backlog, ALogThatHasNotTurnedRoundShowsEveryRecordedPage) {
    SetConfigDialogEnable(3, 0);
    struct Case {
        bool pageBack;
        int block, page;
    };
    for (const Case c : {Case{false, 2, 4}, Case{true, 0, 0}}) {
        SCOPED_TRACE(c.page);
        MakeLog(5, 8, 1, 1);
        for (int k = 0; k < 5; ++k)
            h.doc->Manager().log.entries[static_cast<size_t>(k + 1)]->table.Set(
                VALUE_TABLE_ENTRY{77, {SCRIPT_VALUE(k)}});
        try {
            Run(0, [&](uint32_t t) {
                if (c.pageBack) ClickAt(kPageBack, t + 100);
                ClickAt(ResumeButton(c.block), t + 500);
            });
            ADD_FAILURE() << "no resume";
        } catch (tagDOCUMENT_CODE) {
        }
        const VALUE_TABLE_ENTRY* restored = h.doc->scriptState.Find(77);
        ASSERT_NE(restored, nullptr);
        EXPECT_EQ(restored->values[0].integer, c.page);
    }
}

// A spoken page starts with an opening bracket, which the line-breaking rule
// hangs one cell left of the text box: the block shows it whole, as the
// replay drew it.
TEST_F(Backlog, AnOpeningBracketHangingLeftOfTheTextIsShown) {
    CLogBuffer& log = h.doc->Manager().log;
    log.entries.clear();
    log.Append(4);
    LOG_ENTRY& e = *log.entries[0];
    e.replay = AssembleCode("utext \"「ねえ」\"\n");
    e.replay.push_back(0);
    e.replay.push_back(0);
    // The story's text font.
    for (int32_t i = 0; i < 5; ++i) h.doc->Font(i)->SetFont(36, 36);
    // Ink of a layer in the columns left of the text box, on block 2's first line.
    const auto inkLeftOfTheBox = [](ILayer* layer) {
        int ink = 0;
        for (int32_t y = 114 + 624; y < 114 + 624 + 48; ++y)
            for (int32_t x = 197 - 40; x < 197; ++x) ink += layer->GetPixelPtr(x, y)[3] != 0;
        return ink;
    };
    int drawn = 0, shown = 0;
    Run(0, [&](uint32_t t) {
        drawn = inkLeftOfTheBox(screen->FindObject(7));
        shown = inkLeftOfTheBox(screen->DrawImageLayer());
        h.KeyDown(plat::VK_ESCAPE, t + 100);
        h.KeyUp(plat::VK_ESCAPE, t + 150);
    });
    EXPECT_GT(drawn, 20) << "the bracket did not hang left of the text box";
    EXPECT_EQ(shown, drawn);
}

TEST_F(Backlog, ArrowKeysMoveThePointerBetweenControls) {
    struct Case {
        const char* name;
        Point from;
        uint8_t key;
        int32_t hovered;  // the hot spot under the pointer afterwards
    };
    const Case cases[] = {
        {"nothing hovered: home, the newest page", Window(1700, 1060), plat::VK_DOWN,
         CBacklogScreen::kText | 2},
        {"up from the top page's resume: no hot spot above", ResumeButton(0), plat::VK_UP,
         CBacklogScreen::kResume | 0},
        {"up from a resume: the check box of the page above", ResumeButton(1), plat::VK_UP,
         CBacklogScreen::kCheck | 0},
        {"down from a resume: its voice button", ResumeButton(1), plat::VK_DOWN,
         CBacklogScreen::kVoice | 1},
        {"right from the top page: the older arrow", Window(800, 150), plat::VK_RIGHT,
         CBacklogScreen::kOlder},
        {"left from the newer arrow: home", Window(1532, 977), plat::VK_LEFT,
         CBacklogScreen::kText | 2},
        {"up from play checked: page back", kPlayChecked, plat::VK_UP, CBacklogScreen::kPageBack},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MakeLog(5, 8);
        int32_t hovered = -2;
        Run(0, [&](uint32_t t) {
            h.MouseMove(c.from.x, c.from.y, t + 100);
            h.KeyDown(c.key, t + 300);
            h.KeyUp(c.key, t + 350);
            h.At(t + 700, [&] { hovered = screen->hovered; });
            h.KeyDown(plat::VK_ESCAPE, t + 800);
            h.KeyUp(plat::VK_ESCAPE, t + 850);
        });
        EXPECT_EQ(hovered, c.hovered);
    }
}

}  // namespace
