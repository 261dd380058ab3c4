#pragma once

#include "sim/Random.h"
#include "sim/SimTypes.h"

#include <cstdint>
#include <vector>

class CDoc;
class CNode;

// One traffic simulation on the unit grid of a document: every cell is 2 x 2 units, a unit holds
// at most one car. Built from the document's nodes when a run starts (a snapshot: later edits do
// not reach it, except the statistics flag of road ends), then advanced by Step.
//
// Storage of the size of the unit grid exists only between a build and the next
// AllocSimArrays, so an editing view holds none of it.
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

    bool IsBuilt() const;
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

private:
    IRandomSource& m_random;
    int m_unitWidth = 0;
    int m_unitHeight = 0;
    std::vector<SimSource> m_sources;
    std::vector<SimLight> m_lights;
    int m_carCount = 0;
    int m_pendingObstacles = 0;
    int m_lastCarId = 0;
    SimStats m_stats;
    // The unit records, the car grids, the active units and the car array follow in the
    // implementation's own compact layout.
};
