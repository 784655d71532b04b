// The extended library's scene functions on the real document: scene
// pictures (11), the user-animation layers (12), animation entries (15), the
// data-driven animation list (16), the band wipes (18, 19) and the
// layer-snapshot fades (20), with the scene-skip setting that holds each back.
#include <gtest/gtest.h>

#include <cstring>
#include <set>

#include "app/screen_manager.h"
#include "render/layer_snapshot.h"
#include "render/sprite_layer.h"
#include "render/user_anime.h"
#include "script/lib/anime_list.h"
#include "script/lib/func_exec.h"
#include "tests/tools/akb_writer.h"
#include "tests/tools/anime_writer.h"
#include "tests/ui/screen_harness.h"

namespace {

constexpr uint32_t kRed = 0xFFFF0000;
constexpr uint32_t kBlue = 0xFF0000FF;

// The assembler lines of a call of library 29; the arguments in pop order
// (text arguments quoted).
std::string Exec(int function, std::initializer_list<std::string> args = {}) {
    std::string s;
    for (auto it = std::rbegin(args); it != std::rend(args); ++it) s += "push " + *it + "\n";
    return s + "push " + std::to_string(function) + "\nlib 29\n";
}

std::string Picture(uint16_t w, uint16_t h, uint32_t colour) {
    return AkbPicture::Full(w, h, std::vector<uint32_t>(size_t(w) * h, colour)).Build();
}

// 0xAARRGGBB of a layer pixel.
uint32_t PixelOf(ILayer* layer, int32_t x, int32_t y) {
    uint32_t value = 0;
    std::memcpy(&value, layer->GetPixelPtr(x, y), 4);
    return value;
}

// One run of the real document: the sprite layers the scene functions use
// (full screen; layer 4 blue, layer 6 red, the others transparent), the
// character object's first layer shown or not, then the script to its end.
struct Scene {
    explicit Scene(const std::string& script, bool sceneSkip = false, bool characterShown = false) {
        h.settings.Set("/Config/SceneSkip", sceneSkip ? 1 : 0);
        h.AddLayer("SCENE.AKB", Picture(1920, 1080, kRed));
        h.AddLayer("STAMP.AKB", Picture(64, 64, kBlue));
        h.Start(script + "end\n");
        for (int32_t n : {0, 1, 2, 4, 6}) {
            auto layer = std::make_unique<CSpriteLayer>();
            layer->Create(0, 0, 1920, 1080, n == 6 ? 30 : n);
            if (n == 4) layer->FillRect(0, 0, 1920, 1080, kBlue, 1);
            if (n == 6) layer->FillRect(0, 0, 1920, 1080, kRed, 1);
            h.doc->RegisterSpriteLayer(n, std::move(layer));
        }
        if (characterShown) Character().first->SetVisibleFlag(1);
        h.RunScript();
    }
    CSpriteLayer* Layer(int32_t n) { return h.doc->FindSpriteLayer(n); }
    static USER_ANIME_LAYERS& Character() { return *CScreenManager::GetInstance()->GetCharacter(); }
    bool StackEmpty() { return h.doc->Manager().Stack().empty(); }

    ScreenHarness h;
};

TEST(BandWipeGeometry, BandsGrowFromTheirStartsAndLeaveTheRightEdgeToTheEnd) {
    const std::pair<int32_t, std::vector<int32_t>> cases[] = {
        {0, {0}},
        {1, {4, 60}},
        {2, {8, 64, 120}},
    };
    for (const auto& [step, expected] : cases) {
        std::vector<int32_t> xs;
        CFuncExec::PaintBandStep(step, [&](int32_t x) { xs.push_back(x); });
        EXPECT_EQ(xs, expected) << "step " << step;
    }
    // From step 29 on every band paints: the last starts at 1740.
    std::vector<int32_t> xs;
    CFuncExec::PaintBandStep(29, [&](int32_t x) { xs.push_back(x); });
    ASSERT_EQ(xs.size(), 30u);
    EXPECT_EQ(xs.back(), 1740);
    // Over the whole wipe every column is painted but the last 112.
    std::set<int32_t> columns;
    for (int32_t s = 0; s < CFuncExec::kWipeSteps; ++s)
        CFuncExec::PaintBandStep(s, [&](int32_t x) {
            for (int32_t i = 0; i < 4; ++i) columns.insert(x + i);
        });
    EXPECT_EQ(*columns.rbegin(), 1807);
    EXPECT_EQ(columns.size(), 1808u);
}

TEST(ExtendedScene, TheBandWipeCommitsLayerSixIntoTheBaseLayer) {
    for (const int keep : {1, 0}) {
        Scene scene(Exec(18, {std::to_string(keep)}), false, true);
        EXPECT_EQ(PixelOf(scene.Layer(0), 0, 0), kRed) << "keep " << keep;
        EXPECT_EQ(PixelOf(scene.Layer(0), 1919, 1079), kRed);
        EXPECT_EQ(scene.Layer(6)->IsVisible(), 0);
        // Keep 1 leaves the user-animation sprite as it is; 0 fades it out.
        EXPECT_EQ(Scene::Character().first->IsVisible() != 0, keep == 1);
        EXPECT_TRUE(scene.StackEmpty());
    }
}

TEST(ExtendedScene, TheBandTransitionClosesToBlackAllOverAndOpensAgain) {
    {
        Scene close(Exec(19, {"0", "1"}));
        CSpriteLayer* fade = close.h.doc->FadeSprite();
        ASSERT_NE(fade, nullptr);
        EXPECT_NE(fade->IsVisible(), 0);
        // The right edge, which no band reaches, is black too.
        for (int32_t x : {0, 1000, 1807, 1808, 1919})
            EXPECT_EQ(PixelOf(fade, x, 540), 0xFF000000u) << "x " << x;
    }
    Scene open(Exec(19, {"0", "1"}) + Exec(19, {"1", "1"}));
    EXPECT_EQ(open.h.doc->FadeSprite()->IsVisible(), 0);
    EXPECT_TRUE(open.StackEmpty());
}

TEST(ExtendedScene, TheSnapshotFadeShowsLayerFourAndHidesItAgain) {
    {
        Scene in(Exec(20, {"1", "4"}));
        EXPECT_NE(Scene::Character().first->IsVisible(), 0);
        EXPECT_EQ(PixelOf(Scene::Character().first.get(), 100, 100), kBlue);
    }
    Scene out(Exec(20, {"1", "4"}) + Exec(20, {"0", "4"}));
    EXPECT_EQ(Scene::Character().first->IsVisible(), 0);
}

TEST(ExtendedScene, UserAnimationPicturesFadeInAndOut) {
    {
        Scene shown(Exec(12, {"0", "\"scene.akb\""}) + Exec(12, {"2", "4"}));
        USER_ANIME_LAYERS& character = Scene::Character();
        EXPECT_EQ(PixelOf(character.second.get(), 10, 10), kRed);
        EXPECT_NE(character.first->IsVisible(), 0);
        EXPECT_EQ(PixelOf(character.first.get(), 10, 10), kRed);
    }
    {
        Scene hidden(Exec(12, {"0", "\"scene.akb\""}) + Exec(12, {"2", "4"}) +
                     Exec(12, {"3", "4"}));
        EXPECT_EQ(Scene::Character().first->IsVisible(), 0);
    }

    // Under scene skip every sub-command takes its argument and does nothing.
    Scene skipped(Exec(12, {"0", "\"scene.akb\""}) + Exec(12, {"2", "4"}) + Exec(12, {"9"}), true);
    EXPECT_EQ(Scene::Character().first->IsVisible(), 0);
    EXPECT_EQ(PixelOf(Scene::Character().second.get(), 10, 10), 0u);
    EXPECT_TRUE(skipped.StackEmpty());
}

TEST(ExtendedScene, ScenePicturesDrawTheBaseAndKeepTheirStamps) {
    {
        Scene drawn(Exec(11, {"1", "\"stamp.akb\"", "1", "0"}) + Exec(11, {"0", "\"scene.akb\""}));
        EXPECT_EQ(PixelOf(drawn.Layer(1), 10, 10), kRed);
        EXPECT_EQ(GetLayerSnapshot().pictureName, "scene.akb");
        EXPECT_EQ(GetLayerSnapshot().stamps[0].used, 0);
    }
    {
        // Sub-command 16 forgets one stamp's use; an index out of the seven
        // is ignored.
        Scene cleared(Exec(11, {"1", "\"stamp.akb\"", "1", "0"}) + Exec(11, {"16", "0"}) +
                      Exec(11, {"16", "7"}) + Exec(11, {"16", "-1"}));
        EXPECT_EQ(GetLayerSnapshot().stamps[0].used, 0);
        EXPECT_EQ(GetLayerSnapshot().stamps[0].name, "stamp.akb");
        EXPECT_TRUE(cleared.StackEmpty());
    }

    // Skipping draws nothing but still takes every argument.
    GetLayerSnapshot().pictureName = "";
    Scene skipped(Exec(11, {"0", "\"scene.akb\""}) + Exec(11, {"1", "\"stamp.akb\"", "1", "0"}) +
                      Exec(11, {"3", "4"}),
                  true);
    EXPECT_EQ(PixelOf(skipped.Layer(1), 10, 10), 0u);
    EXPECT_EQ(GetLayerSnapshot().pictureName, "");
    EXPECT_TRUE(skipped.StackEmpty());
}

TEST(ExtendedScene, AnimationEntriesRestartOnlyWhenNotRunning) {
    // Entries 5 and 6 of group 2 wait a long time, then end.
    AnimeDataWriter data;
    AnimeDataWriter::Program program;
    program.Op(0x02, 1000000).Op(0x04);
    data.SetProgram(2, 5, program);
    data.SetProgram(2, 6, program);
    const std::vector<uint8_t> block = data.Build();
    ScreenHarness h;
    h.AddData("ANIME.DAT", std::string(block.begin(), block.end()));
    h.Start("end\n");
    IScriptAnime* anime = h.doc->AnimeManager();
    ASSERT_NE(anime, nullptr);
    anime->LoadData("anime.dat");
    h.doc->AttachScript(AssembleCode(Exec(15, {"\"unused\"", "2", "5"}) + "end\n"));
    EXPECT_EQ(anime->GetState(2, 5), IScriptAnime::kRunning);
    // Another entry of the group running is stopped by a restart; a running
    // entry itself is left alone.
    anime->LoadEntry(2, 6);
    anime->RunEntry(2, 6);
    anime->SetState(2, 5, IScriptAnime::kIdle);
    h.doc->AttachScript(AssembleCode(Exec(15, {"\"\"", "2", "5"}) + "end\n"));
    EXPECT_EQ(anime->GetState(2, 5), IScriptAnime::kRunning);
    EXPECT_EQ(anime->GetState(2, 6), IScriptAnime::kIdle);
    anime->LoadEntry(2, 6);
    anime->RunEntry(2, 6);
    h.doc->AttachScript(AssembleCode(Exec(15, {"\"\"", "2", "5"}) + "end\n"));
    EXPECT_EQ(anime->GetState(2, 6), IScriptAnime::kRunning);
    EXPECT_TRUE(h.doc->Manager().Stack().empty());
}

// An animation-list entry: the count, then 16-byte records numbered 1, 2 ...
std::string AnimeListEntry(uint32_t count, uint32_t records) {
    std::string bytes(4, '\0');
    for (int i = 0; i < 4; ++i) bytes[i] = char(count >> (8 * i));
    for (uint32_t r = 0; r < records; ++r) bytes += std::string(16, char(r + 1));
    return bytes;
}

TEST(ExtendedScene, TheAnimationListTakesWholeRecordsOnly) {
    struct Case {
        const char* entry;
        size_t items;
        bool active;
    };
    const Case cases[] = {
        {"three", 3, true},     // three records
        {"twice", 6, true},     // the same entry loaded twice appends
        {"short", 0, false},    // the count promises more than the entry holds
        {"missing", 0, false},  // no such entry
        {"stopped", 0, false},  // loaded, then stopped
    };
    for (const Case& c : cases) {
        std::string script;
        const std::string name = c.entry == std::string("short") ? "\"short\"" : "\"three\"";
        if (c.entry == std::string("missing"))
            script = Exec(16, {"0", "\"nothere\""});
        else
            script = Exec(16, {"0", name});
        if (c.entry == std::string("twice")) script += Exec(16, {"0", name});
        if (c.entry == std::string("stopped")) script += Exec(16, {"1"});
        ScreenHarness h;
        h.AddData("THREE", AnimeListEntry(3, 3));
        h.AddData("SHORT", AnimeListEntry(4, 3));
        h.Start(script + "end\n");
        h.RunScript();
        CAnimeList* list = CScreenManager::GetInstance()->GetAnimeList();
        ASSERT_NE(list, nullptr);
        EXPECT_EQ(list->PlayList().size(), c.items) << c.entry;
        EXPECT_EQ(list->IsActive(), c.active) << c.entry;
        // Each load starts the first waiting item.
        for (size_t i = 0; i < list->PlayList().size(); ++i) {
            EXPECT_EQ(list->PlayList()[i].state, i < c.items / 3 ? 1u : 0u) << c.entry << i;
            EXPECT_EQ(list->PlayList()[i].record[15], i % 3 + 1);
        }
        EXPECT_TRUE(h.doc->Manager().Stack().empty()) << c.entry;
    }
    // Scene skip: the sub-command and the name are taken, nothing is read.
    ScreenHarness h;
    h.AddData("THREE", AnimeListEntry(3, 3));
    h.settings.Set("/Config/SceneSkip", 1);
    h.Start(Exec(16, {"0", "\"three\""}) + "end\n");
    h.RunScript();
    EXPECT_TRUE(CScreenManager::GetInstance()->GetAnimeList()->PlayList().empty());
    EXPECT_TRUE(h.doc->Manager().Stack().empty());
}

}  // namespace
