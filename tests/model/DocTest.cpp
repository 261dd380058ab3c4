/*
 * Tests CDoc's model behaviour: new-document defaults, listing of connection errors, placement,
 * adding, selecting, deleting, moving, rotating, resizing the grid and clearing. The DocTest
 * fixture registers a RecordingView in SetUp, so each test can compare the hints and deletion
 * notices the document sends to its views. Add is a shorthand for AddNode with MakeNode. Most
 * checks read the document's public fields directly (m_nodes, m_grid, m_errors, m_width). A second
 * unnamed namespace holds a large-selection move test that uses its own document instead of the
 * fixture.
 */
#include "model/Doc.h"
#include "support/ModelFixtures.h"

#include <gtest/gtest.h>

namespace {

class DocTest : public testing::Test {
protected:
    // The view is registered before any node is added, so every hint of a test is recorded.
    void SetUp() override { doc.AddView(&view); }

    // Returns whatever AddNode returns, so a refused node gives nullptr.
    const CNode* Add(NodeType type, int x, int y, int orientation = 0, int length = 0) {
        return doc.AddNode(MakeNode(type, x, y, orientation, length));
    }

    // Members are destroyed in reverse order of declaration, so declaring view before doc is what
    // makes the view outlive the document.
    RecordingView view; // outlives the document, which still talks to it while dying
    CDoc doc;
};

TEST_F(DocTest, NewDocumentIsAnEmpty20By20Grid) {
    doc.OnNewDocument();
    EXPECT_EQ(doc.m_width, 20);
    EXPECT_EQ(doc.m_height, 20);
    // One GridCell per cell: 20 × 20 = 400.
    EXPECT_EQ(doc.m_grid.size(), 400u);
    EXPECT_TRUE(doc.m_nodes.empty());
    EXPECT_TRUE(doc.m_errors.empty());
    EXPECT_FALSE(doc.IsModified());
    EXPECT_FALSE(doc.HasSelection());
}

// Each error is a Rect with zero width or height, that is, one side of a cell. A RoadEnd at (5, 5)
// facing Right gives {6, 5, 6, 6}, the right edge of cell (5, 5).
struct ErrorCase {
    const char* name;
    std::vector<CNode> nodes;
    std::vector<Rect> errors;
};

TEST_F(DocTest, ConnectionErrorsAreTheUnansweredOpenSides) {
    // In the ordering cases the column is that of the node's cell, not of the edge. The RoadEnd at
    // (3, 2) facing Right has its edge at x = 4, yet it sorts with column 3, before column 7. On
    // one cell, the Turn's Up side comes before its Right side.
    const std::vector<ErrorCase> cases = {
        {"lone road end", {MakeNode(RoadEnd, 5, 5, Right)}, {{6, 5, 6, 6}}},
        {"road end open to the border", {MakeNode(RoadEnd, 19, 3, Right)}, {{20, 3, 20, 4}}},
        {"facing road ends", {MakeNode(RoadEnd, 2, 2, Right), MakeNode(RoadEnd, 3, 2, Left)}, {}},
        {"road end facing a wall",
         {MakeNode(RoadEnd, 2, 2, Right), MakeNode(RoadEnd, 3, 2, Down)},
         {{3, 2, 3, 3}, {3, 3, 4, 3}}},
        {"straight road ending on a crossroad corner",
         {MakeNode(Crossroad, 5, 5), MakeNode(RoadEnd, 6, 4, Down), MakeNode(RoadEnd, 8, 6, Left),
          MakeNode(RoadEnd, 6, 8, Up), MakeNode(RoadEnd, 4, 6, Right),
          MakeNode(StraightRoad, 5, 2, Down, 2)},
         {{5, 2, 6, 2}, {5, 5, 6, 5}}},
        // The grid is scanned row by row but errors are listed by column, then row, then side;
        // the regrouping must keep both inner orders.
        {"listed column by column",
         {MakeNode(RoadEnd, 7, 1, Up), MakeNode(RoadEnd, 3, 9, Left), MakeNode(RoadEnd, 3, 2, Right)},
         {{4, 2, 4, 3}, {3, 9, 3, 10}, {7, 1, 8, 1}}},
        {"column, then row, then side",
         {MakeNode(Turn, 4, 4, 0),        // open Up and Right: two sides, one cell
          MakeNode(RoadEnd, 4, 1, Down),  // same column, higher row
          MakeNode(RoadEnd, 3, 9, Left)}, // lower row, but an earlier column
         {{3, 9, 3, 10}, {4, 2, 5, 2}, {4, 4, 5, 4}, {5, 4, 5, 5}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case uses a fresh document, so errors from the fixture's nodes cannot mix in.
        CDoc d;
        LoadNodes(d, c.nodes);
        EXPECT_EQ(d.m_errors, c.errors);
    }
}

struct PlaceCase {
    const char* name;
    CNode candidate;
    bool fits;
};

// Rects exclude their right and bottom edges. The Crossroad at (5, 5) covers columns and rows 5–7,
// so a node at column 8 only touches it. A T junction with o=0 at column -1 uses columns 0–1
// exactly; with o=2 it would need column -1. A Down road of length 2 at row 18 needs rows 18–20,
// one past a 20-row grid; at row 17 it ends on row 19.
TEST_F(DocTest, PlacementComparesExactFootprintsAsRectangles) {
    Add(Crossroad, 5, 5);
    const std::vector<PlaceCase> cases = {
        {"overlapping a corner cell by one", MakeNode(RoadEnd, 5, 5), false},
        {"sharing an edge", MakeNode(RoadEnd, 8, 5), true},
        {"T junction o=0 at column -1", MakeNode(TJunction, -1, 0, 0), true},
        {"T junction o=2 at column -1", MakeNode(TJunction, -1, 0, 2), false},
        {"missing side of a T junction is free", MakeNode(TJunction, 2, 5, 0), true},
        {"leaving the grid at the bottom", MakeNode(StraightRoad, 0, 18, Down, 2), false},
        {"touching the far corner", MakeNode(StraightRoad, 0, 17, Down, 2), true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(doc.CanPlace(c.candidate, false), c.fits) << c.name;
}

// AddNode copies the template: the result is a different object, its state is reset to Unselected,
// and its properties are kept. A refusal returns nullptr and sends no hint, as the empty hint list
// below confirms.
TEST_F(DocTest, AddNodeCopiesFittingTemplatesOnly) {
    CNode preview = MakeNode(TJunction, 1, 1, 1);
    preview.m_state = PreviewPlaceable;
    preview.m_props.greenDuration = 33;
    const CNode* added = doc.AddNode(preview);
    ASSERT_NE(added, nullptr);
    EXPECT_NE(added, &preview);
    EXPECT_EQ(added->m_state, Unselected);
    EXPECT_EQ(added->m_props.greenDuration, 33);
    EXPECT_TRUE(doc.IsModified());
    EXPECT_EQ(view.hints.back(), HintRedraw);

    view.hints.clear();
    EXPECT_EQ(doc.AddNode(preview), nullptr); // same place: refused silently
    EXPECT_EQ(doc.AddNode(MakeNode(NoNode, 10, 10)), nullptr);
    EXPECT_EQ(doc.m_nodes.size(), 1u);
    EXPECT_TRUE(view.hints.empty());
}

// Changing the selection sends hints but does not mark the document modified.
TEST_F(DocTest, SelectionIsNoChangeAndNodeToolsClearIt) {
    const CNode* a = Add(RoadEnd, 1, 1);
    Add(RoadEnd, 3, 3);
    doc.SetModifiedFlag(false);
    doc.SetAllSelected(Selected);
    EXPECT_TRUE(doc.HasSelection());
    EXPECT_FALSE(doc.IsModified()); // selection is not a change

    // Hand and selection tools keep the selection; a node tool clears it.
    view.hints.clear();
    doc.OnToolChanged(false);
    EXPECT_EQ(a->m_state, Selected);
    EXPECT_EQ(view.hints, (std::vector<int>{HintToolChanged}));
    // With a selection present, a node tool first sends a redraw for the cleared selection, then
    // the tool hint.
    doc.OnToolChanged(true);
    EXPECT_EQ(a->m_state, Unselected);
    EXPECT_EQ(view.hints, (std::vector<int>{HintToolChanged, HintRedraw, HintToolChanged}));
}

// The view hears of b before it is destroyed. The cell b covered no longer points to it
// afterwards.
TEST_F(DocTest, DeleteSelectionTellsViewsBeforeDestroying) {
    const CNode* a = Add(RoadEnd, 1, 1);
    const CNode* b = Add(RoadEnd, 3, 3);
    doc.SelectNode(b, false);
    doc.DeleteSelection();
    ASSERT_EQ(doc.m_nodes.size(), 1u);
    EXPECT_EQ(doc.m_nodes.front().get(), a);
    EXPECT_EQ(view.deleting, (std::vector<const CNode*>{b}));
    EXPECT_EQ(doc.GetCell(3, 3)->node, nullptr);
}

// a is at column 1, b at 2, and the blocker at 4. The first move puts b on 3. The second would put
// b on 4 and is refused, and the third would put a on -1 and is refused. A refused move leaves
// every node and cell where it was.
TEST_F(DocTest, MovingTheSelectionIsAllOrNothing) {
    const CNode* a = Add(RoadEnd, 1, 1);
    const CNode* b = Add(RoadEnd, 2, 1);
    const CNode* blocker = Add(Turn, 4, 1);
    doc.SelectNode(a, false);
    doc.SelectNode(b, false);
    EXPECT_TRUE(doc.MoveSelection(1, 0)); // a moves onto b's old cell: selected nodes don't block
    EXPECT_EQ(a->m_x, 2);
    EXPECT_EQ(b->m_x, 3);
    EXPECT_FALSE(doc.MoveSelection(1, 0)); // b would land on the blocker
    EXPECT_EQ(a->m_x, 2);
    EXPECT_EQ(b->m_x, 3);
    EXPECT_FALSE(doc.MoveSelection(-3, 0)); // a would leave the grid
    EXPECT_EQ(doc.GetCell(3, 1)->node, b);
    EXPECT_EQ(blocker->m_x, 4);
}

TEST_F(DocTest, RotatingKeepsTurningUntilTheNodeFits) {
    const CNode* t = Add(TJunction, 0, 0, 0); // exact footprint: columns 1-2
    Add(StraightRoad, 0, 0, Down, 2);         // column 0 taken
    doc.SelectNode(t, false);
    doc.SetModifiedFlag(false);
    // o=1: rows 1-2 hit column 0; o=2: columns 0-1 hit; o=3: rows 0-1 hit; back to 0. A turn
    // that ends where it started is no change.
    EXPECT_FALSE(doc.RotateSelection(1));
    EXPECT_EQ(t->m_orientation, 0);
    EXPECT_FALSE(doc.IsModified());
}

TEST_F(DocTest, GridSizeLimitsAndResize) {
    EXPECT_EQ(doc.GetGridSizeLimits(), (Size{0, 0}));
    // A Right road of length 19 anchored at (0, 3) covers columns 0–19 on row 3. The smallest grid
    // that holds it is 20 wide and 4 high.
    Add(StraightRoad, 25 - 25, 3, Right, 19); // columns 0..19
    EXPECT_EQ(doc.GetGridSizeLimits(), (Size{20, 4}));

    view.hints.clear();
    doc.SetModifiedFlag(false);
    EXPECT_TRUE(doc.ResizeGrid(20, 20)); // unchanged size still reallocates and marks modified
    EXPECT_TRUE(doc.IsModified());
    EXPECT_EQ(view.hints, (std::vector<int>{HintGridResized, HintRedraw}));

    // 30 × 5 = 150 cells. The road's cell (19, 3) is stamped again with the same flags as before.
    EXPECT_TRUE(doc.ResizeGrid(30, 5));
    EXPECT_EQ(doc.m_grid.size(), 150u);
    EXPECT_EQ(doc.GetCell(19, 3)->flags, 5 | CellRoad);
    // Out-of-range sizes are refused, and the grid keeps its 30 × 5 cells.
    EXPECT_FALSE(doc.ResizeGrid(1001, 5));
    EXPECT_FALSE(doc.ResizeGrid(5, -1));
    EXPECT_EQ(doc.m_width, 30);
    EXPECT_EQ(doc.m_grid.size(), 150u);

    CDoc empty;
    // A 0 × 0 grid is accepted, but with no cells nothing can be placed on it.
    EXPECT_TRUE(empty.ResizeGrid(0, 0));
    EXPECT_TRUE(empty.m_grid.empty());
    EXPECT_EQ(empty.AddNode(MakeNode(RoadEnd, 0, 0)), nullptr);
}

// The node is deleted only after the grid was enlarged to 50 × 60. Clearing brings the grid back
// to 20 × 20, reports the node as deleted, then sends GridResized followed by Redraw.
TEST_F(DocTest, DeleteContentsEmptiesAndTellsViews) {
    const CNode* a = Add(RoadEnd, 1, 1);
    doc.ResizeGrid(50, 60);
    view.hints.clear();
    doc.DeleteContents();
    EXPECT_EQ(doc.m_width, 20);
    EXPECT_EQ(doc.m_height, 20);
    EXPECT_TRUE(doc.m_nodes.empty());
    EXPECT_EQ(view.deleting, (std::vector<const CNode*>{a}));
    EXPECT_EQ(view.hints, (std::vector<int>{HintGridResized, HintRedraw}));
}

// Counts LoadSelection calls and keeps the last document passed.
class CountingListener : public ISelectionListener {
public:
    void LoadSelection(CDoc* d) override {
        ++calls;
        last = d;
    }
    int calls = 0;
    CDoc* last = nullptr;
};

TEST_F(DocTest, SelectionChangesReachTheListener) {
    CountingListener listener;
    doc.SetSelectionListener(&listener);
    Add(RoadEnd, 1, 1);
    doc.SetAllSelected(Selected);
    doc.OnToolChanged(true);
    doc.DeleteSelection(); // not a selection change for the Properties window
    doc.SetSelectionListener(nullptr);
    // Two calls: one from SetAllSelected and one from the node tool clearing the selection. Adding
    // and deleting nodes add none.
    EXPECT_EQ(listener.calls, 2);
    EXPECT_EQ(listener.last, &doc);
}

// The observer removes itself while it is being notified. It gets only the first hint, and the
// RecordingView still gets both, so removing a view during UpdateAllViews skips none of the
// others.
TEST_F(DocTest, ViewsMayDetachWhileHandlingAHint) {
    class SelfRemoving : public IDocObserver {
    public:
        explicit SelfRemoving(CDoc& d) : doc(d) {}
        void OnUpdate(int) override {
            ++updates;
            doc.RemoveView(this);
        }
        CDoc& doc;
        int updates = 0;
    } leaving(doc);
    doc.AddView(&leaving);
    doc.UpdateAllViews(HintRedraw);
    doc.UpdateAllViews(HintRedraw);
    EXPECT_EQ(leaving.updates, 1);
    EXPECT_EQ(view.hints, (std::vector<int>{HintRedraw, HintRedraw}));
}

} // namespace

namespace {

// Enough selected and unselected nodes that the move is tested through the cell map.
TEST(CDoc_MoveSelection, LargeSelectionsGiveTheSameAnswers) {
    // 2 × 513 selected RoadEnds on rows 1–2 and 2 × 513 unselected ones on rows 5–6, on a 600 × 10
    // grid. The Crossroad at (590, 1) covers columns 590–592 and rows 1–3.
    CDoc doc;
    std::vector<CNode> nodes;
    for (int row = 1; row <= 2; ++row)
        for (int x = 0; x < 513; ++x)
            nodes.push_back(MakeNode(RoadEnd, x, row));
    LoadNodes(doc, nodes, 600, 10);
    // Only the loaded nodes are selected, because the nodes added afterwards come in Unselected.
    doc.SetAllSelected(Selected);
    for (int row = 5; row <= 6; ++row)
        for (int x = 0; x < 513; ++x)
            doc.AddNode(MakeNode(RoadEnd, x, row));
    doc.AddNode(MakeNode(Crossroad, 590, 1));

    struct Case {
        int dx, dy;
        bool moves;
    };
    // The last column is 512. A move of +88 reaches 600, past the grid. +78 reaches 590, the
    // crossroad. +77 stops at 589, beside it. The final move takes the columns back to 0–512 and
    // the rows to 3–4.
    const Case cases[] = {
        {0, 3, false},  // onto the unselected rows
        {0, -2, false}, // out at the top
        {88, 0, false}, // out at the right
        {78, 0, false}, // onto the crossroad's corner cells
        {77, 0, true},  // beside the crossroad
        {-77, 2, true}, // rows 3-4, back where the columns started
    };
    for (const Case& c : cases) {
        const int before = doc.m_nodes.front()->m_x;
        EXPECT_EQ(doc.MoveSelection(c.dx, c.dy), c.moves) << c.dx << "," << c.dy;
        // The first node stands for the whole selection. It moves by exactly (dx, dy) or not at
        // all.
        EXPECT_EQ(doc.m_nodes.front()->m_x, before + (c.moves ? c.dx : 0));
    }
    EXPECT_EQ(doc.GetCell(0, 3)->node, doc.m_nodes.front().get());
}

} // namespace
