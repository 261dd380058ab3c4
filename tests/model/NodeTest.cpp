/*
 * Tests CNode on its own: footprints and extents of each node kind, stamping into a grid of
 * GridCells, orienting towards a vector, dragging straight roads, rotating with a fit test,
 * CopyFrom and default construction. StampTest supplies an 8 × 8 grid indexed by At at y * W + x.
 * Some tests stamp several nodes onto one grid at separate places, so that each cell's expectation
 * belongs to one node.
 */
#include "model/Node.h"
#include "support/ModelFixtures.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// The full and exact Rects exclude their right and bottom edges: a Crossroad at (10, 20) gives
// {10, 20, 13, 23}, 3 × 3 cells. A T junction's exact footprint drops one column or row of the
// full box, which one depending on orientation.
struct FootprintCase {
    NodeType type;
    int orientation;
    int length;
    Rect full;
    Rect exact;
};

TEST(CNode_Footprint, MatchesTheShapeOfEveryKind) {
    // Anchor (10, 20) for every case.
    const std::vector<FootprintCase> cases = {
        {RoadEnd, 2, 0, {10, 20, 11, 21}, {10, 20, 11, 21}},
        {Turn, 3, 0, {10, 20, 11, 21}, {10, 20, 11, 21}},
        {TJunction, 0, 0, {10, 20, 13, 23}, {11, 20, 13, 23}},
        {TJunction, 1, 0, {10, 20, 13, 23}, {10, 21, 13, 23}},
        {TJunction, 2, 0, {10, 20, 13, 23}, {10, 20, 12, 23}},
        {TJunction, 3, 0, {10, 20, 13, 23}, {10, 20, 13, 22}},
        {Crossroad, 1, 0, {10, 20, 13, 23}, {10, 20, 13, 23}},
        {StraightRoad, Up, 2, {10, 18, 11, 21}, {10, 18, 11, 21}},
        {StraightRoad, Right, 4, {10, 20, 15, 21}, {10, 20, 15, 21}},
        {StraightRoad, Down, 0, {10, 20, 11, 21}, {10, 20, 11, 21}},
        {StraightRoad, Left, 3, {7, 20, 11, 21}, {7, 20, 11, 21}},
    };
    for (const auto& c : cases) {
        const CNode n = MakeNode(c.type, 10, 20, c.orientation, c.length);
        SCOPED_TRACE(testing::Message() << "type " << c.type << " o " << c.orientation);
        EXPECT_EQ(n.GetFootprint(false), c.full);
        EXPECT_EQ(n.GetFootprint(true), c.exact);
    }
}

// The extents shown are the footprint size minus one. A T junction with o=1 is exactly 3 columns
// by 2 rows, so its extent is {2, 1}.
TEST(CNode_Footprint, ExtentOfSingleCellKindsIsZero) {
    EXPECT_EQ(MakeNode(RoadEnd, 0, 0).GetExtent(true), (Size{0, 0}));
    EXPECT_EQ(MakeNode(Turn, 0, 0, 2).GetExtent(true), (Size{0, 0}));
    EXPECT_EQ(MakeNode(TJunction, 0, 0, 1).GetExtent(true), (Size{2, 1}));
    EXPECT_EQ(MakeNode(NoNode, 0, 0).GetExtent(false), (Size{2, 2}));
}

class StampTest : public testing::Test {
protected:
    static constexpr int W = 8;
    static constexpr int H = 8;
    std::vector<GridCell> grid = std::vector<GridCell>(W * H);
    const GridCell& At(int x, int y) const { return grid[static_cast<std::size_t>(y * W + x)]; }
};

// The whole top row stays uncovered. The two bottom corners belong to the node but carry no flags.
TEST_F(StampTest, TJunctionOrientation1CoversTheTwoBottomRows) {
    CNode n = MakeNode(TJunction, 0, 0, 1);
    n.Stamp(grid.data(), W, H);
    for (int x = 0; x < 3; ++x)
        EXPECT_EQ(At(x, 0).node, nullptr);
    for (int y = 1; y < 3; ++y)
        for (int x = 0; x < 3; ++x)
            EXPECT_EQ(At(x, y).node, &n);
    EXPECT_EQ(At(0, 2).flags, 0);
    EXPECT_EQ(At(2, 2).flags, 0);
    EXPECT_EQ(At(1, 1).flags, 1537 | CellRoad);
    EXPECT_EQ(At(0, 1).flags, 133 | CellRoad);
    EXPECT_EQ(At(1, 2).flags, 74 | CellRoad);
}

TEST_F(StampTest, CrossroadCornersAreCoveredWithoutRoad) {
    CNode n = MakeNode(Crossroad, 2, 2, 3);
    n.Stamp(grid.data(), W, H);
    // Listed row by row: entry i is cell (2 + i % 3, 2 + i / 3). The zeros are the four corners,
    // which belong to the node but carry no flags.
    const int expected[9] = {0, 26, 0, 133, 3840, 37, 0, 74, 0};
    for (int i = 0; i < 9; ++i) {
        const GridCell& c = At(2 + i % 3, 2 + i / 3);
        EXPECT_EQ(c.node, &n);
        EXPECT_EQ(c.flags, expected[i] == 0 ? 0 : (expected[i] | CellRoad)) << "cell " << i;
    }
}

TEST_F(StampTest, SingleCellPatternsPerOrientation) {
    const int roadEnd[4] = {30, 45, 75, 135};
    const int turn[4] = {316, 617, 1219, 2198};
    for (int o = 0; o < 4; ++o) {
        // Each orientation goes in its own column o, with road ends on row 0 and turns on row 1,
        // so no stamp overwrites another.
        CNode a = MakeNode(RoadEnd, o, 0, o);
        CNode b = MakeNode(Turn, o, 1, o);
        a.Stamp(grid.data(), W, H);
        b.Stamp(grid.data(), W, H);
        EXPECT_EQ(At(o, 0).flags, roadEnd[o] | CellRoad);
        EXPECT_EQ(At(o, 1).flags, turn[o] | CellRoad);
    }
}

TEST_F(StampTest, StraightRoadsAndClipping) {
    CNode up = MakeNode(StraightRoad, 4, 4, Up, 2);
    up.Stamp(grid.data(), W, H);
    // An Up road of length 2 anchored at (4, 4) fills rows 2–4. The cells just above and below it
    // are left untouched.
    for (int y = 2; y <= 4; ++y)
        EXPECT_EQ(At(4, y).flags, 10 | CellRoad);
    EXPECT_EQ(At(4, 5).node, nullptr);
    EXPECT_EQ(At(4, 1).node, nullptr);

    CNode single = MakeNode(StraightRoad, 0, 7, Right, 0);
    single.Stamp(grid.data(), W, H);
    EXPECT_EQ(At(0, 7).flags, 5 | CellRoad);

    // Partly outside: only the cells inside are stamped, the rest is skipped silently.
    CNode outside = MakeNode(StraightRoad, 6, 0, Right, 1000000);
    outside.Stamp(grid.data(), W, H);
    EXPECT_EQ(At(6, 0).node, &outside);
    EXPECT_EQ(At(7, 0).node, &outside);
    CNode cross = MakeNode(Crossroad, -1, -1);
    // Anchored at (-1, -1), the crossroad's centre falls on (0, 0), and (1, 1) is its bottom-right
    // corner, which is covered without flags.
    cross.Stamp(grid.data(), W, H);
    EXPECT_EQ(At(0, 0).flags, 3840 | CellRoad);
    EXPECT_EQ(At(1, 1).flags, 0);
}

TEST_F(StampTest, LaterNodeOwnsSharedCellsAndNoNodeIsNeverStamped) {
    CNode first = MakeNode(RoadEnd, 1, 1, 0);
    CNode second = MakeNode(Turn, 1, 1, 0);
    CNode none = MakeNode(NoNode, 1, 1);
    first.Stamp(grid.data(), W, H);
    second.Stamp(grid.data(), W, H);
    none.Stamp(grid.data(), W, H);
    // The later stamp takes the shared cell, and a NoNode stamp leaves it alone.
    EXPECT_EQ(At(1, 1).node, &second);
}

struct OrientCase {
    NodeType type;
    int dx, dy;
    int expected;
};

TEST(CNode_OrientTowards, QuadrantsForTurnsDominantAxisOtherwise) {
    // On a tie, RoadEnd and StraightRoad choose the horizontal axis: (3, -3) gives Right and (-4,
    // 4) gives Left. Turns choose by quadrant, and the sign cases (5, -1), (5, 0), (-1, 0) and
    // (-1, -1) give 0, 1, 2 and 3.
    const std::vector<OrientCase> cases = {
        {RoadEnd, 0, 0, Right}, {Turn, 0, 0, 1},     {RoadEnd, 3, -3, Right},
        {RoadEnd, 2, -3, Up},   {RoadEnd, -3, 3, Left}, {RoadEnd, 1, 5, Down},
        {RoadEnd, 10, -3, Right}, {RoadEnd, 2, -9, Up}, {Turn, 5, -1, 0},
        {Turn, 5, 0, 1},        {Turn, -1, 0, 2},    {Turn, -1, -1, 3},
        {StraightRoad, -4, 4, Left},
    };
    for (const auto& c : cases) {
        CNode n = MakeNode(c.type, 0, 0);
        // The node starts at orientation 2, so a zero vector shows which orientation is chosen by
        // default.
        n.m_orientation = 2;
        n.OrientTowards(c.dx, c.dy);
        EXPECT_EQ(n.m_orientation, c.expected) << c.type << " (" << c.dx << "," << c.dy << ")";
    }
}

TEST(CNode_DragTo, LengthIsTheLargerDistanceAndNotSnapped) {
    CNode n = MakeNode(StraightRoad, 5, 5);
    // From (5, 5) to (8, 6): dx 3, dy 1. The larger distance sets Right and length 3, so columns
    // 5–8.
    n.DragTo(8, 6, 0, 0);
    EXPECT_EQ(n.m_orientation, Right);
    EXPECT_EQ(n.m_length, 3);
    EXPECT_EQ(n.GetFootprint(true), (Rect{5, 5, 9, 6}));

    n.DragTo(5, 5, 1, -7); // no drag: the default vector decides
    EXPECT_EQ(n.m_length, 0);
    EXPECT_EQ(n.m_orientation, Up);

    // From (5, 5) to (3, 9): dx -2, dy 4. The vertical distance is larger, so Down with length 4.
    n.DragTo(3, 9, 0, 0);
    EXPECT_EQ(n.m_orientation, Down);
    EXPECT_EQ(n.m_length, 4);
}

TEST(CNode_Rotate, FullTurnRestoresAndBlockedNodeEndsWhereItStarted) {
    for (int step : {1, 3}) {
        CNode n = MakeNode(StraightRoad, 4, 4, Right, 3);
        for (int i = 0; i < 4; ++i)
            n.Rotate(step);
        EXPECT_EQ(n.m_orientation, Right);
        EXPECT_EQ(n.GetFootprint(true), (Rect{4, 4, 8, 5}));
    }
    CNode blocked = MakeNode(TJunction, 0, 0, 2);
    int tests = 0;
    // The fit test is tried once for each of the four orientations. When all fail, the node is
    // back at 2.
    blocked.Rotate(1, [&](const CNode&) {
        ++tests;
        return false;
    });
    EXPECT_EQ(tests, 4);
    EXPECT_EQ(blocked.m_orientation, 2);

    CNode fits = MakeNode(TJunction, 0, 0, 0);
    // With step 3 the orientations tried are 3, 2, then 1, where the test accepts.
    fits.Rotate(3, [](const CNode& node) { return node.m_orientation == 1; });
    EXPECT_EQ(fits.m_orientation, 1); // 0 -> 3 -> 2 -> 1
}

// Type, position, orientation, length and properties are copied, while the state is reset to
// Unselected. Neither the source's PreviewPlaceable nor the target's earlier Selected survives.
TEST(CNode_CopyFrom, CopiesAllButTheState) {
    CNode a = MakeNode(StraightRoad, 1, 2, 3, 4);
    a.m_props.speedLimit = 42;
    a.m_state = PreviewPlaceable;
    CNode b;
    b.m_state = Selected;
    b.CopyFrom(a);
    EXPECT_EQ(b.m_type, StraightRoad);
    EXPECT_EQ(b.m_x, 1);
    EXPECT_EQ(b.m_y, 2);
    EXPECT_EQ(b.m_orientation, 3);
    EXPECT_EQ(b.m_length, 4);
    EXPECT_EQ(b.m_props.speedLimit, 42);
    EXPECT_EQ(b.m_state, Unselected);
}

TEST(CNode_Construction, TakesTheBuiltInDefaults) {
    const CNode n;
    EXPECT_EQ(n.m_type, NoNode);
    // A default node is anchored at (-1, -1), outside any grid.
    EXPECT_EQ(n.m_x, -1);
    EXPECT_EQ(n.m_y, -1);
    EXPECT_EQ(n.m_props, BuiltInDefaultProps);
    EXPECT_EQ(BuiltInDefaultProps.ToArray(),
              (std::array<std::int32_t, 10>{3, 10, 10, 10, 0, 10, 10, 10, 10, 1}));
}

} // namespace
