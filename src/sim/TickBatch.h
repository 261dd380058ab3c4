#pragma once

#include "sim/Measures.h"
#include "sim/SimTypes.h"

#include <cstdint>
#include <functional>
#include <string>

class CSimulation;

// What one tick of the run control computes: its statistics before and after (the batch rates
// stored in `after`), the mean number of cars and the activity log line it writes.
struct TickResult {
    SimStats before;
    SimStats after;
    int averageCars = 0;
    std::string logLine;
    TickMeasures measures;
};

// One tick of the run control in progress: its steps may run in several pieces (a pause in its
// middle), its result is that of the steps run at once.
class CTickBatch {
public:
    // A tick of `steps` steps (at least 1) from the simulation as it stands.
    CTickBatch(const CSimulation& sim, int steps);

    int Steps() const { return m_steps; }
    int Done() const { return m_done; }
    bool Finished() const { return m_done == m_steps; }
    std::int64_t StartTime() const { return m_before.time; }

    // One more step of the tick.
    void Step(CSimulation& sim);
    // Once finished: stores the batch rates into the simulation's statistics; the log line only
    // when asked for.
    TickResult Finish(CSimulation& sim, bool withLogLine = true) const;

private:
    SimStats m_before;
    int m_steps = 1;
    int m_done = 0;
    // 64 bits: ten thousand steps of a large city's cars exceed a 32-bit sum.
    std::int64_t m_carSum = 0;
    std::int64_t m_movedSum = 0;
};

// One tick of `steps` steps (at least 1) as the editor's timer runs it: `beforeStep`, when set,
// is called before every step. Stores the batch rates into the simulation's statistics.
TickResult RunTickBatch(CSimulation& sim, int steps,
                        const std::function<void(CSimulation&)>& beforeStep = {});
