/*
 * Turns running statistics into the activity log's counts: a step's births, arrivals and refusals
 * are differences of the totals taken before and after it. A tick's values are sums and
 * differences over its steps, divided by the number of steps.
 */
#include "sim/Measures.h"

#include "sim/Simulation.h"

StepMeasures MeasureStep(const SimStats& before, int carsBefore, const CSimulation& after) {
    const SimStats& s = after.Stats();
    return {carsBefore, after.MovedLastStep(), s.generated - before.generated,
            s.arrived - before.arrived, s.refused - before.refused};
}

TickMeasures MeasureTick(const SimStats& before, const SimStats& after, std::int64_t carSum,
                         std::int64_t movedSum, int steps, int roadUnits) {
    // With no steps the divisor is 1, so the means are the raw sums instead of a division by zero.
    const double n = steps > 0 ? steps : 1;
    TickMeasures tick;
    tick.time = before.time;
    tick.cars = static_cast<double>(carSum) / n;
    tick.moved = static_cast<double>(movedSum) / n;
    tick.births = static_cast<double>(after.generated - before.generated) / n;
    tick.arrivals = static_cast<double>(after.arrived - before.arrived) / n;
    tick.refused = static_cast<double>(after.refused - before.refused) / n;
    tick.obstacles = after.obstaclesPresent;
    if (roadUnits > 0) {
        tick.density = tick.cars / roadUnits;
        tick.flow = tick.moved / roadUnits;
    }
    tick.meanTripTime = after.batchMeanTrip;
    return tick;
}
