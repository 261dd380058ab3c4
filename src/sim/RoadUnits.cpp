// Numbering of the road units once every node has set its units up: the order the step visits
// them in, their exit lists (each distinct set stored once), neighbours, lights and sources.
#include "model/Direction.h"
#include "model/Doc.h"
#include "sim/UnitGraphBuilder.h"

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <unordered_map>

namespace {

// Headings 0 to 3 take the straight offsets, 4 to 7 the diagonal ones.
Offset HeadingStep(int h) {
    return h < 4 ? DirectionOffset[static_cast<std::size_t>(h)]
                 : DiagonalOffset[static_cast<std::size_t>(h - 4)];
}

} // namespace

// For each of the 8 headings h: the candidates whose heading is close to h, in their order, with
// cumulative percents. Then a step slot is given to every exit heading the lists name.
ExitTable CUnitGraphBuilder::MakeExitTable(const UnitSetup& setup) {
    std::size_t n = 0;
    // The candidates in use end at the first negative heading or at the array's end.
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
    // The trimmed heading loses its last admitted exit, and that entry is reset so that tables
    // equal in their lists also hash alike.
    if (setup.trimHeading >= 0) {
        SimExitList& list = table.lists[static_cast<std::size_t>(setup.trimHeading)];
        if (list.count > 0) {
            --list.count;
            list.entries[static_cast<std::size_t>(list.count)] = SimExit{};
        }
    }
    // Each exit heading used by any list gets a step slot, numbered in order of first appearance
    // across the lists, until NoStepSlot slots are given; later headings keep NoStepSlot.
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

// Every road unit could hold a table of its own: the packed links must number them all.
constexpr long long MaxUnits = 4LL * CDoc::MaxGridSize * CDoc::MaxGridSize;
static_assert(MaxUnits <= UnitLinks::MaxTables);
// Two columns of units apart at most.
static_assert(4 * CDoc::MaxGridSize <= UnitLinks::MaxStep);

// Gives the heading of the longest list (the first one on a tie) when that list holds one exit,
// that is when no list has more than one. Gives -1 when all lists are empty or any has two or
// more.
std::int8_t ArrowOf(const ExitTable& table) {
    const SimExitList* longest = &table.lists[0];
    for (const SimExitList& list : table.lists)
        if (list.count > longest->count)
            longest = &list;
    return longest->count == 1 ? longest->entries[0].heading : std::int8_t{-1};
}

struct ExitTableHash {
    template <class T> std::size_t operator()(const T& table) const {
        // Each list folds its count and entries into one word, which is xored into h and
        // multiplied; stepSlot is left out, as MakeExitTable derives it from the lists.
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

// The unit one step along `heading`, or -1 when that cell is off the grid, holds no road unit or
// lies further in the numbering than a link's step can store.
int UnitGraph::NeighbourOffList(int road, int heading) const {
    const RoadUnit& unit = roads[static_cast<std::size_t>(road)];
    const Offset d = HeadingStep(heading);
    const int nx = unit.x + d.dx;
    const int ny = unit.y + d.dy;
    if (!Inside(nx, ny))
        return -1;
    const int n = RoadOf(MapEntry(nx, ny));
    // In 64 bits, so the difference cannot overflow before the bound check.
    const std::int64_t distance = std::int64_t{n} - road;
    if (n < 0 || distance < -UnitLinks::MaxStep || distance > UnitLinks::MaxStep)
        return -1;
    return n;
}

std::size_t UnitGraph::Bytes() const {
    const auto bytes = [](const auto& v) { return HeldBytes(v); };
    return bytes(unitMap) + bytes(roads) + bytes(exitTables) + bytes(tableArrows) + bytes(links) + bytes(limitBytes) +
           bytes(sinkHeadings) +
           bytes(sourceUnits) + bytes(lightUnits) + bytes(lightUnitStart);
}

// Numbers the units column by column as a counting sort: the counts per column give each column's
// first number, and a row-major walk then hands the numbers out.
void CUnitGraphBuilder::NumberRoadUnits() {
    const std::size_t w = static_cast<std::size_t>(m_graph.unitWidth);
    const std::size_t h = static_cast<std::size_t>(m_graph.unitHeight);
    // Column by column, top to bottom, without walking the grid against its memory order.
    std::vector<std::int32_t> columnStart(w + 1, 0);
    for (std::size_t y = 0; y < h; ++y)
        for (std::size_t x = 0; x < w; ++x)
            if (m_graph.unitMap[y * w + x] >= 0)
                ++columnStart[x + 1];
    // Prefix sums: columns holding 2, 0 and 3 units start at 0, 2 and 2, with 5 at the end.
    for (std::size_t x = 0; x < w; ++x)
        columnStart[x + 1] += columnStart[x];

    const std::size_t roads = m_setups.size();
    m_graph.roads.assign(roads, RoadUnit{});
    m_graph.links.assign(roads, UnitLinks{});
    std::unordered_map<ExitTable, std::uint32_t, ExitTableHash> tables;
    // Rows are walked top to bottom, so within each column the numbers grow downward while memory
    // is read in order.
    for (std::size_t y = 0; y < h; ++y) {
        for (std::size_t x = 0; x < w; ++x) {
            std::int32_t& slot = m_graph.unitMap[y * w + x];
            if (slot < 0)
                continue;
            // Until now the map holds the index of the unit's setup; it takes the road number
            // below.
            const UnitSetup& setup = m_setups[static_cast<std::size_t>(slot)];
            const std::int32_t r = columnStart[x]++;
            RoadUnit& unit = m_graph.roads[static_cast<std::size_t>(r)];
            unit.x = static_cast<std::uint16_t>(x);
            unit.y = static_cast<std::uint16_t>(y);
            unit.speedLimit = setup.speedLimit;
            unit.light = setup.light;
            const ExitTable table = MakeExitTable(setup);
            // Equal tables are stored once: a unit links to the index of the first one made.
            const auto [it, added] =
                tables.try_emplace(table, static_cast<std::uint32_t>(m_graph.exitTables.size()));
            if (added) {
                m_graph.exitTables.push_back(table);
                m_graph.tableArrows.push_back(ArrowOf(table));
            }
            m_graph.links[static_cast<std::size_t>(r)].SetExitTable(it->second);
            slot = r;
        }
    }
    // Swapping with an empty vector releases the setups' memory, which clear alone would keep.
    std::vector<UnitSetup>().swap(m_setups);
    m_graph.limitBytes.resize(roads);
    for (std::size_t r = 0; r < roads; ++r)
        m_graph.limitBytes[r] =
            static_cast<std::int8_t>(std::clamp(m_graph.roads[r].speedLimit, -128, 127));

    m_graph.sinkHeadings.resize(roads);
    for (std::size_t r = 0; r < roads; ++r) {
        const ExitTable& table = m_graph.exitTables[m_graph.links[r].ExitTable()];
        std::uint8_t sinks = 0;
        for (std::size_t heading = 0; heading < 8; ++heading)
            sinks |= static_cast<std::uint8_t>((table.lists[heading].count == 0 ? 1u : 0u)
                                               << heading);
        m_graph.sinkHeadings[r] = sinks;
        for (int heading = 0; heading < 8; ++heading) {
            const int slot = table.stepSlot[static_cast<std::size_t>(heading)];
            if (slot != NoStepSlot) {
                const int n = m_graph.NeighbourOffList(static_cast<int>(r), heading);
                // Steps are stored relative to the unit's own number; 0 when there is no reachable
                // neighbour.
                m_graph.links[r].SetStep(slot, n < 0 ? 0 : n - static_cast<int>(r));
            }
        }
    }

    for (const SourceMark& mark : m_sourceMarks) {
        // mark.unit is a cell of the map: a road unit there takes the source, and any other cell
        // is marked as a road end of it.
        std::int32_t& v = m_graph.unitMap[static_cast<std::size_t>(mark.unit)];
        if (v >= 0)
            m_graph.roads[static_cast<std::size_t>(v)].source = mark.source;
        else
            v = RoadEndMark(mark.source);
    }
    std::vector<SourceMark>().swap(m_sourceMarks);

    // A counting sort again: lightUnits lists each light's units in road order, light l's from
    // lightUnitStart[l] up to lightUnitStart[l + 1]; e.g. lights with 2 and 1 units start at 0 and
    // 2 and end at 3.
    m_graph.lightUnitStart.assign(m_lights.size() + 1, 0);
    for (const RoadUnit& unit : m_graph.roads)
        if (unit.light >= 0)
            ++m_graph.lightUnitStart[static_cast<std::size_t>(unit.light) + 1];
    for (std::size_t l = 0; l < m_lights.size(); ++l)
        m_graph.lightUnitStart[l + 1] += m_graph.lightUnitStart[l];
    m_graph.lightUnits.assign(static_cast<std::size_t>(m_graph.lightUnitStart.back()), 0);
    // The next free place of each light.
    std::vector<std::int32_t> fill(m_graph.lightUnitStart.begin(), m_graph.lightUnitStart.end() - 1);
    for (std::size_t r = 0; r < roads; ++r)
        if (m_graph.roads[r].light >= 0)
            m_graph.lightUnits[static_cast<std::size_t>(
                fill[static_cast<std::size_t>(m_graph.roads[r].light)]++)] = static_cast<std::int32_t>(r);

    // Source units held map cells until here; they now hold road numbers, and negatives are kept
    // as they are.
    for (std::int32_t& unit : m_graph.sourceUnits)
        if (unit >= 0)
            unit = RoadOf(m_graph.unitMap[static_cast<std::size_t>(unit)]);
}
