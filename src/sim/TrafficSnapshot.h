#pragma once

#include "sim/LargeArray.h"
#include "sim/SimTypes.h"
#include "sim/TrafficState.h"

#include <cstdint>
#include <vector>

class CSimulation;

// The colour index of a car in a picture: the id modulo 6, or ObstacleShade.
inline constexpr int ObstacleShade = 6;
inline int CarShade(const SimCar& car) {
    return car.IsObstacle() ? ObstacleShade : (car.id % 6 + 6) % 6;
}

// A car as a picture shows it: its unit and its colour index.
struct TrafficCar {
    std::uint16_t x = 0;
    std::uint16_t y = 0;
    std::uint8_t shade = 0;
};

struct SourceCounts {
    std::int64_t generated = 0;
    std::int64_t arrived = 0;
};

// One of the per road unit counters.
enum class UnitCounterField : std::uint8_t { Occupied, Stopped, Passages };

// What a copy of the run takes of the per road unit counters. By default all of them, as they
// are; a window showing one measure asks instead for that counter alone, as levels on its
// scale for the units of a rectangle (the part of the grid it shows, and around it) and as
// counts for a run of road units (the band its overview reads next). The counters of a large
// grid hold tens of megabytes; the part a window needs is a small fraction of them.
struct CounterRequest {
    bool whole = true;
    bool field = false; // when not whole: one counter wanted at all
    UnitCounterField which = UnitCounterField::Occupied;
    // Units [x0, x1) x [y0, y1).
    int x0 = 0;
    int y0 = 0;
    int x1 = 0;
    int y1 = 0;
    // Road units [firstRoad, lastRoad).
    std::size_t firstRoad = 0;
    std::size_t lastRoad = 0;
};

// One counter of the run as a window asked for it (CounterRequest).
struct CounterCopy {
    // Levels: 0 to 255 on a scale from 0 to `top` counts per step, rounded; NoRoad off the road.
    static constexpr std::uint16_t NoRoad = 0xffff;

    bool taken = false;
    UnitCounterField which = UnitCounterField::Occupied;
    std::int64_t elapsed = 0; // steps counted
    // The count per step at the top of the scale: 1 for the shares of the time, the busiest
    // unit's rate for passages (never below 1e-9).
    double top = 1;
    int x0 = 0;
    int y0 = 0;
    int x1 = 0;
    int y1 = 0;
    std::vector<std::uint16_t> levels; // row by row over the rectangle
    std::size_t firstRoad = 0;
    std::size_t lastRoad = 0;
    std::vector<std::int64_t> roadCounts;

    bool Covers(int ux0, int uy0, int ux1, int uy1) const {
        return taken && ux0 >= x0 && uy0 >= y0 && ux1 <= x1 && uy1 <= y1;
    }
    bool HasRoads(std::size_t first, std::size_t last) const {
        return taken && first >= firstRoad && last <= lastRoad;
    }
    // The level of unit (x, y), NoRoad outside the rectangle.
    std::uint16_t Level(int x, int y) const {
        if (x < x0 || x >= x1 || y < y0 || y >= y1)
            return NoRoad;
        return levels[static_cast<std::size_t>(y - y0) * static_cast<std::size_t>(x1 - x0) +
                      static_cast<std::size_t>(x - x0)];
    }
    void Take(const CSimulation& sim, const CounterRequest& request);
};

// What a window shows of a run at the end of a tick, copied from the simulation by the thread
// that stepped it: the window draws and reports from this copy while the next tick steps.
struct TrafficSnapshot {
    int unitWidth = 0;
    int unitHeight = 0;
    SimStats stats;
    int carCount = 0;
    std::vector<TrafficCar> cars; // array order
    std::vector<SimLight> lights;
    std::vector<SourceCounts> sources;
    // The per road unit counters, indexed like the road units, when the whole of them was
    // asked for; empty while they are off, when the picture is not taken or when one counter
    // was asked for (then in `counter`).
    LargeVector<UnitCounter> unitCounters;
    std::int64_t unitCountersSince = 0;
    CounterCopy counter;

    // Takes the statistics and counts; the cars, lights and unit counters too when
    // `withPicture`, the counters as `counters` asks.
    void Take(const CSimulation& sim, bool withPicture, const CounterRequest& counters = {});
    void Clear();
};
