/*
 * Plays movies through the platform movie graph, with two streams so that a new movie can
 * cross-fade over the one playing. CMediaStream builds a graph for one movie: from the archive
 * through CMediaFile and CMediaFileReader for .mpg names, straight from the file otherwise. It
 * drives that graph through run, pause and stop, waiting for each state, and follows the graph's
 * events sent to the main window. MOVIE_PLAYER picks the free stream and sets fade steps on stream
 * 1, which is the one drawn into the movie layer. It then runs a main-thread loop until the fade
 * ends, reaching the layer only under RenderLock.
 */
#include "media/movie_player.h"

#include <cmath>
#include <cstdio>
#include <exception>

#include "core/config.h"
#include "core/file.h"
#include "media/direct_sound.h"
#include "media/movie_host.h"
#include "platform/sync.h"
#include "platform/system.h"
#include "render/layer.h"
#include "render/sprite.h"

namespace {

// Rounds of 50 ms a state change may take before the wait gives up.
constexpr int kStateWaitRounds = 100;
// A system flags bit; while it is set, skip keys do not cut a cross-fade short.
constexpr uint32_t kSysSkipForbidden = 0x4000;

// The extension of a name with its dot, as the path split finds it: from
// the last dot after the last separator.
CStringUTF8 Extension(const CStringUTF8& name) {
    // A dot inside a directory name, as in dir.v/name, yields no extension.
    const std::string& s = name.Str();
    const size_t slash = s.find_last_of("\\/");
    const size_t dot = s.rfind('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return CStringUTF8();
    return CStringUTF8(s.substr(dot));
}

void LogMovie(const char* what, const CStringUTF8& name, const CStringUTF8& why) {
    // Writes one line to stderr with what happened, the movie name and the reason.
    std::fprintf(stderr, "movie: %s %s: %s\n", what, name.c_str(), why.c_str());
}

}  // namespace

int32_t MovieVolume() {
    // -10000 is the silent level whenever music or sound is off.
    if (!GetConfigMusicEnable() || !GetConfigSoundEnable()) return -10000;
    const float product = 5000.0f * GetConfigMusicVolume() * GetConfigMasterVolume();
    // Linear in the product of the two volumes: music 1.0 and master 0.5 give 2500, so -2500; both
    // at 1.0 give 0.
    return -5000 + static_cast<int32_t>(product);
}

// ---------------------------------------------------------------------------

CMediaStream::CMediaStream(IMovieHost& host, std::atomic<bool>& minimised)
    : host_(host), minimised_(minimised) {}

CMediaStream::~CMediaStream() {
    ReleaseGraph();
}

int32_t CMediaStream::OpenMovieArchive(CStringUTF8* error) {
    file_ = std::make_unique<CMediaFile>();
    const CStringUTF8 list = GetGameFileString("/GameFile/MovieArchive/File", "movie.arc");
    // Only the exact string 1 marks the archive as compressed.
    compressed_ = GetGameFileString("/GameFile/MovieArchive/Encode", "0") == "1";
    try {
        archive_ = std::make_unique<CArchiveManager>(list, compressed_, true);
    } catch (const CStringUTF8& why) {
        if (error != nullptr) *error = why;
        return -1;
    }
    // Each stream takes its starting volume here.
    volume_ = MovieVolume();
    return 0;
}

bool CMediaStream::Open(const CStringUTF8& name, bool loop) {
    // Stop clears name_, so the new name is stored only after it.
    Stop();
    name_ = name;
    loop_ = loop;
    lastError_ = CStringUTF8();
    // Case-sensitive: only names ending in .mpg go through the archive; .MPG and every other name
    // is opened as a file.
    const bool built = Extension(name) == ".mpg" ? BuildArchiveGraph() : BuildFileGraph();
    if (!built) {
        LogMovie("cannot play", name, lastError_);
        // Drops whatever part of the graph was built before the failure.
        ReleaseGraph();
        return false;
    }
    // Graph events arrive at the main window as kMovieNotifyMessage and are handled by
    // OnWindowMessage.
    graph_->SetNotifyWindow(host_.MainWindow(), kMovieNotifyMessage, 0);
    return true;
}

bool CMediaStream::BuildArchiveGraph() {
    if (!archive_ || !file_) {
        lastError_ = "the movie archive is not open";
        return false;
    }
    // A missing entry throws the archive's own error to the caller.
    archive_->OpenEntry(name_);
    entrySize_ = archive_->GetSize();
    // The entry's start in the archive file, used when the movie is read through a handle.
    entryOffset_ = archive_->Tell();
    int32_t pointed;
    if (compressed_) {
        // Entries of a compressed archive are decoded into memory whole.
        std::vector<uint8_t> bytes(entrySize_);
        archive_->Read(bytes.data());
        pointed = file_->SetMemory(std::move(bytes));
    } else {
        // The media file owns the duplicated handle from here on, closes it when replaced, and
        // seeks it before each read.
        pointed = file_->SetEntry(archive_->DuplicateHandle(), entrySize_, entryOffset_);
    }
    // The entry is closed whatever the result, since the media file now holds the bytes or its own
    // handle.
    archive_->CloseEntry();
    if (pointed != kMediaOk) {
        lastError_ = "the entry's header is damaged or cannot be read";
        return false;
    }
    graph_ = std::make_unique<plat::MovieGraph>();
    graph_->SetAudioOutput(GetDirectSound());
    // renderTarget and fadeStep are read when the renderer is made, so PlayCrossFade sets them
    // before Open.
    renderer_ = std::make_unique<CVideoRender>(host_, minimised_, renderTarget, fadeStep);
    reader_ = std::make_unique<CMediaFileReader>(*file_);
    std::string why;
    if (!graph_->RenderSource(*reader_, *renderer_, &why)) {
        lastError_ = CStringUTF8(why);
        return false;
    }
    // start_ and stop_ are kept so that a looping movie can be rewound on completion.
    graph_->GetPositions(&start_, &stop_);
    return true;
}

bool CMediaStream::BuildFileGraph() {
    graph_ = std::make_unique<plat::MovieGraph>();
    graph_->SetAudioOutput(GetDirectSound());
    renderer_ = std::make_unique<CVideoRender>(host_, minimised_, renderTarget, fadeStep);
    std::string why;
    if (!graph_->RenderFile(name_.Str(), *renderer_, &why)) {
        lastError_ = CStringUTF8(why);
        return false;
    }
    start_ = graph_->GetCurrentPosition();
    stop_ = graph_->GetStopPosition();
    return true;
}

void CMediaStream::ReleaseGraph() {
    // The notify window is cleared so no further events reach OnWindowMessage, and the graph is
    // reset before the renderer and reader it was built over.
    if (renderer_) renderer_->BeginFlush();
    if (graph_) graph_->SetNotifyWindow(0, 0, 0);
    graph_.reset();  // joins the graph's thread
    renderer_.reset();
    reader_.reset();
}

void CMediaStream::SetSystemFlag(bool on) {
    const uint32_t flags = host_.GetSystemFlags();
    // Only kSysMoviePlaying is changed; the other bits of system value 55 are written back as
    // read.
    host_.SetSystemFlags(on ? flags | kSysMoviePlaying : flags & ~kSysMoviePlaying);
}

void CMediaStream::SetVolume(int32_t volume) {
    volume_ = volume;
    if (graph_ && graph_->HasAudio()) graph_->SetVolume(volume_);
}

void CMediaStream::Run() {
    if (!graph_) return;
    // Plays at 80% of the stored level, so -2500 becomes -2000; SetVolume also stores the scaled
    // value in volume_.
    SetVolume(static_cast<int32_t>(0.8 * volume_));
    renderer_->EnableDrawing();
    graph_->Run();
    // The stream is marked playing and the system flag set only after the wait.
    WaitForState(plat::FilterState::Running);
    state_ |= kPlaying;
    SetSystemFlag(true);
}

void CMediaStream::Stop() {
    name_ = CStringUTF8();
    if (graph_) {
        renderer_->EnableDrawing();
        graph_->Stop();
        WaitForState(plat::FilterState::Stopped);
        ReleaseGraph();
    }
    // Runs even without a graph, so every call clears the flag and the state.
    SetSystemFlag(false);
    state_ = 0;
}

bool CMediaStream::WaitForState(plat::FilterState state) {
    if (!graph_) return false;
    // Up to 100 rounds of 50 ms, about 5 seconds, while the graph reports an intermediate state.
    // Any other answer ends the wait at once, true only for success in the wanted state.
    for (int round = 0; round < kStateWaitRounds; ++round) {
        plat::FilterState now = plat::FilterState::Stopped;
        const int32_t r = graph_->GetState(50, &now);
        if (r == plat::kStateIntermediate) continue;
        return r == 0 && now == state;
    }
    return false;
}

void CMediaStream::Pause() {
    // A no-op when already paused, so kPaused follows the graph; Resume mirrors this.
    if (!graph_ || IsPaused()) return;
    graph_->Pause();
    WaitForState(plat::FilterState::Paused);
    state_ |= kPaused;
}

void CMediaStream::Resume() {
    if (!graph_ || !IsPaused()) return;
    graph_->Run();
    WaitForState(plat::FilterState::Running);
    state_ &= ~uint32_t{kPaused};
}

uint32_t CMediaStream::OnWindowMessage(plat::WindowId, uint32_t message, plat::WParam wParam,
                                       plat::LParam) {
    if (message == plat::WM_SIZE) {
        // The minimised flag belongs to the player and is shared by both streams.
        minimised_.store(wParam == plat::SIZE_MINIMIZED);
        return 0;
    }
    if (message != kMovieNotifyMessage || !graph_) return 0;
    int32_t code = 0;
    intptr_t p1 = 0, p2 = 0;
    // Takes one event per message without waiting.
    if (!graph_->GetEvent(&code, &p1, &p2, 0)) return 0;
    if (code == plat::kEcComplete) {
        if (loop_)
            graph_->SetPositions(start_, stop_);
        else
            state_ &= ~uint32_t{kPlaying};
    } else if (code == plat::kEcErrorAbort) {
        // A movie that cannot be read on has ended; looping would only fail
        // again.
        LogMovie("stopped reading", name_, "the stream is damaged or cannot be read");
        state_ &= ~uint32_t{kPlaying};
    }
    return 0;
}

// ---------------------------------------------------------------------------

MOVIE_PLAYER::MOVIE_PLAYER(IMovieHost& host, CSprite* movieLayer)
    : host_(host), movieLayer_(movieLayer) {
    // Both streams share the one minimised flag, set by whichever of them gets WM_SIZE.
    streams_[0] = std::make_unique<CMediaStream>(host, minimised_);
    streams_[1] = std::make_unique<CMediaStream>(host, minimised_);
    if (movieLayer_) {
        CLockGuard render(RenderLock);
        // The movie layer starts hidden; it is shown only when a new movie fades in on it.
        movieLayer_->SetVisibleFlag(0);
    }
}

MOVIE_PLAYER::~MOVIE_PLAYER() {
    // The streams, whose renderers may draw to the movie layer, are gone before the layer is
    // released.
    streams_[0].reset();
    streams_[1].reset();
    if (movieLayer_) movieLayer_->Release();
}

int32_t MOVIE_PLAYER::OpenMovieArchive(CStringUTF8* error) {
    for (auto& stream : streams_)
        if (stream->OpenMovieArchive(error) != 0) return -1;
    return 0;
}

void MOVIE_PLAYER::ApplyLibraryVolume() {
    // The same 80% scaling as Run, applied to the configured volume.
    const int32_t volume = static_cast<int32_t>(0.8 * MovieVolume());
    for (auto& stream : streams_) stream->SetVolume(volume);
}

void MOVIE_PLAYER::ApplyMusicVolume(bool enabled, int32_t volume) {
    // -8000 when music is disabled; otherwise 80% of the given level.
    const int32_t level = enabled ? static_cast<int32_t>(volume * 0.8) : -8000;
    for (auto& stream : streams_) stream->SetVolume(level);
}

void MOVIE_PLAYER::StopMovies() {
    for (auto& stream : streams_) stream->Stop();
    active_ = -1;
}

int32_t MOVIE_PLAYER::LayerAlpha() {
    CLockGuard render(RenderLock);
    return movieLayer_ ? movieLayer_->GetAlpha() : 0;
}

void MOVIE_PLAYER::PlayMovie(const CStringUTF8& name, bool loop, int32_t fadeStep) {
    // The new movie goes to the stream that is not playing: stream 1 when stream 0 plays, else
    // stream 0. other_ is the stream to fade from, or -1 when that one is not playing.
    active_ = 0;
    other_ = 1;
    if (streams_[0]->IsPlaying()) {
        active_ = 1;
        other_ = 0;
    }
    if (!streams_[other_]->IsPlaying()) other_ = -1;
    const int32_t speed = GetConfigDisplayEffectSpeed();
    // Any non-zero effect speed doubles the step, so 8 becomes 16.
    if (speed != 0) fadeStep *= 2;
    lastError_ = CStringUTF8();

    // Without a playing stream (or with effects off, or nowhere to fade)
    // the movie simply replaces whatever plays.
    if (other_ == -1 || speed == 2 || !movieLayer_) {
        // Fades are cleared on both streams, and the new movie always goes to stream 0.
        streams_[0]->fadeStep = streams_[1]->fadeStep = 0;
        streams_[1]->Stop();
        if (streams_[0]->Open(name, loop))
            streams_[0]->Run();
        else
            lastError_ = streams_[0]->LastError();
        active_ = 0;
        return;
    }
    {
        CLockGuard render(RenderLock);
        if (other_ == 1) {
            // Stream 1 fades out of the movie layer over the new movie.
            streams_[1]->fadeStep = -fadeStep;
            movieLayer_->SetAlpha(255);
        } else {
            // Stream 1 fades in over the old movie.
            streams_[1]->fadeStep = fadeStep;
            movieLayer_->SetAlpha(0);
            movieLayer_->SetVisibleFlag(1);
        }
    }
    PlayCrossFade(name, loop);
}

void MOVIE_PLAYER::PlayCrossFade(const CStringUTF8& name, bool loop) {
    CMediaStream& incoming = *streams_[active_];
    CMediaStream& outgoing = *streams_[other_];
    CMediaStream& second = *streams_[1];
    // Stream 1 is the one drawn into the movie layer, whether it brings the new movie or carries
    // the old one.
    second.renderTarget = movieLayer_.get();
    // On failure the old movie is stopped too, so nothing is left playing.
    if (!incoming.Open(name, loop)) {
        lastError_ = incoming.LastError();
        outgoing.Stop();
        return;
    }
    // The old movie on stream 1 already has a renderer, so its target and negative step are set
    // here. A new movie on stream 1 gets them when Open builds its renderer.
    if (other_ == 1 && second.Renderer() != nullptr)
        second.Renderer()->SetTarget(second.renderTarget, second.fadeStep);
    incoming.Run();

    std::exception_ptr thrown;
    try {
        for (;;) {
            const int32_t alpha = LayerAlpha();
            // The fade is done when an incoming stream 1 reaches full alpha or an outgoing stream
            // 1 reaches zero.
            if (active_ == 1 && alpha == 255) break;
            if (other_ == 1 && alpha == 0) break;
            if (!incoming.IsPlaying() || !outgoing.IsPlaying()) break;
            // Skip keys end the fade early unless kSysSkipForbidden is set.
            if ((host_.GetSystemFlags() & kSysSkipForbidden) == 0 && host_.IsSkipHeld()) break;
            if (!host_.PumpMessages()) break;
            plat::Sleep(0);
            // ServeRequests may throw the document's codes; catching them here lets the clean-up
            // below run before the exception goes on.
            host_.ServeRequests();
        }
    } catch (...) {
        thrown = std::current_exception();
    }

    // Whatever ended the loop, the old movie stops here.
    outgoing.Stop();
    if (active_ == 1) {
        {
            CLockGuard render(RenderLock);
            auto* from = dynamic_cast<ILayer*>(movieLayer_.get());
            auto* to = dynamic_cast<ILayer*>(host_.BaseLayer());
            // Copies the movie layer's picture onto the base layer at the origin before the layer
            // is hidden; skipped when alpha is 0 or either layer is not an ILayer.
            if (movieLayer_->GetAlpha() != 0 && from != nullptr && to != nullptr)
                to->BltCopy(0, 0, from->GetWidth(), from->GetHeight(), from, 0, 0, 0);
        }
        // Stream 1 goes on playing the new movie but no longer targets the layer or fades.
        second.renderTarget = nullptr;
        second.fadeStep = 0;
        if (second.Renderer() != nullptr) second.Renderer()->SetTarget(nullptr, 0);
    }
    {
        CLockGuard render(RenderLock);
        movieLayer_->SetVisibleFlag(0);
    }
    // Rethrown only after the layer is hidden.
    if (thrown) std::rethrow_exception(thrown);
}

int32_t CheckMovieDecoders() {
    // The check applies only when Movie/Mpeg is 1, and it passes when the decoders are installed.
    if (GetConfigInt("Movie/Mpeg", 0) != 1) return 0;
    if (plat::HasMpegDecoders()) return 0;
    static const char* const kTexts[] = {
        "MPEG1 Video コーデック がインストールされていません。",
        "このゲームでは、MPEG1ムービーを使用しています。\nムービーを再生するためには、MPEG1 Video "
        "コーデック が必要です。",
        "お手数ですが、MPEG1 Video コーデックをインストールしてください。",
        "フリーウェアのコーデック「ffdshow」や「LAV "
        "Filters」等をインストールすると正常に動作する場合"
        "があります。",
        "※コーデックは、64bit版Windowsをお使いの方も32bit(x86)版をインス　トールしてください。",
        "※ご使用のパソコンの機種・環境・設定により、コーデックのインストール　の結果、万が一何らか"
        "の障"
        "害が生じましても、一切の保証を致しか　ねます。予めご了承ください",
    };
    std::string text;
    // The texts are joined with a blank line between each two.
    for (const char* t : kTexts) {
        if (!text.empty()) text += "\n\n";
        text += t;
    }
    plat::MessageBox("MPEG1 Video コーデック がありません", text, plat::kMbOk);
    // The caller gets kMediaFail after the message has been shown.
    return static_cast<int32_t>(kMediaFail);
}
