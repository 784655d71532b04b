// The save folder's change journal as the start reads it: any bytes in
// change.jnl beside a few save files, settled and cleaned up. Whatever it
// says, nothing outside the folder is touched; a journal that reads is
// settled and gone, one that does not stays with every file as it was.
#include <fstream>
#include <string>
#include <vector>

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
    const std::vector<std::string> before = plat::ListFolder(folder);
    const bool settled = RecoverFolder(CStringUTF8(folder));
    const bool journal = plat::PathExists(folder + CFolderChange::kJournal);
    if (settled == journal) __builtin_trap();
    if (plat::LastError() == kErrorChangeUnread && !settled) {
        std::vector<std::string> after = plat::ListFolder(folder);
        if (after.size() != before.size()) __builtin_trap();
        for (const std::string& name : before)
            if (!plat::PathExists(folder + name)) __builtin_trap();
    }
    return 0;
}
