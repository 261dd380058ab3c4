#pragma once

#include "model/Geometry.h"

#include <array>

// A side of a cell or a heading, always taken modulo 4. Corner k lies between Direction k and
// k + 1: corner 0 is top-right, 1 bottom-right, 2 bottom-left, 3 top-left.
enum Direction : int { Up = 0, Right = 1, Down = 2, Left = 3 };

constexpr int Wrap4(int d) { return ((d % 4) + 4) % 4; }
constexpr int Opposite(int d) { return Wrap4(d + 2); }

// Step to the neighbouring cell on side d.
inline constexpr std::array<Offset, 4> DirectionOffset{{{0, -1}, {1, 0}, {0, 1}, {-1, 0}}};
// Diagonal step across corner k.
inline constexpr std::array<Offset, 4> DiagonalOffset{{{1, -1}, {1, 1}, {-1, 1}, {-1, -1}}};
// Position of corner k inside a 2 x 2 block.
inline constexpr std::array<Offset, 4> CornerOffset{{{1, 0}, {1, 1}, {0, 1}, {0, 0}}};
// Side d of the unit cell as a degenerate rectangle.
inline constexpr std::array<Rect, 4> SideEdge{{{0, 0, 1, 0}, {1, 0, 1, 1}, {0, 1, 1, 1}, {0, 0, 0, 1}}};
