/*
 * Tests LzssDecode, which expands a stream of flag-led groups of literals and ring references into
 * a caller's buffer and reports how many bytes it wrote. Hand-made streams pin single behaviours,
 * malformed ones must fail without writing past the buffer, and random streams are checked against
 * RingDecode, a plain ring-buffer model of the format. Round trips through the test encoders close
 * the set.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "core/lzss.h"
#include "tests/tools/lzss_encoder.h"

namespace {

struct Decoded {
    bool ok;
    std::string bytes;  // the produced part only
};

// Decodes into a buffer of exactly dstLen bytes (so the sanitizers see any
// write past it).
Decoded Decode(const std::string& stream, size_t dstLen) {
    std::vector<uint8_t> src(stream.begin(), stream.end());
    std::vector<uint8_t> dst(dstLen);
    size_t produced = 12345;
    bool ok = LzssDecode(src.data(), src.size(), dst.data(), dst.size(), &produced);
    EXPECT_LE(produced, dstLen);
    return {ok, std::string(dst.begin(), dst.begin() + static_cast<long>(produced))};
}

// The ring decoder exactly as the format describes it, with bounds added:
// the model the fast decoder must agree with.
Decoded RingDecode(const std::string& stream, size_t dstLen) {
    // Zero-filled, so references to positions not yet written give zero bytes.
    std::vector<uint8_t> ring(kLzssRingSize, 0);
    size_t r = kLzssRingStart;
    std::string out;
    size_t in = 0;
    unsigned flags = 0;
    auto put = [&](uint8_t c) {
        out.push_back(static_cast<char>(c));
        ring[r] = c;
        r = (r + 1) & 0xFFF;
    };
    while (in < stream.size()) {
        flags >>= 1;
        // A flag byte is stored with 0xFF00 above it; each item shifts it right once, and after
        // eight items those high bits have left bit 8, so the next byte is read as flags.
        if ((flags & 0x100) == 0) {
            flags = static_cast<uint8_t>(stream[in++]) | 0xFF00u;
            // A flag byte with no item after it is an error.
            if (in >= stream.size()) return {false, out};
        }
        if (flags & 1) {
            if (out.size() >= dstLen) return {false, out};
            put(static_cast<uint8_t>(stream[in++]));
        } else {
            if (stream.size() - in < 2) return {false, out};
            unsigned b0 = static_cast<uint8_t>(stream[in]);
            unsigned b1 = static_cast<uint8_t>(stream[in + 1]);
            in += 2;
            // Twelve-bit ring position: low byte from b0, top four bits from the high nibble of
            // b1; the low nibble plus 3 gives a length of 3 to 18.
            size_t p = b0 | ((b1 & 0xF0) << 4);
            size_t len = (b1 & 0x0F) + 3;
            // A reference that does not fit fails before writing any of its bytes.
            if (dstLen - out.size() < len) return {false, out};
            // Copies byte by byte through the ring, so a position just behind r repeats bytes this
            // same copy writes.
            for (size_t k = 0; k < len; ++k) put(ring[(p + k) & 0xFFF]);
        }
    }
    return {true, out};
}

std::string Bytes(std::initializer_list<int> v) {
    std::string s;
    for (int b : v) s.push_back(static_cast<char>(b));
    return s;
}

}  // namespace

TEST(LzssTest, HandMadeStreamsDecodeExactly) {
    struct Case {
        const char* what;
        std::string stream;
        std::string expected;
    };
    // In 0x01, 'A', 0xEE, 0xF2 the flags make 'A' a literal and the next item a reference to ring
    // position 0xFEE, where 'A' was written, of 2+3 = 5 bytes; 0x05 marks items 0 and 2 as
    // literals.
    const Case cases[] = {
        {"all literals across two groups",
         Bytes({0xFF, 'A', 'B', 'C', 'D', 'E', 'F', 'G', 'H', 0x03, 'I', 'J'}), "ABCDEFGHIJ"},
        {"a reference to ring position 0 before anything was written", Bytes({0x00, 0x00, 0x00}),
         std::string(3, '\0')},
        {"a reference into the zeroed ring after a literal", Bytes({0x05, 'x', 0x10, 0x03, 'y'}),
         std::string("x") + std::string(6, '\0') + "y"},
        {"an overlapping copy of one byte", Bytes({0x01, 'A', 0xEE, 0xF2}), "AAAAAA"},
        {"an overlapping copy of two bytes", Bytes({0x03, 'A', 'B', 0xEE, 0xF3}), "ABABABAB"},
        {"a longest copy", Bytes({0x07, 'a', 'b', 'c', 0xEE, 0xFF}),
         std::string("abc") + "abcabcabcabcabcabc"},
        {"a copy whose ring range wraps past 0xFFF into the start", Bytes({0x00, 0xFE, 0xF2}),
         std::string(5, '\0')},
        {"an empty stream", "", ""},
    };
    for (const Case& c : cases) {
        Decoded d = Decode(c.stream, c.expected.size());
        EXPECT_TRUE(d.ok) << c.what;
        EXPECT_EQ(d.bytes, c.expected) << c.what;
    }
}

TEST(LzssTest, MalformedStreamsFailWithinTheirBuffers) {
    struct Case {
        const char* what;
        std::string stream;
        size_t dstLen;
        size_t produced;
    };
    // Each failure keeps the bytes written before it: 0x01, 'A', 0xEE, 0xF2 into 4 bytes writes
    // 'A', then its 5-byte reference exceeds the 3 left.
    const Case cases[] = {
        {"ends inside a reference", Bytes({0x01, 'A', 0xEE}), 16, 1},
        {"a group whose flag byte is the last byte", Bytes({0xFF, 1, 2, 3, 4, 5, 6, 7, 8, 0xFF}),
         16, 8},
        {"literals beyond the decoded size", Bytes({0xFF, 'A', 'B', 'C', 'D'}), 3, 3},
        {"a reference beyond the decoded size", Bytes({0x01, 'A', 0xEE, 0xF2}), 4, 1},
        {"any output into an empty buffer", Bytes({0x01, 'A'}), 0, 0},
    };
    for (const Case& c : cases) {
        Decoded d = Decode(c.stream, c.dstLen);
        EXPECT_FALSE(d.ok) << c.what;
        EXPECT_EQ(d.bytes.size(), c.produced) << c.what;
    }
}

TEST(LzssTest, ShortOutputIsReportedThroughProduced) {
    // A stream that ends after whole items succeeds even if it fills less than the buffer; flags
    // 0x03 announce two literals and nothing follows.
    Decoded d = Decode(Bytes({0x03, 'A', 'B'}), 10);
    EXPECT_TRUE(d.ok);
    EXPECT_EQ(d.bytes, "AB");
}

// Random streams exercise every kind of reference (zero ring, distance 4096,
// overlaps, wrap-around) against the ring model.
TEST(LzssTest, RandomStreamsAgreeWithTheRingModel) {
    std::mt19937 rng(7);
    size_t longest = 0;
    for (int round = 0; round < 300; ++round) {
        // About half the items are references, so the output passes 4096
        // bytes and wraps the ring.
        std::string stream(rng() % 3000, '\0');
        for (char& c : stream) c = static_cast<char>(rng());
        // Half the rounds use a buffer under 600 bytes, which long streams overrun.
        size_t dstLen = rng() % 2 ? 20000 : rng() % 600;
        Decoded fast = Decode(stream, dstLen);
        Decoded model = RingDecode(stream, dstLen);
        ASSERT_EQ(fast.ok, model.ok) << "round " << round;
        ASSERT_EQ(fast.bytes, model.bytes) << "round " << round;
        longest = std::max(longest, fast.bytes.size());
    }
    // The longest output passing twice the ring size shows the ring wrapped at least twice.
    EXPECT_GT(longest, 2 * kLzssRingSize);
}

// Streams of runs: references at the short distances a picture's repeated
// bytes, pairs and pixels give (1 to 20 bytes back), mixed with literals,
// into buffers that end at every offset near the last items.
TEST(LzssTest, ShortDistanceRunsAgreeWithTheRingModel) {
    std::mt19937 rng(5);
    for (int round = 0; round < 200; ++round) {
        std::string stream;
        size_t out = 0;
        // Whole groups are written, so the stream never ends inside an item.
        while (stream.size() < 2000) {
            uint8_t flags = static_cast<uint8_t>(rng());
            stream.push_back(static_cast<char>(flags));
            for (int item = 0; item < 8; ++item) {
                if (flags & (1 << item)) {
                    stream.push_back(static_cast<char>(rng()));
                    ++out;
                    continue;
                }
                // Each reference points d bytes behind the next output byte: position ring start +
                // out - d, masked to the ring, split into a low byte and a high nibble beside len
                // - 3.
                const size_t d = 1 + rng() % 20, len = 3 + rng() % 16;
                const size_t pos = (kLzssRingStart + out - d) & (kLzssRingSize - 1);
                stream.push_back(static_cast<char>(pos & 0xFF));
                stream.push_back(static_cast<char>(((pos >> 4) & 0xF0) | (len - 3)));
                out += len;
            }
        }
        // Every group gives at least 8 output bytes for at most 17 stream bytes, so 2000 stream
        // bytes give over 900 output bytes and out minus up to 199 cannot underflow.
        const size_t dstLen = round % 2 ? out : out - rng() % 200;
        Decoded fast = Decode(stream, dstLen);
        Decoded model = RingDecode(stream, dstLen);
        ASSERT_EQ(fast.ok, model.ok) << "round " << round;
        ASSERT_EQ(fast.bytes, model.bytes) << "round " << round;
    }
}

TEST(LzssTest, EncodeThenDecodeGivesTheInput) {
    std::mt19937 rng(11);
    std::string random(70000, '\0');
    for (char& c : random) c = static_cast<char>(rng());
    std::string repetitive;
    while (repetitive.size() < 50000)
        repetitive += "the same words again, " + std::to_string(rng() % 4);
    std::string runs = std::string(10000, 'z') + std::string(1, 'q') + std::string(5000, '\0');
    std::string smallAlphabet(40000, '\0');
    for (char& c : smallAlphabet) c = "ab"[rng() % 2];

    for (const std::string* data : {&random, &repetitive, &runs, &smallAlphabet}) {
        std::string stream = LzssEncode(*data);
        Decoded d = Decode(stream, data->size());
        EXPECT_TRUE(d.ok);
        EXPECT_TRUE(d.bytes == *data);
    }
    // Repeated text must shrink to under a quarter of its size.
    EXPECT_LT(LzssEncode(repetitive).size(), repetitive.size() / 4);
    // Inputs of 0 to 19 bytes cover the empty stream and lengths around the 3-byte shortest and
    // 18-byte longest reference.
    for (size_t n = 0; n < 20; ++n) {
        std::string tail = repetitive.substr(0, n);
        EXPECT_EQ(Decode(LzssEncode(tail), n).bytes, tail);
        EXPECT_EQ(Decode(LzssEncodeLiterals(tail), n).bytes, tail);
    }
}
