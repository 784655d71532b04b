// What the save and load screens read of a player's saves: the slot table of
// the system flag file (every record, its label and date) and a thumbnail
// file of any length.
#include <algorithm>
#include <string>
#include <vector>

#include "screens/save_slot_record.h"
#include "tests/fuzz/fuzz_common.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const size_t records =
        std::min<size_t>(size / SaveSlotLayout::kRecordSize, SaveSlotLayout::kSlotCount);
    for (size_t n = 0; n < records; ++n) {
        const SAVE_SLOT_INFO info = ReadSlotRecord(data + n * SaveSlotLayout::kRecordSize);
        CStringUTF8 label = SlotLabel(static_cast<uint32_t>(n), info);
        label.GetWidth();
        label.ToWideString();
        MakeFormattedString("%02u/%02u/%02u %02u:%02u:%02u", info.year % 100u, info.month, info.day,
                            info.hour, info.minute, info.second);
    }
    std::vector<uint32_t> pixels;
    const bool whole = ThumbnailPixels(fuzz::Bytes(data, size), pixels);
    if (whole != (size >= SaveSlotLayout::kThumbnailBytes)) __builtin_trap();
    if (whole && pixels.size() != 192u * 108u) __builtin_trap();
    return 0;
}
