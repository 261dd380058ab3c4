#pragma once

#include <algorithm>
#include <cstdint>

// The few arrays of the simulation that hold an index or a mark in one 32-bit entry. Every
// negative mark below -1 carries a number x as -2 - x; these helpers are the only places that
// write or read that form.

// --- Car grid: one entry per road unit ----------------------------------------------------------
// The car slot standing on the unit, or NoCar. A car that moved in during the sub-step being run
// is marked on the car itself (CarMovedIn), not here.
inline constexpr std::int32_t NoCar = -1;

// --- Unit map: one entry per unit of the grid ---------------------------------------------------
// The road index of a road unit (>= 0), NotRoad, or a unit of a road end that is not road itself
// (the status bar names the road end under the mouse), with that road end's number.
inline constexpr std::int32_t NotRoad = -1;
constexpr std::int32_t RoadEndMark(int source) { return -2 - source; }
constexpr bool IsRoadEndMark(std::int32_t entry) { return entry <= -2; }
constexpr int RoadEndOfMark(std::int32_t entry) { return -2 - entry; }
constexpr int RoadOf(std::int32_t entry) { return std::max(entry, NotRoad); }
