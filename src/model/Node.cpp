/*
 * Derives a road node's geometry from its type, anchor, orientation and length, and writes it into
 * a grid of cells. GetExtent gives the size less one, and GetFootprint turns that into a rectangle
 * with exclusive right and bottom. Stamp walks that rectangle and hands each cell's pattern value
 * to StampCell, which records the node and its flags. The rotation and dragging helpers only
 * change m_orientation and m_length.
 */
#include "model/Node.h"

#include "model/NodePatterns.h"

#include <cstdlib>

CNode::CNode() = default;

void CNode::CopyFrom(const CNode& other) {
    m_type = other.m_type;
    m_x = other.m_x;
    m_y = other.m_y;
    m_orientation = other.m_orientation;
    m_length = other.m_length;
    m_props = other.m_props;
    m_state = Unselected;
}

// Road ends and turns cover one cell, and crossroads and the loose T junction three by three. The
// exact T junction is two by three or three by two, depending on orientation parity. A straight
// road extends length cells along its direction, so its extent may be negative.
Size CNode::GetExtent(bool exact) const {
    switch (m_type) {
    case RoadEnd:
    case Turn: return {0, 0};
    case TJunction:
        if (!exact)
            return {2, 2};
        return (m_orientation % 2 == 0) ? Size{1, 2} : Size{2, 1};
    case StraightRoad: {
        const Offset d = DirectionOffset[static_cast<std::size_t>(Wrap4(m_orientation))];
        return {d.dx * m_length, d.dy * m_length};
    }
    default: return {2, 2};
    }
}

Rect CNode::GetFootprint(bool exact) const {
    int x = m_x;
    int y = m_y;
    if (m_type == TJunction && exact) {
        if (m_orientation == Up)
            x += 1;
        else if (m_orientation == Right)
            y += 1;
    }
    const Size e = GetExtent(exact);
    // Normalizing puts a negative straight-road extent the right way round: with offset (0, -1),
    // length 3 and anchor (5, 5), {5, 5, 5, 2} becomes {5, 2, 5, 5}, and the +1 gives {5, 2, 6,
    // 6}, four cells.
    Rect r = Rect{x, y, x + e.cx, y + e.cy}.Normalized();
    r.right += 1;
    r.bottom += 1;
    return r;
}

void CNode::StampCell(GridCell* grid, int width, int height, int x, int y, int pattern) const {
    if (x < 0 || y < 0 || x >= width || y >= height || pattern == PatternNoCell)
        return;
    GridCell& cell = grid[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                          static_cast<std::size_t>(x)];
    cell.node = this;
    // A zero pattern claims the cell for the node but gives it no road flags; any other value gets
    // CellRoad added.
    cell.flags = pattern == 0 ? 0 : (pattern | CellRoad);
}

void CNode::Stamp(GridCell* grid, int width, int height) const {
    if (!IsValidNetworkNode())
        return;
    const Rect r = GetFootprint(false);
    const auto o = static_cast<std::size_t>(m_orientation);
    // Straight roads stamp one value over every cell, chosen by orientation parity.
    if (m_type == StraightRoad) {
        const int pattern = (m_orientation % 2 == 1) ? StraightPatternHorizontal
                                                     : StraightPatternVertical;
        // Clip first: a long road mostly outside the grid must not cost its full length.
        const Rect c = r.Intersected({0, 0, width, height});
        for (int y = c.top; y < c.bottom; ++y)
            for (int x = c.left; x < c.right; ++x)
                StampCell(grid, width, height, x, y, pattern);
        return;
    }
    const std::int32_t* values = nullptr;
    switch (m_type) {
    case RoadEnd: values = &RoadEndPattern[o]; break;
    case Turn: values = &TurnPattern[o]; break;
    case TJunction: values = TJunctionPattern[o].data(); break;
    default: values = CrossroadPattern.data(); break;
    }
    // The non-exact footprint is read row by row against the pattern; `values` advances even for
    // cells StampCell skips off the grid, so the pattern stays aligned with its cells.
    for (int y = r.top; y < r.bottom; ++y)
        for (int x = r.left; x < r.right; ++x)
            StampCell(grid, width, height, x, y, *values++);
}

void CNode::Rotate(int step) { m_orientation = Wrap4(m_orientation + step); }

// Stops at the first orientation `fits` accepts; if none does, the node keeps the orientation its
// fourth step left it in.
void CNode::Rotate(int step, const PlacementTest& fits) {
    for (int i = 0; i < 4; ++i) {
        Rotate(step);
        if (fits(*this))
            return;
    }
}

void CNode::OrientTowards(int dx, int dy) {
    // A turn picks the quadrant of (dx, dy): dx >= 0 with dy < 0 gives 0, dx >= 0 with dy >= 0
    // gives 1, dx < 0 with dy >= 0 gives 2, and dx < 0 with dy < 0 gives 3.
    if (m_type == Turn) {
        if (dx >= 0)
            m_orientation = dy < 0 ? 0 : 1;
        else
            m_orientation = dy >= 0 ? 2 : 3;
        return;
    }
    // Other types follow the longer axis; a tie goes horizontal, so (3, -3) gives Right.
    if (std::abs(dx) < std::abs(dy))
        m_orientation = dy < 0 ? Up : Down;
    else
        m_orientation = dx < 0 ? Left : Right;
}

void CNode::DragTo(int cx, int cy, int defaultDx, int defaultDy) {
    const int dx = cx - m_x;
    const int dy = cy - m_y;
    // Length is the larger of the two distances: a cursor at (7, 4) from anchor (2, 2) gives
    // length 5 facing Right; a cursor on the anchor gives length 0 and the default direction.
    m_length = std::max(std::abs(dx), std::abs(dy));
    if (dx != 0 || dy != 0)
        OrientTowards(dx, dy);
    else
        OrientTowards(defaultDx, defaultDy);
}

bool CNode::IsValidNetworkNode() const {
    // NoNode fails here, as do orientations outside 0..3 and negative lengths; Stamp draws nothing
    // for such a node.
    return m_type >= RoadEnd && m_type <= StraightRoad && m_orientation >= 0 &&
           m_orientation <= 3 && m_length >= 0;
}
