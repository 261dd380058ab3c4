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
#include <array>
#include <bit>
#include <span>

namespace {

// Request count of a unit that took part in a swap: nobody may ask for it again this sub-step.
constexpr std::int8_t Vacated = -1;

// Reciprocals for reducing a draw modulo a number of waiting cars (1..8) without a division:
// ((M * x mod 2^64) * d) >> 64 with M = ceil(2^64 / d) is x mod d for every 32-bit x.
constexpr std::array<std::uint64_t, 9> ModuloReciprocal = [] {
    std::array<std::uint64_t, 9> m{};
    for (std::uint64_t d = 1; d < m.size(); ++d)
        m[d] = ~std::uint64_t{0} / d + 1;
    return m;
}();

__extension__ typedef unsigned __int128 Wide;

inline int DrawModulo(std::uint32_t x, int d) {
    // A unit has at most four neighbours; anything more would read past the table.
    if (d >= static_cast<int>(ModuloReciprocal.size())) [[unlikely]]
        return static_cast<int>(x % static_cast<std::uint32_t>(d));
    const std::uint64_t low = ModuloReciprocal[static_cast<std::size_t>(d)] * x;
    return static_cast<int>((static_cast<Wide>(low) * static_cast<unsigned>(d)) >> 64);
}

// std::popcount is a library call on the baseline x86-64 this is built for.
inline int CountBits(std::uint64_t v) {
    v -= (v >> 1) & 0x5555555555555555u;
    v = (v & 0x3333333333333333u) + ((v >> 2) & 0x3333333333333333u);
    v = (v + (v >> 4)) & 0x0f0f0f0f0f0f0f0fu;
    return static_cast<int>((v * 0x0101010101010101u) >> 56);
}

// Writes the index of every set bit to out, in increasing order, clears the bits and returns
// their number. The first 16 bits of a word are taken without a test, since a loop that ends
// after a varying number of bits is mispredicted at nearly every word; out needs room for 16
// entries past the last.
inline int TakeBits(std::uint64_t* bits, std::size_t words, std::int32_t* out) {
    int n = 0;
    for (std::size_t w = 0; w < words; ++w) {
        std::uint64_t word = bits[w];
        if (word == 0)
            continue;
        bits[w] = 0;
        const int count = CountBits(word);
        const auto base = static_cast<std::int32_t>(w * 64);
        std::int32_t* const o = out + n;
        // The top bit keeps the word from being 0, for which counting zeros would take a branch;
        // what is written past the last bit is never read.
#pragma GCC unroll 16
        for (int k = 0; k < 16; ++k) {
            o[k] = base + std::countr_zero(word | (std::uint64_t{1} << 63));
            word &= word - 1;
        }
        for (int k = 16; k < count; ++k) {
            o[k] = base + std::countr_zero(word);
            word &= word - 1;
        }
        n += count;
    }
    return n;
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

    RemoveDepartedCarsAndAdaptSpeeds();
    ++m_stats.time;
    Births();
    m_prepared = true;
    m_carsStale = true;
}

// The cars that left are removed and the others' speeds adapt in one pass over the array: a
// removal only fills the slot being looked at from the end, so the car in a slot is settled
// once the pass reaches it. The sub-steps and the movers of the next step follow.
void CSimulation::RemoveDepartedCarsAndAdaptSpeeds() {
    CarState* const cars = m_carStates.data();
    SimCar* const records = m_cars.data();
    std::int32_t* const grid = m_carGrid.data();
    const UnitLinks* const links = m_links.data();
    std::int32_t* const movers = m_scratch.movers.data();
    int carCount = m_carCount;
    int subSteps = 1;
    int moverCount = 0;
    for (int i = 0; i < carCount; ++i) {
        CarState& car = cars[i];
        bool emptied = false;
        while (car.flags & Departed) {
            const auto unit = static_cast<std::size_t>(car.unit);
            if (grid[unit] == i)
                grid[unit] = -1;
            const int last = --carCount;
            if (i == last) {
                emptied = true;
                break;
            }
            car = cars[last];
            records[i] = records[last];
            const auto moved = static_cast<std::size_t>(car.unit);
            if (grid[moved] == last)
                grid[moved] = i;
        }
        if (emptied)
            break;
        // A car that made every move its speed allowed speeds up; one that missed a move slows
        // down; one that lost speed to a late slowing draw keeps it. Without branches: which of
        // them it is comes out close to random.
        const int moves = car.moveCount;
        int speed = car.speed;
        speed += static_cast<int>(moves == speed) - static_cast<int>(moves < speed);
        const int clamped =
            std::min({speed, links[car.unit].speedLimit, static_cast<int>(car.maxSpeed)});
        speed = speed < 0 ? 0 : clamped;
        car.speed = speed;
        car.lastMoveCount = car.moveCount;
        car.moveCount = 0;
        subSteps = std::max(subSteps, speed);
        movers[moverCount] = i;
        moverCount += static_cast<int>(speed > 0);
    }
    m_carCount = carCount;
    m_subSteps = subSteps;
    m_scratch.moverCount = moverCount;
}

void CSimulation::SubStep(int s) {
    // Everything through local pointers: the byte-wide stores into the car states could alias
    // the vectors' own pointers and would have them reloaded at every use.
    Scratch& w = m_scratch;
    std::int8_t* const requestCount = w.requestCount.data();
    std::int16_t* const requests = w.requests.data();
    std::uint64_t* const visit = w.visit.data();
    std::uint64_t* const requested = w.requested.data();
    std::uint64_t* const sinkPending = w.sinkPending.data();
    const std::size_t words = w.visit.size();
    std::int32_t* const movers = w.movers.data();
    std::int32_t* const readyCars = w.readyCars.data();
    std::int32_t* const touchedUnits = w.touched.data();
    const std::uint32_t* const draws = w.draws.data();
    CarState* const cars = m_carStates.data();
    std::int32_t* const grid = m_carGrid.data();
    const UnitLinks* const links = m_links.data();
    const ExitTable* const exitTables = m_exitTables.data();
    const int noCar = static_cast<int>(m_carStates.size()) - 1;
    const auto carAtStart = [grid](std::size_t u) { return std::max(grid[u], -1); };

    // Cars that came onto a sink since the last sub-step leave when their unit is visited.
    for (std::size_t k = 0; k < words; ++k) {
        visit[k] |= sinkPending[k];
        sinkPending[k] = 0;
    }

    // Readiness. Every car with speed draws, even one that has already left; the others are
    // neither drawn for nor ready. Cars whose speed drops to 0 leave the list of movers. No
    // branches: each test comes out as randomly as the draws.
    const int moverCount = w.moverCount;
    m_random.Fill(w.draws.data(), static_cast<std::size_t>(moverCount));
    int kept = 0;
    int ready = 0;
    for (int k = 0; k < moverCount; ++k) {
        const int i = movers[k];
        CarState& car = cars[i];
        const int speed =
            car.speed - static_cast<int>(static_cast<int>(draws[k] % 100) < car.slowDownPercent);
        car.speed = speed;
        movers[kept] = i;
        kept += static_cast<int>(speed > 0);
        const auto unit = static_cast<std::size_t>(car.unit);
        const std::uint8_t flags = car.flags;
        const bool isReady = ((flags & Departed) == 0) & (speed > s) & (links[unit].gate >= s);
        car.flags = static_cast<std::uint8_t>(flags | (isReady ? CanMove : 0));
        readyCars[ready] = i;
        ready += static_cast<int>(isReady);
        visit[unit / 64] |= static_cast<std::uint64_t>(isReady) << (unit % 64);
    }
    w.moverCount = kept;

    // Requests, in road-unit order. Only the units of ready cars and of cars that leave matter
    // here: a free unit only waits to be served, which the resolution finds from the requests.
    std::int32_t* const visitUnits = w.visitUnits.data();
    const int visits = TakeBits(visit, words, visitUnits);
    for (int v = 0; v < visits; ++v) {
        const auto r = static_cast<std::size_t>(visitUnits[v]);
        const int a = carAtStart(r);
        if (a < 0)
            continue; // swapped away earlier in this loop
        CarState& car = cars[a];
        const std::uint8_t flags = car.flags;
        if (flags & OnSink) {
            // Leaves the network here, whether or not it could move in this sub-step.
            LeaveNetwork(a, static_cast<int>(r));
            continue;
        }
        if (!(flags & CanMove))
            continue;
        // A car with no exit and a single move offered takes it without a draw; about half the
        // cars that get here have just moved and have no exit, so that is chosen without a
        // branch.
        const UnitLinks& here = links[r];
        const ExitTable& table = exitTables[here.exitTable];
        const SimExitList& list = table.lists[static_cast<std::size_t>(car.heading)];
        int exit = car.exit;
        // Negative exactly when there is no exit and the list does not have one entry.
        if (((exit >> 31) & (list.count ^ 1)) != 0) {
            const int d = m_random.Draw(100);
            for (int e = 0; e < list.count; ++e) {
                if (list.entries[static_cast<std::size_t>(e)].cumulativePercent > d) {
                    exit = list.entries[static_cast<std::size_t>(e)].heading;
                    break;
                }
            }
            if (exit < 0)
                continue; // every entry at 0 percent
        } else {
            const int none = exit >> 31;
            exit = (exit & ~none) | (list.entries[0].heading & none);
        }
        car.exit = static_cast<std::int8_t>(exit);
        const int slot = table.stepSlot[static_cast<std::size_t>(exit)];
        const int step = slot == NoStepSlot ? 0 : here.steps[static_cast<std::size_t>(slot)];
        const int t = step != 0                  ? static_cast<int>(r) + step
                      : slot == NoStepSlot ? NeighbourOffList(static_cast<int>(r), exit)
                                           : -1;
        // No road there: only in a network with connection errors. Nobody could serve it.
        if (t < 0 || requestCount[t] == Vacated)
            continue;
        // No car at T reads as the blank record past the last slot, which never swaps.
        const int b = carAtStart(static_cast<std::size_t>(t));
        CarState& other = cars[b + ((b >> 31) & (noCar + 1))];
        // Equal to A's exit exactly when B can move and has an exit whose Direction (taken
        // modulo 4) is opposite: one comparison, so that the compiler keeps it one branch.
        const int otherExit = other.exit;
        const int facing = ((otherExit + 2) & 3) | ((otherExit >> 31) & 16) |
                           (((other.flags & CanMove) ^ CanMove) << 5);
        if (facing == exit) {
            // Two cars that want each other's units change places at once; requests for
            // either unit are dropped.
            PlaceCar(t, a);
            PlaceCar(static_cast<int>(r), b);
            SetHeadingFrom(car, exit);
            SetHeadingFrom(other, OppositeHeading(exit));
            requestCount[r] = Vacated;
            requestCount[t] = Vacated;
            continue;
        }
        // The asker is found again from T by its distance; it moves with its exit's heading.
        std::int8_t& count = requestCount[t];
        requests[static_cast<std::size_t>(t) * 8 + static_cast<std::size_t>(count)] =
            static_cast<std::int16_t>(static_cast<int>(r) - t);
        ++count;
        requested[static_cast<std::size_t>(t) / 64] |= std::uint64_t{1} << (t % 64);
    }

    // Resolution in passes. The first pass serves, in road-unit order, the units that were free
    // when the requests were made and are asked for; a unit freed during a pass goes to the head
    // of the queue, so the next pass serves those last freed first.
    int passLength = 0;
    std::int32_t* queue = w.queue.data();
    std::int32_t* insertions = w.insertions.data();
    const int touched = TakeBits(requested, words, touchedUnits);
    for (int k = 0; k < touched; ++k) {
        const auto u = static_cast<std::size_t>(touchedUnits[k]);
        queue[passLength] = static_cast<std::int32_t>(u);
        passLength += static_cast<int>((requestCount[u] > 0) & (carAtStart(u) < 0));
    }
    bool fromTail = false;
    while (passLength > 0) {
        int inserted = 0;
        for (int q = 0; q < passLength; ++q) {
            const auto u = static_cast<std::size_t>(queue[fromTail ? passLength - 1 - q : q]);
            std::int8_t& count = requestCount[u];
            std::int16_t* const asked = &requests[u * 8];
            while (count > 0) {
                // A draw modulo 1 is always 0, but it is still a draw.
                const int k = DrawModulo(m_random.Next(), count);
                const int n = static_cast<int>(u) + asked[k];
                const int a = carAtStart(static_cast<std::size_t>(n));
                if (a < 0) {
                    // That car has moved elsewhere: drop its request.
                    asked[k] = asked[count - 1];
                    --count;
                    continue;
                }
                MoveCar(n, static_cast<int>(u), a, cars[a].exit);
                insertions[inserted] = n;
                inserted += static_cast<int>(requestCount[n] > 0);
                count = 0;
            }
        }
        std::swap(queue, insertions);
        passLength = inserted;
        fromTail = true;
    }

    // Cars that could move but did not stay where they are and lose patience.
    for (int k = 0; k < ready; ++k) {
        CarState& car = cars[readyCars[k]];
        const bool stayed = (car.flags & CanMove) != 0;
        const bool givesUp = stayed & (car.patience == 0);
        car.flags &= static_cast<std::uint8_t>(~CanMove);
        car.patience = static_cast<std::int8_t>(givesUp ? 10 : car.patience - stayed);
        car.exit = givesUp ? std::int8_t{-1} : car.exit;
    }
    for (int k = 0; k < touched; ++k)
        requestCount[touchedUnits[k]] = 0;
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
