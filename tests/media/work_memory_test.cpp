/*
 * Tests the sound work memory pool. Each CDirectSound::AllocWorkMemory charges the pool the
 * requested size plus 64 KiB, rounded down to a 64 KiB multiple, and FreeWorkMemory gives back
 * only the size. A request that does not fit either fails or drains the pool and raises one
 * message box. The fixture reserves the pool afresh for each test and routes message boxes into a
 * list, so tests can count them.
 */
#include <gtest/gtest.h>

#include <vector>

#include "core/string.h"
#include "media/direct_sound.h"
#include "media/wave_sound_thread.h"

namespace {

constexpr uint32_t kMiB = 1048576;

// A function-local static lets RecordBox, a plain function without captures, reach the list.
std::vector<std::string>& Boxes() {
    static std::vector<std::string> boxes;
    return boxes;
}

int RecordBox(uint32_t, const CStringUTF8& text) {
    Boxes().push_back(text.Str());
    return 1;
}

class WorkMemoryTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Cleared before the route is set, so each test sees only its own boxes.
        Boxes().clear();
        SetMessageBoxRoute(RecordBox);
        ASSERT_TRUE(SOUND_WORK_MEMORY::Reserve());
    }
    void TearDown() override {
        ReleaseDirectSound();
        SetMessageBoxRoute(nullptr);
    }
};

// The charge is floor((size + 65536) / 65536) × 65536. For example, 176,400 + 65,536 = 241,936
// rounds down to 3 × 65,536 = 196,608, and a size of 0 still costs one 64 KiB unit.
TEST_F(WorkMemoryTest, ChargeIsTheSizePlus64KiBRoundedDownAndAReleaseGivesBackTheSize) {
    const uint32_t total = SOUND_WORK_MEMORY::kSize;
    struct Case {
        uint32_t size, charge;
    };
    for (Case c : {Case{kMiB, 1114112}, Case{176400, 196608}, Case{65535, 65536}, Case{0, 65536}}) {
        uint32_t before = SOUND_WORK_MEMORY::Remaining();
        void* block = CDirectSound::AllocWorkMemory(c.size);
        ASSERT_NE(block, nullptr) << c.size;
        EXPECT_EQ(before - SOUND_WORK_MEMORY::Remaining(), c.charge) << c.size;
        CDirectSound::FreeWorkMemory(block, c.size);
        EXPECT_EQ(before - SOUND_WORK_MEMORY::Remaining(), c.charge - c.size) << c.size;
    }
    // A create and destroy cycle of a staging block keeps 64 KiB.
    uint32_t before = SOUND_WORK_MEMORY::Remaining();
    CDirectSound::FreeWorkMemory(CDirectSound::AllocWorkMemory(kMiB), kMiB);
    EXPECT_EQ(before - SOUND_WORK_MEMORY::Remaining(), 65536u);
    EXPECT_LT(SOUND_WORK_MEMORY::Remaining(), total);
    EXPECT_TRUE(Boxes().empty());
}

// Fifteen 1 MiB blocks charge 15 × 1,114,112 = 16,711,680. A request of 418,337 exceeds even the
// bytes left and fails with no box. A request of 400,000 charges floor(465,536 / 65,536) × 65,536
// = 458,752, which is more than is left, so it is granted, empties the pool and raises one box; a
// further request fails without another.
TEST_F(WorkMemoryTest, TooLargeFailsAndAChargeThatDoesNotFitTakesTheRest) {
    const uint32_t total = SOUND_WORK_MEMORY::kSize;
    EXPECT_EQ(CDirectSound::AllocWorkMemory(total + 1), nullptr);
    EXPECT_EQ(SOUND_WORK_MEMORY::Remaining(), total);

    // After 15 blocks of 1 MiB, 418,336 bytes are left: 400,000 fit, but
    // their charge of 458,752 does not.
    std::vector<void*> blocks;
    for (int i = 0; i < 15; ++i) blocks.push_back(CDirectSound::AllocWorkMemory(kMiB));
    EXPECT_EQ(SOUND_WORK_MEMORY::Remaining(), 418336u);
    EXPECT_EQ(CDirectSound::AllocWorkMemory(418337), nullptr);
    EXPECT_TRUE(Boxes().empty());
    void* last = CDirectSound::AllocWorkMemory(400000);
    EXPECT_NE(last, nullptr);
    EXPECT_EQ(SOUND_WORK_MEMORY::Remaining(), 0u);
    EXPECT_EQ(Boxes(), std::vector<std::string>{"Sound Buffer Memory out"});
    EXPECT_EQ(CDirectSound::AllocWorkMemory(1), nullptr);
    EXPECT_EQ(Boxes().size(), 1u);
}

TEST_F(WorkMemoryTest, ACommitNeverOverlapsABlockStillInUse) {
    auto* a = static_cast<uint8_t*>(CDirectSound::AllocWorkMemory(kMiB));
    auto* b = static_cast<uint8_t*>(CDirectSound::AllocWorkMemory(kMiB));
    CDirectSound::FreeWorkMemory(a, kMiB);
    // The bottom of what is left now lies inside b: the new block goes
    // elsewhere.
    for (int i = 0; i < 3; ++i) {
        // Three commits in a row, each checked against b's range.
        auto* c = static_cast<uint8_t*>(CDirectSound::AllocWorkMemory(kMiB));
        ASSERT_NE(c, nullptr);
        EXPECT_TRUE(c + kMiB <= b || c >= b + kMiB) << i;
    }
}

TEST_F(WorkMemoryTest, TheSoundHeapLivesWithItsChannels) {
    // Compared as a difference because the creation count carries over from earlier tests.
    uint32_t made = CDirectSound::HeapsCreated();
    EXPECT_FALSE(CDirectSound::HeapExists());
    auto* first = new CWaveSoundThread();
    auto* second = new CWaveSoundThread();
    EXPECT_TRUE(CDirectSound::HeapExists());
    EXPECT_EQ(CDirectSound::HeapBlocks(), 2u);
    EXPECT_EQ(CDirectSound::HeapsCreated(), made + 1);
    delete first;
    EXPECT_TRUE(CDirectSound::HeapExists());
    delete second;
    EXPECT_FALSE(CDirectSound::HeapExists());
    // A channel made after the heap was torn down creates a new heap.
    delete new CWaveSoundThread();
    EXPECT_EQ(CDirectSound::HeapsCreated(), made + 2);
}

}  // namespace
