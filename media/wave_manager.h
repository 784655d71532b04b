// One sound channel as the script libraries see it: its archive list, the
// one channel object that plays on it, a reserved ("pending") file name and
// a paused flag. CWavePcmManager plays RIFF WAVE entries (music and sound
// effects), CWaveOggManager Ogg Vorbis entries (voices).
//
// Managers are used from the main thread; the channels lock against their
// own threads. A name that no archive holds is logged and not played: a
// missing sound never ends the game.
#pragma once
#include <cstdint>
#include <memory>
#include <set>
#include <string>

#include "core/archive.h"
#include "core/string.h"
#include "media/wave_format.h"
#include "media/wave_sound_thread.h"

class IOggChannel;

class IWaveManager {
public:
    IWaveManager() = default;
    virtual ~IWaveManager();
    IWaveManager(const IWaveManager&) = delete;
    IWaveManager& operator=(const IWaveManager&) = delete;

    // Makes the channel's buffer: for WAVE channels the argument is the
    // staging size, for Ogg channels extra buffer flags.
    virtual bool CreateBuffer(const WAVEFORMATEX& format, uint32_t argument);
    // Stops and destroys the channel, then closes the archive.
    virtual void Release();
    // Opens the ";"-separated archive list (its entries are read as they
    // are stored); throws "Failed to create the Sound Archive File". An
    // archive file that cannot be opened is logged and left out: the
    // channel plays nothing of it. With reportErrors its message is kept
    // for the caller to tell (UnopenedArchiveMessage).
    virtual void OpenArchive(const CStringUTF8& list, bool reportErrors);
    // What is wrong with the first archive of the list that could not be
    // opened, naming it and why, when the list was opened with reportErrors;
    // else, and when every archive opened, empty.
    CStringUTF8 UnopenedArchiveMessage() const;
    virtual void Stop(bool clearPending);
    // Fades toward the target; the reservation is dropped in every case.
    virtual void FadeTo(uint32_t ticks, int32_t target, bool stopAtEnd);
    virtual void SetVolume(int32_t volume);
    virtual void SetPan(int32_t pan);
    virtual bool IsPlaying();
    virtual uint32_t GetFadeState();
    // True while a fade out runs that stops the channel at its end.
    virtual bool IsFadingToStop();
    virtual bool HasEntry(const CStringUTF8& name);
    virtual void SetFrequency(uint32_t frequency);
    virtual uint32_t GetFrequency();
    virtual void SetEchoMix(float mix);
    virtual void SetEqGain(uint32_t band, float gain);
    virtual void SetCompressorGain(float gain);
    virtual void SetSpeed(float speed);
    virtual void SetPitch(float pitch);
    virtual void EnableEffects(bool on);
    virtual bool HasPending() { return pending_; }
    virtual bool IsPaused() { return paused_; }
    virtual CStringUTF8 GetPendingName() { return pendingName_; }
    virtual void PlayPrepared() {}
    virtual void Play(const CStringUTF8& name) { PlayFromArchive(name); }
    virtual void Reserve(const CStringUTF8& name) { SetPending(name); }
    virtual void ClearPending();
    virtual void PlayFromArchive(const CStringUTF8& name) = 0;
    // Plays the reserved name, if any, and drops the reservation.
    virtual void PlayPending();
    virtual void Prepare(const CStringUTF8&) {}
    // Pauses a playing channel (the source stays open) and resumes it.
    virtual void Pause();
    virtual void Resume();
    // Makes the entry current and gives a duplicate handle on its archive
    // file, positioned at the entry, with its size and offset; the caller
    // closes it. No handle (and one line in the log) when no archive has it.
    virtual plat::FileHandle LocateEntry(const CStringUTF8& name, uint32_t* size, uint32_t* offset);
    virtual void SetPending(const CStringUTF8& name);

    CWaveSoundThread* Wave() const { return wave_.get(); }

protected:
    bool pending_ = false;
    CStringUTF8 pendingName_;
    std::unique_ptr<CArchiveManager> archive_;
    std::unique_ptr<CWaveSoundThread> wave_;
    bool paused_ = false;
    bool reportErrors_ = false;  // an archive that cannot be opened is to be told
};

class CWavePcmManager : public IWaveManager {
public:
    // Makes the channel (the notification kind when "DirectSound/Notify" is
    // on) and opens the archive list, archiveFlag saying whether an archive
    // that cannot be opened is to be told (OpenArchive). Throws "Failed to
    // create the Wave Object" or "Failed to create the Sound Archive File".
    void CreateWave(const CStringUTF8& list, bool archiveFlag);
    void PlayFromArchive(const CStringUTF8& name) override;
    void PlayPrepared() override;
    // Opens the entry and pre-fills the buffer without playing.
    void Prepare(const CStringUTF8& name) override;
};

class CWaveOggManager : public IWaveManager {
public:
    void CreateWave(const CStringUTF8& list, bool archiveFlag);
    void PlayFromArchive(const CStringUTF8& name) override;

private:
    IOggChannel* ogg_ = nullptr;         // the channel object seen as an Ogg channel
    std::set<std::string> brokenFiles_;  // the entries told to be broken
};
