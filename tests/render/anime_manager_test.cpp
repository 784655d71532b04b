// The animation manager: programs, their loops, holds and commands, the
// finish poll, and malformed blocks refused without reading outside them.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "platform/sync.h"
#include "render/anime_manager.h"
#include "render/dib.h"
#include "render/sprite_layer.h"
#include "render/sprite_manager.h"
#include "tests/tools/anime_writer.h"

namespace {

using Program = AnimeDataWriter::Program;

class FakeDocument : public IAnimeDocument {
public:
    CSpriteLayer* FindSpriteLayer(int32_t number) override {
        auto it = layers.find(number);
        return it == layers.end() ? nullptr : it->second.get();
    }
    bool IsScriptAnimating() override { return animating; }
    CArchiveManager* GetDataArchive() override { return nullptr; }

    ILayer& Layer(int32_t number, int32_t w, int32_t h, uint32_t fill) {
        auto layer = std::make_unique<CSpriteLayer>();
        layer->Create(0, 0, w, h, -1);
        layer->FillRect(0, 0, w, h, fill, 1);
        ILayer& ref = *layer;
        layers[number] = std::move(layer);
        return ref;
    }

    bool animating = true;
    std::map<int32_t, std::unique_ptr<CSpriteLayer>> layers;
};

class FakeFrameTarget : public IFrameTarget {
public:
    FakeFrameTarget() { SetDisplayDevice(nullptr, this); }
    ~FakeFrameTarget() override { SetDisplayDevice(nullptr, nullptr); }
    bool HasDrawingObjects() override { return true; }
    bool IsReadyToDraw() override { return true; }
    void DrawFrame() override { ++frames; }
    int frames = 0;
};

// Records the commands it is asked to run.
class RecordingAnime : public CAnimeBase {
public:
    explicit RecordingAnime(IAnimeDocument* document) : CAnimeBase(document) {}
    void CommandCopy(const ANIME_COMMAND& c) override { ran.push_back(c); }
    void CommandColorKey(const ANIME_COMMAND& c) override { ran.push_back(c); }
    void CommandNone(const ANIME_COMMAND& c) override { ran.push_back(c); }
    void CommandOther(const ANIME_COMMAND& c) override { ran.push_back(c); }
    std::vector<ANIME_COMMAND> ran;
};

// A manager over a block held on the heap at its exact size, so that any
// read past it is caught.
struct Rig {
    explicit Rig(const AnimeDataWriter& writer) : block(writer.Build()), anime(&document) {
        anime.SetData(block.data(), block.size());
    }
    void Start(int32_t g, int32_t i, bool toHold = false) {
        anime.LoadEntry(g, i);
        if (toHold) {
            anime.RunEntryToHold(g, i);
        } else {
            anime.RunEntry(g, i);
        }
    }
    // Ticks until the entry goes idle; the number of ticks, or -1.
    int TicksUntilIdle(int32_t g, int32_t i, int limit = 1000) {
        for (int n = 1; n <= limit; ++n) {
            anime.Tick();
            if (anime.GetEntry(g, i).state == kAnimeIdle) return n;
        }
        return -1;
    }
    std::vector<uint8_t> block;
    FakeDocument document;
    FakeFrameTarget target;
    RecordingAnime anime;
};

TEST(AnimeManagerTest, LoopedDelayRunsThreeTimesThenEnds) {
    AnimeDataWriter w;
    w.SetProgram(0, 0, Program().Op(0x05, 3).Op(0x02, 1).Op(0x06).Op(0x04));
    const int32_t cmd = w.AddCommand(0, 1, 2, 3, 4, 5, 6);
    w.SetProgram(1, 2, Program().Op(0x05, 3).Op(0x20, cmd).Op(0x02, 1).Op(0x06).Op(0x04));
    Rig rig(w);

    rig.Start(0, 0);
    // loop, then three times (delay, its tick, loop end), then the end.
    EXPECT_EQ(rig.TicksUntilIdle(0, 0), 1 + 3 * 3 + 1);

    rig.Start(1, 2);
    EXPECT_GT(rig.TicksUntilIdle(1, 2), 0);
    ASSERT_EQ(rig.anime.ran.size(), 3u);
    const ANIME_COMMAND& c = rig.anime.ran[0];
    EXPECT_EQ(
        std::vector<int32_t>({c.kind, c.sourceX, c.sourceY, c.width, c.height, c.destX, c.destY}),
        std::vector<int32_t>({0, 1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(rig.target.frames, 3);  // each command redraws

    // Counts of 1 and below pass once, the lowest one included.
    for (int32_t count : {1, -1, INT32_MIN}) {
        AnimeDataWriter once;
        once.SetProgram(0, 0, Program().Op(0x05, count).Op(0x02, 1).Op(0x06).Op(0x06).Op(0x04));
        Rig passed(once);
        passed.Start(0, 0);
        EXPECT_EQ(passed.TicksUntilIdle(0, 0), 1 + 3 + 1 + 1) << count;
    }
}

TEST(AnimeManagerTest, LoopsWithCountZeroRepeatForEver) {
    AnimeDataWriter w;
    const int32_t cmd = w.AddCommand(2, 0, 0, 0, 0, 0, 0);
    // The outer loop never ends; the inner one runs twice per pass.
    w.SetProgram(0, 0, Program().Op(0x05, 0).Op(0x07, 2).Op(0x30, cmd).Op(0x08).Op(0x06).Op(0x04));
    Rig rig(w);
    rig.Start(0, 0);
    EXPECT_EQ(rig.TicksUntilIdle(0, 0, 600), -1);
    EXPECT_EQ(rig.anime.GetEntry(0, 0).state, kAnimeRunning);
    // Six ticks a pass (inner start, two commands with their loop ends,
    // outer end): two commands every six ticks.
    EXPECT_GT(rig.anime.ran.size(), 150u);
}

TEST(AnimeManagerTest, HoldsFinishEntriesRunToTheirHold) {
    AnimeDataWriter w;
    const int32_t cmd = w.AddCommand(0, 0, 0, 1, 1, 0, 0);
    w.SetProgram(0, 0, Program().Op(0x40, cmd).Op(0x01, 2).Op(0x03));
    Rig rig(w);

    // Run: the hold pauses it and the restart carries on.
    rig.Start(0, 0);
    for (int n = 0; n < 20; ++n) rig.anime.Tick();
    EXPECT_EQ(rig.anime.GetEntry(0, 0).state, kAnimeRunning);
    EXPECT_EQ(rig.anime.ran.size(), 4u);  // command, hold, 2 held ticks, restart: 5 ticks each

    // Run to hold on the running entry: it ends at the hold.
    rig.anime.ran.clear();
    rig.anime.RunEntryToHold(0, 0);
    EXPECT_GT(rig.TicksUntilIdle(0, 0, 10), 0);
    EXPECT_LE(rig.anime.ran.size(), 1u);

    // Nothing runs while the script does not let animations run.
    rig.Start(0, 0);
    rig.document.animating = false;
    rig.anime.ran.clear();
    for (int n = 0; n < 10; ++n) rig.anime.Tick();
    EXPECT_TRUE(rig.anime.ran.empty());
    EXPECT_EQ(rig.anime.GetEntry(0, 0).pc, 0u);
}

TEST(AnimeManagerTest, PollAllFinished) {
    AnimeDataWriter w;
    w.SetProgram(0, 0, Program().Op(0x01, 1).Op(0x03));
    w.SetProgram(3, 31, Program().Op(0x01, 1).Op(0x03));
    Rig rig(w);
    EXPECT_EQ(rig.anime.PollAllFinished(), 1);  // nothing running

    rig.Start(0, 0);
    rig.Start(3, 31);
    // The first running entry is asked to finish and the poll answers 0 at
    // once. While the script animates, that asked entry keeps answering 0
    // until it reaches its hold; only then is the next running one asked.
    EXPECT_EQ(rig.anime.PollAllFinished(), 0);
    EXPECT_EQ(rig.anime.GetEntry(0, 0).state, kAnimeAskedToEnd);
    EXPECT_EQ(rig.anime.PollAllFinished(), 0);
    EXPECT_EQ(rig.anime.GetEntry(3, 31).state, kAnimeRunning);
    rig.anime.Tick();  // both execute their hold
    EXPECT_EQ(rig.anime.GetEntry(0, 0).state, kAnimeEndedAtHold);
    EXPECT_EQ(rig.anime.GetEntry(3, 31).state, kAnimeRunning);
    EXPECT_EQ(rig.anime.PollAllFinished(), 0);
    EXPECT_EQ(rig.anime.GetEntry(3, 31).state, kAnimeAskedToEnd);
    rig.anime.Tick();  // a running hold counter also ends an asked entry
    EXPECT_EQ(rig.anime.GetEntry(3, 31).state, kAnimeEndedAtHold);
    EXPECT_EQ(rig.anime.PollAllFinished(), 1);

    // Without the script's flag, asked entries are taken as finished.
    rig.Start(0, 0);
    EXPECT_EQ(rig.anime.PollAllFinished(), 0);
    rig.document.animating = false;
    EXPECT_EQ(rig.anime.PollAllFinished(), 1);
    EXPECT_EQ(rig.anime.GetEntry(0, 0).state, kAnimeEndedAtHold);
}

TEST(AnimeManagerTest, EntryOperationsAndTheirBounds) {
    AnimeDataWriter w;
    for (int g = 0; g < 10; ++g) w.SetProgram(g, 5, Program().Op(0x00).Op(0x03));
    Rig rig(w);
    for (int g = 0; g < 10; ++g) rig.Start(g, 5);
    rig.anime.DisableGroup(4);
    EXPECT_EQ(rig.anime.GetEntry(4, 5).state, kAnimeIdle);
    EXPECT_EQ(rig.anime.GetEntry(3, 5).state, kAnimeRunning);
    rig.anime.PlayAll();
    EXPECT_EQ(rig.anime.GetEntry(3, 5).state, kAnimeToHold);
    EXPECT_EQ(rig.anime.GetEntry(4, 5).state, kAnimeIdle);
    rig.anime.DisableAll();
    for (int g = 0; g < 10; ++g) EXPECT_EQ(rig.anime.GetEntry(g, 5).state, kAnimeIdle);

    // Indexes outside the table are ignored.
    for (auto [g, i] : {std::pair{-1, 0}, {10, 0}, {0, -1}, {0, 32}}) {
        rig.anime.LoadEntry(g, i);
        rig.anime.RunEntry(g, i);
        rig.anime.RunEntryToHold(g, i);
        rig.anime.StepEntry(g, i);
        rig.anime.DisableEntry(g, i);
        rig.anime.SetState(g, i, kAnimeRunning);
        EXPECT_FALSE(rig.anime.HasProgram(g, i));
        EXPECT_EQ(rig.anime.GetState(g, i), kAnimeIdle);
    }
    rig.anime.LoadEntry(2, 5);
    EXPECT_TRUE(rig.anime.HasProgram(2, 5));
    rig.anime.SetState(2, 5, kAnimeEndedAtHold);
    EXPECT_EQ(rig.anime.GetState(2, 5), kAnimeEndedAtHold);
    rig.anime.DisableGroup(10);
    // An entry without a program is left as it is.
    rig.Start(9, 9);
    EXPECT_EQ(rig.anime.GetEntry(9, 9).state, kAnimeIdle);
    EXPECT_EQ(rig.anime.GetEntry(9, 9).program, 0u);
}

TEST(AnimeManagerTest, MalformedProgramsEndWithoutReadingOutsideTheBlock) {
    struct Case {
        const char* what;
        std::function<void(AnimeDataWriter&)> make;
        bool loads;  // the entry gets a program
    };
    const Case cases[] = {
        {"offset past the block", [](AnimeDataWriter& w) { w.OverrideOffset(0, 0, 0x7FFFFFF0); },
         false},
        {"offset at the block's end",
         [](AnimeDataWriter& w) {
             w.SetProgram(0, 1, Program().Op(0x04));
             w.OverrideOffset(0, 0, 1280 + 28 + 5);
         },
         false},
        {"program counter runs off the end",
         [](AnimeDataWriter& w) { w.SetProgram(0, 0, Program().Op(0x00).Op(0x00)); }, true},
        {"operand cut by the end",
         [](AnimeDataWriter& w) {
             w.SetProgram(0, 0, Program().Op(0x00).Raw({0x02, 1, 0}));
         },
         true},
        {"command index past the table",
         [](AnimeDataWriter& w) { w.SetProgram(0, 0, Program().Op(0x10, 1).Op(0x03)); }, true},
        {"command index far past the block",
         [](AnimeDataWriter& w) { w.SetProgram(0, 0, Program().Op(0x10, 0x7FFFFFFF).Op(0x03)); },
         true},
        {"negative command index",
         [](AnimeDataWriter& w) { w.SetProgram(0, 0, Program().Op(0x10, -1).Op(0x03)); }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        AnimeDataWriter w;
        w.AddCommand(0, 0, 0, 1, 1, 0, 0);  // command 0 only
        c.make(w);
        Rig rig(w);
        rig.Start(0, 0);
        if (!c.loads) {
            EXPECT_EQ(rig.anime.GetEntry(0, 0).program, 0u);
            EXPECT_EQ(rig.anime.GetEntry(0, 0).state, kAnimeIdle);
            continue;
        }
        EXPECT_EQ(rig.anime.GetEntry(0, 0).state, kAnimeRunning);
        EXPECT_GT(rig.TicksUntilIdle(0, 0, 10), 0);
        EXPECT_TRUE(rig.anime.ran.empty());
    }

    // A block too short for its offset table is not taken at all.
    std::vector<uint8_t> shortBlock(1279, 0);
    FakeDocument document;
    RecordingAnime anime(&document);
    anime.SetData(shortBlock.data(), shortBlock.size());
    EXPECT_FALSE(anime.HasData());
    anime.LoadEntry(0, 0);
    anime.RunEntry(0, 0);
    anime.Tick();
    EXPECT_EQ(anime.GetEntry(0, 0).state, kAnimeIdle);
}

TEST(AnimeManagerTest, CommandsCopyCelsBetweenTheDocumentLayers) {
    constexpr uint32_t kRed = 0xFFFF0000, kGreen = 0xFF00FF00, kBlue = 0xFF0000FF;
    constexpr uint32_t kBase = 0xFF101010;
    AnimeDataWriter w;
    const int32_t copy = w.AddCommand(0, 0, 0, 2, 1, 4, 0);
    const int32_t keyed = w.AddCommand(1, 0, 0, 2, 1, 4, 1);
    const int32_t cel = w.AddCommand(3, 0, 1, 1, 1, 6, 2);
    w.SetProgram(0, 0, Program().Op(0x10, copy).Op(0x11, keyed).Op(0x12, cel).Op(0x04));
    const std::vector<uint8_t> block = w.Build();

    FakeDocument doc;
    ILayer& target = doc.Layer(0, 8, 4, 0xFF000000);
    ILayer& source = doc.Layer(5, 2, 2, 0);
    doc.Layer(1, 8, 4, kBase);
    doc.Layer(2, 8, 4, 0);
    auto put = [](ILayer& l, int x, int y, uint32_t v) {
        *reinterpret_cast<uint32_t*>(l.GetPixelPtr(x, y)) = v;
    };
    auto at = [](ILayer& l, int x, int y) {
        return *reinterpret_cast<const uint32_t*>(l.GetPixelPtr(x, y));
    };
    put(source, 0, 0, kRed);
    put(source, 1, 0, kGreen);
    put(source, 0, 1, 0x80000000 | (kBlue & 0xFFFFFF));
    put(target, 5, 1, 0xFF777777);

    CAnimeManager manager(&doc);
    manager.SetData(block.data(), block.size());
    manager.LoadEntry(0, 0);
    manager.RunEntry(0, 0);
    for (int n = 0; n < 4; ++n) manager.Tick();
    EXPECT_EQ(manager.GetEntry(0, 0).state, kAnimeIdle);

    // Kind 0 copies the colour and keeps the target's alpha.
    EXPECT_EQ(at(target, 4, 0), kRed);
    EXPECT_EQ(at(target, 5, 0), kGreen);
    // Kind 1 leaves pure green out.
    EXPECT_EQ(at(target, 4, 1), kRed);
    EXPECT_EQ(at(target, 5, 1), 0xFF777777u);
    // Kind 3: the half-transparent blue over the base picture.
    const uint32_t blended = at(target, 6, 2);
    EXPECT_EQ(blended >> 24, 0xFFu);
    EXPECT_GT(blended & 0xFF, 0x60u);
    EXPECT_LT(blended & 0xFF, 0x90u);
    EXPECT_EQ((blended >> 8) & 0xFF, (blended >> 16) & 0xFF);
    EXPECT_EQ(at(target, 7, 2), 0xFF000000u);  // outside the rectangle

    // Missing layers leave the commands without effect.
    doc.layers.erase(5);
    doc.layers.erase(1);
    manager.LoadEntry(0, 0);
    manager.RunEntry(0, 0);
    for (int n = 0; n < 4; ++n) manager.Tick();
    EXPECT_EQ(manager.GetEntry(0, 0).state, kAnimeIdle);
}

// Counts its commands, read from another thread.
class CountingAnime : public CAnimeBase {
public:
    explicit CountingAnime(IAnimeDocument* document) : CAnimeBase(document) {}
    ~CountingAnime() override { RemoveFromTaskList(); }
    void CommandCopy(const ANIME_COMMAND&) override { ++count; }
    void CommandColorKey(const ANIME_COMMAND&) override { ++count; }
    void CommandNone(const ANIME_COMMAND&) override { ++count; }
    void CommandOther(const ANIME_COMMAND&) override { ++count; }
    std::atomic<int> count{0};
};

TEST(AnimeManagerTest, ThreadedTicksOnTheTaskListUntilDestroyed) {
    AnimeDataWriter w;
    const int32_t cmd = w.AddCommand(2, 0, 0, 0, 0, 0, 0);
    w.SetProgram(0, 0, Program().Op(0x20, cmd).Op(0x01, 1).Op(0x03));
    const std::vector<uint8_t> block = w.Build();
    FakeDocument document;
    CAppTask tasks;
    CAppTaskWorker worker(tasks);
    worker.Start();
    {
        CountingAnime anime(&document);
        EXPECT_EQ(anime.interval, 20u);
        anime.SetData(block.data(), block.size());
        anime.LoadEntry(0, 0);
        anime.RunEntry(0, 0);
        anime.AddToTaskList(&tasks);
        EXPECT_TRUE(tasks.Contains(&anime));
        for (int n = 0; n < 400 && anime.count.load() < 3; ++n) plat::Sleep(5);
        EXPECT_GE(anime.count.load(), 3);
        // The main thread's calls meet the worker's ticks safely.
        anime.PlayAll();
        for (int n = 0; n < 400 && anime.GetState(0, 0) != kAnimeIdle; ++n) plat::Sleep(5);
        EXPECT_EQ(anime.GetState(0, 0), kAnimeIdle);
    }
    // The destroyed manager has left the list that the worker still runs.
    plat::Sleep(60);
    worker.Stop();
}

}  // namespace
