/*
 * Converts the slot table's 67-byte records to and from SAVE_SLOT_INFO, turns a bottom-up
 * thumbnail file into top-down opaque pixels, and builds a slot row's label and the texts for a
 * broken slot. Every u16 field goes through the two little-endian helpers below. A slot's series
 * (normal, auto, quick) picks both the label's name format and the number it shows.
 */
#include "screens/save_slot_record.h"

#include <algorithm>
#include <cstring>

uint16_t ReadSlotTableU16(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

void WriteSlotTableU16(uint8_t* p, uint16_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}

SAVE_SLOT_INFO ReadSlotRecord(const uint8_t* r) {
    SAVE_SLOT_INFO info;
    info.used = r[0];
    info.year = ReadSlotTableU16(r + 1);
    info.month = ReadSlotTableU16(r + 3);
    info.day = ReadSlotTableU16(r + 5);
    info.hour = ReadSlotTableU16(r + 7);
    info.minute = ReadSlotTableU16(r + 9);
    info.second = ReadSlotTableU16(r + 11);
    for (uint32_t i = 0; i < SaveSlotLayout::kNoteUnits; ++i) {
        const uint16_t unit = ReadSlotTableU16(r + 13 + 2 * i);
        // A 0 unit ends the note early; with no 0 among the 26 units all 26 are taken.
        if (unit == 0) break;
        info.note.push_back(static_cast<char16_t>(unit));
    }
    return info;
}

void WriteSlotRecord(uint8_t* r, const SAVE_SLOT_INFO& info) {
    r[0] = info.used;
    WriteSlotTableU16(r + 1, info.year);
    WriteSlotTableU16(r + 3, info.month);
    WriteSlotTableU16(r + 5, info.day);
    WriteSlotTableU16(r + 7, info.hour);
    WriteSlotTableU16(r + 9, info.minute);
    WriteSlotTableU16(r + 11, info.second);
    // The note keeps its ending 0 unit inside its 54 bytes.
    std::memset(r + 13, 0, SaveSlotLayout::kNoteBytes);
    // A note longer than 26 units is cut at 26, and if the last kept unit is a high surrogate
    // (0xD800 to 0xDBFF) it is dropped too, so 25 units are written; a note of 26 units or fewer
    // is written whole.
    size_t units = std::min<size_t>(info.note.size(), SaveSlotLayout::kNoteUnits);
    if (units > 0 && units < info.note.size() && info.note[units - 1] >= 0xD800 &&
        info.note[units - 1] <= 0xDBFF)
        --units;
    for (size_t i = 0; i < units; ++i) WriteSlotTableU16(r + 13 + 2 * i, info.note[i]);
}

CStringUTF8 SlotLabel(uint32_t slot, const SAVE_SLOT_INFO& info) {
    // Slots from 201 are numbered within the quick series and 101 to 200 within the auto series,
    // so slot 203 shows 03 and slot 101 shows 01.
    if (slot >= SaveSlotLayout::kQuickFirst)
        return MakeFormattedString("クイックセーブ%02u番", slot - 200);
    if (slot >= SaveSlotLayout::kAutoFirst)
        return MakeFormattedString("オートセーブ%02u番", slot - 100);
    return CStringUTF8(info.note);
}

bool ThumbnailPixels(const std::string& bytes, std::vector<uint32_t>& out) {
    out.clear();
    if (bytes.size() < SaveSlotLayout::kThumbnailBytes) return false;
    const int32_t w = SaveSlotLayout::kThumbnailWidth, h = SaveSlotLayout::kThumbnailHeight;
    out.resize(static_cast<size_t>(w) * h);
    for (int32_t y = 0; y < h; ++y) {
        // Output row y reads file row 107 - y, so row 0 starts at byte 107 x 192 x 4 = 82,176;
        // bytes past 82,944 are ignored.
        const auto* row =
            reinterpret_cast<const uint8_t*>(bytes.data()) + static_cast<size_t>(h - 1 - y) * w * 4;
        for (int32_t x = 0; x < w; ++x) {
            const uint8_t* p = row + 4 * x;
            out[static_cast<size_t>(y) * w + x] =
                0xFF000000u | (uint32_t{p[2]} << 16) | (uint32_t{p[1]} << 8) | p[0];
        }
    }
    return true;
}

namespace {

// Per language: the normal, auto and quick save's name with its number, the
// message of a broken slot, and the labels of a damaged slot, of one whose
// files cannot be read, and of one not read while a change of the save
// folder cannot be put back.
struct BROKEN_SLOT_TEXTS {
    const char* names[3];
    const char* message;
    const char* label;
    const char* unreadLabel;
    const char* pendingLabel;
};
const BROKEN_SLOT_TEXTS kBrokenSlotTexts[] = {
    {{"Save %u", "Auto save %u", "Quick save %u"},
     "%s cannot be loaded: its files are damaged.",
     "Damaged save data",
     "Unreadable save data",
     "Unreadable until the save folder is put back"},
    {{"存档 %u", "自动存档 %u", "快速存档 %u"},
     "%s 的文件已损坏，无法读取。",
     "已损坏的存档",
     "无法读取的存档",
     "存档文件夹恢复之前无法读取"},
    {{"存檔 %u", "自動存檔 %u", "快速存檔 %u"},
     "%s 的檔案已損壞，無法讀取。",
     "已損壞的存檔",
     "無法讀取的存檔",
     "存檔資料夾復原之前無法讀取"},
    {{"セーブデータ%u", "オートセーブ%02u番", "クイックセーブ%02u番"},
     "%sは壊れているため、ロードできません。",
     "壊れたセーブデータ",
     "読み込めないセーブデータ",
     "セーブフォルダーが元に戻るまで読み込めません"},
};

const BROKEN_SLOT_TEXTS& BrokenSlotTexts(int32_t language) {
    // A language outside 0 to 3 takes entry 0.
    return kBrokenSlotTexts[language >= 0 && language < 4 ? language : 0];
}

}  // namespace

CStringUTF8 BrokenSlotMessage(int32_t language, uint32_t slot) {
    const BROKEN_SLOT_TEXTS& t = BrokenSlotTexts(language);
    // The number shown is the slot minus 100 per series step: slot 205 is series 2, number 5.
    const int series = slot >= SaveSlotLayout::kQuickFirst  ? 2
                       : slot >= SaveSlotLayout::kAutoFirst ? 1
                                                            : 0;
    const CStringUTF8 name = MakeFormattedString(t.names[series], slot - 100u * series);
    return MakeFormattedString(t.message, name.c_str());
}

CStringUTF8 BrokenSlotLabel(int32_t language, SlotRead read) {
    const BROKEN_SLOT_TEXTS& t = BrokenSlotTexts(language);
    // kWhole and kDamaged both give the damaged label.
    return CStringUTF8(read == SlotRead::kPending  ? t.pendingLabel
                       : read == SlotRead::kUnread ? t.unreadLabel
                                                   : t.label);
}
