// The data-driven animation list the screen manager holds: a table of
// 16-byte animation records read whole from a data-archive entry (a
// little-endian 32-bit count, then the records) and the play list the
// extended library builds from it, each record with its play state. The
// records are the game's own data: the list keeps them and their states for
// whoever plays them.
#pragma once
#include <array>
#include <cstdint>
#include <vector>

#include "core/string.h"
#include "core/task.h"

class CArchiveManager;

struct ANIME_LIST_ITEM {
    std::array<uint8_t, 16> record{};
    uint32_t state = 0;  // 0 waiting, 1 playing
};

// Reads the archive entry whole into `out`; false (and `out` empty) when
// there is no archive or the entry cannot be opened or read.
bool ReadArchiveEntryToBuffer(CArchiveManager* archive, const CStringUTF8& name,
                              std::vector<uint8_t>& out);

class CAnimeList : public IAppTask {
public:
    static constexpr size_t kRecordSize = 16;

    // Nothing moves on its own: the states change through the library.
    void Tick() override {}
    bool GetDamage(plat::PixelRect* out) override {
        *out = {};
        return true;
    }

    // Reads the entry and appends its records to the play list, each waiting;
    // the list becomes active and the first waiting item starts playing. An
    // entry that cannot be read, or whose count promises more records than
    // it holds, leaves the play list as it was; false then.
    bool Load(CArchiveManager* archive, const CStringUTF8& name);
    // The same for the entry's bytes.
    bool Append(std::vector<uint8_t> bytes);
    // Empties the buffer and the play list; inactive afterwards. (Taking the
    // list off the task list is the caller's.)
    void Stop();

    const std::vector<uint8_t>& Buffer() const { return buffer_; }
    const std::vector<ANIME_LIST_ITEM>& PlayList() const { return playList_; }
    bool IsActive() const { return active_ != 0; }

private:
    std::vector<uint8_t> buffer_;
    std::vector<ANIME_LIST_ITEM> playList_;
    uint32_t active_ = 0;
};
