#pragma once

#include "model/Language.h"

#include <iosfwd>
#include <string>

class CDoc;

// Exit status of trafilane-sim: 0 done, 1 the run went through but an output (log, summary,
// table) could not be written, 2 the input was refused (unreadable file, bad option, circuit with
// connection errors), 3 a run of a sweep failed (its row says why).
inline constexpr int ExitOk = 0;
inline constexpr int ExitLogFailed = 1;
inline constexpr int ExitBadInput = 2;
inline constexpr int ExitRunFailed = 3;

inline constexpr const char* ProgramName = "trafilane-sim";

// Loads a circuit as the editor opens it; on failure writes one line naming the file and what is
// wrong to `err`.
bool LoadCircuit(CDoc& doc, const std::string& path, std::ostream& err, Language language);

// `errors FILE`: one connection error per line, "left top right bottom", in the check's order.
int CommandErrors(const std::string& path, std::ostream& out, std::ostream& err,
                  Language language = Language::French);

// `info FILE`: the circuit as one line of JSON, nodes in file order.
int CommandInfo(const std::string& path, std::ostream& out, std::ostream& err,
                Language language = Language::French);
