#pragma once

#include "model/Direction.h"
#include "model/Geometry.h"

#include <array>
#include <cstddef>

// The bands and corner squares of one cell at a given cell size, relative to the cell's top-left
// pixel. Each set holds four rectangles: by Direction for the bands, by corner for the squares.
struct ShapeRects {
    enum Set : int {
        Wall = 0,         // bands of thickness 2
        WallUnderlay = 1, // bands of thickness 3
        Joint = 2,        // bands of thickness 1
        Post = 3,         // corner squares of size 2
        PostUnderlay = 4, // corner squares of size 3
    };

    std::array<std::array<Rect, 4>, 5> sets{};

    const Rect& Get(Set set, int i) const {
        return sets[static_cast<std::size_t>(set)][static_cast<std::size_t>(i)];
    }

    static constexpr Rect Band(int c, int t, int d) {
        const Rect& e = SideEdge[static_cast<std::size_t>(d)];
        return {e.left * (c - t), e.top * (c - t), t + e.right * (c - t), t + e.bottom * (c - t)};
    }

    static constexpr Rect Square(int c, int s, int k) {
        const Offset& o = CornerOffset[static_cast<std::size_t>(k)];
        return {o.dx * (c - s), o.dy * (c - s), o.dx * (c - s) + s, o.dy * (c - s) + s};
    }

    static constexpr ShapeRects ForCellSize(int c) {
        ShapeRects r;
        for (int i = 0; i < 4; ++i) {
            const auto k = static_cast<std::size_t>(i);
            r.sets[Wall][k] = Band(c, 2, i);
            r.sets[WallUnderlay][k] = Band(c, 3, i);
            r.sets[Joint][k] = Band(c, 1, i);
            r.sets[Post][k] = Square(c, 2, i);
            r.sets[PostUnderlay][k] = Square(c, 3, i);
        }
        return r;
    }
};
