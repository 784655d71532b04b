#include "core/lzss.h"

#include <cstring>

// The decoder never keeps the ring itself: output byte k lives in ring
// position (0xFEE + k) & 0xFFF until byte k + 4096 replaces it, so a reference
// at distance d = (r - p) & 0xFFF (4096 when 0) behind the write position r
// is the output byte d places back, or a zero of the untouched ring when the
// output is not yet that long.

namespace {

// A reference's length and how far behind the write position it starts.
struct REFERENCE {
    size_t distance, length;
};

// Reads the two bytes of a reference met when `out` bytes have been written.
inline REFERENCE ReadReference(const uint8_t* item, size_t out) {
    const size_t pos = item[0] | ((item[1] & 0xF0u) << 4);
    const size_t r = (kLzssRingStart + out) & (kLzssRingSize - 1);
    const size_t d = (r - pos) & (kLzssRingSize - 1);
    return {d == 0 ? kLzssRingSize : d, (item[1] & 0x0Fu) + kLzssMinMatch};
}

// Copies one reference of len bytes that starts d bytes behind out.
// The caller has checked that out + len <= dstLen.
inline void CopyReference(uint8_t* dst, size_t out, size_t d, size_t len, size_t dstLen) {
    uint8_t* to = dst + out;
    if (out < d) {
        // Starts in the part of the ring that was never written (zeros).
        for (size_t k = 0; k < len; ++k) {
            size_t back = out + k;
            to[k] = back < d ? 0 : dst[back - d];
        }
        return;
    }
    const uint8_t* from = to - d;
    if (d >= kLzssMaxMatch && dstLen - out >= kLzssMaxMatch) {
        // Source and destination cannot meet: copy a whole longest match;
        // bytes past len are rewritten by the items that follow.
        std::memcpy(to, from, kLzssMaxMatch);
    } else if (d >= len) {
        std::memcpy(to, from, len);
    } else if (d == 1) {
        std::memset(to, from[0], len);
    } else {
        for (size_t k = 0; k < len; ++k) to[k] = from[k];
    }
}

// Copies a reference of len bytes starting d bytes behind `to` in whole
// chunks: a chunk is never longer than d, so it reads only bytes written
// before it. The caller has room for 24 bytes at `to`; bytes past len are
// rewritten by the items that follow.
inline void CopyReferenceWithRoom(uint8_t* to, size_t d, size_t len) {
    const uint8_t* from = to - d;
    if (d >= kLzssMaxMatch) {
        std::memcpy(to, from, kLzssMaxMatch);
    } else if (d == 1 || d == 2 || d == 4) {
        // A repeated byte, pair or pixel: its pattern widened to eight bytes,
        // stored three times.
        uint32_t unit = from[0];
        if (d == 1) {
            unit *= 0x01010101u;
        } else if (d == 2) {
            unit |= uint32_t{from[1]} << 8;
            unit |= unit << 16;
        } else {
            std::memcpy(&unit, from, 4);
        }
        const uint64_t pattern = uint64_t{unit} | uint64_t{unit} << 32;
        std::memcpy(to, &pattern, 8);
        std::memcpy(to + 8, &pattern, 8);
        std::memcpy(to + 16, &pattern, 8);
    } else if (d >= 8) {
        for (size_t k = 0; k < len; k += 8) std::memcpy(to + k, from + k, 8);
    } else if (d >= 4) {
        for (size_t k = 0; k < len; k += 4) std::memcpy(to + k, from + k, 4);
    } else {
        for (size_t k = 0; k < len; ++k) to[k] = from[k];
    }
}

}  // namespace

bool LzssDecode(const uint8_t* src, size_t srcLen, uint8_t* dst, size_t dstLen, size_t* produced) {
    size_t in = 0;
    size_t out = 0;
    // Whole groups while the input holds the longest group (a flag byte and
    // eight references) and eight bytes past it, and the output has room for
    // eight longest references and a chunk past them: no item needs a
    // bounds check. Literals go a run at a time: the run's bytes are copied
    // as one eight-byte chunk, the bytes past the run being rewritten by the
    // items that follow.
    constexpr size_t kGroupIn = 1 + 8 * 2 + 8;
    constexpr size_t kGroupOut = 8 * kLzssMaxMatch + 8;
    while (srcLen - in >= kGroupIn && dstLen - out >= kGroupOut) {
        unsigned flags = src[in++];
        int items = 8;
        for (;;) {
            // The set bits at the bottom; the bits above the group's items
            // are clear, so the run ends with the group at the latest.
            const int literals = __builtin_ctz(~flags);
            std::memcpy(dst + out, src + in, 8);
            in += literals;
            out += literals;
            items -= literals;
            if (items == 0) break;
            flags >>= literals + 1;
            --items;
            const REFERENCE ref = ReadReference(src + in, out);
            const size_t d = ref.distance, len = ref.length;
            in += 2;
            if (out < d)
                CopyReference(dst, out, d, len, dstLen);
            else
                CopyReferenceWithRoom(dst + out, d, len);
            out += len;
            if (items == 0) break;
        }
    }
    // The rest item by item, with every bound checked.
    unsigned flags = 0;
    bool ok = true;
    while (in < srcLen) {
        flags >>= 1;
        if ((flags & 0x100) == 0) {
            flags = src[in++] | 0xFF00u;
            if (in >= srcLen) {
                ok = false;  // a flag byte with no item after it
                break;
            }
        }
        if (flags & 1) {
            if (out >= dstLen) {
                ok = false;
                break;
            }
            dst[out++] = src[in++];
        } else {
            if (srcLen - in < 2) {
                ok = false;  // the input ends inside a reference
                break;
            }
            const REFERENCE ref = ReadReference(src + in, out);
            in += 2;
            if (dstLen - out < ref.length) {
                ok = false;
                break;
            }
            CopyReference(dst, out, ref.distance, ref.length, dstLen);
            out += ref.length;
        }
    }
    if (produced) *produced = out;
    return ok;
}
