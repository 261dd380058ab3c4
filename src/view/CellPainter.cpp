/*
 * Draws cells, grid dots and error frames into a CPixelCanvas, in view pixels. DrawCellRange walks
 * a window of a grid array and calls DrawCell for each cell that has a node. DrawCell lays down
 * the road fill, then the edge underlays of walls and joints, then the walls, then the corner
 * posts, so each later layer covers the earlier ones. SetCellSize rebuilds the shape rectangles
 * that DrawCell shifts to each cell's pixel origin, so it must run before drawing at a new size.
 */
#include "view/CellPainter.h"

#include "model/Node.h"
#include "view/PixelCanvas.h"
#include "view/ViewColours.h"

#include <algorithm>

namespace {

// Rect is half-open, so its width is right - left.
void FillShape(CPixelCanvas& canvas, const Rect& r, int dx, int dy, QRgb colour) {
    canvas.Fill(r.left + dx, r.top + dy, r.right - r.left, r.bottom - r.top, colour);
}

} // namespace

void CCellPainter::SetCellSize(int size) {
    m_cellSize = size;
    m_shapeRects = ShapeRects::ForCellSize(size);
}

void CCellPainter::DrawCell(CPixelCanvas& canvas, int x, int y, const GridCell& cell, bool plain) const {
    if (cell.node == nullptr)
        return;
    const NodeState state = plain ? Unselected : cell.node->m_state;
    const NodeColourRow& colours = NodeColoursFor(state);
    const int c = m_cellSize;
    const int px = x * c;
    const int py = y * c;
    const int flags = cell.flags;

    if ((flags & CellRoad) != 0) {
        if (cell.node->m_type == RoadEnd)
            canvas.FillHatch(px, py, c, c, colours.fill, colours.line);
        else
            canvas.Fill(px, py, c, c, colours.fill);
    }
    if ((flags & 0xfff) == 0)
        return;
    // A closed side wins over a joint on the same side: for each direction d, at most one of the
    // two underlays is drawn.
    for (int d = 0; d < 4; ++d) {
        if ((flags & (CellClosedUp << d)) != 0)
            FillShape(canvas, m_shapeRects.Get(ShapeRects::WallUnderlay, d), px, py, colours.edge);
        else if ((flags & (CellJointUp << d)) != 0)
            FillShape(canvas, m_shapeRects.Get(ShapeRects::Joint, d), px, py, colours.edge);
    }
    // Walls come in a pass of their own, so no underlay of another side can paint over them.
    for (int d = 0; d < 4; ++d)
        if ((flags & (CellClosedUp << d)) != 0)
            FillShape(canvas, m_shapeRects.Get(ShapeRects::Wall, d), px, py, colours.line);
    // Each marked corner gets its underlay first and its post on top of it.
    for (int k = 0; k < 4; ++k) {
        if ((flags & (CellCornerTopRight << k)) != 0) {
            FillShape(canvas, m_shapeRects.Get(ShapeRects::PostUnderlay, k), px, py, colours.edge);
            FillShape(canvas, m_shapeRects.Get(ShapeRects::Post, k), px, py, colours.line);
        }
    }
}

void CCellPainter::DrawCellRange(CPixelCanvas& canvas, const GridCell* grid, int stride, Point origin,
                                 const Rect& cells, bool plain) const {
    for (int y = cells.top; y < cells.bottom; ++y) {
        // Offset by -origin.x so that row[x] takes the absolute cell x. With origin (10, 5),
        // stride 40 and cell (12, 7), this gives grid + 80 - 10, and row[12] is grid[82].
        const GridCell* row = grid + static_cast<std::ptrdiff_t>(y - origin.y) * stride - origin.x;
        for (int x = cells.left; x < cells.right; ++x)
            if (row[x].node != nullptr)
                DrawCell(canvas, x, y, row[x], plain);
    }
}

void CCellPainter::DrawGridDots(CPixelCanvas& canvas, int pixelWidth, int pixelHeight) const {
    const int c = m_cellSize;
    const QRect area = canvas.Clip();
    if (area.isEmpty())
        return;
    // Dot i covers the pixels i*c - 1 and i*c.
    const int firstX = std::max(0, area.left() / c);
    const int firstY = std::max(0, area.top() / c);
    const int endX = std::min(pixelWidth, area.right() + 2);
    const int endY = std::min(pixelHeight, area.bottom() + 2);
    for (int x = firstX * c - 1; x < endX; x += c)
        for (int y = firstY * c - 1; y < endY; y += c)
            canvas.Fill(x, y, 2, 2, GridDotColour);
}

void CCellPainter::DrawErrors(CPixelCanvas& canvas, const std::vector<Rect>& errors) const {
    const int c = m_cellSize;
    const QRect area = canvas.Clip();
    for (const Rect& e : errors) {
        // With c = 32, cells (1, 1, 2, 2) become pixels (32, 32, 64, 64), and the frame then
        // reaches 4 pixels further on each side.
        const Rect r = Rect{e.left * c, e.top * c, e.right * c, e.bottom * c}.Inflated(4);
        if (!QRect(r.left, r.top, r.Width(), r.Height()).intersects(area))
            continue;
        const int w = r.Width();
        const int h = r.Height();
        // Four 1-pixel sides. The bottom and right sides sit at bottom - 1 and right - 1 because
        // the rectangle's far edges are exclusive.
        canvas.Fill(r.left, r.top, w, 1, ErrorColour);
        canvas.Fill(r.left, r.bottom - 1, w, 1, ErrorColour);
        canvas.Fill(r.left, r.top, 1, h, ErrorColour);
        canvas.Fill(r.right - 1, r.top, 1, h, ErrorColour);
    }
}

Rect CCellPainter::CellsMeeting(const QRect& area, int gridWidth, int gridHeight) const {
    const int c = m_cellSize;
    if (area.isEmpty() || c <= 0)
        return {};
    // QRect::right() is inclusive, so right() / c + 1 is the exclusive end cell. With c = 32 and
    // an area spanning x 0 to 63, the range is cells 0 and 1. The check on c keeps the division
    // safe.
    Rect r{std::max(0, area.left() / c), std::max(0, area.top() / c),
           std::min(gridWidth, area.right() / c + 1), std::min(gridHeight, area.bottom() / c + 1)};
    if (r.IsEmpty())
        return {};
    return r;
}
