// .akb pictures through the layer files: round trips of every variant,
// malformed pictures refused without touching memory outside any buffer, and
// pictures loaded ahead on a thread of their own.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "core/broken_file_text.h"
#include "platform/system.h"
#include "render/akb.h"
#include "render/dib.h"
#include "render/layer_file.h"
#include "render/picture_prefetch.h"
#include "render/sprite_layer.h"
#include "render/texture_layer.h"
#include "tests/render/device_fixtures.h"
#include "tests/render/layer_fixtures.h"
#include "tests/tools/akb_writer.h"
#include "tests/tools/archive_writer.h"
#include "tests/tools/lzss_encoder.h"
#include "tests/tools/resident_memory.h"
#include "tests/tools/temp_dir.h"

namespace {

std::vector<uint32_t> RandomPixels(size_t n, uint32_t seed) {
    std::mt19937 rng(seed);
    std::vector<uint32_t> v(n);
    // Smooth runs with noise, so that the coder finds both kinds of items.
    uint32_t c = rng();
    for (auto& p : v) {
        if (rng() % 5 == 0) c = rng();
        p = c;
    }
    return v;
}

// An archive of pictures, the layer file over it, and the message boxes it
// shows.
class AkbTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Boxes go to the handler only when not headless.
        if (const char* h = std::getenv("TAVROSEL_HEADLESS")) headless_ = h;
        unsetenv("TAVROSEL_HEADLESS");
        plat::SetMessageBoxHandler([this](const std::string&, const std::string& text, uint32_t) {
            boxes.push_back(text);
            return plat::kIdOk;
        });
    }
    void TearDown() override {
        CArchiveManager::SetUpdateArchive(nullptr);
        plat::SetMessageBoxHandler({});
        if (!headless_.empty()) setenv("TAVROSEL_HEADLESS", headless_.c_str(), 1);
    }

    void Add(const std::string& name, const std::string& bytes) { writer.Add(name, bytes); }
    CSpriteLayerFile& Files() {
        if (!files) {
            std::string path = dir.File("layer.arc");
            EXPECT_TRUE(writer.Save(path));
            files = std::make_unique<CSpriteLayerFile>(CStringUTF8(path), false, true);
        }
        return *files;
    }
    std::unique_ptr<ILayer> Load(const std::string& name, RECT* rect = nullptr, int x = -1,
                                 int y = -1, int mode = 0) {
        return std::unique_ptr<ILayer>(Files().LoadPicture(name, nullptr, 0, 0, rect, x, y, mode));
    }

    TempDir dir;
    ArchiveWriter writer;
    std::unique_ptr<CSpriteLayerFile> files;
    std::vector<std::string> boxes;
    std::string headless_;
};

void ExpectRect(ILayer& l, int x0, int y0, int w, int h, const std::vector<uint32_t>& pixels) {
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            ASSERT_EQ(GetPx(l, x0 + x, y0 + y), MakePx(pixels[y * w + x])) << x << "," << y;
}

TEST_F(AkbTest, FullPicturesRoundTrip) {
    auto pic = AkbPicture::Full(37, 23, RandomPixels(37 * 23, 1));
    Add("A.AKB", pic.Build());
    RECT rect;
    auto layer = Load("a.akb", &rect);
    ASSERT_TRUE(layer);
    EXPECT_EQ(layer->GetWidth(), 37);
    EXPECT_EQ(layer->GetHeight(), 23);
    EXPECT_EQ(layer->GetKind(), 0);
    ExpectRect(*layer, 0, 0, 37, 23, pic.pixels);
    EXPECT_EQ(rect, (RECT{0, 0, 37, 23}));
    EXPECT_TRUE(boxes.empty());

    // Kind 1 gives a CDIBDC; an unknown kind nothing.
    auto dc =
        std::unique_ptr<ILayer>(Files().LoadPicture("a.akb", nullptr, 1, 0, nullptr, 0, 0, 0));
    ASSERT_TRUE(dc);
    EXPECT_EQ(dc->GetKind(), 1);
    EXPECT_EQ(Files().LoadPicture("a.akb", nullptr, 7, 0, nullptr, 0, 0, 0), nullptr);
}

// A picture goes into a given sprite's own layer, or into a new sprite of
// the kind that holds (a texture sprite owns) the new layer and is listed at
// the priority.
TEST_F(AkbTest, SpriteLayerPicturesGoIntoAGivenSpriteOrANewListedOne) {
    auto pic = AkbPicture::Full(37, 23, RandomPixels(37 * 23, 3));
    Add("A.AKB", pic.Build());
    // The drawing device of a test runs without a display.
    setenv("TAVROSEL_HEADLESS", "1", 1);
    ScreenSettings settings(64, 48, 64, 48);
    DeviceScope scope;
    CSpriteManager* manager = scope.d3d->GetSpriteManager();
    const size_t listed = manager->GetDisplayList().size();

    CSpriteLayer given;
    given.Create(0, 0, 40, 30, -1);
    RECT rect{};
    EXPECT_EQ(Files().LoadSpriteLayerPicture("a.akb", &given, 0, 0, 9, &rect, 2, 3, 0), &given);
    EXPECT_EQ(given.GetPriority(), -1);
    ExpectRect(*given.GetLayer(), 2, 3, 37, 23, pic.pixels);
    EXPECT_EQ(rect, (RECT{0, 0, 37, 23}));

    for (int kind : {0, 2}) {
        SCOPED_TRACE(kind);
        std::unique_ptr<CSprite> made(
            Files().LoadSpriteLayerPicture("a.akb", nullptr, kind, 0, 9, nullptr, -1, -1, 0));
        ASSERT_TRUE(made);
        auto* sprite = dynamic_cast<CSpriteLayer*>(made.get());
        ASSERT_NE(sprite, nullptr);
        EXPECT_EQ(sprite->GetLayer()->GetKind(), kind);
        EXPECT_EQ(kind == 2, dynamic_cast<CSpriteTexture*>(made.get()) != nullptr);
        EXPECT_EQ(made->GetRect(), (RECT{0, 0, 37, 23}));
        EXPECT_EQ(made->GetPriority(), 9);
        ExpectRect(*sprite->GetLayer(), 0, 0, 37, 23, pic.pixels);
        EXPECT_EQ(manager->GetDisplayList().size(), listed + 1);
        made->Release();  // the texture sprite deletes the texture layer it owns
    }
    EXPECT_EQ(Files().LoadSpriteLayerPicture("none.akb", nullptr, 0, 0, 9, nullptr, 0, 0, 0),
              nullptr);
    EXPECT_EQ(manager->GetDisplayList().size(), listed);
}

TEST_F(AkbTest, ThreeBytePicturesTakeTheHeaderAlpha) {
    auto pic = AkbPicture::Full(9, 5, RandomPixels(45, 2));
    pic.threeBytes = true;
    pic.alpha = 0x80;
    Add("RGB.AKB", pic.Build());
    auto layer = Load("rgb.akb");
    ASSERT_TRUE(layer);
    for (auto& p : pic.pixels) p = (p & 0xFFFFFF) | 0x80000000;
    ExpectRect(*layer, 0, 0, 9, 5, pic.pixels);
}

// A picture that leaves every pixel of its layer one colour (a black screen)
// is kept as that colour without pixels, whether its pixels are stored or
// only its background is; any other leaves its pixels as they are.
TEST_F(AkbTest, APictureOfOneColourOverItsWholeLayerKeepsNoPixels) {
    constexpr uint32_t kBlack = 0xFF000000u;
    AkbPicture stored = AkbPicture::Full(30, 20, std::vector<uint32_t>(600, kBlack));
    AkbPicture background = AkbPicture::Full(30, 20, {});
    background.right = background.bottom = 0;
    background.fillBackground = true;
    background.background = kBlack;
    std::vector<uint32_t> dotted(600, kBlack);
    dotted[599] = 0xFF000001u;
    std::vector<uint32_t> lowerRow(600, kBlack);
    lowerRow[300] = 0xFE000000u;
    const struct {
        const char* name;
        AkbPicture picture;
        int x, y;  // where it goes in a 30 x 20 layer filled with kBlack first
        bool oneColour;
    } cases[] = {
        {"black, stored", stored, 0, 0, true},
        {"black, its background alone", background, 0, 0, true},
        {"black but its last pixel", AkbPicture::Full(30, 20, dotted), 0, 0, false},
        {"black but one pixel's alpha half way down", AkbPicture::Full(30, 20, lowerRow), 0, 0,
         false},
        {"transparent", AkbPicture::Full(30, 20, std::vector<uint32_t>(600, 0)), 0, 0, false},
        {"black, smaller, over black", AkbPicture::Full(10, 4, std::vector<uint32_t>(40, kBlack)),
         5, 5, true},
        {"white, smaller, over black",
         AkbPicture::Full(10, 4, std::vector<uint32_t>(40, 0xFFFFFFFFu)), 5, 5, false},
    };
    for (size_t n = 0; n < std::size(cases); ++n)
        Add("ONE" + std::to_string(n) + ".AKB", cases[n].picture.Build());
    for (size_t n = 0; n < std::size(cases); ++n) {
        const auto& c = cases[n];
        SCOPED_TRACE(c.name);
        CDIB layer;
        layer.Create(30, 20);
        layer.FillRect(0, 0, 30, 19, kBlack, 1);
        layer.FillRect(0, 19, 30, 1, kBlack, 1);
        const CStringUTF8 name(("one" + std::to_string(n) + ".akb").c_str());
        ASSERT_EQ(Files().LoadPicture(name, &layer, 0, 0, nullptr, c.x, c.y, 0), &layer);
        EXPECT_EQ(layer.IsOneColour(nullptr), c.oneColour);
        const std::vector<uint32_t>& pixels = c.picture.pixels;
        for (int y = 0; y < 20; ++y)
            for (int x = 0; x < 30; ++x) {
                const int px = x - c.x, py = y - c.y;
                const bool inside = px >= 0 && py >= 0 && px < c.picture.width &&
                                    py < c.picture.height && !pixels.empty();
                ASSERT_EQ(GetPx(layer, x, y),
                          MakePx(inside ? pixels[py * c.picture.width + px] : kBlack))
                    << x << "," << y;
            }
    }
    EXPECT_TRUE(boxes.empty());
}

// Loaded into a layer it had been drawn on, a black picture of the screen's
// size gives the layer's memory back.
TEST_F(AkbTest, ABlackScreenLoadedGivesTheLayersMemoryBack) {
    constexpr int kW = 2048, kH = 1536;  // 12 MiB
    Add("KURO.AKB", AkbPicture::Full(kW, kH, std::vector<uint32_t>(kW * kH, 0xFF000000u)).Build());
    CDIB layer;
    layer.Create(kW, kH);
    layer.FillRect(0, 0, kW, kH / 2, 0xFF808080u, 1);
    layer.FillRect(0, kH / 2, kW, kH / 2, 0xFF404040u, 1);
    Files();
    const long drawn = ResidentKiB();
    ASSERT_EQ(Files().LoadPicture("kuro.akb", &layer, 0, 0, nullptr, 0, 0, 0), &layer);
    EXPECT_TRUE(layer.IsOneColour(nullptr));
    EXPECT_LT(ResidentKiB(), drawn - 9 * 1024);
}

TEST_F(AkbTest, StoredRectanglePositionAndBackgroundBands) {
    AkbPicture pic;
    pic.width = 12;
    pic.height = 10;
    pic.left = 3;
    pic.top = 2;
    pic.right = 8;
    pic.bottom = 7;
    pic.pixels = RandomPixels(25, 3);
    pic.fillBackground = true;
    pic.background = 0x40102030;
    Add("BAND.AKB", pic.Build());
    pic.background = 0;
    Add("CLEAR.AKB", pic.Build());
    AkbPicture empty = pic;
    empty.right = empty.left;  // nothing stored: the whole area is background
    empty.pixels.clear();
    empty.background = 0x7F010203;
    Add("EMPTY.AKB", empty.Build());

    // Into a given layer at (4, 1): the rectangle lands at (7, 3).
    CDIB layer;
    layer.Create(20, 14);
    layer.FillRect(0, 0, 20, 14, 0xFFABCDEF, 1);
    RECT rect;
    ASSERT_EQ(Files().LoadPicture("band.akb", &layer, 0, 0, &rect, 4, 1, 0), &layer);
    EXPECT_EQ(rect, (RECT{3, 2, 8, 7}));  // the header's, not moved by x, y
    ExpectRect(layer, 7, 3, 5, 5, pic.pixels);
    for (int y = 0; y < 14; ++y)
        for (int x = 0; x < 20; ++x) {
            bool inPicture = x >= 4 && x < 16 && y >= 1 && y < 11;
            bool inRect = x >= 7 && x < 12 && y >= 3 && y < 8;
            if (inRect) continue;
            ASSERT_EQ(GetPx(layer, x, y), MakePx(inPicture ? 0x40102030 : 0xFFABCDEF))
                << x << "," << y;
        }
    // Mode 1 reports the picture's area; colour 0 clears around the rectangle...
    layer.FillRect(0, 0, 20, 14, 0xFFABCDEF, 1);
    ASSERT_TRUE(Files().LoadPicture("clear.akb", &layer, 0, 0, &rect, 4, 1, 2));
    EXPECT_EQ(rect, (RECT{4, 1, 16, 11}));
    EXPECT_EQ(GetPx(layer, 4, 1), Px{});
    // ... except in mode 1, where nothing outside the rectangle is touched.
    layer.FillRect(0, 0, 20, 14, 0xFFABCDEF, 1);
    ASSERT_TRUE(Files().LoadPicture("clear.akb", &layer, 0, 0, &rect, 4, 1, 1));
    EXPECT_EQ(GetPx(layer, 4, 1), MakePx(0xFFABCDEF));
    ExpectRect(layer, 7, 3, 5, 5, pic.pixels);

    auto whole = Load("empty.akb");
    ASSERT_TRUE(whole);
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 12; ++x) ASSERT_EQ(GetPx(*whole, x, y), MakePx(0x7F010203));
}

TEST_F(AkbTest, ARectangleCoveringThePictureFillsNoBand) {
    auto pic = AkbPicture::Full(6, 4, RandomPixels(24, 4));
    pic.fillBackground = true;
    pic.background = 0xFF00FF00;
    Add("FULL.AKB", pic.Build());
    CDIB layer;
    layer.Create(8, 6);
    layer.FillRect(0, 0, 8, 6, 0x11111111, 1);
    ASSERT_TRUE(Files().LoadPicture("full.akb", &layer, 0, 0, nullptr, 1, 1, 0));
    ExpectRect(layer, 1, 1, 6, 4, pic.pixels);
    EXPECT_EQ(GetPx(layer, 0, 0), MakePx(0x11111111));
    EXPECT_EQ(GetPx(layer, 7, 5), MakePx(0x11111111));
}

// A difference picture over its base: pure green leaves the base showing and
// the base's alpha stays.
TEST_F(AkbTest, DifferencePicturesOverTheirBase) {
    auto base = AkbPicture::Full(10, 8, RandomPixels(80, 5));
    Add("BASE.AKB", base.Build());
    AkbPicture diff;
    diff.width = 10;
    diff.height = 8;
    diff.left = 2;
    diff.top = 3;
    diff.right = 7;
    diff.bottom = 6;
    diff.baseName = "base.bmp";  // only the part before the "." counts
    diff.pixels = RandomPixels(15, 6);
    for (size_t i = 0; i < diff.pixels.size(); i += 2) diff.pixels[i] = 0x5500FF00;
    Add("DIFF.AKB", diff.Build());
    // A difference of a difference.
    AkbPicture diff2 = diff;
    diff2.baseName = "diff.akb";
    diff2.left = 0;
    diff2.top = 0;
    diff2.right = 1;
    diff2.bottom = 1;
    diff2.pixels = {0xFF123456};
    Add("DIFF2.AKB", diff2.Build());

    CDIB work;
    work.Create(16, 16);
    Files().SetWorkLayer(&work);
    RECT rect;
    auto layer = Load("diff2.akb", &rect);
    ASSERT_TRUE(layer);
    EXPECT_EQ(rect, (RECT{0, 0, 1, 1}));
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 10; ++x) {
            Px want = MakePx(base.pixels[y * 10 + x]);
            if (x >= 2 && x < 7 && y >= 3 && y < 6) {
                uint32_t d = diff.pixels[(y - 3) * 5 + (x - 2)];
                if ((d & 0xFFFFFF) != 0x00FF00) {
                    Px c = MakePx(d);
                    c.a = want.a;
                    want = c;
                }
            }
            if (x == 0 && y == 0) want = Px{0x56, 0x34, 0x12, want.a};
            ASSERT_EQ(GetPx(*layer, x, y), want) << x << "," << y;
        }
    EXPECT_TRUE(boxes.empty());
    // The work layer holds the last difference as decoded.
    EXPECT_EQ(GetPx(work, 0, 0), MakePx(0xFF123456));

    // Without a work layer a temporary one serves.
    Files().SetWorkLayer(nullptr);
    auto again = Load("diff2.akb");
    ASSERT_TRUE(again);
    EXPECT_EQ(0, std::memcmp(again->GetBits(), layer->GetBits(), 10 * 8 * 4));
}

TEST_F(AkbTest, MissingBaseIsReportedAndTheDifferenceStillApplies) {
    AkbPicture diff = AkbPicture::Full(4, 3, RandomPixels(12, 7));
    diff.baseName = "nothere.akb";
    Add("ORPHAN.AKB", diff.Build());
    auto layer = Load("orphan.akb");
    ASSERT_TRUE(layer);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].find("nothere.akb"), std::string::npos) << boxes[0];
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 4; ++x) {
            Px want = MakePx(diff.pixels[y * 4 + x]);
            want.a = 0;  // the colour is keyed onto a zeroed layer
            ASSERT_EQ(GetPx(*layer, x, y), want);
        }
}

TEST_F(AkbTest, MissingFilesAndRangeErrorsAreReported) {
    Add("P.AKB", AkbPicture::Full(5, 5, RandomPixels(25, 8)).Build());
    CLayerFile::SetErrorFormatter(
        [](const CStringUTF8& m) { return CStringUTF8("start.mes(12)\n") + m; });
    EXPECT_EQ(Load("none.akb"), nullptr);
    CLayerFile::SetErrorFormatter(nullptr);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].rfind("start.mes(12)\n", 0), 0u) << boxes[0];

    CDIB small;
    small.Create(6, 6);
    EXPECT_EQ(Files().LoadPicture("p.akb", &small, 0, 0, nullptr, 2, 0, 0), nullptr);
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[1],
              "LoadPicture image range error : p.akb\n"
              "  Image range > Left =    2, Top =    0, Right =    7, Bottom =    5\n"
              "  Layer range > Left =    0, Top =    0, Right =    6, Bottom =    6\n");
    EXPECT_EQ(Files().LoadPicture("p.akb", &small, 0, 0, nullptr, -2, 0, 0), nullptr);
    ASSERT_EQ(boxes.size(), 3u);
    EXPECT_EQ(boxes[2].find("Layer range"), std::string::npos);
    // -1 means 0.
    EXPECT_EQ(Files().LoadPicture("p.akb", &small, 0, 0, nullptr, -1, -1, 0), &small);
}

// Hand-made streams: the first reference reads the zeroed ring, and one with
// b1 = 0x0F copies 18 bytes.
TEST_F(AkbTest, ReferencesReadTheRing) {
    AkbPicture pic = AkbPicture::Full(6, 1, {});
    // Flag byte: reference, literal x6 (bits 1-6), reference.
    std::string stream = {char(0x7E), char(0x00), char(0x0F)};  // 18 zero bytes
    for (int i = 1; i <= 6; ++i) stream.push_back(char(i));
    Add("RING.AKB", pic.Header() + stream);
    auto layer = Load("ring.akb");
    ASSERT_TRUE(layer);
    // Bytes 18..23 are 1..6 (pixels 4 and 5 hold 0, 0, 1, 2 and 3, 4, 5, 6);
    // the top row adds each pixel to the one on its right.
    EXPECT_EQ(GetPx(*layer, 3, 0), (Px{0, 0, 0, 0}));
    EXPECT_EQ(GetPx(*layer, 4, 0), (Px{0, 0, 1, 2}));
    EXPECT_EQ(GetPx(*layer, 5, 0), (Px{3, 4, 6, 8}));
}

// Every malformation refused or decoded within bounds, never read or written
// outside a buffer (the sanitizers watch).
TEST_F(AkbTest, MalformedPicturesAreRefusedCleanly) {
    auto good = AkbPicture::Full(16, 9, RandomPixels(144, 9));
    std::string bytes = good.Build();
    Add("SHORT.AKB", bytes.substr(0, 31));
    Add("MAGIC.AKB", "AKBX" + bytes.substr(4));
    AkbPicture outside = good;
    outside.right = 17;
    Add("OUTSIDE.AKB", outside.Build());
    AkbPicture negative = good;
    negative.left = -1;
    Add("NEGATIVE.AKB", negative.Build());
    AkbPicture flipped = good;
    flipped.top = 5;
    flipped.bottom = 4;
    Add("FLIPPED.AKB", flipped.Build());
    AkbPicture diff = good;
    diff.baseName = "base.akb";
    Add("DIFFSHORT.AKB", diff.Build().substr(0, 50));
    AkbPicture self = good;
    self.baseName = "self.akb";
    Add("SELF.AKB", self.Build());
    AkbPicture loopA = good, loopB = good;
    loopA.baseName = "loopb.x";
    loopB.baseName = "loopa.x";
    Add("LOOPA.AKB", loopA.Build());
    Add("LOOPB.AKB", loopB.Build());
    AkbPicture noDot = good;
    noDot.baseName = std::string(32, 'n');
    Add("NODOT.AKB", noDot.Build());
    AkbPicture huge;
    huge.width = 65535;
    huge.height = 65535;
    huge.right = 65535;
    huge.bottom = 65535;
    Add("HUGE.AKB", huge.Header() + std::string(40, '\0'));
    // 34 bytes declaring 16384 x 16384: within a layer's sides, 1 GB.
    AkbPicture square;
    square.width = square.height = 16384;
    Add("SQUARE.AKB", square.Header() + std::string(2, '\0'));
    AkbPicture wide = AkbPicture::Full(40, 4, RandomPixels(160, 10));
    wide.baseName = "p.akb";
    Add("WIDE.AKB", wide.Build());

    // A broken header is told, naming the file.
    for (const char* name : {"short.akb", "magic.akb", "outside.akb", "negative.akb", "flipped.akb",
                             "diffshort.akb", "nodot.akb"}) {
        SCOPED_TRACE(name);
        boxes.clear();
        EXPECT_EQ(Load(name), nullptr);
        EXPECT_EQ(boxes, std::vector<std::string>{
                             std::string("ファイルの読み込みに失敗しました\n") + name});
    }
    // A picture that is its own base, or whose base is already being loaded,
    // is refused and told like a file that cannot be read; the outer one of
    // a loop applies over what it has.
    boxes.clear();
    EXPECT_EQ(Load("self.akb"), nullptr);
    EXPECT_EQ(boxes, std::vector<std::string>{"ファイルの読み込みに失敗しました\nself.akb"});
    boxes.clear();
    SetPlayerLanguage(0);
    EXPECT_EQ(Load("self.akb"), nullptr);
    SetPlayerLanguage(3);
    EXPECT_EQ(boxes, std::vector<std::string>{"The file could not be read.\nself.akb"});
    boxes.clear();
    EXPECT_NE(Load("loopa.akb"), nullptr);
    EXPECT_EQ(boxes, std::vector<std::string>{"ファイルの読み込みに失敗しました\nloopb.akb"});
    // Larger than any picture read: refused with the read-failure message
    // before a layer is sized from the header (16384 x 16384 would fit a
    // layer's sides and take 1 GB).
    for (const char* name : {"huge.akb", "square.akb"}) {
        boxes.clear();
        EXPECT_EQ(Load(name), nullptr);
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0], std::string("ファイルの読み込みに失敗しました\n") + name);
    }
    // A difference larger than the work layer.
    CDIB work;
    work.Create(20, 20);
    Files().SetWorkLayer(&work);
    CDIB target;
    target.Create(40, 4);
    EXPECT_EQ(Files().LoadPicture("wide.akb", &target, 0, 0, nullptr, 0, 0, 0), nullptr);
}

TEST_F(AkbTest, CutStreamsDecodeWhatTheyHoldAndNoMore) {
    auto pic = AkbPicture::Full(13, 7, RandomPixels(91, 11));
    std::string stream = pic.Build().substr(32);
    CDIB layer;
    layer.Create(15, 9);
    // Every cut: at the start, inside a flag group, inside a reference.
    for (size_t cut = 0; cut <= stream.size(); ++cut) {
        std::string bytes = pic.Header() + stream.substr(0, cut);
        std::vector<uint8_t> exact(bytes.begin(), bytes.end());  // no slack for overreads
        CAkb akb(exact.data(), static_cast<uint32_t>(exact.size()));
        layer.FillRect(0, 0, 15, 9, 0xFFFFFFFF, 1);
        ASSERT_TRUE(akb.Decode(&layer, 1, 1, nullptr, 0));
        // Outside the rectangle nothing changes.
        for (int y = 0; y < 9; ++y)
            for (int x = 0; x < 15; ++x)
                if (x == 0 || y == 0 || x == 14 || y == 8) {
                    ASSERT_EQ(GetPx(layer, x, y), MakePx(0xFFFFFFFF)) << cut;
                }
    }
    // Through the layer file, a cut picture shows what it holds and is told.
    Add("CUT.AKB", pic.Build().substr(0, 32 + stream.size() / 2));
    boxes.clear();
    EXPECT_NE(Load("cut.akb"), nullptr);
    EXPECT_EQ(boxes, std::vector<std::string>{"ファイルの読み込みに失敗しました\ncut.akb"});

    // Extra bytes after a whole stream are never decoded past the rectangle.
    std::string longer = pic.Build() + LzssEncodeLiterals(std::string(64, 'z'));
    std::vector<uint8_t> exact(longer.begin(), longer.end());
    CAkb akb(exact.data(), static_cast<uint32_t>(exact.size()));
    ASSERT_TRUE(akb.Decode(&layer, 1, 1, nullptr, 0));
    ExpectRect(layer, 1, 1, 13, 7, pic.pixels);
    EXPECT_EQ(GetPx(layer, 14, 8), MakePx(0xFFFFFFFF));
}

// A rectangle as wide as the layer is decoded straight into the layer's rows
// (they follow each other in memory); one narrower than its layer goes
// through a buffer. Both ways give the same pictures at every height, and a
// stream cut anywhere is told and leaves the rows around the rectangle as
// they were (inside it, what a cut picture shows past its data is not kept).
TEST_F(AkbTest, RectanglesAsWideAsTheLayerDecodeLikeNarrowerOnes) {
    const uint32_t kOutside = 0xFF5A5A5A;
    for (uint16_t height : {1, 2, 3, 6, 7}) {
        auto pic = AkbPicture::Full(5, height, RandomPixels(5u * height, 40 + height));
        const std::string whole = pic.Build();
        CDIB exact, wider;
        exact.Create(5, height + 4);
        wider.Create(6, height + 4);
        for (size_t cut = 32; cut <= whole.size(); ++cut) {
            SCOPED_TRACE(::testing::Message() << height << " rows, cut at " << cut);
            std::vector<uint8_t> bytes(whole.begin(), whole.begin() + static_cast<ptrdiff_t>(cut));
            CAkb akb(bytes.data(), static_cast<uint32_t>(bytes.size()));
            bool cutShort[2] = {false, false};
            int i = 0;
            for (CDIB* layer : {&exact, &wider}) {
                layer->FillRect(0, 0, layer->GetWidth(), height + 4, kOutside, 1);
                ASSERT_TRUE(akb.Decode(layer, 0, 2, nullptr, 0, &cutShort[i++]));
            }
            EXPECT_EQ(cutShort[0], cut < whole.size());
            EXPECT_EQ(cutShort[1], cutShort[0]);
            for (int y = 0; y < height + 4; ++y)
                for (int x = 0; x < 5; ++x) {
                    if (y < 2 || y >= height + 2) {
                        ASSERT_EQ(GetPx(exact, x, y), MakePx(kOutside)) << x << "," << y;
                    }
                }
            if (cut == whole.size()) {
                ExpectRect(exact, 0, 2, 5, height, pic.pixels);
                ExpectRect(wider, 0, 2, 5, height, pic.pixels);
            }
        }
    }
}

// Whether two layers hold the same picture, pixel for pixel.
void ExpectSameLayer(ILayer& got, ILayer& want) {
    ASSERT_EQ(got.GetKind(), want.GetKind());
    ASSERT_EQ(got.GetWidth(), want.GetWidth());
    ASSERT_EQ(got.GetHeight(), want.GetHeight());
    EXPECT_EQ(0, std::memcmp(got.GetBits(), want.GetBits(),
                             static_cast<size_t>(got.GetWidth()) * got.GetHeight() * 4));
}

// A picture with a stored rectangle and a background band, so that the
// rectangle a load reports and the band are both checked.
AkbPicture BandedPicture(uint32_t seed) {
    AkbPicture pic;
    pic.width = 48;
    pic.height = 30;
    pic.left = 3;
    pic.top = 2;
    pic.right = 40;
    pic.bottom = 27;
    pic.pixels = RandomPixels(37 * 25, seed);
    pic.fillBackground = true;
    pic.background = 0x80102030;
    return pic;
}

// What a prefetch gives equals what the loader gives for the same picture,
// wherever the picture comes from: a later archive of the list, or the update
// archive that is searched before the list.
TEST_F(AkbTest, PrefetchedPicturesEqualANormalLoad) {
    ArchiveWriter later, update;
    later.Add("LATER.AKB", BandedPicture(20).Build());
    Add("UPDATED.AKB", BandedPicture(21).Build());
    update.Add("UPDATED.AKB", BandedPicture(22).Build());
    ASSERT_TRUE(writer.Save(dir.File("first.arc")));
    ASSERT_TRUE(later.Save(dir.File("later.arc")));
    ASSERT_TRUE(update.Save(dir.File("update.arc")));
    files = std::make_unique<CSpriteLayerFile>(
        CStringUTF8(dir.File("first.arc") + ";" + dir.File("later.arc")), false, true);
    CArchiveFile updateArchive;
    updateArchive.OpenArchive(CStringUTF8(dir.File("update.arc")), false, true);
    CArchiveManager::SetUpdateArchive(&updateArchive);

    CPicturePrefetch prefetch;
    for (const char* name : {"later.akb", "updated.akb"}) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(prefetch.Start(Files(), name, 0, 0, 0, 0, 0));
        EXPECT_TRUE(prefetch.Pending());
        RECT got{}, want{};
        std::unique_ptr<ILayer> taken(prefetch.Take(name, 0, 0, &got, 0, 0, 0));
        EXPECT_FALSE(prefetch.Pending());
        std::unique_ptr<ILayer> loaded(Files().LoadPicture(name, nullptr, 0, 0, &want, 0, 0, 0));
        ASSERT_TRUE(taken);
        ASSERT_TRUE(loaded);
        ExpectSameLayer(*taken, *loaded);
        EXPECT_EQ(got, want);
    }
    // In a sprite as the loader makes one without a sprite.
    ASSERT_TRUE(prefetch.Start(Files(), "later.akb", 0, 0, 0, 0, 0));
    std::unique_ptr<CSprite> sprite(prefetch.TakeSprite("later.akb", 0, 0, -1, nullptr, 0, 0, 0));
    std::unique_ptr<ILayer> loaded(
        Files().LoadPicture("later.akb", nullptr, 0, 0, nullptr, 0, 0, 0));
    auto* held = dynamic_cast<CSpriteLayer*>(sprite.get());
    ASSERT_NE(held, nullptr);
    EXPECT_EQ(held->GetPriority(), -1);
    ExpectSameLayer(*held->GetLayer(), *loaded);
    sprite->Release();
    EXPECT_TRUE(boxes.empty());
}

// A prefetch that cannot give the whole picture a normal load gives, or that
// is taken for another load, gives nothing and shows nothing: the normal load
// then runs and shows its message, once, as it always has.
TEST_F(AkbTest, APrefetchGivesNothingButTheWholePictureOfTheSameLoad) {
    const auto good = AkbPicture::Full(16, 9, RandomPixels(144, 30));
    const std::string bytes = good.Build();
    Add("GOOD.AKB", bytes);
    Add("CUT.AKB", bytes.substr(0, bytes.size() - 40));
    Add("MAGIC.AKB", "AKBX" + bytes.substr(4));
    AkbPicture huge;
    huge.width = huge.height = 16384;
    Add("HUGE.AKB", huge.Header() + std::string(2, '\0'));
    AkbPicture diff = AkbPicture::Full(16, 9, RandomPixels(144, 31));
    diff.baseName = "good.akb";
    Add("DIFF.AKB", diff.Build());

    struct Case {
        const char* name;
        size_t shownByTheLoad;
    };
    for (const Case& c : {Case{"none.akb", 1}, Case{"cut.akb", 1}, Case{"magic.akb", 1},
                          Case{"huge.akb", 1}, Case{"diff.akb", 0}}) {
        SCOPED_TRACE(c.name);
        boxes.clear();
        CPicturePrefetch prefetch;
        ASSERT_TRUE(prefetch.Start(Files(), c.name, 0, 0, 0, 0, 0));
        EXPECT_EQ(prefetch.Take(c.name, 0, 0, nullptr, 0, 0, 0), nullptr);
        EXPECT_TRUE(boxes.empty());
        Load(c.name, nullptr, 0, 0);
        EXPECT_EQ(boxes.size(), c.shownByTheLoad);
    }

    // Any argument other than the started ones takes nothing, and ends the
    // prefetch.
    struct Other {
        const char* name;
        int32_t kind, renderTarget, x, y, mode;
    };
    for (const Other& o : {Other{"GOOD.AKB", 0, 0, 0, 0, 0}, Other{"good.akb", 1, 0, 0, 0, 0},
                           Other{"good.akb", 0, 1, 0, 0, 0}, Other{"good.akb", 0, 0, 1, 0, 0},
                           Other{"good.akb", 0, 0, 0, 1, 0}, Other{"good.akb", 0, 0, 0, 0, 1}}) {
        CPicturePrefetch prefetch;
        ASSERT_TRUE(prefetch.Start(Files(), "good.akb", 0, 0, 0, 0, 0));
        EXPECT_EQ(prefetch.Take(o.name, o.kind, o.renderTarget, nullptr, o.x, o.y, o.mode),
                  nullptr);
        EXPECT_FALSE(prefetch.Pending());
        EXPECT_EQ(prefetch.Take("good.akb", 0, 0, nullptr, 0, 0, 0), nullptr);
    }
    // Only memory layers are loaded ahead.
    CPicturePrefetch prefetch;
    EXPECT_FALSE(prefetch.Start(Files(), "good.akb", 2, 0, 0, 0, 0));
    EXPECT_FALSE(prefetch.Pending());
    EXPECT_TRUE(boxes.empty());
}

// The loading thread against the main thread: a take right after the start
// waits for it, a new start or the end of the prefetch while it decodes
// waits too, and the main thread's loads, the shared update archive's
// included, run meanwhile without touching what the thread reads.
TEST_F(AkbTest, ThreadedPrefetchAgainstTakesLoadsAndTeardown) {
    const auto sheet = AkbPicture::Full(256, 160, RandomPixels(256 * 160, 40));
    Add("SHEET.AKB", sheet.Build());
    ArchiveWriter update;
    update.Add("OTHER.AKB", BandedPicture(41).Build());
    ASSERT_TRUE(update.Save(dir.File("update.arc")));
    CArchiveFile updateArchive;
    updateArchive.OpenArchive(CStringUTF8(dir.File("update.arc")), false, true);
    CArchiveManager::SetUpdateArchive(&updateArchive);
    std::unique_ptr<ILayer> want(Load("sheet.akb", nullptr, 0, 0));
    ASSERT_TRUE(want);

    for (int round = 0; round < 8; ++round) {
        SCOPED_TRACE(round);
        CPicturePrefetch prefetch;
        ASSERT_TRUE(prefetch.Start(Files(), "sheet.akb", 0, 0, 0, 0, 0));
        std::unique_ptr<ILayer> beside(Load(round % 2 ? "other.akb" : "sheet.akb", nullptr, 0, 0));
        EXPECT_TRUE(beside);
        std::unique_ptr<ILayer> taken(prefetch.Take("sheet.akb", 0, 0, nullptr, 0, 0, 0));
        ASSERT_TRUE(taken);
        ExpectSameLayer(*taken, *want);

        // Started again while decoding, then dropped, then destroyed while
        // decoding.
        ASSERT_TRUE(prefetch.Start(Files(), "sheet.akb", 0, 0, 0, 0, 0));
        ASSERT_TRUE(prefetch.Start(Files(), "sheet.akb", 0, 0, 0, 0, 0));
        prefetch.Drop();
        EXPECT_FALSE(prefetch.Pending());
        ASSERT_TRUE(prefetch.Start(Files(), "sheet.akb", 0, 0, 0, 0, 0));
    }
    EXPECT_TRUE(boxes.empty());
}

}  // namespace

// The size limit is on the picture's area, whatever its shape.
TEST(AkbLimitTest, AreaUpToTheLimitIsAccepted) {
    const struct {
        uint16_t width, height;
        bool within;
    } cases[] = {
        {8192, 8192, true}, {8193, 8192, false},   {65535, 1024, true}, {65535, 1025, false},
        {1, 65535, true},   {16384, 16384, false}, {0, 0, true},
    };
    for (const auto& c : cases) {
        AkbPicture pic;
        pic.width = c.width;
        pic.height = c.height;
        const std::string header = pic.Header();
        CAkb akb(reinterpret_cast<const uint8_t*>(header.data()),
                 static_cast<uint32_t>(header.size()));
        EXPECT_EQ(akb.IsWithinSizeLimit(), c.within) << c.width << " x " << c.height;
    }
}
