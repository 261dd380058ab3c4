#pragma once

#include "sim/SimTypes.h"

#include <cstddef>
#include <cstdint>
#include <vector>

class CSimulation;

// What the network's traffic does, counted as the activity log counts it: births, arrivals and
// refusals only at road ends with the statistics flag, cars as present when a step begins.

// One step.
struct StepMeasures {
    int cars = 0;           // on the road when the step began
    std::int64_t moved = 0; // cars that moved to another unit (a swap is two)
    std::int64_t births = 0;
    std::int64_t arrivals = 0;
    std::int64_t refused = 0;
};
// The step just run, from the statistics and the number of cars taken before it.
StepMeasures MeasureStep(const SimStats& before, int carsBefore, const CSimulation& after);

// One tick: the mean of each step measure over the tick's steps, and the network's density
// (cars per road unit) and flow (cars that moved, per road unit) from them.
struct TickMeasures {
    std::int64_t time = 0; // simulation time when the tick began, as the log's first column
    double cars = 0;
    double moved = 0;
    double births = 0;
    double arrivals = 0;
    double refused = 0;
    std::int64_t obstacles = 0; // obstacle cars present when the tick ended
    double density = 0;
    double flow = 0;
    double meanTripTime = 0; // as the log's column: trips ended in the tick, 0 without any
};
// `carSum` and `movedSum` are the sums over the tick's `steps` steps of the cars present when
// each began and of the cars that moved in it; `after` holds the batch rates of the tick.
TickMeasures MeasureTick(const SimStats& before, const SimStats& after, std::int64_t carSum,
                         std::int64_t movedSum, int steps, int roadUnits);

// The ticks of one run, from its start.
class CMeasureSeries {
public:
    void Clear() {
        m_ticks.clear();
        ++m_generation;
    }
    // Changes at every Clear: a reader can tell a new run from the one it last read.
    std::uint64_t Generation() const { return m_generation; }
    void Add(const TickMeasures& tick) { m_ticks.push_back(tick); }
    // Forgets the ticks that began at `time` or later (a step back); readers start over.
    void DropFrom(std::int64_t time) {
        std::erase_if(m_ticks, [time](const TickMeasures& t) { return t.time >= time; });
        ++m_generation;
    }
    const std::vector<TickMeasures>& Ticks() const { return m_ticks; }
    std::size_t Size() const { return m_ticks.size(); }

private:
    std::vector<TickMeasures> m_ticks;
    std::uint64_t m_generation = 0;
};
