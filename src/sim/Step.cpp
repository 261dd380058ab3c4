// One simulation step. Every random decision is one draw of m_random, in a fixed order: per
// sub-step the slowing draws (car order), the exit draws (road-unit order), the draws that pick a
// waiting car (queue order); then one birth draw per source.
//
// The traffic lives in one car grid (the car entries of the unit slots). A car that does not move
// stays where it is without being written again; a car that moves is marked as moved in
// (CarMovedIn) until the end of the sub-step, and its new unit counts as free for what was there
// when the sub-step began. So a sub-step only touches the cars with speed, the cars that move and
// the units they ask for.
//
// The hot loops work through local pointers: the byte-wide stores into the car states could alias
// the vectors' own pointers and would have them reloaded at every use. Many tests come out as
// randomly as the draws, so they select instead of branching.
#include "sim/Simulation.h"

#include <algorithm>
#include <array>
#include <bit>
#include <span>

namespace {

// Request state of a unit that took part in a swap: nobody may ask for it again this sub-step.
constexpr std::int32_t Vacated = -1;
// Otherwise the requests waiting for a unit: none (0), or their number in the low 4 bits and the
// index of the unit's places in StepScratch::requests above them.
constexpr int RequestCount(std::int32_t state) { return state > 0 ? state & 15 : 0; }
constexpr std::size_t RequestPlaces(std::int32_t state) {
    return static_cast<std::size_t>(state > 0 ? state >> 4 : 0) * 8;
}
constexpr std::int32_t RequestState(int place, int count) {
    return count == 0 ? 0 : (place << 4) | count;
}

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
    // A unit has at most eight neighbours, each holding one car that asks at most once, so the
    // table covers every count; the plain modulo only guards against reading past it.
    if (d >= static_cast<int>(ModuloReciprocal.size())) [[unlikely]]
        return static_cast<int>(x % static_cast<std::uint32_t>(d));
    const std::uint64_t low = ModuloReciprocal[static_cast<std::size_t>(d)] * x;
    return static_cast<int>((static_cast<Wide>(low) * static_cast<unsigned>(d)) >> 64);
}

// How many cars or units ahead the loops ask for what they will read. On a large city the unit
// and car records a loop reads lie far apart, and each would otherwise wait for memory; asking
// early overlaps those waits. Only where data is read changes, never what or in which order.
constexpr int Ahead = 16;

inline void Prefetch(const void* p) { __builtin_prefetch(p); }

// Whether car B, standing on the unit car A wants, wants A's unit in return: B can move and its
// exit, taken modulo 4 (a diagonal counts by its value modulo 4), is the Direction opposite to
// A's exit. Written so that it is one comparison with A's exit, which the compiler keeps as one
// branch: a missing exit sets bit 4, a car that cannot move sets bit 5.
inline bool FacesBack(const CarState& b, int exitOfA) {
    const int exit = b.exit;
    const int facing =
        ((exit + 2) & 3) | ((exit >> 31) & 16) | (((b.flags & CarCanMove) ^ CarCanMove) << 5);
    return facing == exitOfA;
}

} // namespace

inline void CSimulation::PlaceCar(int unit, int slot) {
    m_units[static_cast<std::size_t>(unit)].car = slot;
    CarState& car = m_traffic.cars[static_cast<std::size_t>(slot)];
    if (m_counters != nullptr) [[unlikely]] {
        // The unit it leaves; at its first move of the step, the unit where the step found it.
        UnitCounter& left = m_counters[car.unit];
        m_mostPassages = std::max(m_mostPassages, ++left.passages);
        left.occupiedSteps += static_cast<int>(car.moveCount == 0);
    }
    car.flags = static_cast<std::uint8_t>((car.flags & ~CarCanMove) | CarMovedIn);
    // A car counts once among the cars that moved, at its first move of the step.
    m_traffic.movedLastStep += static_cast<int>(car.moveCount == 0);
    ++car.moveCount;
    car.exit = -1;
    car.unit = unit;
}

inline void CSimulation::MoveCar(int from, int to, int slot, int moveHeading) {
    m_units[static_cast<std::size_t>(from)].car = NoCar;
    PlaceCar(to, slot);
    SetHeadingFrom(m_traffic.cars[static_cast<std::size_t>(slot)], moveHeading);
}

void CSimulation::Step() {
    if (!m_built)
        return;
    TickLights();
    if (!m_cache.prepared)
        PrepareMovers();
    m_traffic.movedLastStep = 0;
    m_counters = m_traffic.unitCounters.empty() ? nullptr : m_traffic.unitCounters.data();
    const bool counting = m_counters != nullptr;
    // The number of sub-steps is fixed for the step, whatever happens to the speeds.
    const int subSteps = m_cache.subSteps;
    for (int s = 0; s < subSteps; ++s)
        SubStep(s);
    if (counting)
        CountStoppedCars();
    // Cars still waiting to free their unit are dropped with the departed cars below.
    m_scratch.leaveNowCount = m_scratch.leaveLaterCount = 0;

    RemoveDepartedCarsAndAdaptSpeeds();
    ++m_traffic.stats.time;
    Births();
    m_cache.prepared = true;
    m_publishedStale = true;
}

void CSimulation::SubStep(int s) {
    TakeSinkArrivals();
    Readiness(s);
    Requests();
    Resolution();
    Patience();
    EndSubStep();
}

// A car that came onto a sink leaves when its unit is next visited, whether or not it is ready:
// its unit joins the units to visit.
void CSimulation::TakeSinkArrivals() {
    m_scratch.visit.TakeAll(m_cache.sinkPending);
}

// Every car with speed makes its slowing draw, even one that has already left, so that the draws
// follow the car array; then it is ready when its speed, its unit's limit and light let it move
// in this sub-step. Cars whose speed drops to 0 leave the list of movers.
void CSimulation::Readiness(int s) {
    StepScratch& w = m_scratch;
    std::int32_t* const movers = m_cache.movers.data();
    std::int32_t* const readyCars = w.readyCars.data();
    UnitSet& visit = w.visit;
    const std::uint32_t* const draws = w.draws.data();
    const std::int8_t* const gates = m_cache.gates.data();
    CarState* const cars = m_traffic.cars.data();
    const int moverCount = m_cache.moverCount;
    m_random.Fill(w.draws.data(), static_cast<std::size_t>(moverCount));
    int kept = 0;
    int ready = 0;
    for (int k = 0; k < moverCount; ++k) {
        if (k + 2 * Ahead < moverCount)
            Prefetch(&cars[movers[k + 2 * Ahead]]);
        if (k + Ahead < moverCount)
            Prefetch(&gates[cars[movers[k + Ahead]].unit]);
        const int i = movers[k];
        CarState& car = cars[i];
        const int speed =
            car.speed - static_cast<int>(static_cast<int>(draws[k] % 100) < car.slowDownPercent);
        car.speed = speed;
        movers[kept] = i;
        kept += static_cast<int>(speed > 0);
        const auto unit = static_cast<std::size_t>(car.unit);
        const std::uint8_t flags = car.flags;
        const bool isReady = ((flags & CarDeparted) == 0) & (speed > s) & (gates[unit] >= s);
        car.flags = static_cast<std::uint8_t>(flags | (isReady ? CarCanMove : 0));
        readyCars[ready] = i;
        ready += static_cast<int>(isReady);
        visit.Add(unit, isReady);
    }
    m_cache.moverCount = kept;
    w.readyCount = ready;
}

// In road-unit order, each ready car chooses its exit if it has none and either swaps with a car
// that wants its unit in return or asks for the unit it wants; a car on a sink leaves. Free units
// only wait to be served, which the resolution finds from the requests, so only the units of
// ready cars and of cars that leave are visited.
void CSimulation::Requests() {
    StepScratch& w = m_scratch;
    UnitSlot* const units = m_units.data();
    std::int16_t* const requests = w.requests.data();
    UnitSet& requested = w.requested;
    int places = w.requestPlaces;
    CarState* const cars = m_traffic.cars.data();
    const UnitLinks* const links = m_graph.links.data();
    const ExitTable* const exitTables = m_graph.exitTables.data();
    const int noCar = static_cast<int>(m_traffic.cars.size()) - 1; // the blank state
    std::int32_t* const visitUnits = w.visitUnits.data();
    const int visits = w.visit.Take(visitUnits, w.readyCount);
    for (int v = 0; v < visits; ++v) {
        if (v + 2 * Ahead < visits) {
            const auto later = static_cast<std::size_t>(visitUnits[v + 2 * Ahead]);
            Prefetch(&units[later]);
            Prefetch(&links[later]);
        }
        if (v + Ahead < visits) {
            // The car there, and the unit it most likely asks for: the first of its unit's moves.
            const auto soon = static_cast<std::size_t>(visitUnits[v + Ahead]);
            const int car = units[soon].car;
            Prefetch(&cars[car < 0 ? noCar : car]);
            const auto target = static_cast<std::size_t>(static_cast<int>(soon) + links[soon].Step(0));
            Prefetch(&units[target]);
        }
        if (v + Ahead / 2 < visits) {
            const auto soon = static_cast<std::size_t>(visitUnits[v + Ahead / 2]);
            const int other = units[static_cast<int>(soon) + links[soon].Step(0)].car;
            Prefetch(&cars[other < 0 ? noCar : other]);
        }
        const auto r = static_cast<std::size_t>(visitUnits[v]);
        const int a = units[r].car;
        if (a < 0)
            continue;
        CarState& car = cars[a];
        const std::uint8_t flags = car.flags;
        if (flags & CarMovedIn)
            continue; // the car there swapped places earlier in this loop
        if (flags & CarOnSink) {
            // Leaves the network here, whether or not it could move in this sub-step.
            LeaveNetwork(a, static_cast<int>(r));
            continue;
        }
        if (!(flags & CarCanMove))
            continue;
        // A car with no exit and a single move offered takes it without a draw; about half the
        // cars that get here have just moved and have no exit, so that is chosen without a
        // branch.
        const UnitLinks& here = links[r];
        const ExitTable& table = exitTables[here.ExitTable()];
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
        const int step = slot == NoStepSlot ? 0 : here.Step(slot);
        const int t = step != 0           ? static_cast<int>(r) + step
                      : slot == NoStepSlot ? m_graph.NeighbourOffList(static_cast<int>(r), exit)
                                           : -1;
        // No road there: only in a network with connection errors. Nobody could serve it.
        if (t < 0 || units[t].requests == Vacated)
            continue;
        // No car at T reads as the blank state past the last slot, which never faces back; nor
        // does a car that moved in during this sub-step, which cannot move again.
        const int b = units[t].car;
        CarState& other = cars[b + ((b >> 31) & (noCar + 1))];
        if (FacesBack(other, exit)) {
            // Two cars that want each other's units change places at once; requests for
            // either unit are dropped.
            PlaceCar(t, a);
            PlaceCar(static_cast<int>(r), b);
            SetHeadingFrom(car, exit);
            SetHeadingFrom(other, OppositeHeading(exit));
            units[r].requests = Vacated;
            units[t].requests = Vacated;
            // Among the units asked for, so that the end of the sub-step clears them.
            requested.Add(r);
            requested.Add(static_cast<std::size_t>(t));
            continue;
        }
        // The request is made whether T is free or not: its car may move away in this sub-step.
        // The asker is found again from T by its distance; it moves with its exit's heading.
        std::int32_t& state = units[t].requests;
        const int count = RequestCount(state);
        const int place = count == 0 ? places : state >> 4;
        places += static_cast<int>(count == 0);
        requests[static_cast<std::size_t>(place) * 8 + static_cast<std::size_t>(count)] =
            static_cast<std::int16_t>(static_cast<int>(r) - t);
        state = RequestState(place, count + 1);
        requested.Add(static_cast<std::size_t>(t));
    }
    w.requestPlaces = places;
}

// Free units asked for take one of the cars asking, chosen at random with equal chances; a unit
// left by such a move is served in the next pass, so a line of cars behind a moving head car
// advances as a whole. The first pass serves, in road-unit order, the units that were free when
// the requests were made; a unit freed during a pass goes to the head of the queue, so the next
// pass serves those last freed first.
void CSimulation::Resolution() {
    StepScratch& w = m_scratch;
    UnitSlot* const units = m_units.data();
    const std::int16_t* const requests = w.requests.data();
    std::int32_t* const touchedUnits = w.touched.data();
    const CarState* const cars = m_traffic.cars.data();
    const std::uint8_t* const sinkHeadings = m_graph.sinkHeadings.data();
    int passLength = 0;
    // A pass writes the units it frees from the end of the other buffer downwards, so that the
    // next pass, reading forwards, serves the last freed first.
    std::int32_t* queue = w.queue.data();
    std::int32_t* queueEnd = w.queue.data() + w.queue.size();
    std::int32_t* spareEnd = w.visitUnits.data() + w.queue.size();
    const int touched = w.requested.Take(touchedUnits, w.requestPlaces);
    w.touchedCount = touched;
    for (int k = 0; k < touched; ++k) {
        if (k + Ahead < touched)
            Prefetch(&units[touchedUnits[k + Ahead]]);
        const auto u = static_cast<std::size_t>(touchedUnits[k]);
        queue[passLength] = static_cast<std::int32_t>(u);
        // Units with requests hold the car that stood there when the sub-step began, if any:
        // only a swap brings a car onto a unit before the resolution, and it vacates the unit.
        passLength += static_cast<int>((units[u].requests > 0) & (units[u].car < 0));
    }
    // The unit of the first car waiting for that unit (the unit itself if none waits).
    const auto firstAsker = [units, requests](std::size_t unit) {
        const std::int32_t state = units[unit].requests;
        return static_cast<int>(unit) + (state > 0 ? requests[RequestPlaces(state)] : 0);
    };
    while (passLength > 0) {
        std::int32_t* const freed = spareEnd;
        int inserted = 0;
        for (int q = 0; q < passLength; ++q) {
            if (q + 2 * Ahead < passLength) {
                const auto later = static_cast<std::size_t>(queue[q + 2 * Ahead]);
                Prefetch(&units[later]);
                Prefetch(&sinkHeadings[later]);
            }
            if (q + Ahead < passLength)
                Prefetch(&units[firstAsker(static_cast<std::size_t>(queue[q + Ahead]))]);
            if (q + Ahead / 2 < passLength) {
                const int asker =
                    units[firstAsker(static_cast<std::size_t>(queue[q + Ahead / 2]))].car;
                Prefetch(&cars[asker < 0 ? 0 : asker]);
            }
            const auto u = static_cast<std::size_t>(queue[q]);
            std::int32_t& state = units[u].requests;
            int count = RequestCount(state);
            std::int16_t* const asked = w.requests.data() + RequestPlaces(state);
            while (count > 0) {
                // A draw modulo 1 is always 0, but it is still a draw.
                const int k = DrawModulo(m_random.Next(), count);
                const int n = static_cast<int>(u) + asked[k];
                const int a = units[static_cast<std::size_t>(n)].car;
                if (a < 0 || (cars[a].flags & CarMovedIn)) {
                    // That car has moved elsewhere: drop its request.
                    asked[k] = asked[count - 1];
                    --count;
                    continue;
                }
                MoveCar(n, static_cast<int>(u), a, cars[a].exit);
                freed[-1 - inserted] = n;
                inserted += static_cast<int>(units[n].requests > 0);
                count = 0;
            }
            // Served, or every asker gone: the others are refused for this sub-step.
            state = 0;
        }
        queue = spareEnd - inserted;
        std::swap(queueEnd, spareEnd);
        passLength = inserted;
    }
}

// Ready cars that did not move stay where they are and use up their patience, so that a car
// blocked for long drops its exit and chooses again. Every car that moved was ready: it stands
// on its unit like the others from now on.
void CSimulation::Patience() {
    CarState* const cars = m_traffic.cars.data();
    const std::int32_t* const readyCars = m_scratch.readyCars.data();
    const int ready = m_scratch.readyCount;
    for (int k = 0; k < ready; ++k) {
        CarState& car = cars[readyCars[k]];
        const bool stayed = (car.flags & CarCanMove) != 0;
        const bool givesUp = stayed & (car.patience == 0);
        car.flags &= static_cast<std::uint8_t>(~(CarCanMove | CarMovedIn));
        car.patience = static_cast<std::int8_t>(givesUp ? 10 : car.patience - stayed);
        car.exit = givesUp ? std::int8_t{-1} : car.exit;
    }
}

// The units of cars that left are freed; the requests of the sub-step are forgotten.
void CSimulation::EndSubStep() {
    StepScratch& w = m_scratch;
    UnitSlot* const units = m_units.data();
    const std::int32_t* const touched = w.touched.data();
    for (int k = 0; k < w.touchedCount; ++k) {
        if (k + Ahead < w.touchedCount)
            Prefetch(&units[touched[k + Ahead]]);
        units[touched[k]].requests = 0;
    }
    w.touchedCount = 0;
    w.requestPlaces = 0;
    const CarState* const cars = m_traffic.cars.data();
    std::int32_t* const leaving = w.leaving.data();
    for (int k = 0; k < w.leaveNowCount; ++k) {
        const std::int32_t slot = leaving[k];
        const auto unit = static_cast<std::size_t>(cars[slot].unit);
        if (units[unit].car == slot)
            units[unit].car = NoCar;
    }
    // Those that keep their unit one more sub-step are freed at the end of the next one.
    const std::size_t later = static_cast<std::size_t>(w.leaveLaterCount);
    std::copy(w.leaving.end() - static_cast<std::ptrdiff_t>(later), w.leaving.end(), leaving);
    w.leaveNowCount = w.leaveLaterCount;
    w.leaveLaterCount = 0;
}

// After the sub-steps, before the departed are removed and the newborn come: a car that made no
// move and did not leave the network stood still on the unit where the step found it. Every car
// in the array stood on a unit when the step began (the departed were removed at the end of the
// last one, the newborn came after it); the unit of one that moved or left was counted as
// occupied when it did, so that only this pass reads every car.
void CSimulation::CountStoppedCars() {
    UnitCounter* const counters = m_traffic.unitCounters.data();
    const CarState* const cars = m_traffic.cars.data();
    for (int i = 0; i < m_traffic.carCount; ++i) {
        const CarState& car = cars[i];
        const int stopped = static_cast<int>((car.moveCount == 0) & ((car.flags & CarDeparted) == 0));
        UnitCounter& here = counters[car.unit];
        here.stoppedSteps += stopped;
        here.occupiedSteps += stopped;
    }
}
