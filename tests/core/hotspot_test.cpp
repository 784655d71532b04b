/*
 * Checks hot-spot lookup and cursor warping. FindHotSpotAt returns the first record whose
 * rectangle holds a point. The warp calls move the cursor through the move hook set with
 * plat::SetCursorHooks, which the test captures so each move can be compared in order. The
 * viewport registered with SetHotSpotViewport is read at each warp, so changing its fields between
 * calls changes where later warps land.
 */
#include <gtest/gtest.h>

#include "core/hotspot.h"
#include "platform/cursor.h"

TEST(HotSpotTest, EdgesAndOverlaps) {
    // Rectangles read left, top, right, bottom; the two overlap where x is 25 to 29.
    HotSpotList list = {{1, {10, 20, 30, 40}}, {2, {25, 20, 50, 40}}};
    struct Case {
        int x, y;
        int id;  // 0: no hit
    } cases[] = {
        {10, 20, 1},               // left/top edge is inside
        {29, 39, 1}, {30, 20, 2},  // right edge of 1 falls to 2
        {9, 25, 0},  {20, 40, 0},  // bottom edge is outside
        {27, 30, 1},               // overlap resolves to the earlier record
        {49, 39, 2}, {50, 39, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
        const HOTSPOT* h = FindHotSpotAt(list, c.x, c.y);
        if (c.id == 0) {
            EXPECT_EQ(h, nullptr);
        } else {
            ASSERT_NE(h, nullptr);
            EXPECT_EQ(h->id, static_cast<uint32_t>(c.id));
        }
    }
    EXPECT_EQ(FindHotSpotAt({}, 0, 0), nullptr);
}

// Returns whatever the test last stored, so the viewport can change between warps without
// registering it again.
struct FixedViewport : IHotSpotViewport {
    HotSpotViewport CurrentViewport() override { return viewport; }
    HotSpotViewport viewport;
};

TEST(HotSpotTest, WarpPutsTheCursorOnTheCentre) {
    FixedViewport viewport;
    std::vector<std::pair<int, int>> moves;
    plat::SetCursorHooks({[&](int x, int y) { moves.emplace_back(x, y); }, nullptr});
    // Both records share an id, and the first one wins: with no viewport set, the first move is
    // its integer centre, (100+301)/2 = 200 and (200+251)/2 = 225.
    HotSpotList list = {{0x0102, {100, 200, 301, 251}}, {0x0102, {0, 0, 10, 10}}};

    WarpCursorToHotSpot(list, 0x0102);
    viewport.viewport = HotSpotViewport{2.0f, 2.0f, 0, 0};
    SetHotSpotViewport(&viewport);
    WarpCursorToHotSpotByParts(list, 1, 2);
    viewport.viewport = HotSpotViewport{1.0f, 1.0f, 40, -8};
    WarpCursorToHotSpot(list, 0x0102);
    // Calls that find no record move nothing, so only four moves are expected.
    WarpCursorToHotSpot(list, 0x0103);  // no such id
    WarpCursorToHotSpot({}, 0x0102);    // empty list
    // Negative centres round toward zero.
    SetHotSpotViewport(nullptr);
    WarpCursorToHotSpot({{7, {-101, -101, 0, 0}}}, 7);

    std::vector<std::pair<int, int>> expected = {{200, 225}, {100, 113}, {240, 217}, {-49, -49}};
    EXPECT_EQ(moves, expected);
    int x = 0, y = 0;
    plat::GetCursorPos(&x, &y);
    EXPECT_EQ(x, -49);
    EXPECT_EQ(y, -49);
    plat::SetCursorHooks({});
}
