/*
 * Runs one reference traffic step over a grid of units. The constructor copies limits, lights,
 * exit lists, sources and statistics from a built CSimulation. Step ticks the lights, then runs as
 * many sub-steps as the fastest car's speed. After that it tallies stopped cars, removes the cars
 * that left, adapts speeds and births new cars. Each SubStep builds m_nextCarGrid from m_carGrid
 * and swaps the two at its end. All randomness comes from m_random in a fixed order, so the number
 * and order of draws are part of what the engine must match.
 */
#include "sim/ReferenceStep.h"

#include "model/Direction.h"
#include "sim/Simulation.h"

#include <algorithm>
#include <climits>
#include <deque>

CReferenceStep::CReferenceStep(const CSimulation& built, IRandomSource& random)
    : m_random(random), m_width(built.UnitWidth()), m_height(built.UnitHeight()),
      m_sources(built.Sources()), m_lights(built.Lights()), m_stats(built.Stats()) {
    m_units.resize(static_cast<std::size_t>(m_width) * static_cast<std::size_t>(m_height));
    for (int y = 0; y < m_height; ++y) {
        for (int x = 0; x < m_width; ++x) {
            Unit& unit = m_units[static_cast<std::size_t>(Index(x, y))];
            const SimSource* source = built.SourceAt(x, y);
            // The source index is the pointer's offset within built.Sources(), the same order as
            // the m_sources copy.
            if (source != nullptr)
                unit.source = static_cast<int>(source - built.Sources().data());
            // Non-road units stay off the active list, though they may still carry a source index.
            if (!built.IsRoadUnit(x, y))
                continue;
            unit.road = true;
            unit.speedLimit = built.UnitSpeedLimit(x, y);
            unit.light = built.UnitLight(x, y);
            for (int h = 0; h < 8; ++h)
                unit.exits[h] = built.UnitExits(x, y, h);
        }
    }
    // x runs in the outer loop, so active units go column by column, top to bottom; requests are
    // made in this order and counters are reported in it.
    for (int x = 0; x < m_width; ++x)
        for (int y = 0; y < m_height; ++y)
            if (m_units[static_cast<std::size_t>(Index(x, y))].road)
                m_activeUnits.push_back(Index(x, y));
    m_carGrid.assign(m_units.size(), -1);
    m_nextCarGrid.assign(m_units.size(), -1);
}

int CReferenceStep::Neighbour(int unit, int heading) const {
    const Offset d = heading < 4 ? DirectionOffset[static_cast<std::size_t>(heading)]
                                 : DiagonalOffset[static_cast<std::size_t>(heading - 4)];
    // Units are numbered y * width + x; with width 5, unit 7 is x 2, y 1.
    const int x = unit % m_width + d.dx;
    const int y = unit / m_width + d.dy;
    if (x < 0 || y < 0 || x >= m_width || y >= m_height)
        return -1;
    return Index(x, y);
}

void CReferenceStep::PlaceCar(std::vector<int>& grid, int unit, int car) {
    grid[static_cast<std::size_t>(unit)] = car;
    Car& c = m_cars[static_cast<std::size_t>(car)];
    // A placement into m_nextCarGrid is a move, so the passage is counted on the old unit while
    // c.x and c.y still name it; updating the coordinates first would count the new unit.
    if (&grid == &m_nextCarGrid) { // a move, not a birth: the car leaves the unit it stood on
        ++m_unitMoves;
        ++m_units[static_cast<std::size_t>(Index(c.x, c.y))].counter.passages;
    }
    // A placed car cannot move again this sub-step, and its exit is dropped so a new one is chosen
    // at the new unit.
    c.canMove = false;
    ++c.moveCount;
    c.exit = -1;
    c.x = unit % m_width;
    c.y = unit / m_width;
}

void CReferenceStep::SetHeadingFrom(Car& car, int previousUnit) {
    const int px = previousUnit % m_width;
    const int py = previousUnit / m_width;
    // MoveHeading is a 3 by 3 table indexed by the step taken; a move of dx 1, dy 0 reads entry (0
    // + 1) * 3 + (1 + 1) = 5.
    car.heading = MoveHeading[static_cast<std::size_t>((car.y - py + 1) * 3 + (car.x - px + 1))];
}

std::vector<UnitCounter> CReferenceStep::UnitCounters() const {
    std::vector<UnitCounter> counters;
    for (const int u : m_activeUnits)
        counters.push_back(m_units[static_cast<std::size_t>(u)].counter);
    return counters;
}

void CReferenceStep::Step() {
    m_moved = 0;
    m_unitMoves = 0;
    for (SimLight& light : m_lights)
        light.Tick();

    // subSteps is at least 1; one car of speed 3 makes every car go through three sub-steps.
    int subSteps = 1;
    for (Car& car : m_cars) {
        subSteps = std::max(subSteps, car.speed);
        car.moveCount = 0;
        ++m_units[static_cast<std::size_t>(Index(car.x, car.y))].counter.occupiedSteps;
    }
    for (int s = 0; s < subSteps; ++s)
        SubStep(s);
    // A car still in the network that made no move stood where the step found it; one that
    // moved counts among the cars that moved, even if it left the network afterwards.
    for (const Car& car : m_cars) {
        // A birthTime of 0 marks a car that left during this step; Births runs after time is
        // incremented, so a car born at time 0 gets birthTime 1.
        if (car.birthTime != 0 && car.moveCount == 0)
            ++m_units[static_cast<std::size_t>(Index(car.x, car.y))].counter.stoppedSteps;
        m_moved += car.moveCount > 0 ? 1 : 0;
    }

    // Removal of the cars that have left.
    for (std::size_t i = 0; i < m_cars.size(); ++i) {
        // This is a while loop because the car swapped in from the last slot may itself have left.
        while (i < m_cars.size() && m_cars[i].birthTime == 0) {
            int& entry = m_carGrid[static_cast<std::size_t>(Index(m_cars[i].x, m_cars[i].y))];
            // The unit is cleared only if it still names this car; another car may have entered it
            // since.
            if (entry == static_cast<int>(i))
                entry = -1;
            const std::size_t last = m_cars.size() - 1;
            if (i != last) {
                m_cars[i] = m_cars[last];
                // The car moved from slot last is renamed in the grid; with 5 cars and slot 1
                // freed, entry 4 becomes 1.
                int& moved = m_carGrid[static_cast<std::size_t>(Index(m_cars[i].x, m_cars[i].y))];
                if (moved == static_cast<int>(last))
                    moved = static_cast<int>(i);
            }
            m_cars.pop_back();
        }
    }

    // Speed adaptation.
    for (Car& car : m_cars) {
        // A car that made all its moves speeds up by one, and one that made fewer slows by one.
        // The result is floored at 0 only when it is negative; otherwise it is capped by the
        // unit's limit and maxSpeed.
        if (car.moveCount == car.speed)
            ++car.speed;
        else if (car.moveCount < car.speed)
            --car.speed;
        if (car.speed < 0)
            car.speed = 0;
        else
            car.speed = std::min({car.speed,
                                  m_units[static_cast<std::size_t>(Index(car.x, car.y))].speedLimit,
                                  car.maxSpeed});
    }
    // Time advances before births, so a newborn's birthTime is the new time.
    ++m_stats.time;
    Births();
}

void CReferenceStep::SubStep(int s) {
    // 1. Clearing.
    std::fill(m_nextCarGrid.begin(), m_nextCarGrid.end(), -1);
    for (Unit& unit : m_units) {
        unit.vacated = false;
        unit.requests.clear();
    }

    // 2. Readiness.
    for (std::size_t i = 0; i < m_cars.size(); ++i) {
        Car& car = m_cars[i];
        // Each car with speed above 0 draws once per sub-step, in slot order, and slows down when
        // the draw is below slowDownPercent.
        if (car.speed > 0 && m_random.Draw(100) < car.slowDownPercent)
            --car.speed;
        const Unit& unit = m_units[static_cast<std::size_t>(Index(car.x, car.y))];
        const bool lightGreen =
            unit.light < 0 || m_lights[static_cast<std::size_t>(unit.light)].green;
        // A car of speed 2 may move only in sub-steps 0 and 1.
        car.canMove = car.speed > s && unit.speedLimit >= s && lightGreen;
        // A car that stays pre-claims its own unit in the next grid.
        if (!car.canMove && car.birthTime != 0)
            m_nextCarGrid[static_cast<std::size_t>(Index(car.x, car.y))] = static_cast<int>(i);
    }

    // 3. Requests.
    std::deque<int> queue;
    for (const int u : m_activeUnits) {
        Unit& unit = m_units[static_cast<std::size_t>(u)];
        const int a = m_carGrid[static_cast<std::size_t>(u)];
        // Only empty units start in the queue; occupied units join it when their car leaves.
        if (a < 0) {
            queue.push_back(u);
            continue;
        }
        Car& car = m_cars[static_cast<std::size_t>(a)];
        // A unit with no exits for the car's heading is a way out. The car is counted once, and
        // then birthTime 0 keeps steps 2 and 5 from placing it again, so it drops out of the grid
        // at the swap.
        if (unit.exits[car.heading].count == 0) {
            if (car.birthTime != 0) {
                ++unit.counter.passages; // it leaves the network from here
                if (unit.source >= 0)
                    ++m_sources[static_cast<std::size_t>(unit.source)].arrivedCount;
                if (car.source >= 0 &&
                    m_sources[static_cast<std::size_t>(car.source)].CountsInStatistics()) {
                    ++m_stats.arrived;
                    m_stats.tripTimeTotal += m_stats.time - car.birthTime;
                }
                // A maxSpeed of 1 marks an obstacle, as Births sets it.
                if (car.maxSpeed == 1)
                    --m_stats.obstaclesPresent;
            }
            car.canMove = false;
            car.birthTime = 0;
        }
        if (!car.canMove)
            continue;
        // The exit is kept across sub-steps until the car moves or runs out of patience.
        if (car.exit < 0) {
            const SimExitList& list = unit.exits[car.heading];
            if (list.count == 1) {
                car.exit = list.entries[0].heading;
            } else {
                // The first entry whose cumulative percentage exceeds the draw wins. With 30, 70
                // and 100, a draw of 45 picks the second entry. If no entry qualifies, the exit
                // stays -1 and the car waits.
                const int r = m_random.Draw(100);
                for (int e = 0; e < list.count; ++e)
                    if (list.entries[e].cumulativePercent > r) {
                        car.exit = list.entries[e].heading;
                        break;
                    }
            }
        }
        if (car.exit < 0)
            continue;
        const int t = Neighbour(u, car.exit);
        if (t < 0 || !m_units[static_cast<std::size_t>(t)].road)
            continue; // a network with connection errors: nobody serves it
        Unit& target = m_units[static_cast<std::size_t>(t)];
        // A vacated unit has already swapped cars this sub-step and takes no one.
        if (target.vacated)
            continue;
        const int b = m_carGrid[static_cast<std::size_t>(t)];
        if (b >= 0) {
            Car& other = m_cars[static_cast<std::size_t>(b)];
            // Two cars whose exits are two apart modulo 4 face each other, so they exchange units
            // directly, outside the request queue.
            if (other.canMove && other.exit >= 0 && (other.exit + 2) % 4 == car.exit) {
                PlaceCar(m_nextCarGrid, t, a);
                PlaceCar(m_nextCarGrid, u, b);
                SetHeadingFrom(car, u);
                SetHeadingFrom(other, t);
                // Clearing both entries and their requests keeps the two cars from being found as
                // askers later in this sub-step.
                m_carGrid[static_cast<std::size_t>(u)] = -1;
                m_carGrid[static_cast<std::size_t>(t)] = -1;
                unit.requests.clear();
                target.requests.clear();
                unit.vacated = true;
                target.vacated = true;
                continue;
            }
        }
        // The request holds the heading from the target back to the asker, half a turn from the
        // exit, so Neighbour can find the asker's unit later.
        target.requests.push_back(
            AngleHeading[static_cast<std::size_t>((HeadingAngle[static_cast<std::size_t>(car.exit)] + 4) % 8)]);
    }

    // 4. Resolution, pass by pass; units freed during a pass go to the head of the queue.
    while (!queue.empty()) {
        std::deque<int> pass;
        pass.swap(queue);
        for (const int u : pass) {
            Unit& unit = m_units[static_cast<std::size_t>(u)];
            while (!unit.requests.empty()) {
                // The asker is drawn at random. A request whose car has already gone is dropped
                // and the draw is repeated, so stale requests also use up draws.
                const int k = m_random.Draw(static_cast<int>(unit.requests.size()));
                const int n = Neighbour(u, unit.requests[static_cast<std::size_t>(k)]);
                const int a = m_carGrid[static_cast<std::size_t>(n)];
                if (a < 0) {
                    unit.requests[static_cast<std::size_t>(k)] = unit.requests.back();
                    unit.requests.pop_back();
                    continue;
                }
                PlaceCar(m_nextCarGrid, u, a);
                SetHeadingFrom(m_cars[static_cast<std::size_t>(a)], n);
                m_carGrid[static_cast<std::size_t>(n)] = -1;
                // The winner's old unit is now free; if anyone asked for it, it goes to the front
                // of the next pass.
                if (!m_units[static_cast<std::size_t>(n)].requests.empty())
                    queue.push_front(n);
                unit.requests.clear();
            }
        }
    }

    // 5. Cars that could move but did not.
    for (std::size_t i = 0; i < m_cars.size(); ++i) {
        Car& car = m_cars[i];
        if (!car.canMove || car.birthTime == 0)
            continue;
        m_nextCarGrid[static_cast<std::size_t>(Index(car.x, car.y))] = static_cast<int>(i);
        // A car that fails to move with patience 0 forgets its exit and redraws it, so an exit is
        // abandoned on the eleventh failure in a row.
        if (car.patience == 0) {
            car.exit = -1;
            car.patience = 10;
        } else {
            --car.patience;
        }
    }

    // 6.
    m_carGrid.swap(m_nextCarGrid);
}

void CReferenceStep::Births() {
    for (std::size_t s = 0; s < m_sources.size(); ++s) {
        SimSource& source = m_sources[s];
        // Each source draws once per step before any check, so a blocked or outside source uses up
        // its draw all the same.
        if (m_random.Draw(100) >= source.probability)
            continue;
        if (source.x < 0 || source.y < 0 || source.x >= m_width || source.y >= m_height)
            continue; // a road end outside the grid
        const int unit = Index(source.x, source.y);
        // An occupied birth unit refuses the car; the refusal is counted only for sources in the
        // statistics.
        if (m_carGrid[static_cast<std::size_t>(unit)] >= 0) {
            if (source.CountsInStatistics())
                ++m_stats.refused;
            continue;
        }
        ++source.generatedCount;
        if (source.CountsInStatistics())
            ++m_stats.generated;
        // Each pending obstacle turns the next birth into a slow car that dawdles more.
        const bool obstacle = m_pendingObstacles > 0;
        if (obstacle) {
            --m_pendingObstacles;
            ++m_stats.obstaclesPresent;
            ++m_stats.obstaclesAdded;
        }
        Car car;
        // Ids wrap from INT_MAX back to 1 and never take 0.
        m_lastCarId = m_lastCarId == INT_MAX ? 1 : m_lastCarId + 1;
        car.id = m_lastCarId;
        car.birthTime = m_stats.time;
        car.source = static_cast<int>(s);
        car.speed = 1;
        car.maxSpeed = obstacle ? 1 : 100;
        car.slowDownPercent = obstacle ? 50 : 5;
        car.heading = source.heading;
        car.patience = 10;
        m_cars.push_back(car);
        // Placing into m_carGrid counts as a birth, with no passage. The new car still gets
        // moveCount 1 until the next Step resets it.
        PlaceCar(m_carGrid, unit, static_cast<int>(m_cars.size()) - 1);
    }
}
