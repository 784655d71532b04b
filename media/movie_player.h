// The movie player: two movie streams used in turn, so that a new movie can
// cross-fade over the one that plays, and the movie layer that the incoming
// or outgoing stream draws into during the cross-fade. Each stream builds a
// movie graph per movie: archive movies (".mpg") are read from the stream's
// own copy of the movie archive, any other name is opened as a file.
#pragma once
#include <atomic>
#include <cstdint>
#include <memory>

#include "core/archive.h"
#include "core/string.h"
#include "media/media_file.h"
#include "media/movie_render.h"
#include "platform/messages.h"
#include "platform/movie_graph.h"

class CSprite;
class IMovieHost;

// The message the graphs post to the main window.
constexpr uint32_t kMovieNotifyMessage = 0x8001;

// The volume of movie sound in hundredths of a decibel: -5000 + 5000 x music
// x master (the product as a float, truncated), -10000 when the music or all
// sound is switched off.
int32_t MovieVolume();

class CMediaStream {
public:
    enum : uint32_t { kPlaying = 0x1, kPaused = 0x2 };
    // System value 55 bits: screen loops do not sleep while a movie plays.
    static constexpr uint32_t kSysMoviePlaying = 0x2000;

    CMediaStream(IMovieHost& host, std::atomic<bool>& minimised);
    ~CMediaStream();  // stops and releases everything
    CMediaStream(const CMediaStream&) = delete;
    CMediaStream& operator=(const CMediaStream&) = delete;

    // The stream's media file and its copy of the movie archive list
    // ("/GameFile/MovieArchive/File" with "/GameFile/MovieArchive/Encode"),
    // and the movie volume. 0 on success; else *error is the archive's
    // message (the archive file named, and why).
    int32_t OpenMovieArchive(CStringUTF8* error);

    // Stops, keeps the name and the loop flag and builds the graph; false
    // when it could not be built (LastError tells why). A name missing from
    // the archive throws the archive's error.
    bool Open(const CStringUTF8& name, bool loop);
    void Run();
    // Never call it holding RenderLock.
    void Stop();
    // Waits in 50 ms steps until the graph reports the state; false when it
    // fails or the state is not reached within a few seconds.
    bool WaitForState(plat::FilterState state);
    void Pause();
    void Resume();
    // The main window's messages: the graph's notification takes one event;
    // the window's size tells whether it is minimised. Never consumes.
    uint32_t OnWindowMessage(plat::WindowId window, uint32_t message, plat::WParam wParam,
                             plat::LParam lParam);

    // Stores the volume and applies it when the movie has sound.
    void SetVolume(int32_t volume);
    int32_t GetVolume() const { return volume_; }

    bool IsPlaying() const { return (state_ & kPlaying) != 0; }
    bool IsPaused() const { return (state_ & kPaused) != 0; }
    uint32_t GetStateFlags() const { return state_; }
    bool HasGraph() const { return graph_ != nullptr; }
    const CStringUTF8& GetMovieName() const { return name_; }
    const CStringUTF8& LastError() const { return lastError_; }

    CSprite* renderTarget = nullptr;  // null: sprite layer 0
    int32_t fadeStep = 0;
    CVideoRender* Renderer() { return renderer_.get(); }
    plat::MovieGraph* Graph() { return graph_.get(); }
    int64_t StartPosition() const { return start_; }
    int64_t StopPosition() const { return stop_; }

private:
    bool BuildArchiveGraph();
    bool BuildFileGraph();
    void ReleaseGraph();
    void SetSystemFlag(bool on);

    IMovieHost& host_;
    std::atomic<bool>& minimised_;
    std::unique_ptr<plat::MovieGraph> graph_;
    std::unique_ptr<CVideoRender> renderer_;
    std::unique_ptr<CMediaFileReader> reader_;
    std::unique_ptr<CMediaFile> file_;
    std::unique_ptr<CArchiveManager> archive_;
    bool compressed_ = false;
    int64_t start_ = 0;
    int64_t stop_ = 0;
    int32_t volume_ = 0;
    uint32_t state_ = 0;
    CStringUTF8 name_;
    bool loop_ = false;
    uint32_t entrySize_ = 0;
    uint32_t entryOffset_ = 0;
    CStringUTF8 lastError_;
};

class MOVIE_PLAYER {
public:
    // The movie layer is owned from now on; it is hidden until a cross-fade.
    MOVIE_PLAYER(IMovieHost& host, CSprite* movieLayer);
    ~MOVIE_PLAYER();
    MOVIE_PLAYER(const MOVIE_PLAYER&) = delete;
    MOVIE_PLAYER& operator=(const MOVIE_PLAYER&) = delete;

    // Opens both streams' archives; 0 on success, else *error says what failed.
    int32_t OpenMovieArchive(CStringUTF8* error);

    // Plays a movie on the idle stream, cross-fading from the playing one
    // by fadeStep alpha units per frame.
    void PlayMovie(const CStringUTF8& name, bool loop, int32_t fadeStep);
    void StopMovies();
    // What the movie library does before it plays: trunc(0.8 x MovieVolume())
    // stored in both streams and applied.
    void ApplyLibraryVolume();
    // The movie sound following a new music level: trunc(0.8 x volume) when
    // the music is on, else -8000, stored in both streams and applied.
    void ApplyMusicVolume(bool enabled, int32_t volume);

    CMediaStream* Stream(int32_t index) {
        return index == 0 || index == 1 ? streams_[index].get() : nullptr;
    }
    // The stream that plays the current movie; null when none.
    CMediaStream* Current() { return Stream(active_); }
    CSprite* MovieLayer() { return movieLayer_.get(); }
    int32_t ActiveIndex() const { return active_; }
    void SetActiveIndex(int32_t index) { active_ = index; }
    // The error of the last movie that could not be opened ("" after one that could).
    const CStringUTF8& LastError() const { return lastError_; }

private:
    void PlayCrossFade(const CStringUTF8& name, bool loop);
    int32_t LayerAlpha();

    IMovieHost& host_;
    std::atomic<bool> minimised_{false};
    std::unique_ptr<CMediaStream> streams_[2];
    std::unique_ptr<CSprite> movieLayer_;
    int32_t active_ = -1;
    int32_t other_ = -1;
    CStringUTF8 lastError_;
};

// When "Movie/Mpeg" reads 1: the MPEG-1 demuxer and decoders must exist;
// when they do not, the missing-decoder dialog's texts are shown and the
// result is non-zero. 0 otherwise.
int32_t CheckMovieDecoders();
