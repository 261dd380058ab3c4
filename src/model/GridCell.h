#pragma once

#include <cstdint>

class CNode;

// Flag bits of a grid cell. Bits 13 and up are always 0 in a cell.
enum CellFlags : std::int32_t {
    CellClosedUp = 0x1,
    CellClosedRight = 0x2,
    CellClosedDown = 0x4,
    CellClosedLeft = 0x8,
    CellJointUp = 0x10,
    CellJointRight = 0x20,
    CellJointDown = 0x40,
    CellJointLeft = 0x80,
    CellCornerTopRight = 0x100,
    CellCornerBottomRight = 0x200,
    CellCornerBottomLeft = 0x400,
    CellCornerTopLeft = 0x800,
    CellRoad = 0x1000,
};

// Only found in the pattern tables: leave the cell alone.
inline constexpr std::int32_t PatternNoCell = 0x2000;

struct GridCell {
    const CNode* node = nullptr; // covering node, owned by the document
    std::int32_t flags = 0;
};
