#include "platform/zeroed_array.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <utility>

using plat::ZeroedArray;

// Small arrays come from the heap, large ones are mapped: both start as
// zeros, keep what is written, and move without freeing twice.
TEST(ZeroedArray, StartsAsZerosAndMovesItsMemory) {
    for (size_t count : {size_t{1}, size_t{1000}, size_t{1} << 20}) {
        ZeroedArray<float> a(count);
        ASSERT_EQ(a.size(), count);
        EXPECT_EQ(a[0], 0.0f);
        EXPECT_EQ(a[count / 2], 0.0f);
        EXPECT_EQ(a[count - 1], 0.0f);
        a[count - 1] = 2.5f;
        ZeroedArray<float> b(std::move(a));
        EXPECT_TRUE(a.empty());
        EXPECT_EQ(b[count - 1], 2.5f);
        ZeroedArray<float> c(3);
        c = std::move(b);
        EXPECT_EQ(c.size(), count);
        EXPECT_EQ(c[count - 1], 2.5f);
    }
    ZeroedArray<int16_t> none(0);
    EXPECT_TRUE(none.empty());
}

// A stretch of a mapped block and of a small heap block is cleared and its
// whole pages handed back; the bytes around it, on the pages it shares with
// them, keep their values, and the pages given back can be written again.
TEST(ZeroedArray, ZeroAndReleaseClearsItsStretchAndNothingAround) {
    struct Case {
        size_t block, from, bytes;
    };
    const Case cases[] = {
        {size_t{2} << 20, 0, size_t{2} << 20},          // a whole large store
        {size_t{2} << 20, 100, (size_t{1} << 20) + 5},  // unaligned ends, whole pages inside
        {size_t{1} << 20, 4096, 4096},                  // exactly one page
        {size_t{1} << 20, 4000, 200},                   // within two pages, none whole
        {1000, 10, 500},                                // a heap block
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.block << " " << c.from << " " << c.bytes);
        ZeroedArray<uint8_t> a(c.block);
        for (size_t i = 0; i < c.block; ++i) a[i] = static_cast<uint8_t>(i % 251 + 1);
        plat::ZeroAndRelease(a.data() + c.from, c.bytes);
        size_t wrong = 0;
        for (size_t i = 0; i < c.block; ++i) {
            const bool inside = i >= c.from && i < c.from + c.bytes;
            const uint8_t want = inside ? 0 : static_cast<uint8_t>(i % 251 + 1);
            if (a[i] != want) ++wrong;
        }
        EXPECT_EQ(wrong, 0u);
        a[c.from] = 7;
        a[c.from + c.bytes - 1] = 9;
        EXPECT_EQ(a[c.from], 7);
        EXPECT_EQ(a[c.from + c.bytes - 1], 9);
    }
}
