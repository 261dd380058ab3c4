#include "sim/MeasuresCsv.h"

#include "sim/Measures.h"
#include "sim/Simulation.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <numeric>
#include <vector>

std::string MeasureNumber(double value) {
    if (!std::isfinite(value))
        return {};
    if (value == 0)
        return "0"; // also -0
    char buf[64];
    const auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::general, 6);
    return std::string(buf, res.ptr);
}

std::string SeriesCsv(const CMeasureSeries& series) {
    std::string text = "time,cars,moved,births,arrivals,refused,obstacles,density,flow,"
                       "mean_trip_time\n";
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

std::string HeatmapCsv(const CSimulation& sim) {
    std::string text = "unit_x,unit_y,occupied_steps,stopped_steps,passages\n";
    const UnitCounters& c = sim.Counters();
    if (!c.On())
        return text;
    // The step keeps its units column by column; the table goes row by row.
    std::vector<int> order(static_cast<std::size_t>(sim.ActiveUnitCount()));
    std::iota(order.begin(), order.end(), 0);
    std::sort(order.begin(), order.end(), [&sim](int a, int b) {
        const Point pa = sim.ActiveUnit(a);
        const Point pb = sim.ActiveUnit(b);
        return pa.y != pb.y ? pa.y < pb.y : pa.x < pb.x;
    });
    for (const int r : order) {
        const Point p = sim.ActiveUnit(r);
        const auto u = static_cast<std::size_t>(r);
        text += std::to_string(p.x) + ',' + std::to_string(p.y) + ',' +
                std::to_string(c.occupied[u]) + ',' + std::to_string(c.stopped[u]) + ',' +
                std::to_string(c.passages[u]) + '\n';
    }
    return text;
}
