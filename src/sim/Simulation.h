#pragma once

#include "model/Geometry.h"
#include "model/NodeProps.h"
#include "sim/Random.h"
#include "sim/SimTypes.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

class CDoc;
class CNode;

// One traffic simulation on the unit grid of a document: every cell is 2 x 2 units, a unit holds
// at most one car. Built from the document's nodes when a run starts (a snapshot: later edits do
// not reach it, except the statistics flag of road ends), then advanced by Step.
//
// Storage of the size of the unit grid exists only between a build and the next
// AllocSimArrays, so an editing view holds none of it. The step works on the road units alone,
// numbered column by column (the order in which it visits them), so its cost follows the road
// and the cars, not the grid.
class CSimulation {
public:
    explicit CSimulation(IRandomSource& random);
    ~CSimulation();
    CSimulation(const CSimulation&) = delete;
    CSimulation& operator=(const CSimulation&) = delete;

    // Takes over the document's grid size and frees what a previous build held.
    void AllocSimArrays(int gridWidth, int gridHeight);
    // Resets cars, statistics and counters and builds the whole graph, nodes in list order.
    void BuildUnitGraph(const CDoc& doc);
    // One simulation step: lights, sub-steps, removal of departed cars, speeds, time, births.
    void Step();

    bool IsBuilt() const { return m_built; }
    int UnitWidth() const { return m_unitWidth; }
    int UnitHeight() const { return m_unitHeight; }

    // --- What the view draws and the status panes show ----------------------------------------
    // Heading of the unit's arrow in the simulation background, or -1 when it has none.
    int ArrowHeading(int ux, int uy) const;
    const std::vector<SimLight>& Lights() const { return m_lights; }
    // The car standing on the unit, or null (also outside the unit grid or before a build).
    const SimCar* CarAt(int ux, int uy) const;
    // The road end the unit belongs to, or null.
    const SimSource* SourceAt(int ux, int uy) const;
    const std::vector<SimSource>& Sources() const { return m_sources; }
    int CarCount() const { return m_carCount; }
    const SimStats& Stats() const { return m_stats; }
    SimStats& Stats() { return m_stats; }

    // One more obstacle car: the next car born anywhere will be one.
    void AddPendingObstacle() { ++m_pendingObstacles; }
    int PendingObstacles() const { return m_pendingObstacles; }

    // The document is about to destroy these nodes: sources keep their last known statistics
    // flag and stop reading the node.
    void DetachNodes(const std::vector<const CNode*>& nodes);

    // --- Inspection of the built graph (tests, tools) -----------------------------------------
    bool IsRoadUnit(int ux, int uy) const { return RoadIndex(ux, uy) >= 0; }
    // Road units in the order the step visits them: column by column, top to bottom.
    int ActiveUnitCount() const { return static_cast<int>(m_roads.size()); }
    Point ActiveUnit(int index) const;
    // 0 for a unit that is not road.
    int UnitSpeedLimit(int ux, int uy) const;
    // Index into Lights() of the light holding cars on the unit, or -1.
    int UnitLight(int ux, int uy) const;
    // The moves offered to a car standing on the unit with that heading (empty off the road).
    const SimExitList& UnitExits(int ux, int uy, int heading) const;
    // The cars in array order.
    std::span<const SimCar> Cars() const;
    int CarCapacity() const { return static_cast<int>(m_cars.size()); }
    // Puts a car into the next free slot at its (x, y), as given, born at source `sourceIndex`
    // (-1: none, it counts nowhere). For scenarios set up by hand. Refused off the road, on an
    // occupied unit, when the array is full, for a speed above 127, a heading or exit out of
    // range, or a birth time below 1.
    bool InjectCar(const SimCar& car, int sourceIndex = -1);
    // Bytes held by the built simulation (unit records, grids, tables, cars, queue).
    std::size_t AllocatedBytes() const;

private:
    // What the step seldom reads of a road unit; its speed limit and exit lists are kept in
    // arrays of their own.
    struct RoadUnit {
        std::uint16_t x = 0;
        std::uint16_t y = 0;
        std::int32_t light = -1;
        std::int32_t source = -1;
    };
    // What the step reads and writes of a car, kept apart from the SimCar records (which hold
    // the rest, and are brought up to date only when someone reads them) so that the loops over
    // the cars stay in cache.
    struct CarState {
        std::int32_t unit = 0; // road index
        std::int32_t speed = 0;
        std::int8_t slowDownPercent = 5;
        std::int8_t maxSpeed = 100;
        std::int8_t heading = 0;
        std::int8_t exit = -1;
        std::int8_t patience = 10;
        std::uint8_t flags = 0;
        std::uint8_t moveCount = 0;     // moves in the step being run
        std::uint8_t lastMoveCount = 0; // moves in the last step run (what SimCar shows)
    };
    static constexpr std::uint8_t CanMove = 1;
    static constexpr std::uint8_t OnSink = 2;   // no move offered for its heading: it leaves
    static constexpr std::uint8_t Departed = 4; // left the network (birthTime 0)

    struct alignas(64) ExitTable {
        std::array<SimExitList, 8> lists{};
        // The headings of the lists, at most three, each numbered in order of first appearance:
        // the slot of a heading in the unit's UnitLinks::steps, or NoStepSlot for any other.
        std::array<std::int8_t, 8> stepSlot{};
        friend bool operator==(const ExitTable&, const ExitTable&) = default;
    };
    static constexpr std::int8_t NoStepSlot = 3;
    struct Candidate {
        int heading = -1;
        int weight = 0;
    };
    // What SetUpUnit was told about a unit, kept until the road units are numbered.
    struct UnitSetup {
        int speedLimit = 0;
        int light = -1;
        std::array<Candidate, 3> candidates{};
        int trimHeading = -1; // drop the last entry of this heading's list (crossroad corners)
    };
    // Unit positions while building: nodes loaded from a file may lie far outside the grid.
    struct UnitPos {
        std::int64_t x = 0;
        std::int64_t y = 0;
    };
    struct SourceMark {
        std::int64_t unit = 0;
        int source = 0;
    };

    // Graph construction (UnitGraph.cpp).
    void FreeBuild();
    void BuildNodeUnits(const CNode& node);
    int SetUpUnit(std::int64_t x, std::int64_t y, int limit, int light,
                  std::array<Candidate, 3> candidates);
    void SetUpRoadCell(std::int64_t cx, std::int64_t cy, int o, int limit, int light);
    static UnitPos GetCellUnit(std::int64_t cx, std::int64_t cy, int corner);
    int AddLight(const NodeProps& props, UnitPos unit, int direction, bool green);
    void NumberRoadUnits();
    static ExitTable MakeExitTable(const UnitSetup& setup);

    // The step (Step.cpp).
    void SubStep(int s);
    void EndSubStep();
    void MoveCar(int from, int to, int slot, int moveHeading);
    void PlaceCar(int unit, int slot);
    // Moves made by the step are one unit long: the heading of the move from the previous unit
    // is known without the positions. A car that comes onto a sink is visited next time.
    void SetHeadingFrom(CarState& car, int moveHeading) {
        car.heading = static_cast<std::int8_t>(moveHeading);
        const bool sink = Exits(car.unit, moveHeading).count == 0;
        car.flags = static_cast<std::uint8_t>((car.flags & ~OnSink) | (sink ? OnSink : 0));
        if (sink)
            m_scratch.sinkPending[static_cast<std::size_t>(car.unit) / 64] |= std::uint64_t{1}
                                                                              << (car.unit % 64);
    }
    void TickLights();
    void UpdateGate(int light);
    void RemoveDepartedCarsAndAdaptSpeeds();
    void Births();
    void LeaveNetwork(int slot, int road);
    // The car standing on the unit when the sub-step began and still there, or -1.
    int CarAtStart(int road) const {
        return std::max(m_carGrid[static_cast<std::size_t>(road)], -1);
    }
    void PublishCars() const;

    int RoadIndex(int ux, int uy) const;
    const SimExitList& Exits(int road, int heading) const {
        return m_exitTables[m_links[static_cast<std::size_t>(road)].exitTable]
            .lists[static_cast<std::size_t>(heading)];
    }
    // The road unit one step away in that heading, or -1.
    int Neighbour(int road, int heading) const {
        const int slot = m_exitTables[m_links[static_cast<std::size_t>(road)].exitTable]
                             .stepSlot[static_cast<std::size_t>(heading)];
        if (slot == NoStepSlot)
            return NeighbourOffList(road, heading);
        const int d = m_links[static_cast<std::size_t>(road)].steps[static_cast<std::size_t>(slot)];
        return d == 0 ? -1 : road + d;
    }
    // The same for a heading none of the unit's lists offers (a car put in by hand).
    int NeighbourOffList(int road, int heading) const;

    IRandomSource& m_random;
    bool m_built = false;
    int m_unitWidth = 0;
    int m_unitHeight = 0;
    std::vector<SimSource> m_sources;
    std::vector<SimLight> m_lights;
    int m_carCount = 0;
    int m_pendingObstacles = 0;
    int m_lastCarId = 0;
    SimStats m_stats;

    // Per unit of the grid: the road index (>= 0), -1, or -2 - s for a unit of road end s that
    // is not road itself (the status bar names the road end under the mouse).
    std::vector<std::int32_t> m_unitMap;
    std::vector<RoadUnit> m_roads;
    std::vector<ExitTable> m_exitTables;
    // What the step reads of a road unit where a car stands, in one record so that it costs
    // one cache line.
    struct UnitLinks {
        std::int32_t speedLimit = 0;
        // Its exit lists: an index into m_exitTables, which holds each distinct set of eight
        // lists once.
        std::uint32_t exitTable = 0;
        // Per slot of its exit headings (ExitTable::stepSlot): how far along the road-unit
        // numbering the unit one step away in that heading lies, or 0 when it is not road.
        // Neighbours are never more than two columns of units apart, so the distance fits in
        // 16 bits. Only the headings the unit offers are kept: the step looks up no other.
        std::array<std::int16_t, 3> steps{};
        // The last sub-step in which a car may leave the unit now, from its speed limit
        // (capped; a car never goes faster than 100) and its light (-1 while red).
        std::int8_t gate = 0;
    };
    std::vector<UnitLinks> m_links;
    // Birth unit of each source as a road index, or -1 when it lies outside the grid.
    std::vector<std::int32_t> m_sourceUnits;
    // Car slot per road unit, or -1. During a sub-step a car that moves in is written as
    // -2 - slot: the unit counts as free for what was there when the sub-step began.
    std::vector<std::int32_t> m_carGrid;
    // The road units each light holds, light by light: m_lightUnits[m_lightUnitStart[l]...].
    std::vector<std::int32_t> m_lightUnits;
    std::vector<std::int32_t> m_lightUnitStart;

    // Scratch of the step, sized by the build so that the step never allocates. Each sub-step
    // clears what it touched, so the cost follows the cars, not the network.
    struct Scratch {
        std::vector<std::int8_t> requestCount; // per road unit: requests waiting, or Vacated
        std::vector<std::int16_t> requests;    // 8 per road unit: distances to the askers
        // Bitsets over the road units: units the request pass visits (a ready car, or one that
        // leaves), units asked for, and units where a car came onto a sink (visited next time).
        std::vector<std::uint64_t> visit;
        std::vector<std::uint64_t> requested;
        std::vector<std::uint64_t> sinkPending;
        std::vector<std::int32_t> arrivals;   // units a car moved into
        std::vector<std::int32_t> visitUnits; // units the request pass visits, in order
        std::vector<std::int32_t> touched;    // units asked for
        std::vector<std::int32_t> queue;      // the pass being served
        std::vector<std::int32_t> insertions; // units freed during the pass
        std::vector<std::int32_t> readyCars;  // slots, array order
        std::vector<std::int32_t> movers;     // slots of the cars with speed, array order
        // Cars that left: their unit is freed at the end of this sub-step, or of the next one
        // when they left while not ready. Pairs (unit, slot).
        std::vector<std::int32_t> leaveNow;
        std::vector<std::int32_t> leaveLater;
        std::vector<std::uint32_t> draws; // slowing draws of a sub-step, birth draws
        int moverCount = 0;
        int arrivalCount = 0;
        int leaveNowCount = 0;
        int leaveLaterCount = 0;

        void Allocate(std::size_t roads, std::size_t sources);
        std::size_t Bytes() const;
    };
    Scratch m_scratch;
    // The sub-steps and movers of the next step are known (from the speeds the last step left).
    bool m_prepared = false;
    int m_subSteps = 1;
    std::vector<CarState> m_carStates;
    mutable std::vector<SimCar> m_cars;
    mutable bool m_carsStale = false;

    // Only while building.
    std::vector<UnitSetup> m_setups;
    std::vector<SourceMark> m_sourceMarks;
};
