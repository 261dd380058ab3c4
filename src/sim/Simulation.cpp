/*
 * Builds and holds one traffic simulation. BuildUnitGraph turns a document into a unit graph and
 * sizes every per-road array to the road count; SaveTraffic and RestoreTraffic copy the traffic
 * out and back in; the query methods read it for drawing. Derived data is kept apart from the
 * traffic: RebuildCache works the step cache out anew from graph and traffic, while the published
 * SimCar copies and the lights' countdowns are refreshed lazily through their stale flags when
 * read. FreeBuild drops everything grid-sized but keeps the statistics, pending obstacles and last
 * car id.
 */
#include "sim/Simulation.h"

#include "model/Doc.h"
#include "model/Node.h"
#include "sim/UnitGraphBuilder.h"

#include <algorithm>
#include <functional>

CSimulation::CSimulation(IRandomSource& random) : m_random(random) {}

CSimulation::~CSimulation() = default;

void CSimulation::AllocSimArrays(int gridWidth, int gridHeight) {
    FreeBuild();
    // Each grid cell is two units across, and a negative size gives an empty grid: a 10 x 4 grid
    // becomes 20 x 8 units.
    m_graph.unitWidth = 2 * std::max(gridWidth, 0);
    m_graph.unitHeight = 2 * std::max(gridHeight, 0);
}

void CSimulation::FreeBuild() {
    m_built = false;
    m_graph = UnitGraph{};
    // The statistics stay readable until the next build.
    const SimStats stats = m_traffic.stats;
    const int pendingObstacles = m_traffic.pendingObstacles;
    const int lastCarId = m_traffic.lastCarId;
    // Everything else goes back to its default; the three saved values are put back after the
    // reset so that they survive it.
    m_traffic = TrafficState{};
    m_mostPassages = 0;
    m_traffic.stats = stats;
    m_traffic.pendingObstacles = pendingObstacles;
    m_traffic.lastCarId = lastCarId;
    // Swapping with an empty vector releases the storage, which clear() would keep.
    decltype(m_units)().swap(m_units);
    m_cache = StepCache{};
    m_scratch = StepScratch{};
    decltype(m_published)().swap(m_published);
    m_publishedStale = false;
    m_countdownsStale = false;
}

void CSimulation::BuildUnitGraph(const CDoc& doc) {
    FreeBuild();
    // Unlike FreeBuild, a build also resets the statistics, pending obstacles and car ids.
    m_traffic = TrafficState{};
    CUnitGraphBuilder(m_graph, m_traffic.sources, m_traffic.lights).Build(doc);
    const std::size_t roads = m_graph.roads.size();
    // Every per-road array is sized to the road count once here; the car capacity equals that
    // count, since a unit holds at most one car.
    m_units.assign(roads, UnitSlot{});
    m_traffic.cars.assign(roads + 1, CarState{}); // and a blank state that stands for no car
    m_traffic.records.assign(roads, CarRecord{});
    m_scratch.Allocate(roads, m_traffic.sources.size());
    RebuildCache();
    m_built = true;
}

namespace {

// Everything of a traffic state but its car arrays, of which only the part in use is copied.
void CopyAllButCars(const TrafficState& from, TrafficState& to) {
    to.sources = from.sources;
    to.lights = from.lights;
    to.carCount = from.carCount;
    to.pendingObstacles = from.pendingObstacles;
    to.lastCarId = from.lastCarId;
    to.stats = from.stats;
    to.movedLastStep = from.movedLastStep;
    to.unitCounters = from.unitCounters;
    to.unitCountersSince = from.unitCountersSince;
}

} // namespace

TrafficState CSimulation::SaveTraffic() const {
    TrafficState saved;
    SaveTraffic(saved);
    return saved;
}

void CSimulation::SaveTraffic(TrafficState& saved) const {
    // The lights copied above may hold stale countdowns; the next line overwrites them with the
    // step's own.
    CopyAllButCars(m_traffic, saved);
    m_cache.lights.WriteCountdowns(saved.lights);
    // The car grid is left out: it follows from the cars' units, and reading it out of the unit
    // records would cost a pass over every road unit of a large city for a few thousand cars.
    const auto inUse = static_cast<std::ptrdiff_t>(m_traffic.carCount);
    // Only the first carCount entries are copied, so the saved arrays are exactly as long as the
    // cars in use.
    saved.cars.assign(m_traffic.cars.begin(), m_traffic.cars.begin() + inUse);
    saved.records.assign(m_traffic.records.begin(), m_traffic.records.begin() + inUse);
}

bool CSimulation::RestoreTraffic(const TrafficState& traffic) {
    const auto count = static_cast<std::size_t>(traffic.carCount);
    // Size checks come first: the car count must fit both the given arrays and this simulation's
    // capacity, and unit counters are either off (empty) or one per road.
    if (!m_built || traffic.carCount < 0 || traffic.sources.size() != m_traffic.sources.size() ||
        traffic.lights.size() != m_traffic.lights.size() || traffic.cars.size() < count ||
        traffic.records.size() < count || count > m_traffic.records.size() ||
        (!traffic.unitCounters.empty() && traffic.unitCounters.size() != m_graph.roads.size()))
        return false;
    // Traffic may come from outside (a saved run): every index the step follows must stay inside
    // its array, and no two cars may stand on one unit.
    const auto roads = static_cast<std::int32_t>(m_graph.roads.size());
    const auto sources = static_cast<std::int32_t>(m_traffic.sources.size());
    std::vector<bool> taken(static_cast<std::size_t>(roads), false);
    // Every car is checked before anything changes, so a refusal leaves the simulation as it was;
    // two cars on unit 5 fail at the second one through `taken`.
    for (std::size_t i = 0; i < count; ++i) {
        const CarState& car = traffic.cars[i];
        const CarRecord& record = traffic.records[i];
        if (car.unit < 0 || car.unit >= roads || car.heading < 0 || car.heading > 7 ||
            car.exit < -1 || car.exit > 7 || car.speed > 127 || record.source < -1 ||
            record.source >= sources || taken[static_cast<std::size_t>(car.unit)])
            return false;
        taken[static_cast<std::size_t>(car.unit)] = true;
    }
    CopyAllButCars(traffic, m_traffic);
    // Cleared before RebuildCache so that it does not write the cache's old countdowns over the
    // ones just restored.
    m_countdownsStale = false;
    // The car grid is rebuilt from the cars' units: slot i goes to the unit of car i.
    std::fill(m_units.begin(), m_units.end(), UnitSlot{});
    for (std::size_t i = 0; i < count; ++i)
        m_units[static_cast<std::size_t>(traffic.cars[i].unit)].car = static_cast<std::int32_t>(i);
    // Copied into the existing arrays, which keep their build-time length; entries past count are
    // left as they were.
    std::copy_n(traffic.cars.begin(), count, m_traffic.cars.begin());
    std::copy_n(traffic.records.begin(), count, m_traffic.records.begin());
    RebuildCache();
    RecountMostPassages();
    return true;
}

void CSimulation::RecountMostPassages() {
    m_mostPassages = 0;
    for (const UnitCounter& c : m_traffic.unitCounters)
        m_mostPassages = std::max(m_mostPassages, c.passages);
}

// Gates start from each road's speed limit, clamped to -1..127 to fit an int8, then UpdateGate is
// run for every light.
void CSimulation::RebuildCache() {
    const std::size_t roads = m_graph.roads.size();
    m_cache.gates.resize(roads);
    for (std::size_t r = 0; r < roads; ++r)
        m_cache.gates[r] = static_cast<std::int8_t>(std::clamp(m_graph.roads[r].speedLimit, -1, 127));
    for (std::size_t l = 0; l < m_traffic.lights.size(); ++l)
        UpdateGate(static_cast<int>(l));
    // Pending countdowns are written into the traffic before Reset reads the lights from it, or
    // the step's latest countdowns would be lost.
    if (m_countdownsStale)
        WriteCountdowns();
    m_cache.lights.Reset(m_traffic.lights);
    // Between steps, the cars standing on a sink are exactly those that came onto it since
    // their unit was last visited.
    m_cache.sinkPending.Allocate(roads);
    // The sink set is worked out from each car's CarOnSink flag, so that flag must be right for
    // every car in use.
    for (int i = 0; i < m_traffic.carCount; ++i) {
        const CarState& car = m_traffic.cars[static_cast<std::size_t>(i)];
        if (car.flags & CarOnSink)
            m_cache.sinkPending.Add(static_cast<std::size_t>(car.unit));
    }
    m_cache.movers.assign(roads, 0);
    m_cache.prepared = false;
    m_publishedStale = true;
}

void CSimulation::SetUnitCounters(bool on) {
    // Counters are only kept once built; otherwise, and when turning off, the storage is released
    // and the start time goes back to 0.
    if (on && m_built) {
        m_traffic.unitCounters.assign(m_graph.roads.size(), UnitCounter{});
        m_traffic.unitCountersSince = m_traffic.stats.time;
    } else {
        decltype(m_traffic.unitCounters)().swap(m_traffic.unitCounters);
        m_traffic.unitCountersSince = 0;
    }
    m_mostPassages = 0;
}

Point CSimulation::ActiveUnit(int index) const {
    // No bounds check: index must lie in 0..ActiveUnitCount()-1.
    const RoadUnit& unit = m_graph.roads[static_cast<std::size_t>(index)];
    return {unit.x, unit.y};
}

int CSimulation::UnitSpeedLimit(int ux, int uy) const {
    const int r = m_graph.RoadIndex(ux, uy);
    return r < 0 ? 0 : m_graph.roads[static_cast<std::size_t>(r)].speedLimit;
}

int CSimulation::UnitLight(int ux, int uy) const {
    const int r = m_graph.RoadIndex(ux, uy);
    return r < 0 ? -1 : m_graph.roads[static_cast<std::size_t>(r)].light;
}

const SimExitList& CSimulation::UnitExits(int ux, int uy, int heading) const {
    // A single static empty list, so the reference returned off the road stays valid.
    static const SimExitList none{};
    const int r = m_graph.RoadIndex(ux, uy);
    if (r < 0 || heading < 0 || heading > 7)
        return none;
    return m_graph.Exits(r, heading);
}

int CSimulation::ArrowHeading(int ux, int uy) const {
    const int r = m_graph.RoadIndex(ux, uy);
    return r < 0 ? -1 : m_graph.ArrowHeading(r);
}

const SimCar* CSimulation::CarAt(int ux, int uy) const {
    const int r = m_graph.RoadIndex(ux, uy);
    if (r < 0)
        return nullptr;
    // m_units holds the car's slot, or a negative value for no car; the published copies are
    // indexed by the same slot.
    const std::int32_t slot = m_units[static_cast<std::size_t>(r)].car;
    if (slot < 0)
        return nullptr;
    if (m_publishedStale)
        PublishCars();
    return &m_published[static_cast<std::size_t>(slot)];
}

std::span<const SimCar> CSimulation::Cars() const {
    if (m_publishedStale)
        PublishCars();
    return {m_published.data(), static_cast<std::size_t>(m_traffic.carCount)};
}

const SimSource* CSimulation::SourceAt(int ux, int uy) const {
    if (!m_built || !m_graph.Inside(ux, uy))
        return nullptr;
    // A non-negative map entry is a road index whose unit names its source; a negative one may be
    // a road-end mark, which itself gives the source index; any other entry gives none.
    const std::int32_t entry = m_graph.MapEntry(ux, uy);
    int source = -1;
    if (entry >= 0)
        source = m_graph.roads[static_cast<std::size_t>(entry)].source;
    else if (IsRoadEndMark(entry))
        source = RoadEndOfMark(entry);
    return source < 0 ? nullptr : &m_traffic.sources[static_cast<std::size_t>(source)];
}

void CSimulation::DetachNodes(const std::vector<const CNode*>& nodes) {
    // A whole document may be going: look the sources up in a sorted copy.
    std::vector<const CNode*> doomed(nodes);
    // Sorting once lets each source be found by binary search: n nodes and s sources cost about (n
    // + s) log n instead of n times s. std::less<> orders any pointers.
    std::sort(doomed.begin(), doomed.end(), std::less<>());
    for (SimSource& source : m_traffic.sources) {
        if (source.node != nullptr &&
            std::binary_search(doomed.begin(), doomed.end(), source.node, std::less<>())) {
            // The flag is copied while the node still exists, before the pointer is dropped.
            source.lastStatistics = source.node->m_props.statistics;
            source.node = nullptr;
        }
    }
}

bool CSimulation::InjectCar(const SimCar& car, int sourceIndex) {
    const int r = m_graph.RoadIndex(car.x, car.y);
    if (r < 0 || m_units[static_cast<std::size_t>(r)].car >= 0 ||
        m_traffic.carCount >= CarCapacity())
        return false;
    // The step caps speed limits at 127: no car goes faster than its maximum speed of 100.
    if (car.speed > 127 || car.heading < 0 || car.heading > 7 || car.exit < -1 || car.exit > 7 ||
        car.birthTime < 1)
        return false;
    // Any index below -1 becomes -1 through the max below, so only indices past the end are
    // refused.
    if (sourceIndex >= static_cast<int>(m_traffic.sources.size()))
        return false;
    const int slot = m_traffic.carCount++;
    m_traffic.records[static_cast<std::size_t>(slot)] = {car.id, std::max(sourceIndex, -1),
                                                         car.birthTime};
    CarState& state = m_traffic.cars[static_cast<std::size_t>(slot)];
    state.speed = car.speed;
    state.slowDownPercent = car.slowDownPercent;
    state.maxSpeed = car.maxSpeed;
    state.exit = car.exit;
    state.patience = car.patience;
    state.moveCount = 0;
    // A move count out of 0..255 is clamped to fit the byte: 300 becomes 255.
    state.lastMoveCount = static_cast<std::uint8_t>(std::clamp(car.moveCount, 0, 255));
    state.flags = 0;
    m_units[static_cast<std::size_t>(r)].car = slot;
    // The unit is set before SetHeadingFrom, which reads it to decide whether the car stands on a
    // sink and records it in the sink set.
    state.unit = r;
    SetHeadingFrom(state, car.heading);
    m_publishedStale = true;
    // A car added between steps makes the published copies stale and makes the step prepare again.
    m_cache.prepared = false;
    return true;
}

std::size_t CSimulation::AllocatedBytes() const {
    const auto bytes = [](const auto& v) { return HeldBytes(v); };
    return m_graph.Bytes() + bytes(m_traffic.sources) + bytes(m_traffic.lights) +
           bytes(m_units) + bytes(m_traffic.cars) + bytes(m_traffic.records) + bytes(m_traffic.unitCounters) +
           bytes(m_cache.gates) + m_cache.sinkPending.Bytes() + m_cache.lights.Bytes() +
           bytes(m_cache.movers) +
           m_scratch.Bytes() + bytes(m_published);
}
