// One simulation step. Every random decision is one draw of m_random, in a fixed order: per
// sub-step the slowing draws (car order), the exit draws (road-unit order), the draws that pick a
// waiting car (queue order); then one birth draw per source.
#include "sim/Simulation.h"

#include <algorithm>

namespace {

// Request count of a unit that took part in a swap: nobody may ask for it again this sub-step.
constexpr std::int8_t Vacated = -1;

} // namespace

void CSimulation::Step() {
    if (!m_built)
        return;
    for (SimLight& light : m_lights)
        light.Tick();

    int subSteps = 1;
    for (int i = 0; i < m_carCount; ++i) {
        SimCar& car = m_cars[static_cast<std::size_t>(i)];
        car.moveCount = 0;
        subSteps = std::max(subSteps, car.speed);
    }
    for (int s = 0; s < subSteps; ++s)
        SubStep(s);

    RemoveDepartedCars();
    for (int i = 0; i < m_carCount; ++i) {
        SimCar& car = m_cars[static_cast<std::size_t>(i)];
        // A car that made every move its speed allowed speeds up; one that missed a move slows
        // down; one that lost speed to a late slowing draw keeps it.
        if (car.moveCount == car.speed)
            ++car.speed;
        else if (car.moveCount < car.speed)
            --car.speed;
        ClampSpeed(car);
    }
    ++m_stats.time;
    Births();
}

void CSimulation::SubStep(int s) {
    const std::size_t roads = m_roads.size();
    std::fill(m_nextCarGrid.begin(), m_nextCarGrid.end(), -1);
    std::fill(m_requestCount.begin(), m_requestCount.end(), 0);
    std::int32_t* const grid = m_carGrid.data();
    std::int32_t* const next = m_nextCarGrid.data();

    // Readiness.
    for (int i = 0; i < m_carCount; ++i) {
        SimCar& car = m_cars[static_cast<std::size_t>(i)];
        // Drawn for every car with speed, even one that has already left.
        if (car.speed > 0 && m_random.Draw(100) < car.slowDownPercent)
            --car.speed;
        const RoadUnit& unit = m_roads[static_cast<std::size_t>(car.unit)];
        car.canMove = car.speed > s && unit.speedLimit >= s &&
                      (unit.light < 0 || m_lights[static_cast<std::size_t>(unit.light)].green);
        if (!car.canMove && car.birthTime != 0)
            next[car.unit] = i;
    }

    // Requests, in road-unit order. Free units queue up to be served.
    int queued = 0;
    for (std::size_t r = 0; r < roads; ++r) {
        const std::int32_t a = grid[r];
        if (a < 0) {
            m_queue[static_cast<std::size_t>(queued++)] = static_cast<std::int32_t>(r);
            continue;
        }
        SimCar& car = m_cars[static_cast<std::size_t>(a)];
        const SimExitList& list = Exits(static_cast<int>(r), car.heading);
        if (list.count == 0) {
            // Leaves the network here, whether or not it could move in this sub-step.
            if (car.birthTime != 0) {
                const RoadUnit& unit = m_roads[r];
                if (unit.source >= 0)
                    ++m_sources[static_cast<std::size_t>(unit.source)].arrivedCount;
                if (car.source != nullptr && car.source->CountsInStatistics()) {
                    ++m_stats.arrived;
                    m_stats.tripTimeTotal += m_stats.time - car.birthTime;
                }
                if (car.maxSpeed == 1)
                    --m_stats.obstaclesPresent;
            }
            car.canMove = false;
            car.birthTime = 0;
        }
        if (!car.canMove)
            continue;
        if (car.exit < 0) {
            if (list.count == 1) {
                car.exit = list.entries[0].heading;
            } else {
                const int draw = m_random.Draw(100);
                for (int e = 0; e < list.count; ++e) {
                    if (list.entries[static_cast<std::size_t>(e)].cumulativePercent > draw) {
                        car.exit = list.entries[static_cast<std::size_t>(e)].heading;
                        break;
                    }
                }
            }
        }
        if (car.exit < 0)
            continue;
        const std::int32_t t = m_neighbours[r * 8 + static_cast<std::size_t>(car.exit)];
        // No road there: only in a network with connection errors. Nobody could serve it.
        if (t < 0 || m_requestCount[static_cast<std::size_t>(t)] == Vacated)
            continue;
        const std::int32_t b = grid[t];
        if (b >= 0) {
            SimCar& other = m_cars[static_cast<std::size_t>(b)];
            if (other.canMove && other.exit >= 0 && (other.exit + 2) % 4 == car.exit) {
                // Two cars that want each other's units change places at once.
                PlaceCar(next, t, a);
                PlaceCar(next, static_cast<int>(r), b);
                SetHeadingFrom(car, m_roads[r].x, m_roads[r].y);
                SetHeadingFrom(other, m_roads[static_cast<std::size_t>(t)].x,
                               m_roads[static_cast<std::size_t>(t)].y);
                grid[r] = -1;
                grid[t] = -1;
                m_requestCount[r] = Vacated;
                m_requestCount[static_cast<std::size_t>(t)] = Vacated;
                continue;
            }
        }
        std::int8_t& count = m_requestCount[static_cast<std::size_t>(t)];
        m_requests[static_cast<std::size_t>(t) * 8 + static_cast<std::size_t>(count)] =
            static_cast<std::uint8_t>(OppositeHeading(car.exit));
        ++count;
    }

    // Resolution in passes. A pass serves the units queued at its start, head to tail; a unit
    // freed during a pass goes to the head, so the next pass serves them last freed first.
    int passLength = queued;
    bool fromTail = false;
    while (passLength > 0) {
        int inserted = 0;
        for (int q = 0; q < passLength; ++q) {
            const std::size_t u = static_cast<std::size_t>(
                fromTail ? m_queue[static_cast<std::size_t>(passLength - 1 - q)]
                         : m_queue[static_cast<std::size_t>(q)]);
            std::int8_t& count = m_requestCount[u];
            while (count > 0) {
                const int k = m_random.Draw(count);
                std::uint8_t* requests = &m_requests[u * 8];
                const std::int32_t n = m_neighbours[u * 8 + requests[k]];
                const std::int32_t a = grid[n];
                if (a < 0) {
                    // That car has moved elsewhere: drop its request.
                    requests[k] = requests[count - 1];
                    --count;
                    continue;
                }
                PlaceCar(next, static_cast<int>(u), a);
                SetHeadingFrom(m_cars[static_cast<std::size_t>(a)], m_roads[static_cast<std::size_t>(n)].x,
                               m_roads[static_cast<std::size_t>(n)].y);
                grid[n] = -1;
                if (m_requestCount[static_cast<std::size_t>(n)] > 0)
                    m_insertions[static_cast<std::size_t>(inserted++)] = n;
                count = 0;
            }
        }
        std::swap(m_queue, m_insertions);
        passLength = inserted;
        fromTail = true;
    }

    // Cars that could move but did not stay where they are and lose patience.
    for (int i = 0; i < m_carCount; ++i) {
        SimCar& car = m_cars[static_cast<std::size_t>(i)];
        if (!car.canMove || car.birthTime == 0)
            continue;
        next[car.unit] = i;
        if (car.patience == 0) {
            car.exit = -1;
            car.patience = 10;
        } else {
            --car.patience;
        }
    }
    std::swap(m_carGrid, m_nextCarGrid);
}

void CSimulation::PlaceCar(std::int32_t* grid, int unit, int slot) {
    grid[unit] = slot;
    SimCar& car = m_cars[static_cast<std::size_t>(slot)];
    const RoadUnit& road = m_roads[static_cast<std::size_t>(unit)];
    car.canMove = false;
    ++car.moveCount;
    car.exit = -1;
    car.x = road.x;
    car.y = road.y;
    car.unit = unit;
}

void CSimulation::SetHeadingFrom(SimCar& car, int px, int py) {
    car.heading = static_cast<std::int8_t>(
        MoveHeading[static_cast<std::size_t>((car.y - py + 1) * 3 + (car.x - px + 1))]);
}

void CSimulation::ClampSpeed(SimCar& car) {
    if (car.speed < 0) {
        car.speed = 0;
        return;
    }
    const int limit = m_roads[static_cast<std::size_t>(car.unit)].speedLimit;
    car.speed = std::min({car.speed, limit, static_cast<int>(car.maxSpeed)});
}

void CSimulation::RemoveDepartedCars() {
    for (int i = 0; i < m_carCount; ++i) {
        while (m_cars[static_cast<std::size_t>(i)].birthTime == 0) {
            SimCar& car = m_cars[static_cast<std::size_t>(i)];
            if (m_carGrid[static_cast<std::size_t>(car.unit)] == i)
                m_carGrid[static_cast<std::size_t>(car.unit)] = -1;
            const int last = --m_carCount;
            if (i == last)
                return;
            car = m_cars[static_cast<std::size_t>(last)];
            if (m_carGrid[static_cast<std::size_t>(car.unit)] == last)
                m_carGrid[static_cast<std::size_t>(car.unit)] = i;
        }
    }
}

void CSimulation::Births() {
    for (std::size_t s = 0; s < m_sources.size(); ++s) {
        SimSource& source = m_sources[s];
        if (m_random.Draw(100) >= source.probability)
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
        SimCar& car = m_cars[static_cast<std::size_t>(slot)];
        car = SimCar{};
        car.id = ++m_lastCarId;
        car.birthTime = m_stats.time;
        car.source = &source;
        car.speed = 1;
        car.maxSpeed = obstacle ? 1 : 100;
        car.slowDownPercent = obstacle ? 50 : 5;
        car.heading = static_cast<std::int8_t>(source.heading);
        car.patience = 10;
        PlaceCar(m_carGrid.data(), unit, slot);
    }
}
