// Libraries 15 to 18: music, sound effects, H sound effects and voices. Each
// turns the script's sub-commands into calls on one channel's manager; they
// differ in how a channel is made, in the volume they play at and, for
// voices, in playing, reserving and stopping.
//
// Volumes are attenuations in hundredths of a decibel: music and effects run
// from -5000 (0 %) to 0 (100 %), voices from -4500 to 0; a switched-off
// library or sound plays at -10000 (silence).
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "media/wave_manager.h"
#include "script/lib/func.h"
#include "script/lib/sound_channels.h"

class IFuncMusic : public IFunc {
public:
    explicit IFuncMusic(CScriptDocument& doc) : IFunc(doc) {}
    // Sub-commands: 0 make channels (count), 1 play (name, channel), 2 stop,
    // 3 fade out (time, channel), 4 play the reserved file fading in (time,
    // channel), 5 reserve (name, channel), 6 play the reserved file, 7 push
    // whether the channel plays, 8 push whether it has a reserved file.
    void Execute(CScript& script) override;

    virtual void CreateManager(int32_t count) = 0;
    virtual void PlayPrepared(int32_t channel);
    virtual void Play(const CStringUTF8& name, int32_t channel, int32_t setVolume);
    virtual void Prepare(const CStringUTF8& name, int32_t channel);
    virtual void Stop(int32_t channel);
    virtual void FadeOut(int32_t time, int32_t channel);
    virtual void FadeInPending(int32_t time, int32_t channel);
    virtual void Reserve(const CStringUTF8& name, int32_t channel);
    virtual void PlayPending(int32_t channel);
    virtual bool IsPlaying(int32_t channel);
    virtual bool HasPending(int32_t channel);
    virtual CStringUTF8 GetPendingName(int32_t channel);
    virtual bool IsEnabled() = 0;
    virtual int32_t GetVolume(int32_t channel) = 0;
    // The channel's manager; null (reported) for a channel that was not made.
    virtual IWaveManager* GetManager(int32_t channel);

protected:
    // The library's list of channels and what its reports call it.
    virtual std::vector<std::unique_ptr<IWaveManager>>& Channels() = 0;
    virtual const char* Kind() const = 0;
    // Makes `count` channels of the manager kind on the archive list.
    template <class Manager>
    void MakeChannels(int32_t count, const char* failure, const CStringUTF8& archives,
                      bool archiveFlag, const WAVEFORMATEX& format, uint32_t argument);
};

// The music and effect volume law: -5000 - trunc(group x -5000 x master).
int32_t GroupVolume(float group, float master);

// A load replaces the play: nothing it left sounding goes on under the
// loaded game, which starts what its own point plays. Every music, effect,
// H effect and voice channel stops and drops its reserved file, and the
// voice names go. Effect channel `keptEffect`, the system screens' own,
// plays out: the press that asked for the load sounds there.
void StopPlaySounds(SOUND_CHANNELS& sound, int32_t keptEffect);

class CFuncMusic : public IFuncMusic {
public:
    using IFuncMusic::IFuncMusic;
    void CreateManager(int32_t count) override;
    bool IsEnabled() override;
    int32_t GetVolume(int32_t channel) override;

protected:
    std::vector<std::unique_ptr<IWaveManager>>& Channels() override;
    const char* Kind() const override { return "Music"; }
};

class CFuncEffect : public IFuncMusic {
public:
    using IFuncMusic::IFuncMusic;
    void CreateManager(int32_t count) override;
    bool IsEnabled() override;
    int32_t GetVolume(int32_t channel) override;

protected:
    std::vector<std::unique_ptr<IWaveManager>>& Channels() override;
    const char* Kind() const override { return "Sound effect"; }
};

class CFuncHEffect : public IFuncMusic {
public:
    using IFuncMusic::IFuncMusic;
    void CreateManager(int32_t count) override;
    bool IsEnabled() override;
    int32_t GetVolume(int32_t channel) override;

protected:
    std::vector<std::unique_ptr<IWaveManager>>& Channels() override;
    const char* Kind() const override { return "H sound effect"; }
};

class CFuncVoice : public IFuncMusic {
public:
    using IFuncMusic::IFuncMusic;
    void CreateManager(int32_t count) override;
    // Plays the name when voices and its speaker's voice are on, at the
    // speaker's volume, and remembers it as the channel's voice.
    void Play(const CStringUTF8& name, int32_t channel, int32_t setVolume) override;
    // Mutes and waits 10 ms first when voice channel 0 plays.
    void Stop(int32_t channel) override;
    // Also records the name for the backlog.
    void Reserve(const CStringUTF8& name, int32_t channel) override;
    // Plays the reserved name, which stays reserved.
    void PlayPending(int32_t channel) override;
    bool IsEnabled() override;
    int32_t GetVolume(int32_t channel) override;
    IWaveManager* GetManager(int32_t channel) override;

protected:
    std::vector<std::unique_ptr<IWaveManager>>& Channels() override;
    const char* Kind() const override { return "Voice"; }
};
