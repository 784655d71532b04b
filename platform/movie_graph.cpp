#include "platform/movie_graph.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libavutil/mem.h>
#include <libavutil/channel_layout.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include "platform/file.h"
#include "platform/mixer.h"
#include "platform/sync.h"
#include "platform/window.h"

namespace plat {

namespace {

constexpr int kIoBufferSize = 64 * 1024;
// Video packets read ahead while sound is wanted; beyond this the sound waits.
constexpr size_t kMaxQueuedPackets = 512;
// The sound queued ahead of what plays, in frames of the mixer: as the other
// sound channels keep two seconds ahead, the graph reads ahead while less is
// queued, and a start or a seek holds the sound until this much is queued
// (or nothing more can be read), so that a thread starved for a moment
// (the first frame's drawing, a busy machine) does not run it dry.
constexpr uint32_t kSoundAhead = 2 * Mixer::kRate;
constexpr AVRational kUnits100ns = {1, 10000000};
constexpr int64_t kUnitsPerMs = 10000;
// The longest the thread sleeps before it looks at the clock again.
constexpr int64_t kMaxSleepMs = 10;

void QuietLibraryLog() {
    static std::once_flag once;
    std::call_once(once, [] { av_log_set_level(AV_LOG_ERROR); });
}

std::string ErrorText(int code) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof(text));
    return text;
}

struct GraphEvent {
    int32_t code;
    intptr_t param1;
    intptr_t param2;
};

}  // namespace

struct MovieGraph::Impl {
    ~Impl() { Free(); }

    // ---- built once, then used by the thread only ----
    MovieSource* source = nullptr;
    int64_t ioPosition = 0;
    MovieRenderer* renderer = nullptr;
    AVIOContext* io = nullptr;
    AVFormatContext* format = nullptr;
    AVCodecContext* video = nullptr;
    SwsContext* scaler = nullptr;
    AVPacket* packet = nullptr;
    AVFrame* frame = nullptr;
    uint8_t* sampleBits = nullptr;
    int sampleStride = 0;
    int sampleWidth = 0, sampleHeight = 0;
    int videoIndex = -1;
    AVRational timeBase = {1, 90000};
    int64_t startTs = AV_NOPTS_VALUE;  // stream timestamp of position 0
    int64_t frameDuration = 400000;    // 100 ns units, 1/25 s until known
    int64_t lastFrameTime = -1;
    bool draining = false;
    int decoderThreads = -1;  // -1 until set: the source's default
    // An archive's MPEG-1 system stream is decoded by the graph's thread
    // alone unless told otherwise: its decoder decodes 1920 x 1080 several
    // times faster than it plays on one core, while opening it with a thread
    // for each core costs 3-30 ms on the thread that starts the movie.
    bool systemStream = false;
    // False: the graph gets no thread, and the caller decodes with
    // DecodeFrames.
    bool ownThread = true;

    // ---- the sound: decoded, resampled and queued by the thread ----
    Mixer* mixer = nullptr;
    std::unique_ptr<SoundStream> sound;
    // A stream of the mixer kept by Reset for the next graph, paused and
    // empty.
    std::unique_ptr<SoundStream> spareSound;
    AVCodecContext* audio = nullptr;
    SwrContext* resampler = nullptr;
    // What the resampler takes in. A frame in another format (an MPEG audio stream may
    // switch between mono and stereo or change its rate) gets a new resampler.
    AVChannelLayout resamplerLayout = {};
    int resamplerFormat = -1;
    int resamplerRate = 0;
    AVFrame* audioFrame = nullptr;
    int audioIndex = -1;
    AVRational audioTimeBase = {1, 90000};
    std::vector<int16_t> pending;  // converted frames not queued yet, interleaved
    size_t pendingAt = 0;          // frames of `pending` already queued
    int64_t firstAudioTime = -1;   // movie time of the first frame since a start or seek
    bool audioDecoded = false;     // the decoder is drained
    // Video packets read ahead while the sound is fed, and how the reading
    // ended (1 still reading, 0 at the end, < 0 failed).
    std::deque<AVPacket*> videoPackets;
    int demux = 1;

    // ---- shared with the main thread, under m ----
    std::mutex m;
    std::condition_variable cv;
    std::thread thread;
    FilterState state = FilterState::Stopped;
    bool quit = false;
    bool cued = false;    // a frame is shown while paused
    bool ended = false;   // the end (or a failure) was reported
    bool failed = false;  // the thread gave up on the stream
    bool seekPending = false;
    int64_t seekTarget = 0;
    int64_t skipUntil = 0;  // frames before a seek target are not shown
    bool showNext = true;   // the first frame after a start or seek is never dropped
    int64_t clockBase = 0;  // movie time at tickBase
    uint32_t tickBase = 0;
    int64_t current = 0;
    int64_t stopPosition = 0;
    int64_t duration = 0;
    bool pacing = true;
    bool built = false;  // set once the graph stands; failures free everything
    int32_t volume = 0;
    // The sound clock: the movie time of the first queued frame; on until
    // the sound has played out, when the engine's clock goes on from it.
    bool audioClock = false;
    int64_t audioBase = 0;
    bool audioQueued = false;  // everything decoded is in the mixer's queue
    // The sound has been given its margin since the start or the last seek;
    // until then its stream stays paused.
    bool soundStarted = false;

    std::mutex eventLock;
    std::deque<GraphEvent> events;
    std::condition_variable eventArrived;
    WindowId notifyWindow = 0;
    uint32_t notifyMessage = 0;
    LParam notifyParam = 0;

    std::atomic<uint64_t> rendered{0};
    std::atomic<uint64_t> dropped{0};

    static int ReadSource(void* opaque, uint8_t* buffer, int size);
    static int64_t SeekSource(void* opaque, int64_t offset, int whence);

    bool Open(AVFormatContext* opened, std::string* error);
    // Opens the streams and starts the thread; on failure frees everything.
    bool Finish(AVFormatContext* opened, std::string* error) {
        if (!Open(opened, error)) {
            Free();
            return false;
        }
        built = true;
        quit = false;
        if (ownThread) thread = std::thread([this] { ThreadMain(); });
        return true;
    }
    void Free();
    void StopThread() {
        {
            std::lock_guard<std::mutex> lock(m);
            quit = true;
        }
        cv.notify_all();
        if (thread.joinable()) thread.join();
    }

    // Movie time now, under m: the sound's position while it plays, else
    // the engine's clock.
    int64_t MovieTime() {
        if (audioClock) {
            const int64_t t = audioBase + static_cast<int64_t>(sound->Played()) * 10000000 /
                                              static_cast<int64_t>(Mixer::kRate);
            if (!audioQueued || sound->Queued() > 0) return t;
            // The sound has played out: the engine's clock goes on from here.
            audioClock = false;
            clockBase = t;
            tickBase = TimeGetTime();
        }
        if (state != FilterState::Running) return clockBase;
        const uint32_t elapsed = TimeGetTime() - tickBase;
        return clockBase + static_cast<int64_t>(elapsed) * kUnitsPerMs;
    }
    bool SoundPlayedOut() { return !sound || (audioQueued && sound->Queued() == 0); }
    bool OpenAudio();
    // Makes the resampler take this input format unless it already does; false when it
    // cannot be made.
    bool ResampleFrom(const AVChannelLayout& layout, int sampleFormat, int rate);
    // The thread's side: decodes the packet's sound (null drains).
    void DecodeAudio(const AVPacket* packet);
    // Under m: queues what is pending as far as the mixer takes it, and
    // starts the sound once it has its margin.
    void PumpAudio();
    // The wait of the thread for a movie time, pumping the sound meanwhile
    // and reading ahead while the sound's queue has room.
    void WaitUntil(std::unique_lock<std::mutex>& lock, int64_t time);
    // Reads one packet: sound is decoded, video kept for the decoder.
    void ReadPacket();
    bool WantsReadAhead() const {
        return sound && demux > 0 && videoPackets.size() < kMaxQueuedPackets &&
               sound->Queued() + (pending.size() / 2 - pendingAt) < kSoundAhead;
    }
    void DropPackets() {
        for (AVPacket*& p : videoPackets) av_packet_free(&p);
        videoPackets.clear();
    }
    void AddEvent(int32_t code, intptr_t param1);

    void ThreadMain();
    // Under m, released while reading and decoding: keeps the sound its
    // margin ahead, then decodes the next frame, as NextFrame answers (0 as
    // well when quit or a seek came meanwhile, which the caller looks at
    // first).
    int DecodeNext(std::unique_lock<std::mutex>& lock);
    // 1 a frame in `frame`, 0 the end of the stream, < 0 a failure.
    int NextFrame();
    void DoSeek(std::unique_lock<std::mutex>& lock);
    void Render(int64_t time);
    int64_t FrameTime();
};

int MovieGraph::Impl::ReadSource(void* opaque, uint8_t* buffer, int size) {
    Impl* g = static_cast<Impl*>(opaque);
    g->source->Lock();
    int32_t n = -1;
    if (g->source->SetPointer(g->ioPosition)) n = g->source->Read(buffer, size);
    g->source->Unlock();
    if (n < 0) return AVERROR(EIO);
    if (n == 0) return AVERROR_EOF;
    g->ioPosition += n;
    return n;
}

int64_t MovieGraph::Impl::SeekSource(void* opaque, int64_t offset, int whence) {
    Impl* g = static_cast<Impl*>(opaque);
    const int64_t size = g->source->Size();
    if ((whence & AVSEEK_SIZE) != 0) return size;
    int64_t target;
    switch (whence & ~AVSEEK_FORCE) {
        case SEEK_SET:
            target = offset;
            break;
        case SEEK_CUR:
            target = g->ioPosition + offset;
            break;
        case SEEK_END:
            target = size + offset;
            break;
        default:
            return AVERROR(EINVAL);
    }
    if (target < 0 || target > size) return AVERROR(EINVAL);
    g->ioPosition = target;
    return target;
}

bool MovieGraph::Impl::Open(AVFormatContext* opened, std::string* error) {
    format = opened;
    auto fail = [&](const std::string& why) {
        if (error != nullptr) *error = why;
        return false;
    };
    int r = avformat_find_stream_info(format, nullptr);
    if (r < 0) return fail("the movie's streams cannot be read (" + ErrorText(r) + ")");
    const AVCodec* codec = nullptr;
    videoIndex = av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, &codec, 0);
    if (videoIndex < 0 || codec == nullptr) return fail("the movie has no video stream");
    AVStream* stream = format->streams[videoIndex];
    if (stream->codecpar->width <= 0 || stream->codecpar->height <= 0)
        return fail("the movie's picture size is unknown");
    video = avcodec_alloc_context3(codec);
    if (video == nullptr) return fail("out of memory");
    avcodec_parameters_to_context(video, stream->codecpar);
    video->thread_count = decoderThreads >= 0 ? decoderThreads : systemStream ? 1 : 0;
    r = avcodec_open2(video, codec, nullptr);
    if (r < 0) return fail("the video decoder cannot be opened (" + ErrorText(r) + ")");
    timeBase = stream->time_base;
    startTs = stream->start_time;
    AVRational rate =
        stream->avg_frame_rate.num > 0 ? stream->avg_frame_rate : stream->r_frame_rate;
    if (rate.num > 0 && rate.den > 0) frameDuration = av_rescale_q(1, av_inv_q(rate), kUnits100ns);
    if (frameDuration <= 0) frameDuration = 400000;
    if (format->duration != AV_NOPTS_VALUE && format->duration > 0)
        duration = av_rescale_q(format->duration, AV_TIME_BASE_Q, kUnits100ns);
    stopPosition = duration;
    packet = av_packet_alloc();
    frame = av_frame_alloc();
    if (packet == nullptr || frame == nullptr) return fail("out of memory");

    if (mixer != nullptr && !OpenAudio()) {
        // A movie whose sound cannot be decoded plays without it.
        avcodec_free_context(&audio);
        swr_free(&resampler);
        av_channel_layout_uninit(&resamplerLayout);
        resamplerFormat = -1;
        sound.reset();
        audioIndex = -1;
        std::fprintf(stderr, "movie: the sound cannot be decoded; the movie plays without it\n");
    }

    MovieFormat offered;
    offered.width = stream->codecpar->width;
    offered.height = stream->codecpar->height;
    if (!renderer->CheckMediaType(offered)) return fail("the renderer refuses the movie's format");
    renderer->SetMediaType(offered);
    return true;
}

bool MovieGraph::Impl::OpenAudio() {
    const AVCodec* codec = nullptr;
    audioIndex = av_find_best_stream(format, AVMEDIA_TYPE_AUDIO, -1, videoIndex, &codec, 0);
    if (audioIndex < 0 || codec == nullptr) {
        audioIndex = -1;
        return true;  // a silent movie
    }
    AVStream* stream = format->streams[audioIndex];
    audio = avcodec_alloc_context3(codec);
    if (audio == nullptr) return false;
    avcodec_parameters_to_context(audio, stream->codecpar);
    audio->thread_count = 1;
    if (avcodec_open2(audio, codec, nullptr) < 0) return false;
    audioTimeBase = stream->time_base;
    if (!ResampleFrom(audio->ch_layout, audio->sample_fmt, audio->sample_rate)) return false;
    audioFrame = av_frame_alloc();
    sound =
        spareSound ? std::move(spareSound) : mixer->CreateStream(Mixer::kRate, Mixer::kChannels);
    if (audioFrame == nullptr || !sound) return false;
    sound->SetPaused(true);
    sound->SetVolume(volume);
    return true;
}

bool MovieGraph::Impl::ResampleFrom(const AVChannelLayout& layout, int sampleFormat, int rate) {
    if (resampler != nullptr && resamplerFormat == sampleFormat && resamplerRate == rate &&
        av_channel_layout_compare(&resamplerLayout, &layout) == 0)
        return true;
    swr_free(&resampler);
    av_channel_layout_uninit(&resamplerLayout);
    resamplerFormat = -1;
    if (layout.nb_channels <= 0 || rate <= 0 || sampleFormat < 0) return false;
    if (av_channel_layout_copy(&resamplerLayout, &layout) < 0) return false;
    AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
    if (swr_alloc_set_opts2(&resampler, &stereo, AV_SAMPLE_FMT_S16, Mixer::kRate, &resamplerLayout,
                            static_cast<AVSampleFormat>(sampleFormat), rate, 0, nullptr) < 0 ||
        swr_init(resampler) < 0) {
        swr_free(&resampler);
        av_channel_layout_uninit(&resamplerLayout);
        return false;
    }
    resamplerFormat = sampleFormat;
    resamplerRate = rate;
    return true;
}

void MovieGraph::Impl::DecodeAudio(const AVPacket* packet) {
    if (avcodec_send_packet(audio, packet) < 0 && packet != nullptr) return;
    while (avcodec_receive_frame(audio, audioFrame) == 0) {
        int64_t ts = audioFrame->best_effort_timestamp;
        if (ts == AV_NOPTS_VALUE) ts = audioFrame->pts;
        if (firstAudioTime < 0 && ts != AV_NOPTS_VALUE) {
            const int64_t start =
                startTs == AV_NOPTS_VALUE ? 0 : av_rescale_q(startTs, timeBase, kUnits100ns);
            const int64_t time = av_rescale_q(ts, audioTimeBase, kUnits100ns) - start;
            // Sound before a seek target is left out, as its frames are.
            if (time + 10000000 / 25 < skipUntil) {
                av_frame_unref(audioFrame);
                continue;
            }
            firstAudioTime = std::max<int64_t>(time, 0);
        }
        // A frame the resampler cannot take is left out rather than read wrongly.
        if (!ResampleFrom(audioFrame->ch_layout, audioFrame->format, audioFrame->sample_rate)) {
            av_frame_unref(audioFrame);
            continue;
        }
        const int out = swr_get_out_samples(resampler, audioFrame->nb_samples);
        if (out > 0) {
            const size_t at = pending.size();
            pending.resize(at + static_cast<size_t>(out) * 2);
            uint8_t* dst[1] = {reinterpret_cast<uint8_t*>(pending.data() + at)};
            const int got = swr_convert(resampler, dst, out,
                                        const_cast<const uint8_t**>(audioFrame->extended_data),
                                        audioFrame->nb_samples);
            pending.resize(at + static_cast<size_t>(std::max(got, 0)) * 2);
        }
        av_frame_unref(audioFrame);
    }
    if (packet == nullptr) audioDecoded = true;
}

void MovieGraph::Impl::PumpAudio() {
    if (!sound) return;
    const size_t frames = pending.size() / 2 - pendingAt;
    if (frames > 0) {
        const uint32_t taken =
            sound->Write(pending.data() + pendingAt * 2, static_cast<uint32_t>(frames));
        if (taken > 0 && !audioClock && !audioQueued && firstAudioTime >= 0) {
            audioClock = true;
            audioBase = firstAudioTime;
        }
        pendingAt += taken;
        if (pendingAt * 2 == pending.size()) {
            pending.clear();
            pendingAt = 0;
        }
    }
    if (audioDecoded && pending.empty()) audioQueued = true;
    if (!soundStarted && !WantsReadAhead()) {
        soundStarted = true;
        if (state == FilterState::Running) sound->SetPaused(false);
    }
}

void MovieGraph::Impl::WaitUntil(std::unique_lock<std::mutex>& lock, int64_t time) {
    PumpAudio();
    if (WantsReadAhead() && !quit && !seekPending) {
        lock.unlock();
        ReadPacket();
        lock.lock();
        PumpAudio();
        return;
    }
    const int64_t ms = std::clamp<int64_t>((time - MovieTime()) / kUnitsPerMs, 1, kMaxSleepMs);
    cv.wait_for(lock, std::chrono::milliseconds(ms));
}

void MovieGraph::Impl::Free() {
    StopThread();
    DropPackets();
    sound.reset();
    av_frame_free(&audioFrame);
    swr_free(&resampler);
    av_channel_layout_uninit(&resamplerLayout);
    resamplerFormat = -1;
    avcodec_free_context(&audio);
    av_frame_free(&frame);
    av_packet_free(&packet);
    avcodec_free_context(&video);
    sws_freeContext(scaler);
    scaler = nullptr;
    av_freep(&sampleBits);
    if (format != nullptr) avformat_close_input(&format);
    if (io != nullptr) {
        av_freep(&io->buffer);
        avio_context_free(&io);
    }
}

void MovieGraph::Impl::AddEvent(int32_t code, intptr_t param1) {
    WindowId window;
    uint32_t message;
    LParam param;
    {
        std::lock_guard<std::mutex> lock(eventLock);
        events.push_back({code, param1, 0});
        window = notifyWindow;
        message = notifyMessage;
        param = notifyParam;
    }
    eventArrived.notify_all();
    if (window != 0) PostMessage(window, message, 0, param);
}

void MovieGraph::Impl::ReadPacket() {
    const int r = av_read_frame(format, packet);
    if (r == AVERROR_EOF || (r < 0 && avio_feof(format->pb) && format->pb->error == 0)) {
        demux = 0;
        return;
    }
    if (r < 0) {
        demux = r;
        return;
    }
    if (packet->stream_index == videoIndex) {
        AVPacket* kept = av_packet_alloc();
        if (kept != nullptr) {
            av_packet_move_ref(kept, packet);
            videoPackets.push_back(kept);
        }
    } else if (packet->stream_index == audioIndex) {
        DecodeAudio(packet);
    }
    av_packet_unref(packet);
}

int MovieGraph::Impl::NextFrame() {
    for (;;) {
        int r = avcodec_receive_frame(video, frame);
        if (r == 0) return 1;
        if (r == AVERROR_EOF) return 0;
        if (r != AVERROR(EAGAIN)) return r;
        if (draining) return 0;
        if (!videoPackets.empty()) {
            // A damaged packet is the decoder's to conceal; only the
            // reader's failures end the movie.
            AVPacket* next = videoPackets.front();
            videoPackets.pop_front();
            avcodec_send_packet(video, next);
            av_packet_free(&next);
            continue;
        }
        if (demux < 0) return demux;
        if (demux == 0) {
            draining = true;
            avcodec_send_packet(video, nullptr);
            if (audio != nullptr) DecodeAudio(nullptr);
            continue;
        }
        ReadPacket();
    }
}

int64_t MovieGraph::Impl::FrameTime() {
    int64_t ts = frame->best_effort_timestamp;
    if (ts == AV_NOPTS_VALUE) ts = frame->pts;
    if (ts == AV_NOPTS_VALUE) return lastFrameTime < 0 ? 0 : lastFrameTime + frameDuration;
    if (startTs == AV_NOPTS_VALUE) startTs = ts;
    return av_rescale_q(ts - startTs, timeBase, kUnits100ns);
}

void MovieGraph::Impl::Render(int64_t time) {
    const int w = frame->width, h = frame->height;
    if (w <= 0 || h <= 0) return;
    if (sampleBits == nullptr || w != sampleWidth || h != sampleHeight) {
        av_freep(&sampleBits);
        sampleStride = FFALIGN(w * 4, 64);
        sampleBits = static_cast<uint8_t*>(av_malloc(static_cast<size_t>(sampleStride) * h));
        if (sampleBits == nullptr) return;
        sampleWidth = w;
        sampleHeight = h;
    }
    scaler = sws_getCachedContext(scaler, w, h, static_cast<AVPixelFormat>(frame->format), w, h,
                                  AV_PIX_FMT_BGRA, SWS_BILINEAR, nullptr, nullptr, nullptr);
    if (scaler == nullptr) return;
    uint8_t* dst[4] = {sampleBits, nullptr, nullptr, nullptr};
    int dstStride[4] = {sampleStride, 0, 0, 0};
    sws_scale(scaler, frame->data, frame->linesize, 0, h, dst, dstStride);
    MovieSample sample;
    sample.bits = sampleBits;
    sample.width = w;
    sample.height = h;
    sample.stride = sampleStride;
    sample.time = time;
    renderer->DoRenderSample(sample);
    rendered.fetch_add(1, std::memory_order_relaxed);
}

void MovieGraph::Impl::DoSeek(std::unique_lock<std::mutex>& lock) {
    const int64_t target = seekTarget;
    seekPending = false;
    lock.unlock();
    const int64_t ts =
        (startTs == AV_NOPTS_VALUE ? 0 : startTs) + av_rescale_q(target, kUnits100ns, timeBase);
    if (av_seek_frame(format, videoIndex, ts, AVSEEK_FLAG_BACKWARD) < 0)
        av_seek_frame(format, -1, 0, AVSEEK_FLAG_BYTE);
    avcodec_flush_buffers(video);
    if (audio != nullptr) avcodec_flush_buffers(audio);
    pending.clear();
    pendingAt = 0;
    firstAudioTime = -1;
    audioDecoded = false;
    DropPackets();
    demux = 1;
    draining = false;
    lastFrameTime = -1;
    lock.lock();
    if (sound) {
        sound->Clear();
        sound->SetPaused(true);
    }
    soundStarted = false;
    audioClock = false;
    audioQueued = false;
    clockBase = target;
    tickBase = TimeGetTime();
    current = target;
    skipUntil = target;
    showNext = true;
    ended = false;
    failed = false;
    if (state == FilterState::Paused) cued = false;
}

int MovieGraph::Impl::DecodeNext(std::unique_lock<std::mutex>& lock) {
    // The sound is kept its margin ahead before each frame, early or late: a
    // late thread decodes frame after frame, and would otherwise read the
    // sound only as fast as it decodes the pictures.
    while (WantsReadAhead() && !quit && !seekPending) {
        lock.unlock();
        ReadPacket();
        lock.lock();
        PumpAudio();
    }
    if (quit || seekPending) return 0;
    lock.unlock();
    const int got = NextFrame();
    lock.lock();
    PumpAudio();
    return got;
}

void MovieGraph::Impl::ThreadMain() {
    std::unique_lock<std::mutex> lock(m);
    // Waits while nothing is to be done: stopped, paused with a frame shown,
    // or at the end.
    auto idle = [&] {
        return state == FilterState::Stopped || (state == FilterState::Paused && cued) || ended;
    };
    for (;;) {
        cv.wait(lock, [&] { return quit || seekPending || !idle(); });
        if (quit) return;
        if (seekPending) {
            DoSeek(lock);
            continue;
        }
        const int got = DecodeNext(lock);
        if (quit) return;
        if (seekPending) continue;
        if (got < 0) {
            std::fprintf(stderr, "movie: the stream cannot be read on (%s)\n",
                         ErrorText(got).c_str());
            ended = failed = true;
            cued = true;
            cv.notify_all();
            lock.unlock();
            AddEvent(kEcErrorAbort, got);
            lock.lock();
            continue;
        }
        if (got == 0) {
            // The end: reported once the last frame's time has passed. A
            // paused graph with nothing to show has reached its state.
            if (state == FilterState::Paused && !cued) {
                cued = true;
                cv.notify_all();
            }
            const int64_t end = lastFrameTime < 0 ? clockBase : lastFrameTime + frameDuration;
            for (;;) {
                if (quit || seekPending) break;
                if (state == FilterState::Running && (!pacing || MovieTime() >= end) &&
                    (!pacing || SoundPlayedOut()))
                    break;
                if (state == FilterState::Running)
                    WaitUntil(lock, end);
                else
                    cv.wait(lock);
            }
            if (quit) return;
            if (seekPending) continue;
            ended = true;
            cued = true;
            cv.notify_all();
            lock.unlock();
            AddEvent(kEcComplete, 0);
            lock.lock();
            continue;
        }
        const int64_t time = FrameTime();
        lastFrameTime = time;
        if (time < skipUntil) continue;
        // Waits for the frame's time; a paused graph that shows nothing yet
        // shows this frame at once.
        for (;;) {
            if (quit || seekPending) break;
            if (state == FilterState::Paused && !cued) break;
            if (state == FilterState::Running && (!pacing || MovieTime() >= time)) break;
            if (state == FilterState::Running)
                WaitUntil(lock, time);
            else
                cv.wait(lock);
        }
        if (quit) return;
        if (seekPending) continue;
        // A frame whose successor is already due is dropped, unless it is
        // the first after a start or a seek.
        const bool late = state == FilterState::Running && pacing && !showNext &&
                          MovieTime() - time > frameDuration;
        showNext = false;
        if (late) {
            dropped.fetch_add(1, std::memory_order_relaxed);
            continue;
        }
        lock.unlock();
        Render(time);
        lock.lock();
        current = time;
        if (state == FilterState::Paused) cued = true;
        cv.notify_all();
    }
}

// ---------------------------------------------------------------------------

MovieGraph::MovieGraph() : impl_(std::make_unique<Impl>()) {
    QuietLibraryLog();
}

MovieGraph::~MovieGraph() = default;

bool MovieGraph::RenderSource(MovieSource& source, MovieRenderer& renderer, std::string* error) {
    Impl& g = *impl_;
    if (g.built) {
        if (error != nullptr) *error = "the graph is already built";
        return false;
    }
    g.source = &source;
    g.renderer = &renderer;
    g.ioPosition = 0;
    auto* buffer = static_cast<uint8_t*>(av_malloc(kIoBufferSize));
    if (buffer != nullptr)
        g.io = avio_alloc_context(buffer, kIoBufferSize, 0, &g, &Impl::ReadSource, nullptr,
                                  &Impl::SeekSource);
    if (g.io == nullptr) {
        av_free(buffer);
        if (error != nullptr) *error = "out of memory";
        return false;
    }
    AVFormatContext* format = avformat_alloc_context();
    if (format == nullptr) {
        if (error != nullptr) *error = "out of memory";
        return false;
    }
    format->pb = g.io;
    format->flags |= AVFMT_FLAG_CUSTOM_IO;
    // An archive movie is an MPEG-1 system stream; nothing else is probed.
    const AVInputFormat* mpeg = av_find_input_format("mpeg");
    g.systemStream = true;
    int r = avformat_open_input(&format, nullptr, mpeg, nullptr);
    if (r < 0) {
        if (error != nullptr) *error = "not an MPEG system stream (" + ErrorText(r) + ")";
        g.Free();
        return false;
    }
    return g.Finish(format, error);
}

bool MovieGraph::RenderFile(const std::string& utf8Path, MovieRenderer& renderer,
                            std::string* error) {
    Impl& g = *impl_;
    if (g.built) {
        if (error != nullptr) *error = "the graph is already built";
        return false;
    }
    g.renderer = &renderer;
    // The name is a file name and nothing else: "file:" keeps a name that
    // looks like a URL or a device from being taken as one, and the white
    // list keeps the demuxers from opening anything but files.
    AVDictionary* options = nullptr;
    av_dict_set(&options, "protocol_whitelist", "file", 0);
    AVFormatContext* format = nullptr;
    const std::string url = "file:" + NativePath(utf8Path);
    int r = avformat_open_input(&format, url.c_str(), nullptr, &options);
    av_dict_free(&options);
    if (r < 0) {
        if (error != nullptr) *error = "the file cannot be opened (" + ErrorText(r) + ")";
        return false;
    }
    return g.Finish(format, error);
}

bool MovieGraph::Run() {
    Impl& g = *impl_;
    {
        std::lock_guard<std::mutex> lock(g.m);
        if (!g.built) return false;
        if (g.state != FilterState::Running) {
            g.tickBase = TimeGetTime();
            g.state = FilterState::Running;
            if (g.sound && g.soundStarted) g.sound->SetPaused(false);
        }
    }
    g.cv.notify_all();
    return true;
}

bool MovieGraph::Pause() {
    Impl& g = *impl_;
    {
        std::lock_guard<std::mutex> lock(g.m);
        if (!g.built) return false;
        if (g.state == FilterState::Running) {
            g.clockBase = g.MovieTime();
            g.cued = g.rendered.load() > 0 || g.ended;
        } else if (g.state == FilterState::Stopped) {
            g.cued = g.ended;
        }
        g.state = FilterState::Paused;
        if (g.sound) g.sound->SetPaused(true);
    }
    g.cv.notify_all();
    return true;
}

bool MovieGraph::Stop() {
    Impl& g = *impl_;
    {
        std::lock_guard<std::mutex> lock(g.m);
        if (!g.built) return false;
        g.clockBase = g.MovieTime();
        g.state = FilterState::Stopped;
        if (g.sound) g.sound->SetPaused(true);
    }
    g.cv.notify_all();
    return true;
}

int32_t MovieGraph::GetState(uint32_t timeoutMs, FilterState* state) {
    Impl& g = *impl_;
    std::unique_lock<std::mutex> lock(g.m);
    if (!g.built) return kStateFailed;
    auto settled = [&] { return g.state != FilterState::Paused || g.cued || g.quit; };
    if (timeoutMs == kInfinite)
        g.cv.wait(lock, settled);
    else
        g.cv.wait_for(lock, std::chrono::milliseconds(timeoutMs), settled);
    if (state != nullptr) *state = g.state;
    return settled() ? 0 : kStateIntermediate;
}

void MovieGraph::SetNotifyWindow(WindowId window, uint32_t message, LParam param) {
    std::lock_guard<std::mutex> lock(impl_->eventLock);
    impl_->notifyWindow = window;
    impl_->notifyMessage = message;
    impl_->notifyParam = param;
}

bool MovieGraph::GetEvent(int32_t* code, intptr_t* param1, intptr_t* param2, uint32_t timeoutMs) {
    Impl& g = *impl_;
    std::unique_lock<std::mutex> lock(g.eventLock);
    auto any = [&] { return !g.events.empty(); };
    if (timeoutMs == kInfinite)
        g.eventArrived.wait(lock, any);
    else if (timeoutMs > 0)
        g.eventArrived.wait_for(lock, std::chrono::milliseconds(timeoutMs), any);
    if (g.events.empty()) return false;
    const GraphEvent e = g.events.front();
    g.events.pop_front();
    if (code != nullptr) *code = e.code;
    if (param1 != nullptr) *param1 = e.param1;
    if (param2 != nullptr) *param2 = e.param2;
    return true;
}

void MovieGraph::GetPositions(int64_t* current, int64_t* stop) {
    std::lock_guard<std::mutex> lock(impl_->m);
    if (current != nullptr) *current = impl_->current;
    if (stop != nullptr) *stop = impl_->stopPosition;
}

int64_t MovieGraph::GetCurrentPosition() {
    int64_t current = 0;
    GetPositions(&current, nullptr);
    return current;
}

int64_t MovieGraph::GetStopPosition() {
    int64_t stop = 0;
    GetPositions(nullptr, &stop);
    return stop;
}

bool MovieGraph::SetPositions(int64_t current, int64_t stop) {
    Impl& g = *impl_;
    {
        std::lock_guard<std::mutex> lock(g.m);
        if (!g.built || current < 0) return false;
        g.seekPending = true;
        g.seekTarget = current;
        g.stopPosition = stop;
    }
    g.cv.notify_all();
    return true;
}

void MovieGraph::SetAudioOutput(Mixer* mixer) {
    impl_->mixer = mixer;
}

bool MovieGraph::HasAudio() const {
    return impl_->sound != nullptr;
}

bool MovieGraph::SetVolume(int32_t volume) {
    Impl& g = *impl_;
    std::lock_guard<std::mutex> lock(g.m);
    g.volume = std::clamp(volume, -10000, 0);
    if (!g.sound) return false;
    g.sound->SetVolume(g.volume);
    return true;
}

int32_t MovieGraph::GetVolume() const {
    std::lock_guard<std::mutex> lock(impl_->m);
    return impl_->volume;
}

void MovieGraph::SetPacing(bool on) {
    std::lock_guard<std::mutex> lock(impl_->m);
    impl_->pacing = on;
}

void MovieGraph::SetDecoderThreads(int count) {
    impl_->decoderThreads = std::max(count, 0);
}

void MovieGraph::SetOwnThread(bool on) {
    impl_->ownThread = on;
}

int MovieGraph::DecodeFrames(int count) {
    Impl& g = *impl_;
    std::unique_lock<std::mutex> lock(g.m);
    if (!g.built || g.thread.joinable()) return 0;
    int shown = 0;
    while (shown < count) {
        if (g.seekPending) {
            g.DoSeek(lock);
            continue;
        }
        if (g.ended) break;
        const int got = g.DecodeNext(lock);
        if (got <= 0) {
            g.ended = true;
            g.failed = got < 0;
            break;
        }
        const int64_t time = g.FrameTime();
        g.lastFrameTime = time;
        if (time < g.skipUntil) continue;
        lock.unlock();
        g.Render(time);
        lock.lock();
        g.current = time;
        ++shown;
    }
    return shown;
}

void MovieGraph::Reset() {
    auto fresh = std::make_unique<Impl>();
    Impl& g = *impl_;
    g.StopThread();
    fresh->mixer = g.mixer;
    fresh->ownThread = g.ownThread;
    fresh->decoderThreads = g.decoderThreads;
    fresh->pacing = g.pacing;
    fresh->volume = g.volume;
    {
        std::lock_guard<std::mutex> lock(g.eventLock);
        fresh->notifyWindow = g.notifyWindow;
        fresh->notifyMessage = g.notifyMessage;
        fresh->notifyParam = g.notifyParam;
    }
    fresh->spareSound = g.sound ? std::move(g.sound) : std::move(g.spareSound);
    if (fresh->spareSound) {
        fresh->spareSound->SetPaused(true);
        fresh->spareSound->Clear();
    }
    impl_ = std::move(fresh);
}

uint64_t MovieGraph::FramesRendered() const {
    return impl_->rendered.load();
}

uint64_t MovieGraph::FramesDropped() const {
    return impl_->dropped.load();
}

bool HasMpegDecoders() {
    return av_find_input_format("mpeg") != nullptr &&
           avcodec_find_decoder(AV_CODEC_ID_MPEG1VIDEO) != nullptr &&
           avcodec_find_decoder(AV_CODEC_ID_MP2) != nullptr &&
           avcodec_find_decoder(AV_CODEC_ID_MP1) != nullptr;
}

}  // namespace plat
