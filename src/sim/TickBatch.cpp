/*
 * Runs a batch of simulation steps and sums per-step figures for it. The statistics are taken at
 * construction, then Step is called repeatedly (RunTickBatch loops until Finished), and Finish
 * compares those statistics with the current ones, using the car and movement sums, to build the
 * result.
 */
#include "sim/TickBatch.h"

#include "sim/Simulation.h"
#include "sim/StatsFormat.h"

#include <algorithm>

// A step count of zero or less becomes 1.
CTickBatch::CTickBatch(const CSimulation& sim, int steps)
    : m_before(sim.Stats()), m_steps(std::max(steps, 1)) {}

void CTickBatch::Step(CSimulation& sim) {
    // The car count is read before the step and the moved count after it, so both describe the
    // same step.
    m_carSum += sim.CarCount();
    sim.Step();
    m_movedSum += sim.MovedLastStep();
    ++m_done;
}

TickResult CTickBatch::Finish(CSimulation& sim, bool withLogLine) const {
    TickResult result;
    result.before = m_before;
    ComputeBatchRates(m_before, sim.Stats(), m_steps);
    result.after = sim.Stats();
    result.averageCars = AverageCars(m_carSum, m_steps);
    result.measures = MeasureTick(result.before, result.after, m_carSum, m_movedSum, m_steps,
                                  sim.ActiveUnitCount());
    if (withLogLine)
        result.logLine = FormatLogLine(result.before, result.after, result.averageCars);
    return result;
}

TickResult RunTickBatch(CSimulation& sim, int steps,
                        const std::function<void(CSimulation&)>& beforeStep) {
    CTickBatch tick(sim, steps);
    while (!tick.Finished()) {
        // The hook runs before each step and may be empty.
        if (beforeStep)
            beforeStep(sim);
        tick.Step(sim);
    }
    return tick.Finish(sim);
}
