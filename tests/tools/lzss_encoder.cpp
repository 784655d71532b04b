/*
 * Encodes bytes into the LZSS stream that core/lzss.h decodes: groups of up to eight items behind
 * a flag byte, where a set bit marks a one-byte literal and a clear bit marks a two-byte
 * reference. LzssEncode moves through the input greedily. At each position it follows the
 * head/prev hash chains of earlier positions with the same three-byte hash and emits the longest
 * match found, or a literal. It then adds every consumed position to the chains. GroupWriter keeps
 * the open flag byte's offset and its next bit across calls.
 */
#include "tests/tools/lzss_encoder.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "core/lzss.h"

namespace {

constexpr size_t kMaxDistance = kLzssRingSize - 1;
constexpr int kHashBits = 15;
// Caps the number of candidates tried at each position, giving up some compression on long runs of
// similar data in exchange for speed.
constexpr int kMaxChain = 64;

uint32_t Hash3(const uint8_t* p) {
    // Reads three bytes at p; callers only hash positions with at least three bytes left.
    uint32_t v = p[0] | (p[1] << 8) | (p[2] << 16);
    return (v * 2654435761u) >> (32 - kHashBits);
}

// Collects items into groups of eight behind one flag byte.
class GroupWriter {
public:
    explicit GroupWriter(std::string& out) : out_(out) {}
    void Literal(uint8_t b) {
        Begin();
        // Bits fill from low to high in the order items are written.
        out_[flagAt_] = static_cast<char>(out_[flagAt_] | (1 << bit_));
        out_.push_back(static_cast<char>(b));
        End();
    }
    // A copy of len bytes from output index `from` (distance below 4096).
    void Reference(size_t from, size_t len) {
        Begin();
        // A reference stores a ring position rather than a distance: the output index shifted by
        // kLzssRingStart and wrapped to the ring size.
        size_t ring = (kLzssRingStart + from) & (kLzssRingSize - 1);
        out_.push_back(static_cast<char>(ring & 0xFF));
        // The first byte holds the ring position's low 8 bits. The second byte holds its high 4
        // bits in the top nibble and the length minus kLzssMinMatch in the low nibble.
        out_.push_back(static_cast<char>(((ring >> 4) & 0xF0) | (len - kLzssMinMatch)));
        End();
    }

private:
    void Begin() {
        // A new group reserves its zero flag byte before its first item, so references leave their
        // bits clear.
        if (bit_ == 0) {
            flagAt_ = out_.size();
            out_.push_back(0);
        }
    }
    void End() { bit_ = (bit_ + 1) & 7; }

    std::string& out_;
    size_t flagAt_ = 0;
    int bit_ = 0;
};

}  // namespace

std::string LzssEncode(const std::string& data) {
    const auto* p = reinterpret_cast<const uint8_t*>(data.data());
    const size_t n = data.size();
    std::string out;
    GroupWriter writer(out);
    // head holds the newest position for each hash, or -1. prev links each position to the
    // previous one with the same hash.
    std::vector<int32_t> head(size_t{1} << kHashBits, -1);
    std::vector<int32_t> prev(n, -1);
    auto insert = [&](size_t i) {
        if (i + 2 >= n) return;
        uint32_t h = Hash3(p + i);
        prev[i] = head[h];
        head[h] = static_cast<int32_t>(i);
    };

    size_t pos = 0;
    while (pos < n) {
        size_t bestLen = 0;
        size_t bestFrom = 0;
        if (pos + kLzssMinMatch <= n) {
            const size_t limit = std::min(kLzssMaxMatch, n - pos);
            int32_t cand = head[Hash3(p + pos)];
            for (int chain = 0; cand >= 0 && chain < kMaxChain; ++chain, cand = prev[cand]) {
                size_t c = static_cast<size_t>(cand);
                // Chains run newest first, so distances only grow; once one candidate is too far
                // back, all later ones are too.
                if (pos - c > kMaxDistance) break;
                size_t len = 0;
                while (len < limit && p[c + len] == p[pos + len]) ++len;
                if (len > bestLen) {
                    bestLen = len;
                    bestFrom = c;
                    // A match of the full limit cannot be beaten, so the search stops here.
                    if (len == limit) break;
                }
            }
        }
        if (bestLen >= kLzssMinMatch) {
            writer.Reference(bestFrom, bestLen);
            // Every covered position goes into the chains, so later matches can start inside this
            // one.
            for (size_t k = 0; k < bestLen; ++k) insert(pos + k);
            pos += bestLen;
        } else {
            writer.Literal(p[pos]);
            insert(pos);
            ++pos;
        }
    }
    return out;
}

std::string LzssEncodeLiterals(const std::string& data) {
    std::string out;
    GroupWriter writer(out);
    for (unsigned char c : data) writer.Literal(c);
    return out;
}
