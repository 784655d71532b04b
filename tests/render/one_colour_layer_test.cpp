// Layers kept as one colour: a fill of a whole main-memory layer with one
// colour gives the memory of its pixels back and keeps the colour; the draw
// pass draws such a layer as a fill, and the first use of its pixels writes
// the colour into them.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/task.h"
#include "render/create_part.h"
#include "render/dib.h"
#include "render/sprite_anime.h"
#include "render/sprite_container.h"
#include "render/sprite_layer.h"
#include "tests/render/device_fixtures.h"
#include "tests/render/layer_fixtures.h"
#include "tests/render/sprite_fixtures.h"
#include "tests/tools/resident_memory.h"

namespace {

// Every pixel of the layer against expected(x, y); fails on the first few
// that differ.
void ExpectPixels(ILayer& layer, const std::function<uint32_t(int, int)>& expected) {
    int bad = 0;
    for (int y = 0; y < layer.GetHeight() && bad < 3; ++y)
        for (int x = 0; x < layer.GetWidth() && bad < 3; ++x)
            if (!(GetPx(layer, x, y) == MakePx(expected(x, y))))
                ++bad, ADD_FAILURE()
                           << "pixel " << x << "," << y << " is not " << std::hex << expected(x, y);
}

}  // namespace

// A 16 MiB layer drawn on holds its pixels; filled whole with black it gives
// them back, is drawn from without writing them, and a later use of its
// pixels finds black in every one of them.
TEST(OneColourLayer, AWholeFillKeepsNoPixelsUntilThePixelsAreUsed) {
    constexpr int kSide = 2048;
    CSpriteLayer sprite(kLayerDIB);
    sprite.Create(0, 0, kSide, kSide, -1);
    sprite.SetVisibleFlag(1);
    ILayer* layer = sprite.GetLayer();
    // Two fills, neither of the whole layer: every pixel is written.
    layer->FillRect(0, 0, kSide, kSide / 2, 0xFF336699u, 1);
    layer->FillRect(0, kSide / 2, kSide, kSide, 0xFF996633u, 1);
    EXPECT_FALSE(layer->IsOneColour(nullptr));
    const long drawn = ResidentKiB();

    sprite.FillRect(0, 0, kSide, kSide, 0xFF000000u, 1);
    uint32_t colour = 0;
    ASSERT_TRUE(layer->IsOneColour(&colour));
    EXPECT_EQ(colour, 0xFF000000u);
    EXPECT_TRUE(sprite.IsOneColour(nullptr));
    EXPECT_LT(ResidentKiB(), drawn - 12 * 1024);

    // Drawn into a small picture, it stays without pixels.
    CDIB target;
    target.Create(64, 32);
    target.FillRect(0, 0, 64, 31, 0xFFFFFFFFu, 1);
    sprite.SetPosition(-100, -100);
    sprite.DrawToLayer(&target, RECT{0, 0, 64, 32});
    ExpectPixels(target, [](int, int y) { return y < 31 ? 0xFF000000u : 0x00000000u; });
    EXPECT_TRUE(layer->IsOneColour(nullptr));
    EXPECT_LT(ResidentKiB(), drawn - 12 * 1024);

    // A fill of one pixel writes the black into all the others first.
    layer->FillRect(5, 7, 1, 1, 0xFFFF0000u, 1);
    EXPECT_FALSE(layer->IsOneColour(nullptr));
    ExpectPixels(*layer, [](int x, int y) { return x == 5 && y == 7 ? 0xFFFF0000u : 0xFF000000u; });
}

namespace {

constexpr int kW = 40, kH = 24;
constexpr uint32_t kColour = 0x80E06020u, kOther = 0xFF102030u;

struct FillCase {
    const char* name;
    std::function<void(CSpriteLayer&)> act;
    bool oneColour;
    std::function<uint32_t(int, int)> pixels;
};

// Fills and clears of a kW x kH sprite layer: whether they leave it kept as
// one colour, and the pixels they leave.
std::vector<FillCase> FillCases() {
    const auto colour = [](int, int) { return kColour; };
    const auto other = [](int, int) { return kOther; };
    const auto none = [](int, int) { return 0u; };
    return {
        {"a fill of the whole layer",
         [](CSpriteLayer& s) { s.GetLayer()->FillRect(0, 0, kW, kH, kColour, 1); }, true, colour},
        {"a fill through the sprite", [](CSpriteLayer& s) { s.FillRect(0, 0, kW, kH, kColour, 1); },
         true, colour},
        {"a fill reaching past every edge",
         [](CSpriteLayer& s) { s.FillRect(-5, -3, kW + 9, kH + 7, kColour, 1); }, true, colour},
        {"a fill of all but the last row",
         [](CSpriteLayer& s) { s.FillRect(0, 0, kW, kH - 1, kColour, 1); }, false,
         [](int, int y) { return y < kH - 1 ? kColour : 0u; }},
        {"a fill that keeps the alpha",
         [](CSpriteLayer& s) { s.FillRect(0, 0, kW, kH, kColour, 0); }, false,
         [](int, int) { return kColour & 0x00FFFFFFu; }},
        {"a fill with transparent black",
         [](CSpriteLayer& s) {
             s.FillRect(0, 0, kW, kH, kOther, 1);
             s.FillRect(0, 0, kW, kH, 0, 1);
         },
         false, none},
        {"one colour, then another",
         [](CSpriteLayer& s) {
             s.FillRect(0, 0, kW, kH, kColour, 1);
             s.FillRect(0, 0, kW, kH, kOther, 1);
         },
         true, other},
        {"one colour, then a clear of the whole layer",
         [](CSpriteLayer& s) {
             s.FillRect(0, 0, kW, kH, kColour, 1);
             s.ClearAll();
         },
         false, none},
        {"one colour, then a clear of a corner",
         [](CSpriteLayer& s) {
             s.FillRect(0, 0, kW, kH, kColour, 1);
             s.ClearRect(0, 0, 3, 2);
         },
         false, [](int x, int y) { return x < 3 && y < 2 ? 0u : kColour; }},
        {"one colour, then its rows given back whole",
         [](CSpriteLayer& s) {
             s.FillRect(0, 0, kW, kH, kColour, 1);
             ReleasePartPixels(&s);
         },
         false, none},
        {"one colour, then its first rows given back",
         [](CSpriteLayer& s) {
             s.FillRect(0, 0, kW, kH, kColour, 1);
             ReleasePartRows(&s, 0, 4);
         },
         false, [](int, int y) { return y < 4 ? 0u : kColour; }},
        {"one colour, then a clear inside it",
         [](CSpriteLayer& s) {
             s.FillRect(0, 0, kW, kH, kColour, 1);
             s.ClearRect(5, 6, 7, 8);
         },
         false, [](int x, int y) { return x >= 5 && x < 12 && y >= 6 && y < 14 ? 0u : kColour; }},
        {"one colour, then a clear reaching past the right and bottom edges",
         [](CSpriteLayer& s) {
             s.FillRect(0, 0, kW, kH, kColour, 1);
             s.ClearRect(kW - 3, kH - 2, 10, 10);
         },
         false, [](int x, int y) { return x >= kW - 3 && y >= kH - 2 ? 0u : kColour; }},
        {"one colour, then a clear beside the layer",
         [](CSpriteLayer& s) {
             s.FillRect(0, 0, kW, kH, kColour, 1);
             s.ClearRect(kW, 0, 5, kH);
             s.ClearRect(0, 0, 0, kH);
         },
         true, colour},
        {"one colour, then its middle rows given back",
         [](CSpriteLayer& s) {
             s.FillRect(0, 0, kW, kH, kColour, 1);
             ReleasePartRows(&s, 7, 15);
         },
         false, [](int, int y) { return y >= 7 && y < 15 ? 0u : kColour; }},
        {"one colour, then its last rows given back",
         [](CSpriteLayer& s) {
             s.FillRect(0, 0, kW, kH, kColour, 1);
             ReleasePartRows(&s, kH - 5, INT32_MAX);
         },
         false, [](int, int y) { return y >= kH - 5 ? 0u : kColour; }},
        {"one colour, then cleared from edge to edge below row 20",
         [](CSpriteLayer& s) {
             s.FillRect(0, 0, kW, kH, kColour, 1);
             ClearLayerRect(s.GetLayer(), -1, 20, kW + 2, 10);
         },
         false, [](int, int y) { return y >= 20 ? 0u : kColour; }},
        {"one colour, then a copy onto part of it",
         [](CSpriteLayer& s) {
             s.FillRect(0, 0, kW, kH, kColour, 1);
             CDIB source;
             source.Create(2, 2);
             source.FillRect(0, 0, 2, 1, kOther, 1);
             s.BltCopy(10, 10, 2, 2, &source, 0, 0, 1);
         },
         false,
         [](int x, int y) {
             return x >= 10 && x < 12 && y >= 10 && y < 12 ? (y == 10 ? kOther : 0u) : kColour;
         }},
    };
}

}  // namespace

// Which fills and clears keep a layer as one colour, and the pixels each
// leaves, read through GetBits as every operation reads them.
TEST(OneColourLayer, FillsAndClearsOfTheWholeLayer) {
    for (const int kind : {kLayerDIB, kLayerDIBDC}) {
        for (const FillCase& c : FillCases()) {
            SCOPED_TRACE(std::string(c.name) +
                         (kind == kLayerDIBDC ? ", with a device context" : ""));
            CSpriteLayer sprite(kind);
            sprite.Create(0, 0, kW, kH, -1);
            c.act(sprite);
            EXPECT_EQ(sprite.GetLayer()->IsOneColour(nullptr), c.oneColour);
            ExpectPixels(*sprite.GetLayer(), c.pixels);
            EXPECT_FALSE(sprite.GetLayer()->IsOneColour(nullptr));
        }
    }
}

namespace {

constexpr int kSceneW = 160, kSceneH = 96;

// The frames of a scene over layer 0, filled whole with the colour, kept as
// one colour or with the colour written into its pixels: the layer shaken
// (moved, as a shake moves layer 0), fading, under a translucent screen
// sprite (composed through the screen layer), a layer of the colour inside a
// container, and a frame composed only in part. The frames write none of the
// pixels of a layer kept as one colour.
std::vector<std::vector<uint32_t>> OneColourScene(uint32_t colour, bool written) {
    std::vector<std::vector<uint32_t>> frames;
    DeviceScope scope;
    CDirect3DClass* d3d = scope.d3d;
    const auto shot = [&] {
        d3d->RenderFrame();
        frames.push_back(PresentedFrame(d3d));
    };
    CSpriteLayer base(kLayerDIB), tint(kLayerDIB);
    base.Create(0, 0, kSceneW, kSceneH, 0);
    tint.Create(4, 6, 50, 30, 8);
    std::unique_ptr<CSprite, void (*)(CSprite*)> glass(CreatePart(30, 20, 70, 50, 4, kLayerDIB, 0),
                                                       [](CSprite* p) { FreePart(p); });
    PaintLayer(dynamic_cast<ILayer*>(glass.get()), [](int x, int y) {
        return static_cast<uint32_t>(((x * 7 + y * 3) % 256) << 24 | x * 3 << 16 | y * 5);
    });
    CSpriteContainer container;
    container.Create(nullptr, 90.0f, 30.0f, 0, 0, 60, 40, 30, 0);
    container.AddChild(&tint);
    for (CSprite* s : {static_cast<CSprite*>(&base), static_cast<CSprite*>(&tint), glass.get(),
                       static_cast<CSprite*>(&container)}) {
        s->SetAlpha(s == &tint ? 200 : 255);
        s->SetVisibleFlag(1);
    }
    for (CSpriteLayer* s : {&base, &tint}) {
        s->FillRect(0, 0, s->GetWidth(), s->GetHeight(), colour, 1);
        if (written) s->GetBits();
        EXPECT_EQ(s->IsOneColour(nullptr), !written);
    }
    shot();
    for (const auto& [x, y] : {std::pair{7, -5}, std::pair{-3, 4}, std::pair{0, 0}}) {
        base.SetPosition(x, y);
        shot();
    }
    SPRITE_ANIME_STEP step;
    SpriteAnimeStep_Init(step, 4);
    step.flags = kStepFade;
    step.fadeStart = 255;
    step.fadeEnd = 60;
    base.PushAnimeStep(step);
    ManualClock clock(1000);
    CAppTask list;
    CSpriteAnime anime(&list, nullptr, nullptr);
    anime.AddSprite(&base);
    anime.Start(0, 0, 0);
    for (int i = 0; i < 5; ++i) {
        clock.Advance(16);
        list.Run();
        shot();
    }
    anime.Stop();
    list.Clear();
    d3d->GetScreenSprite()->SetAlpha(180);
    shot();
    d3d->GetScreenSprite()->SetAlpha(255);
    glass->SetPosition(50, 35);
    d3d->RenderFrame(plat::PixelRect{25, 15, 125, 90});
    frames.push_back(PresentedFrame(d3d));
    EXPECT_EQ(base.IsOneColour(nullptr), !written);
    EXPECT_EQ(tint.IsOneColour(nullptr), !written);
    return frames;
}

}  // namespace

// A layer kept as one colour draws, frame by frame and pixel for pixel, as
// the same layer with the colour written into its pixels.
TEST(OneColourLayer, DrawsAsItsPixelsWould) {
    ScreenSettings settings(kSceneW, kSceneH, kSceneW, kSceneH);
    for (const uint32_t colour : {0xFF000000u, 0x80E06020u}) {
        SCOPED_TRACE(std::to_string(colour));
        ExpectSameFrames(OneColourScene(colour, false), OneColourScene(colour, true), kSceneW);
    }
}
