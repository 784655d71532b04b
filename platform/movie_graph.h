// Movie playback on FFmpeg: a small graph that reads a movie (from the
// engine's own source object or from a file), splits it, decodes it and
// hands every video frame, converted to 32-bit BGRA, to the engine's
// renderer on the graph's own thread, paced by the movie clock.
//
// The graph keeps the usual shape of a media graph: the Stopped / Paused /
// Running states, a state query with a time-out, positions in units of
// 100 ns, seeking, and a queue of events whose arrival is posted to a window
// as a message (from whichever thread the event happens on).
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/messages.h"

namespace plat {

class Mixer;

// The bytes of an archive movie as the engine serves them. The graph calls
// Lock, SetPointer, Read and Unlock from its own thread.
class MovieSource {
public:
    virtual ~MovieSource() = default;
    virtual void Lock() = 0;
    virtual void Unlock() = 0;
    // False for a position outside 0 ... Size().
    virtual bool SetPointer(int64_t position) = 0;
    // Reads up to count bytes at the position: the number read (0 at the
    // end), or -1 when the read failed.
    virtual int32_t Read(uint8_t* buffer, int32_t count) = 0;
    virtual int64_t Size() = 0;
};

// The format the renderer is offered: 32-bit RGB frames, not compressed.
struct MovieFormat {
    int32_t width = 0;
    int32_t height = 0;
    uint16_t bitCount = 32;
    uint32_t compression = 0;  // 0: plain RGB
    bool video = true;
    bool rgb32 = true;
};

// One decoded frame: B, G, R, A bytes per pixel, rows from the top.
struct MovieSample {
    const uint8_t* bits = nullptr;
    int32_t width = 0;
    int32_t height = 0;
    ptrdiff_t stride = 0;  // bytes from one row to the next
    int64_t time = 0;      // presentation time, 100 ns units from the start
    const uint8_t* Row(int32_t y) const { return bits + stride * y; }
};

// The engine's video renderer. CheckMediaType and SetMediaType are called
// while the graph is built; DoRenderSample on the graph's thread, once per
// frame shown.
class MovieRenderer {
public:
    virtual ~MovieRenderer() = default;
    virtual bool CheckMediaType(const MovieFormat& format) = 0;
    virtual void SetMediaType(const MovieFormat& format) = 0;
    virtual void DoRenderSample(const MovieSample& sample) = 0;
};

enum class FilterState : int32_t { Stopped = 0, Paused = 1, Running = 2 };

// Event codes with their usual numbers.
enum : int32_t { kEcComplete = 1, kEcErrorAbort = 3 };
// GetState's answers besides kOk: the state is still being reached, or the
// graph failed.
constexpr int32_t kStateIntermediate = 0x00040237;
constexpr int32_t kStateFailed = static_cast<int32_t>(0x80004005u);

class MovieGraph {
public:
    MovieGraph();
    ~MovieGraph();  // stops the thread and frees everything
    MovieGraph(const MovieGraph&) = delete;
    MovieGraph& operator=(const MovieGraph&) = delete;

    // Builds the graph over an archive movie: MPEG-1 system stream read
    // through the source. False with the reason in *error.
    bool RenderSource(MovieSource& source, MovieRenderer& renderer, std::string* error);
    // Builds the graph over a file of any format FFmpeg reads; only plain
    // files are opened, never other protocols.
    bool RenderFile(const std::string& utf8Path, MovieRenderer& renderer, std::string* error);

    // The state changes. Pausing from Stopped shows the first frame.
    bool Run();
    bool Pause();
    bool Stop();
    // Waits up to the time-out for a change under way to finish: kOk with the
    // state, kStateIntermediate while it is still under way, kStateFailed.
    int32_t GetState(uint32_t timeoutMs, FilterState* state);

    // The event queue. Each event added posts the message to the window.
    void SetNotifyWindow(WindowId window, uint32_t message, LParam param);
    bool GetEvent(int32_t* code, intptr_t* param1, intptr_t* param2, uint32_t timeoutMs);

    // Positions in 100 ns units from the start of the movie.
    void GetPositions(int64_t* current, int64_t* stop);
    int64_t GetCurrentPosition();
    int64_t GetStopPosition();
    // Seeks to `current` (only the start is used by the engine); the stop
    // position is kept as given.
    bool SetPositions(int64_t current, int64_t stop);

    // Where the movie's sound goes (before the graph is built): a stream of
    // the mixer, 44100 Hz 16-bit stereo, whose position is then the movie's
    // clock. Without a mixer no sound is decoded and the engine's clock runs
    // the movie.
    void SetAudioOutput(Mixer* mixer);
    // The sound: present when the movie has a sound stream and a mixer was
    // given; volume in hundredths of a decibel (-10000 ... 0).
    bool HasAudio() const;
    bool SetVolume(int32_t volume);
    int32_t GetVolume() const;

    // For measurements: frames are shown as fast as they are decoded.
    void SetPacing(bool on);
    // Decoder threads (0: as many as the machine has). Until set: one for an
    // archive's movie (RenderSource), as many as the machine has for a file.
    void SetDecoderThreads(int count);
    // For tests and fuzzing: off, the graph gets no thread of its own (set
    // before it is built) and nothing moves until the caller decodes with
    // DecodeFrames.
    void SetOwnThread(bool on);
    // Without a thread of its own: reads and decodes up to `count` frames on
    // the caller's thread and hands them to the renderer, as the graph's
    // thread does but without waiting for their time, the sound read ahead
    // and queued as there, a seek asked for meanwhile done first. The frames
    // rendered: fewer at the end of the movie or when it cannot be read on
    // (no event is queued for either).
    int DecodeFrames(int count);
    // Takes the graph down to what it was before it was built, with its
    // settings; its stream of the mixer is kept, empty, for the next build.
    // For tests and fuzzing, which build one graph after another.
    void Reset();
    // Frames handed to the renderer and frames dropped for being late.
    uint64_t FramesRendered() const;
    uint64_t FramesDropped() const;

    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
};

// True when FFmpeg has the "mpeg" demuxer and the MPEG-1 video and MPEG
// audio decoders (what archive movies need).
bool HasMpegDecoders();

}  // namespace plat
