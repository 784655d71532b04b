/*
 * Turns the settings record into channel volumes in hundredths of a decibel: the music level for
 * the document's music channels and the movie sound, and the settings screen's own music, effect
 * and voice levels, each silent (-10000) while all sound or its group's switch is off.
 */
#include "screens/sound_volume.h"

#include "app/document.h"
#include "core/config.h"
#include "script/lib/func_sound.h"

namespace {

bool MusicOn(const CONFIG_STATE& s) {
    return s.soundEnable != 0 && s.musicEnable != 0;
}

// -floor - trunc(group x -floor x master), every product a float.
int32_t GroupLevel(float group, float master) {
    // Example: group 0.5 and master 1 give a product of -2500 and a level of -5000 - (-2500) =
    // -2500; group 1 and master 1 give 0, group 0 gives -5000.
    const float product = group * -5000.0f * master;
    return -5000 - static_cast<int32_t>(product);
}

}  // namespace

void ApplyMusicVolume(CScriptDocument& doc, const CONFIG_STATE& s) {
    const int32_t volume = GroupVolume(s.musicVolume, s.masterVolume);
    for (auto& channel : doc.sound.music)
        if (channel) channel->SetVolume(MusicOn(s) ? volume : kVolumeSilent);
    SetMovieVolumeFromMusic(MusicOn(s), volume);
}

void SetMovieVolumeFromMusic(bool enabled, int32_t volume) {
    MOVIE_VOLUME* holder = CScreenManager::GetInstance()->GetMovieVolume();
    // Nothing happens unless the holder exists and is active and a document with a movie player is
    // present.
    if (holder == nullptr || holder->active != 1) return;
    CVelmorDoc* doc = CVelmorDoc::Peek();
    if (doc != nullptr && doc->moviePlayer) doc->moviePlayer->ApplyMusicVolume(enabled, volume);
}

int32_t SettingsMusicLevel(const CONFIG_STATE& s) {
    if (!MusicOn(s)) return kVolumeSilent;
    return GroupLevel(s.musicVolume, s.masterVolume);
}

int32_t SettingsEffectLevel(const CONFIG_STATE& s) {
    if (s.soundEnable == 0 || s.effectEnable == 0) return kVolumeSilent;
    return GroupLevel(s.effectVolume, s.masterVolume);
}

int32_t SettingsVoiceLevel(const CONFIG_STATE& s, int32_t character) {
    // A character outside 0 to 14, such as -1, means the voices as a group: no character switch is
    // checked and the first character's volume is used.
    const bool single = character >= 0 && character < 15;
    if (s.soundEnable == 0 || s.voiceEnable == 0) return kVolumeSilent;
    if (single && s.charVoiceEnable[character] == 0) return kVolumeSilent;
    // Example: master 1, voice 1 and character 0.5 give a product of -2250 and a level of -4500 -
    // (-2250) = -2250.
    const float product =
        s.masterVolume * -4500.0f * s.voiceVolume * s.charVoiceVolume[single ? character : 0];
    return -4500 - static_cast<int32_t>(product);
}
