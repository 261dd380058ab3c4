/*
 * Turns a finished run into a summary record and CSV text, writes the text to standard output or
 * to a file, and checks whether an output path is the circuit itself. SummarizeRun reads the
 * counters from the controller's simulation. SummaryHeader and SummaryRow must be given the same
 * properties in the same order, or the columns will not line up.
 */
#include "cli/RunSummary.h"

#include "cli/CliText.h"
#include "model/CircuitFile.h"
#include "sim/MeasuresCsv.h"
#include "sim/SimController.h"

#include <cmath>
#include <filesystem>
#include <ostream>

void SummarizeRun(const CSimController& control, int steps, std::int64_t carSteps,
                  RunSummary& summary) {
    const SimStats& stats = control.m_sim.Stats();
    summary.steps = steps;
    summary.generated = stats.generated;
    summary.arrived = stats.arrived;
    summary.refused = stats.refused;
    // With zero steps the totals are divided by 1, so nothing divides by zero; for example, 1000
    // car-steps over 200 steps give meanCars 5.
    const double n = steps > 0 ? static_cast<double>(steps) : 1.0;
    summary.meanCars = static_cast<double>(carSteps) / n;
    summary.birthRate = static_cast<double>(stats.generated) / n;
    // With no arrivals the mean trip time is 0 instead of a division by zero.
    summary.meanTripTime = stats.arrived == 0 ? 0.0
                                              : static_cast<double>(stats.tripTimeTotal) /
                                                    static_cast<double>(stats.arrived);
}


std::string CsvField(const std::string& text) {
    // A field is quoted only when it needs it, and inner quotes are doubled: a"b becomes "a""b".
    if (text.find_first_of(",\"\r\n") == std::string::npos)
        return text;
    std::string quoted = "\"";
    for (const char c : text) {
        if (c == '"')
            quoted += '"';
        quoted += c;
    }
    return quoted + '"';
}

std::string SummaryHeader(const std::vector<PropertyValue>& properties) {
    std::string line = "file,seed";
    for (const PropertyValue& p : properties)
        line += ',' + CsvField(p.target.label);
    return line + ",steps,generated,arrived,refused,mean_cars,mean_trip_time,birth_rate,"
                  "wall_seconds,error\n";
}

std::string SummaryRow(const RunSummary& s) {
    std::string line = CsvField(s.file) + ',' + std::to_string(s.seed);
    for (const PropertyValue& p : s.properties)
        line += ',' + std::to_string(p.value);
    line += ',' + std::to_string(s.steps);
    if (s.error.empty()) {
        line += ',' + std::to_string(s.generated) + ',' + std::to_string(s.arrived) + ',' +
                std::to_string(s.refused) + ',' + MeasureNumber(s.meanCars) + ',' +
                MeasureNumber(s.meanTripTime) + ',' + MeasureNumber(s.birthRate);
    } else {
        // Six empty cells stand for the six measures of a failed run, so the columns stay aligned;
        // steps is still written.
        line += ",,,,,,";
    }
    return line + ',' + MeasureNumber(s.wallSeconds) + ',' + CsvField(s.error) + '\n';
}

bool WriteOutput(const std::string& path, const std::string& text, std::ostream& out,
                 std::string& error, Language language) {
    if (path == "-") {
        out << text;
        out.flush();
        // The stream's state after the flush shows whether the write to standard output failed.
        if (!out) {
            error = CliText(language, CliMsg::StdoutNotWritable);
            return false;
        }
        return true;
    }
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
    return WriteFileAtomically(path, {bytes, text.size()}, error, language);
}

bool IsCircuitFile(const std::string& path, const std::string& circuit) {
    std::error_code ec;
    // A path that does not exist gives false, either through the comparison or through `ec`, so a
    // new output file never counts as the circuit.
    return path != "-" && std::filesystem::equivalent(path, circuit, ec) && !ec;
}
