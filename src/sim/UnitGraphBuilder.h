#pragma once

#include "model/NodeProps.h"
#include "sim/SimTypes.h"
#include "sim/UnitGraph.h"

#include <array>
#include <cstdint>
#include <vector>

class CDoc;
class CNode;

// Builds the unit graph of a document, nodes in list order, with the road ends and the lights
// the traffic starts from. What it needs only while building stays here.
class CUnitGraphBuilder {
public:
    CUnitGraphBuilder(UnitGraph& graph, std::vector<SimSource>& sources,
                      std::vector<SimLight>& lights)
        : m_graph(graph), m_sources(sources), m_lights(lights) {}

    void Build(const CDoc& doc);

private:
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

    // UnitGraph.cpp: what each node makes of its units.
    void BuildNodeUnits(const CNode& node);
    int SetUpUnit(std::int64_t x, std::int64_t y, int limit, int light,
                  std::array<Candidate, 3> candidates);
    void SetUpRoadCell(std::int64_t cx, std::int64_t cy, int o, int limit, int light);
    static UnitPos GetCellUnit(std::int64_t cx, std::int64_t cy, int corner);
    int AddLight(const NodeProps& props, UnitPos unit, int direction, bool green);
    // RoadUnits.cpp: numbering, exit tables, neighbours, lights and sources of the road units.
    void NumberRoadUnits();
    static ExitTable MakeExitTable(const UnitSetup& setup);

    UnitGraph& m_graph;
    std::vector<SimSource>& m_sources;
    std::vector<SimLight>& m_lights;
    // While the nodes set their units up, the unit map holds indices into m_setups.
    std::vector<UnitSetup> m_setups;
    std::vector<SourceMark> m_sourceMarks;
};
