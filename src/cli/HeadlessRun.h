#pragma once

#include "cli/ObstacleSchedule.h"
#include "cli/PropertyOverrides.h"
#include "cli/RunSummary.h"

#include <cstdint>
#include <functional>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

class CSimController;

struct RunOptions {
    std::string file;
    int steps = 0;
    int period = 1;
    std::optional<std::uint32_t> seed; // none: from the clock, and told on the error stream
    std::string logPath;               // empty: no log; "-": standard output
    CObstacleSchedule obstacles;
    std::vector<PropertyValue> properties; // set on the nodes after loading
    std::string summaryPath;               // empty: none; "-": standard output
    std::string seriesPath;                // per-tick measures; empty: none; "-": standard output
    std::string heatmapPath;               // per-unit counters; empty: none; "-": standard output
    bool progress = false;                 // a progress bar on the error stream
    std::string saveStatePath;             // empty: none; the state after the last step
    std::string loadStatePath;             // empty: start at time 0; else go on from this state
    Language language = Language::French;  // of the messages; the outputs never change with it
};

// `run`: loads the circuit, refuses it when it has connection errors, then runs the steps as
// ticks of `period` steps through the run control the editor uses, and prints the statistics
// text. With a state to load, the run goes on from it (its time, its generator, its seed) for
// `steps` more steps; a state that does not belong to the circuit is refused before anything is
// written. Returns the exit status.
int CommandRun(const RunOptions& options, std::ostream& out, std::ostream& err);

// Runs `steps` steps of a started simulation as ticks of `period` steps, the last one shorter
// when `steps` is not a multiple, as the editor's timer would; `afterTick` is told the steps done
// so far. Returns the sum over the steps of the cars present when each step began.
std::int64_t RunTicks(CSimController& control, int steps, int period,
                      const std::function<void(int)>& afterTick = {});

// One run of a sweep: `base` with `summary.properties` set on its nodes, seeded with
// `summary.seed`, `steps` steps in ticks of `period`. Fills the summary; a failure goes into its
// error field. `afterTick` is told how many steps each tick ran.
void RunCircuitData(const CircuitData& base, int steps, int period, RunSummary& summary,
                    const std::function<void(int)>& afterTick = {});
