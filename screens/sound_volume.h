// The music volume law of the settings as the music room applies it. Volumes
// are hundredths of a decibel: a music channel plays at -5000 - trunc(music
// x -5000 x master), or at -10000 while music or all sound is off.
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
