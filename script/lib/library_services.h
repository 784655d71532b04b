// What the script libraries ask of objects outside the script engine: the
// animation manager and the message window. The document hands them out; a
// document without them (headless, or before they exist) hands out none, and
// the libraries then report that the object is not available.
#pragma once
#include <cstdint>

#include "core/string.h"
#include "script/value.h"

// The animation manager's table of 10 groups of 32 cel programs.
class IScriptAnime {
public:
    static constexpr int32_t kGroups = 10;
    static constexpr int32_t kEntries = 32;
    // Entry states the library sets and waits for.
    enum : uint32_t { kRunning = 0, kAskedToFinish = 3, kFinishedAtHold = 4, kIdle = 255 };

    virtual ~IScriptAnime() = default;
    virtual void LoadData(const CStringUTF8& name) = 0;
    virtual void LoadEntry(int32_t group, int32_t entry) = 0;
    virtual void RunEntry(int32_t group, int32_t entry) = 0;
    virtual void RunEntryToHold(int32_t group, int32_t entry) = 0;
    virtual void DisableEntry(int32_t group, int32_t entry) = 0;
    virtual void DisableGroup(int32_t group) = 0;
    virtual void PlayAll() = 0;
    virtual void DisableAll() = 0;
    // 1 when every entry has finished (see the manager for the walk).
    virtual int PollAllFinished() = 0;
    virtual bool HasProgram(int32_t group, int32_t entry) = 0;
    virtual uint32_t GetState(int32_t group, int32_t entry) = 0;
    virtual void SetState(int32_t group, int32_t entry, uint32_t state) = 0;
};

// The document's movie player as library 23 drives it.
class IScriptMovie {
public:
    virtual ~IScriptMovie() = default;
    // Marks the movie sound as following the music setting, stores and
    // applies the movie volume and plays the movie (cross-fading from one
    // that plays). Empty, or why the movie could not be played. A name
    // missing from the movie archive throws the archive's error.
    virtual CStringUTF8 Play(const CStringUTF8& name, bool loop) = 0;
    // Stops both streams; no movie is current afterwards.
    virtual void StopAll() = 0;
    // The current movie plays (paused or not).
    virtual bool IsPlaying() = 0;
    // Pauses the current movie, or resumes it when it is paused.
    virtual void Pause(bool pause) = 0;
    // The script starts waiting for the current movie to end: the main
    // thread has nothing else to do until then.
    virtual void WaitBegins() {}
};

// The screen manager's message window as library 2 drives it.
class IScriptMessageWindow {
public:
    virtual ~IScriptMessageWindow() = default;
    virtual void ApplyWindowColor() = 0;
    virtual void RefreshWindow() = 0;
    virtual void Show() = 0;
    virtual void Hide() = 0;
    // Runs the window modally until the page ends; its result value.
    virtual SCRIPT_VALUE RunModal(int32_t mode, int32_t messageId) = 0;
    // Clears the window's text to transparent.
    virtual void ClearText() = 0;
    // Hides the window and its buttons at once, without fading, and draws
    // one frame.
    virtual void HideNow() = 0;
};

// The system language table of the screen manager as the extended library
// uses it: the engine's own texts in the player's language.
class IScriptLanguageText {
public:
    virtual ~IScriptLanguageText() = default;
    // Makes the table of the base name current; the four files are read only
    // when the name differs from the one held. A table that cannot be read
    // is reported and leaves no table.
    virtual void SelectTable(const CStringUTF8& baseName) = 0;
    // Lays the text of the id out at the pen of the text system values.
    virtual void LayoutMessage(int32_t id) = 0;
    // The text of the id in the document's language; empty when missing.
    virtual CStringUTF8 GetText(int32_t id) = 0;
};

// The extra modes (gallery, scene replay, music room, endings, extra
// scenes) as function 22 of the extended library runs them.
class IScriptExtraModes {
public:
    virtual ~IScriptExtraModes() = default;
    // The screen-sized layers and the parts picture the extra screens share;
    // false when they cannot be made.
    virtual bool CreateModeLayers() = 0;
    virtual void ReleaseModeLayers() = 0;
    // Runs extra screen n (0 gallery, 1 scene replay, 2 music room, 3
    // endings, 4 extra scenes) modally; false, and no result, for any other
    // number.
    virtual bool RunMode(int32_t n, SCRIPT_VALUE& result) = 0;
    // The shared layers fade out.
    virtual void FadeOut() = 0;
};
