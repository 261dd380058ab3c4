// The car array around the sub-steps: the step's buffers, departures, births, lights, and the
// SimCar records others read.
#include "sim/Simulation.h"

#include <algorithm>
#include <climits>

void StepScratch::Allocate(std::size_t roads, std::size_t sources) {
    // At most one unit asked for per car.
    requests.assign(roads * 8, 0);
    requestPlaces = 0;
    firstPlace = 1;
    visit.Allocate(roads);
    requestedFree.Allocate(roads);
    // Room past the last unit (the queue takes the first pass).
    visitUnits.assign(roads + Padding, 0);
    queue.assign(roads + Padding, 0);
    readyCars.assign(roads, 0);
    leaving.assign(roads, 0);
    draws.assign(std::max(roads, sources), 0);
    readyCount = leaveNowCount = leaveLaterCount = 0;
}

std::size_t StepScratch::Bytes() const {
    const auto bytes = [](const auto& v) { return HeldBytes(v); };
    return bytes(requests) + visit.Bytes() + requestedFree.Bytes() +
           bytes(visitUnits) + bytes(queue) +
           bytes(readyCars) + bytes(leaving) + bytes(draws);
}

void CSimulation::LeaveNetwork(int slot, int road) {
    // The car stays on that unit until it is removed: it never moves again.
    CarState& car = m_traffic.cars[static_cast<std::size_t>(slot)];
    if (car.flags & CarDeparted)
        return; // left in an earlier sub-step, while not ready: nothing is counted again
    CarRecord& record = m_traffic.records[static_cast<std::size_t>(slot)];
    SimStats& stats = m_traffic.stats;
    const std::int32_t sink = m_graph.roads[static_cast<std::size_t>(road)].source;
    if (sink >= 0)
        ++m_traffic.sources[static_cast<std::size_t>(sink)].arrivedCount;
    if (m_counters != nullptr) {
        // Leaving without a move of the step: from the unit where the step found it.
        m_mostPassages = std::max(m_mostPassages, ++m_counters[road].passages);
        m_counters[road].occupiedSteps += static_cast<int>(car.moveCount == 0);
    }
    if (record.source >= 0 &&
        m_traffic.sources[static_cast<std::size_t>(record.source)].CountsInStatistics()) {
        ++stats.arrived;
        stats.tripTimeTotal += stats.time - record.birthTime;
    }
    if (car.maxSpeed == 1)
        --stats.obstaclesPresent;
    record.birthTime = 0;
    // A car that could move is gone at once; one that could not keeps its unit for one more
    // sub-step.
    StepScratch& w = m_scratch;
    const std::size_t at = (car.flags & CarCanMove)
                               ? static_cast<std::size_t>(w.leaveNowCount++)
                               : w.leaving.size() - 1 - static_cast<std::size_t>(w.leaveLaterCount++);
    w.leaving[at] = slot;
    car.flags = static_cast<std::uint8_t>((car.flags & ~CarCanMove) | CarDeparted);
}

void CSimulation::TickLights() {
    m_cache.lights.Tick(m_traffic.lights, [this](int light) { UpdateGate(light); });
    m_countdownsStale = !m_traffic.lights.empty();
}

void CSimulation::WriteCountdowns() const {
    // The traffic is only const to the readers; the countdowns are what it holds anyway.
    m_cache.lights.WriteCountdowns(const_cast<std::vector<SimLight>&>(m_traffic.lights));
    m_countdownsStale = false;
}

void CSimulation::UpdateGate(int light) {
    const bool green = m_traffic.lights[static_cast<std::size_t>(light)].green;
    const auto first =
        static_cast<std::size_t>(m_graph.lightUnitStart[static_cast<std::size_t>(light)]);
    const auto last =
        static_cast<std::size_t>(m_graph.lightUnitStart[static_cast<std::size_t>(light) + 1]);
    // The limit's byte is the limit clamped to -128..127, and -128 stands for any lower limit:
    // all of them mean "never" (-1) here.
    const std::int8_t* const limits = m_graph.limitBytes.data();
    for (std::size_t k = first; k < last; ++k) {
        const auto r = static_cast<std::size_t>(m_graph.lightUnits[k]);
        m_cache.gates[r] = green ? std::max(limits[r], std::int8_t{-1}) : std::int8_t{-1};
    }
}

// Cars put in by hand or traffic put back: count the sub-steps and the movers anew, as the last
// step would have left them.
void CSimulation::PrepareMovers() {
    m_cache.subSteps = 1;
    m_cache.moverCount = 0;
    for (int i = 0; i < m_traffic.carCount; ++i) {
        const CarState& car = m_traffic.cars[static_cast<std::size_t>(i)];
        m_cache.subSteps = std::max(m_cache.subSteps, car.speed);
        if (car.speed > 0)
            m_cache.movers[static_cast<std::size_t>(m_cache.moverCount++)] = i;
    }
    m_cache.prepared = true;
}

// The cars that left are removed and the others' speeds adapt in one pass over the array: a
// removal only fills the slot being looked at from the end, so the car in a slot is settled
// once the pass reaches it. The sub-steps and the movers of the next step follow.
void CSimulation::RemoveDepartedCarsAndAdaptSpeeds() {
    CarState* const cars = m_traffic.cars.data();
    CarRecord* const records = m_traffic.records.data();
    UnitSlot* const units = m_units.data();
    // One byte per unit: the limits of the units of all cars stay in cache on a large city.
    const std::int8_t* const limits = m_graph.limitBytes.data();
    std::int32_t* const movers = m_cache.movers.data();
    int carCount = m_traffic.carCount;
    int subSteps = 1;
    int moverCount = 0;
    for (int i = 0; i < carCount; ++i) {
        // The unit records lie far apart on a large city: ask for them ahead.
        if (i + 32 < carCount)
            __builtin_prefetch(&limits[cars[i + 32].unit]);
        CarState& car = cars[i];
        bool emptied = false;
        while (car.flags & CarDeparted) {
            const auto unit = static_cast<std::size_t>(car.unit);
            if (units[unit].car == i)
                units[unit].car = NoCar;
            const int last = --carCount;
            if (i == last) {
                emptied = true;
                break;
            }
            car = cars[last];
            records[i] = records[last];
            const auto moved = static_cast<std::size_t>(car.unit);
            if (units[moved].car == last)
                units[moved].car = i;
        }
        if (emptied)
            break;
        // A car that made every move its speed allowed speeds up; one that missed a move slows
        // down; one that lost speed to a late slowing draw keeps it. Without branches: which of
        // them it is comes out close to random.
        const int moves = car.moveCount;
        int speed = car.speed;
        speed += static_cast<int>(moves == speed) - static_cast<int>(moves < speed);
        int limit = limits[car.unit];
        if (limit == -128) [[unlikely]]
            limit = m_graph.roads[static_cast<std::size_t>(car.unit)].speedLimit;
        const int clamped = std::min({speed, limit, static_cast<int>(car.maxSpeed)});
        speed = speed < 0 ? 0 : clamped;
        car.speed = speed;
        car.lastMoveCount = car.moveCount;
        car.moveCount = 0;
        subSteps = std::max(subSteps, speed);
        movers[moverCount] = i;
        moverCount += static_cast<int>(speed > 0);
    }
    m_traffic.carCount = carCount;
    m_cache.subSteps = subSteps;
    m_cache.moverCount = moverCount;
}

void CSimulation::Births() {
    TrafficState& t = m_traffic;
    auto& draws = m_scratch.draws;
    m_random.Fill(draws.data(), t.sources.size());
    for (std::size_t s = 0; s < t.sources.size(); ++s) {
        SimSource& source = t.sources[s];
        if (static_cast<int>(draws[s] % 100) >= source.probability)
            continue;
        const std::int32_t unit = m_graph.sourceUnits[s];
        if (unit < 0)
            continue; // the road end lies outside the grid
        const bool counted = source.CountsInStatistics();
        if (m_units[static_cast<std::size_t>(unit)].car >= 0) {
            if (counted)
                ++t.stats.refused;
            continue;
        }
        ++source.generatedCount;
        if (counted)
            ++t.stats.generated;
        const bool obstacle = t.pendingObstacles > 0;
        if (obstacle) {
            --t.pendingObstacles;
            ++t.stats.obstaclesPresent;
            ++t.stats.obstaclesAdded;
        }
        const int slot = t.carCount++;
        // Ids only tell cars apart and pick their colour; they start again at 1 rather than overflow.
        t.lastCarId = t.lastCarId == INT_MAX ? 1 : t.lastCarId + 1;
        t.records[static_cast<std::size_t>(slot)] = {t.lastCarId, static_cast<std::int32_t>(s),
                                                     t.stats.time};
        CarState& car = t.cars[static_cast<std::size_t>(slot)];
        car = CarState{};
        car.unit = unit;
        car.speed = 1;
        car.maxSpeed = obstacle ? 1 : 100;
        car.slowDownPercent = obstacle ? 50 : 5;
        car.patience = 10;
        car.lastMoveCount = 1; // a birth counts as a placement, like every move
        m_units[static_cast<std::size_t>(unit)].car = slot;
        m_cache.movers[static_cast<std::size_t>(m_cache.moverCount++)] = slot;
        SetHeadingFrom(car, source.heading);
    }
}

void CSimulation::PublishCars() const {
    const auto count = static_cast<std::size_t>(m_traffic.carCount);
    if (m_published.size() < count)
        m_published.resize(count);
    for (std::size_t i = 0; i < count; ++i) {
        const CarState& car = m_traffic.cars[i];
        const CarRecord& from = m_traffic.records[i];
        SimCar& record = m_published[i];
        const RoadUnit& unit = m_graph.roads[static_cast<std::size_t>(car.unit)];
        record.id = from.id;
        record.birthTime = from.birthTime;
        record.source =
            from.source < 0 ? nullptr : &m_traffic.sources[static_cast<std::size_t>(from.source)];
        record.speed = car.speed;
        record.maxSpeed = car.maxSpeed;
        record.slowDownPercent = car.slowDownPercent;
        record.heading = car.heading;
        record.exit = car.exit;
        record.x = unit.x;
        record.y = unit.y;
        record.canMove = (car.flags & CarCanMove) != 0;
        record.moveCount = car.lastMoveCount;
        record.patience = car.patience;
    }
    m_publishedStale = false;
}
