// One frame of the story screen while a page is revealed, through the
// engine's draw pass at 1920 × 1080 on one core: the background and two
// characters, the message window as the window builds it (its frame part,
// the text part the page is revealed into, the click-wait prompt, the
// thirteen buttons and the lock button), and the step of the reveal that
// comes with the frame: one 40 × 52 character cell copied from the text
// layer into the text part. Goal: under 6 ms. Reference: one plain copy of
// the frame.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "frame_scene.h"
#include "render/dib.h"
#include "render/direct3d.h"
#include "render/sprite_layer.h"
#include "render/texture_layer.h"

namespace {

using frame_scene::kW;
using frame_scene::Paint;
constexpr int kTop = 760, kCell = 40, kLine = 52;

std::unique_ptr<CSpriteTexture> Part(int x, int y, int w, int h, int depth, uint32_t colour) {
    auto part = std::make_unique<CSpriteTexture>();
    part->Create(nullptr, static_cast<float>(x), static_cast<float>(y), RECT{0, 0, w, h}, depth, 0);
    Paint(part->GetLayer(), [colour](int, int) { return colour; });
    part->SetVisibleFlag(1);
    return part;
}

// Glyph-like ink: white strokes in a quarter of each cell's pixels.
uint32_t Ink(int x, int y) {
    return (x % kCell) < 36 && ((x + y) % 4 == 0) ? 0xFFFFFFFFu : 0u;
}

struct StoryScene {
    CDirect3DClass* d3d = nullptr;
    std::unique_ptr<CSpriteLayer> background;
    std::unique_ptr<CSpriteTexture> characters[2];
    std::unique_ptr<CSpriteTexture> frame, text, prompt, lock;
    std::vector<std::unique_ptr<CSpriteTexture>> buttons;
    std::unique_ptr<CDIB> page;  // the text layer the interpreter drew into

    StoryScene() {
        d3d = GetDirect3DClass();
        d3d->Create();
        background = frame_scene::MakeBackground();
        for (int i = 0; i < 2; ++i)
            characters[i] = frame_scene::MakeCharacter(static_cast<float>(300 + i * 800), 100.0f,
                                                       600, 980, 10 + i, 160);
        // The window: its frame at the default opacity, the text part with
        // the first line half revealed, the prompt, the button row.
        frame = Part(0, kTop, kW, 320, 36, 0xA11C2C50u);
        text = Part(0, kTop, kW, 280, 38, 0u);
        Paint(text->GetLayer(), [](int x, int y) {
            return y >= 120 && y < 120 + kLine && x >= 220 && x < 220 + 12 * kCell ? Ink(x, y) : 0u;
        });
        prompt = Part(1750, kTop + 182, 58, 58, 40, 0xFFE8D9A8u);
        for (int b = 0; b < 12; ++b)
            buttons.push_back(Part(176 + 128 * b, 1016, 128, 48, 42, 0xE0304060u));
        buttons.push_back(Part(1843, kTop + 34, 58, 58, 42, 0xE0304060u));
        lock = Part(96, 1011, 75, 57, 42, 0xE0304060u);
        page = std::make_unique<CDIB>();
        page->Create(kW, 280);
        Paint(page.get(), [](int x, int y) { return y >= 120 && y < 224 ? Ink(x, y) : 0u; });
    }
    ~StoryScene() {
        lock.reset();
        buttons.clear();
        prompt.reset();
        text.reset();
        frame.reset();
        for (auto& c : characters) c.reset();
        background.reset();
        page.reset();
        DeleteDirect3DClass();
    }
};

void BM_StoryFrameWhileRevealing(benchmark::State& state) {
    StoryScene scene;
    int column = 0;
    for (auto _ : state) {
        CLockGuard render(RenderLock);
        // The next character cell, as the reveal copies it.
        const int x = 220 + (column++ % 37) * kCell;
        scene.text->GetLayer()->BltCopy(x, 120, kCell, kLine, scene.page.get(), x, 120, 1);
        scene.d3d->DrawFrame();
        benchmark::DoNotOptimize(scene.d3d->GetSwapChain()->BackBuffer().Pixels());
    }
}
BENCHMARK(BM_StoryFrameWhileRevealing)->Unit(benchmark::kMillisecond);

}  // namespace
