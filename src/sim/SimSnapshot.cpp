/*
 * Takes, sizes, preallocates and restores snapshots of a simulation's traffic together with the
 * state of its random generator. Bytes measures each array through HeldBytes, CopiedBytes only by
 * its used elements, and both go through the one list of arrays in SizeOf. MakeRoomFor prepares an
 * empty snapshot with capacity shaped on an earlier one, for the in-place TakeSnapshot to fill.
 * RestoreSnapshot puts traffic and generator back, keeping the current sources' nodes and flags
 * when they differ from the saved ones.
 */
#include "sim/SimSnapshot.h"

#include "sim/Simulation.h"

namespace {

// The snapshot's size with each array measured by `bytes`: one list of its arrays for both sizes.
template <class Measure> std::size_t SizeOf(const SimSnapshot& s, Measure bytes) {
    const TrafficState& t = s.traffic;
    return sizeof(s) + bytes(t.sources) + bytes(t.lights) + bytes(t.cars) + bytes(t.records) +
           bytes(t.unitCounters);
}

} // namespace

std::size_t SimSnapshot::Bytes() const {
    return SizeOf(*this, [](const auto& v) { return HeldBytes(v); });
}

std::size_t SimSnapshot::CopiedBytes() const {
    return SizeOf(*this, [](const auto& v) { return v.size() * sizeof(v[0]); });
}

SimSnapshot TakeSnapshot(const CSimulation& sim, const CMtRandom& random) {
    return {sim.SaveTraffic(), random.SaveState()};
}

void TakeSnapshot(const CSimulation& sim, const CMtRandom& random, SimSnapshot& into) {
    sim.SaveTraffic(into.traffic);
    into.random = random.SaveState();
}

namespace {

// Writing every element is what brings the pages in; clear() keeps the capacity.
template <class Vector>
void MakeRoom(Vector& v, std::size_t n) {
    v.resize(n);
    v.clear();
}

} // namespace

std::shared_ptr<SimSnapshot> MakeRoomFor(const SimSnapshot& like) {
    auto room = std::make_shared<SimSnapshot>();
    const TrafficState& t = like.traffic;
    // An eighth more cars than the model: 80 cars give room for 90, and as many records.
    const std::size_t cars = t.cars.size() + t.cars.size() / 8;
    MakeRoom(room->traffic.sources, t.sources.size());
    MakeRoom(room->traffic.lights, t.lights.size());
    MakeRoom(room->traffic.cars, cars);
    MakeRoom(room->traffic.records, cars);
    MakeRoom(room->traffic.unitCounters, t.unitCounters.size());
    return room;
}

bool RestoreSnapshot(CSimulation& sim, CMtRandom& random, const SimSnapshot& snapshot) {
    const std::vector<SimSource>& now = sim.Sources();
    // A different number of sources is refused before anything changes.
    if (snapshot.traffic.sources.size() != now.size())
        return false;
    // A full restore only when every source names the same node with the same statistics flag as
    // now.
    bool sameNodes = true;
    for (std::size_t i = 0; i < now.size() && sameNodes; ++i)
        sameNodes = snapshot.traffic.sources[i].node == now[i].node &&
                    snapshot.traffic.sources[i].lastStatistics == now[i].lastStatistics;
    if (sameNodes) {
        // The generator comes back only after the traffic did, so a refused restore leaves both as
        // they were.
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
