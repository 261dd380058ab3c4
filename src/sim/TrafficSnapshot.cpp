/*
 * Copies what a window needs of a running simulation into plain values. TrafficSnapshot::Take
 * always copies the statistics, car count and source counts. When a picture is wanted, it also
 * copies the lights, the cars and the unit counters: either all of them, or one counter through
 * CounterCopy::Take. CounterCopy::Take turns that counter into 0–255 levels over a rectangle of
 * units and raw counts over a run of road units.
 */
#include "sim/TrafficSnapshot.h"

#include "sim/Simulation.h"

#include <algorithm>

namespace {

// A pointer to member lets the loops read the chosen counter with `.*field`; any value other than
// Occupied or Stopped selects passages.
std::int64_t UnitCounter::*FieldOf(UnitCounterField which) {
    return which == UnitCounterField::Occupied  ? &UnitCounter::occupiedSteps
           : which == UnitCounterField::Stopped ? &UnitCounter::stoppedSteps
                                                : &UnitCounter::passages;
}

} // namespace

void CounterCopy::Take(const CSimulation& sim, const CounterRequest& request) {
    const std::span<const UnitCounter> counters = sim.UnitCounters();
    // The rectangle and road range are reset before returning, so a copy that is not taken holds
    // no stale levels or counts.
    taken = !counters.empty() && !request.whole && request.field;
    levels.clear();
    roadCounts.clear();
    x0 = y0 = x1 = y1 = 0;
    firstRoad = lastRoad = 0;
    if (!taken)
        return;
    which = request.which;
    const std::int64_t UnitCounter::*field = FieldOf(which);
    elapsed = sim.Stats().time - sim.UnitCountersSince();
    top = 1;
    if (which == UnitCounterField::Passages) {
        // No natural top: the busiest unit's rate.
        const std::int64_t most = sim.MostPassages();
        // E.g. 500 passages at the busiest unit over 1000 steps gives top 0.5; the 1e-9 floor
        // keeps the division finite when nothing has passed.
        top = std::max(static_cast<double>(most) / static_cast<double>(std::max<std::int64_t>(elapsed, 1)), 1e-9);
    }
    // E.g. 250 occupied steps, elapsed 1000, top 1: 0.25 × 255 + 0.5 rounds to 64. With elapsed 0
    // every level is 0.
    const double scale = (elapsed > 0 ? 1.0 / static_cast<double>(elapsed) : 0.0) / top;

    // Each upper bound is clamped to at least its lower one, so an inverted request yields an
    // empty rectangle.
    x0 = std::clamp(request.x0, 0, sim.UnitWidth());
    x1 = std::clamp(request.x1, x0, sim.UnitWidth());
    y0 = std::clamp(request.y0, 0, sim.UnitHeight());
    y1 = std::clamp(request.y1, y0, sim.UnitHeight());
    const auto width = static_cast<std::size_t>(x1 - x0);
    levels.resize(width * static_cast<std::size_t>(y1 - y0));
    // Column by column, as the road units are numbered: the counters are read in order.
    for (int x = x0; x < x1; ++x) {
        std::uint16_t* out = levels.data() + (x - x0);
        // Advancing by the width moves down one row, so levels stay row by row although they are
        // filled column by column.
        for (int y = y0; y < y1; ++y, out += width) {
            const int road = sim.RoadIndex(x, y);
            if (road < 0) {
                *out = NoRoad;
                continue;
            }
            const double t = static_cast<double>(counters[static_cast<std::size_t>(road)].*field) * scale;
            *out = static_cast<std::uint16_t>(std::clamp(t, 0.0, 1.0) * 255.0 + 0.5);
        }
    }

    firstRoad = std::min(request.firstRoad, counters.size());
    // An inverted or out-of-range road run becomes empty rather than reading past the counters.
    lastRoad = std::clamp(request.lastRoad, firstRoad, counters.size());
    roadCounts.resize(lastRoad - firstRoad);
    for (std::size_t r = firstRoad; r < lastRoad; ++r)
        roadCounts[r - firstRoad] = counters[r].*field;
}

void TrafficSnapshot::Take(const CSimulation& sim, bool withPicture, const CounterRequest& request) {
    unitWidth = sim.UnitWidth();
    unitHeight = sim.UnitHeight();
    stats = sim.Stats();
    carCount = sim.CarCount();
    const std::vector<SimSource>& simSources = sim.Sources();
    sources.resize(simSources.size());
    for (std::size_t i = 0; i < simSources.size(); ++i)
        sources[i] = {simSources[i].generatedCount, simSources[i].arrivedCount};
    if (!withPicture) {
        cars.clear();
        lights.clear();
        unitCounters.clear();
        counter.taken = false;
        return;
    }
    if (request.whole)
        unitCounters.assign(sim.UnitCounters().begin(), sim.UnitCounters().end());
    else
        unitCounters.clear();
    counter.Take(sim, request);
    unitCountersSince = sim.UnitCountersSince();
    lights.assign(sim.Lights().begin(), sim.Lights().end());
    // Units fit in 16 bits: a grid has at most 1000 cells a side.
    const std::span<const SimCar> simCars = sim.Cars();
    cars.resize(simCars.size());
    TrafficCar* out = cars.data();
    for (const SimCar& car : simCars)
        *out++ = {static_cast<std::uint16_t>(car.x), static_cast<std::uint16_t>(car.y),
                  static_cast<std::uint8_t>(CarShade(car))};
}

void TrafficSnapshot::Clear() {
    *this = TrafficSnapshot{};
}
