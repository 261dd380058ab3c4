/*
 * Tests the NodeGroup helpers: copying a selection into a group placed relative to its top-left
 * cell, writing and reading group bytes, and quarter-turn rotation. RoadCells stamps a group's
 * nodes onto a scratch grid the size of the group's box and keeps only the road mask. The rotation
 * test uses that mask to compare cells before and after a turn. Groups are compared through
 * GroupToBytes, both after a byte round trip and after four turns.
 */
#include "model/CircuitFile.h"
#include "model/Doc.h"
#include "model/NodeGroup.h"
#include "support/ModelFixtures.h"

#include <gtest/gtest.h>

namespace {

// The cells are row-major, at y * width + x. Stamp skips any part of a node outside the box.
std::vector<bool> RoadCells(const NodeGroup& g) {
    std::vector<GridCell> cells(static_cast<std::size_t>(g.width * g.height));
    for (const CNode& n : g.nodes)
        n.Stamp(cells.data(), g.width, g.height);
    std::vector<bool> road;
    for (const GridCell& c : cells)
        road.push_back((c.flags & CellRoad) != 0);
    return road;
}

TEST(NodeGroup, CopyTakesTheSelectionRelativeToItsTopLeftCell) {
    CDoc doc;
    CNode special = MakeNode(TJunction, 4, 6, 1);
    special.m_props.greenDuration = 42;
    LoadNodes(doc, {MakeNode(RoadEnd, 1, 1), special, MakeNode(StraightRoad, 9, 3, Down, 2)});
    EXPECT_TRUE(CopySelection(doc).nodes.empty());
    doc.SelectNode(doc.m_nodes[1].get(), false);
    doc.SelectNode(doc.m_nodes[2].get(), false);

    // Nodes keep the order they had in m_nodes. The T junction moves by (-4, -3) to (0, 3), and
    // the road to (5, 0). Properties such as greenDuration come along.
    const NodeGroup g = CopySelection(doc);
    // T junction of orientation 1 anchored at (4, 6) covers columns 4-5, rows 6-8 exactly;
    // the road covers (9, 3) to (9, 5): the box runs from (4, 3) to (9, 8).
    EXPECT_EQ(g.width, 6);
    EXPECT_EQ(g.height, 6);
    ASSERT_EQ(g.nodes.size(), 2u);
    EXPECT_EQ((Point{g.nodes[0].m_x, g.nodes[0].m_y}), (Point{0, 3}));
    EXPECT_EQ(g.nodes[0].m_props.greenDuration, 42);
    EXPECT_EQ((Point{g.nodes[1].m_x, g.nodes[1].m_y}), (Point{5, 0}));

    NodeGroup back;
    std::string error;
    ASSERT_TRUE(GroupFromBytes(GroupToBytes(g), back, error)) << error;
    // The group read back must encode to exactly the same bytes.
    EXPECT_EQ(GroupToBytes(back), GroupToBytes(g));
}

TEST(NodeGroup, DamagedOrImpossibleBytesAreRefused) {
    NodeGroup g;
    g.width = 3;
    g.height = 3;
    g.nodes = {MakeNode(Crossroad, 0, 0)};
    const std::vector<std::uint8_t> good = GroupToBytes(g);

    struct Case {
        const char* name;
        std::vector<std::uint8_t> bytes;
    };
    // Drops the last 5 bytes of a valid group.
    std::vector<std::uint8_t> cut(good.begin(), good.end() - 5);
    NodeGroup outside = g;
    // A Crossroad covers 3 × 3 cells, so at x = 1 it spans columns 1–3, one past the width of 3.
    outside.nodes[0].m_x = 1; // sticks out of its 3 x 3 box
    NodeGroup empty = g;
    empty.nodes.clear();
    const Case cases[] = {
        {"no bytes", {}},
        {"cut short", cut},
        {"a node outside the box", GroupToBytes(outside)},
        {"no node", GroupToBytes(empty)},
    };
    for (const Case& c : cases) {
        NodeGroup read;
        std::string error;
        // Every damaged input must both fail and give a reason.
        EXPECT_FALSE(GroupFromBytes(c.bytes, read, error)) << c.name;
        EXPECT_FALSE(error.empty()) << c.name;
    }
}

// A quarter turn turns the road cells with the box; four of them give the group back.
TEST(NodeGroup, RotationTurnsTheCellsWithTheBox) {
    NodeGroup g;
    g.width = 6;
    g.height = 4;
    // The T junction at x = -1 with o=0 covers columns 0–1 exactly, so it still lies inside the 6
    // × 4 box.
    g.nodes = {MakeNode(TJunction, -1, 0, 0), MakeNode(StraightRoad, 3, 1, Right, 2),
               MakeNode(Turn, 0, 3, 1), MakeNode(RoadEnd, 5, 3, Up)};
    ASSERT_EQ(RoadCells(g).size(), 24u);
    for (int step : {1, 3}) {
        SCOPED_TRACE(step);
        const NodeGroup t = RotateGroup(g, step);
        // A quarter turn swaps width and height.
        ASSERT_EQ((Size{t.width, t.height}), (Size{4, 6}));
        const std::vector<bool> before = RoadCells(g);
        const std::vector<bool> after = RoadCells(t);
        for (int y = 0; y < g.height; ++y)
            for (int x = 0; x < g.width; ++x) {
                // Step 1 sends (x, y) to (height - 1 - y, x), so the top-left cell (0, 0) goes to
                // (3, 0), the top-right. Step 3 sends it to (y, width - 1 - x), so (0, 0) goes to
                // (0, 5), the bottom-left.
                const Point to = step == 1 ? Point{g.height - 1 - y, x} : Point{y, g.width - 1 - x};
                EXPECT_EQ(before[static_cast<std::size_t>(y * g.width + x)],
                          after[static_cast<std::size_t>(to.y * t.width + to.x)])
                    << x << "," << y;
            }
        NodeGroup round = g;
        // Four turns in the same direction must give back identical bytes, node positions and
        // orientations included.
        for (int i = 0; i < 4; ++i)
            round = RotateGroup(round, step);
        EXPECT_EQ(GroupToBytes(round), GroupToBytes(g));
    }
}

} // namespace
