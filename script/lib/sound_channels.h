// The document's sound channels: one list of channel managers per sound
// library (music, sound effects, H sound effects, voices), a channel number
// being an index into its library's list, and the names of the voices last
// started on voice channels 0 to 2.
#pragma once
#include <memory>
#include <vector>

#include "core/string.h"
#include "media/wave_manager.h"

struct SOUND_CHANNELS {
    static constexpr int32_t kVoiceNames = 3;

    std::vector<std::unique_ptr<IWaveManager>> music;
    std::vector<std::unique_ptr<IWaveManager>> effect;
    std::vector<std::unique_ptr<IWaveManager>> hEffect;
    std::vector<std::unique_ptr<IWaveManager>> voice;
    CStringUTF8 voiceNames[kVoiceNames];

    // Stops and frees every channel; the sound device goes after this.
    void Release() {
        for (auto* list : {&music, &effect, &hEffect, &voice}) list->clear();
    }
};
