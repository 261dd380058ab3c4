#pragma once

#include "sim/LargeArray.h"
#include "sim/SimTypes.h"
#include "sim/UnitCodes.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

// The graph a simulation runs on, built once from a document's nodes and never changed after:
// which units are road, their speed limits, lights and exit lists, and how they are linked.
// Road units are numbered column by column, top to bottom: the order the step visits them in.

// What the step seldom reads of a road unit.
struct RoadUnit {
    std::uint16_t x = 0;
    std::uint16_t y = 0;
    std::int32_t light = -1;  // index of the light holding cars here, or -1
    std::int32_t source = -1; // the road end the unit belongs to, or -1
    std::int32_t speedLimit = 0;
};

// The eight exit lists of a unit, one per heading a car may arrive with. Most units share theirs
// with many others, so each distinct table is stored once.
struct alignas(64) ExitTable {
    std::array<SimExitList, 8> lists{};
    // The headings the lists offer, at most three, each numbered in order of first appearance:
    // the slot of a heading in UnitLinks::steps, or NoStepSlot for any other.
    std::array<std::int8_t, 8> stepSlot{};
    friend bool operator==(const ExitTable&, const ExitTable&) = default;
};
inline constexpr std::int8_t NoStepSlot = 3;

// What the step reads of a road unit where a car stands, packed in 8 bytes: on a large city the
// units a sub-step visits lie far apart, and the smaller the record, the more of them stay in cache.
//
// The index of the unit's exit table (UnitGraph::exitTables), then per slot of the unit's exit
// headings (ExitTable::stepSlot) how far along the road-unit numbering the unit one step away in
// that heading lies, or 0 when it is not road. Only the headings the unit offers are kept: the
// step looks up no other. A grid of at most 2000 x 2000 units has fewer road units, hence fewer
// tables, than 2^22; neighbours are never more than two columns of units apart, so a distance fits
// in 14 bits.
struct UnitLinks {
    static constexpr int TableBits = 22;
    static constexpr int StepBits = 14;
    static constexpr int MaxStep = (1 << (StepBits - 1)) - 1;
    static constexpr std::uint32_t MaxTables = std::uint32_t{1} << TableBits;
    std::uint64_t bits = 0;

    std::uint32_t ExitTable() const {
        return static_cast<std::uint32_t>(bits & (MaxTables - 1));
    }
    int Step(int slot) const {
        // Move the field to the top, then sign-extend it down. The shifts come from a table: the
        // step reads a slot for every car that asks, and one read costs less than the arithmetic.
        static constexpr std::uint8_t ToTop[3] = {64 - TableBits - StepBits,
                                                  64 - TableBits - 2 * StepBits,
                                                  64 - TableBits - 3 * StepBits};
        const auto top = static_cast<std::int64_t>(bits << ToTop[slot]);
        return static_cast<int>(top >> (64 - StepBits));
    }
    void SetExitTable(std::uint32_t table) {
        bits = (bits & ~std::uint64_t{MaxTables - 1}) | table;
    }
    void SetStep(int slot, int distance) {
        const int shift = TableBits + StepBits * slot;
        const std::uint64_t mask = ((std::uint64_t{1} << StepBits) - 1) << shift;
        bits = (bits & ~mask) |
               ((static_cast<std::uint64_t>(static_cast<std::int64_t>(distance)) << shift) & mask);
    }
};
static_assert(UnitLinks::TableBits + 3 * UnitLinks::StepBits == 64);

struct UnitGraph {
    int unitWidth = 0;
    int unitHeight = 0;
    // Per unit of the grid, see UnitCodes.h: road index, NotRoad or a road end's mark.
    LargeVector<std::int32_t> unitMap;
    LargeVector<RoadUnit> roads;
    std::vector<ExitTable> exitTables;
    // Per exit table, the heading of the arrow the view draws on a unit using it: the only exit of
    // its longest list when that list has one exit, else -1 (a choice is no single direction).
    std::vector<std::int8_t> tableArrows;
    LargeVector<UnitLinks> links;
    // Per road unit, its speed limit in one byte for the speed adaptation, which reads it for
    // every car in car order: clamped to -128..127, which changes no car's speed (no car goes
    // faster than 127), except that -128 means "read the exact limit in roads".
    LargeVector<std::int8_t> limitBytes;
    // Per road unit, bit h set when a car arriving with heading h finds no exit list there and
    // leaves: one byte, so that a move need not read the unit's links and exit table.
    LargeVector<std::uint8_t> sinkHeadings;
    // Birth unit of each road end as a road index, or -1 when it lies outside the grid.
    std::vector<std::int32_t> sourceUnits;
    // The road units each light holds, light by light: lightUnits[lightUnitStart[l]...].
    std::vector<std::int32_t> lightUnits;
    std::vector<std::int32_t> lightUnitStart;

    bool Inside(int ux, int uy) const {
        return ux >= 0 && uy >= 0 && ux < unitWidth && uy < unitHeight;
    }
    // The unit map's entry; only for a unit inside the grid.
    std::int32_t MapEntry(int ux, int uy) const {
        return unitMap[static_cast<std::size_t>(uy) * static_cast<std::size_t>(unitWidth) +
                       static_cast<std::size_t>(ux)];
    }
    // Road index of the unit, or -1 (also outside the grid or before a build).
    int RoadIndex(int ux, int uy) const {
        return unitMap.empty() || !Inside(ux, uy) ? -1 : RoadOf(MapEntry(ux, uy));
    }
    bool IsSink(int road, int heading) const {
        return (sinkHeadings[static_cast<std::size_t>(road)] >> heading) & 1;
    }
    const SimExitList& Exits(int road, int heading) const {
        return exitTables[links[static_cast<std::size_t>(road)].ExitTable()]
            .lists[static_cast<std::size_t>(heading)];
    }
    // The arrow's heading on a road unit, or -1 for none (also where cars may not drive).
    int ArrowHeading(int road) const {
        return limitBytes[static_cast<std::size_t>(road)] == 0
                   ? -1
                   : tableArrows[links[static_cast<std::size_t>(road)].ExitTable()];
    }
    // The road unit one step away in that heading, or -1.
    int Neighbour(int road, int heading) const {
        const UnitLinks& l = links[static_cast<std::size_t>(road)];
        const int slot = exitTables[l.ExitTable()].stepSlot[static_cast<std::size_t>(heading)];
        if (slot == NoStepSlot)
            return NeighbourOffList(road, heading);
        const int d = l.Step(slot);
        return d == 0 ? -1 : road + d;
    }
    // The same for a heading none of the unit's lists offers (a car put in by hand).
    int NeighbourOffList(int road, int heading) const;
    std::size_t Bytes() const;
};
