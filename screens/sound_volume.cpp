#include "screens/sound_volume.h"

#include "app/document.h"
#include "core/config.h"
#include "script/lib/func_sound.h"

namespace {

bool MusicOn(const CONFIG_STATE& s) {
    return s.soundEnable != 0 && s.musicEnable != 0;
}

}  // namespace

int32_t MusicChannelVolume(const CONFIG_STATE& s) {
    return MusicOn(s) ? GroupVolume(s.musicVolume, s.masterVolume) : kVolumeSilent;
}

int32_t EffectChannelVolume(const CONFIG_STATE& s) {
    if (s.soundEnable == 0 || s.effectEnable == 0) return kVolumeSilent;
    return GroupVolume(s.effectVolume, s.masterVolume);
}

int32_t VoiceChannelVolume(const CONFIG_STATE& s, int32_t character) {
    if (character < 0 || character >= 15) character = 0;
    if (s.soundEnable == 0 || s.voiceEnable == 0 || s.charVoiceEnable[character] == 0)
        return kVolumeSilent;
    const float product = s.masterVolume * -4500.0f * s.voiceVolume * s.charVoiceVolume[character];
    return -4500 - static_cast<int32_t>(product);
}

void ApplyMusicVolume(CScriptDocument& doc, const CONFIG_STATE& s) {
    const int32_t volume = GroupVolume(s.musicVolume, s.masterVolume);
    for (auto& channel : doc.sound.music)
        if (channel) channel->SetVolume(MusicOn(s) ? volume : kVolumeSilent);
    SetMovieVolumeFromMusic(MusicOn(s), volume);
}

void SetMovieVolumeFromMusic(bool enabled, int32_t volume) {
    MOVIE_VOLUME* holder = CScreenManager::GetInstance()->GetMovieVolume();
    if (holder == nullptr || holder->active != 1) return;
    CVelmorDoc* doc = CVelmorDoc::Peek();
    if (doc != nullptr && doc->moviePlayer) doc->moviePlayer->ApplyMusicVolume(enabled, volume);
}
