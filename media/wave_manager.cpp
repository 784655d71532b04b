/*
 * Implements the sound-channel managers. The base forwards volume, pan, effects and state queries
 * to the owned channel when there is one. It also keeps the reserved name and the paused flag, and
 * finds archive entries as duplicated handles. The PCM and Ogg managers build the channel kind
 * chosen by the notify setting, then open the archive. To play an entry, they stop the channel,
 * locate the entry, open it on the channel and close the located handle.
 */
#include "media/wave_manager.h"

#include <cstdio>
#include <new>

#include "core/broken_file_text.h"
#include "core/config.h"
#include "media/ogg_sound.h"
#include "media/wave_sound_notify.h"
#include "platform/file.h"

IWaveManager::~IWaveManager() {
    IWaveManager::Release();
}

bool IWaveManager::CreateBuffer(const WAVEFORMATEX& format, uint32_t argument) {
    return wave_ && wave_->Create(format, argument);
}

void IWaveManager::Release() {
    if (wave_) {
        // The channel is stopped before Destroy frees its buffer.
        wave_->Stop();
        wave_->Destroy();
        wave_.reset();
    }
    archive_.reset();
}

void IWaveManager::OpenArchive(const CStringUTF8& list, bool reportErrors) {
    for (const CStringUTF8& name : SplitArchiveList(list)) {
        // Missing archive paths are only logged, and the list is still opened.
        if (!plat::PathExists(name.GetStdString()))
            std::fprintf(stderr, "sound: no archive \"%s\"; its sounds are not played\n",
                         name.c_str());
    }
    reportErrors_ = reportErrors;
    // Any failure while building the archive manager becomes the single message string that
    // callers catch.
    try {
        archive_ = std::make_unique<CArchiveManager>(list, false, false);
    } catch (...) {
        throw CStringUTF8("Failed to create the Sound Archive File");
    }
}

CStringUTF8 IWaveManager::UnopenedArchiveMessage() const {
    return reportErrors_ && archive_ ? archive_->UnopenedArchiveMessage() : CStringUTF8();
}

void IWaveManager::Stop(bool clearPending) {
    if (wave_) wave_->Stop();
    if (clearPending) ClearPending();
}

void IWaveManager::FadeTo(uint32_t ticks, int32_t target, bool stopAtEnd) {
    if (wave_) wave_->FadeTo(ticks, target, stopAtEnd);
    ClearPending();
}

void IWaveManager::SetVolume(int32_t volume) {
    if (wave_) wave_->SetVolume(volume);
}

void IWaveManager::SetPan(int32_t pan) {
    if (wave_) wave_->SetPan(pan);
}

bool IWaveManager::IsPlaying() {
    // Playing means the playing bit is set in the channel's status. Having no channel counts as
    // not playing.
    return wave_ && (wave_->GetStatus() & plat::kSoundStatusPlaying) != 0;
}

uint32_t IWaveManager::GetFadeState() {
    return wave_ ? wave_->GetFadeState() : 0;
}

bool IWaveManager::IsFadingToStop() {
    return wave_ && wave_->IsFadingToStop();
}

bool IWaveManager::HasEntry(const CStringUTF8& name) {
    return archive_ && archive_->Exists(name);
}

void IWaveManager::SetFrequency(uint32_t frequency) {
    if (wave_) wave_->SetFrequency(frequency);
}

uint32_t IWaveManager::GetFrequency() {
    uint32_t frequency = 0;
    if (wave_) wave_->GetFrequency(&frequency);
    return frequency;
}

void IWaveManager::SetEchoMix(float mix) {
    if (wave_) wave_->SetEchoMix(mix);
}

void IWaveManager::SetEqGain(uint32_t band, float gain) {
    if (wave_) wave_->SetEqGain(band, gain);
}

void IWaveManager::SetCompressorGain(float gain) {
    if (wave_) wave_->SetCompressorGain(gain);
}

void IWaveManager::SetSpeed(float speed) {
    if (wave_) wave_->SetSpeed(speed);
}

void IWaveManager::SetPitch(float pitch) {
    if (wave_) wave_->SetPitch(pitch);
}

void IWaveManager::EnableEffects(bool on) {
    if (wave_) wave_->EnableEffects(on);
}

void IWaveManager::ClearPending() {
    pendingName_.Clear();
    pending_ = false;
}

void IWaveManager::SetPending(const CStringUTF8& name) {
    pendingName_ = name;
    pending_ = true;
}

void IWaveManager::PlayPending() {
    if (!pending_) return;
    PlayFromArchive(pendingName_);
    ClearPending();
}

void IWaveManager::Pause() {
    // Only a playing channel is paused. On a stopped channel paused_ stays false, so a later
    // Resume does nothing.
    if (!IsPlaying()) return;
    wave_->StopBuffer();
    paused_ = true;
}

void IWaveManager::Resume() {
    if (!paused_) return;
    // The flag is cleared even when there is no channel to resume.
    paused_ = false;
    if (wave_) wave_->Resume();
}

plat::FileHandle IWaveManager::LocateEntry(const CStringUTF8& name, uint32_t* size,
                                           uint32_t* offset) {
    if (!archive_) return plat::kNoHandle;
    // The archive reports a missing entry by throwing a string, which becomes one log line and no
    // handle here.
    try {
        archive_->OpenEntry(name);
        *size = archive_->GetSize();
        *offset = archive_->Tell();
        // Size and offset are read while the entry is current, before the handle is duplicated.
        return archive_->DuplicateHandle();
    } catch (const CStringUTF8&) {
        std::fprintf(stderr, "sound: \"%s\" is in no archive; not played\n", name.c_str());
        return plat::kNoHandle;
    }
}

namespace {

template <class Channel>
std::unique_ptr<CWaveSoundThread> MakeWave(Channel** typed) {
    Channel* wave = new Channel;  // the sound heap: null when it fails
    if (!wave) throw CStringUTF8("Failed to create the Wave Object");
    // The typed pointer lets the Ogg manager keep an IOggChannel view of the same object that the
    // returned unique_ptr owns.
    if (typed) *typed = wave;
    return std::unique_ptr<CWaveSoundThread>(wave);
}

}  // namespace

void CWavePcmManager::CreateWave(const CStringUTF8& list, bool archiveFlag) {
    // The notify setting chooses the kind. The channel is made before the archive opens, so a
    // throwing OpenArchive leaves wave_ set.
    if (GetDirectSoundNotify())
        wave_ = MakeWave<CWaveSoundNotify>(nullptr);
    else
        wave_ = MakeWave<CWaveSoundThread>(nullptr);
    OpenArchive(list, archiveFlag);
}

void CWavePcmManager::PlayFromArchive(const CStringUTF8& name) {
    if (!wave_) return;
    wave_->Stop();
    uint32_t size = 0, offset = 0;
    const plat::FileHandle handle = LocateEntry(name, &size, &offset);
    if (handle == plat::kNoHandle) return;
    if (wave_->OpenWave(handle, size)) wave_->PlayFromStart();
    // The located handle is closed whether or not the entry opened.
    plat::CloseFile(handle);
}

void CWavePcmManager::PlayPrepared() {
    if (wave_) wave_->Play();
}

void CWavePcmManager::Prepare(const CStringUTF8& name) {
    if (!wave_) return;
    wave_->Stop();
    uint32_t size = 0, offset = 0;
    const plat::FileHandle handle = LocateEntry(name, &size, &offset);
    if (handle == plat::kNoHandle) return;
    // Pre-fills only when the entry opened, and PlayPrepared then starts it.
    if (wave_->OpenWave(handle, size)) wave_->Prefill();
    plat::CloseFile(handle);
}

void CWaveOggManager::CreateWave(const CStringUTF8& list, bool archiveFlag) {
    if (GetDirectSoundNotify()) {
        COggSoundNotify* channel = nullptr;
        wave_ = MakeWave(&channel);
        // ogg_ does not own the channel. It points at the object that wave_ owns and is valid
        // while wave_ holds it.
        ogg_ = channel;
    } else {
        COggSoundThread* channel = nullptr;
        wave_ = MakeWave(&channel);
        ogg_ = channel;
    }
    OpenArchive(list, archiveFlag);
}

void CWaveOggManager::PlayFromArchive(const CStringUTF8& name) {
    if (!wave_ || !ogg_) return;
    wave_->Stop();
    uint32_t size = 0, offset = 0;
    const plat::FileHandle handle = LocateEntry(name, &size, &offset);
    if (handle == plat::kNoHandle) return;
    // OpenOggEntry makes its own duplicate, so closing the handle below does not stop playback.
    if (ogg_->OpenOggEntry(handle, offset, size)) {
        wave_->PlayFromStart();
    } else if (const std::string why = ogg_->DecoderError();
               !why.empty() && brokenFiles_.insert(name.Str()).second) {
        // A broken file is told once, naming it; it is then left unplayed.
        ShowMessageBox(0,
                       MakeFormattedString(BrokenFileFormat(BrokenFile::kVoice, PlayerLanguage()),
                                           name.c_str(), why.c_str()));
    }
    plat::CloseFile(handle);
}
