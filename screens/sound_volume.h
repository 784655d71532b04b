// The volume laws of the settings. Volumes are hundredths of a decibel.
//
// The music room applies the music law of the sound library: a music
// channel plays at -5000 - trunc(music x -5000 x master), or at -10000 while
// music or all sound is off.
//
// The sound settings screen applies its own laws to the playing channels,
// with the products formed in single precision:
//   music    -5000 - trunc(music x -5000 x master)
//   effects  -5000 - trunc(effect x -5000 x master)
//   voices   -4500 - trunc(master x -4500 x voice x character)
// each -10000 while all sound or the group (for a character's voice: the
// voices or that character) is off.
#pragma once
#include <cstdint>

struct CONFIG_STATE;
class CScriptDocument;

constexpr int32_t kVolumeSilent = -10000;

// Every music channel of the document at the music level of the settings
// (-10000 when music or all sound is off), and the movie sound after it.
void ApplyMusicVolume(CScriptDocument& doc, const CONFIG_STATE& state);
// The movie sound follows the music while the screen manager's movie-volume
// holder is active: trunc(0.8 x volume) when enabled, else -8000.
void SetMovieVolumeFromMusic(bool enabled, int32_t volume);

// The sound settings screen's laws (see above).
int32_t SettingsMusicLevel(const CONFIG_STATE& state);
int32_t SettingsEffectLevel(const CONFIG_STATE& state);
// `character` 0 to 14 is that character's voice; -1 the voices as a group,
// at the first character's volume.
int32_t SettingsVoiceLevel(const CONFIG_STATE& state, int32_t character);
