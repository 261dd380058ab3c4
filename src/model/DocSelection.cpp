/*
 * Implements the document's selection and its moves and turns. Each node in the node list carries
 * its own state, and a node counts as selected whenever that state is not Unselected. Selecting
 * writes states directly. A move first checks that every selected footprint, shifted, stays inside
 * the grid and clear of the unselected ones, then builds a move edit from the selected set,
 * applies it and records it. A turn rotates each selected node in place, rebuilds the grid once
 * and records only the nodes whose orientation changed.
 */
#include "model/Doc.h"

#include <algorithm>

namespace {

// Moving a large selection tests every selected node against every other node; past this many
// pairs the unselected footprints are painted into a cell map once instead. Both give the same
// answer: a shifted node inside the grid meets another footprint exactly when they share a cell
// of the grid.
constexpr std::size_t PairsBeforeCellMap = 1u << 20;

// One byte per grid cell, row-major, set to 1 where an unselected footprint lies; it only answers
// whether a rectangle touches a marked cell.
class FootprintMap {
public:
    FootprintMap(int width, int height)
        : m_width(width), m_height(height),
          m_cells(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), 0) {}

    void Mark(const Rect& footprint) {
        // Clipping keeps a footprint that reaches past the grid from writing beyond a row; one
        // wholly outside clips to the empty rectangle and marks nothing.
        const Rect r = footprint.Intersected({0, 0, m_width, m_height});
        for (int y = r.top; y < r.bottom; ++y)
            std::fill_n(&m_cells[Index(r.left, y)], r.Width(), std::uint8_t{1});
    }

    // `r` lies inside the grid.
    bool AnyMarked(const Rect& r) const {
        // Scans row by row and stops at the first marked cell, so a collision near the top of the
        // rectangle costs little.
        for (int y = r.top; y < r.bottom; ++y) {
            const std::uint8_t* row = &m_cells[Index(r.left, y)];
            if (std::find(row, row + r.Width(), std::uint8_t{1}) != row + r.Width())
                return true;
        }
        return false;
    }

private:
    std::size_t Index(int x, int y) const {
        return static_cast<std::size_t>(y) * static_cast<std::size_t>(m_width) +
               static_cast<std::size_t>(x);
    }

    int m_width;
    int m_height;
    std::vector<std::uint8_t> m_cells;
};

} // namespace

// Linear search of the node list: a pointer that is not in it changes nothing. Toggling turns any
// state other than Unselected, preview states included, into Unselected.
void CDoc::SelectNode(const CNode* node, bool toggle) {
    if (node == nullptr)
        return;
    for (auto& n : m_nodeList) {
        if (n.get() != node)
            continue;
        if (toggle)
            n->m_state = n->m_state == Unselected ? Selected : Unselected;
        else
            n->m_state = Selected;
        return;
    }
}

// The rectangle is clipped to the grid first, so any range is accepted; a node covering several
// cells is simply set again for each of them.
void CDoc::SelectNodesInCells(const Rect& cells) {
    const Rect r = cells.Intersected(GetGridRect());
    for (int y = r.top; y < r.bottom; ++y)
        for (int x = r.left; x < r.right; ++x)
            if (const CNode* node = GetCell(x, y)->node; node != nullptr)
                // The document owns the node: the cell only lends it read-only.
                const_cast<CNode*>(node)->m_state = Selected;
}

// A node counts as selected whenever it is not Unselected, so the pair test costs selected ×
// unselected comparisons; for example 2000 selected against 1000 unselected is 2,000,000 pairs,
// past 1,048,576, and takes the cell map.
bool CDoc::SelectionFitsShiftedBy(int dx, int dy) const {
    std::size_t selected = 0;
    for (const auto& n : m_nodeList)
        selected += n->m_state != Unselected ? 1 : 0;
    const std::size_t unselected = m_nodeList.size() - selected;

    if (selected * unselected <= PairsBeforeCellMap) {
        for (const auto& n : m_nodeList) {
            if (n->m_state == Unselected)
                continue;
            // A shifted copy, so the footprint is computed for the new anchor without touching the
            // document's node.
            CNode shifted = *n;
            shifted.m_x += dx;
            shifted.m_y += dy;
            const Rect r = shifted.GetFootprint(true);
            // Right and bottom are exclusive, so a footprint may end exactly at the grid's width
            // or height.
            if (r.left < 0 || r.top < 0 || r.right > m_gridWidth || r.bottom > m_gridHeight)
                return false;
            for (const auto& q : m_nodeList)
                if (q->m_state == Unselected && r.Intersects(q->GetFootprint(true)))
                    return false;
        }
        return true;
    }

    // Unselected footprints are painted once, then each shifted selected footprint is tested
    // against them; the bounds check comes first because AnyMarked needs a rectangle inside the
    // grid.
    FootprintMap obstacles(m_gridWidth, m_gridHeight);
    for (const auto& n : m_nodeList)
        if (n->m_state == Unselected)
            obstacles.Mark(n->GetFootprint(true));
    for (const auto& n : m_nodeList) {
        if (n->m_state == Unselected)
            continue;
        const Rect r = n->GetFootprint(true).Offsetted(dx, dy);
        if (r.left < 0 || r.top < 0 || r.right > m_gridWidth || r.bottom > m_gridHeight ||
            obstacles.AnyMarked(r))
            return false;
    }
    return true;
}

bool CDoc::MoveSelection(int dx, int dy, int drag) {
    // A zero shift is refused before the costlier fit test; the emptiness check catches a document
    // with nothing selected.
    if ((dx == 0 && dy == 0) || !SelectionFitsShiftedBy(dx, dy))
        return false;
    CNodeSet moved = SelectedSet();
    if (moved.IsEmpty())
        return false;
    // The edit is applied to the document before it is handed to Record.
    auto edit = std::make_unique<CMoveEdit>(std::move(moved), dx, dy, drag);
    edit->Apply(*this);
    Record(std::move(edit));
    return true;
}

void CDoc::ShiftNodes(const CNodeSet& nodes, int dx, int dy) {
    // Every anchor is moved first and the grid is rebuilt once afterwards, not once per node.
    nodes.ForEach([&](std::uint32_t i) {
        CNode& n = NodeAt(i);
        n.m_x += dx;
        n.m_y += dy;
    });
    RebuildGrid(true);
}

bool CDoc::RotateSelection(int step) {
    // Nodes are turned in list order, in place, and the grid is rebuilt only after the loop, so
    // every CanPlace test runs before any rebuild.
    const auto fits = [this](const CNode& n) { return CanPlace(n, false); };
    std::vector<CRotateEdit::Turn> turns;
    for (std::size_t i = 0; i < m_nodeList.size(); ++i) {
        CNode& n = NodeAt(static_cast<std::uint32_t>(i));
        if (n.m_state == Unselected)
            continue;
        const int from = n.m_orientation;
        // Tries up to four steps; a node that ends back at `from` is left out of the recorded
        // turns.
        n.Rotate(step, fits);
        if (n.m_orientation != from)
            turns.push_back({static_cast<std::uint32_t>(i), from, n.m_orientation});
    }
    if (turns.empty()) {
        // Nothing turned (nothing selected, or nothing fits turned): only a preview may have.
        UpdateAllViews(HintRedraw);
        return false;
    }
    // One rebuild for all turns, then only the changed nodes go into the rotate edit, each with
    // its index and its old and new orientation.
    RebuildGrid(true);
    Record(std::make_unique<CRotateEdit>(std::move(turns)));
    return true;
}
