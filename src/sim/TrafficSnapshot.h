#pragma once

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
    // The per road unit counters, indexed like the road units; empty while they are off or
    // when the picture is not taken.
    std::vector<UnitCounter> unitCounters;
    std::int64_t unitCountersSince = 0;

    // Takes the statistics and counts; the cars, lights and unit counters too when
    // `withPicture`.
    void Take(const CSimulation& sim, bool withPicture);
    void Clear();
};
