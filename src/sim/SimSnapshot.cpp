#include "sim/SimSnapshot.h"

#include "sim/Simulation.h"

std::size_t SimSnapshot::Bytes() const {
    const auto bytes = [](const auto& v) { return v.capacity() * sizeof(v[0]); };
    return sizeof(*this) + bytes(traffic.sources) + bytes(traffic.lights) +
           bytes(traffic.cars) + bytes(traffic.records) + bytes(traffic.unitCounters);
}

SimSnapshot TakeSnapshot(const CSimulation& sim, const CMtRandom& random) {
    return {sim.SaveTraffic(), random.SaveState()};
}

void TakeSnapshot(const CSimulation& sim, const CMtRandom& random, SimSnapshot& into) {
    sim.SaveTraffic(into.traffic);
    into.random = random.SaveState();
}

bool RestoreSnapshot(CSimulation& sim, CMtRandom& random, const SimSnapshot& snapshot) {
    const std::vector<SimSource>& now = sim.Sources();
    if (snapshot.traffic.sources.size() != now.size())
        return false;
    bool sameNodes = true;
    for (std::size_t i = 0; i < now.size() && sameNodes; ++i)
        sameNodes = snapshot.traffic.sources[i].node == now[i].node &&
                    snapshot.traffic.sources[i].lastStatistics == now[i].lastStatistics;
    if (sameNodes) {
        if (!sim.RestoreTraffic(snapshot.traffic))
            return false;
        random.RestoreState(snapshot.random);
        return true;
    }
    // The saved node pointers may name nodes deleted since: only the counters come back.
    TrafficState traffic = snapshot.traffic;
    for (std::size_t i = 0; i < now.size(); ++i) {
        traffic.sources[i].node = now[i].node;
        traffic.sources[i].lastStatistics = now[i].lastStatistics;
    }
    if (!sim.RestoreTraffic(traffic))
        return false;
    random.RestoreState(snapshot.random);
    return true;
}
