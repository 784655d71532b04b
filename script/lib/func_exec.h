// Library 29, the extended library: the bridge from scripts to the system
// side. One object lives as long as the interpreter. Built so far: function
// 6, the language-table texts (the base name is the interpreter's), 21, the
// background music by track, and 22, the extra modes; every other function
// reports that it is not available and takes nothing from the stack.
#pragma once
#include <cstdint>

#include "core/string.h"
#include "script/lib/func.h"

struct LOG_ENTRY;

class CFuncExec : public IFunc {
public:
    explicit CFuncExec(CScriptDocument& doc) : IFunc(doc) {}
    void Execute(CScript& script) override;

    // The game's background-music tracks, in order; track i (0 to 17) counts
    // as heard once byte flag 2000 + i is set.
    static constexpr int32_t kBgmTracks = 18;
    static const char* BgmTrackName(int32_t track);
    // Starts background music by name: a name of the track table (any case)
    // becomes the current track (word flag 0, 1-based) and is marked heard;
    // flag 4015 records the request. Only a track that was not current
    // already is started, on music channel 0 at the music volume.
    static void PlayBgm(CScriptDocument& doc, const CStringUTF8& fileName);

private:
    void LanguageText();
    void ExtraModes();
    // The last entry with recorded bytes (the entries are filled in order);
    // null when none has any.
    LOG_ENTRY* LatestRecordedEntry();
};
