// The movie player and its streams over a test archive: archive movies with
// and without the header, the end and looping, pausing, cross-fades, the
// volume rule, and movies that cannot be played.
#include "media/movie_player.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include "core/file.h"
#include "media/direct_sound.h"
#include "tests/media/movie_fixture.h"

namespace {

ArchiveWriter BandsArchive(bool compressed = false) {
    ArchiveWriter writer(compressed);
    writer.Add("INTRO.TXT", "not a movie");
    writer.Add("BANDS.MPG", TestMovie());
    writer.Add("HEADED.MPG", MovieHeader(16) + TestMovie());
    return writer;
}

bool ShowsBands(CSprite* sprite) {
    const Bgra top = LayerPixel(sprite, 80, 2), bottom = LayerPixel(sprite, 80, 125);
    return IsRed(top) && IsBlue(bottom) && top.a == 255 && bottom.a == 255;
}

}  // namespace

TEST(MoviePlayer, ArchiveMoviesPlayUprightToTheirEnd) {
    struct Case {
        const char* name;
        bool compressed;
    };
    for (const Case& c :
         {Case{"BANDS.mpg", false}, Case{"HEADED.mpg", false}, Case{"HEADED.mpg", true}}) {
        MovieGame game(BandsArchive(c.compressed), c.compressed);
        ASSERT_TRUE(game.opened);
        game.player->PlayMovie(c.name, false, 32);
        CMediaStream* stream = game.player->Current();
        ASSERT_NE(stream, nullptr) << c.name;
        EXPECT_TRUE(stream->IsPlaying()) << c.name << ": " << game.player->LastError().c_str();
        EXPECT_NE(game.host.flags & CMediaStream::kSysMoviePlaying, 0u);
        // The end clears the playing bit through the notification.
        EXPECT_TRUE(game.PumpUntil([&] { return !stream->IsPlaying(); })) << c.name;
        EXPECT_TRUE(ShowsBands(game.host.base.get())) << c.name;
        game.player->StopMovies();
        EXPECT_EQ(game.host.flags & CMediaStream::kSysMoviePlaying, 0u);
        EXPECT_EQ(game.player->Current(), nullptr);
    }
}

TEST(MoviePlayer, ALoopedMovieRestarts) {
    MovieGame game(BandsArchive());
    game.player->PlayMovie("BANDS.mpg", true, 32);
    CMediaStream* stream = game.player->Current();
    ASSERT_TRUE(stream->IsPlaying());
    // One pass shows 25 frames in a second.
    EXPECT_TRUE(game.PumpUntil([&] { return stream->Graph()->FramesRendered() > 30; }, 8000));
    EXPECT_TRUE(stream->IsPlaying());
}

TEST(MoviePlayer, PauseHoldsThePictureAndResumeGoesOn) {
    MovieGame game(BandsArchive());
    game.player->PlayMovie("BANDS.mpg", true, 32);
    CMediaStream* stream = game.player->Current();
    ASSERT_TRUE(game.PumpUntil([&] { return stream->Graph()->FramesRendered() >= 3; }));
    stream->Pause();
    EXPECT_TRUE(stream->IsPaused());
    const uint64_t held = stream->Graph()->FramesRendered();
    game.PumpFor(300);
    EXPECT_EQ(stream->Graph()->FramesRendered(), held);
    EXPECT_TRUE(ShowsBands(game.host.base.get()));
    stream->Resume();
    EXPECT_FALSE(stream->IsPaused());
    EXPECT_TRUE(game.PumpUntil([&] { return stream->Graph()->FramesRendered() > held + 2; }));
}

// A second movie fades in on stream 1 over the movie layer; when the layer
// is opaque the stream draws into sprite layer 0 and the old stream stops.
TEST(MoviePlayer, ACrossFadeEndsOnLayerZero) {
    MovieGame game(BandsArchive());
    game.player->PlayMovie("BANDS.mpg", true, 32);
    ASSERT_EQ(game.player->ActiveIndex(), 0);
    ASSERT_TRUE(
        game.PumpUntil([&] { return game.player->Stream(0)->Graph()->FramesRendered() > 0; }));
    game.player->PlayMovie("HEADED.mpg", true, 32);
    EXPECT_EQ(game.player->ActiveIndex(), 1);
    CMediaStream* second = game.player->Stream(1);
    EXPECT_TRUE(second->IsPlaying());
    EXPECT_FALSE(game.player->Stream(0)->IsPlaying());
    EXPECT_EQ(second->renderTarget, nullptr);
    EXPECT_EQ(game.player->MovieLayer()->IsVisible(), 0);
    EXPECT_EQ(game.player->MovieLayer()->GetAlpha(), 255);
    EXPECT_GE(game.host.served, 1);
    // Frames land in layer 0 again.
    dynamic_cast<ILayer*>(game.host.base.get())->ClearAll();
    EXPECT_TRUE(game.PumpUntil([&] { return ShowsBands(game.host.base.get()); }));
}

// With "/Config/DisplayEffect/Speed" 2 a second movie replaces the first at
// once on stream 0.
TEST(MoviePlayer, WithEffectsOffASecondMovieReplacesTheFirst) {
    MovieGame game(BandsArchive());
    game.settings.Set("/Config/DisplayEffect/Speed", 2);
    game.player->PlayMovie("BANDS.mpg", true, 32);
    game.player->PlayMovie("HEADED.mpg", true, 32);
    EXPECT_EQ(game.player->ActiveIndex(), 0);
    EXPECT_TRUE(game.player->Stream(0)->IsPlaying());
    EXPECT_EQ(game.player->Stream(0)->GetMovieName(), "HEADED.mpg");
    EXPECT_FALSE(game.player->Stream(1)->IsPlaying());
    EXPECT_EQ(game.host.served, 0);
}

TEST(MoviePlayer, OnlyALowerCaseMpgNameIsAnArchiveMovie) {
    MovieGame game(BandsArchive());
    // ".MPG" is a file name: there is no such file here.
    game.player->PlayMovie("BANDS.MPG", false, 32);
    EXPECT_FALSE(game.player->Current()->IsPlaying());
    EXPECT_FALSE(game.player->LastError().IsEmpty());
    // A file name of any other kind plays from the disk.
    game.player->PlayMovie(TEST_MOVIE, false, 32);
    EXPECT_TRUE(game.player->Current()->IsPlaying());
}

// Master 75 % and music 65 %: v = -5000 + trunc(5000 x 0.65 x 0.75), 0.8 of
// it when the library starts a movie and 0.8 of that at Run.
TEST(MoviePlayer, VolumeSequence) {
    MovieGame game(BandsArchive());
    game.settings.Set("/Config/Master/Volume", 75);
    game.settings.Set("/Config/Music/Volume", 65);
    EXPECT_EQ(MovieVolume(), -2563);
    game.player->ApplyLibraryVolume();
    EXPECT_EQ(game.player->Stream(0)->GetVolume(), -2050);
    EXPECT_EQ(game.player->Stream(1)->GetVolume(), -2050);
    game.player->PlayMovie("BANDS.mpg", false, 32);
    EXPECT_EQ(game.player->Stream(0)->GetVolume(), -1640);
    EXPECT_EQ(game.player->Stream(1)->GetVolume(), -2050);
    game.settings.Set("/Config/Music/Enable", 0);
    EXPECT_EQ(MovieVolume(), -10000);
}

TEST(MoviePlayer, DamagedEntriesFailClearlyAndNothingHangs) {
    ArchiveWriter writer = BandsArchive();
    writer.Add("GARBAGE.MPG", std::string(100000, '\x33'));
    writer.Add("BADHEAD.MPG", "VSD1\xff\xff\x00\x00" + TestMovie().substr(0, 100));
    writer.Add("CUT.MPG", TestMovie().substr(0, TestMovie().size() / 2));
    MovieGame game(writer);
    for (const char* name : {"GARBAGE.mpg", "BADHEAD.mpg"}) {
        game.player->PlayMovie(name, false, 32);
        EXPECT_FALSE(game.player->Current()->IsPlaying()) << name;
        EXPECT_FALSE(game.player->LastError().IsEmpty()) << name;
        EXPECT_EQ(game.host.flags & CMediaStream::kSysMoviePlaying, 0u) << name;
    }
    game.player->PlayMovie("CUT.mpg", false, 32);
    CMediaStream* stream = game.player->Current();
    EXPECT_TRUE(stream->IsPlaying());
    EXPECT_TRUE(game.PumpUntil([&] { return !stream->IsPlaying(); }));
    // A name that is not in the archive is the archive's error.
    EXPECT_THROW(game.player->PlayMovie("MISSING.mpg", false, 32), CStringUTF8);
}

// The graph's thread draws under RenderLock: stopping while the main thread
// holds it must not wait for that thread, and hand-overs of the target
// while frames are drawn are safe.
TEST(MoviePlayerThreaded, StopsAndHandOversWhileFramesAreDrawn) {
    MovieGame game(BandsArchive());
    SpritePtr other = MakeLayer();
    game.player->PlayMovie("BANDS.mpg", true, 32);
    CMediaStream* stream = game.player->Current();
    ASSERT_TRUE(game.PumpUntil([&] { return stream->Graph()->FramesRendered() >= 2; }));
    for (int i = 0; i < 20; ++i) {
        stream->Renderer()->SetTarget(i % 2 ? other.get() : nullptr, 0);
        game.PumpFor(5);
    }
    {
        CLockGuard render(RenderLock);
        game.PumpFor(100);  // the graph's thread now waits for the lock
        game.player->StopMovies();
    }
    EXPECT_FALSE(stream->HasGraph());
}

// With the sound device open the movie's tone reaches the mixer, at the
// volume the rule leaves, and the movie runs on the samples pulled from it.
TEST(MoviePlayerThreaded, TheMoviesSoundReachesTheMixer) {
    ASSERT_TRUE(CreateDirectSound(false));
    {
        MovieGame game(BandsArchive());
        game.settings.Set("/Config/Master/Volume", 100);
        game.settings.Set("/Config/Music/Volume", 100);
        game.player->ApplyLibraryVolume();  // 0 at full volume
        game.player->PlayMovie("BANDS.mpg", false, 32);
        CMediaStream* stream = game.player->Current();
        ASSERT_TRUE(stream->IsPlaying());
        ASSERT_TRUE(stream->Graph()->HasAudio());
        int peak = 0;
        EXPECT_TRUE(game.PumpUntil([&] {
            int16_t piece[441 * 2];
            GetDirectSound()->Mix(piece, 441);
            for (int16_t s : piece) peak = std::max(peak, std::abs(int{s}));
            return !stream->IsPlaying();
        }));
        EXPECT_GT(peak, 3000);  // the tone peaks at an eighth of full scale
        game.player->StopMovies();
    }
    ReleaseDirectSound();
}
