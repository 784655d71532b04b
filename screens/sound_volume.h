// The channel volume laws of the sound settings, shared by the sound settings
// screen and the music room. Volumes are hundredths of a decibel: a music or
// effect channel plays at -5000 - trunc(group x -5000 x master), a voice
// channel at -4500 - trunc(master x -4500 x voice x character), and a
// channel whose group or the all-sound switch is off at -10000.
#pragma once
#include <cstdint>

struct CONFIG_STATE;
class CScriptDocument;

constexpr int32_t kVolumeSilent = -10000;

int32_t MusicChannelVolume(const CONFIG_STATE& state);
int32_t EffectChannelVolume(const CONFIG_STATE& state);
// A voice channel at the character's volume (voice i of the fifteen; the
// group's volume law with the first character's when i is 0).
int32_t VoiceChannelVolume(const CONFIG_STATE& state, int32_t character);

// Every music channel of the document at the music level of the settings
// (-10000 when music or all sound is off), and the movie sound after it.
void ApplyMusicVolume(CScriptDocument& doc, const CONFIG_STATE& state);
// The movie sound follows the music while the screen manager's movie-volume
// holder is active: trunc(0.8 x volume) when enabled, else -8000.
void SetMovieVolumeFromMusic(bool enabled, int32_t volume);
