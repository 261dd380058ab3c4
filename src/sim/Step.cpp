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

// The request state of a unit (UnitSlot::requests) while a sub-step runs. For a unit asked for:
// its place number times 8, plus the number of requests waiting for it less one, so that the
// state less `fresh` (the sub-step's first place times 8) is the index of its last request in
// StepScratch::requests. Places are numbered on from one sub-step to the next, one number skipped
// between them: a state written in an earlier sub-step lies below `fresh` and reads as no
// request, so the units asked for need no clearing at the end of the sub-step. The last entry of
// the skipped place, `fresh` - 1, marks a unit that took part in a swap in this sub-step, which
// nobody may ask for again.
struct RequestStates {
    std::int32_t fresh;

    bool IsVacated(std::int32_t state) const { return state == fresh - 1; }
    bool HasRequests(std::int32_t state) const { return state >= fresh; }
    std::int32_t VacatedMark() const { return fresh - 1; }
    // The state with one more request; a unit not asked for yet takes the place `nextPlace`.
    std::int32_t Added(std::int32_t state, int nextPlace) const {
        return HasRequests(state) ? state + 1 : nextPlace * 8;
    }
    // For a state with requests: the index of its last request, of its first, and their number.
    std::size_t Last(std::int32_t state) const { return static_cast<std::size_t>(state - fresh); }
    std::size_t First(std::int32_t state) const { return Last(state) & ~std::size_t{7}; }
    static int Count(std::int32_t state) { return (state & 7) + 1; }
};

RequestStates CurrentRequestStates(const StepScratch& w) {
    return {w.firstPlace * 8};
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
static_assert(2 * Ahead <= StepScratch::Padding);

inline void Prefetch(const void* p) { __builtin_prefetch(p); }
inline void PrefetchForWrite(const void* p) { __builtin_prefetch(p, 1); }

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

// A car leaves its unit for another (called before it moves).
void CSimulation::CountPassage(const CarState& car) {
    // The unit it leaves; at its first move of the step, the unit where the step found it.
    UnitCounter& left = m_counters[car.unit];
    m_mostPassages = std::max(m_mostPassages, ++left.passages);
    left.occupiedSteps += static_cast<int>(car.moveCount == 0);
}

inline void CSimulation::PlaceCar(int unit, int slot) {
    m_units[static_cast<std::size_t>(unit)].car = slot;
    CarState& car = m_traffic.cars[static_cast<std::size_t>(slot)];
    if (m_counters != nullptr) [[unlikely]]
        CountPassage(car);
    car.flags = static_cast<std::uint8_t>((car.flags & ~CarCanMove) | CarMovedIn);
    // A car counts once among the cars that moved, at its first move of the step.
    m_traffic.movedLastStep += static_cast<int>(car.moveCount == 0);
    ++car.moveCount;
    car.exit = -1;
    car.unit = unit;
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
    UnitSet::Adder requestedFree = w.requestedFree.Adding();
    int freeRequested = 0;
    const RequestStates states = CurrentRequestStates(w);
    int places = w.firstPlace; // the next place to give out
    CarState* const cars = m_traffic.cars.data();
    const UnitLinks* const links = m_graph.links.data();
    const ExitTable* const exitTables = m_graph.exitTables.data();
    const int noCar = static_cast<int>(m_traffic.cars.size()) - 1; // the blank state
    std::int32_t* const visitUnits = w.visitUnits.data();
    const int visits = w.visit.Take(visitUnits, w.readyCount);
    // The prefetches read up to 2 * Ahead entries past the last: unit 0 stands in there, so
    // that they need no test.
    std::fill_n(visitUnits + visits, 2 * Ahead, 0);
    for (int v = 0; v < visits; ++v) {
        const auto later = static_cast<std::size_t>(visitUnits[v + 2 * Ahead]);
        Prefetch(&units[later]);
        Prefetch(&links[later]);
        // The car there, and the unit it most likely asks for: the first of its unit's moves.
        const auto soon = static_cast<std::size_t>(visitUnits[v + Ahead]);
        const int soonCar = units[soon].car;
        Prefetch(&cars[soonCar < 0 ? noCar : soonCar]);
        Prefetch(&units[static_cast<int>(soon) + links[soon].Step(0)]);
        const auto sooner = static_cast<std::size_t>(visitUnits[v + Ahead / 2]);
        const int soonerOther = units[static_cast<int>(sooner) + links[sooner].Step(0)].car;
        Prefetch(&cars[soonerOther < 0 ? noCar : soonerOther]);
        const auto r = static_cast<std::size_t>(visitUnits[v]);
        const int a = units[r].car;
        if (a < 0)
            continue;
        CarState& car = cars[a];
        // One test for the usual case, a car that can move and neither swapped places earlier
        // in this loop nor stands on a sink.
        const std::uint8_t flags = car.flags;
        if ((flags & (CarMovedIn | CarOnSink | CarCanMove)) != CarCanMove) [[unlikely]] {
            // A car on a sink leaves the network here, whether or not it could move in this
            // sub-step; one that swapped places is done.
            if ((flags & (CarMovedIn | CarOnSink)) == CarOnSink)
                LeaveNetwork(a, static_cast<int>(r));
            continue;
        }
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
        // The unit it wants; a heading none of the unit's lists offers (a car put in by hand)
        // is looked up in the grid. No road there happens only in a network with connection
        // errors: nobody could serve it.
        const int slot = table.stepSlot[static_cast<std::size_t>(exit)];
        int t;
        if (slot != NoStepSlot) [[likely]] {
            const int step = here.Step(slot);
            if (step == 0)
                continue;
            t = static_cast<int>(r) + step;
        } else {
            t = m_graph.NeighbourOffList(static_cast<int>(r), exit);
            if (t < 0)
                continue;
        }
        if (states.IsVacated(units[t].requests))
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
            units[r].requests = states.VacatedMark();
            units[t].requests = states.VacatedMark();
            continue;
        }
        // The request is made whether T is free or not: its car may move away in this sub-step.
        // The asker is found again from T by its distance; it moves with its exit's heading.
        std::int32_t& state = units[t].requests;
        const bool firstRequest = !states.HasRequests(state);
        state = states.Added(state, places);
        places += static_cast<int>(firstRequest);
        requests[states.Last(state)] = static_cast<std::int16_t>(static_cast<int>(r) - t);
        // A unit free now is still free when the resolution begins (a swap only exchanges two
        // cars): the first pass serves these. One with a car waits until its car moves away.
        requestedFree.Add(static_cast<std::size_t>(t), b < 0);
        freeRequested += static_cast<int>(firstRequest & (b < 0));
    }
    w.requestPlaces = places - w.firstPlace;
    w.freeRequested = freeRequested;
}

// Free units asked for take one of the cars asking, chosen at random with equal chances; a unit
// left by such a move is served in the next pass, so a line of cars behind a moving head car
// advances as a whole. The first pass serves, in road-unit order, the units that were free when
// the requests were made; a unit freed during a pass goes to the head of the queue, so the next
// pass serves those last freed first.
void CSimulation::Resolution() {
    StepScratch& w = m_scratch;
    UnitSlot* const units = m_units.data();
    std::int16_t* const requests = w.requests.data();
    CarState* const cars = m_traffic.cars.data();
    const std::uint8_t* const sinkHeadings = m_graph.sinkHeadings.data();
    UnitSet::Adder sinkPending = m_cache.sinkPending.Adding();
    const UnitCounter* const counters = m_counters;
    std::int64_t moved = 0; // cars at their first move of the step
    // A pass writes the units it frees from the end of the other buffer downwards, so that the
    // next pass, reading forwards, serves the last freed first.
    std::int32_t* queue = w.queue.data();
    // Each buffer keeps StepScratch::Padding entries past its end for the prefetches.
    const std::size_t roads = m_units.size();
    std::int32_t* queueEnd = w.queue.data() + roads;
    std::int32_t* spareEnd = w.visitUnits.data() + roads;
    const RequestStates states = CurrentRequestStates(w);
    int passLength = w.requestedFree.Take(queue, w.freeRequested);
    // The unit of the first car waiting for a unit in a queue (which has requests).
    const auto firstAsker = [units, requests, states](std::size_t unit) {
        return static_cast<int>(unit) + requests[states.First(units[unit].requests)];
    };
    while (passLength > 0) {
        std::int32_t* const freed = spareEnd;
        int inserted = 0;
        // The prefetches read up to 2 * Ahead entries past the last: the last unit stands in
        // there (it has requests), so that they need no test.
        std::fill_n(queue + passLength, 2 * Ahead, queue[passLength - 1]);
        for (int q = 0; q < passLength; ++q) {
            const auto later = static_cast<std::size_t>(queue[q + 2 * Ahead]);
            Prefetch(&units[later]);
            Prefetch(&sinkHeadings[later]);
            Prefetch(&units[firstAsker(static_cast<std::size_t>(queue[q + Ahead]))]);
            const auto askerUnit = static_cast<std::size_t>(firstAsker(static_cast<std::size_t>(queue[q + Ahead / 2])));
            const int asker = units[askerUnit].car;
            Prefetch(&cars[asker < 0 ? 0 : asker]);
            // The counters of the unit a car leaves lie as far apart as the units: without
            // this, each counted move waits for memory on a large city.
            if (counters != nullptr) [[unlikely]]
                PrefetchForWrite(&counters[askerUnit]);
            // A unit comes to a queue with requests, and once only (it holds a car from then
            // on, which cannot move again), so its requests need not be marked as used.
            const auto u = static_cast<std::size_t>(queue[q]);
            const std::int32_t state = units[u].requests;
            int count = RequestStates::Count(state);
            std::int16_t* const asked = requests + states.First(state);
            while (count > 0) {
                // A draw modulo 1 is always 0, but it is still a draw; most units have one asker.
                const std::uint32_t draw = m_random.Next();
                const int k = count == 1 ? 0 : DrawModulo(draw, count);
                const auto n = static_cast<std::size_t>(static_cast<int>(u) + asked[k]);
                const int a = units[n].car;
                if (a < 0 || (cars[a].flags & CarMovedIn)) {
                    // That car has moved elsewhere: drop its request.
                    asked[k] = asked[count - 1];
                    --count;
                    continue;
                }
                // The car moves onto u with its exit's heading.
                units[n].car = NoCar;
                units[u].car = a;
                CarState& car = cars[a];
                if (counters != nullptr) [[unlikely]]
                    CountPassage(car);
                const int heading = car.exit;
                const bool sink = (sinkHeadings[u] >> heading) & 1;
                moved += static_cast<int>(car.moveCount == 0);
                ++car.moveCount;
                car.flags = static_cast<std::uint8_t>((car.flags & ~(CarCanMove | CarOnSink)) |
                                                      CarMovedIn | (sink ? CarOnSink : 0));
                car.heading = static_cast<std::int8_t>(heading);
                car.exit = -1;
                car.unit = static_cast<std::int32_t>(u);
                if (sink) [[unlikely]] // only where a road ends
                    sinkPending.Add(u, true);
                freed[-1 - inserted] = static_cast<std::int32_t>(n);
                inserted += static_cast<int>(states.HasRequests(units[n].requests));
                count = 0;
            }
        }
        queue = spareEnd - inserted;
        std::swap(queueEnd, spareEnd);
        passLength = inserted;
    }
    m_traffic.movedLastStep += moved;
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
    ForgetRequests();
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

// The next sub-step's places are numbered after this one's and its swap mark, so that every
// request state written so far reads as none. Only when the numbers would run out are the
// states cleared, once every few thousand sub-steps on the largest city.
void CSimulation::ForgetRequests() {
    StepScratch& w = m_scratch;
    w.firstPlace += w.requestPlaces + 1;
    w.requestPlaces = 0;
    if (w.firstPlace > w.lastFirstPlace - static_cast<int>(m_units.size())) {
        for (UnitSlot& unit : m_units)
            unit.requests = 0;
        w.firstPlace = 1;
    }
}

void CSimulation::SetRequestNumberingLimit(int lastFirstPlace) {
    const int least = static_cast<int>(m_units.size()) + 1;
    m_scratch.lastFirstPlace = std::clamp(lastFirstPlace, least, StepScratch::MaxLastFirstPlace);
}

// After the sub-steps, before the departed are removed and the newborn come: a car that made no
// move and did not leave the network stood still on the unit where the step found it. Every car
// in the array stood on a unit when the step began (the departed were removed at the end of the
// last one, the newborn came after it); the unit of one that moved or left was counted as
// occupied when it did, so that only this pass reads every car.
void CSimulation::CountStoppedCars() {
    UnitCounter* const counters = m_traffic.unitCounters.data();
    const CarState* const cars = m_traffic.cars.data();
    const int carCount = m_traffic.carCount;
    for (int i = 0; i < carCount; ++i) {
        if (i + Ahead < carCount)
            PrefetchForWrite(&counters[cars[i + Ahead].unit]);
        const CarState& car = cars[i];
        const int stopped = static_cast<int>((car.moveCount == 0) & ((car.flags & CarDeparted) == 0));
        UnitCounter& here = counters[car.unit];
        here.stoppedSteps += stopped;
        here.occupiedSteps += stopped;
    }
}
