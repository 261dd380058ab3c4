#pragma once

#include "model/Geometry.h"
#include "model/NodeProps.h"
#include "sim/Random.h"
#include "sim/SimTypes.h"
#include "sim/StepScratch.h"
#include "sim/TrafficState.h"
#include "sim/UnitGraph.h"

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
// It holds three things that change at different times: the unit graph (built once, then only
// read), the traffic (everything that decides later results: SaveTraffic and RestoreTraffic copy
// it out and back in) and the step's own buffers. Storage of the size of the unit grid exists
// only between a build and the next AllocSimArrays, so an editing view holds none of it.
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
    int UnitWidth() const { return m_graph.unitWidth; }
    int UnitHeight() const { return m_graph.unitHeight; }

    // --- The traffic as a value ----------------------------------------------------------------
    // A copy of the traffic (cars in use only). Together with the random source's state it
    // decides every later step.
    TrafficState SaveTraffic() const;
    // The same into a copy made before, reusing its memory.
    void SaveTraffic(TrafficState& into) const;
    // Puts back traffic saved from this simulation since its last build. Refused (false, nothing
    // changed) for traffic that does not fit the graph.
    bool RestoreTraffic(const TrafficState& traffic);

    // --- What the view draws and the status panes show ----------------------------------------
    // Heading of the unit's arrow in the simulation background, or -1 when it has none.
    int ArrowHeading(int ux, int uy) const;
    const std::vector<SimLight>& Lights() const {
        if (m_countdownsStale)
            WriteCountdowns();
        return m_traffic.lights;
    }
    // The car standing on the unit, or null (also outside the unit grid or before a build).
    const SimCar* CarAt(int ux, int uy) const;
    // The road end the unit belongs to, or null.
    const SimSource* SourceAt(int ux, int uy) const;
    const std::vector<SimSource>& Sources() const { return m_traffic.sources; }
    int CarCount() const { return m_traffic.carCount; }
    const SimStats& Stats() const { return m_traffic.stats; }
    SimStats& Stats() { return m_traffic.stats; }

    // One more obstacle car: the next car born anywhere will be one.
    void AddPendingObstacle() { ++m_traffic.pendingObstacles; }
    int PendingObstacles() const { return m_traffic.pendingObstacles; }

    // The document is about to destroy these nodes: sources keep their last known statistics
    // flag and stop reading the node.
    void DetachNodes(const std::vector<const CNode*>& nodes);

    // --- Measures of the run ------------------------------------------------------------------
    // Cars that moved to another unit in the last step: a car that went three units counts once,
    // a swap counts two. Leaving the network is not a move (it counts as an arrival): a car
    // that leaves from the unit where the step found it does not count, one that moved before
    // leaving does.
    std::int64_t MovedLastStep() const { return m_traffic.movedLastStep; }
    // Per road unit counters, off by default (then they cost nothing). Turning them on starts
    // them from 0 at the current time; turning them off forgets them. Only once built: a build
    // switches them off.
    void SetUnitCounters(bool on);
    bool UnitCountersOn() const { return !m_traffic.unitCounters.empty(); }
    // Indexed like ActiveUnit; empty while off.
    std::span<const UnitCounter> UnitCounters() const { return m_traffic.unitCounters; }
    // Simulation time when the counters were switched on.
    std::int64_t UnitCountersSince() const { return m_traffic.unitCountersSince; }
    // The largest passages count of any road unit (0 while off): kept as the run steps, so
    // that a reader need not visit every unit.
    std::int64_t MostPassages() const { return m_mostPassages; }

    // --- Inspection of the built graph (tests, tools) -----------------------------------------
    bool IsRoadUnit(int ux, int uy) const { return m_graph.RoadIndex(ux, uy) >= 0; }
    // Road units in the order the step visits them: column by column, top to bottom.
    int ActiveUnitCount() const { return static_cast<int>(m_graph.roads.size()); }
    Point ActiveUnit(int index) const;
    // 0 for a unit that is not road.
    int UnitSpeedLimit(int ux, int uy) const;
    // Index of the road unit into UnitCounters(), or -1 off the road. The graph does not change
    // until the next build, so this may be read while another thread steps.
    int RoadIndex(int ux, int uy) const { return m_graph.RoadIndex(ux, uy); }
    // Index into Lights() of the light holding cars on the unit, or -1.
    int UnitLight(int ux, int uy) const;
    // The moves offered to a car standing on the unit with that heading (empty off the road).
    const SimExitList& UnitExits(int ux, int uy, int heading) const;
    // The cars in array order.
    std::span<const SimCar> Cars() const;
    int CarCapacity() const { return static_cast<int>(m_traffic.records.size()); }
    // Puts a car into the next free slot at its (x, y), as given, born at source `sourceIndex`
    // (-1: none, it counts nowhere). For scenarios set up by hand. Refused off the road, on an
    // occupied unit, when the array is full, for a speed above 127, a heading or exit out of
    // range, or a birth time below 1.
    bool InjectCar(const SimCar& car, int sourceIndex = -1);
    // Bytes held by the built simulation (unit records, grids, tables, cars, queue).
    std::size_t AllocatedBytes() const;
    // Where the step clears its request states and numbers them from 1 again (about every few
    // thousand sub-steps of the largest city); tests set it low so that this runs every few
    // sub-steps. Results do not depend on it. Only once built: a build sets the largest.
    void SetRequestNumberingLimit(int lastFirstPlace);

private:
    // The step (Step.cpp), phase by phase.
    void SubStep(int s);
    void TakeSinkArrivals();
    void Readiness(int s);
    void Requests();
    void Resolution();
    void Patience();
    void EndSubStep();
    void ForgetRequests();
    void CountStoppedCars();
    void CountPassage(const CarState& car);
    void PlaceCar(int unit, int slot);
    // Moves made by the step are one unit long: the heading of the move from the previous unit
    // is known without the positions. A car that comes onto a sink is visited next time.
    void SetHeadingFrom(CarState& car, int moveHeading) {
        car.heading = static_cast<std::int8_t>(moveHeading);
        const bool sink = m_graph.IsSink(car.unit, moveHeading);
        car.flags = static_cast<std::uint8_t>((car.flags & ~CarOnSink) | (sink ? CarOnSink : 0));
        m_cache.sinkPending.Add(static_cast<std::size_t>(car.unit), sink);
    }
    // The car array around the sub-steps (StepCars.cpp).
    void TickLights();
    // Brings the lights' countdowns in the traffic up to date with the schedule.
    void WriteCountdowns() const;
    void UpdateGate(int light);
    void PrepareMovers();
    void RemoveDepartedCarsAndAdaptSpeeds();
    void Births();
    void LeaveNetwork(int slot, int road);
    // Works out the step cache anew from the graph and the traffic.
    void RebuildCache();
    void RecountMostPassages();
    void PublishCars() const;
    void FreeBuild();

    IRandomSource& m_random;
    bool m_built = false;
    UnitGraph m_graph;
    // The traffic but its car grid, which is in m_units.
    TrafficState m_traffic;
    // Per road unit: the car grid, and the requests of the sub-step being run.
    LargeVector<UnitSlot> m_units;
    StepCache m_cache;
    StepScratch m_scratch;
    // The per-unit counters while a step runs with them on, else null.
    UnitCounter* m_counters = nullptr;
    // MostPassages(): updated with each passage counted, worked out again when the counters
    // are switched on or restored.
    std::int64_t m_mostPassages = 0;
    // The cars as SimCar records for those who read them, brought up to date when read.
    mutable LargeVector<SimCar> m_published;
    mutable bool m_publishedStale = false;
    // The step keeps the lights' countdowns in m_cache.lights; those in m_traffic are brought up
    // to date when read.
    mutable bool m_countdownsStale = false;
};
