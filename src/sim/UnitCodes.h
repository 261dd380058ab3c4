#pragma once

#include <algorithm>
#include <cstdint>

// The few arrays of the simulation that hold an index or a mark in one 32-bit entry. Every
// negative mark below -1 carries a number x as -2 - x; these helpers are the only places that
// write or read that form.

// --- Car grid: one entry per road unit ----------------------------------------------------------
// The car slot standing on the unit, NoCar, or, during a sub-step only, a car that moved in during
// this sub-step: the unit counts as free for what was there when the sub-step began.
inline constexpr std::int32_t NoCar = -1;
constexpr std::int32_t MovedInCode(int slot) { return -2 - slot; }
constexpr bool IsMovedIn(std::int32_t entry) { return entry <= -2; }
constexpr int MovedInSlot(std::int32_t entry) { return -2 - entry; }
// The car that stood on the unit when the sub-step began and is still there, or NoCar.
constexpr int CarAtStart(std::int32_t entry) { return std::max(entry, NoCar); }
// Who stands on the unit now, whether it was there at the start or moved in since; NoCar if none.
constexpr int CarNow(std::int32_t entry) { return IsMovedIn(entry) ? MovedInSlot(entry) : entry; }

// --- Unit map: one entry per unit of the grid ---------------------------------------------------
// The road index of a road unit (>= 0), NotRoad, or a unit of a road end that is not road itself
// (the status bar names the road end under the mouse), with that road end's number.
inline constexpr std::int32_t NotRoad = -1;
constexpr std::int32_t RoadEndMark(int source) { return -2 - source; }
constexpr bool IsRoadEndMark(std::int32_t entry) { return entry <= -2; }
constexpr int RoadEndOfMark(std::int32_t entry) { return -2 - entry; }
constexpr int RoadOf(std::int32_t entry) { return std::max(entry, NotRoad); }
