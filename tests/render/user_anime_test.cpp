// The prompt's cells, the picture steps on the document's full-screen layers
// and the redraw of the layer snapshot from its pictures.
#include <gtest/gtest.h>

#include <map>
#include <memory>

#include "core/task.h"
#include "render/anime_manager.h"
#include "render/layer_file.h"
#include "render/layer_snapshot.h"
#include "render/pronpt_anm.h"
#include "render/sprite_anime.h"
#include "render/sprite_layer.h"
#include "render/user_anime.h"
#include "tests/tools/akb_writer.h"
#include "tests/tools/archive_writer.h"
#include "tests/tools/temp_dir.h"

namespace {

constexpr int32_t kW = kAnimeScreenWidth;
constexpr int32_t kH = kAnimeScreenHeight;

uint32_t At(ILayer& l, int32_t x, int32_t y) {
    return *reinterpret_cast<const uint32_t*>(l.GetPixelPtr(x, y));
}

std::unique_ptr<CSpriteLayer> MakeSprite(int32_t w, int32_t h, uint32_t fill) {
    auto sprite = std::make_unique<CSpriteLayer>();
    sprite->Create(0, 0, w, h, -1);
    sprite->FillRect(0, 0, w, h, fill, 1);
    return sprite;
}

// The document's sprite-layer map, layer archive and task list, installed
// for one test; a worker ticks the tasks.
class AnimeDocument : public IAnimeDocument {
public:
    AnimeDocument() : worker_(tasks_) {
        SetAnimeDocument(this);
        worker_.Start();
    }
    ~AnimeDocument() override {
        worker_.Stop();
        SetAnimeDocument(nullptr);
    }
    CSpriteLayer* FindSpriteLayer(int32_t number) override {
        auto it = layers.find(number);
        return it == layers.end() ? nullptr : it->second.get();
    }
    bool IsScriptAnimating() override { return false; }
    CArchiveManager* GetDataArchive() override { return nullptr; }
    CLayerFile* GetLayerArchive() override { return archive.get(); }
    bool IsFadeSpriteVisible() override { return fadeVisible; }
    CAppTask* GetTaskList() override { return &tasks_; }

    CSpriteLayer& Layer(int32_t number, uint32_t fill, int32_t w = kW, int32_t h = kH) {
        layers[number] = MakeSprite(w, h, fill);
        return *layers[number];
    }

    std::map<int32_t, std::unique_ptr<CSpriteLayer>> layers;
    std::unique_ptr<CLayerFile> archive;
    bool fadeVisible = false;

private:
    CAppTask tasks_;
    CAppTaskWorker worker_;
};

TEST(PronptAnmTest, CellsCycleThroughTheSheetColumnOfItsState) {
    // Two columns of four cells, each cell one colour: 0xC0 + 16 x column + cell.
    CDIB sheet;
    sheet.Create(2 * 58, 4 * 58);
    for (int col = 0; col < 2; ++col)
        for (int cell = 0; cell < 4; ++cell)
            sheet.FillRect(col * 58, cell * 58, 58, 58, 0xFF0000C0u + 16 * col + cell, 1);
    auto target = MakeSprite(58, 58, 0);
    target->SetVisibleFlag(0);

    CPronptAnm prompt(&sheet, target.get(), target.get(), 0, 0, 58, 0, 4);
    auto shown = [&] {
        const uint32_t p = At(*target, 0, 0);
        EXPECT_EQ(At(*target, 57, 57), p);  // the whole cell
        return static_cast<int>(p & 0xFF) - 0xC0;
    };

    // Played as a sprite step: the start draws cell 0 and shows the part,
    // every frame the next cell, the end hides it.
    CAppTask tasks;  // ticked by hand below
    CSpriteAnime anime(&tasks, nullptr, nullptr);
    SPRITE_ANIME_STEP step;
    SpriteAnimeStep_Init(step, 9);
    step.flags = kStepUser;
    step.userAnime = &prompt;
    target->PushAnimeStep(step);
    anime.AddSprite(target.get());
    anime.Start(0, 0, 0);
    EXPECT_EQ(target->IsVisible(), 1);
    std::vector<int> cells{shown()};
    for (int n = 0; n < 8; ++n) {
        anime.Tick();
        cells.push_back(shown());
    }
    EXPECT_EQ(cells, (std::vector<int>{0, 1, 2, 3, 0, 1, 2, 3, 0}));
    for (int n = 0; n < 3 && target->IsVisible(); ++n) anime.Tick();
    EXPECT_EQ(target->IsVisible(), 0);  // the step has ended

    // State 1 reads the second column; the cell goes back to 0 on request.
    prompt.SetState(1);
    prompt.SetCell(0);
    prompt.Update(0, 1);
    EXPECT_EQ(shown(), 16);
    prompt.Update(1, 1);
    EXPECT_EQ(shown(), 17);
    EXPECT_EQ(prompt.GetCell(), 2);

    // A cell past the count starts over at the first.
    prompt.SetCell(99);
    prompt.Update(0, 1);
    EXPECT_EQ(shown(), 16);
}

TEST(UserAnimeTest, OverlayFadesInAndIsCommittedToTheBase) {
    AnimeDocument doc;
    CSpriteLayer& base = doc.Layer(0, 0xFF000000);
    CSpriteLayer& overlay = doc.Layer(6, 0xFFFF0000);
    overlay.SetVisibleFlag(0);
    FadeInOverlayAndCommit(3);
    EXPECT_EQ(At(base, 0, 0), 0xFFFF0000u);
    EXPECT_EQ(At(base, kW - 1, kH - 1), 0xFFFF0000u);
    EXPECT_EQ(overlay.IsVisible(), 0);
    EXPECT_EQ(overlay.GetAlpha(), 255);
}

TEST(UserAnimeTest, DocumentLayersFadeAndCrossFade) {
    AnimeDocument doc;
    USER_ANIME_LAYERS holder;
    CreateDocumentLayer(holder);
    ASSERT_TRUE(holder.first && holder.second);
    EXPECT_EQ(holder.first->GetPriority(), 5);
    EXPECT_EQ(holder.second->GetPriority(), -1);
    EXPECT_EQ(holder.first->GetRect(), (RECT{0, 0, kW, kH}));

    // Hidden: takes the second layer's picture and fades in.
    holder.first->SetVisibleFlag(0);
    holder.second->FillRect(0, 0, kW, kH, 0xFF0000FF, 1);
    UserAnimeCopyAndCrossFade(holder, 3);
    EXPECT_EQ(holder.first->IsVisible(), 1);
    EXPECT_EQ(holder.first->GetAlpha(), 255);
    EXPECT_EQ(At(*holder.first, 100, 100), 0xFF0000FFu);

    // Shown: cross-fades to the new picture and ends holding it.
    holder.second->FillRect(0, 0, kW, kH, 0xFF00FF00, 1);
    UserAnimeCopyAndCrossFade(holder, 3);
    EXPECT_EQ(At(*holder.first, 100, 100), 0xFF00FF00u);
    EXPECT_EQ(At(*holder.first, kW - 1, 0), 0xFF00FF00u);

    UserAnimeFadeOut(holder, 3);
    EXPECT_EQ(holder.first->IsVisible(), 0);
    EXPECT_EQ(holder.first->GetAlpha(), 0);

    // The snapshot fades in from layer 4 only while hidden, and out only
    // while shown.
    doc.Layer(4, 0xFF123456);
    FadeInLayerSnapshot(holder, 3);
    EXPECT_EQ(holder.first->IsVisible(), 1);
    EXPECT_EQ(holder.first->GetAlpha(), 255);
    EXPECT_EQ(At(*holder.first, 5, 5), 0xFF123456u);
    doc.layers[4]->FillRect(0, 0, kW, kH, 0xFF654321, 1);
    FadeInLayerSnapshot(holder, 3);
    EXPECT_EQ(At(*holder.first, 5, 5), 0xFF123456u);
    FadeOutLayerSnapshot(holder, 3);
    EXPECT_EQ(holder.first->IsVisible(), 0);
    EXPECT_EQ(holder.first->GetAlpha(), 0);
}

TEST(UserAnimeTest, FadeInFillsOnlyAHiddenSprite) {
    AnimeDocument doc;
    auto sprite = MakeSprite(8, 6, 0);
    sprite->SetVisibleFlag(0);
    ShowSpriteFadeIn(sprite.get(), 0x336699, 2);
    EXPECT_EQ(sprite->IsVisible(), 1);
    EXPECT_EQ(sprite->GetAlpha(), 255);
    EXPECT_EQ(At(*sprite, 7, 5), 0xFF336699u);
    // Shown already: nothing changes.
    sprite->SetAlpha(100);
    ShowSpriteFadeIn(sprite.get(), 0x000000, 2);
    EXPECT_EQ(sprite->GetAlpha(), 100);
    EXPECT_EQ(At(*sprite, 0, 0), 0xFF336699u);
    // Colour -1 fades in what the sprite holds.
    sprite->SetVisibleFlag(0);
    ShowSpriteFadeIn(sprite.get(), -1, 2);
    EXPECT_EQ(At(*sprite, 0, 0), 0xFF336699u);
    EXPECT_EQ(sprite->GetAlpha(), 255);
}

// Pictures in a layer archive for the snapshot.
class SnapshotTest : public ::testing::Test {
protected:
    void SetUp() override {
        ClearLayerSnapshots();
        // A 4 x 2 stamp whose stored rectangle is its right half: pure
        // green on the left column of the rectangle, red on the right.
        AkbPicture stamp;
        stamp.width = 4;
        stamp.height = 2;
        stamp.left = 2;
        stamp.top = 0;
        stamp.right = 4;
        stamp.bottom = 2;
        stamp.pixels = {0xFF00FF00, 0xFFFF0000, 0xFF00FF00, 0xFFFF0000};
        writer.Add("STAMP.AKB", stamp.Build());
        writer.Add("BASE.AKB",
                   AkbPicture::Full(kW, kH, std::vector<uint32_t>(kW * kH, 0x80202020)).Build());
        const std::string path = dir.File("layer.arc");
        ASSERT_TRUE(writer.Save(path));
        doc.archive = std::make_unique<CLayerFile>(CStringUTF8(path), false, true);
    }
    void TearDown() override { ClearLayerSnapshots(); }

    TempDir dir;
    ArchiveWriter writer;
    AnimeDocument doc;
};

TEST_F(SnapshotTest, StampsAreRedrawnOverTheBaseInTheirModes) {
    CSpriteLayer& base = doc.Layer(1, 0);
    doc.Layer(2, 0);
    CSpriteLayer& composed = doc.Layer(6, 0);
    CSpriteLayer& screen = doc.Layer(0, 0);

    // The base picture is drawn opaque on layer 1.
    SetBaseLayerPicture("base.akb");
    EXPECT_EQ(GetLayerSnapshot().pictureName.Str(), "base.akb");
    EXPECT_EQ(At(base, 10, 10), 0xFF202020u);

    LAYER_SNAPSHOT& snapshot = GetLayerSnapshot();
    snapshot.stamps[0] = LAYER_STAMP{1, 0, 100, 50, "stamp.akb"};  // keyed
    snapshot.stamps[3] = LAYER_STAMP{1, 1, 300, 60, "stamp.akb"};  // blended
    snapshot.stamps[5] = LAYER_STAMP{0, 1, 500, 70, "stamp.akb"};  // not in use
    snapshot.stamps[6] = LAYER_STAMP{1, 1, 600, 80, "missing.akb"};
    ClipScreenFull();  // into layer 6 while the fade sprite is hidden
    EXPECT_EQ(At(composed, 10, 10), 0xFF202020u);
    // The rectangle lands at the stamp's place plus its own offset.
    EXPECT_EQ(At(composed, 102, 50), 0xFF202020u);  // green keyed out
    EXPECT_EQ(At(composed, 103, 51), 0xFFFF0000u);
    EXPECT_EQ(At(composed, 302, 60), 0xFF00FF00u);  // green kept
    EXPECT_EQ(At(composed, 303, 61), 0xFFFF0000u);
    EXPECT_EQ(At(composed, 301, 60), 0xFF202020u);
    EXPECT_EQ(At(composed, 503, 70), 0xFF202020u);
    EXPECT_EQ(At(screen, 103, 51), 0u);

    // A window of the picture: (ox, oy) = (103, 50), drawn at (10, 20) of a
    // small target; the stamp is cut to the window.
    CDIB window;
    window.Create(40, 30);
    RedrawLayerSnapshots(&window, 10, 20, 30, 10, 103, 50);
    EXPECT_EQ(At(window, 10, 20), 0xFFFF0000u);
    EXPECT_EQ(At(window, 10, 21), 0xFFFF0000u);
    EXPECT_EQ(At(window, 11, 20), 0xFF202020u);
    EXPECT_EQ(At(window, 9, 20), 0u);  // outside the window's place
    EXPECT_EQ(At(window, 10, 19), 0u);

    // While the fade sprite is shown the picture goes to layer 0.
    doc.fadeVisible = true;
    EXPECT_EQ(GetSnapshotTarget(), &screen);
    ClipScreenFull();
    EXPECT_EQ(At(screen, 103, 51), 0xFFFF0000u);

    // A new base picture forgets the stamps' pictures.
    SetBaseLayerPicture("base.akb");
    EXPECT_EQ(snapshot.stamps[0].name.Str(), "");
    RestoreLayerNames("stamp.akb", 1, 0);
    EXPECT_EQ(snapshot.stamps[0].used, 1);
    EXPECT_EQ(snapshot.stamps[0].name.Str(), "stamp.akb");
    ClearLayerSnapshots();
    for (const LAYER_STAMP& stamp : snapshot.stamps) {
        EXPECT_EQ(stamp.used, 0);
        EXPECT_EQ(stamp.name.Str(), "");
    }
}

TEST_F(SnapshotTest, PicturesLoadOnlyIntoASprite) {
    CacheLayerTwo();
    RECT rect{};
    EXPECT_FALSE(UserAnimeLoadPicture(&rect, "stamp.akb", nullptr));
    EXPECT_FALSE(LoadPictureByName(&rect, "stamp.akb", nullptr));
    auto sprite = MakeSprite(8, 8, 0);
    ASSERT_TRUE(UserAnimeLoadPicture(&rect, "stamp.akb", sprite.get()));
    EXPECT_EQ(rect, (RECT{2, 0, 4, 2}));
    EXPECT_EQ(At(*sprite, 3, 0), 0xFFFF0000u);
}

}  // namespace
