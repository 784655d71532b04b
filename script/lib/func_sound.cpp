/*
 * Runs the four sound libraries (music, sound effects, H sound effects and voices) through one
 * base, IFuncMusic. Its Execute decodes the sub-command, and its channel methods find a channel
 * with GetManager and act on that wave manager. Each subclass supplies its channel list in the
 * document, its enable switch, its volume rule and how its channels are made. CFuncVoice also
 * keeps a voice name per channel and plays, reserves and stops its own way. Volumes are integers
 * built from configured fractions; a group that is switched off gets kSilent.
 */
#include "script/lib/func_sound.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "core/config.h"
#include "platform/sync.h"
#include "script/lib/script_document.h"
#include "script/system_values.h"

namespace {

// kSilent is the volume for switched-off groups and for muting a voice before a stop. kFadeFloor
// is the fade-out target and the start of a fade-in.
constexpr int32_t kSilent = -10000;
constexpr int32_t kFadeFloor = -5000;
// The buffer argument for the PCM channels; voices pass 0.
constexpr uint32_t kStagingBytes = 1 << 20;
// Channels a library keeps at most. A game uses a handful; each channel holds
// a sound buffer and its staging memory, so a script asking for millions
// would exhaust the machine's memory.
constexpr int32_t kMaxChannels = 256;

// 16-bit PCM at 44100 Hz (format tag 1): with 2 channels a block is 4 bytes and a second is 176400
// bytes.
WAVEFORMATEX Pcm16(uint16_t channels) {
    WAVEFORMATEX f;
    f.wFormatTag = 1;
    f.nChannels = channels;
    f.nSamplesPerSec = 44100;
    f.wBitsPerSample = 16;
    f.nBlockAlign = static_cast<uint16_t>(2 * channels);
    f.nAvgBytesPerSec = f.nSamplesPerSec * f.nBlockAlign;
    return f;
}

bool ArchiveFlag(const char* key) {
    // An absent setting counts as 1.
    return GetConfigInt(key, 1) == 1;
}

uint32_t Ticks(int32_t time) {
    // A negative time becomes 0 ticks.
    return static_cast<uint32_t>(std::max(time, 0));
}

}  // namespace

int32_t GroupVolume(float group, float master) {
    // Group 1 at master 1 gives -5000 - trunc(-5000) = 0, group 0.5 gives -2500, and group 0 gives
    // -5000.
    return kFadeFloor - static_cast<int32_t>(std::trunc(group * -5000.0 * master));
}

void StopPlaySounds(SOUND_CHANNELS& sound, int32_t keptEffect) {
    // Stops each channel of all four lists except effect channel keptEffect (-1 keeps none), then
    // clears every voice name.
    for (auto* list : {&sound.music, &sound.effect, &sound.hEffect, &sound.voice})
        for (size_t i = 0; i < list->size(); ++i)
            if (list != &sound.effect || static_cast<int64_t>(i) != keptEffect)
                (*list)[i]->Stop(true);
    for (CStringUTF8& name : sound.voiceNames) name.Clear();
}

void IFuncMusic::Execute(CScript&) {
    // Each case's arguments are popped in separate statements. Function arguments have no fixed
    // evaluation order, so case 3 pops time, then channel.
    switch (PopInt()) {
        case 0:
            CreateManager(PopInt());
            break;
        case 1: {
            const CStringUTF8 name = PopText();
            const int32_t channel = PopInt();
            Play(name, channel, 1);
            break;
        }
        case 2:
            Stop(PopInt());
            break;
        case 3: {
            const int32_t time = PopInt();
            FadeOut(time, PopInt());
            break;
        }
        case 4: {
            const int32_t time = PopInt();
            FadeInPending(time, PopInt());
            break;
        }
        case 5: {
            const CStringUTF8 name = PopText();
            Reserve(name, PopInt());
            break;
        }
        case 6:
            PlayPending(PopInt());
            break;
        case 7:
            PushInt(IsPlaying(PopInt()) ? 1 : 0);
            break;
        case 8:
            PushInt(HasPending(PopInt()) ? 1 : 0);
            break;
        default:
            break;
    }
}

IWaveManager* IFuncMusic::GetManager(int32_t channel) {
    auto& list = Channels();
    // Negative and too-large channels are both rejected, and the report is named by Kind().
    if (channel >= 0 && static_cast<size_t>(channel) < list.size()) return list[channel].get();
    ReportError(MakeFormattedString("%s channel %d does not exist", Kind(), channel));
    return nullptr;
}

template <class Manager>
void IFuncMusic::MakeChannels(int32_t count, const char* failure, const CStringUTF8& archives,
                              bool archiveFlag, const WAVEFORMATEX& format, uint32_t argument) {
    // Caps the total at 256. With 250 held and 10 asked, room is 6: it is reported and 6 are made.
    // A negative count makes none.
    const int32_t room = kMaxChannels - static_cast<int32_t>(Channels().size());
    if (count > room) {
        ReportError(MakeFormattedString("%s channels: %d more asked for, %d kept at most", Kind(),
                                        count, kMaxChannels));
        count = room;
    }
    for (int32_t i = 0; i < count; ++i) {
        std::unique_ptr<Manager> manager(new (std::nothrow) Manager);
        // Allocation failure is thrown as text; channels made before it stay in the list.
        if (!manager) throw CStringUTF8(failure);
        manager->CreateWave(archives, archiveFlag);
        manager->CreateBuffer(format, argument);
        // An archive that cannot be opened is told once a run, when its
        // kind's "Error" setting asks for it; the channels play on without
        // its sounds.
        const CStringUTF8 unopened = manager->UnopenedArchiveMessage();
        // insert's second is true only on first insertion, so each message text is shown once per
        // run through the document's broken-file set.
        if (!unopened.IsEmpty() && doc_.brokenFiles.insert(unopened.Str()).second)
            doc_.ShowPlainMessage(CStringUTF8("Failed to create the Sound Archive File\n") +
                                  unopened);
        Channels().push_back(std::move(manager));
    }
}

void IFuncMusic::PlayPrepared(int32_t channel) {
    if (IWaveManager* m = GetManager(channel)) m->PlayPrepared();
}

void IFuncMusic::Play(const CStringUTF8& name, int32_t channel, int32_t setVolume) {
    IWaveManager* m = GetManager(channel);
    if (!m) return;
    // Execute passes 1, so the group volume is set before the play.
    if (setVolume != 0) m->SetVolume(GetVolume(channel));
    m->Play(name);
}

void IFuncMusic::Prepare(const CStringUTF8& name, int32_t channel) {
    IWaveManager* m = GetManager(channel);
    if (!m) return;
    m->SetVolume(GetVolume(channel));
    m->Prepare(name);
}

void IFuncMusic::Stop(int32_t channel) {
    if (IWaveManager* m = GetManager(channel)) m->Stop(true);
}

void IFuncMusic::FadeOut(int32_t time, int32_t channel) {
    IWaveManager* m = GetManager(channel);
    if (!m) return;
    // A switched-off group stops at once instead of fading.
    if (!IsEnabled())
        m->Stop(true);
    else
        m->FadeTo(Ticks(time), kFadeFloor, true);
}

void IFuncMusic::FadeInPending(int32_t time, int32_t channel) {
    IWaveManager* m = GetManager(channel);
    if (!m) return;
    const bool enabled = IsEnabled();
    // A pending sound starts at the floor and fades up. With none pending, the playing sound fades
    // to the group volume.
    if (m->HasPending()) {
        if (enabled) m->SetVolume(kFadeFloor);
        m->PlayPending();
    }
    if (enabled)
        m->FadeTo(Ticks(time), GetVolume(channel), false);
    else
        m->SetVolume(GetVolume(channel));
}

void IFuncMusic::Reserve(const CStringUTF8& name, int32_t channel) {
    if (IWaveManager* m = GetManager(channel)) m->Reserve(name);
}

void IFuncMusic::PlayPending(int32_t channel) {
    IWaveManager* m = GetManager(channel);
    if (!m) return;
    // The volume is read again at play time, so configuration changes since the reserve apply.
    m->SetVolume(GetVolume(channel));
    m->PlayPending();
}

bool IFuncMusic::IsPlaying(int32_t channel) {
    IWaveManager* m = GetManager(channel);
    return m && m->IsPlaying();
}

bool IFuncMusic::HasPending(int32_t channel) {
    IWaveManager* m = GetManager(channel);
    return m && m->HasPending();
}

CStringUTF8 IFuncMusic::GetPendingName(int32_t channel) {
    IWaveManager* m = GetManager(channel);
    return m ? m->GetPendingName() : CStringUTF8();
}

// ---- music ------------------------------------------------------------------------

void CFuncMusic::CreateManager(int32_t count) {
    MakeChannels<CWavePcmManager>(count, "Failed to create the Music Object",
                                  GetGameFileString("/GameFile/MusicArchive/File", "music.arc"),
                                  ArchiveFlag("/Config/Music/Error"), Pcm16(2), kStagingBytes);
}

bool CFuncMusic::IsEnabled() {
    return GetConfigMusicEnable();
}

int32_t CFuncMusic::GetVolume(int32_t) {
    // Either switch off gives kSilent; the channel argument is not used.
    if (!GetConfigMusicEnable() || !GetConfigSoundEnable()) return kSilent;
    return GroupVolume(GetConfigMusicVolume(), GetConfigMasterVolume());
}

std::vector<std::unique_ptr<IWaveManager>>& CFuncMusic::Channels() {
    return doc_.sound.music;
}

// ---- sound effects ----------------------------------------------------------------

void CFuncEffect::CreateManager(int32_t count) {
    MakeChannels<CWavePcmManager>(count, "Failed to create the Sound Effect Object",
                                  GetEffectArchiveFileName(), ArchiveFlag("/Config/Effect/Error"),
                                  Pcm16(2), kStagingBytes);
}

bool CFuncEffect::IsEnabled() {
    return GetConfigEffectEnable();
}

int32_t CFuncEffect::GetVolume(int32_t) {
    if (!GetConfigEffectEnable() || !GetConfigSoundEnable()) return kSilent;
    return GroupVolume(GetConfigEffectVolume(), GetConfigMasterVolume());
}

std::vector<std::unique_ptr<IWaveManager>>& CFuncEffect::Channels() {
    return doc_.sound.effect;
}

// ---- H sound effects --------------------------------------------------------------

void CFuncHEffect::CreateManager(int32_t count) {
    MakeChannels<CWavePcmManager>(count, "Failed to create the H Sound Effect Object",
                                  GetEffectArchiveFileName(), ArchiveFlag("/Config/HEffect/Error"),
                                  Pcm16(2), kStagingBytes);
}

bool CFuncHEffect::IsEnabled() {
    return GetConfigHEffectEnable();
}

int32_t CFuncHEffect::GetVolume(int32_t) {
    if (!GetConfigHEffectEnable() || !GetConfigSoundEnable()) return kSilent;
    // Read as a percentage: 50 gives 0.5, so GroupVolume gives -2500 at master 1.
    const float volume = static_cast<float>(GetConfigInt("/Config/HEffect/Volume", 100)) / 100.0f;
    return GroupVolume(volume, GetConfigMasterVolume());
}

std::vector<std::unique_ptr<IWaveManager>>& CFuncHEffect::Channels() {
    return doc_.sound.hEffect;
}

// ---- voices -----------------------------------------------------------------------

void CFuncVoice::CreateManager(int32_t count) {
    // Voices use the Ogg manager, mono PCM and a buffer argument of 0.
    MakeChannels<CWaveOggManager>(count, "Failed to create the Voice Object",
                                  GetGameFileString("/GameFile/VoiceArchive/File", "voice.arc"),
                                  ArchiveFlag("/Config/Voice/Error"), Pcm16(1), 0);
}

IWaveManager* CFuncVoice::GetManager(int32_t channel) {
    // Voice channels also name an entry of the voice name table.
    if (channel >= SOUND_CHANNELS::kVoiceNames) {
        ReportError(MakeFormattedString("%s channel %d does not exist", Kind(), channel));
        return nullptr;
    }
    // Negative channels and those past the voice list are left to the base check.
    return IFuncMusic::GetManager(channel);
}

void CFuncVoice::Play(const CStringUTF8& name, int32_t channel, int32_t) {
    const CStringUTF8 playable = GetPlayableVoiceName(name);
    // A name with no playable form plays nothing and leaves the channel and its name untouched.
    if (playable.IsEmpty()) return;
    IWaveManager* m = GetManager(channel);
    if (!m) return;
    // The name is stored before GetVolume, which looks up the speaker from this entry.
    doc_.sound.voiceNames[channel] = playable;
    m->SetVolume(GetVolume(channel));
    m->Play(playable);
}

void CFuncVoice::PlayPending(int32_t channel) {
    IWaveManager* m = GetManager(channel);
    if (!m) return;
    const CStringUTF8 playable = GetPlayableVoiceName(m->GetPendingName());
    if (playable.IsEmpty()) return;
    doc_.sound.voiceNames[channel] = playable;
    m->SetVolume(GetVolume(channel));
    m->Play(playable);
}

void CFuncVoice::Reserve(const CStringUTF8& name, int32_t channel) {
    IWaveManager* m = GetManager(channel);
    if (!m) return;
    // In backlog mode the name is collected; otherwise, when both record bits are set, the current
    // log entry gets the voice. The reserve happens in either case.
    const auto flags = static_cast<uint32_t>(SystemInt(kSysFlags));
    if (flags & kSysFlagBacklogMode) {
        manager_.collectedVoices.push_back(name);
    } else if ((flags & (kSysFlagRecord | kSysFlagRecordCode)) ==
               (kSysFlagRecord | kSysFlagRecordCode)) {
        if (LOG_ENTRY* entry = manager_.log.Current()) {
            entry->hasVoice = 1;
            entry->voiceFile = name;
        }
    }
    m->Reserve(name);
}

void CFuncVoice::Stop(int32_t channel) {
    IWaveManager* m = GetManager(channel);
    if (!m) return;
    // Muted first, so the cut makes no click.
    if (m->IsPlaying()) {
        m->SetVolume(kSilent);
        // A 10 ms pause after muting, before the cut.
        plat::Sleep(10);
    }
    m->Stop(true);
    // Clearing the name leaves later volume lookups on this channel with no speaker.
    doc_.sound.voiceNames[channel].Clear();
}

bool CFuncVoice::IsEnabled() {
    return GetConfigVoiceEnable();
}

int32_t CFuncVoice::GetVolume(int32_t channel) {
    // A channel outside the name table passes an empty name to the speaker lookup.
    const bool named = channel >= 0 && channel < SOUND_CHANNELS::kVoiceNames;
    const int speaker =
        CharVoiceIndexFromFileName(named ? doc_.sound.voiceNames[channel] : CStringUTF8());
    if (!GetConfigVoiceEnable() || !GetConfigSoundEnable() ||
        !GetConfigCharVoiceEnable(static_cast<uint32_t>(speaker)))
        return kSilent;
    const double master = GetConfigMasterVolume();
    const double voice = GetConfigVoiceVolume();
    const double character = GetConfigCharVoiceVolume(static_cast<uint32_t>(speaker));
    // With every fraction at 1 this gives -4500 - (-4500) = 0; a voice volume of 0.5 gives -2250,
    // and a character volume of 0 gives -4500.
    return -4500 - static_cast<int32_t>(std::trunc(character * (master * -4500.0 * voice)));
}

std::vector<std::unique_ptr<IWaveManager>>& CFuncVoice::Channels() {
    return doc_.sound.voice;
}
