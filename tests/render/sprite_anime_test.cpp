/*
 * Tests CSpriteAnime as it plays the step queues of its sprites, both in the background and
 * through a waited Start. In the background, each CAppTask::Run on a ManualClock moved by hand
 * ticks the animation once 16 ms have passed; in a waited Start(1, ...), a ScopedPump callback
 * ticks it until it ends. Steps are pushed onto sprites before AddSprite and Start, and each tick
 * advances fades, moves and visibility. Delays, loops, markers, the speed setting and hidden
 * sprites change how many frames are played. Each way of ending (Stop, the destructor, skip input,
 * a cut wait, a thrown document code, quitting) must leave every step at its end state and the
 * queue empty.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <numeric>
#include <optional>

#include "render/sprite_anime.h"
#include "sprite_fixtures.h"

namespace {

// Holds what a step can change on a sprite; the defaulted equality lets a whole tick sequence be
// compared as one vector.
struct Obs {
    int32_t alpha, x, y, visible;
    bool operator==(const Obs&) const = default;
};

// Lets gtest print an Obs readably in failure messages.
void PrintTo(const Obs& o, std::ostream* os) {
    *os << "{a " << o.alpha << ", " << o.x << "," << o.y << ", v " << o.visible << "}";
}

Obs Observe(CSprite& s) {
    return Obs{s.GetAlpha(), s.GetPosition().x, s.GetPosition().y, s.IsVisible()};
}

// A background animation ticked by the task list on a clock moved by hand,
// one tick per 16 ms.
struct Background {
    // The clock starts at 1000. Each Tick moves it 16 ms and runs the list once, which is exactly
    // enough to make the animation due again.
    ManualClock clock{1000};
    CAppTask list;
    std::unique_ptr<CSpriteAnime> anime;
    // The document and input may both be null; the animation registers on this background's own
    // task list.
    Background(IWaitDocument* doc = nullptr, IWaitInput* in = nullptr)
        : anime(std::make_unique<CSpriteAnime>(&list, doc, in)) {}
    void Tick() {
        clock.Advance(16);
        list.Run();
    }
};

// Joins the entries with single spaces and clears the log, so each call returns only what was
// logged since the previous call.
std::string Joined(std::vector<std::string>& log) {
    std::string s;
    for (auto& e : log) s += (s.empty() ? "" : " ") + e;
    log.clear();
    return s;
}

}  // namespace

// Start does not tick on its own; the first Run finds the new task due at once. The fade from 0 to
// 255 over 4 frames gives 63 after frame 1. A pass 15 ms later leaves it at 63, and the next
// millisecond makes it due again, giving 127.
TEST(SpriteAnimeTest, TicksFollowTheInjectedClock) {
    TestSprite s;
    Background bg;
    s.PushAnimeStep(FadeStep(4, 0, 255));
    bg.anime->AddSprite(&s);
    EXPECT_EQ(bg.anime->Start(0, 0, 0), 0);
    EXPECT_TRUE(bg.list.Contains(bg.anime.get()));
    bg.list.Run();  // the first pass finds the new task due
    EXPECT_EQ(s.GetAlpha(), 63);
    bg.clock.Advance(15);  // not yet 15 ms past the last tick
    bg.list.Run();
    EXPECT_EQ(s.GetAlpha(), 63);
    bg.clock.Advance(1);
    bg.list.Run();
    EXPECT_EQ(s.GetAlpha(), 127);
}

// Builds each step with SpriteAnimeStep_Init for n frames and then sets its flags.
TEST(SpriteAnimeTest, StepTablesTickByTick) {
    auto step = [](uint32_t flags, int32_t n) {
        SPRITE_ANIME_STEP s;
        SpriteAnimeStep_Init(s, n);
        s.flags = flags;
        return s;
    };
    SPRITE_ANIME_STEP fade4 = FadeStep(4, 0, 255);
    // Moving to (10, -10) in 3 frames gives 3, 6 and then exactly 10, and -3 and -6 on y, since
    // the fractions are cut toward zero.
    SPRITE_ANIME_STEP move = step(kStepMove, 3);
    move.moveEndX = 10;
    move.moveEndY = -10;
    SPRITE_ANIME_STEP delayed = FadeStep(4, 0, 100);
    delayed.flags |= kStepDelay;
    // A delay of 2 holds the alpha at 0 for two ticks. The next tick applies two frames of the
    // 4-frame fade to 100, giving 50, and then 75 and 100.
    delayed.delay = 2;
    SPRITE_ANIME_STEP zero = FadeStep(1, 0, 255);
    // frames is forced to 0 after Init; the step still plays one frame and lands on 255.
    zero.frames = 0;
    // Fading from 255 to 0 in 2 frames gives 128 after the first, since 255 - 255 / 2 is cut to
    // 128; at the end the sprite is also hidden.
    SPRITE_ANIME_STEP hideAtEnd = FadeStep(2, 255, 0);
    hideAtEnd.flags |= kStepVisible;
    // The sprite was hidden before Start; the step shows it as it starts, and the alpha stays at
    // 255.
    SPRITE_ANIME_STEP showAtStart = step(kStepVisible, 2);
    showAtStart.visibleAtEnd = 1;

    struct Case {
        const char* name;
        SPRITE_ANIME_STEP step;
        int32_t visible;  // before the start
        Obs atStart;
        std::vector<Obs> ticks;  // until the step has ended
    };
    const std::vector<Case> cases = {
        {"fade 0 to 255 in 4",
         fade4,
         1,
         {0, 0, 0, 1},
         {{63, 0, 0, 1}, {127, 0, 0, 1}, {191, 0, 0, 1}, {255, 0, 0, 1}}},
        {"move truncates toward zero",
         move,
         1,
         {255, 0, 0, 1},
         {{255, 3, -3, 1}, {255, 6, -6, 1}, {255, 10, -10, 1}}},
        // The tick on which the delay runs out applies two frames.
        {"delay of two",
         delayed,
         1,
         {0, 0, 0, 1},
         {{0, 0, 0, 1}, {0, 0, 0, 1}, {50, 0, 0, 1}, {75, 0, 0, 1}, {100, 0, 0, 1}}},
        {"n = 0 plays one frame", zero, 1, {0, 0, 0, 1}, {{255, 0, 0, 1}}},
        {"hidden at the end", hideAtEnd, 1, {255, 0, 0, 1}, {{128, 0, 0, 1}, {0, 0, 0, 0}}},
        {"shown at the start", showAtStart, 0, {255, 0, 0, 1}, {{255, 0, 0, 1}, {255, 0, 0, 1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestSprite s;
        Background bg;
        s.SetVisibleFlag(c.visible);
        s.PushAnimeStep(c.step);
        bg.anime->AddSprite(&s);
        bg.anime->Start(0, 0, 0);
        EXPECT_EQ(Observe(s), c.atStart);
        std::vector<Obs> seen;
        // Stops after 20 ticks, so a step that never ends fails the comparison instead of hanging
        // the test.
        for (int t = 0; t < 20 && s.IsAnimating(); ++t) {
            bg.Tick();
            seen.push_back(Observe(s));
        }
        EXPECT_EQ(seen, c.ticks);
        // The queue is empty and the animation still runs; only the next tick, finding nothing
        // animating, stops it.
        EXPECT_EQ(s.GetStepCount(), 0);
        EXPECT_TRUE(bg.anime->IsRunning());
        bg.Tick();  // nothing animates any more: the animation ends
        EXPECT_FALSE(bg.anime->IsRunning());
    }
}

// Each Start(1, 0x72, 15) waits, and the pump ticks once per pass and records the alpha; the last
// entry is the tick that finds nothing animating. A 5-frame fade to 100 gives steps of 20. Speed 1
// halves 5 frames to 2 and a delay of 4 to 2; speed 2 plays one frame with no delay. When the
// document forbids skipping, the delay holds 0 for four ticks, and then two frames at once give
// 40.
TEST(SpriteAnimeTest, SpeedSettingShortensWaitedSteps) {
    struct Case {
        const char* name;
        int32_t speed;
        bool forbidden;
        int32_t delay;
        std::vector<int32_t> alphas;  // per tick; the last finds nothing animating
    };
    const std::vector<Case> cases = {
        {"normal", 0, false, 0, {20, 40, 60, 80, 100, 100}},
        {"speed 1 halves n", 1, false, 0, {50, 100, 100}},
        {"speed 1 halves the delay", 1, false, 4, {0, 0, 100, 100, 100}},
        {"speed 2 is one frame, no delay", 2, false, 4, {100, 100}},
        {"a script that forbids skipping keeps n", 2, true, 4, {0, 0, 0, 0, 40, 60, 80, 100, 100}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ConfigWithSpeed config(c.speed);
        FakeDocument doc;
        doc.forbidden = c.forbidden;
        TestSprite s;
        CAppTask list;
        CSpriteAnime anime(&list, &doc, nullptr);
        SPRITE_ANIME_STEP step = FadeStep(5, 0, 100);
        if (c.delay > 0) {
            step.flags |= kStepDelay;
            step.delay = c.delay;
        }
        s.PushAnimeStep(step);
        anime.AddSprite(&s);
        std::vector<int32_t> alphas;
        ScopedPump pump([&] {
            anime.Tick();
            alphas.push_back(s.GetAlpha());
            return true;
        });
        EXPECT_EQ(anime.Start(1, 0x72, 15), 0);
        EXPECT_EQ(alphas, c.alphas);
        // A waited Start leaves its task off the list once it returns.
        EXPECT_FALSE(list.Contains(&anime));
    }
}

// At speed 2 a background fade still plays all 4 frames: one tick gives 200 / 4 = 50.
TEST(SpriteAnimeTest, BackgroundStepsAreNotShortened) {
    ConfigWithSpeed config(2);
    TestSprite s;
    Background bg;
    s.PushAnimeStep(FadeStep(4, 0, 200));
    bg.anime->AddSprite(&s);
    bg.anime->Start(0, 0, 0);
    bg.Tick();
    EXPECT_EQ(s.GetAlpha(), 50);
}

// Each case is checked through the log entries the recording steps write on each tick. With a loop
// count of 2, a's step plays three times before b's. With kRunMarkerEmpties, the marker empties
// the queue, so b never logs anything. Loops that only reach loops, and a count of 0, end instead
// of jumping.
TEST(SpriteAnimeTest, LoopsMarkersAndTheirTargets) {
    std::vector<std::string> log;
    RecordingAnime a("a", log), b("b", log);
    struct Case {
        const char* name;
        std::vector<SPRITE_ANIME_STEP> queue;
        uint32_t runMode;
        std::vector<std::string> ticks;  // the log of each tick, after "a.B" at the start
    };
    const std::vector<Case> cases = {
        {"count 2 jumps back twice",
         {UserStep(2, &a), LoopStep(2, 0), UserStep(1, &b)},
         0,
         {"a.U1/2", "a.E a.B a.U1/2", "a.E a.B a.U1/2", "a.E b.B b.U1/1", "b.E"}},
        {"a marker is passed in play",
         {UserStep(1, &a), MarkerStep(), UserStep(1, &b)},
         0,
         {"a.E b.B b.U1/1", "b.E"}},
        {"a marker empties the queue in that run mode",
         {UserStep(1, &a), MarkerStep(), UserStep(1, &b)},
         kRunMarkerEmpties,
         {"a.E"}},
        // Loops that only reach loops would jump forever: each is passed
        // once every step has been jumped to.
        {"a loop that targets itself ends", {UserStep(1, &a), LoopStep(-1, 1)}, 0, {"a.E"}},
        {"two loops that target each other end",
         {UserStep(1, &a), LoopStep(-1, 2), LoopStep(-1, 1), UserStep(1, &b)},
         0,
         {"a.E b.B b.U1/1", "b.E"}},
        {"a count of 0 never jumps", {UserStep(1, &a), LoopStep(0, 0)}, 0, {"a.E"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestSprite s;
        Background bg;
        for (const auto& st : c.queue) s.PushAnimeStep(st);
        bg.anime->AddSprite(&s);
        bg.anime->Start(0, 0, 0);
        // The run mode is set after Start; every case then expects it to be back at 0 once the
        // queue has emptied.
        s.SetRunMode(c.runMode);
        EXPECT_EQ(Joined(log), "a.B");
        std::vector<std::string> seen;
        for (int t = 0; t < 20 && s.IsAnimating(); ++t) {
            bg.Tick();
            seen.push_back(Joined(log));
        }
        EXPECT_EQ(seen, c.ticks);
        EXPECT_EQ(s.GetStepCount(), 0);
        EXPECT_EQ(s.GetRunMode(), 0u);
        bg.Tick();
        EXPECT_FALSE(bg.anime->IsRunning());
    }
}

// The loop never ends by itself, so after 200 ticks all 3 steps are still queued. Stop then ends
// a's step, passes the loop, and plays b's step from its start to its end at once. A tick after
// Stop logs nothing.
TEST(SpriteAnimeTest, EndlessLoopsRunUntilStoppedAndTheFlushPassesThem) {
    std::vector<std::string> log;
    RecordingAnime a("a", log), b("b", log);
    // -1 as the target restarts the queue from its first step.
    for (int32_t target : {0, -1}) {
        SCOPED_TRACE(target);
        TestSprite s;
        Background bg;
        s.PushAnimeStep(UserStep(2, &a));
        s.PushAnimeStep(LoopStep(-1, target));
        s.PushAnimeStep(UserStep(3, &b));
        bg.anime->AddSprite(&s);
        bg.anime->Start(0, 0, 0);
        for (int t = 0; t < 200; ++t) bg.Tick();
        EXPECT_TRUE(bg.anime->IsRunning());
        EXPECT_EQ(s.GetStepCount(), 3);
        log.clear();
        bg.anime->Stop();
        EXPECT_EQ(Joined(log), "a.E b.B b.E");
        EXPECT_FALSE(s.IsAnimating());
        EXPECT_EQ(s.GetStepCount(), 0);
        bg.Tick();
        EXPECT_EQ(Joined(log), "");
    }
}

// The duplicate AddSprite is ignored. The hidden sprite stays at alpha 0 while the shown one
// finishes, and the animation stops once only hidden sprites remain; resetting the pointer runs
// the destructor, which takes the hidden step to 100.
TEST(SpriteAnimeTest, HiddenSpritesDoNotAdvance) {
    TestSprite shown, hidden;
    Background bg;
    hidden.SetVisibleFlag(0);
    shown.PushAnimeStep(FadeStep(2, 0, 100));
    hidden.PushAnimeStep(FadeStep(2, 0, 100));
    bg.anime->AddSprite(&shown);
    bg.anime->AddSprite(&hidden);
    bg.anime->AddSprite(&shown);  // listed once
    EXPECT_EQ(bg.anime->GetSprites().size(), 2u);
    bg.anime->Start(0, 0, 0);
    for (int t = 0; t < 3; ++t) bg.Tick();
    EXPECT_EQ(shown.GetAlpha(), 100);
    EXPECT_EQ(hidden.GetAlpha(), 0);
    EXPECT_TRUE(hidden.IsAnimating());
    EXPECT_FALSE(bg.anime->IsRunning());  // only hidden sprites were left
    bg.anime.reset();                     // the destructor flushes
    EXPECT_EQ(hidden.GetAlpha(), 100);
    EXPECT_FALSE(hidden.IsAnimating());
}

// A waited Start with only hidden sprites returns after a single pump pass, and the step is still
// taken to its end value, 200.
TEST(SpriteAnimeTest, WaitingOnHiddenSpritesEndsAfterOneTick) {
    TestSprite s;
    CAppTask list;
    CSpriteAnime anime(&list, nullptr, nullptr);
    s.SetVisibleFlag(0);
    s.PushAnimeStep(FadeStep(10, 0, 200));
    anime.AddSprite(&s);
    int ticks = 0;
    ScopedPump pump([&] {
        anime.Tick();
        ++ticks;
        return true;
    });
    EXPECT_EQ(anime.Start(1, 0x72, 15), 0);
    EXPECT_EQ(ticks, 1);
    EXPECT_EQ(s.GetAlpha(), 200);
    EXPECT_EQ(s.GetStepCount(), 0);
}

// Every way an animation can end leaves each step at its end state, the
// endless loop passed, and (where Start waited) the task off the list.
TEST(SpriteAnimeTest, EveryWayOfEndingFlushesToTheEndState) {
    enum Way { kStop, kDestroy, kSkipInTick, kSkipWhileWaiting, kRequestCut, kDocumentCode, kQuit };
    struct Case {
        const char* name;
        Way way;
        int32_t result;
    };
    const std::vector<Case> cases = {
        {"Stop", kStop, 0},
        {"destructor", kDestroy, 0},
        {"skip input seen by a tick", kSkipInTick, 1},
        // A waited Start leaves its own answer as the result: 1 only when a
        // request cut the wait; a skip ends the wait as the last frame does.
        {"skip input seen by a tick while Start waits", kSkipWhileWaiting, 0},
        {"system request cuts the wait", kRequestCut, 1},
        {"document code while waiting", kDocumentCode, 0},
        {"the application quits while waiting", kQuit, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeDocument doc;
        FakeInput input;
        TestSprite s;
        Background bg(&doc, &input);
        // A fade to 200 in 10 frames that also moves to x 40 and hides at the end, followed by an
        // endless loop back to it, so only an ending can stop it.
        SPRITE_ANIME_STEP step = FadeStep(10, 0, 200);
        step.flags |= kStepMove | kStepVisible;
        step.moveEndX = 40;
        step.visibleAtEnd = 0;
        s.PushAnimeStep(step);
        s.PushAnimeStep(LoopStep(-1, 0));
        bg.anime->AddSprite(&s);
        CSpriteAnime* anime = bg.anime.get();
        int passes = 0;
        // The first two passes only tick. From the third on, the chosen way acts: it sets skip
        // input, throws 3, sets the document's word to 0x4, or returns false to quit.
        ScopedPump pump([&] {
            anime->Tick();
            if (++passes < 3) return true;
            if (c.way == kSkipWhileWaiting) input.left = true;
            if (c.way == kDocumentCode) throw 3;
            if (c.way == kRequestCut) doc.word = 0x4;
            return c.way != kQuit;
        });
        switch (c.way) {
            case kStop:
            case kDestroy:
            case kSkipInTick:
                anime->Start(0, 0x72, 15);
                bg.Tick();
                bg.Tick();
                // Two background ticks of the 10-frame move to 40 give 40 * 2 / 10 = 8.
                EXPECT_EQ(s.GetPosition().x, 8);
                if (c.way == kStop) anime->Stop();
                if (c.way == kDestroy) bg.anime.reset();
                if (c.way == kSkipInTick) {
                    input.left = true;
                    bg.Tick();
                    EXPECT_FALSE(anime->IsRunning());
                    EXPECT_EQ(anime->GetResult(), c.result);
                }
                break;
            case kSkipWhileWaiting:
                EXPECT_EQ(anime->Start(1, 0x72, 15), 0);
                EXPECT_EQ(anime->GetResult(), c.result);
                break;
            case kRequestCut:
                // With the word the pump sets, this waited Start returns 1, and GetResult gives 1
                // as well.
                EXPECT_EQ(anime->Start(1, 0x73, 0x4), 1);
                EXPECT_EQ(anime->GetResult(), c.result);
                break;
            case kDocumentCode:
                EXPECT_THROW(anime->Start(1, 0x72, 15), int);
                break;
            case kQuit:
                EXPECT_EQ(anime->Start(1, 0x72, 15), 0);
                break;
        }
        EXPECT_EQ(s.GetPosition().x, 40);
        EXPECT_EQ(s.GetAlpha(), 200);
        EXPECT_EQ(s.IsVisible(), 0);
        EXPECT_FALSE(s.IsAnimating());
        EXPECT_EQ(s.GetStepCount(), 0);
        // Only for ways other than Stop and a skip seen by a background tick is the task checked
        // to be off the list.
        if (c.way != kStop && c.way != kSkipInTick) {
            EXPECT_FALSE(bg.list.Contains(anime));
        }
    }
}

// A click or Return on a screen opened over an animation (the settings over a
// waited animation of the game) works that screen: the animation below goes
// on. Without a screen over it, or for the screen's own animation, the same
// input skips it.
TEST(SpriteAnimeTest, InputOnAScreenOpenedOverTheAnimationDoesNotSkipIt) {
    struct Case {
        const char* name;
        bool screenOverIt;    // the request runs a screen, where the input is made
        bool screenAroundIt;  // the animation is started inside a screen
        bool useReturn;       // else a click
        bool skipped;
    };
    const Case cases[] = {
        {"click on a screen opened over it", true, false, false, false},
        {"Return on a screen opened over it", true, false, true, false},
        {"click with no screen over it", false, false, false, true},
        {"click on the screen that started it", false, true, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeInput input;
        auto press = [&](bool down) {
            if (!c.useReturn) {
                input.left = down;
            } else if (down) {
                input.keys.insert(0x1C);
            } else {
                input.keys.erase(0x1C);
            }
        };
        // The third request served is the input, made while the worker
        // ticks the animation twice.
        class InputDocument : public FakeDocument {
        public:
            // The third request served runs during, so the input is made while the waited Start is
            // serving requests.
            void ServeRequests() override {
                if (++served == 3) during();
            }
            std::function<void()> during;
        } doc;
        TestSprite s;
        Background bg(&doc, &input);
        int32_t alphaAfterInput = -1;
        // The optional screen lives only for the body of this lambda. The press is held across two
        // ticks and then released, and the alpha reached at that point is recorded.
        doc.during = [&] {
            std::optional<COverScreen> over;
            if (c.screenOverIt) over.emplace();
            press(true);
            bg.anime->Tick();
            bg.anime->Tick();
            press(false);
            alphaAfterInput = s.GetAlpha();
        };
        s.PushAnimeStep(FadeStep(10, 0, 200));
        bg.anime->AddSprite(&s);
        ScopedPump pump([&] {
            bg.anime->Tick();
            return true;
        });
        // The screen around the animation stays open for the whole waited Start.
        std::optional<COverScreen> around;
        if (c.screenAroundIt) around.emplace();
        EXPECT_EQ(bg.anime->Start(1, 0x72, 15), 0);
        // A skip takes the steps to their end at once; otherwise the fade
        // is part way and ends later.
        if (c.skipped) {
            // A skip takes the fade to 200 at once. Without one, two ticks leave it part way, and
            // it reaches 200 only when the wait ends.
            EXPECT_EQ(alphaAfterInput, 200);
        } else {
            EXPECT_GT(alphaAfterInput, 0);
            EXPECT_LT(alphaAfterInput, 200);
        }
        EXPECT_EQ(s.GetAlpha(), 200);
    }
}

// With no task list, a waited Start takes the steps to their end at once and returns 0.
TEST(SpriteAnimeTest, WithoutATaskListTheStepsEndAtOnce) {
    TestSprite s;
    CSpriteAnime anime(nullptr, nullptr, nullptr);
    s.PushAnimeStep(FadeStep(4, 0, 99));
    anime.AddSprite(&s);
    EXPECT_EQ(anime.Start(1, 0x72, 15), 0);
    EXPECT_EQ(s.GetAlpha(), 99);
}

// The document is destroyed when this block ends, after the waited Start. The later
// FlushAnimeSteps must not use it, and it still takes the new fade to 20.
TEST(SpriteAnimeTest, SpritesForgetTheDocumentOfAnEndedAnimation) {
    TestSprite s;
    CAppTask list;
    {
        auto doc = std::make_unique<FakeDocument>();
        CSpriteAnime anime(&list, doc.get(), nullptr);
        s.PushAnimeStep(FadeStep(2, 0, 10));
        anime.AddSprite(&s);
        ScopedPump pump([&] {
            anime.Tick();
            return true;
        });
        anime.Start(1, 0x72, 15);
    }
    // A later flush starts steps without asking the document that is gone.
    s.PushAnimeStep(FadeStep(2, 0, 20));
    s.FlushAnimeSteps();
    EXPECT_EQ(s.GetAlpha(), 20);
}
