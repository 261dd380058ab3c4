/*
 * Checks that CDoc saves the reference files byte for byte, reopens its own files into the same
 * nodes, grid and errors, and upgrades schema 0 files on save. It also checks that every kind of
 * failed open, from damaged bytes to a directory or a pipe, leaves the document exactly as it was.
 * DocState takes a full snapshot for that last check. IndexedGrid compares grids across documents,
 * and AddRaw places nodes where a file could put them. Each test gets its own TempFolder to write
 * in.
 */
#include "model/CircuitBytes.h"
#include "model/CircuitFile.h"
#include "model/Doc.h"
#include "model/TempFolder.h"
#include "support/ModelFixtures.h"

#include <gtest/gtest.h>

#include <functional>
#include <sys/stat.h>

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

// Snapshot of everything a failed open must leave alone.
struct DocState {
    // Holds the node pointers rather than copies, so equality also proves that the very same node
    // objects survive, not just equal values; states and grid cells are recorded beside them.
    explicit DocState(const CDoc& d)
        : width(d.m_width), height(d.m_height), data(d.ToCircuitData()), errors(d.m_errors),
          modified(d.IsModified()), path(d.GetPathName()) {
        for (const auto& n : d.m_nodes) {
            nodes.push_back(n.get());
            states.push_back(n->m_state);
        }
        for (const GridCell& c : d.m_grid)
            grid.emplace_back(c.node, c.flags);
    }
    // Defaulted equality compares every member in declaration order, snapshot against snapshot.
    bool operator==(const DocState&) const = default;
    int width, height;
    CircuitData data;
    std::vector<const CNode*> nodes;
    std::vector<NodeState> states;
    std::vector<std::pair<const CNode*, int>> grid;
    std::vector<Rect> errors;
    bool modified;
    std::string path;
};

// The same grid and errors, with cells compared by the index of their node in the list.
std::vector<std::pair<int, int>> IndexedGrid(const CDoc& d) {
    std::vector<std::pair<int, int>> cells;
    for (const GridCell& c : d.m_grid) {
        int index = -1;
        for (std::size_t i = 0; i < d.m_nodes.size(); ++i)
            if (d.m_nodes[i].get() == c.node)
                index = static_cast<int>(i);
        cells.emplace_back(index, c.flags);
    }
    return cells;
}

// Appends a node as a file may hold it: overlapping others or outside the grid.
void AddRaw(CDoc& doc, NodeType type, int x, int y, int o, int length, int seed) {
    // Goes through ToCircuitData and LoadFrom instead of AddNode, so the record is kept exactly as
    // given; an ASSERT failure here returns only from this function, and the caller carries on.
    CircuitData data = doc.ToCircuitData();
    data.nodes.push_back({type, x, y, o, length, DistinctProps(seed)});
    std::string error;
    ASSERT_TRUE(doc.LoadFrom(data, error)) << error;
}

class CircuitDocTest : public testing::Test {
protected:
    // Every later path comes from In, so an empty folder path stops the test here.
    void SetUp() override { ASSERT_FALSE(folder.path.empty()); }
    std::string In(const char* name) const { return (folder.path / name).string(); }

    TempFolder folder;
};

TEST_F(CircuitDocTest, SavingGivesTheReferenceFiles) {
    struct Case {
        const char* golden;
        std::function<void(CDoc&)> build;
    };
    // example.tfl is built with AddNode, empty.tfl with OnNewDocument alone.
    const Case cases[] = {
        {"example.tfl",
         [](CDoc& d) {
             ASSERT_NE(d.AddNode(MakeNode(RoadEnd, 2, 3, Right)), nullptr);
             ASSERT_NE(d.AddNode(MakeNode(StraightRoad, 3, 3, Right, 4)), nullptr);
         }},
        {"empty.tfl", [](CDoc& d) { d.OnNewDocument(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.golden);
        CDoc doc;
        c.build(doc);
        std::string error;
        ASSERT_TRUE(doc.OnSaveDocument(In(c.golden), error)) << error;
        EXPECT_EQ(FileBytes(In(c.golden)), FileBytes(CircuitDataFile(c.golden)));
        // A successful save clears the modified flag and adopts the saved path.
        EXPECT_FALSE(doc.IsModified());
        EXPECT_EQ(doc.GetPathName(), In(c.golden));
    }
}

// The hand-built file with a value of its own in every property: each node of the opened
// document holds it in the field of that name, and saving writes the same bytes.
TEST_F(CircuitDocTest, EveryPropertyReachesItsFieldAndIsSavedInItsPlace) {
    const CircuitData expected = EveryPropertyCircuit();
    CDoc doc;
    std::string error;
    ASSERT_TRUE(doc.OnOpenDocument(CircuitDataFile("every-property.tfl").string(), error)) << error;
    ASSERT_EQ(doc.m_nodes.size(), expected.nodes.size());
    for (std::size_t i = 0; i < expected.nodes.size(); ++i) {
        SCOPED_TRACE(i);
        const CNode& n = *doc.m_nodes[i];
        EXPECT_EQ(n.m_type, expected.nodes[i].type);
        // Comparing each node's props whole catches any value that landed in another property's
        // field.
        EXPECT_EQ(n.m_props, expected.nodes[i].props);
    }
    ASSERT_TRUE(doc.OnSaveDocument(In("again.tfl"), error)) << error;
    EXPECT_EQ(FileBytes(In("again.tfl")), FileBytes(CircuitDataFile("every-property.tfl")));
}

TEST_F(CircuitDocTest, SaveAndReopenKeepsTheWholeNetwork) {
    CDoc doc;
    ASSERT_TRUE(doc.ResizeGrid(30, 25));
    const NodeType kinds[] = {RoadEnd, Turn, TJunction, Crossroad, StraightRoad};
    int seed = 0;
    // Five kinds times four orientations give 20 nodes, placed 5 cells apart by kind and 6 rows
    // apart by orientation; straight roads get length 3 and the rest seed % 3, e.g. o = 1, k = 2
    // gives seed 7, a T junction at (11, 7) with length 1.
    for (int o = 0; o < 4; ++o)
        for (int k = 0; k < 5; ++k, ++seed)
            AddRaw(doc, kinds[k], 1 + 5 * k, 1 + 6 * o, o, k == 4 ? 3 : seed % 3, seed);
    AddRaw(doc, Crossroad, 2, 2, 0, 0, 90);        // overlaps earlier nodes
    AddRaw(doc, StraightRoad, 27, 20, Right, 9, 91); // sticks out of the grid
    AddRaw(doc, RoadEnd, -10, 400, Down, 0, 92);   // wholly outside
    // A selection that must not be saved: every reopened node comes back Unselected.
    doc.SelectNode(doc.m_nodes[3].get(), false);
    doc.RebuildGrid(true);
    ASSERT_FALSE(doc.m_errors.empty());

    std::string error;
    ASSERT_TRUE(doc.OnSaveDocument(In("net.tfl"), error)) << error;

    RecordingView view;
    CDoc loaded;
    loaded.AddView(&view);
    ASSERT_TRUE(loaded.OnOpenDocument(In("net.tfl"), error)) << error;
    EXPECT_EQ(loaded.ToCircuitData(), doc.ToCircuitData());
    for (const auto& n : loaded.m_nodes)
        EXPECT_EQ(n->m_state, Unselected);
    EXPECT_EQ(IndexedGrid(loaded), IndexedGrid(doc));
    EXPECT_EQ(loaded.m_errors, doc.m_errors);
    EXPECT_FALSE(loaded.IsModified());
    EXPECT_EQ(loaded.GetPathName(), In("net.tfl"));
    // Opening sends the view exactly two hints: the grid resize, then one redraw.
    EXPECT_EQ(view.hints, (std::vector<int>{HintGridResized, HintRedraw}));

    ASSERT_TRUE(loaded.OnSaveDocument(In("again.tfl"), error)) << error;
    // Saving the reopened document gives the first file's bytes back.
    EXPECT_EQ(FileBytes(In("again.tfl")), FileBytes(In("net.tfl")));
}

TEST_F(CircuitDocTest, GridsWithoutCellsLoadAndSave) {
    const std::pair<int, int> sizes[] = {{0, 20}, {20, 0}, {0, 0}};
    for (const auto& [w, h] : sizes) {
        SCOPED_TRACE(testing::Message() << w << " x " << h);
        // With no cells, both nodes lie outside the grid, yet they are neither placed nor reported
        // as errors.
        CircuitData data{w, h, {Rec(RoadEnd, 0, 0, Right), Rec(Crossroad, 2, 2, 0)}};
        CDoc doc;
        std::string error;
        ASSERT_TRUE(doc.LoadFrom(data, error)) << error;
        EXPECT_TRUE(doc.m_grid.empty());
        EXPECT_TRUE(doc.m_errors.empty());
        ASSERT_TRUE(doc.OnSaveDocument(In("flat.tfl"), error)) << error;
        CDoc loaded;
        ASSERT_TRUE(loaded.OnOpenDocument(In("flat.tfl"), error)) << error;
        EXPECT_EQ(loaded.ToCircuitData(), data);
    }
}

TEST_F(CircuitDocTest, SchemaZeroLoadsWithStatisticsOnAndSavesAsSchemaOne) {
    NodeRecord a = Rec(RoadEnd, 2, 3, Right, 0, DistinctProps(4));
    NodeRecord b = Rec(StraightRoad, 3, 3, Right, 4, DistinctProps(6));
    // Schema 0 bodies leave out the statistics flag; tag 0x8001 reuses the class record for the
    // second node.
    WriteBytes(In("old.tfl"), CircuitBytes()
                                  .Header(20, 20, 2)
                                  .ClassRecord(0)
                                  .Body(a, 0)
                                  .U16(0x8001)
                                  .Body(b, 0)
                                  .bytes);
    CDoc doc;
    std::string error;
    ASSERT_TRUE(doc.OnOpenDocument(In("old.tfl"), error)) << error;
    // Nodes read from a schema 0 file get statistics 1.
    a.props.statistics = b.props.statistics = 1;
    EXPECT_EQ(doc.ToCircuitData().nodes, (std::vector<NodeRecord>{a, b}));

    ASSERT_TRUE(doc.OnSaveDocument(In("new.tfl"), error)) << error;
    // Saved again, the file has schema 1 and full bodies, with the values otherwise unchanged.
    EXPECT_EQ(FileBytes(In("new.tfl")),
              CircuitBytes().Header(20, 20, 2).ClassRecord(1).Body(a).U16(0x8001).Body(b).bytes);
}

TEST_F(CircuitDocTest, AFailedOpenLeavesTheDocumentAsItWas) {
    const Bytes example = FileBytes(CircuitDataFile("example.tfl"));
    Bytes noNode = example;
    // Offset 21 is the first node's type; offset 81 is the second node's tag, which is set to 2,
    // the index of the first node.
    noNode[21] = NoNode;
    Bytes twice = example;
    twice[81] = 0x02;
    twice[82] = 0x00;
    fs::create_directory(folder.path / "folder.tfl");
    ::mkfifo((folder.path / "pipe.tfl").c_str(), 0644); // nobody writes to it: must not wait

    using Open = std::function<bool(CDoc&, std::string&)>;
    // Writes the bytes at once and returns an opener for that path.
    const auto file = [this](const char* name, const Bytes& bytes) -> Open {
        const std::string path = In(name);
        WriteBytes(path, bytes);
        return [path](CDoc& d, std::string& e) { return d.OnOpenDocument(path, e); };
    };
    CircuitData bigGrid;
    // One above the largest grid side the reader accepts.
    bigGrid.width = 1001;
    CircuitData withNoNode;
    withNoNode.nodes = {Rec(NoNode, 1, 1, 0)};
    struct Case {
        const char* name;
        Open open;
    };
    const Case cases[] = {
        {"empty file", file("empty-file.tfl", {})},
        {"cut short", file("cut.tfl", Bytes(example.begin(), example.end() - 1))},
        {"node of no kind", file("nonode.tfl", noNode)},
        {"node listed twice", file("twice.tfl", twice)},
        {"missing file",
         [this](CDoc& d, std::string& e) { return d.OnOpenDocument(In("missing.tfl"), e); }},
        {"folder", [this](CDoc& d, std::string& e) { return d.OnOpenDocument(In("folder.tfl"), e); }},
        {"pipe", [this](CDoc& d, std::string& e) { return d.OnOpenDocument(In("pipe.tfl"), e); }},
        {"grid too large", [bigGrid](CDoc& d, std::string& e) { return d.LoadFrom(bigGrid, e); }},
        {"data with a node of no kind",
         [withNoNode](CDoc& d, std::string& e) { return d.LoadFrom(withNoNode, e); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingView view; // outlives the document
        CDoc doc;
        doc.AddView(&view);
        // Each case starts from a document with a size, two nodes, a selection and a path, so that
        // any change would show in the snapshot.
        ASSERT_TRUE(doc.ResizeGrid(12, 9));
        doc.AddNode(MakeNode(Crossroad, 1, 1));
        doc.AddNode(MakeNode(RoadEnd, 8, 8, Left));
        doc.SelectNode(doc.m_nodes[1].get(), false);
        doc.SetPathName("/somewhere/else.tfl");
        const DocState before(doc);
        // Hints from the setup are dropped, so only what the failed open sends is checked.
        view.hints.clear();

        std::string error;
        EXPECT_FALSE(c.open(doc, error));
        EXPECT_FALSE(error.empty());
        // Same size, same node objects and states, same grid, errors, modified flag and path.
        EXPECT_TRUE(DocState(doc) == before);
        EXPECT_TRUE(view.hints.empty());
        EXPECT_TRUE(view.deleting.empty());
    }
}

} // namespace
