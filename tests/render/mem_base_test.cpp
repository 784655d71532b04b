// The private heap of CMemBase objects.
#include <gtest/gtest.h>

#include "render/mem_base.h"

namespace {

struct Block : CMemBase {
    int payload[16] = {};
};

TEST(MemBase, HeapLivesExactlyAsLongAsItsBlocks) {
    ASSERT_EQ(CMemBase::LiveBlocks(), 0u);
    uint32_t heaps = CMemBase::HeapsCreated();
    Block* a = new Block;
    Block* b = new Block;
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_TRUE(CMemBase::HeapExists());
    EXPECT_EQ(CMemBase::LiveBlocks(), 2u);
    EXPECT_EQ(CMemBase::HeapsCreated(), heaps + 1);
    delete a;
    EXPECT_TRUE(CMemBase::HeapExists());
    delete b;
    // The last free destroys the heap; the next allocation makes a new one.
    EXPECT_FALSE(CMemBase::HeapExists());
    Block* c = new Block;
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(CMemBase::HeapsCreated(), heaps + 2);
    delete c;
    EXPECT_EQ(CMemBase::LiveBlocks(), 0u);
}

}  // namespace
