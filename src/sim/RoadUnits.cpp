// Numbering of the road units once every node has set its units up: the order the step visits
// them in, their exit lists (each distinct set stored once), neighbours, lights and sources.
#include "model/Direction.h"
#include "sim/Simulation.h"

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <unordered_map>

namespace {

Offset HeadingStep(int h) {
    return h < 4 ? DirectionOffset[static_cast<std::size_t>(h)]
                 : DiagonalOffset[static_cast<std::size_t>(h - 4)];
}

} // namespace

CSimulation::ExitTable CSimulation::MakeExitTable(const UnitSetup& setup) {
    std::size_t n = 0;
    while (n < setup.candidates.size() && setup.candidates[n].heading >= 0)
        ++n;
    ExitTable table;
    for (int h = 0; h < 8; ++h) {
        SimExitList& list = table.lists[static_cast<std::size_t>(h)];
        std::array<const Candidate*, 3> admitted{};
        int count = 0;
        std::int64_t total = 0;
        for (std::size_t i = 0; i < n; ++i) {
            const Candidate& c = setup.candidates[i];
            // Within a quarter turn either way: no sharp turn, no U-turn.
            const int d = std::abs(HeadingAngle[static_cast<std::size_t>(h)] -
                                   HeadingAngle[static_cast<std::size_t>(c.heading)]);
            if (d <= 2 || d >= 6) {
                admitted[static_cast<std::size_t>(count++)] = &c;
                total += c.weight;
            }
        }
        std::int64_t sum = 0;
        for (int i = 0; i < count; ++i) {
            const Candidate& c = *admitted[static_cast<std::size_t>(i)];
            sum += c.weight;
            // Weights from a file may be anything; a draw is 0..99, so clamping to 0..100
            // changes no choice.
            const std::int64_t percent = total == 0 ? 0 : (100 * sum) / total;
            SimExit& e = list.entries[static_cast<std::size_t>(i)];
            e.heading = static_cast<std::int8_t>(c.heading);
            e.cumulativePercent =
                static_cast<std::int8_t>(std::clamp<std::int64_t>(percent, 0, 100));
        }
        list.count = static_cast<std::int8_t>(count);
    }
    if (setup.trimHeading >= 0) {
        SimExitList& list = table.lists[static_cast<std::size_t>(setup.trimHeading)];
        if (list.count > 0) {
            --list.count;
            list.entries[static_cast<std::size_t>(list.count)] = SimExit{};
        }
    }
    table.stepSlot.fill(NoStepSlot);
    std::int8_t slots = 0;
    for (const SimExitList& list : table.lists)
        for (int i = 0; i < list.count; ++i) {
            std::int8_t& slot =
                table.stepSlot[static_cast<std::size_t>(list.entries[static_cast<std::size_t>(i)].heading)];
            if (slot == NoStepSlot && slots < NoStepSlot)
                slot = slots++;
        }
    return table;
}

namespace {

struct ExitTableHash {
    template <class T> std::size_t operator()(const T& table) const {
        std::size_t h = 1469598103934665603ULL;
        for (const SimExitList& list : table.lists) {
            std::size_t v = static_cast<std::size_t>(static_cast<std::uint8_t>(list.count));
            for (const SimExit& e : list.entries)
                v = (v << 16) ^
                    (static_cast<std::size_t>(static_cast<std::uint8_t>(e.heading)) << 8) ^
                    static_cast<std::uint8_t>(e.cumulativePercent);
            h = (h ^ v) * 1099511628211ULL;
        }
        return h;
    }
};

} // namespace

int CSimulation::NeighbourOffList(int road, int heading) const {
    const RoadUnit& unit = m_roads[static_cast<std::size_t>(road)];
    const Offset d = HeadingStep(heading);
    const int nx = unit.x + d.dx;
    const int ny = unit.y + d.dy;
    if (nx < 0 || ny < 0 || nx >= m_unitWidth || ny >= m_unitHeight)
        return -1;
    const std::int32_t n = m_unitMap[static_cast<std::size_t>(ny) *
                                         static_cast<std::size_t>(m_unitWidth) +
                                     static_cast<std::size_t>(nx)];
    const std::int64_t distance = std::int64_t{n} - road;
    if (n < 0 || distance < std::numeric_limits<std::int16_t>::min() ||
        distance > std::numeric_limits<std::int16_t>::max())
        return -1;
    return n;
}

void CSimulation::NumberRoadUnits() {
    const std::size_t w = static_cast<std::size_t>(m_unitWidth);
    const std::size_t h = static_cast<std::size_t>(m_unitHeight);
    // Column by column, top to bottom, without walking the grid against its memory order.
    std::vector<std::int32_t> columnStart(w + 1, 0);
    for (std::size_t y = 0; y < h; ++y)
        for (std::size_t x = 0; x < w; ++x)
            if (m_unitMap[y * w + x] >= 0)
                ++columnStart[x + 1];
    for (std::size_t x = 0; x < w; ++x)
        columnStart[x + 1] += columnStart[x];

    const std::size_t roads = m_setups.size();
    m_roads.assign(roads, RoadUnit{});
    m_links.assign(roads, UnitLinks{});
    std::unordered_map<ExitTable, std::uint32_t, ExitTableHash> tables;
    for (std::size_t y = 0; y < h; ++y) {
        for (std::size_t x = 0; x < w; ++x) {
            std::int32_t& slot = m_unitMap[y * w + x];
            if (slot < 0)
                continue;
            const UnitSetup& setup = m_setups[static_cast<std::size_t>(slot)];
            const std::int32_t r = columnStart[x]++;
            RoadUnit& unit = m_roads[static_cast<std::size_t>(r)];
            unit.x = static_cast<std::uint16_t>(x);
            unit.y = static_cast<std::uint16_t>(y);
            m_links[static_cast<std::size_t>(r)].speedLimit = setup.speedLimit;
            unit.light = setup.light;
            const ExitTable table = MakeExitTable(setup);
            const auto [it, added] =
                tables.try_emplace(table, static_cast<std::uint32_t>(m_exitTables.size()));
            if (added)
                m_exitTables.push_back(table);
            m_links[static_cast<std::size_t>(r)].exitTable = it->second;
            slot = r;
        }
    }
    std::vector<UnitSetup>().swap(m_setups);

    for (std::size_t r = 0; r < roads; ++r) {
        const ExitTable& table = m_exitTables[m_links[r].exitTable];
        for (int heading = 0; heading < 8; ++heading) {
            const int slot = table.stepSlot[static_cast<std::size_t>(heading)];
            if (slot != NoStepSlot) {
                const int n = NeighbourOffList(static_cast<int>(r), heading);
                m_links[r].steps[static_cast<std::size_t>(slot)] =
                    static_cast<std::int16_t>(n < 0 ? 0 : n - static_cast<int>(r));
            }
        }
    }

    for (const SourceMark& mark : m_sourceMarks) {
        std::int32_t& v = m_unitMap[static_cast<std::size_t>(mark.unit)];
        if (v >= 0)
            m_roads[static_cast<std::size_t>(v)].source = mark.source;
        else
            v = -2 - mark.source;
    }
    std::vector<SourceMark>().swap(m_sourceMarks);

    m_lightUnitStart.assign(m_lights.size() + 1, 0);
    for (const RoadUnit& unit : m_roads)
        if (unit.light >= 0)
            ++m_lightUnitStart[static_cast<std::size_t>(unit.light) + 1];
    for (std::size_t l = 0; l < m_lights.size(); ++l)
        m_lightUnitStart[l + 1] += m_lightUnitStart[l];
    m_lightUnits.assign(static_cast<std::size_t>(m_lightUnitStart.back()), 0);
    std::vector<std::int32_t> fill(m_lightUnitStart.begin(), m_lightUnitStart.end() - 1);
    for (std::size_t r = 0; r < roads; ++r)
        if (m_roads[r].light >= 0)
            m_lightUnits[static_cast<std::size_t>(
                fill[static_cast<std::size_t>(m_roads[r].light)]++)] = static_cast<std::int32_t>(r);
    for (std::size_t r = 0; r < roads; ++r)
        m_links[r].gate = static_cast<std::int8_t>(std::clamp(m_links[r].speedLimit, -1, 127));
    for (std::size_t l = 0; l < m_lights.size(); ++l)
        UpdateGate(static_cast<int>(l));

    for (std::int32_t& unit : m_sourceUnits)
        if (unit >= 0)
            unit = std::max(m_unitMap[static_cast<std::size_t>(unit)], -1);
}
