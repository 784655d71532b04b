// LZSS streams: the first three bytes give the output size (20 bits, up to
// 1 MB), the rest is the stream, decoded into a buffer of exactly that size.
// The decoder must agree with a plain ring decoder on the result and on every
// byte it produced. The size is cut to the most the stream can produce
// (LzssMaxDecodedSize): a larger buffer decodes the same, and clearing a
// megabyte for every input would be most of the run.
#include <algorithm>
#include <cstring>
#include <vector>

#include "core/lzss.h"

namespace {

// The format's ring, item by item, with every bound checked.
bool RingDecode(const uint8_t* src, size_t srcLen, std::vector<uint8_t>& out, size_t dstLen) {
    std::vector<uint8_t> ring(kLzssRingSize, 0);
    size_t r = kLzssRingStart, in = 0;
    unsigned flags = 0;
    while (in < srcLen) {
        flags >>= 1;
        if ((flags & 0x100) == 0) {
            flags = src[in++] | 0xFF00u;
            if (in >= srcLen) return false;
        }
        if (flags & 1) {
            if (out.size() >= dstLen) return false;
            out.push_back(ring[r] = src[in++]);
            r = (r + 1) & (kLzssRingSize - 1);
            continue;
        }
        if (srcLen - in < 2) return false;
        const size_t p = src[in] | ((src[in + 1] & 0xF0u) << 4);
        const size_t len = (src[in + 1] & 0x0Fu) + kLzssMinMatch;
        in += 2;
        if (dstLen - out.size() < len) return false;
        for (size_t k = 0; k < len; ++k) {
            out.push_back(ring[r] = ring[(p + k) & (kLzssRingSize - 1)]);
            r = (r + 1) & (kLzssRingSize - 1);
        }
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 3) return 0;
    const size_t asked = data[0] | data[1] << 8 | size_t{data[2] & 0x0Fu} << 16;
    const size_t out = std::min<size_t>(asked, LzssMaxDecodedSize(size - 3));
    std::vector<uint8_t> dst(out);
    size_t produced = 0;
    const bool ok = LzssDecode(data + 3, size - 3, dst.data(), dst.size(), &produced);
    if (produced > out) __builtin_trap();
    std::vector<uint8_t> model;
    const bool modelOk = RingDecode(data + 3, size - 3, model, out);
    if (ok != modelOk || produced != model.size() ||
        (produced != 0 && std::memcmp(dst.data(), model.data(), produced) != 0))
        __builtin_trap();
    return 0;
}
