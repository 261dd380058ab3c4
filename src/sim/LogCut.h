#pragma once

#include "model/Language.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

// Going back in a run cuts its activity log back to the ticks that came before: each line starts
// with the simulation time at which its tick began, and a log written since the run started holds
// its ticks in order.

// The byte offset of the first line whose tick began at `time` or later (the log's size when
// none did). None when the bytes are not lines of an activity log.
std::optional<std::size_t> LogCutOffset(std::string_view log, std::int64_t time);

// Cuts the open log, written by this run from its start, back to the lines of the ticks that
// began before `time`, and leaves the stream at the new end for the next line. The log is read
// through its path (it is open for writing only), which must still name the open file. False
// with `error` (in `language`) when the file cannot be read or cut, or does not look like an
// activity log: it is left as it was then.
bool CutLogFile(std::FILE* file, const std::string& path, std::int64_t time, std::string& error,
                Language language = Language::French);
