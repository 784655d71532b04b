// The data-driven animation list's entries (a count, then 16-byte records):
// loaded by name from a compressed data archive, as the extended library
// loads a game's list, then appended again as a script that loads the same
// entry twice does, and checked against what the entry holds.
#include <cstdlib>
#include <memory>

#include "core/archive.h"
#include "script/lib/anime_list.h"
#include "tests/fuzz/fuzz_common.h"
#include "tests/tools/archive_writer.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::QuietMessageBoxes();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string bytes = fuzz::Bytes(data, size);
    ArchiveWriter writer(true);
    writer.Add("OPENING.DAT", bytes);
    const std::string path = fuzz::Folder().File("data.arc");
    if (!writer.Save(path)) return 0;
    CArchiveManager archive(path.c_str(), true, false);
    CAnimeList list;
    const bool loaded = list.Load(&archive, "OPENING.DAT");
    if (loaded != (list.IsActive() && list.Buffer() == std::vector<uint8_t>(data, data + size)))
        std::abort();
    if (list.Load(&archive, "MISSING.DAT")) std::abort();
    const size_t before = list.PlayList().size();
    if (list.Append(std::vector<uint8_t>(data, data + size)) &&
        (list.PlayList().size() - before) * CAnimeList::kRecordSize + 4 > size)
        std::abort();
    if (loaded && list.PlayList().size() != 2 * before) std::abort();
    list.Stop();
    return 0;
}
