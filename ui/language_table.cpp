#include "ui/language_table.h"

#include <cstring>

#include "core/archive.h"

namespace {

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

bool CLanguageTable::SetLanguage(int32_t language, const std::vector<uint8_t>& file) {
    if (!Valid(language)) return false;
    units_[language].clear();
    maps_[language].clear();
    if (file.size() < 4) return false;
    const uint64_t count = ReadU32(file, 0);
    if (4 + 8 * count > file.size()) return false;

    std::vector<char16_t> units(file.size() / 2);
    if (!units.empty()) std::memcpy(units.data(), file.data(), units.size() * 2);
    // Whether unit i lies in a text that ends inside the file; found once per
    // text start, however many ids share it.
    std::map<size_t, bool> checked;
    std::map<int32_t, size_t> map;
    for (uint64_t i = 0; i < count; ++i) {
        const int32_t id = static_cast<int32_t>(ReadU32(file, 4 + 8 * i));
        const uint32_t offset = ReadU32(file, 8 + 8 * i);
        if (offset % 2 != 0 || offset >= file.size()) return false;
        const size_t start = offset / 2;
        auto [it, fresh] = checked.emplace(start, false);
        if (fresh) {
            size_t end = start;
            while (end < units.size() && units[end] != 0) ++end;
            it->second = end < units.size();
        }
        if (!it->second) return false;
        map.emplace(id, start);  // the first entry of an id wins
    }
    units_[language] = std::move(units);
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
        if (!SetLanguage(language, file)) {
            Free();
            throw CString(MakeFormattedString("言語テーブルが壊れています\n%s", name.c_str()));
        }
    }
}

void CLanguageTable::Free() {
    for (int32_t language = 0; language < kLanguageCount; ++language) {
        units_[language].clear();
        units_[language].shrink_to_fit();
        maps_[language].clear();
    }
}

const char16_t* CLanguageTable::GetTextPointer(int32_t language, int32_t id) const {
    if (!Valid(language)) return nullptr;
    auto it = maps_[language].find(id);
    return it == maps_[language].end() ? nullptr : units_[language].data() + it->second;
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
