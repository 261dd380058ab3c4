#include "model/CircuitFile.h"
#include "model/Doc.h"
#include "model/DocEdit.h"
#include "support/ModelFixtures.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <random>
#include <vector>

namespace {

// The undo stack of a test: edits in order, the steps of one drag merged.
class EditLog : public IEditListener {
public:
    void OnEdit(std::unique_ptr<CDocEdit> edit) override {
        if (!edits.empty() && edits.back()->MergeWith(*edit))
            return;
        edits.push_back(std::move(edit));
    }
    std::vector<std::unique_ptr<CDocEdit>> edits;
};

std::vector<std::uint8_t> Bytes(const CDoc& doc) { return WriteCircuit(doc.ToCircuitData()); }

std::vector<bool> SelectionOf(const CDoc& doc) {
    std::vector<bool> selected;
    for (const auto& n : doc.m_nodes)
        selected.push_back(n->m_state != Unselected);
    return selected;
}

// A small circuit with every kind of node and distinct properties, so that a step that puts a
// node back at the wrong place or with the wrong values changes the bytes.
void LoadFixture(CDoc& doc) {
    std::vector<CNode> nodes = {
        MakeNode(RoadEnd, 1, 1, Right),        MakeNode(StraightRoad, 2, 1, Right, 3),
        MakeNode(Turn, 6, 1, 2),               MakeNode(TJunction, 8, 4, 1),
        MakeNode(Crossroad, 12, 8),            MakeNode(RoadEnd, 3, 10, Up),
        MakeNode(StraightRoad, 1, 14, Down, 2),
    };
    for (std::size_t i = 0; i < nodes.size(); ++i)
        nodes[i].m_props.speedLimit = static_cast<std::int32_t>(i + 1);
    LoadNodes(doc, nodes, 20, 18);
}

void Select(CDoc& doc, std::initializer_list<std::size_t> indexes) {
    doc.SetAllSelected(Unselected);
    for (std::size_t i : indexes)
        doc.SelectNode(doc.m_nodes[i].get(), false);
}

struct EditCase {
    const char* name;
    std::function<void(CDoc&)> change;
    const char* stepName;
};

// Every kind of change: apply, undo, redo. After the undo the circuit's bytes are the original
// file's, after the redo those of the changed circuit; the selection the step changed comes
// back with the undo.
TEST(CDoc_Undo, EveryKindOfChangeRevertsAndReappliesToTheSameBytes) {
    const EditCase cases[] = {
        {"add a node", [](CDoc& d) { ASSERT_NE(d.AddNode(MakeNode(Crossroad, 15, 1)), nullptr); },
         "Ajout"},
        {"paste a group",
         [](CDoc& d) {
             Select(d, {1});
             ASSERT_TRUE(d.PasteNodes({MakeNode(RoadEnd, 0, 0, Left), MakeNode(Turn, 1, 0, 1)}, 15, 14));
         },
         "Collage"},
        {"delete inside the list",
         [](CDoc& d) {
             Select(d, {1, 3, 4});
             d.DeleteSelection();
         },
         "Suppression"},
        {"one drag of three steps",
         [](CDoc& d) {
             Select(d, {0, 1, 2});
             const int drag = d.BeginDrag();
             ASSERT_TRUE(d.MoveSelection(1, 0, drag));
             ASSERT_TRUE(d.MoveSelection(0, 1, drag));
             ASSERT_TRUE(d.MoveSelection(1, 1, drag));
         },
         "Déplacement"},
        {"rotate", [](CDoc& d) {
             Select(d, {2, 5});
             ASSERT_TRUE(d.RotateSelection(3));
         },
         "Rotation"},
        {"properties of two nodes",
         [](CDoc& d) {
             Select(d, {0, 6});
             NodeProps values = NodeProps::FromArray({-1, 55, -1, 7, -1, -1, 20, -1, -1, 0});
             ASSERT_TRUE(d.SetSelectionProps(values));
         },
         "Propriétés"},
        {"grow the grid", [](CDoc& d) { ASSERT_TRUE(d.ResizeGrid(40, 30)); }, "Taille de la grille"},
        {"shrink the grid to the nodes", [](CDoc& d) { ASSERT_TRUE(d.ResizeGrid(15, 17)); },
         "Taille de la grille"},
    };
    for (const EditCase& c : cases) {
        SCOPED_TRACE(c.name);
        CDoc doc;
        LoadFixture(doc);
        EditLog log;
        doc.SetEditListener(&log);
        const auto original = Bytes(doc);
        c.change(doc);
        const auto changed = Bytes(doc);
        const auto selectionAfter = SelectionOf(doc);
        ASSERT_NE(changed, original);
        ASSERT_EQ(log.edits.size(), 1u);
        EXPECT_STREQ(log.edits[0]->Name(), c.stepName);

        log.edits[0]->Revert(doc);
        EXPECT_EQ(Bytes(doc), original);
        doc.SetAllSelected(Unselected); // redo must not depend on the selection of the moment
        log.edits[0]->Apply(doc);
        EXPECT_EQ(Bytes(doc), changed);
        if (c.stepName == std::string("Collage")) {
            EXPECT_EQ(SelectionOf(doc), selectionAfter);
        }
    }
}

TEST(CDoc_Undo, UndoingRestoresTheSelectionTheStepChanged) {
    CDoc doc;
    LoadFixture(doc);
    EditLog log;
    doc.SetEditListener(&log);

    Select(doc, {1, 4});
    doc.DeleteSelection();
    doc.SetAllSelected(Selected);
    log.edits.back()->Revert(doc); // the deleted nodes come back selected
    EXPECT_TRUE(doc.m_nodes[1]->m_state == Selected && doc.m_nodes[4]->m_state == Selected);

    Select(doc, {0, 2});
    ASSERT_TRUE(doc.PasteNodes({MakeNode(RoadEnd, 0, 0)}, 17, 16));
    EXPECT_EQ(SelectionOf(doc), (std::vector<bool>{false, false, false, false, false, false, false, true}));
    log.edits.back()->Revert(doc); // the selection before the paste
    EXPECT_EQ(SelectionOf(doc), (std::vector<bool>{true, false, true, false, false, false, false}));
}

// Changes that change nothing are no steps and leave the modified mark alone.
TEST(CDoc_Undo, ChangesThatChangeNothingAreNoSteps) {
    CDoc doc;
    LoadFixture(doc);
    EditLog log;
    doc.SetEditListener(&log);

    EXPECT_FALSE(doc.RotateSelection(1)); // nothing selected
    Select(doc, {0});
    EXPECT_FALSE(doc.MoveSelection(0, 0));
    NodeProps same = doc.m_nodes[0]->m_props;
    EXPECT_TRUE(doc.SetSelectionProps(same)); // applied, but nothing to undo
    doc.DeleteSelection();
    doc.SetAllSelected(Unselected);
    EXPECT_EQ(log.edits.size(), 1u); // the delete only
    log.edits.clear();
    doc.DeleteSelection();
    EXPECT_TRUE(log.edits.empty());
    EXPECT_FALSE(doc.PasteNodes({MakeNode(Crossroad, 0, 0), MakeNode(RoadEnd, 1, 1)}, 10, 10))
        << "a group overlapping itself is refused";
    EXPECT_TRUE(log.edits.empty());
}

// Hundreds of random edits of every kind, then all undone and all redone: the bytes come back
// to the start, then to the end.
TEST(CDoc_Undo, RandomEditsUndoAndRedoToTheSameBytes) {
    for (unsigned seed : {1u, 2u, 3u}) {
        SCOPED_TRACE(seed);
        CDoc doc;
        LoadFixture(doc);
        EditLog log;
        doc.SetEditListener(&log);
        std::mt19937 rng(seed);
        const auto below = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
        const auto start = Bytes(doc);

        for (int i = 0; i < 400; ++i) {
            // A random selection first: selection changes are not steps.
            doc.SetAllSelected(Unselected);
            for (const auto& n : doc.m_nodes)
                if (below(3) == 0)
                    doc.SelectNode(n.get(), false);
            switch (below(7)) {
            case 0: {
                CNode n = MakeNode(static_cast<NodeType>(below(5)), below(doc.m_width + 2) - 1,
                                   below(doc.m_height + 2) - 1, below(4), below(4));
                n.m_props.greenDuration = below(100);
                doc.AddNode(n);
                break;
            }
            case 1: doc.DeleteSelection(); break;
            case 2: {
                const int drag = doc.BeginDrag();
                for (int k = below(3) + 1; k > 0; --k)
                    doc.MoveSelection(below(5) - 2, below(5) - 2, drag);
                break;
            }
            case 3: doc.RotateSelection(below(2) == 0 ? 1 : 3); break;
            case 4: {
                NodeProps values = NodeProps::FromArray({-1, -1, -1, -1, -1, -1, -1, -1, -1, -1});
                values.Field(below(10)) = below(2) == 0 ? 0 : below(100);
                doc.SetSelectionProps(values);
                break;
            }
            case 5: {
                const Size limits = doc.GetGridSizeLimits();
                doc.ResizeGrid(std::max(limits.cx, 12) + below(10), std::max(limits.cy, 12) + below(10));
                break;
            }
            case 6:
                doc.PasteNodes({MakeNode(RoadEnd, 0, 0, Right), MakeNode(RoadEnd, 1, 0, Left),
                                MakeNode(Turn, 0, 1, below(4))},
                               below(doc.m_width), below(doc.m_height));
                break;
            }
        }
        ASSERT_GT(log.edits.size(), 200u);
        const auto end = Bytes(doc);
        for (auto it = log.edits.rbegin(); it != log.edits.rend(); ++it)
            (*it)->Revert(doc);
        EXPECT_EQ(Bytes(doc), start);
        for (const auto& edit : log.edits)
            edit->Apply(doc);
        EXPECT_EQ(Bytes(doc), end);
    }
}

} // namespace
