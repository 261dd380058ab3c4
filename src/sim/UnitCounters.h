#pragma once

#include <cstdint>
#include <vector>

// Per road unit counts that a heatmap shows, kept only while someone looks: empty vectors mean
// counting is off, and the step then pays nothing for them. Indexed like the road units.
struct UnitCounters {
    std::vector<std::int64_t> occupied; // steps that began with a car on the unit
    std::vector<std::int64_t> stopped;  // of those, steps in which that car did not move
    std::vector<std::int64_t> passages; // cars that left the unit, leaving the network included
    std::int64_t since = 0;             // simulation time when counting started

    bool On() const { return !occupied.empty(); }
    void Start(std::size_t roads, std::int64_t time) {
        occupied.assign(roads, 0);
        stopped.assign(roads, 0);
        passages.assign(roads, 0);
        since = time;
    }
    void Stop() { *this = UnitCounters{}; }
};
