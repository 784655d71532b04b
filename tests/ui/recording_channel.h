// A voice channel for the message-window tests: remembers what it plays, the
// volumes it is given and how it is stopped.
#pragma once
#include <string>
#include <vector>

#include "media/wave_manager.h"
#include "platform/sync.h"

class RecordingChannel : public IWaveManager {
public:
    void PlayFromArchive(const CStringUTF8& name) override {
        played.push_back(name.Str());
        playing = true;
    }
    bool IsPlaying() override { return playing; }
    void Stop(bool clearPending) override {
        if (!stopped) stoppedAt = plat::TimeGetTime();
        playing = false;
        stopped = true;
        if (clearPending) ClearPending();
    }
    void SetVolume(int32_t volume) override { volumes.push_back(volume); }

    std::vector<std::string> played;
    std::vector<int32_t> volumes;
    bool playing = false;
    bool stopped = false;
    uint32_t stoppedAt = 0;  // engine clock of the first stop
};
