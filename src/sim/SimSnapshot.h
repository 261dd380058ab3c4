#pragma once

#include "sim/Random.h"
#include "sim/TrafficState.h"

#include <cstddef>
#include <memory>

class CSimulation;

// The whole state of a run between two steps: the traffic and where the generator stands in its
// sequence. Restoring it and stepping gives exactly what stepping on would have given.
struct SimSnapshot {
    TrafficState traffic;
    CMtRandom::State random;

    // Bytes the snapshot holds.
    std::size_t Bytes() const;
    // Bytes taking it copies: what it holds in use, without the room a reused snapshot keeps.
    std::size_t CopiedBytes() const;
};

SimSnapshot TakeSnapshot(const CSimulation& sim, const CMtRandom& random);
// The same into a snapshot taken before, whose memory it reuses: a new snapshot of a large city
// is megabytes of fresh pages, which the system faults in one by one.
void TakeSnapshot(const CSimulation& sim, const CMtRandom& random, SimSnapshot& into);
// An empty snapshot with room, already in memory, for one like `like` and an eighth more cars:
// one taken into it writes no fresh page.
std::shared_ptr<SimSnapshot> MakeRoomFor(const SimSnapshot& like);

// Puts the run back to the snapshot, taken from this simulation since its last build. The road
// ends keep the nodes they read now: a node deleted since the snapshot stays detached. False,
// and nothing changed, for a snapshot that does not fit the simulation's graph.
bool RestoreSnapshot(CSimulation& sim, CMtRandom& random, const SimSnapshot& snapshot);
