#pragma once

#include <iosfwd>

// The whole of trafilane-sim: parses the command line and runs the subcommand. Returns the exit
// status (see CircuitCommands.h).
int TrafilaneSimMain(int argc, const char* const* argv, std::ostream& out, std::ostream& err);
