// One simulation step. Every random decision is one draw of m_random, in a fixed order: per
// sub-step the slowing draws (car order), the exit draws (road-unit order), the draws that pick a
// waiting car (queue order); then one birth draw per source.
//
// The traffic lives in one car grid. A car that does not move stays where it is without being
// written again; a unit that received a car during the current sub-step is flagged, and counts
// as free for what was there when the sub-step began. So a sub-step only touches the cars with
// speed, the cars that move and the units they ask for.
#include "sim/Simulation.h"

#include <algorithm>
#include <bit>
#include <span>

namespace {

// Request count of a unit that took part in a swap: nobody may ask for it again this sub-step.
constexpr std::int8_t Vacated = -1;

inline void SetBit(std::vector<std::uint64_t>& bits, std::size_t i) {
    bits[i / 64] |= std::uint64_t{1} << (i % 64);
}

// Calls f(index) for every set bit, in increasing order, and clears the bits.
template <class F> inline void TakeEachBit(std::vector<std::uint64_t>& bits, F&& f) {
    for (std::size_t w = 0; w < bits.size(); ++w) {
        std::uint64_t word = bits[w];
        if (word == 0)
            continue;
        bits[w] = 0;
        while (word != 0) {
            f(w * 64 + static_cast<std::size_t>(std::countr_zero(word)));
            word &= word - 1;
        }
    }
}

} // namespace

inline void CSimulation::PlaceCar(int unit, int slot) {
    m_carGrid[static_cast<std::size_t>(unit)] = -2 - slot;
    m_scratch.arrivals[static_cast<std::size_t>(m_scratch.arrivalCount++)] = unit;
    CarState& car = m_carStates[static_cast<std::size_t>(slot)];
    car.flags &= static_cast<std::uint8_t>(~CanMove);
    ++car.moveCount;
    car.exit = -1;
    car.unit = unit;
}

inline void CSimulation::MoveCar(int from, int to, int slot, int moveHeading) {
    m_carGrid[static_cast<std::size_t>(from)] = -1;
    PlaceCar(to, slot);
    SetHeadingFrom(m_carStates[static_cast<std::size_t>(slot)], moveHeading);
}

inline void CSimulation::ClampSpeed(CarState& car) const {
    if (car.speed < 0) {
        car.speed = 0;
        return;
    }
    const int limit = m_limits[static_cast<std::size_t>(car.unit)];
    car.speed = std::min({car.speed, limit, static_cast<int>(car.maxSpeed)});
}

void CSimulation::Step() {
    if (!m_built)
        return;
    TickLights();

    Scratch& w = m_scratch;
    if (!m_prepared) {
        // Cars put in by hand since the last step: count the sub-steps and the movers anew.
        m_subSteps = 1;
        w.moverCount = 0;
        for (int i = 0; i < m_carCount; ++i) {
            const CarState& car = m_carStates[static_cast<std::size_t>(i)];
            m_subSteps = std::max(m_subSteps, car.speed);
            if (car.speed > 0)
                w.movers[static_cast<std::size_t>(w.moverCount++)] = i;
        }
    }
    // The number of sub-steps is fixed for the step, whatever happens to the speeds.
    const int subSteps = m_subSteps;
    for (int s = 0; s < subSteps; ++s)
        SubStep(s);
    // Cars still waiting to free their unit are dropped with the departed cars below.
    w.leaveNowCount = w.leaveLaterCount = 0;

    RemoveDepartedCars();
    // Speeds adapt; the sub-steps and the movers of the next step follow from them.
    m_subSteps = 1;
    w.moverCount = 0;
    for (int i = 0; i < m_carCount; ++i) {
        CarState& car = m_carStates[static_cast<std::size_t>(i)];
        // A car that made every move its speed allowed speeds up; one that missed a move slows
        // down; one that lost speed to a late slowing draw keeps it.
        if (car.moveCount == car.speed)
            ++car.speed;
        else if (car.moveCount < car.speed)
            --car.speed;
        ClampSpeed(car);
        car.lastMoveCount = car.moveCount;
        car.moveCount = 0;
        m_subSteps = std::max(m_subSteps, car.speed);
        if (car.speed > 0)
            w.movers[static_cast<std::size_t>(w.moverCount++)] = i;
    }
    ++m_stats.time;
    Births();
    m_prepared = true;
    m_carsStale = true;
}

void CSimulation::SubStep(int s) {
    Scratch& w = m_scratch;
    std::int8_t* const requestCount = w.requestCount.data();
    std::uint8_t* const requests = w.requests.data();
    CarState* const cars = m_carStates.data();

    // Cars that came onto a sink since the last sub-step leave when their unit is visited.
    for (std::size_t k = 0; k < w.visit.size(); ++k) {
        w.visit[k] |= w.sinkPending[k];
        w.sinkPending[k] = 0;
    }

    // Readiness. Every car with speed draws, even one that has already left; the others are
    // neither drawn for nor ready. Cars whose speed drops to 0 leave the list of movers.
    m_random.Fill(w.draws.data(), static_cast<std::size_t>(w.moverCount));
    const std::int8_t* const gate = m_gate.data();
    int kept = 0;
    int ready = 0;
    for (int k = 0; k < w.moverCount; ++k) {
        const int i = w.movers[static_cast<std::size_t>(k)];
        CarState& car = cars[i];
        if (static_cast<int>(w.draws[static_cast<std::size_t>(k)] % 100) < car.slowDownPercent)
            --car.speed;
        if (car.speed > 0)
            w.movers[static_cast<std::size_t>(kept++)] = i;
        if ((car.flags & Departed) || car.speed <= s || gate[car.unit] < s)
            continue;
        car.flags |= CanMove;
        w.readyCars[static_cast<std::size_t>(ready++)] = i;
        SetBit(w.visit, static_cast<std::size_t>(car.unit));
    }
    w.moverCount = kept;

    // Requests, in road-unit order. Only the units of ready cars and of cars that leave matter
    // here: a free unit only waits to be served, which the resolution finds from the requests.
    int touched = 0;
    TakeEachBit(w.visit, [&](std::size_t r) {
        const int a = CarAtStart(static_cast<int>(r));
        if (a < 0)
            return; // swapped away earlier in this loop
        CarState& car = cars[a];
        if (car.flags & OnSink) {
            // Leaves the network here, whether or not it could move in this sub-step.
            LeaveNetwork(a, static_cast<int>(r));
            return;
        }
        if (!(car.flags & CanMove))
            return;
        if (car.exit < 0) {
            const SimExitList& list = Exits(static_cast<int>(r), car.heading);
            if (list.count == 1) {
                car.exit = list.entries[0].heading;
            } else {
                const int d = m_random.Draw(100);
                for (int e = 0; e < list.count; ++e) {
                    if (list.entries[static_cast<std::size_t>(e)].cumulativePercent > d) {
                        car.exit = list.entries[static_cast<std::size_t>(e)].heading;
                        break;
                    }
                }
                if (car.exit < 0)
                    return; // every entry at 0 percent
            }
        }
        const int exit = car.exit;
        const int t = Neighbour(static_cast<int>(r), exit);
        // No road there: only in a network with connection errors. Nobody could serve it.
        if (t < 0 || requestCount[t] == Vacated)
            return;
        const int b = CarAtStart(t);
        if (b >= 0) {
            CarState& other = cars[b];
            if ((other.flags & CanMove) && other.exit >= 0 && (other.exit + 2) % 4 == exit) {
                // Two cars that want each other's units change places at once; requests for
                // either unit are dropped.
                PlaceCar(t, a);
                PlaceCar(static_cast<int>(r), b);
                SetHeadingFrom(car, exit);
                SetHeadingFrom(other, OppositeHeading(exit));
                requestCount[r] = Vacated;
                requestCount[t] = Vacated;
                return;
            }
        }
        std::int8_t& count = requestCount[t];
        requests[static_cast<std::size_t>(t) * 8 + static_cast<std::size_t>(count)] =
            static_cast<std::uint8_t>(OppositeHeading(exit));
        if (count++ == 0)
            SetBit(w.requested, static_cast<std::size_t>(t));
    });

    // Resolution in passes. The first pass serves, in road-unit order, the units that were free
    // when the requests were made and are asked for; a unit freed during a pass goes to the head
    // of the queue, so the next pass serves those last freed first.
    int passLength = 0;
    TakeEachBit(w.requested, [&](std::size_t u) {
        w.touched[static_cast<std::size_t>(touched++)] = static_cast<std::int32_t>(u);
        if (requestCount[u] > 0 && CarAtStart(static_cast<int>(u)) < 0)
            w.queue[static_cast<std::size_t>(passLength++)] = static_cast<std::int32_t>(u);
    });
    bool fromTail = false;
    while (passLength > 0) {
        int inserted = 0;
        for (int q = 0; q < passLength; ++q) {
            const int u = w.queue[static_cast<std::size_t>(fromTail ? passLength - 1 - q : q)];
            std::int8_t& count = requestCount[u];
            std::uint8_t* const asked = &requests[static_cast<std::size_t>(u) * 8];
            while (count > 0) {
                // A draw modulo 1 is always 0, but it is still a draw.
                const int k = count == 1 ? (m_random.Next(), 0) : m_random.Draw(count);
                const int back = asked[k];
                const int n = Neighbour(u, back);
                const int a = CarAtStart(n);
                if (a < 0) {
                    // That car has moved elsewhere: drop its request.
                    asked[k] = asked[count - 1];
                    --count;
                    continue;
                }
                MoveCar(n, u, a, OppositeHeading(back));
                if (requestCount[n] > 0)
                    w.insertions[static_cast<std::size_t>(inserted++)] = n;
                count = 0;
            }
        }
        std::swap(w.queue, w.insertions);
        passLength = inserted;
        fromTail = true;
    }

    // Cars that could move but did not stay where they are and lose patience.
    for (int k = 0; k < ready; ++k) {
        CarState& car = cars[w.readyCars[static_cast<std::size_t>(k)]];
        if (!(car.flags & CanMove))
            continue;
        car.flags &= static_cast<std::uint8_t>(~CanMove);
        if (car.patience == 0) {
            car.exit = -1;
            car.patience = 10;
        } else {
            --car.patience;
        }
    }
    for (int k = 0; k < touched; ++k)
        requestCount[w.touched[static_cast<std::size_t>(k)]] = 0;
    EndSubStep();
}

void CSimulation::EndSubStep() {
    Scratch& w = m_scratch;
    for (std::int32_t u : std::span(w.arrivals.data(), static_cast<std::size_t>(w.arrivalCount))) {
        std::int32_t& cell = m_carGrid[static_cast<std::size_t>(u)];
        cell = -2 - cell;
        w.requestCount[static_cast<std::size_t>(u)] = 0;
    }
    w.arrivalCount = 0;
    for (int k = 0; k < w.leaveNowCount; ++k) {
        const auto unit = static_cast<std::size_t>(w.leaveNow[static_cast<std::size_t>(2 * k)]);
        if (m_carGrid[unit] == w.leaveNow[static_cast<std::size_t>(2 * k + 1)])
            m_carGrid[unit] = -1;
    }
    std::swap(w.leaveNow, w.leaveLater);
    w.leaveNowCount = w.leaveLaterCount;
    w.leaveLaterCount = 0;
}
