#include "sim/Measures.h"

#include "sim/Simulation.h"

MeasureMark MarkMeasures(const CSimulation& sim) {
    return {sim.Stats(), sim.Moves(), sim.CarCount()};
}

StepMeasures MeasureStep(const MeasureMark& before, const MeasureMark& after) {
    return {before.cars, after.moves - before.moves, after.stats.generated - before.stats.generated,
            after.stats.arrived - before.stats.arrived, after.stats.refused - before.stats.refused};
}

TickMeasures MeasureTick(const MeasureMark& before, const MeasureMark& after, std::int64_t carSum,
                         int steps, int roadUnits) {
    const double n = steps > 0 ? steps : 1;
    TickMeasures tick;
    tick.time = before.stats.time;
    tick.cars = static_cast<double>(carSum) / n;
    tick.moved = static_cast<double>(after.moves - before.moves) / n;
    tick.births = static_cast<double>(after.stats.generated - before.stats.generated) / n;
    tick.arrivals = static_cast<double>(after.stats.arrived - before.stats.arrived) / n;
    tick.refused = static_cast<double>(after.stats.refused - before.stats.refused) / n;
    tick.obstacles = after.stats.obstaclesPresent;
    if (roadUnits > 0) {
        tick.density = tick.cars / roadUnits;
        tick.flow = tick.moved / roadUnits;
    }
    tick.meanTripTime = after.stats.batchMeanTrip;
    return tick;
}
