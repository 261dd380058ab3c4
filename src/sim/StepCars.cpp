// The car array around the sub-steps: the step's scratch, departures, births, lights, and the
// SimCar records others read.
#include "sim/Simulation.h"

#include <algorithm>
#include <climits>

void CSimulation::Scratch::Allocate(std::size_t roads, std::size_t sources) {
    const std::size_t words = (roads + 63) / 64;
    requestCount.assign(roads, 0);
    requests.assign(roads * 8, 0);
    visit.assign(words, 0);
    requested.assign(words, 0);
    sinkPending.assign(words, 0);
    arrivals.assign(roads, 0);
    // Room for what TakeBits writes past the last bit.
    visitUnits.assign(roads + 16, 0);
    touched.assign(roads + 16, 0);
    queue.assign(roads, 0);
    insertions.assign(roads, 0);
    readyCars.assign(roads, 0);
    movers.assign(roads, 0);
    leaveNow.assign(roads * 2, 0);
    leaveLater.assign(roads * 2, 0);
    draws.assign(std::max(roads, sources), 0);
    moverCount = arrivalCount = leaveNowCount = leaveLaterCount = 0;
}

std::size_t CSimulation::Scratch::Bytes() const {
    const auto bytes = [](const auto& v) { return v.capacity() * sizeof(v[0]); };
    return bytes(requestCount) + bytes(requests) + bytes(visit) + bytes(requested) +
           bytes(sinkPending) + bytes(arrivals) + bytes(visitUnits) + bytes(touched) + bytes(queue) +
           bytes(insertions) + bytes(readyCars) + bytes(movers) + bytes(leaveNow) +
           bytes(leaveLater) + bytes(draws);
}

void CSimulation::LeaveNetwork(int slot, int road) {
    CarState& car = m_carStates[static_cast<std::size_t>(slot)];
    if (car.flags & Departed)
        return; // left in an earlier sub-step, while not ready: nothing is counted again
    SimCar& record = m_cars[static_cast<std::size_t>(slot)];
    const std::int32_t sink = m_roads[static_cast<std::size_t>(road)].source;
    if (sink >= 0)
        ++m_sources[static_cast<std::size_t>(sink)].arrivedCount;
    if (record.source != nullptr && record.source->CountsInStatistics()) {
        ++m_stats.arrived;
        m_stats.tripTimeTotal += m_stats.time - record.birthTime;
    }
    if (car.maxSpeed == 1)
        --m_stats.obstaclesPresent;
    record.birthTime = 0;
    // A car that could move is gone at once; one that could not keeps its unit for one more
    // sub-step.
    Scratch& w = m_scratch;
    std::vector<std::int32_t>& list = (car.flags & CanMove) ? w.leaveNow : w.leaveLater;
    int& count = (car.flags & CanMove) ? w.leaveNowCount : w.leaveLaterCount;
    list[static_cast<std::size_t>(2 * count)] = road;
    list[static_cast<std::size_t>(2 * count + 1)] = slot;
    ++count;
    car.flags = static_cast<std::uint8_t>((car.flags & ~CanMove) | Departed);
}

void CSimulation::TickLights() {
    for (std::size_t l = 0; l < m_lights.size(); ++l) {
        SimLight& light = m_lights[l];
        const bool green = light.green;
        light.Tick();
        if (light.green != green)
            UpdateGate(static_cast<int>(l));
    }
}

void CSimulation::UpdateGate(int light) {
    const bool green = m_lights[static_cast<std::size_t>(light)].green;
    const auto first = static_cast<std::size_t>(m_lightUnitStart[static_cast<std::size_t>(light)]);
    const auto last =
        static_cast<std::size_t>(m_lightUnitStart[static_cast<std::size_t>(light) + 1]);
    for (std::size_t k = first; k < last; ++k) {
        const auto r = static_cast<std::size_t>(m_lightUnits[k]);
        m_links[r].gate =
            green ? static_cast<std::int8_t>(std::clamp(m_links[r].speedLimit, -1, 127)) : std::int8_t{-1};
    }
}

void CSimulation::Births() {
    std::vector<std::uint32_t>& draws = m_scratch.draws;
    m_random.Fill(draws.data(), m_sources.size());
    for (std::size_t s = 0; s < m_sources.size(); ++s) {
        SimSource& source = m_sources[s];
        if (static_cast<int>(draws[s] % 100) >= source.probability)
            continue;
        const std::int32_t unit = m_sourceUnits[s];
        if (unit < 0)
            continue; // the road end lies outside the grid
        const bool counted = source.CountsInStatistics();
        if (m_carGrid[static_cast<std::size_t>(unit)] >= 0) {
            if (counted)
                ++m_stats.refused;
            continue;
        }
        ++source.generatedCount;
        if (counted)
            ++m_stats.generated;
        const bool obstacle = m_pendingObstacles > 0;
        if (obstacle) {
            --m_pendingObstacles;
            ++m_stats.obstaclesPresent;
            ++m_stats.obstaclesAdded;
        }
        const int slot = m_carCount++;
        SimCar& record = m_cars[static_cast<std::size_t>(slot)];
        record = SimCar{};
        // Ids only tell cars apart and pick their colour; they start again at 1 rather than overflow.
        m_lastCarId = m_lastCarId == INT_MAX ? 1 : m_lastCarId + 1;
        record.id = m_lastCarId;
        record.birthTime = m_stats.time;
        record.source = &source;
        CarState& car = m_carStates[static_cast<std::size_t>(slot)];
        car = CarState{};
        car.unit = unit;
        car.speed = 1;
        car.maxSpeed = obstacle ? 1 : 100;
        car.slowDownPercent = obstacle ? 50 : 5;
        car.patience = 10;
        car.lastMoveCount = 1; // a birth counts as a placement, like every move
        m_carGrid[static_cast<std::size_t>(unit)] = slot;
        m_scratch.movers[static_cast<std::size_t>(m_scratch.moverCount++)] = slot;
        SetHeadingFrom(car, source.heading);
    }
}

void CSimulation::PublishCars() const {
    for (int i = 0; i < m_carCount; ++i) {
        const CarState& car = m_carStates[static_cast<std::size_t>(i)];
        SimCar& record = m_cars[static_cast<std::size_t>(i)];
        const RoadUnit& unit = m_roads[static_cast<std::size_t>(car.unit)];
        record.speed = car.speed;
        record.maxSpeed = car.maxSpeed;
        record.slowDownPercent = car.slowDownPercent;
        record.heading = car.heading;
        record.exit = car.exit;
        record.x = unit.x;
        record.y = unit.y;
        record.canMove = (car.flags & CanMove) != 0;
        record.moveCount = car.lastMoveCount;
        record.patience = car.patience;
    }
    m_carsStale = false;
}
