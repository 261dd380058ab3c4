#pragma once

#include <array>
#include <cstdint>

// Cell patterns of the node kinds, in decimal as stored, indexed by orientation. 8192 leaves the
// cell alone; 0 covers it without road; any other value is a set of wall, joint and post flags.
inline constexpr std::array<std::int32_t, 4> RoadEndPattern{30, 45, 75, 135};
inline constexpr std::array<std::int32_t, 4> TurnPattern{316, 617, 1219, 2198};
inline constexpr std::array<std::array<std::int32_t, 9>, 4> TJunctionPattern{{
    {8192, 26, 0, 8192, 776, 37, 8192, 74, 0},
    {8192, 8192, 8192, 133, 1537, 37, 0, 74, 0},
    {0, 26, 8192, 133, 3074, 8192, 0, 74, 8192},
    {0, 26, 0, 133, 2308, 37, 8192, 8192, 8192},
}};
inline constexpr std::array<std::int32_t, 9> CrossroadPattern{0, 26, 0, 133, 3840, 37, 0, 74, 0};
inline constexpr std::int32_t StraightPatternVertical = 10;  // walls Right and Left
inline constexpr std::int32_t StraightPatternHorizontal = 5; // walls Up and Down
