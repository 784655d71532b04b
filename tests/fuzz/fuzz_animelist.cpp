// The data-driven animation list's entries (a count, then 16-byte records):
// appended twice, as a script that loads the same entry again does, and
// checked against what the entry holds.
#include <cstdlib>

#include "script/lib/anime_list.h"
#include "tests/fuzz/fuzz_common.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    CAnimeList list;
    const std::vector<uint8_t> bytes(data, data + size);
    for (int pass = 0; pass < 2; ++pass) {
        const size_t before = list.PlayList().size();
        if (list.Append(bytes) &&
            (list.PlayList().size() - before) * CAnimeList::kRecordSize + 4 > size)
            std::abort();
    }
    list.Stop();
    return 0;
}
