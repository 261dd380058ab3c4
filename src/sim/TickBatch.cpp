#include "sim/TickBatch.h"

#include "sim/Simulation.h"
#include "sim/StatsFormat.h"

#include <algorithm>

TickResult RunTickBatch(CSimulation& sim, int steps,
                        const std::function<void(CSimulation&)>& beforeStep) {
    steps = std::max(steps, 1);
    TickResult result;
    result.before = sim.Stats();
    // 64 bits: ten thousand steps of a large city's cars exceed a 32-bit sum.
    std::int64_t carSum = 0;
    for (int i = 0; i < steps; ++i) {
        if (beforeStep)
            beforeStep(sim);
        carSum += sim.CarCount();
        sim.Step();
    }
    ComputeBatchRates(result.before, sim.Stats(), steps);
    result.after = sim.Stats();
    result.averageCars = AverageCars(carSum, steps);
    result.logLine = FormatLogLine(result.before, result.after, result.averageCars);
    return result;
}
