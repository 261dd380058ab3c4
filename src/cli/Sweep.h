#pragma once

#include "model/Language.h"

#include <iosfwd>
#include <string>
#include <vector>

struct SweepOptions {
    std::string program = "trafilane-sim"; // how --print-commands names the program
    std::string file;
    int steps = 0;
    int period = 1;
    std::string seeds;             // "A-B", "A,B,C"
    std::vector<std::string> sets; // "[TYPE.]PROP=V1,V2,..."
    int jobs = 0;                  // 0: one per core
    std::string outPath;           // empty or "-": standard output
    bool printCommands = false;
    bool progress = false;
    Language language = Language::French; // of the messages; the table never changes with it
};

// At most this many runs in one sweep.
inline constexpr std::size_t MaxSweepRuns = 1'000'000;

// `sweep`: one run per element of the cross product of the --set lists and the seeds (seeds
// varying fastest), on worker threads, written as one CSV table in that order. With
// printCommands, prints instead the `run` command of each of them. Returns the exit status.
int CommandSweep(const SweepOptions& options, std::ostream& out, std::ostream& err);

// `text` quoted for a POSIX shell when it holds anything but plain characters.
std::string ShellQuote(const std::string& text);
