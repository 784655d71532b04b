/*
 * Holds the engine's texts in all four languages and answers lookups by language and id. Load
 * empties the table and passes each language's archive entry to SetLanguage. SetLanguage checks
 * the index against the file, keeps the whole file twice as 16-bit units (once read from even
 * bytes, once from odd bytes) and maps each id to a start in one of them. Lookups return pointers
 * into those arrays, which hold until that language is set again or the table is freed.
 */
#include "ui/language_table.h"

#include <cstring>

#include "core/archive.h"

namespace {

// Copies four bytes in the machine's byte order; the caller must have checked that all four lie
// inside the file.
uint32_t ReadU32(const std::vector<uint8_t>& file, size_t at) {
    uint32_t v;
    std::memcpy(&v, file.data() + at, 4);
    return v;
}

bool Valid(int32_t language) {
    return language >= 0 && language < CLanguageTable::kLanguageCount;
}

}  // namespace

const char* CLanguageTable::Suffix(int32_t language) {
    static const char* const kSuffixes[kLanguageCount] = {"_en.map", "_cn.map", "_tw.map", ".map"};
    return Valid(language) ? kSuffixes[language] : nullptr;
}

// The language is cleared first, so any refusal below leaves it empty. The count is widened to 64
// bits so that 4 + 8 * count cannot wrap: a count of 3 needs 28 bytes of index.
bool CLanguageTable::SetLanguage(int32_t language, const std::vector<uint8_t>& file) {
    if (!Valid(language)) return false;
    for (std::vector<char16_t>& units : units_[language]) units.clear();
    maps_[language].clear();
    if (file.size() < 4) return false;
    const uint64_t count = ReadU32(file, 0);
    if (4 + 8 * count > file.size()) return false;

    // The file as 16-bit units read from an even and from an odd byte, and
    // for each unit whether a 0 unit follows it (or is it) in the file.
    std::vector<char16_t> units[2];
    std::vector<bool> ended[2];
    // Walking each array backward lets zeroAhead mark every unit that has a 0 unit at or after it.
    // A 7-byte file gives three units from bytes 0 to 5 and three from bytes 1 to 6; the last byte
    // of an 8-byte file belongs to no odd unit.
    for (size_t parity = 0; parity < 2; ++parity) {
        const size_t n = file.size() > parity ? (file.size() - parity) / 2 : 0;
        units[parity].resize(n);
        ended[parity].resize(n);
        bool zeroAhead = false;
        for (size_t i = n; i-- > 0;) {
            const size_t at = parity + 2 * i;
            units[parity][i] = static_cast<char16_t>(file[at] | file[at + 1] << 8);
            zeroAhead = zeroAhead || units[parity][i] == 0;
            ended[parity][i] = zeroAhead;
        }
    }
    std::map<int32_t, TextAt> map;
    for (uint64_t i = 0; i < count; ++i) {
        const int32_t id = static_cast<int32_t>(ReadU32(file, 4 + 8 * i));
        const uint32_t offset = ReadU32(file, 8 + 8 * i);
        // An offset of 13 starts in the odd array at unit 6, the bytes 13 and 14; it passes only
        // if a 0 unit lies at or after that unit.
        const TextAt at{offset % 2, offset / 2};
        if (offset >= file.size() || at.unit >= ended[at.parity].size() ||
            !ended[at.parity][at.unit])
            return false;
        map.emplace(id, at);  // the first entry of an id wins
    }
    // The arrays and the map replace the language only after every index entry has passed.
    units_[language][0] = std::move(units[0]);
    units_[language][1] = std::move(units[1]);
    maps_[language] = std::move(map);
    return true;
}

void CLanguageTable::Load(CArchiveManager& archive, const CStringUTF8& baseName) {
    Free();
    for (int32_t language = 0; language < kLanguageCount; ++language) {
        const CStringUTF8 name = baseName + Suffix(language);
        std::vector<uint8_t> file;
        try {
            archive.OpenEntry(name);
            file.resize(archive.GetSize());
            if (!file.empty()) archive.Read(file.data());
            archive.CloseEntry();
        } catch (...) {
            Free();
            throw;
        }
        // An empty entry fails here too (fewer than four bytes), so every language needs a table
        // of its own.
        if (!SetLanguage(language, file)) {
            Free();
            throw CString(MakeFormattedString("言語テーブルが壊れています\n%s", name.c_str()));
        }
    }
}

void CLanguageTable::Free() {
    for (int32_t language = 0; language < kLanguageCount; ++language) {
        for (std::vector<char16_t>& units : units_[language]) {
            units.clear();
            units.shrink_to_fit();
        }
        maps_[language].clear();
    }
}

const char16_t* CLanguageTable::GetTextPointer(int32_t language, int32_t id) const {
    if (!Valid(language)) return nullptr;
    auto it = maps_[language].find(id);
    return it == maps_[language].end()
               ? nullptr
               : units_[language][it->second.parity].data() + it->second.unit;
}

CStringUTF8 CLanguageTable::GetText(int32_t language, int32_t id) const {
    const char16_t* text = GetTextPointer(language, id);
    return text != nullptr ? CStringUTF8(text) : CStringUTF8();
}

size_t CLanguageTable::Count(int32_t language) const {
    return Valid(language) ? maps_[language].size() : 0;
}

void CLanguageTable::Create(LANGUAGE_TABLE_HOLDER& holder, CArchiveManager& archive,
                            const CStringUTF8& baseName) {
    if (holder.table && holder.baseName == baseName) return;
    holder.table.reset();
    holder.baseName = CStringUTF8();
    auto table = std::make_unique<CLanguageTable>();
    table->Load(archive, baseName);
    holder.table = std::move(table);
    holder.baseName = baseName;
}

const char16_t* LANGUAGE_TABLE_HOLDER::GetTextPointer(int32_t language, int32_t id) const {
    return table ? table->GetTextPointer(language, id) : nullptr;
}

CStringUTF8 LANGUAGE_TABLE_HOLDER::GetText(int32_t language, int32_t id) const {
    return table ? table->GetText(language, id) : CStringUTF8();
}
