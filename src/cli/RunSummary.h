#pragma once

#include "cli/PropertyOverrides.h"

#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

class CSimController;

// One run as a row of a tidy table: what was run, its totals and means over the whole run, how
// long it took and what went wrong (empty when nothing did).
struct RunSummary {
    std::string file;
    std::uint32_t seed = 0;
    std::vector<PropertyValue> properties; // one column each, in this order
    int steps = 0;
    std::int64_t generated = 0;
    std::int64_t arrived = 0;
    std::int64_t refused = 0;
    double meanCars = 0;     // cars on the road per step
    double meanTripTime = 0; // over all arrivals
    double birthRate = 0;    // births per step
    double wallSeconds = 0;
    std::string error;
};

// Fills the totals and means of a run that started fresh and ran `steps` steps; `carSteps` is the
// sum over the steps of the cars present when each step began.
void SummarizeRun(const CSimController& control, int steps, std::int64_t carSteps,
                  RunSummary& summary);

// CSV with a comma and numbers as MeasureNumber writes them; counts are written whole.
std::string SummaryHeader(const std::vector<PropertyValue>& properties);
std::string SummaryRow(const RunSummary& summary);
// A field quoted when it holds a comma, a quote or a line break.
std::string CsvField(const std::string& text);

// Writes `text` to standard output (`path` "-") or atomically to the file; false with the reason
// when it could not.
bool WriteOutput(const std::string& path, const std::string& text, std::ostream& out,
                 std::string& error, Language language = Language::French);

// True when `path` names the existing file `circuit` (writing there would destroy the circuit).
bool IsCircuitFile(const std::string& path, const std::string& circuit);
