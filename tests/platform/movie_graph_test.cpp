// The movie graph over FFmpeg: building, the end of a movie, seeking back,
// pausing, the clock that paces the frames, and movies it must refuse or
// give up on without hanging.
#include "platform/movie_graph.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "platform/mixer.h"
#include "platform/sync.h"
#include "tests/tools/movie_fixture.h"

namespace {

const std::string& Movie() {
    static const std::string bytes = ReadMovieFile(TEST_MOVIE);
    return bytes;
}

// The next event within five seconds; 0 when none came.
int32_t NextEvent(plat::MovieGraph& graph) {
    int32_t code = 0;
    intptr_t p1 = 0, p2 = 0;
    return graph.GetEvent(&code, &p1, &p2, 5000) ? code : 0;
}

template <class Condition>
bool WaitFor(Condition done, int ms = 5000) {
    for (int i = 0; i < ms / 5; ++i) {
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return done();
}

}  // namespace

TEST(MovieGraph, PlaysUprightFramesToTheEndAndAgainAfterSeekingBack) {
    ASSERT_FALSE(Movie().empty());
    MemoryMovieSource source(Movie());
    RecordingRenderer renderer;
    plat::MovieGraph graph;
    graph.SetPacing(false);
    std::string error;
    ASSERT_TRUE(graph.RenderSource(source, renderer, &error)) << error;
    EXPECT_EQ(renderer.offered.width, 160);
    EXPECT_EQ(renderer.offered.height, 128);
    EXPECT_EQ(renderer.offered.bitCount, 32);
    int64_t start = -1, stop = -1;
    graph.GetPositions(&start, &stop);
    EXPECT_EQ(start, 0);
    EXPECT_GT(stop, 5000000);  // about a second, in 100 ns units

    ASSERT_TRUE(graph.Run());
    EXPECT_EQ(NextEvent(graph), plat::kEcComplete);
    const int first = renderer.frames.load();
    EXPECT_GE(first, 20);
    EXPECT_TRUE(IsRed(renderer.top))
        << renderer.top.r << "," << renderer.top.g << "," << renderer.top.b;
    EXPECT_TRUE(IsBlue(renderer.bottom));
    // The end is reported once.
    int32_t code;
    EXPECT_FALSE(graph.GetEvent(&code, nullptr, nullptr, 200));

    ASSERT_TRUE(graph.SetPositions(start, stop));
    EXPECT_EQ(NextEvent(graph), plat::kEcComplete);
    EXPECT_EQ(renderer.frames.load(), 2 * first);
    EXPECT_TRUE(graph.Stop());
}

TEST(MovieGraph, PausingFromStoppedShowsTheFirstFrameAndHoldsIt) {
    MemoryMovieSource source(Movie());
    RecordingRenderer renderer;
    plat::MovieGraph graph;
    ASSERT_TRUE(graph.RenderSource(source, renderer, nullptr));
    plat::FilterState state = plat::FilterState::Running;
    EXPECT_EQ(graph.GetState(0, &state), 0);
    EXPECT_EQ(state, plat::FilterState::Stopped);
    ASSERT_TRUE(graph.Pause());
    EXPECT_EQ(graph.GetState(5000, &state), 0);
    EXPECT_EQ(state, plat::FilterState::Paused);
    EXPECT_EQ(renderer.frames.load(), 1);
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    EXPECT_EQ(renderer.frames.load(), 1);
}

// Frames wait for their time on the engine's clock (here a hand-driven one);
// a paused graph holds its picture however far the clock runs; frames that
// are already late when decoded are dropped.
TEST(MovieGraphThreaded, FramesFollowTheClock) {
    static std::atomic<uint32_t> now{1000};
    plat::SetClockForTesting([] { return now.load(); });
    {
        MemoryMovieSource source(Movie());
        RecordingRenderer renderer;
        plat::MovieGraph graph;
        ASSERT_TRUE(graph.RenderSource(source, renderer, nullptr));
        ASSERT_TRUE(graph.Run());
        ASSERT_TRUE(WaitFor([&] { return renderer.frames.load() == 1; }));
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        EXPECT_EQ(renderer.frames.load(), 1);  // the clock has not moved

        for (int i = 2; i <= 6; ++i) {
            now += 40;  // one frame at 25 per second
            ASSERT_TRUE(WaitFor([&] { return renderer.frames.load() >= i; }));
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        EXPECT_EQ(renderer.frames.load(), 6);
        EXPECT_EQ(graph.FramesDropped(), 0u);

        ASSERT_TRUE(graph.Pause());
        now += 400;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        EXPECT_EQ(renderer.frames.load(), 6);
        ASSERT_TRUE(graph.Run());
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        EXPECT_EQ(renderer.frames.load(), 6);  // the pause did not count

        // Ten frames due at once: those whose successor is also due are
        // dropped, the last two are shown.
        now += 400;
        ASSERT_TRUE(WaitFor([&] { return renderer.frames.load() == 8; }))
            << renderer.frames.load() << " shown, " << graph.FramesDropped() << " dropped";
        EXPECT_EQ(graph.FramesDropped(), 8u);
        now += 2000;
        EXPECT_EQ(NextEvent(graph), plat::kEcComplete);
    }
    plat::SetClockForTesting(nullptr);
}

TEST(MovieGraph, RefusesWhatItCannotPlay) {
    struct Case {
        const char* name;
        std::string bytes;
        bool rendererAccepts;
    };
    const Case cases[] = {
        {"garbage", std::string(200000, '\x5a'), true},
        {"empty", std::string(), true},
        {"a format the renderer refuses", Movie(), false},
    };
    for (const Case& c : cases) {
        MemoryMovieSource source(c.bytes);
        RecordingRenderer renderer;
        renderer.accept = c.rendererAccepts;
        plat::MovieGraph graph;
        std::string error;
        EXPECT_FALSE(graph.RenderSource(source, renderer, &error)) << c.name;
        EXPECT_FALSE(error.empty()) << c.name;
        EXPECT_FALSE(graph.Run()) << c.name;
        plat::FilterState state;
        EXPECT_EQ(graph.GetState(0, &state), plat::kStateFailed) << c.name;
    }
    // File names are files: nothing else is opened through them.
    for (const char* name : {"/no/such/movie.avi", "pipe:0", "http://127.0.0.1:9/x.mpg"}) {
        RecordingRenderer renderer;
        plat::MovieGraph graph;
        std::string error;
        EXPECT_FALSE(graph.RenderFile(name, renderer, &error)) << name;
        EXPECT_FALSE(error.empty()) << name;
    }
}

// A movie cut short ends at its last whole frame; one whose reads fail
// half-way is reported as aborted. Neither hangs.
TEST(MovieGraph, CutOrUnreadableMoviesEnd) {
    {
        // Only the headers and perhaps a frame: the end comes at once.
        MemoryMovieSource source(Movie().substr(0, 100));
        RecordingRenderer renderer;
        plat::MovieGraph graph;
        ASSERT_TRUE(graph.RenderSource(source, renderer, nullptr));
        ASSERT_TRUE(graph.Run());
        EXPECT_EQ(NextEvent(graph), plat::kEcComplete);
    }
    {
        MemoryMovieSource source(Movie().substr(0, Movie().size() / 2));
        RecordingRenderer renderer;
        plat::MovieGraph graph;
        graph.SetPacing(false);
        ASSERT_TRUE(graph.RenderSource(source, renderer, nullptr));
        ASSERT_TRUE(graph.Run());
        EXPECT_EQ(NextEvent(graph), plat::kEcComplete);
        EXPECT_GT(renderer.frames.load(), 0);
    }
    {
        MemoryMovieSource source(Movie());
        RecordingRenderer renderer;
        plat::MovieGraph graph;
        graph.SetPacing(false);
        ASSERT_TRUE(graph.RenderSource(source, renderer, nullptr));
        source.FailFrom(static_cast<int64_t>(Movie().size() / 2));
        ASSERT_TRUE(graph.Run());
        EXPECT_EQ(NextEvent(graph), plat::kEcErrorAbort);
    }
}

// A damaged movie (found by fuzzing, from our own test movie) whose sound
// frames change their channel layout part way: each frame is resampled in its
// own format, and the movie ends instead of reading a channel that is not there.
TEST(MovieGraph, SoundFramesThatChangeTheirLayoutAreResampledAsTheyCome) {
    MemoryMovieSource source(ReadMovieFile(MOVIE_DATA_DIR "/sound_layout_changes.mpg"));
    RecordingRenderer renderer;
    plat::Mixer mixer;
    plat::MovieGraph graph;
    graph.SetAudioOutput(&mixer);
    graph.SetPacing(false);
    graph.SetDecoderThreads(1);
    if (!graph.RenderSource(source, renderer, nullptr)) return;  // refused is fine too
    ASSERT_TRUE(graph.Run());
    int32_t code = 0;
    int16_t sound[2 * 1024];
    bool ended = false;
    for (int i = 0; i < 2000 && !ended; ++i) {
        mixer.Mix(sound, 1024);
        ended = graph.GetEvent(&code, nullptr, nullptr, 5);
    }
    EXPECT_TRUE(ended);
}

// Without a thread of its own the graph decodes on the caller's thread, its
// sound going to the mixer as the thread's does, seeks back, and ends a movie
// cut short or unreadable without hanging. Reset takes it back to unbuilt: the next
// movie starts afresh, with nothing of the last one's sound left over.
TEST(MovieGraph, DecodesOnTheCallersThreadAndIsBuiltAgainAfterAReset) {
    plat::Mixer mixer;
    plat::MovieGraph graph;
    graph.SetAudioOutput(&mixer);
    graph.SetOwnThread(false);
    int whole = 0;
    for (int round = 0; round < 2; ++round) {
        MemoryMovieSource source(Movie());
        RecordingRenderer renderer;
        ASSERT_TRUE(graph.RenderSource(source, renderer, nullptr)) << round;
        ASSERT_TRUE(graph.HasAudio());
        ASSERT_TRUE(graph.Run());
        // A tenth of a second of the mixer's sound.
        std::vector<int16_t> piece(4410 * 2);
        mixer.Mix(piece.data(), 4410);
        EXPECT_TRUE(std::all_of(piece.begin(), piece.end(), [](int16_t v) { return v == 0; }))
            << round;
        EXPECT_EQ(graph.DecodeFrames(3), 3);
        EXPECT_EQ(renderer.frames.load(), 3);
        EXPECT_TRUE(IsRed(renderer.top));
        EXPECT_TRUE(IsBlue(renderer.bottom));
        mixer.Mix(piece.data(), 4410);
        EXPECT_TRUE(std::any_of(piece.begin(), piece.end(), [](int16_t v) { return v != 0; }))
            << round;
        const int rest = graph.DecodeFrames(1000);
        EXPECT_EQ(graph.DecodeFrames(1), 0);
        if (round == 0) whole = 3 + rest;
        EXPECT_EQ(3 + rest, whole);
        EXPECT_GE(whole, 20);
        // Seeking back decodes it all again.
        ASSERT_TRUE(graph.SetPositions(0, graph.GetStopPosition()));
        EXPECT_EQ(graph.DecodeFrames(1000), whole);
        // Built already: only a reset lets it build again.
        EXPECT_FALSE(graph.RenderSource(source, renderer, nullptr));
        graph.Reset();
    }
    for (bool failing : {false, true}) {
        MemoryMovieSource source(failing ? Movie() : Movie().substr(0, Movie().size() / 4));
        RecordingRenderer renderer;
        ASSERT_TRUE(graph.RenderSource(source, renderer, nullptr)) << failing;
        if (failing) source.FailFrom(static_cast<int64_t>(Movie().size() / 2));
        const int got = graph.DecodeFrames(1000);
        EXPECT_GT(got, 0) << failing;
        EXPECT_LT(got, whole) << failing;
        EXPECT_EQ(graph.DecodeFrames(1), 0) << failing;
        graph.Reset();
    }
}

// A graph with its thread is reset while it plays (the thread stops first),
// and plays the next movie to its end.
TEST(MovieGraphThreaded, ResetWhilePlayingAndBuiltAgain) {
    plat::MovieGraph graph;
    graph.SetPacing(false);
    for (int round = 0; round < 2; ++round) {
        MemoryMovieSource source(Movie());
        RecordingRenderer renderer;
        ASSERT_TRUE(graph.RenderSource(source, renderer, nullptr)) << round;
        ASSERT_TRUE(graph.Run());
        if (round == 0) {
            ASSERT_TRUE(WaitFor([&] { return renderer.frames.load() > 0; }));
            // Decoding on the caller's thread is only for a graph without one.
            EXPECT_EQ(graph.DecodeFrames(1), 0);
        } else {
            EXPECT_EQ(NextEvent(graph), plat::kEcComplete);
            EXPECT_GE(renderer.frames.load(), 20);
        }
        graph.Reset();
    }
}

TEST(MovieGraph, PlaysAFileByItsPath) {
    RecordingRenderer renderer;
    plat::MovieGraph graph;
    graph.SetPacing(false);
    ASSERT_TRUE(graph.RenderFile(TEST_MOVIE, renderer, nullptr));
    ASSERT_TRUE(graph.Run());
    EXPECT_EQ(NextEvent(graph), plat::kEcComplete);
    EXPECT_TRUE(IsRed(renderer.top));
}

// With a mixer the movie's sound is queued into a stream of it and the
// samples pulled from the mixer are the clock: the frames follow them (the
// engine's clock stands still here), the tone is heard at the stream's
// volume, and the end comes when the sound has played out.
TEST(MovieGraphThreaded, SoundGoesToTheMixerAndIsTheClock) {
    plat::SetClockForTesting([] { return 5000u; });
    {
        plat::Mixer mixer;
        MemoryMovieSource source(Movie());
        RecordingRenderer renderer;
        plat::MovieGraph graph;
        graph.SetAudioOutput(&mixer);
        ASSERT_TRUE(graph.RenderSource(source, renderer, nullptr));
        ASSERT_TRUE(graph.HasAudio());
        ASSERT_TRUE(graph.SetVolume(-600));
        EXPECT_EQ(graph.GetVolume(), -600);
        ASSERT_TRUE(graph.Run());
        ASSERT_TRUE(WaitFor([&] { return renderer.frames.load() == 1; }));

        // Pulls `ms` milliseconds of mixed sound in 10 ms pieces.
        std::vector<int16_t> heard;
        auto pull = [&](int ms) {
            for (int i = 0; i < ms / 10; ++i) {
                int16_t piece[441 * 2];
                mixer.Mix(piece, 441);
                heard.insert(heard.end(), piece, piece + 882);
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            }
        };
        // Frames never run ahead of the sound pulled so far (25 a second).
        int pulledMs = 0;
        while (renderer.frames.load() < 6 && pulledMs < 3000) {
            pull(10);
            pulledMs += 10;
            EXPECT_LE(renderer.frames.load(), pulledMs / 40 + 2) << pulledMs << " ms pulled";
        }
        EXPECT_GE(renderer.frames.load(), 6);
        int peak = 0, crossings = 0;
        for (size_t i = 2; i < heard.size(); i += 2) {
            peak = std::max(peak, std::abs(int{heard[i]}));
            crossings += (heard[i - 2] < 0) != (heard[i] < 0);
        }
        // The generated tone peaks at an eighth of full scale; 6 dB down is
        // about 2048.
        EXPECT_GT(peak, 1500);
        EXPECT_LT(peak, 2600);
        EXPECT_GT(crossings, 100);
        int32_t code;
        EXPECT_FALSE(graph.GetEvent(&code, nullptr, nullptr, 0));
        // The end comes once the sound has played out.
        int32_t end = 0;
        for (int ms = 0; ms < 5000 && end == 0; ms += 10) {
            pull(10);
            if (!graph.GetEvent(&end, nullptr, nullptr, 0)) end = 0;
        }
        EXPECT_EQ(end, plat::kEcComplete);
        EXPECT_GE(heard.size() / 2, 44100u * 9 / 10);
        EXPECT_GE(renderer.frames.load(), 20);
    }
    plat::SetClockForTesting(nullptr);
}

// The sound starts only once its margin is queued ahead (here the whole of
// the short movie's sound), so that a thread held up for a moment after the
// start (the first frame's drawing, a busy machine) cannot let it run dry:
// from the first sound the mixer gives, the rest is there at once, without a
// gap, however fast it is pulled.
TEST(MovieGraphThreaded, SoundStartsWithItsMarginQueuedAhead) {
    plat::SetClockForTesting([] { return 5000u; });
    {
        plat::Mixer mixer;
        MemoryMovieSource source(Movie());
        RecordingRenderer renderer;
        plat::MovieGraph graph;
        graph.SetAudioOutput(&mixer);
        ASSERT_TRUE(graph.RenderSource(source, renderer, nullptr));
        ASSERT_TRUE(graph.HasAudio());
        ASSERT_TRUE(graph.Run());
        // 10 ms pieces until the first sound.
        int16_t piece[441 * 2];
        bool started = false;
        for (int i = 0; i < 5000 && !started; ++i) {
            mixer.Mix(piece, 441);
            started = std::any_of(piece, piece + 882, [](int16_t v) { return v != 0; });
            if (!started) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        ASSERT_TRUE(started);
        // Then two seconds in one pull, at once.
        std::vector<int16_t> rest(2 * 44100 * 2);
        mixer.Mix(rest.data(), 2 * 44100);
        size_t heard = 0, silent = 0, longest = 0;
        for (size_t i = 0; i < rest.size(); i += 2) {
            if (rest[i] != 0) {
                heard = i / 2 + 1;
                longest = std::max(longest, silent);
                silent = 0;
            } else {
                ++silent;
            }
        }
        EXPECT_GE(heard, 44100u * 8 / 10) << "the sound ran dry after " << heard << " frames";
        EXPECT_LT(longest, 441u) << "a gap in the sound";
    }
    plat::SetClockForTesting(nullptr);
}
