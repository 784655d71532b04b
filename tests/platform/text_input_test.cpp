// Text entry on a real window (SDL's offscreen driver): the input method's
// edits and typed text become the composition messages only while a screen
// asked for text, and every result reaches the window in order.
#include "platform/text_input.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/input_inject.h"
#include "platform/window.h"

using namespace plat;

namespace {

// One recorded message with its parameters, in arrival order.
struct Seen {
    uint32_t message;
    WParam wParam;
    LParam lParam;
};
// Global because the window procedure is a plain function with no access to the fixture. Drain
// moves its entries into seen_.
std::vector<Seen> g_seen;

LResult RecordingProc(WindowId window, uint32_t message, WParam wParam, LParam lParam) {
    // Only characters and the three composition messages are kept, so creation, size and paint
    // messages cannot upset the exact sequences compared below.
    if (message == WM_CHAR || (message >= WM_IME_STARTCOMPOSITION && message <= WM_IME_COMPOSITION))
        g_seen.push_back(Seen{message, wParam, lParam});
    return DefWindowProc(window, message, wParam, lParam);
}

class TextEntry : public testing::Test {
protected:
    void SetUp() override {
        // The offscreen driver is tried first; if windowing cannot start with it, the dummy driver
        // must work.
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        if (!WindowingStartup()) {
            setenv("SDL_VIDEODRIVER", "dummy", 1);
            ASSERT_TRUE(WindowingStartup());
        }
        WindowClass cls;
        cls.name = "TextEntryWindow";
        cls.proc = RecordingProc;
        ASSERT_NE(RegisterWindowClass(cls), 0);
        window_ =
            CreateWindowEx(0, "TextEntryWindow", "test", WS_POPUP, 0, 0, 320, 240, 0, 0, nullptr);
        ASSERT_NE(window_, 0u);
        ShowWindow(window_, SW_SHOW);
        // Dispatches whatever showing the window queued before a test injects anything.
        Drain();
    }
    void TearDown() override {
        // Text entry is turned off before shutdown; the first test expects it to be off at start.
        StopTextEntry();
        WindowingShutdown();
    }
    void Drain() {
        Msg m;
        // The guard bounds the pass if messages keep arriving.
        for (int guard = 0; guard < 1000 && PeekMessage(m, PM_REMOVE); ++guard) DispatchMessage(m);
        for (const Seen& s : g_seen) seen_.push_back(s);
        g_seen.clear();
    }
    std::vector<uint32_t> Messages() const {
        std::vector<uint32_t> out;
        for (const Seen& s : seen_) out.push_back(s.message);
        return out;
    }
    // Pops queued results until none is left, so calling it empties the queue.
    std::vector<std::u16string> Results() {
        std::vector<std::u16string> out;
        std::u16string text;
        while (TakeImeResult(text)) out.push_back(text);
        return out;
    }

    WindowId window_ = 0;
    std::vector<Seen> seen_;
};

constexpr uint32_t kStart = WM_IME_STARTCOMPOSITION, kEnd = WM_IME_ENDCOMPOSITION,
                   kComp = WM_IME_COMPOSITION;

// Before StartTextEntry, edits give nothing, text gives only WM_CHAR, and no result is queued.
TEST_F(TextEntry, IsOffAtStartAndTypedTextIsOnlyCharacters) {
    EXPECT_FALSE(IsTextEntryOn());
    InjectTextEditing("か", 1, 0);
    InjectText("a");
    Drain();
    EXPECT_EQ(Messages(), (std::vector<uint32_t>{WM_CHAR}));
    EXPECT_TRUE(Results().empty());
}

TEST_F(TextEntry, CompositionEditsAndItsResultBecomeMessages) {
    StartTextEntry(window_, true);
    ASSERT_TRUE(IsTextEntryOn());
    InjectTextEditing("かんじ", 1, 2);
    Drain();
    EXPECT_EQ(Messages(), (std::vector<uint32_t>{kStart, kComp}));
    // The composition message flags a changed composition string and cursor.
    EXPECT_EQ(static_cast<uint32_t>(seen_[1].lParam), GCS_COMPSTR | GCS_CURSORPOS);
    ImeComposition c;
    ASSERT_TRUE(GetImeComposition(c));
    EXPECT_EQ(c.text, u"かんじ");
    // The injected start 1 and length 2 come back as cursor 1, targetStart 1 and targetLength 2.
    EXPECT_EQ(c.cursor, 1);
    EXPECT_EQ(c.targetStart, 1);
    EXPECT_EQ(c.targetLength, 2);

    // The commit: the result, its characters, then the empty edit ends it.
    seen_.clear();
    InjectText("漢字");
    InjectTextEditing("", 0, 0);
    Drain();
    // One WM_CHAR per UTF-16 unit of 漢字, two in all.
    EXPECT_EQ(Messages(), (std::vector<uint32_t>{kComp, WM_CHAR, WM_CHAR, kEnd}));
    EXPECT_EQ(static_cast<uint32_t>(seen_[0].lParam), GCS_RESULTSTR);
    EXPECT_FALSE(GetImeComposition(c));
    EXPECT_EQ(Results(), (std::vector<std::u16string>{u"漢字"}));
}

TEST_F(TextEntry, TypingWithoutAnInputMethodGivesOneFramedResultEach) {
    StartTextEntry(window_, true);
    // Several texts before the window reads any: none is lost or reordered.
    InjectText("a");
    InjectText("あ");
    Drain();
    EXPECT_EQ(Messages(),
              (std::vector<uint32_t>{kStart, kComp, kEnd, WM_CHAR, kStart, kComp, kEnd, WM_CHAR}));
    EXPECT_EQ(Results(), (std::vector<std::u16string>{u"a", u"あ"}));
}

TEST_F(TextEntry, PlainFormAndStoppingLeaveOnlyCharacters) {
    StartTextEntry(window_, false);
    InjectTextEditing("か", 1, 0);
    InjectText("a");
    Drain();
    EXPECT_EQ(Messages(), (std::vector<uint32_t>{WM_CHAR}));
    EXPECT_TRUE(Results().empty());

    // Stopping in the middle of a composition ends it and drops its results.
    seen_.clear();
    StartTextEntry(window_, true);
    InjectTextEditing("か", 1, 0);
    InjectText("b");
    Drain();
    StopTextEntry();
    Drain();
    EXPECT_FALSE(IsTextEntryOn());
    // The second kComp carries "b" as a result, and kEnd comes from stopping. The stop dropped the
    // queued result, so Results is empty.
    EXPECT_EQ(Messages(), (std::vector<uint32_t>{kStart, kComp, kComp, WM_CHAR, kEnd}));
    EXPECT_TRUE(Results().empty());
}

TEST_F(TextEntry, ALongCompositionArrivesWhole) {
    StartTextEntry(window_, true);
    std::string text;
    std::u16string units;
    // Each あ is 3 UTF-8 bytes but one UTF-16 unit: 120 bytes arrive as 40 units, and cursor 40 is
    // the end of the text.
    for (int i = 0; i < 40; ++i) {
        text += "あ";
        units += u'あ';
    }
    InjectTextEditing(text, 40, 0);
    Drain();
    ImeComposition c;
    ASSERT_TRUE(GetImeComposition(c));
    EXPECT_EQ(c.text, units);
    EXPECT_EQ(c.cursor, 40);
}

}  // namespace
