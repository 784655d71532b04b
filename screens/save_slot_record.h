// The slot table's records and the thumbnail files as the save and load
// screens read and write them: bytes from a player's save folder, kept apart
// from the screens so that a reader of those bytes needs nothing else.
//
// A record is 67 bytes: the used byte; year, month, day, hour, minute and
// second as little-endian u16; a 54-byte UTF-16LE note ending in a 0 unit.
// The table holds kSlotCount records, then the last-save slot (u16) and the
// continue slot (u16). A thumbnail file is a 192 x 108 picture, 4 bytes a
// pixel (blue, green, red, a fourth byte), rows bottom-up, no header.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "core/string.h"

// The sizes and numbers of the table and of a thumbnail.
struct SaveSlotLayout {
    static constexpr uint32_t kSlotCount = 301;
    static constexpr uint32_t kRecordSize = 67;
    static constexpr uint32_t kNoteBytes = 54;
    static constexpr uint32_t kNoteUnits = 26;  // text units; the 27th is the ending 0
    static constexpr uint32_t kTailOffset = kSlotCount * kRecordSize;  // 20167
    static constexpr uint32_t kSeriesLength = 100;
    static constexpr uint32_t kAutoFirst = 101;
    static constexpr uint32_t kQuickFirst = 201;
    static constexpr int32_t kThumbnailWidth = 192;
    static constexpr int32_t kThumbnailHeight = 108;
    static constexpr uint32_t kThumbnailBytes = 192 * 108 * 4;  // 82,944
};

// One record of the slot table, as read from or written to the table.
struct SAVE_SLOT_INFO {
    uint8_t used = 0;
    uint16_t year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    std::u16string note;  // at most kNoteUnits units
};

// A little-endian u16 field of the table.
uint16_t ReadSlotTableU16(const uint8_t* p);
void WriteSlotTableU16(uint8_t* p, uint16_t v);

// One record of the table from its kRecordSize bytes.
SAVE_SLOT_INFO ReadSlotRecord(const uint8_t* record);
// Writes a record over its kRecordSize bytes. The note is cut to
// kNoteUnits units, never after the first half of a surrogate pair.
void WriteSlotRecord(uint8_t* record, const SAVE_SLOT_INFO& info);
// The label a row shows for slot n: the numbered auto or quick save, else
// the note.
CStringUTF8 SlotLabel(uint32_t slot, const SAVE_SLOT_INFO& info);
// A thumbnail file's pixels as 192 x 108 opaque 0xAARRGGBB pixels, top row
// first; false (and nothing) when the bytes are fewer than a thumbnail's.
bool ThumbnailPixels(const std::string& bytes, std::vector<uint32_t>& out);

// What reading a slot's flag file and script state found.
enum class SlotRead : uint8_t {
    kWhole,
    kDamaged,  // a file missing, or its bytes no save
    kUnread,   // a file that could not be read (a disk error): it may be whole
    kPending,  // not read while a change of the save folder cannot be put back
};

// A slot whose files are broken, in the player's language (0 English, 1
// Simplified Chinese, 2 Traditional Chinese, 3 Japanese; others English):
// the message shown when it is chosen, naming it as the load screen numbers
// it; and the label the row of a slot that is not whole shows instead of
// its note: why it cannot be loaded.
CStringUTF8 BrokenSlotMessage(int32_t language, uint32_t slot);
CStringUTF8 BrokenSlotLabel(int32_t language, SlotRead read);
