#pragma once

#include "model/Geometry.h"
#include "model/GridCell.h"
#include "view/ShapeRects.h"

#include <QRect>

#include <vector>

class CPixelCanvas;

// Draws the pieces of a circuit picture at one cell size: cells with their walls, joints and
// posts, the grid dots and the error frames. Coordinates are view pixels (the whole picture,
// (0, 0) at the top-left of cell (0, 0)); only what meets the canvas's clip is drawn.
class CCellPainter {
public:
    void SetCellSize(int size);
    int CellSize() const { return m_cellSize; }
    const ShapeRects& Shapes() const { return m_shapeRects; }

    // One cell; plain draws it in the Unselected colours whatever its node's state.
    void DrawCell(CPixelCanvas& canvas, int x, int y, const GridCell& cell, bool plain) const;
    // The cells of `cells` (a rectangle in cells), row by row. grid[0] is cell `origin`, and a
    // row of grid holds `stride` cells.
    void DrawCellRange(CPixelCanvas& canvas, const GridCell* grid, int stride, Point origin,
                       const Rect& cells, bool plain) const;
    // A 2 x 2 dot on every grid corner of a picture of pixelWidth x pixelHeight.
    void DrawGridDots(CPixelCanvas& canvas, int pixelWidth, int pixelHeight) const;
    // A 1-pixel frame 4 pixels around each error side (rectangles in cells).
    void DrawErrors(CPixelCanvas& canvas, const std::vector<Rect>& errors) const;

    // The cells (left, top, right, bottom) that meet `area`, within a grid of the given size.
    Rect CellsMeeting(const QRect& area, int gridWidth, int gridHeight) const;

private:
    int m_cellSize = 32;
    ShapeRects m_shapeRects = ShapeRects::ForCellSize(32);
};
