#include "model/Doc.h"

#include <algorithm>

namespace {

// Moving a large selection tests every selected node against every other node; past this many
// pairs the unselected footprints are painted into a cell map once instead. Both give the same
// answer: a shifted node inside the grid meets another footprint exactly when they share a cell
// of the grid.
constexpr std::size_t PairsBeforeCellMap = 1u << 20;

class FootprintMap {
public:
    FootprintMap(int width, int height)
        : m_width(width), m_height(height),
          m_cells(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), 0) {}

    void Mark(const Rect& footprint) {
        const Rect r = footprint.Intersected({0, 0, m_width, m_height});
        for (int y = r.top; y < r.bottom; ++y)
            std::fill_n(&m_cells[Index(r.left, y)], r.Width(), std::uint8_t{1});
    }

    // `r` lies inside the grid.
    bool AnyMarked(const Rect& r) const {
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

void CDoc::SelectNode(CNode* node, bool toggle) {
    if (node == nullptr)
        return;
    if (toggle)
        node->m_state = node->m_state == Unselected ? Selected : Unselected;
    else
        node->m_state = Selected;
}

bool CDoc::SelectionFitsShiftedBy(int dx, int dy) {
    std::size_t selected = 0;
    for (const auto& n : m_nodes)
        selected += n->m_state != Unselected ? 1 : 0;
    const std::size_t unselected = m_nodes.size() - selected;

    if (selected * unselected <= PairsBeforeCellMap) {
        for (auto& n : m_nodes) {
            if (n->m_state == Unselected)
                continue;
            n->m_x += dx;
            n->m_y += dy;
            const bool fits = CanPlace(*n, true);
            n->m_x -= dx;
            n->m_y -= dy;
            if (!fits)
                return false;
        }
        return true;
    }

    FootprintMap obstacles(m_width, m_height);
    for (const auto& n : m_nodes)
        if (n->m_state == Unselected)
            obstacles.Mark(n->GetFootprint(true));
    for (const auto& n : m_nodes) {
        if (n->m_state == Unselected)
            continue;
        const Rect r = n->GetFootprint(true).Offsetted(dx, dy);
        if (r.left < 0 || r.top < 0 || r.right > m_width || r.bottom > m_height ||
            obstacles.AnyMarked(r))
            return false;
    }
    return true;
}

bool CDoc::MoveSelection(int dx, int dy) {
    if (!SelectionFitsShiftedBy(dx, dy))
        return false;
    for (auto& n : m_nodes) {
        if (n->m_state != Unselected) {
            n->m_x += dx;
            n->m_y += dy;
        }
    }
    RebuildGrid(true);
    return true;
}

void CDoc::RotateSelection(int step) {
    const auto fits = [this](const CNode& n) { return CanPlace(n, false); };
    for (auto& n : m_nodes)
        if (n->m_state != Unselected)
            n->Rotate(step, fits);
    RebuildGrid(true);
}
