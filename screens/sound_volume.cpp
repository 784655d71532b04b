#include "screens/sound_volume.h"

#include "app/document.h"
#include "core/config.h"
#include "script/lib/func_sound.h"

namespace {

bool MusicOn(const CONFIG_STATE& s) {
    return s.soundEnable != 0 && s.musicEnable != 0;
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
    if (holder == nullptr || holder->active != 1) return;
    CVelmorDoc* doc = CVelmorDoc::Peek();
    if (doc != nullptr && doc->moviePlayer) doc->moviePlayer->ApplyMusicVolume(enabled, volume);
}
