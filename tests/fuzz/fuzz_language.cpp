// Language tables (.map): one file as each of the four languages, every id
// its index names looked up as UTF-16 and as UTF-8, and a few others.
#include <vector>

#include "ui/language_table.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::vector<uint8_t> file(data, data + size);
    CLanguageTable table;
    for (int32_t language = 0; language < CLanguageTable::kLanguageCount; ++language)
        table.SetLanguage(language, file);
    std::vector<int32_t> ids = {0, 1, -1, INT32_MIN, INT32_MAX};
    for (size_t at = 4; at + 8 <= size && ids.size() < 64; at += 8)
        ids.push_back(static_cast<int32_t>(data[at] | data[at + 1] << 8 | data[at + 2] << 16 |
                                           static_cast<uint32_t>(data[at + 3]) << 24));
    for (int32_t language = -1; language <= CLanguageTable::kLanguageCount; ++language) {
        for (int32_t id : ids) {
            table.GetTextPointer(language, id);
            table.GetText(language, id);
        }
    }
    return 0;
}
