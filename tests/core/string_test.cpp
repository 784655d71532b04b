#include <gtest/gtest.h>

#include "core/string.h"

TEST(StringTest, Placeholder) { EXPECT_EQ(CStringUTF8("abc").GetLength(), 3); }
