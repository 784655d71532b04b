// The CPU renderer: textures, the sprite batch against a reference
// compositor written here from the blend equations, and sprite geometry.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <random>
#include <thread>
#include <vector>

#include "platform/gpu.h"
#include "platform/sprite_batch.h"

using namespace plat;

namespace {

constexpr double kPi = 3.14159265358979323846;

std::unique_ptr<Texture> MakeTexture(int w, int h, TextureUsage usage = TextureUsage::Dynamic) {
    std::unique_ptr<Device> device;
    EXPECT_EQ(Device::Create(DriverType::Hardware, &device), kOk);
    std::unique_ptr<Texture> tex;
    EXPECT_EQ(device->CreateTexture(w, h, usage, nullptr, 0, &tex), kOk);
    return tex;
}

uint32_t Ch(uint32_t c, int i) {
    return (c >> (8 * i)) & 0xFF;
}
uint32_t Round255(uint32_t x) {
    return static_cast<uint32_t>(std::lround(x / 255.0));
}

// Reference: one sprite at a whole-pixel place, unscaled, unrotated.
struct RefSprite {
    const Texture* tex;
    int x, y;
    PixelRect src;
    uint32_t tint;
    float depth;
};

void RefCompose(std::vector<uint32_t>& dst, int dw, int dh, std::vector<RefSprite> sprites,
                bool sortByDepth, bool additive) {
    if (sortByDepth)
        std::stable_sort(sprites.begin(), sprites.end(),
                         [](const RefSprite& a, const RefSprite& b) { return a.depth < b.depth; });
    for (const RefSprite& sp : sprites) {
        for (int ty = sp.src.top; ty < sp.src.bottom; ++ty) {
            for (int tx = sp.src.left; tx < sp.src.right; ++tx) {
                const int x = sp.x + tx - sp.src.left, y = sp.y + ty - sp.src.top;
                if (x < 0 || y < 0 || x >= dw || y >= dh) continue;
                const uint32_t t = sp.tex->Row(ty)[tx];
                uint32_t s[4];
                for (int i = 0; i < 4; ++i) s[i] = Round255(Ch(t, i) * Ch(sp.tint, i));
                const uint32_t a = s[3];
                uint32_t& d = dst[static_cast<size_t>(y) * dw + x];
                uint32_t out = a << 24;
                for (int i = 0; i < 3; ++i) {
                    uint32_t v = additive ? std::min<uint32_t>(255, Ch(d, i) + Round255(s[i] * a))
                                          : Round255(s[i] * a + Ch(d, i) * (255 - a));
                    out |= v << (8 * i);
                }
                d = out;
            }
        }
    }
}

// Random pixels with runs of fully opaque and fully transparent texels, so
// that the whole-group shortcuts of the blender are crossed too.
void FillRandom(Texture& tex, std::mt19937& rng) {
    for (int y = 0; y < tex.Height(); ++y) {
        for (int x = 0; x < tex.Width(); ++x) {
            uint32_t c = rng();
            const int zone = ((x / 8) + (y / 3)) % 4;
            if (zone == 0) c |= 0xFF000000u;
            if (zone == 1) c &= 0x00FFFFFFu;
            tex.Row(y)[x] = c;
        }
    }
}

}  // namespace

TEST(SpriteBatch, ComposesLikeReferenceCompositor) {
    struct Case {
        const char* name;
        SpriteSortMode sort;
        BlendMode blend;
    };
    const Case cases[] = {
        {"front-to-back normal", SpriteSortMode::FrontToBack, BlendMode::Normal},
        {"deferred normal", SpriteSortMode::Deferred, BlendMode::Normal},
        {"front-to-back additive", SpriteSortMode::FrontToBack, BlendMode::Additive},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::mt19937 rng(1234);
        const int W = 97, H = 61;
        auto target = MakeTexture(W, H, TextureUsage::RenderTarget);
        FillRandom(*target, rng);
        std::vector<uint32_t> expected(target->Pixels(), target->Pixels() + W * H);

        std::vector<std::unique_ptr<Texture>> textures;
        for (int i = 0; i < 4; ++i) {
            textures.push_back(MakeTexture(13 + 11 * i, 7 + 9 * i));
            FillRandom(*textures.back(), rng);
        }
        const uint32_t tints[] = {0xFFFFFFFFu, 0x80FFFFFFu, 0xFF4080C0u, 0x00FFFFFFu, 0xC8FF10A0u};
        std::vector<RefSprite> ref;
        SpriteBatch batch;
        batch.Begin(target.get(), c.sort, c.blend, SamplerState{});
        for (int i = 0; i < 24; ++i) {
            const Texture* tex = textures[i % textures.size()].get();
            PixelRect src{0, 0, tex->Width(), tex->Height()};
            if (i % 3 == 1) src = {2, 1, tex->Width() - 3, tex->Height() - 2};
            // Places crossing every edge of the target, and well inside it.
            const int x = static_cast<int>(rng() % (W + 40)) - 30;
            const int y = static_cast<int>(rng() % (H + 30)) - 20;
            const uint32_t tint = tints[i % 5];
            const float depth = static_cast<float>(rng() % 4) / 100.0f;  // many ties
            ref.push_back({tex, x, y, src, tint, depth});
            // The origin moves the place; position − origin is what counts.
            const Vec2 origin{static_cast<float>(i % 5), 3.0f};
            batch.Draw(tex, {x + origin.x, y + origin.y}, i % 6 == 0 ? nullptr : &src, tint, 0.0f,
                       origin, {1.0f, 1.0f}, depth);
            if (i % 6 == 0) ref.back().src = {0, 0, tex->Width(), tex->Height()};
        }
        batch.End();
        RefCompose(expected, W, H, ref, c.sort == SpriteSortMode::FrontToBack,
                   c.blend == BlendMode::Additive);
        int mismatches = 0;
        for (int i = 0; i < W * H && mismatches < 5; ++i) {
            if (target->Pixels()[i] != expected[i]) {
                ADD_FAILURE() << "pixel (" << i % W << ", " << i / W << ") " << std::hex
                              << target->Pixels()[i] << " expected " << expected[i];
                ++mismatches;
            }
        }
    }
}

// Every colour byte against every alpha, over destinations that vary
// along both axes, with and without an opacity: the rounding of the
// vectorised blends must match the equations for all of them.
TEST(SpriteBatch, EveryColourAndAlphaBlendsLikeTheEquations) {
    const int N = 256;
    auto tex = MakeTexture(N, N);
    for (int a = 0; a < N; ++a)
        for (int s = 0; s < N; ++s) tex->Row(a)[s] = uint32_t(a) << 24 | uint32_t(s) * 0x010101u;
    for (BlendMode blend : {BlendMode::Normal, BlendMode::Additive}) {
        for (uint32_t tint : {0xFFFFFFFFu, 0x80FFFFFFu, 0xC8FF10A0u}) {
            SCOPED_TRACE(::testing::Message() << "additive " << (blend == BlendMode::Additive)
                                              << " tint " << std::hex << tint);
            auto target = MakeTexture(N, N, TextureUsage::RenderTarget);
            for (int y = 0; y < N; ++y)
                for (int x = 0; x < N; ++x)
                    target->Row(y)[x] = 0xFF000000u | uint32_t((x * 7 + y * 13) & 255) * 0x010101u;
            std::vector<uint32_t> expected(target->Pixels(), target->Pixels() + N * N);
            SpriteBatch batch;
            batch.Begin(target.get(), SpriteSortMode::Deferred, blend, SamplerState{});
            batch.Draw(tex.get(), {0.0f, 0.0f}, nullptr, tint, 0.0f, {}, {1.0f, 1.0f}, 0.0f);
            batch.End();
            RefCompose(expected, N, N, {{tex.get(), 0, 0, {0, 0, N, N}, tint, 0.0f}}, false,
                       blend == BlendMode::Additive);
            ASSERT_TRUE(std::equal(expected.begin(), expected.end(), target->Pixels()));
        }
    }
}

TEST(SpriteBatch, OrderOfDrawing) {
    // Opaque 4×4 sprites over each other: the one drawn last shows.
    auto red = MakeTexture(4, 4), green = MakeTexture(4, 4), blue = MakeTexture(4, 4);
    red->Clear(0xFFFF0000u);
    green->Clear(0xFF00FF00u);
    blue->Clear(0xFF0000FFu);
    struct Case {
        SpriteSortMode sort;
        float depthRed, depthGreen, depthBlue;  // drawn in the call order red, green, blue
        uint32_t expected;
    };
    const Case cases[] = {
        {SpriteSortMode::FrontToBack, 0.5f, 0.2f, 0.1f, 0xFFFF0000u},  // deepest last
        {SpriteSortMode::FrontToBack, 0.3f, 0.3f, 0.3f, 0xFF0000FFu},  // ties keep call order
        {SpriteSortMode::FrontToBack, 0.3f, 0.9f, 0.3f, 0xFF00FF00u},
        {SpriteSortMode::Deferred, 0.5f, 0.2f, 0.1f, 0xFF0000FFu},  // call order only
    };
    for (const Case& c : cases) {
        auto target = MakeTexture(8, 8, TextureUsage::RenderTarget);
        SpriteBatch batch;
        batch.Begin(target.get(), c.sort, BlendMode::Normal, SamplerState{});
        batch.Draw(red.get(), {2, 2}, nullptr, 0xFFFFFFFFu, 0, {}, {1, 1}, c.depthRed);
        batch.Draw(green.get(), {2, 2}, nullptr, 0xFFFFFFFFu, 0, {}, {1, 1}, c.depthGreen);
        batch.Draw(blue.get(), {2, 2}, nullptr, 0xFFFFFFFFu, 0, {}, {1, 1}, c.depthBlue);
        EXPECT_EQ(target->Row(3)[3], 0u) << "nothing is drawn before End";
        batch.End();
        EXPECT_EQ(target->Row(3)[3], c.expected);
        EXPECT_EQ(target->Row(1)[1], 0u);
        EXPECT_EQ(target->Row(6)[6], 0u);
    }
}

TEST(SpriteBatch, LinearSamplingBetweenTexels) {
    // Grey texels 0, 100, 200, 40 drawn half a pixel to the right: each pixel
    // centre falls between two texels; the left edge folds back (mirror).
    auto tex = MakeTexture(4, 1);
    const uint32_t greys[] = {0, 100, 200, 40};
    for (int x = 0; x < 4; ++x) tex->Row(0)[x] = 0xFF000000u | greys[x] * 0x010101u;
    auto target = MakeTexture(6, 1, TextureUsage::RenderTarget);
    target->Clear(0xFF0000FFu);
    SpriteBatch batch;
    batch.Begin(target.get(), SpriteSortMode::FrontToBack, BlendMode::Normal, SamplerState{});
    batch.Draw(tex.get(), {0.5f, 0.0f}, nullptr, 0xFFFFFFFFu, 0, {}, {1, 1}, 0);
    batch.End();
    const uint32_t expectedGrey[] = {0, 50, 150, 120};
    for (int x = 0; x < 4; ++x)
        EXPECT_NEAR(static_cast<int>(target->Row(0)[x] & 0xFF), expectedGrey[x], 1) << x;
    EXPECT_EQ(target->Row(0)[4], 0xFF0000FFu);  // centre 4.5 lies past the sprite's right edge
    // Point sampling picks the texel under each centre.
    target->Clear(0);
    batch.Begin(target.get(), SpriteSortMode::FrontToBack, BlendMode::Normal,
                {SamplerState::Filter::Point, SamplerState::Address::Mirror});
    batch.Draw(tex.get(), {0.5f, 0.0f}, nullptr, 0xFFFFFFFFu, 0, {}, {1, 1}, 0);
    batch.End();
    for (int x = 0; x < 4; ++x) EXPECT_EQ(target->Row(0)[x] & 0xFF, greys[x]) << x;
}

TEST(SpriteBatch, RotationAndScaleFollowTheGeometry) {
    // A 40 × 30 texture whose colour encodes its own coordinates: red =
    // 3 + 6x, green = 4 + 8y. For every drawn pixel the texel point read back
    // from the colour must map forward onto that pixel within one pixel, and
    // every pixel well inside the sprite's shape must be drawn.
    const int TW = 40, TH = 30;
    auto tex = MakeTexture(TW, TH);
    for (int y = 0; y < TH; ++y)
        for (int x = 0; x < TW; ++x)
            tex->Row(y)[x] = 0xFF000000u | (3u + 6u * x) << 16 | (4u + 8u * y) << 8 | 0xFFu;
    struct Case {
        Vec2 position, origin, scale;
        float rotation;
    };
    const Case cases[] = {
        {{60, 50}, {20, 15}, {2.0f, 2.0f}, 0.0f},            // scale around the centre
        {{-10, -5}, {0, 0}, {2.0f, 2.0f}, 0.0f},             // cut by the target's edges
        {{60, 50}, {20, 15}, {1.0f, 1.0f}, float(kPi / 2)},  // quarter turn round the centre
        {{55, 45}, {10, 5}, {1.5f, 0.75f}, 0.52f},
        {{70, 60}, {40, 30}, {0.5f, 1.25f}, -2.4f},
        {{64.25f, 48.5f}, {0, 0}, {1.0f, 1.0f}, 0.0f},  // fractional place
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "rotation " << c.rotation << " scale " << c.scale.x << "," << c.scale.y);
        const int W = 130, H = 110;
        auto target = MakeTexture(W, H, TextureUsage::RenderTarget);
        SpriteBatch batch;
        batch.Begin(target.get(), SpriteSortMode::FrontToBack, BlendMode::Normal, SamplerState{});
        batch.Draw(tex.get(), c.position, nullptr, 0xFFFFFFFFu, c.rotation, c.origin, c.scale, 0);
        batch.End();
        const double cs = std::cos(c.rotation), sn = std::sin(c.rotation);
        int drawn = 0;
        for (int y = 0; y < H; ++y) {
            for (int x = 0; x < W; ++x) {
                // Where the pixel centre lies on the texture, and how far inside.
                const double qx = x + 0.5 - c.position.x, qy = y + 0.5 - c.position.y;
                const double u = (cs * qx + sn * qy) / c.scale.x + c.origin.x;
                const double v = (-sn * qx + cs * qy) / c.scale.y + c.origin.y;
                const double inside = std::min(
                    {u * c.scale.x, (TW - u) * c.scale.x, v * c.scale.y, (TH - v) * c.scale.y});
                const uint32_t px = target->Row(y)[x];
                if (px == 0) {
                    EXPECT_LT(inside, 1.0) << "pixel " << x << "," << y << " left out";
                    continue;
                }
                ++drawn;
                EXPECT_GT(inside, -1.0) << "pixel " << x << "," << y << " drawn outside";
                const double tu = (((px >> 16) & 0xFF) - 3.0) / 6.0 + 0.5;
                const double tv = (((px >> 8) & 0xFF) - 4.0) / 8.0 + 0.5;
                const double lx = (tu - c.origin.x) * c.scale.x, ly = (tv - c.origin.y) * c.scale.y;
                const double fx = c.position.x + cs * lx - sn * ly;
                const double fy = c.position.y + sn * lx + cs * ly;
                // Texels at the sprite's border read a mirrored neighbour, so
                // only points a pixel inside are held to the tolerance.
                if (inside > 1.0) {
                    EXPECT_NEAR(fx, x + 0.5, 1.0) << "pixel " << x << "," << y;
                    EXPECT_NEAR(fy, y + 0.5, 1.0) << "pixel " << x << "," << y;
                }
            }
        }
        EXPECT_GT(drawn, 100);
    }
}

TEST(SpriteBatch, ScaleCentreStaysInPlace) {
    // A sprite at (0, 0) scaled 2× around the scale centre (100, 50) is drawn
    // at (0, 0) − (100, 50) × (2 − 1) = (−100, −50): the marked texel at the
    // scale centre keeps its place on screen.
    auto tex = MakeTexture(200, 100);
    tex->Clear(0xFF000000u);
    tex->Row(50)[100] = 0xFFFFFFFFu;
    auto target = MakeTexture(300, 200, TextureUsage::RenderTarget);
    SpriteBatch batch;
    batch.Begin(target.get(), SpriteSortMode::FrontToBack, BlendMode::Normal,
                {SamplerState::Filter::Point, SamplerState::Address::Mirror});
    batch.Draw(tex.get(), {-100.0f, -50.0f}, nullptr, 0xFFFFFFFFu, 0, {}, {2, 2}, 0);
    batch.End();
    for (int y = 49; y <= 52; ++y)
        for (int x = 99; x <= 102; ++x) {
            const bool marked = x >= 100 && x < 102 && y >= 50 && y < 52;
            EXPECT_EQ(target->Row(y)[x], marked ? 0xFFFFFFFFu : 0xFF000000u) << x << "," << y;
        }
    EXPECT_EQ(target->Row(149)[299], 0xFF000000u);  // (−100, −50) + 2 × (200, 100)
    EXPECT_EQ(target->Row(150)[299], 0u);
}

TEST(SpriteBatch, NothingForEmptyOrDegenerateSprites) {
    auto tex = MakeTexture(8, 8);
    tex->Clear(0xFFFFFFFFu);
    auto target = MakeTexture(16, 16, TextureUsage::RenderTarget);
    SpriteBatch batch;
    batch.Begin(target.get(), SpriteSortMode::FrontToBack, BlendMode::Normal, SamplerState{});
    const PixelRect empty{3, 3, 3, 8}, reversed{6, 0, 2, 8};
    batch.Draw(tex.get(), {4, 4}, &empty, 0xFFFFFFFFu, 0, {}, {1, 1}, 0);
    batch.Draw(tex.get(), {4, 4}, &reversed, 0xFFFFFFFFu, 0, {}, {1, 1}, 0);
    batch.Draw(tex.get(), {4, 4}, nullptr, 0xFFFFFFFFu, 0, {}, {0, 1}, 0);
    batch.Draw(tex.get(), {NAN, 4}, nullptr, 0xFFFFFFFFu, 0, {}, {1, 1}, 0);
    batch.Draw(tex.get(), {1e30f, -1e30f}, nullptr, 0xFFFFFFFFu, 0.3f, {}, {1e30f, 1}, 0);
    batch.Draw(nullptr, {4, 4}, nullptr, 0xFFFFFFFFu, 0, {}, {1, 1}, 0);
    batch.End();
    for (int i = 0; i < 16 * 16; ++i) ASSERT_EQ(target->Pixels()[i], 0u) << i;
}

TEST(Device, TexturesAndTheirAccess) {
    std::unique_ptr<Device> device;
    ASSERT_EQ(Device::Create(DriverType::Hardware, &device), kOk);
    EXPECT_EQ(device->FeatureLevel(), kFeatureLevel11_0);
    std::unique_ptr<Texture> tex;
    EXPECT_EQ(device->CreateTexture(0, 4, TextureUsage::Dynamic, nullptr, 0, &tex), kErrInvalidArg);
    EXPECT_EQ(
        device->CreateTexture(kMaxTextureSize + 1, 4, TextureUsage::Dynamic, nullptr, 0, &tex),
        kErrInvalidArg);
    EXPECT_EQ(tex, nullptr);

    // Initial rows of a wider pitch; mapping gives the rows back.
    const uint32_t rows[2][4] = {{1, 2, 3, 99}, {4, 5, 6, 99}};
    ASSERT_EQ(device->CreateTexture(3, 2, TextureUsage::Dynamic, rows, 16, &tex), kOk);
    MappedTexture m;
    ASSERT_EQ(tex->Map(&m), kOk);
    EXPECT_EQ(m.rowPitch, 12);
    EXPECT_EQ(tex->Map(&m), kErrInvalidCall) << "mapped twice";
    reinterpret_cast<uint32_t*>(m.data + m.rowPitch)[2] = 7;
    tex->Unmap();
    EXPECT_EQ(tex->Row(1)[2], 7u);
    EXPECT_EQ(tex->Row(0)[0], 1u);

    // A render target cannot be mapped; its staging copy can.
    std::unique_ptr<Texture> rt, staging;
    ASSERT_EQ(device->CreateTexture(3, 2, TextureUsage::RenderTarget, nullptr, 0, &rt), kOk);
    EXPECT_EQ(rt->Map(&m), kErrInvalidCall);
    rt->Update(rows, 16);
    ASSERT_EQ(device->CreateTexture(3, 2, TextureUsage::Staging, nullptr, 0, &staging), kOk);
    ASSERT_EQ(staging->CopyFrom(*rt), kOk);
    ASSERT_EQ(staging->Map(&m), kOk);
    EXPECT_EQ(reinterpret_cast<uint32_t*>(m.data + m.rowPitch)[0], 4u);
    staging->Unmap();
    EXPECT_EQ(staging->CopyFrom(*MakeTexture(2, 2)), kErrInvalidArg);

    // Driver types made to fail for tests.
    Device::SetFailingDriverTypesForTesting(1u << 0 | 1u << 1);
    EXPECT_EQ(Device::Create(DriverType::Hardware, &device), kErrUnsupported);
    EXPECT_EQ(Device::Create(DriverType::Warp, &device), kErrUnsupported);
    EXPECT_EQ(Device::Create(DriverType::Reference, &device), kOk);
    Device::SetFailingDriverTypesForTesting(0);
    EXPECT_EQ(Device::Create(DriverType::Hardware, &device), kOk);
}

TEST(PixelBufferThreaded, PreparedStoresGoToTheNextOfTheirSizeZeroed) {
    constexpr size_t kPixels = 640 * 480;
    PixelBuffer::Prepare(kPixels, 3);
    PixelBuffer::Prepare(kPixels, 5);  // once a process: nothing more
    // Other sizes are made as ever, while the stores are being made.
    PixelBuffer other(kPixels + 1);
    EXPECT_EQ(other.size(), kPixels + 1);
    // Taken from another thread while the maker may still be working.
    std::vector<PixelBuffer> taken(3);
    std::thread taker([&] {
        for (PixelBuffer& b : taken) b = PixelBuffer(kPixels);
    });
    taker.join();
    std::vector<const uint32_t*> prepared;
    for (PixelBuffer& b : taken) {
        ASSERT_EQ(b.size(), kPixels);
        EXPECT_TRUE(std::all_of(b.begin(), b.end(), [](uint32_t px) { return px == 0; }));
        EXPECT_EQ(reinterpret_cast<uintptr_t>(b.data()) % 64, 0u);
        std::fill(b.begin(), b.end(), 0xFFFFFFFFu);
        prepared.push_back(b.data());
    }
    // Once they are taken, stores of that size are new ones.
    PixelBuffer fresh(kPixels);
    EXPECT_EQ(std::find(prepared.begin(), prepared.end(), fresh.data()), prepared.end());
    EXPECT_TRUE(std::all_of(fresh.begin(), fresh.end(), [](uint32_t px) { return px == 0; }));
}

TEST(SwapChain, PresentHandsOverTheBackBuffer) {
    SwapChain chain(4, 3);
    auto copy = MakeTexture(4, 3, TextureUsage::Staging);
    EXPECT_FALSE(chain.CopyPresented(copy.get())) << "nothing presented yet";
    EXPECT_FALSE(chain.UseNewest(0, [](const uint32_t*, int, int, const FrameInfo&) {}));

    chain.BackBuffer().Clear(0xFF112233u);
    ASSERT_EQ(chain.ResizeBuffers(8, 6), kOk);
    EXPECT_EQ(chain.ResizeBuffers(0, 6), kErrInvalidArg);
    chain.SetViewport({1, 1, 7, 5});
    chain.Present();
    chain.BackBuffer().Clear(0xFF445566u);  // the next frame, not presented
    ASSERT_TRUE(chain.CopyPresented(copy.get()));
    EXPECT_EQ(copy->Row(2)[3], 0xFF112233u);

    uint64_t serial = 0;
    EXPECT_TRUE(chain.UseNewest(0, [&](const uint32_t* px, int w, int h, const FrameInfo& info) {
        EXPECT_EQ(px[w * h - 1], 0xFF112233u);
        EXPECT_EQ(info.bufferWidth, 8);
        EXPECT_EQ(info.viewport, (PixelRect{1, 1, 7, 5}));
        serial = info.serial;
    }));
    EXPECT_FALSE(chain.UseNewest(serial, [](const uint32_t*, int, int, const FrameInfo&) {}))
        << "no newer frame";
    chain.Present();
    EXPECT_TRUE(chain.UseNewest(serial, [&](const uint32_t* px, int, int, const FrameInfo& info) {
        EXPECT_EQ(px[0], 0xFF445566u);
        EXPECT_EQ(info.serial, serial + 1);
    }));
}

TEST(SwapChain, ChangedIsTheUnionOfTheDamageSinceTheFrameLastShown) {
    SwapChain chain(100, 80);
    const PixelRect whole{0, 0, 100, 80};
    auto changedSince = [&](uint64_t last) {
        PixelRect changed{-1, -1, -1, -1};
        EXPECT_TRUE(chain.UseNewest(last, [&](const uint32_t*, int, int, const FrameInfo& info) {
            changed = info.changed;
        }));
        return changed;
    };
    EXPECT_EQ(chain.BackBufferStale(), whole) << "the back buffer holds no frame yet";
    chain.Present({10, 10, 20, 20});  // frame 1
    EXPECT_EQ(changedSince(0), whole) << "nothing shown yet";
    EXPECT_EQ(chain.BackBufferStale(), whole) << "the back buffer holds the slot's empty store";
    chain.Present({30, 5, 40, 15});   // frame 2
    chain.Present({-5, 70, 8, 95});   // frame 3, clipped to the picture
    chain.Present({50, 50, 50, 60});  // frame 4 changes nothing
    EXPECT_EQ(changedSince(3), PixelRect{}) << "frame 4 changed nothing";
    EXPECT_EQ(changedSince(2), (PixelRect{0, 70, 8, 80}));
    EXPECT_EQ(changedSince(1), (PixelRect{0, 5, 40, 80})) << "skipped frames count";
    EXPECT_EQ(changedSince(0), whole);
    // The back buffer now holds frame 3 (the newest slot's old frame).
    EXPECT_EQ(chain.BackBufferStale(), PixelRect{});
    chain.Present();  // the plain call changes everything
    EXPECT_EQ(changedSince(4), whole);

    // Frames older than the chain remembers mean the whole picture.
    for (int i = 0; i < 40; ++i) chain.Present({1, 1, 2, 2});
    EXPECT_EQ(changedSince(20), whole);
    EXPECT_EQ(changedSince(40), (PixelRect{1, 1, 2, 2}));
}

TEST(SwapChain, AKeptFrameStaysAsItWasWhileNewerOnesComeAndOutlivesTheChain) {
    auto chain = std::make_unique<SwapChain>(8, 4);
    EXPECT_EQ(chain->KeepNewest(0, nullptr), nullptr) << "nothing presented yet";
    chain->BackBuffer().Clear(0xFF000001u);
    chain->Present();  // 1
    FrameInfo info;
    std::shared_ptr<const PixelBuffer> kept = chain->KeepNewest(0, &info);
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(info.serial, 1u);
    EXPECT_EQ(info.changed, (PixelRect{0, 0, 8, 4}));
    EXPECT_EQ(chain->KeepNewest(1, &info), nullptr) << "no newer frame";
    // The composer goes on through the other slot; the kept frame is never
    // exchanged with the back buffer.
    for (uint32_t frame = 2; frame <= 5; ++frame) {
        chain->BackBuffer().Clear(0xFF000000u | frame);
        chain->Present({0, 0, 1, 1});
        EXPECT_EQ((*kept).data()[31], 0xFF000001u) << "frame " << frame;
    }
    std::shared_ptr<const PixelBuffer> newer = chain->KeepNewest(1, &info);
    ASSERT_NE(newer, nullptr);
    EXPECT_EQ(info.serial, 5u);
    EXPECT_EQ(info.changed, (PixelRect{0, 0, 1, 1})) << "the union since the kept frame";
    EXPECT_EQ(newer->data()[0], 0xFF000005u);
    // Once a newer frame is kept the older one may be composed into again;
    // the newer one is not.
    kept.reset();
    chain->BackBuffer().Clear(0xFF000006u);
    chain->Present();
    chain->BackBuffer().Clear(0xFF000007u);
    chain->Present();
    EXPECT_EQ(newer->data()[0], 0xFF000005u);
    chain.reset();
    EXPECT_EQ(newer->data()[31], 0xFF000005u) << "the pixels outlive the chain";
}

TEST(SwapChain, BackBufferStaleFollowsTheStoreItHolds) {
    // The back buffer is exchanged with a slot on each present: while the
    // presenter reads the newest frame the back buffer gets the other slot's
    // older frame, whose missed damage it reports.
    SwapChain chain(64, 64);
    chain.Present({0, 0, 64, 64});  // 1
    chain.Present({0, 0, 64, 64});  // 2
    chain.Present({1, 1, 2, 2});    // 3: the back buffer now holds frame 2
    EXPECT_EQ(chain.BackBufferStale(), (PixelRect{1, 1, 2, 2}));
    bool inside = chain.UseNewest(0, [&](const uint32_t*, int, int, const FrameInfo& info) {
        EXPECT_EQ(info.serial, 3u);
        chain.Present({5, 5, 6, 6});  // 4 goes to the other, never used slot
        EXPECT_EQ(chain.BackBufferStale(), (PixelRect{0, 0, 64, 64}))
            << "the back buffer got a store that holds no frame";
        chain.Present({7, 7, 8, 8});  // 5 replaces 4; the back buffer holds 4
        EXPECT_EQ(chain.BackBufferStale(), (PixelRect{7, 7, 8, 8}));
    });
    EXPECT_TRUE(inside);
}
