#include <gtest/gtest.h>

#include <array>

#include "core/config.h"
#include "core/effect_wait.h"
#include "core/xml.h"
#include "library_fixture.h"
#include "platform/sync.h"
#include "tests/tools/fake_settings.h"

namespace {

class FakeAnime : public IScriptAnime {
public:
    std::array<std::array<uint32_t, kEntries>, kGroups> state{};
    std::vector<std::string> calls;
    int pollsUntilFinished = 0;

    FakeAnime() {
        for (auto& g : state) g.fill(kIdle);
    }
    void LoadData(const CStringUTF8& name) override { calls.push_back("load " + name.Str()); }
    void LoadEntry(int32_t g, int32_t i) override { Note("entry", g, i); }
    void RunEntry(int32_t g, int32_t i) override {
        Note("run", g, i);
        state[g][i] = kRunning;
    }
    void RunEntryToHold(int32_t g, int32_t i) override { Note("hold", g, i); }
    void DisableEntry(int32_t g, int32_t i) override {
        Note("disable", g, i);
        state[g][i] = kIdle;
    }
    void DisableGroup(int32_t g) override { Note("group", g, 0); }
    void PlayAll() override { calls.push_back("play"); }
    void DisableAll() override { calls.push_back("off"); }
    int PollAllFinished() override { return pollsUntilFinished-- <= 0 ? 1 : 0; }
    bool HasProgram(int32_t, int32_t) override { return true; }
    uint32_t GetState(int32_t g, int32_t i) override { return state[g][i]; }
    void SetState(int32_t g, int32_t i, uint32_t s) override { state[g][i] = s; }

private:
    void Note(const char* what, int32_t g, int32_t i) {
        calls.push_back(std::string(what) + " " + std::to_string(g) + " " + std::to_string(i));
    }
};

class FakeInput : public IWaitInput {
public:
    bool escape = false;
    bool IsKeyDown(uint32_t code) override { return escape && code == 0x01; }
    bool IsLeftDown() override { return false; }
    bool IsRightDown() override { return false; }
    bool GetTouchTap() override { return false; }
    bool GetTouchHold() override { return false; }
    int32_t GetWheel() override { return 0; }
    uint32_t GetExtraInput(int) override { return 0; }
};

class AnimeDocument : public LibraryDocument {
public:
    FakeAnime anime;
    FakeInput input;
    bool withAnime = true;
    IScriptAnime* AnimeManager() override { return withAnime ? &anime : nullptr; }
    IWaitInput* ViewInput() override { return &input; }
};

// Indexes and sizes outside what the libraries hold: each call is reported
// as a script error, takes exactly its arguments and pushes exactly its result.
TEST(LibraryBounds, OutOfRangeCallsAreReportedAndKeepTheStackBalanced) {
    struct Case {
        std::string call;
        const char* message;
        size_t results;
    } cases[] = {
        {Call(13, 1, {10, 0}), "アニメーション 10-0 は存在しません", 0},
        {Call(13, 2, {-1, 3}), "アニメーション -1-3 は存在しません", 0},
        {Call(13, 5, {0, 32, 9}), "アニメーション 0-32 は存在しません", 0},
        {Call(13, 12, {2, 40}), "アニメーション 2-40 は存在しません", 0},
        {Call(13, 13, {11, 0}), "アニメーション 11-0 は存在しません", 0},
        {Call(14, 0, {-1, 0, 0, 0}), "フラグ配列の大きさが負の値です", 0},
        {Call(14, 3, {1, -2, 1}), "フラグバッファを超えて読み込もうとしています", 0},
        {Call(14, 7, {1, 3, 2}), "フラグバッファを超えて読み込もうとしています", 0},
        {Call(14, 8, {1, 0, -1}), "数が負の値です (-1)", 0},
        {Call(14, 14, {2, 9, 1}), "フラグバッファを超えて書き込みを行おうとしています", 0},
        {Call(14, 14, {-3, 1, 1}), "フラグバッファを超えて書き込みを行おうとしています", 0},
        {Call(27, 2, {3, 0, 1}), "汎用変数 3 から 4 は範囲外です", 1},
        {Call(27, 3, {-1, 0}), "汎用変数 -1 から -1 は範囲外です", 1},
        {Call(27, 4, {2, 3, 0, 9}), "汎用変数 2 から 4 は範囲外です", 0},
        {Call(22, 0, {-5}), "履歴の数が負の値です (-5)", 0},
        // Sizes a script asks for stop at their limits.
        {Call(22, 0, {10001}), "履歴は 10000 件を超えられません", 0},
        {Call(22, 0, {INT32_MAX}), "履歴は 10000 件を超えられません", 0},
        {Call(14, 0, {(1 << 20) + 1, 0, 0, 0}), "フラグ配列の大きさ (1048577, 0, 0, 0) が上限", 0},
        {Call(14, 0, {0, (1 << 20) + 1, 0, 0}), "フラグ配列の大きさ (0, 1048577, 0, 0) が上限", 0},
        {Call(14, 0, {0, 0, INT32_MAX, 0}), "フラグ配列の大きさ (0, 0, 2147483647, 0) が上限", 0},
        {Call(14, 0, {0, 0, 0, 65537}), "フラグ配列の大きさ (0, 0, 0, 65537) が上限", 0},
        {Call(24, 0, {(1 << 24) + 1}), "メッセージ数 16777217 が上限の", 0},
        {Call(22, 5, {-1}), "-1番の履歴は存在しません", 1},
        {Call(24, 0, {-9}), "メッセージ数が負の値です (-9)", 0},
        {Call(28, 0, {-5, 1}), "待ち時間が負の値です (-5)", 0},
        {Call(28, 1, {-1, 0}), "待ち時間が負の値です (-1)", 0},
        {Call(1, 8), "選択肢のチェックポイント 99 がスクリプトにありません", 0},
        {Call(1, 2), "The choice window is not available", 1},
        {Call(2, 3, {1, 5}), "The message window is not available", 1},
        {Call(2, 2, {1}), "The message window is not available", 0},
    };
    for (const Case& c : cases) {
        AnimeDocument doc;
        doc.variables.byteFlags.resize(4);
        doc.variables.values.resize(4);
        doc.variables.systemValues[54] = SCRIPT_VALUE(99);
        doc.scriptState.Set({0x00000001, {SCRIPT_VALUE(1), SCRIPT_VALUE(2)}});
        FLAG_OBJECT file;
        file.byteFlags.resize(4);
        ASSERT_TRUE(SaveFlagFile(doc.dir.File("FLAG001"), file));
        doc.RunSource("push 5000\n" + c.call + "end\n");
        ASSERT_EQ(doc.errors.size(), 1u) << c.call;
        EXPECT_NE(doc.errors[0].find(c.message), std::string::npos) << doc.errors[0];
        ASSERT_EQ(doc.Stack().size(), 1 + c.results) << c.call;
        EXPECT_EQ(doc.Stack()[0].integer, 5000) << c.call;
        EXPECT_TRUE(doc.anime.calls.empty()) << c.call;
    }
}

TEST(AnimeLibrary, DrivesTheManagerAndWaits) {
    AnimeDocument doc;
    FakeAnime& a = doc.anime;
    doc.RunSource("push \"eyes.dat\"\npush 0\nlib 13\n" + Call(13, 1, {1, 2}) +
                  Call(13, 2, {1, 2}) + Call(13, 8, {1, 2}) + Call(13, 12, {3, 4}) +
                  Call(13, 13, {9, 77}) + Call(13, 6) + Call(13, 7) + "end\n");
    EXPECT_TRUE(doc.errors.empty());
    EXPECT_EQ(a.calls, (std::vector<std::string>{"load eyes.dat", "entry 1 2", "run 1 2",
                                                 "group 9 0", "play", "off"}));
    EXPECT_EQ(a.state[1][2], IScriptAnime::kAskedToFinish);
    EXPECT_EQ(a.state[3][4], IScriptAnime::kIdle);  // already idle: no wait

    // Held Escape ends the wait for an entry early and leaves it idle.
    a.state[0][0] = IScriptAnime::kRunning;
    doc.input.escape = true;
    doc.RunSource(Call(13, 12, {0, 0}) + Call(13, 5, {0, 1, 0}) + "end\n", "b.mes");
    EXPECT_EQ(a.state[0][0], IScriptAnime::kIdle);
    EXPECT_EQ(a.state[0][1], IScriptAnime::kIdle);

    // A quit ends a wait at once and leaves the entry as it was.
    doc.input.escape = false;
    a.state[2][2] = IScriptAnime::kRunning;
    a.pollsUntilFinished = 1000000;
    doc.pumpsLeft = 3;
    doc.RunSource(Call(13, 12, {2, 2}) + "end\n", "c.mes");
    EXPECT_EQ(a.state[2][2], IScriptAnime::kRunning);

    // States 0 and 4 move for the group calls.
    AnimeDocument d2;
    d2.anime.state[4][5] = IScriptAnime::kFinishedAtHold;
    d2.anime.state[6][7] = IScriptAnime::kRunning;
    d2.anime.pollsUntilFinished = 2;
    d2.RunSource(Call(13, 11) + Call(13, 10) + "end\n");
    EXPECT_EQ(d2.anime.state[4][5], IScriptAnime::kAskedToFinish);
    EXPECT_EQ(d2.anime.state[6][7], IScriptAnime::kAskedToFinish);
    EXPECT_LT(d2.anime.pollsUntilFinished, 0);

    AnimeDocument none;
    none.withAnime = false;
    none.RunSource(Call(13, 5, {0, 0, 0}) + "end\n");
    EXPECT_EQ(none.ErrorsWith("The animation manager is not available"), 1u);
    EXPECT_TRUE(none.Stack().empty());
}

class ViewDocument : public LibraryDocument {
public:
    std::vector<uint32_t> asked;
    uint32_t extra = 9;
    int decideFor = 1000000;  // answers to decide before it is released
    int32_t TestInputCode(uint32_t code) override {
        asked.push_back(code);
        return code == 0x100 && decideFor-- > 0 ? 1 : 0;
    }
    void SetExtraInputs(uint32_t v) override { extra = v; }
};

TEST(UiLibrary, InputQueriesExtraInputsAndShortWaits) {
    ViewDocument doc;
    doc.decideFor = 5;  // held through the queries below, then let go
    doc.RunSource(Call(26, 1, {0x100}) + Call(26, 1, {0x103}) + Call(26, 5, {3}) +
                  Call(26, 4, {7}) + Call(26, 0, {500}) + Call(28, 0, {1, 0}) + Call(26, 9) +
                  "end\n");
    EXPECT_TRUE(doc.errors.empty());
    ASSERT_EQ(doc.Stack().size(), 3u);
    EXPECT_EQ(doc.Stack()[0].integer, 1);
    EXPECT_EQ(doc.Stack()[1].integer, 0);
    EXPECT_EQ(doc.Stack()[2].integer, 0);
    EXPECT_EQ(doc.extra, 1u);
    // Decide held: a timed wait ends at once and follows the press until it
    // is let go.
    EXPECT_LT(doc.decideFor, 0);
    EXPECT_EQ(doc.asked.back(), 0x100u);

    // A wait for a click ends on decide and then waits for its release.
    ViewDocument click;
    click.decideFor = 4;
    click.RunSource(Call(26, 0, {0}) + "end\n");
    EXPECT_LT(click.decideFor, 0);
    EXPECT_EQ(click.asked.back(), 0x100u);
    EXPECT_TRUE(click.Stack().empty());
}

// A player's presses over the pump's passes, read as the view object reads
// them: a button is down from the pass that takes its press to the pass
// before the one that takes its release, and the pass that takes the press
// also reads it as down (a press and release in one pass) until the press
// is forgotten. The clock moves 10 ms a pass. Each call of library 26's
// sub-command 2 notes the pass it was made in.
class PassDocument : public LibraryDocument, public IMessagePump, public IWaitInput {
public:
    struct Press {
        int down, up;  // passes that take the press and the release
        uint32_t code;
    };
    std::vector<Press> presses;
    std::vector<int> marks;
    int pass = 0;

    PassDocument() {
        plat::SetClockForTesting([this] { return static_cast<uint32_t>(1000 + 10 * pass); });
        SetMessagePump(this);
    }
    ~PassDocument() override {
        SetMessagePump(nullptr);
        plat::SetClockForTesting(nullptr);
    }
    bool PumpOnce() override {
        ++pass;
        forgotten_ = false;
        return pass < 10000;
    }
    bool PumpMessages() override { return PumpOnce(); }
    void ForgetPresses() override { forgotten_ = true; }
    IWaitInput* ViewInput() override { return this; }
    void DrawMenuBar() override { marks.push_back(pass); }
    int32_t TestInputCode(uint32_t code) override { return Down(code) ? 1 : 0; }

    bool IsKeyDown(uint32_t scan) override {
        return (scan == 0x1C && Down(kEnter)) || (scan == 0x1D && Down(0x103));
    }
    bool IsLeftDown() override { return Down(kLeft); }
    bool IsRightDown() override { return false; }
    bool GetTouchTap() override { return false; }
    bool GetTouchHold() override { return false; }
    int32_t GetWheel() override { return 0; }
    uint32_t GetExtraInput(int) override { return 0; }

    // Decide is the left button or Enter; 0x103 is Ctrl.
    static constexpr uint32_t kLeft = 1, kEnter = 2;

private:
    bool Down(uint32_t code) {
        for (const Press& p : presses) {
            const bool matches =
                p.code == code || (code == 0x100 && (p.code == kLeft || p.code == kEnter));
            if (!matches) continue;
            if (pass >= p.down && pass < p.up) return true;
            if (pass == p.down && !forgotten_) return true;
        }
        return false;
    }
    bool forgotten_ = false;
};

// Two waits for a click, the second starting at once after the first, as a
// page and the next one: one press ends the first only, however long it is
// held and whether its release comes in its own pass or later, and the wait
// returns with the release (taking no pass after it); the second ends at the
// next press. Ctrl held goes through both.
TEST(UiLibrary, OnePressEndsOneClickWait) {
    using P = PassDocument;
    const struct {
        const char* what;
        int32_t firstMs, secondMs;
        std::vector<P::Press> presses;
        int firstEnd, secondEnd;  // the passes after which the waits return
    } cases[] = {
        {"click held over passes", 2000, 2000, {{3, 9, P::kLeft}, {20, 24, P::kLeft}}, 9, 24},
        {"click in one pass", 2000, 2000, {{3, 3, P::kLeft}, {20, 20, P::kLeft}}, 3, 20},
        {"Enter held", 2000, 2000, {{3, 9, P::kEnter}, {20, 24, P::kEnter}}, 9, 24},
        {"untimed, then timed", 0, 2000, {{3, 9, P::kLeft}, {20, 24, P::kLeft}}, 9, 24},
        {"timed, then untimed", 2000, 0, {{3, 9, P::kLeft}, {20, 24, P::kLeft}}, 9, 24},
        {"held before the wait", 2000, 2000, {{0, 6, P::kLeft}, {20, 24, P::kLeft}}, 6, 24},
        {"held, then Ctrl", 2000, 2000, {{3, 1000, P::kLeft}, {6, 1000, 0x103}}, 6, 6},
        {"no press: the time", 100, 200, {}, 10, 30},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        PassDocument doc;
        doc.presses = c.presses;
        doc.RunSource(Call(26, 0, {c.firstMs}) + Call(26, 2) + Call(26, 0, {c.secondMs}) +
                      Call(26, 2) + "end\n");
        EXPECT_TRUE(doc.errors.empty());
        EXPECT_EQ(doc.marks, (std::vector<int>{c.firstEnd, c.secondEnd}));
    }
}

// Library 21: enter a script (and come back), keep one resident, or move
// to another script for good; the first two empty the value stack.
TEST(ScriptLibrary, EntersKeepsAndStartsScripts) {
    LibraryDocument doc;
    doc.variables.values.resize(4);
    doc.AddScript("sub.mes", "push 1\nstore val 0\nend\n");
    doc.AddScript("res.mes", "push 3\nstore val 2\nend\n");
    doc.AddScript("other.mes", "push 2\nstore val 1\nend\n");
    doc.RunSource(R"(
            push 5
            push "sub.mes"
            push 1
            lib 21
            push 6
            push "res.mes"
            push 2
            lib 21
            store val 3         ; the 6 the resident call left on the stack
            push 7
            push "other.mes"
            push 0
            lib 21
            push 9
            store val 0         ; not reached: the start script is gone
            end
    )");
    EXPECT_TRUE(doc.errors.empty()) << doc.errors[0];
    EXPECT_EQ(doc.variables.values[0].integer, 1);
    EXPECT_EQ(doc.variables.values[1].integer, 2);
    EXPECT_EQ(doc.variables.values[2].integer, 3);
    EXPECT_EQ(doc.variables.values[3].integer, 6);
    EXPECT_TRUE(doc.Stack().empty());
    ASSERT_EQ(doc.residentScripts.size(), 1u);
    EXPECT_TRUE(doc.residentScripts[0]->IsKept());
}

// Library 25: reads take the default's type; writes create the path.
TEST(XmlLibrary, ReadsWithTheDefaultsTypeAndWritesCreatePaths) {
    FakeSettings host{"", "config.xml"};
    LibraryDocument doc;
    doc.RunSource(R"(
            push 12
            push "/Config/Test/Number"
            push 1
            lib 25
            push "name"
            push "/Config/Test/Name"
            push 1
            lib 25
            push 0
            push "/Config/Test/Number"
            push 0
            lib 25
            push "x"
            push "/Config/Test/Name"
            push 0
            lib 25
            push 5
            push "/Config/Test/Missing"
            push 0
            lib 25
            push "d"
            push "/Config/Test/Gone"
            push 0
            lib 25
            push 9
            lib 25
            end
    )");
    EXPECT_TRUE(doc.errors.empty());
    ASSERT_EQ(doc.Stack().size(), 4u);
    EXPECT_EQ(doc.Stack()[0].integer, 12);
    EXPECT_EQ(doc.Stack()[1].text.Str(), "name");
    EXPECT_EQ(doc.Stack()[2].integer, 5);
    EXPECT_EQ(doc.Stack()[3].type, kValueText);
    EXPECT_EQ(doc.Stack()[3].text.Str(), "d");
    EXPECT_EQ(host.config.GetString("/Config/Test/Number", "").Str(), "12");
}

class FakeWindow : public IScriptMessageWindow {
public:
    std::vector<std::string> calls;
    void ApplyWindowColor() override { calls.push_back("color"); }
    void RefreshWindow() override { calls.push_back("refresh"); }
    void Show() override { calls.push_back("show"); }
    void Hide() override { calls.push_back("hide"); }
    SCRIPT_VALUE RunModal(int32_t mode, int32_t id) override {
        calls.push_back("run " + std::to_string(mode) + " " + std::to_string(id));
        return SCRIPT_VALUE(mode + id);
    }
    void ClearText() override { calls.push_back("clear"); }
    void HideNow() override { calls.push_back("hide now"); }
};

class ScreenDocument : public LibraryDocument {
public:
    FakeWindow window;
    IScriptMessageWindow* MessageWindow() override { return &window; }
    bool RunChoiceScreen(SCRIPT_VALUE& result) override {
        result = SCRIPT_VALUE(3);
        return true;
    }
};

TEST(ScreenLibraries, MessageWindowAndChoiceWindowCalls) {
    ScreenDocument doc;
    doc.RunSource(Call(2, 0) + Call(2, 1) + Call(2, 2, {1}) + Call(2, 2, {2}) +
                  Call(2, 3, {1, 20}) + Call(2, 4) + Call(1, 2) + Call(1, 6, {8}) + "end\n");
    EXPECT_TRUE(doc.errors.empty());
    EXPECT_EQ(doc.window.calls,
              (std::vector<std::string>{"color", "refresh", "show", "hide", "run 1 20"}));
    ASSERT_EQ(doc.Stack().size(), 2u);
    EXPECT_EQ(doc.Stack()[0].integer, 21);
    EXPECT_EQ(doc.Stack()[1].integer, 3);
}

}  // namespace
