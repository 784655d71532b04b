// LZSS streams: the first three bytes give the output size (20 bits, up to
// 1 MB), the rest is the stream, decoded into a buffer of exactly that size.
#include <vector>

#include "core/lzss.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 3) return 0;
    const size_t out = data[0] | data[1] << 8 | size_t{data[2] & 0x0Fu} << 16;
    std::vector<uint8_t> dst(out);
    size_t produced = 0;
    LzssDecode(data + 3, size - 3, dst.data(), dst.size(), &produced);
    if (produced > out) __builtin_trap();
    return 0;
}
