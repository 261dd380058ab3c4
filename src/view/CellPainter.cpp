#include "view/CellPainter.h"

#include "model/Node.h"
#include "view/ViewColours.h"
#include "view/ViewResources.h"

#include <QPainter>

#include <algorithm>

namespace {

QRect ToQRect(const Rect& r, int dx, int dy) {
    return QRect(r.left + dx, r.top + dy, r.right - r.left, r.bottom - r.top);
}

} // namespace

void CCellPainter::SetCellSize(int size) {
    m_cellSize = size;
    m_shapeRects = ShapeRects::ForCellSize(size);
}

void CCellPainter::DrawCell(QPainter& painter, int x, int y, const GridCell& cell, bool plain) const {
    if (cell.node == nullptr)
        return;
    const NodeState state = plain ? Unselected : cell.node->m_state;
    const NodeColourRow& colours = NodeColoursFor(state);
    const int c = m_cellSize;
    const int px = x * c;
    const int py = y * c;
    const int flags = cell.flags;

    if ((flags & CellRoad) != 0) {
        const QRect whole(px, py, c, c);
        painter.fillRect(whole, QColor::fromRgb(colours.fill));
        if (cell.node->m_type == RoadEnd)
            painter.fillRect(whole, m_resources.HatchBrush(state));
    }
    if ((flags & 0xff) == 0 && (flags & 0xf00) == 0)
        return;

    const QColor edge = QColor::fromRgb(colours.edge);
    const QColor line = QColor::fromRgb(colours.line);
    for (int d = 0; d < 4; ++d) {
        if ((flags & (CellClosedUp << d)) != 0)
            painter.fillRect(ToQRect(m_shapeRects.Get(ShapeRects::WallUnderlay, d), px, py), edge);
        else if ((flags & (CellJointUp << d)) != 0)
            painter.fillRect(ToQRect(m_shapeRects.Get(ShapeRects::Joint, d), px, py), edge);
    }
    for (int d = 0; d < 4; ++d)
        if ((flags & (CellClosedUp << d)) != 0)
            painter.fillRect(ToQRect(m_shapeRects.Get(ShapeRects::Wall, d), px, py), line);
    for (int k = 0; k < 4; ++k) {
        if ((flags & (CellCornerTopRight << k)) != 0) {
            painter.fillRect(ToQRect(m_shapeRects.Get(ShapeRects::PostUnderlay, k), px, py), edge);
            painter.fillRect(ToQRect(m_shapeRects.Get(ShapeRects::Post, k), px, py), line);
        }
    }
}

void CCellPainter::DrawCellRange(QPainter& painter, const GridCell* grid, int stride, Point origin,
                                 const Rect& cells, bool plain) const {
    for (int y = cells.top; y < cells.bottom; ++y) {
        const GridCell* row = grid + static_cast<std::ptrdiff_t>(y - origin.y) * stride - origin.x;
        for (int x = cells.left; x < cells.right; ++x)
            if (row[x].node != nullptr)
                DrawCell(painter, x, y, row[x], plain);
    }
}

void CCellPainter::DrawGridDots(QPainter& painter, const QRect& area, int pixelWidth,
                                int pixelHeight) const {
    const int c = m_cellSize;
    // Dot i covers the pixels i*c - 1 and i*c.
    const int firstX = std::max(0, area.left() / c);
    const int firstY = std::max(0, area.top() / c);
    const int endX = std::min(pixelWidth, area.right() + 2);
    const int endY = std::min(pixelHeight, area.bottom() + 2);
    const QColor colour = QColor::fromRgb(GridDotColour);
    for (int x = firstX * c - 1; x < endX; x += c)
        for (int y = firstY * c - 1; y < endY; y += c)
            painter.fillRect(x, y, 2, 2, colour);
}

void CCellPainter::DrawErrors(QPainter& painter, const std::vector<Rect>& errors,
                              const QRect& area) const {
    const int c = m_cellSize;
    const QColor colour = QColor::fromRgb(ErrorColour);
    for (const Rect& e : errors) {
        const Rect r = Rect{e.left * c, e.top * c, e.right * c, e.bottom * c}.Inflated(4);
        const QRect q = ToQRect(r, 0, 0);
        if (!q.intersects(area))
            continue;
        const int w = r.Width();
        const int h = r.Height();
        painter.fillRect(r.left, r.top, w, 1, colour);
        painter.fillRect(r.left, r.bottom - 1, w, 1, colour);
        painter.fillRect(r.left, r.top, 1, h, colour);
        painter.fillRect(r.right - 1, r.top, 1, h, colour);
    }
}

Rect CCellPainter::CellsMeeting(const QRect& area, int gridWidth, int gridHeight) const {
    const int c = m_cellSize;
    if (area.isEmpty() || c <= 0)
        return {};
    Rect r{std::max(0, area.left() / c), std::max(0, area.top() / c),
           std::min(gridWidth, area.right() / c + 1), std::min(gridHeight, area.bottom() / c + 1)};
    if (r.IsEmpty())
        return {};
    return r;
}
