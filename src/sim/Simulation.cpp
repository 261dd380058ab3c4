#include "sim/Simulation.h"

#include "model/Node.h"

#include <algorithm>
#include <functional>

CSimulation::CSimulation(IRandomSource& random) : m_random(random) {}

CSimulation::~CSimulation() = default;

void CSimulation::AllocSimArrays(int gridWidth, int gridHeight) {
    FreeBuild();
    m_unitWidth = 2 * std::max(gridWidth, 0);
    m_unitHeight = 2 * std::max(gridHeight, 0);
}

int CSimulation::RoadIndex(int ux, int uy) const {
    if (!m_built || ux < 0 || uy < 0 || ux >= m_unitWidth || uy >= m_unitHeight)
        return -1;
    return std::max(m_unitMap[static_cast<std::size_t>(uy) * static_cast<std::size_t>(m_unitWidth) +
                              static_cast<std::size_t>(ux)],
                    -1);
}

Point CSimulation::ActiveUnit(int index) const {
    const RoadUnit& unit = m_roads[static_cast<std::size_t>(index)];
    return {unit.x, unit.y};
}

int CSimulation::UnitSpeedLimit(int ux, int uy) const {
    const int r = RoadIndex(ux, uy);
    return r < 0 ? 0 : m_links[static_cast<std::size_t>(r)].speedLimit;
}

int CSimulation::UnitLight(int ux, int uy) const {
    const int r = RoadIndex(ux, uy);
    return r < 0 ? -1 : m_roads[static_cast<std::size_t>(r)].light;
}

const SimExitList& CSimulation::UnitExits(int ux, int uy, int heading) const {
    static const SimExitList none{};
    const int r = RoadIndex(ux, uy);
    if (r < 0 || heading < 0 || heading > 7)
        return none;
    return Exits(r, heading);
}

int CSimulation::ArrowHeading(int ux, int uy) const {
    const int r = RoadIndex(ux, uy);
    if (r < 0 || m_links[static_cast<std::size_t>(r)].speedLimit == 0)
        return -1;
    const SimExitList* widest = &Exits(r, 0);
    for (int h = 1; h < 8; ++h)
        if (Exits(r, h).count > widest->count)
            widest = &Exits(r, h);
    return widest->count == 1 ? widest->entries[0].heading : -1;
}

const SimCar* CSimulation::CarAt(int ux, int uy) const {
    const int r = RoadIndex(ux, uy);
    if (r < 0)
        return nullptr;
    const std::int32_t slot = m_carGrid[static_cast<std::size_t>(r)];
    if (slot < 0)
        return nullptr;
    if (m_carsStale)
        PublishCars();
    return &m_cars[static_cast<std::size_t>(slot)];
}

std::span<const SimCar> CSimulation::Cars() const {
    if (m_carsStale)
        PublishCars();
    return {m_cars.data(), static_cast<std::size_t>(m_carCount)};
}

const SimSource* CSimulation::SourceAt(int ux, int uy) const {
    if (!m_built || ux < 0 || uy < 0 || ux >= m_unitWidth || uy >= m_unitHeight)
        return nullptr;
    const std::int32_t v =
        m_unitMap[static_cast<std::size_t>(uy) * static_cast<std::size_t>(m_unitWidth) +
                  static_cast<std::size_t>(ux)];
    int source = -1;
    if (v >= 0)
        source = m_roads[static_cast<std::size_t>(v)].source;
    else if (v <= -2)
        source = -2 - v;
    return source < 0 ? nullptr : &m_sources[static_cast<std::size_t>(source)];
}

void CSimulation::DetachNodes(const std::vector<const CNode*>& nodes) {
    // A whole document may be going: look the sources up in a sorted copy.
    std::vector<const CNode*> doomed(nodes);
    std::sort(doomed.begin(), doomed.end(), std::less<>());
    for (SimSource& source : m_sources) {
        if (source.node != nullptr &&
            std::binary_search(doomed.begin(), doomed.end(), source.node, std::less<>())) {
            source.lastStatistics = source.node->m_props.statistics;
            source.node = nullptr;
        }
    }
}

bool CSimulation::InjectCar(const SimCar& car, int sourceIndex) {
    const int r = RoadIndex(car.x, car.y);
    if (r < 0 || m_carGrid[static_cast<std::size_t>(r)] >= 0 || m_carCount >= CarCapacity())
        return false;
    // The step caps speed limits at 127: no car goes faster than its maximum speed of 100.
    if (car.speed > 127 || car.heading < 0 || car.heading > 7 || car.exit < -1 || car.exit > 7 ||
        car.birthTime < 1)
        return false;
    if (sourceIndex >= static_cast<int>(m_sources.size()))
        return false;
    if (m_carsStale)
        PublishCars();
    const int slot = m_carCount++;
    SimCar& record = m_cars[static_cast<std::size_t>(slot)];
    record = car;
    record.source = sourceIndex < 0 ? nullptr : &m_sources[static_cast<std::size_t>(sourceIndex)];
    CarState& state = m_carStates[static_cast<std::size_t>(slot)];
    state.speed = car.speed;
    state.slowDownPercent = car.slowDownPercent;
    state.maxSpeed = car.maxSpeed;
    state.exit = car.exit;
    state.patience = car.patience;
    state.moveCount = 0;
    state.lastMoveCount = static_cast<std::uint8_t>(std::clamp(car.moveCount, 0, 255));
    state.flags = 0;
    m_carGrid[static_cast<std::size_t>(r)] = slot;
    state.unit = r;
    SetHeadingFrom(state, car.heading);
    m_carsStale = true;
    m_prepared = false;
    return true;
}

std::size_t CSimulation::AllocatedBytes() const {
    const auto bytes = [](const auto& v) { return v.capacity() * sizeof(v[0]); };
    return bytes(m_unitMap) + bytes(m_roads) + bytes(m_exitTables) + bytes(m_links) +
           bytes(m_sourceUnits) + bytes(m_carGrid) +
           bytes(m_lightUnits) + bytes(m_lightUnitStart) + m_scratch.Bytes() +
           bytes(m_carStates) + bytes(m_cars) + bytes(m_sources) + bytes(m_lights);
}
