#pragma once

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
};

// One tick of `steps` steps (at least 1) as the editor's timer runs it: `beforeStep`, when set,
// is called before every step. Stores the batch rates into the simulation's statistics.
TickResult RunTickBatch(CSimulation& sim, int steps,
                        const std::function<void(CSimulation&)>& beforeStep = {});
