#include "platform/zeroed_array.h"

#include <gtest/gtest.h>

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
