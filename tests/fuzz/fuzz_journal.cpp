// The save folder's change journal as the start reads it: any bytes in
// change.jnl beside a few save files, settled and cleaned up. Whatever it
// says, nothing outside the folder is touched and no journal stays.
#include <fstream>
#include <string>

#include "core/folder_change.h"
#include "platform/file.h"
#include "tests/fuzz/fuzz_common.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string folder = fuzz::Folder().Path() + "save/";
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    for (const char* name : {"FLAG000", "FLAG001", "FLAG002.mv", "thm001.gone", "FLAG000.new"})
        std::ofstream(folder + name) << name;
    std::ofstream(folder + CFolderChange::kJournal, std::ios::binary) << fuzz::Bytes(data, size);
    RecoverFolder(CStringUTF8(folder));
    if (plat::PathExists(folder + CFolderChange::kJournal)) __builtin_trap();
    return 0;
}
