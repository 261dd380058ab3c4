#pragma once

#include "sim/TrafficState.h"

#include <cstdint>
#include <functional>
#include <span>
#include <string>

class CMeasureSeries;
struct Point;

// The measures as CSV for pandas or R: a header row, a comma, a decimal point, at most six
// significant digits, English snake_case names. The command-line runner, the Python module and
// the editor's plots all write the same columns through these.

// One row per tick: time, cars, moved, births, arrivals, refused, obstacles, density, flow,
// mean_trip_time.
std::string SeriesCsv(const CMeasureSeries& series);
// One row per road unit, row by row then column: unit_x, unit_y, occupied_steps, stopped_steps,
// passages. `counters` are indexed like the road units, whose place `unitAt` gives; only the
// header when they are empty (counting off).
std::string HeatmapCsv(std::span<const UnitCounter> counters,
                       const std::function<Point(int)>& unitAt);
// A number with at most six significant digits and a decimal point; "0" for zero.
std::string MeasureNumber(double value);
