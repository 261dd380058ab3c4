// Construction of the unit graph: what each node makes of its units (speed limits, lights and
// candidate moves), the sources of the road ends and the lights of the junctions.
#include "model/Direction.h"
#include "model/Doc.h"
#include "model/Node.h"
#include "sim/UnitGraphBuilder.h"

#include <algorithm>
#include <limits>

namespace {

// Exit of the four units of a turn, relative to its orientation, from corner o on.
constexpr std::array<int, 4> TurnExitTable{0, 1, 1, 2};

constexpr int DiagonalTowards(int corner) {
    return 4 + Wrap4(corner);
}

constexpr int Clamp32(std::int64_t v) {
    return static_cast<int>(std::clamp<std::int64_t>(v, std::numeric_limits<int>::min(),
                                                     std::numeric_limits<int>::max()));
}

} // namespace

void CUnitGraphBuilder::Build(const CDoc& doc) {
    // The document's own size: the graph must match the grid its nodes were checked against.
    m_graph = UnitGraph{};
    m_graph.unitWidth = 2 * std::max(doc.m_width, 0);
    m_graph.unitHeight = 2 * std::max(doc.m_height, 0);
    m_sources.clear();
    m_lights.clear();
    m_graph.unitMap.assign(static_cast<std::size_t>(m_graph.unitWidth) *
                               static_cast<std::size_t>(m_graph.unitHeight),
                           NotRoad);
    std::size_t roadEnds = 0;
    for (const auto& node : doc.m_nodes)
        roadEnds += node->m_type == RoadEnd ? 1 : 0;
    m_sources.reserve(roadEnds);
    m_graph.sourceUnits.reserve(roadEnds);
    for (const auto& node : doc.m_nodes)
        BuildNodeUnits(*node);
    NumberRoadUnits();
}

void CUnitGraphBuilder::BuildNodeUnits(const CNode& node) {
    const NodeProps& p = node.m_props;
    const int limit = p.speedLimit;
    const int o = Wrap4(node.m_orientation);
    const std::int64_t x = node.m_x;
    const std::int64_t y = node.m_y;
    const auto weight = [&p](int d) {
        return p.exitProbability[static_cast<std::size_t>(Wrap4(d))];
    };

    switch (node.m_type) {
    case RoadEnd: {
        const UnitPos birth = GetCellUnit(x, y, o);
        const UnitPos sink = GetCellUnit(x, y, o + 3);
        SimSource source;
        source.node = &node;
        source.x = Clamp32(birth.x);
        source.y = Clamp32(birth.y);
        source.probability = p.newCarProbability;
        source.heading = o;
        source.lastStatistics = p.statistics;
        const int s = static_cast<int>(m_sources.size());
        m_sources.push_back(source);
        const int birthSetup = SetUpUnit(birth.x, birth.y, limit, -1, {{{o, 1}}});
        // Numbered later; remember the unit itself (or that it lies outside the grid).
        m_graph.sourceUnits.push_back(
            birthSetup < 0 ? -1 : static_cast<std::int32_t>(birth.y * m_graph.unitWidth + birth.x));
        SetUpUnit(sink.x, sink.y, limit, -1, {});
        for (int k = 0; k < 4; ++k) {
            const UnitPos u = GetCellUnit(x, y, k);
            if (u.x >= 0 && u.y >= 0 && u.x < m_graph.unitWidth && u.y < m_graph.unitHeight)
                m_sourceMarks.push_back({u.y * m_graph.unitWidth + u.x, s});
        }
        break;
    }
    case Turn:
        for (int k = 0; k < 4; ++k) {
            const UnitPos u = GetCellUnit(x, y, o + k);
            SetUpUnit(u.x, u.y, limit, -1,
                      {{{Wrap4(o + TurnExitTable[static_cast<std::size_t>(k)]), 1}}});
        }
        break;
    case StraightRoad: {
        // Only the cells inside the grid: a road from a file may run far beyond it.
        const Offset d = DirectionOffset[static_cast<std::size_t>(o)];
        const std::int64_t gw = m_graph.unitWidth / 2;
        const std::int64_t gh = m_graph.unitHeight / 2;
        std::int64_t first = 0;
        std::int64_t last = std::max(node.m_length, 0);
        const auto clip = [&first, &last](std::int64_t start, int step, std::int64_t size) {
            if (step == 0) {
                if (start < 0 || start >= size)
                    last = -1;
            } else if (step > 0) {
                first = std::max(first, -start);
                last = std::min(last, size - 1 - start);
            } else {
                first = std::max(first, start - (size - 1));
                last = std::min(last, start);
            }
        };
        clip(x, d.dx, gw);
        clip(y, d.dy, gh);
        for (std::int64_t i = first; i <= last; ++i)
            SetUpRoadCell(x + i * d.dx, y + i * d.dy, o, limit, -1);
        break;
    }
    case TJunction: {
        const std::int64_t cx = x + 1;
        const std::int64_t cy = y + 1;
        const auto lightUnit = [cx, cy](int corner) {
            UnitPos u = GetCellUnit(cx, cy, corner);
            const Offset d = DiagonalOffset[static_cast<std::size_t>(Wrap4(corner))];
            return UnitPos{u.x + d.dx, u.y + d.dy};
        };
        const int la = AddLight(p, lightUnit(o), o + 2, true);
        const int lb = AddLight(p, lightUnit(o + 1), o + 3, false);
        for (int j = 0; j < 4; ++j) {
            if (j == Wrap4(o + 3))
                continue;
            const Offset d = DirectionOffset[static_cast<std::size_t>(j)];
            SetUpRoadCell(cx + d.dx, cy + d.dy, j, limit, j == Wrap4(o + 1) ? la : lb);
        }
        const auto centre = [&](int corner, std::array<Candidate, 3> candidates) {
            const UnitPos u = GetCellUnit(cx, cy, corner);
            SetUpUnit(u.x, u.y, limit, -1, candidates);
        };
        centre(o, {{{o, weight(o)}, {DiagonalTowards(o + 2), weight(o + 2)}, {-1, 0}}});
        centre(o + 1, {{{o, weight(o)}, {Wrap4(o + 1), weight(o + 1)}, {-1, 0}}});
        centre(o + 2, {{{Wrap4(o + 2), weight(o + 2)}, {-1, 0}, {-1, 0}}});
        centre(o + 3,
               {{{Wrap4(o + 2), weight(o + 2)}, {DiagonalTowards(o + 1), weight(o + 1)}, {-1, 0}}});
        break;
    }
    case Crossroad: {
        const std::int64_t cx = x + 1;
        const std::int64_t cy = y + 1;
        for (int k = 0; k < 4; ++k) {
            UnitPos lu = GetCellUnit(cx, cy, k + 1);
            const Offset dd = DiagonalOffset[static_cast<std::size_t>(Wrap4(k + 1))];
            const int light = AddLight(p, {lu.x + dd.dx, lu.y + dd.dy}, k + 3, k % 2 == 1);
            const Offset d = DirectionOffset[static_cast<std::size_t>(k)];
            SetUpRoadCell(cx + d.dx, cy + d.dy, k, limit, light);
            const UnitPos u = GetCellUnit(cx, cy, k);
            const int setup = SetUpUnit(u.x, u.y, limit, -1,
                                        {{{k, weight(k)},
                                          {DiagonalTowards(k + 2), weight(k + 2)},
                                          {Wrap4(k + 3), weight(k + 3)}}});
            // A car passing the corner straight on may only carry on straight.
            if (setup >= 0)
                m_setups[static_cast<std::size_t>(setup)].trimHeading = k;
        }
        break;
    }
    default:
        break;
    }
}

int CUnitGraphBuilder::SetUpUnit(std::int64_t x, std::int64_t y, int limit, int light,
                           std::array<Candidate, 3> candidates) {
    if (x < 0 || y < 0 || x >= m_graph.unitWidth || y >= m_graph.unitHeight)
        return -1;
    std::int32_t& slot = m_graph.unitMap[static_cast<std::size_t>(y * m_graph.unitWidth + x)];
    // Overlapping nodes (possible in a file) set a unit up twice: the later node wins, and the
    // unit is still counted once.
    if (slot < 0) {
        slot = static_cast<std::int32_t>(m_setups.size());
        m_setups.emplace_back();
    }
    UnitSetup& setup = m_setups[static_cast<std::size_t>(slot)];
    setup.speedLimit = limit;
    setup.light = light;
    setup.candidates = candidates;
    setup.trimHeading = -1;
    return slot;
}

void CUnitGraphBuilder::SetUpRoadCell(std::int64_t cx, std::int64_t cy, int o, int limit, int light) {
    // The lane on the right of heading o leaves through side o, the other through side o + 2;
    // the light holds the car on the last unit of the lane leaving through side o + 2.
    const int forward = Wrap4(o);
    const int back = Wrap4(o + 2);
    const UnitPos u0 = GetCellUnit(cx, cy, o);
    const UnitPos u1 = GetCellUnit(cx, cy, o + 1);
    const UnitPos u2 = GetCellUnit(cx, cy, o + 2);
    const UnitPos u3 = GetCellUnit(cx, cy, o + 3);
    SetUpUnit(u0.x, u0.y, limit, -1, {{{forward, 1}, {-1, 0}, {-1, 0}}});
    SetUpUnit(u1.x, u1.y, limit, -1, {{{forward, 1}, {-1, 0}, {-1, 0}}});
    SetUpUnit(u2.x, u2.y, limit, light, {{{back, 1}, {-1, 0}, {-1, 0}}});
    SetUpUnit(u3.x, u3.y, limit, -1, {{{back, 1}, {-1, 0}, {-1, 0}}});
}

CUnitGraphBuilder::UnitPos CUnitGraphBuilder::GetCellUnit(std::int64_t cx, std::int64_t cy, int corner) {
    const Offset c = CornerOffset[static_cast<std::size_t>(Wrap4(corner))];
    return {2 * cx + c.dx, 2 * cy + c.dy};
}

int CUnitGraphBuilder::AddLight(const NodeProps& props, UnitPos unit, int direction, bool green) {
    // A light that starts red swaps its durations, so that the lights of one junction change
    // together and crossing branches always show opposite colours.
    SimLight light;
    light.x = Clamp32(unit.x);
    light.y = Clamp32(unit.y);
    light.direction = Wrap4(direction);
    light.green = green;
    light.countdown = props.lightSync;
    light.greenTime = green ? props.greenDuration : props.redDuration;
    light.redTime = green ? props.redDuration : props.greenDuration;
    m_lights.push_back(light);
    return static_cast<int>(m_lights.size()) - 1;
}
