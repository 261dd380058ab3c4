#include "sim/TrafficSnapshot.h"

#include "sim/Simulation.h"

void TrafficSnapshot::Take(const CSimulation& sim, bool withPicture) {
    unitWidth = sim.UnitWidth();
    unitHeight = sim.UnitHeight();
    stats = sim.Stats();
    carCount = sim.CarCount();
    const std::vector<SimSource>& simSources = sim.Sources();
    sources.resize(simSources.size());
    for (std::size_t i = 0; i < simSources.size(); ++i)
        sources[i] = {simSources[i].generatedCount, simSources[i].arrivedCount};
    if (!withPicture) {
        cars.clear();
        lights.clear();
        unitCounters.clear();
        return;
    }
    unitCounters.assign(sim.UnitCounters().begin(), sim.UnitCounters().end());
    unitCountersSince = sim.UnitCountersSince();
    lights.assign(sim.Lights().begin(), sim.Lights().end());
    // Units fit in 16 bits: a grid has at most 1000 cells a side.
    const std::span<const SimCar> simCars = sim.Cars();
    cars.resize(simCars.size());
    TrafficCar* out = cars.data();
    for (const SimCar& car : simCars)
        *out++ = {static_cast<std::uint16_t>(car.x), static_cast<std::uint16_t>(car.y),
                  static_cast<std::uint8_t>(CarShade(car))};
}

void TrafficSnapshot::Clear() {
    *this = TrafficSnapshot{};
}
