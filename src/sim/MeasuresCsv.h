#pragma once

#include <string>

class CMeasureSeries;
class CSimulation;

// The measures as CSV for pandas or R: a header row, a comma, a decimal point, at most six
// significant digits, English snake_case names. The run control, the command-line runner and
// the editor's plots all write the same columns through these.

// One row per tick: time, cars, moved, births, arrivals, refused, obstacles, density, flow,
// mean_trip_time.
std::string SeriesCsv(const CMeasureSeries& series);
// One row per road unit, row by row then column: unit_x, unit_y, occupied_steps, stopped_steps,
// passages. Only the header when the simulation does not count per unit.
std::string HeatmapCsv(const CSimulation& sim);
// A number with at most six significant digits and a decimal point; "0" for zero.
std::string MeasureNumber(double value);
