// Writes one saved game into a save folder for the end-to-end runs, with
// the engine's own writers: the system flag file with the slot's record in
// its table (and the save flags the title reads), the slot's flag file,
// script state and thumbnail.
//
//   save_slot SAVE_FOLDER SLOT NOTE [broken]
//
// "broken" cuts the slot's script state short, as a damaged disk would.
// Exit 0 when written, 1 when a file could not be written, 2 on bad input.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "core/file.h"
#include "screens/save_slot_record.h"
#include "script/flag.h"
#include "script/value_table.h"

int main(int argc, char** argv) {
    if (argc < 4 || argc > 5 || (argc == 5 && std::string(argv[4]) != "broken")) {
        std::fprintf(stderr, "usage: %s SAVE_FOLDER SLOT NOTE [broken]\n", argv[0]);
        return 2;
    }
    const std::string folder = argv[1];
    const uint32_t slot = static_cast<uint32_t>(std::atoi(argv[2]));
    if (slot < 1 || slot >= SaveSlotLayout::kSlotCount) return 2;
    FLAG_OBJECT store;
    store.byteFlags.assign(4100, 0);
    store.wordFlags.assign(16, 0);
    store.flagBuffer.assign(20480, 0);
    SAVE_SLOT_INFO info;
    info.used = 1;
    info.year = 2026;
    info.month = 12;
    info.day = 13;
    info.hour = 20;
    info.minute = 15;
    info.note = CStringUTF8(argv[3]).ToWideString();
    WriteSlotRecord(store.flagBuffer.data() + slot * SaveSlotLayout::kRecordSize, info);
    store.byteFlags[4008] = 1;
    store.byteFlags[4010] = 1;
    WriteSlotTableU16(store.flagBuffer.data() + SaveSlotLayout::kTailOffset,
                      static_cast<uint16_t>(slot));
    const std::string number = MakeFormattedString("%03u", slot).Str();
    VALUE_TABLE state;
    std::string thumbnail(SaveSlotLayout::kThumbnailBytes, '\x60');
    std::string cut = state.Serialize();
    cut.resize(argc == 5 ? 2 : cut.size());
    if (!SaveFlagFile(CStringUTF8(folder + "FLAG000"), store) ||
        !SaveFlagFile(CStringUTF8(folder + "FLAG" + number), store) ||
        !WriteFileAtomically(CStringUTF8(folder + "SaveData" + number + ".dat"), cut.data(),
                             static_cast<uint32_t>(cut.size())) ||
        !WriteFileAtomically(CStringUTF8(folder + "thm" + number), thumbnail.data(),
                             static_cast<uint32_t>(thumbnail.size())))
        return 1;
    return 0;
}
