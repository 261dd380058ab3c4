#pragma once

#include "model/Language.h"

#include <cstdint>
#include <string>
#include <string_view>

class CRunHistory;

// The trafilane-sim command line that reproduces a run of the editor up to its last whole tick,
// or why no command line can.
struct RunCommandResult {
    bool ok = false;
    std::string command; // when ok
    std::string reason;  // when not: in the language asked for, for the user
};

// What is known of the circuit the run's window shows now.
struct RunCircuitFile {
    std::string path;         // empty: never saved
    bool modified = false;    // edited since last saved
    std::uint64_t digest = 0; // CircuitDigest of the document as it is now
};

// `unfinishedTicks` last ticks of the history have begun and not ended: they are left out. When
// no command can, `reason` says why in `language`.
RunCommandResult BuildRunCommand(const CRunHistory& history, const RunCircuitFile& circuit,
                                 std::int64_t unfinishedTicks = 0,
                                 Language language = Language::French);

// One word for a POSIX shell: kept as it is when it holds only safe characters, otherwise in
// single quotes (a quote inside becomes '\'').
std::string ShellQuote(std::string_view word);
