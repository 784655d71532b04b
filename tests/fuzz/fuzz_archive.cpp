// An archive file: its table, then every entry it names opened, measured and
// read into a buffer of exactly its size. The first byte chooses a stored or
// a compressed archive; the rest is the file.
#include <vector>

#include "core/archive.h"
#include "tests/fuzz/fuzz_common.h"

namespace {

// The restored names of the table's records, as far as the table goes.
std::vector<std::string> Names(const std::string& file) {
    std::vector<std::string> names;
    if (file.size() < 4) return names;
    const auto* b = reinterpret_cast<const uint8_t*>(file.data());
    const size_t length = b[0] | b[1] << 8 | b[2] << 16 | size_t{b[3]} << 24;
    const size_t end = std::min(file.size(), 4 + length);
    for (size_t pos = 4; pos < end && names.size() < 64;) {
        const size_t n = b[pos];
        if (pos + 1 + n > end) break;
        std::string name = file.substr(pos + 1, n);
        for (size_t i = 0; i < n; ++i)
            name[i] = static_cast<char>(static_cast<uint8_t>(name[i]) + (n - i));
        names.push_back(name);
        pos += n + 13;
    }
    return names;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const bool compressed = data[0] & 1;
    const std::string file = fuzz::Bytes(data + 1, size - 1);
    const std::string path = fuzz::Folder().Write("in.arc", file);
    try {
        CArchiveFile archive;
        archive.OpenArchive(path, compressed, true);
        for (const std::string& name : Names(file)) {
            try {
                if (!archive.OpenEntry(name)) continue;
                std::vector<uint8_t> buffer(archive.GetSize());
                archive.ReadEntry(buffer.data());
                archive.Close();
            } catch (const CStringBase&) {
            }
        }
    } catch (const CStringBase&) {
    }
    return 0;
}
