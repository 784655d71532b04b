#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <thread>

#include "render/sprite_anime.h"
#include "render/sprite_layer.h"
#include "sprite_fixtures.h"

namespace {

// Ends the process when a test does not finish in time: a deadlock would
// otherwise only show as a hanging test.
class Watchdog {
public:
    explicit Watchdog(std::chrono::seconds limit)
        : thread_([this, limit] {
              std::unique_lock<std::mutex> lock(mutex_);
              if (!cv_.wait_for(lock, limit, [this] { return done_; })) {
                  std::fprintf(stderr, "watchdog: the test did not finish (deadlock?)\n");
                  std::abort();
              }
          }) {}
    ~Watchdog() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            done_ = true;
        }
        cv_.notify_all();
        thread_.join();
    }

private:
    std::mutex mutex_;
    std::condition_variable cv_;
    bool done_ = false;
    std::thread thread_;
};

}  // namespace

// The worker ticks background animations, composes frames and draws while
// the main thread starts, waits for, stops and destroys others, all with the
// real RenderLock, task-list, manager and sprite locks.
TEST(SpriteAnimeThreadedTest, WorkerTicksWhileTheMainThreadStartsAndWaits) {
    Watchdog watchdog(std::chrono::seconds(240));
    // A clock that moves 4 ms at every reading, so tasks fall due at once.
    std::atomic<uint32_t> now{1000};
    plat::SetClockForTesting([&now] { return now.fetch_add(4); });

    CSpriteManager manager;
    CDIB screen;
    screen.Create(64, 32);
    FakeDevice device(manager, &screen);
    CAppTask list;
    list.SetFrameTarget(&device);

    // Background sprites that loop for ever, like the message window's prompt.
    std::vector<std::unique_ptr<CSpriteLayer>> background;
    for (int k = 0; k < 3; ++k) {
        auto s = std::make_unique<CSpriteLayer>();
        s->Create(k * 8, 0, 16, 16, k + 1);
        s->FillRect(0, 0, 16, 16, 0xFF102030u * (k + 1), 1);
        s->SetVisibleFlag(1);
        s->PushAnimeStep(FadeStep(3, 0, 255));
        SPRITE_ANIME_STEP move;
        SpriteAnimeStep_Init(move, 4);
        move.flags = kStepMove;
        move.moveStartX = k * 8;
        move.moveEndX = k * 8 + 20;
        s->PushAnimeStep(move);
        s->PushAnimeStep(LoopStep(-1, -1));
        background.push_back(std::move(s));
    }
    CSpriteAnime backgroundAnime(&list, nullptr, nullptr);
    for (auto& s : background) backgroundAnime.AddSprite(s.get());
    backgroundAnime.Start(0, 0, 0);

    CSpriteLayer fg, extra;
    fg.Create(4, 4, 8, 8, 10);
    fg.FillRect(0, 0, 8, 8, 0xFFFFFFFF, 1);
    extra.Create(0, 8, 8, 8, 5);
    extra.SetVisibleFlag(1);

    CAppTaskWorker worker(list);
    worker.Start();
    std::unique_ptr<CSpriteAnime> side;
    for (int run = 0; run < 1000; ++run) {
        // Every other run the sprite is hidden: the wait then ends after one
        // tick and flushes.
        if (run % 2 == 0) {
            fg.Show();
        } else {
            fg.Hide();
        }
        fg.PushAnimeStep(FadeStep(2, 0, 200));
        CSpriteAnime anime(&list, nullptr, nullptr);
        anime.AddSprite(&fg);
        ASSERT_EQ(anime.Start(1, 0x72, 15), 0);
        ASSERT_EQ(fg.GetAlpha(), 200);
        ASSERT_FALSE(list.Contains(&anime));

        // Background animations come and go while the worker runs.
        if (run % 10 == 0) {
            side.reset();
            extra.PushAnimeStep(FadeStep(50, 0, 255));
            extra.PushAnimeStep(LoopStep(-1, 0));
            side = std::make_unique<CSpriteAnime>(&list, nullptr, nullptr);
            side->AddSprite(&extra);
            side->Start(0, 0, 0);
        } else if (run % 10 == 5) {
            side->Stop();
            extra.SetPriority(run % 20 == 5 ? 12 : 5);
        }
    }
    side.reset();
    EXPECT_TRUE(backgroundAnime.IsRunning());
    backgroundAnime.Stop();
    worker.Stop();
    list.SetFrameTarget(nullptr);
    plat::SetClockForTesting(nullptr);
    EXPECT_GT(device.frames.load(), 0);
}
