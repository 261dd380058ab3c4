/*
 * Writes the measure series and the per-unit counters as CSV text. Every number goes through
 * MeasureNumber, so all files share one format, and the heat map's rows are put in order by place
 * before they are written.
 */
#include "sim/MeasuresCsv.h"

#include "model/Geometry.h"
#include "sim/Measures.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <numeric>
#include <vector>

std::string MeasureNumber(double value) {
    // NaN or infinity gives an empty field, which CSV readers take as a missing value.
    if (!std::isfinite(value))
        return {};
    if (value == 0)
        return "0"; // also -0
    char buf[64];
    // to_chars ignores the locale, so the separator is always a point; general with 6 digits
    // writes 0.1234567 as 0.123457 and 1234567 as 1.23457e+06, well within the 64 bytes of the
    // buffer.
    const auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::general, 6);
    return std::string(buf, res.ptr);
}

std::string SeriesCsv(const CMeasureSeries& series) {
    std::string text = "time,cars,moved,births,arrivals,refused,obstacles,density,flow,"
                       "mean_trip_time\n";
    // About 64 bytes per row, to spare reallocations on long series.
    text.reserve(text.size() + series.Size() * 64);
    for (const TickMeasures& t : series.Ticks()) {
        text += std::to_string(t.time);
        for (const double v : {t.cars, t.moved, t.births, t.arrivals, t.refused}) {
            text += ',';
            text += MeasureNumber(v);
        }
        text += ',';
        text += std::to_string(t.obstacles);
        for (const double v : {t.density, t.flow, t.meanTripTime}) {
            text += ',';
            text += MeasureNumber(v);
        }
        text += '\n';
    }
    return text;
}

std::string HeatmapCsv(std::span<const UnitCounter> counters,
                       const std::function<Point(int)>& unitAt) {
    std::string text = "unit_x,unit_y,occupied_steps,stopped_steps,passages\n";
    // The step keeps its units column by column; the table goes row by row.
    std::vector<int> order(counters.size());
    std::iota(order.begin(), order.end(), 0);
    // Each place is asked for once, not at every comparison of the sort.
    std::vector<Point> at(counters.size());
    for (std::size_t r = 0; r < at.size(); ++r)
        at[r] = unitAt(static_cast<int>(r));
    std::sort(order.begin(), order.end(), [&at](int a, int b) {
        const Point pa = at[static_cast<std::size_t>(a)];
        const Point pb = at[static_cast<std::size_t>(b)];
        // y before x: row by row, then left to right; e.g. (3,0) comes before (0,1).
        return pa.y != pb.y ? pa.y < pb.y : pa.x < pb.x;
    });
    for (const int r : order) {
        const Point p = at[static_cast<std::size_t>(r)];
        const UnitCounter& c = counters[static_cast<std::size_t>(r)];
        text += std::to_string(p.x) + ',' + std::to_string(p.y) + ',' +
                std::to_string(c.occupiedSteps) + ',' + std::to_string(c.stoppedSteps) + ',' +
                std::to_string(c.passages) + '\n';
    }
    return text;
}
