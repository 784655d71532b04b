// The task worker composes the prompt's frames in their declared part while
// the main thread changes the scene under RenderLock without drawing, and
// reads the frames as the presenter does.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <vector>

#include "core/task.h"
#include "render/dib.h"
#include "render/pronpt_anm.h"
#include "render/sprite_anime.h"
#include "render/sprite_layer.h"
#include "tests/render/device_fixtures.h"

namespace {

// Original and window sizes are both kW × kH, so the presented buffer is indexed with the same
// coordinates the mover is placed at, as the loop's checks assume.
constexpr int kW = 160, kH = 96;
// Differs from the background's 0xFF302010, so the presence and trail checks can tell mover pixels
// from uncovered ones.
constexpr uint32_t kMoverColour = 0xFF20C040u;

// Returns an owned, visible DIB-layer sprite of one colour; PaintLayer writes every pixel, then
// marks the layer modified and unlocks it.
std::unique_ptr<CSpriteLayer> SolidSprite(int x, int y, int w, int h, int priority,
                                          uint32_t colour) {
    auto sprite = std::make_unique<CSpriteLayer>(kLayerDIB);
    sprite->Create(x, y, w, h, priority);
    PaintLayer(sprite->GetLayer(), [&](int, int) { return colour; });
    sprite->SetVisibleFlag(1);
    return sprite;
}

}  // namespace

TEST(DamageThreadedTest, MainThreadChangesReachTheWorkersPartFrames) {
    ScreenSettings settings(kW, kH, kW, kH);
    DeviceScope scope;
    CDirect3DClass* d3d = scope.d3d;
    plat::SwapChain& chain = *d3d->GetSwapChain();
    CAppTask list;
    list.SetFrameTarget(d3d);

    // The background covers the whole screen, so every pixel the mover leaves has a colour other
    // than kMoverColour to return to.
    auto back = SolidSprite(0, 0, kW, kH, 1, 0xFF302010u);
    auto mover = SolidSprite(0, 5, 10, 10, 20, kMoverColour);
    constexpr int kSide = CPronptAnm::kCellSide;
    CDIB sheet;
    sheet.Create(2 * kSide, 3 * kSide);
    PaintLayer(&sheet, [](int x, int y) { return 0xFF000000u | (x * 2) << 16 | (y & 0xFF); });
    auto prompt = SolidSprite(kW - kSide, kH - kSide, kSide, kSide, 10, 0);
    CPronptAnm cells(&sheet, prompt.get(), prompt->GetLayer(), 0, 0, kSide, 0, 3);
    SPRITE_ANIME_STEP step;
    SpriteAnimeStep_Init(step, 1000000);
    step.flags = kStepUser;
    step.userAnime = &cells;
    prompt->PushAnimeStep(step);
    CSpriteAnime anime(&list, nullptr, nullptr);
    anime.interval = 1;
    anime.AddSprite(prompt.get());
    d3d->RenderFrame();
    anime.Start(0, 0, 0);

    CAppTaskWorker worker(list);
    worker.Start();
    std::vector<uint32_t> shown;
    uint64_t shownSerial = 0;
    for (int i = 1; i <= 30; ++i) {
        // x stays in 0 .. kW - kSide - 11, so the 10-wide mover always ends left of the prompt's
        // column; for i = 1, x = 13.
        const int x = (i * 13) % (kW - kSide - 10);
        {
            // Only the position changes under the lock and nothing is drawn here, so the new place
            // can reach the screen only through a frame the worker composes.
            CLockGuard render(RenderLock);
            mover->SetPosition(x, 5);
        }
        // A frame presented after the change was composed after it.
        const uint64_t changedAt = chain.CurrentInfo().serial;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (chain.CurrentInfo().serial <= changedAt) {
            ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "no frame after the change";
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        ASSERT_TRUE(chain.UseNewest(shownSerial, [&](const uint32_t* px, int w, int h,
                                                     const plat::FrameInfo& info) {
            // The first frame read has nothing to compare with; each later one must equal the
            // previously read frame everywhere outside info.changed, a half-open rectangle.
            if (!shown.empty()) {
                int bad = 0;
                for (int y = 0; y < h; ++y)
                    for (int xx = 0; xx < w && bad < 3; ++xx) {
                        const bool inside = xx >= info.changed.left && xx < info.changed.right &&
                                            y >= info.changed.top && y < info.changed.bottom;
                        if (!inside && px[y * w + xx] != shown[y * w + xx])
                            ++bad, ADD_FAILURE() << "changed outside what the frame says";
                    }
            }
            shown.assign(px, px + static_cast<size_t>(w) * h);
            shownSerial = info.serial;
        }));
        // (x + 5, 10) lies inside the mover, which covers columns x .. x + 9 and rows 5 .. 14.
        EXPECT_EQ(shown[10 * kW + x + 5], kMoverColour) << "the move at " << i << " is not shown";
        // The guard keeps the probe x - 2 at column 10 or beyond, right of the columns 0 .. 9 the
        // mover started on.
        if (x >= 12) {
            EXPECT_NE(shown[10 * kW + x - 2], kMoverColour) << "a trail at " << i;
        }
    }
    // The worker is stopped before the animation and the task list it runs are stopped and
    // cleared.
    worker.Stop();
    anime.Stop();
    list.Clear();
}
