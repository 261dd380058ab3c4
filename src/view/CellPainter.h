#pragma once

#include "model/Geometry.h"
#include "model/GridCell.h"
#include "view/ShapeRects.h"

#include <QRect>

#include <vector>

class QPainter;
class CViewResources;

// Draws the pieces of a circuit picture at one cell size: cells with their walls, joints and
// posts, the grid dots and the error frames. Coordinates are view pixels (the whole picture,
// (0, 0) at the top-left of cell (0, 0)); callers translate the painter and clip it to the part
// they show, and pass that part as `area` so that only what meets it is drawn.
class CCellPainter {
public:
    explicit CCellPainter(const CViewResources& resources) : m_resources(resources) {}

    void SetCellSize(int size);
    int CellSize() const { return m_cellSize; }
    const ShapeRects& Shapes() const { return m_shapeRects; }

    // One cell; plain draws it in the Unselected colours whatever its node's state.
    void DrawCell(QPainter& painter, int x, int y, const GridCell& cell, bool plain) const;
    // The cells of `cells` (a rectangle in cells), row by row. grid[0] is cell `origin`, and a
    // row of grid holds `stride` cells.
    void DrawCellRange(QPainter& painter, const GridCell* grid, int stride, Point origin,
                       const Rect& cells, bool plain) const;
    // A 2 x 2 dot on every grid corner of a picture of pixelWidth x pixelHeight.
    void DrawGridDots(QPainter& painter, const QRect& area, int pixelWidth, int pixelHeight) const;
    // A 1-pixel frame 4 pixels around each error side (rectangles in cells).
    void DrawErrors(QPainter& painter, const std::vector<Rect>& errors, const QRect& area) const;

    // The cells (left, top, right, bottom) that meet `area`, within a grid of the given size.
    Rect CellsMeeting(const QRect& area, int gridWidth, int gridHeight) const;

private:
    const CViewResources& m_resources;
    int m_cellSize = 32;
    ShapeRects m_shapeRects = ShapeRects::ForCellSize(32);
};
