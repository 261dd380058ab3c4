#pragma once

#include "cli/ObstacleSchedule.h"

#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string>

struct RunOptions {
    std::string file;
    int steps = 0;
    int period = 1;
    std::optional<std::uint32_t> seed; // none: from the clock, and told on the error stream
    std::string logPath;               // empty: no log; "-": standard output
    CObstacleSchedule obstacles;
    bool progress = false;             // a progress bar on the error stream
};

// `run`: loads the circuit, refuses it when it has connection errors, then runs the steps as
// ticks of `period` steps through the run control the editor uses, and prints the statistics
// text. Returns the exit status.
int CommandRun(const RunOptions& options, std::ostream& out, std::ostream& err);
