// Snapshots and state files: restoring the whole state of a run and stepping on gives exactly
// what the run gives without them.
#include "model/Doc.h"
#include "sim/SimSnapshot.h"
#include "sim/Simulation.h"
#include "sim/StateFile.h"
#include "sim/TickBatch.h"
#include "support/CityBuilder.h"

#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// A blocks by blocks city whose road ends use birth as their new-car probability.
std::unique_ptr<CDoc> City(int blocks, int birth = 50) {
    CityOptions options;
    options.columns = blocks;
    options.rows = blocks;
    options.props.newCarProbability = birth;
    return MakeCityDoc(options);
}

// Everything a state file holds (cars, lights, road ends, statistics, generator), plus the car
// grid as the view reads it: two runs in the same state give the same text.
std::string StateText(const CSimulation& sim, const CMtRandom& random) {
    // The empty header argument means the text is the state file's bytes alone, and nothing
    // depends on a circuit digest or seed.
    const std::vector<std::uint8_t> bytes = WriteSimState(sim, random, {});
    std::string text(bytes.begin(), bytes.end());
    // One character per car: 'g' when the grid lookup at the car's position finds that same car,
    // '!' otherwise, so a grid that drifts from the car list shows up as a text difference.
    for (const SimCar& car : sim.Cars())
        text += sim.CarAt(car.x, car.y) == &car ? 'g' : '!';
    return text;
}

// A run of ticks of varied lengths with obstacle cars now and then; what it wrote and the state
// after every tick.
struct Trace {
    std::vector<std::string> lines;
    std::vector<std::string> states;
};
// Tick i passes TickLengths[i % 5] to RunTickBatch; for example, tick 7 uses index 2, which is 7.
const int TickLengths[] = {1, 3, 7, 2, 5};
Trace RunTicks(CSimulation& sim, CMtRandom& random, int ticks, int firstTick,
               const std::function<void(int)>& betweenTicks = {}) {
    Trace trace;
    for (int i = firstTick; i < firstTick + ticks; ++i) {
        // The callback runs before this tick's obstacle and batch, so a restore inside it puts the
        // state back to where the straight run stood.
        if (betweenTicks)
            betweenTicks(i);
        // Obstacles are requested at ticks 4, 13, 22 and so on; over 120 ticks that is 13
        // requests.
        if (i % 9 == 4)
            sim.AddPendingObstacle();
        trace.lines.push_back(RunTickBatch(sim, TickLengths[i % 5]).logLine);
        trace.states.push_back(StateText(sim, random));
    }
    return trace;
}

TEST(SimSnapshot, RestoringAtAnyTickThenSteppingEqualsNeverHavingSaved) {
    auto doc = City(4);
    CMtRandom straightRandom(2024);
    CSimulation straight(straightRandom);
    straight.BuildUnitGraph(*doc);
    const Trace expected = RunTicks(straight, straightRandom, 120, 0);

    // The same run, put back to a snapshot of itself before every tick after a detour that
    // changes everything a snapshot holds.
    CMtRandom random(2024);
    CSimulation sim(random);
    sim.BuildUnitGraph(*doc);
    // The detour's obstacle and four steps are undone by the restore. Both generators start from
    // seed 2024, so the traces can only match if the snapshot also puts the generator back.
    const Trace got = RunTicks(sim, random, 120, 0, [&](int) {
        const SimSnapshot snapshot = TakeSnapshot(sim, random);
        sim.AddPendingObstacle();
        for (int i = 0; i < 4; ++i)
            sim.Step();
        // An ASSERT inside the lambda leaves only the lambda; the run goes on, and the comparisons
        // below then report where the traces part.
        ASSERT_TRUE(RestoreSnapshot(sim, random, snapshot));
    });
    ASSERT_EQ(got.lines.size(), expected.lines.size());
    for (std::size_t i = 0; i < got.lines.size(); ++i) {
        ASSERT_EQ(got.lines[i], expected.lines[i]) << "tick " << i;
        ASSERT_EQ(got.states[i], expected.states[i]) << "tick " << i;
    }
    // These bounds show that the compared run included arrivals and obstacles.
    EXPECT_GT(straight.Stats().arrived, 50);
    EXPECT_GT(straight.Stats().obstaclesAdded, 5);
}

TEST(SimSnapshot, RefusesAnotherGraphAndKeepsNodesDeletedSince) {
    auto small = City(2);
    auto large = City(3);
    CMtRandom random(5);
    CSimulation sim(random);
    sim.BuildUnitGraph(*small);
    for (int i = 0; i < 30; ++i)
        sim.Step();
    const SimSnapshot snapshot = TakeSnapshot(sim, random);

    CMtRandom otherRandom(6);
    CSimulation other(otherRandom);
    other.BuildUnitGraph(*large);
    // The generator's state is taken before the refused restore, so the test can show that a
    // refusal leaves the generator untouched.
    const CMtRandom::State before = otherRandom.SaveState();
    EXPECT_FALSE(RestoreSnapshot(other, otherRandom, snapshot));
    // A time of 0 shows that the refused snapshot set nothing in the other simulation.
    EXPECT_EQ(other.Stats().time, 0);
    EXPECT_EQ(otherRandom.SaveState(), before);

    // A road end's node deleted after the snapshot stays detached once it is restored.
    const CNode* node = sim.Sources().front().node;
    // The node is detached after the snapshot was taken, yet the restore must not bring back the
    // pointer the snapshot saw.
    sim.DetachNodes({node});
    ASSERT_TRUE(RestoreSnapshot(sim, random, snapshot));
    EXPECT_EQ(sim.Sources().front().node, nullptr);
    EXPECT_EQ(sim.Stats().time, 30);
}

TEST(SimStateFile, ReadBackIntoAFreshBuildTheRunGoesOnAlike) {
    auto doc = City(4);
    // The circuit's digest is written into the header and compared again when the state is
    // applied.
    const std::uint64_t digest = CircuitDigest(doc->ToCircuitData());
    CMtRandom random(77);
    CSimulation sim(random);
    sim.BuildUnitGraph(*doc);
    RunTicks(sim, random, 60, 0);
    sim.AddPendingObstacle(); // pending when saved
    // The header carries the digest and the seed; the seed is checked after reading.
    const std::vector<std::uint8_t> bytes = WriteSimState(sim, random, {digest, 77});

    // A different seed, so a matching state afterwards can only come from the file's generator.
    CMtRandom otherRandom(1);
    CSimulation other(otherRandom);
    other.BuildUnitGraph(*doc);
    const SimStateReadResult read = ReadSimState(bytes);
    ASSERT_TRUE(read.ok) << read.error;
    EXPECT_EQ(read.header.seed, 77u);
    std::string error;
    ASSERT_TRUE(ApplySimState(read, digest, other, otherRandom, error)) << error;
    ASSERT_EQ(StateText(other, otherRandom), StateText(sim, random));

    // Both runs continue from tick 60, so the batch lengths and the obstacle schedule line up.
    const Trace expected = RunTicks(sim, random, 60, 60);
    const Trace got = RunTicks(other, otherRandom, 60, 60);
    EXPECT_EQ(got.lines, expected.lines);
    EXPECT_EQ(got.states, expected.states);
}

// Rewrites the checksum after a deliberate change, so that the check behind it is reached.
void Reseal(std::vector<std::uint8_t>& bytes) {
    // 64-bit FNV-1a over every byte but the last eight, stored little-endian in those last eight
    // bytes.
    std::uint64_t h = 1469598103934665603ULL;
    for (std::size_t i = 0; i + 8 < bytes.size(); ++i)
        h = (h ^ bytes[i]) * 1099511628211ULL;
    for (std::size_t i = 0; i < 8; ++i)
        bytes[bytes.size() - 8 + i] = static_cast<std::uint8_t>(h >> (8 * i));
}

TEST(SimStateFile, DamagedOrForeignStatesAreRefusedAndChangeNothing) {
    auto doc = City(2);
    const std::uint64_t digest = CircuitDigest(doc->ToCircuitData());
    CMtRandom random(3);
    CSimulation sim(random);
    sim.BuildUnitGraph(*doc);
    for (int i = 0; i < 40; ++i)
        sim.Step();
    ASSERT_GT(sim.CarCount(), 2);
    const std::vector<std::uint8_t> good = WriteSimState(sim, random, {digest, 3});
    // Offsets: tag 8, version 4, digest 8, seed 4, generator 4 + 2496, statistics 68, pending 4,
    // last id 4, then the road ends.
    const std::size_t sourcesAt = 8 + 4 + 8 + 4 + 4 + 2496 + 68 + 8;
    // The road-end count starts at offset 2600, and each road end takes 16 bytes after it; with 8
    // road ends, for example, the lights would start 132 bytes further on.
    const std::size_t lightsAt = sourcesAt + 4 + 16 * sim.Sources().size();
    // Each light takes 5 bytes after a 4-byte count; the car count comes next.
    const std::size_t carsAt = lightsAt + 4 + 5 * sim.Lights().size();
    // Writes v little-endian, matching how the tests read the file's 32-bit fields.
    const auto setU32 = [](std::vector<std::uint8_t>& b, std::size_t at, std::uint32_t v) {
        for (std::size_t i = 0; i < 4; ++i)
            b[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
    };

    struct Case {
        const char* name;
        std::function<void(std::vector<std::uint8_t>&)> damage;
        std::uint64_t digest;
        const char* message;
    };
    // Each case damages a copy of the good bytes and names a substring the error text must
    // contain.
    const Case cases[] = {
        {"empty", [](auto& b) { b.clear(); }, digest, "pas un fichier d'état"},
        {"circuit file", [](auto& b) { b = {20, 0, 0, 0, 20, 0, 0, 0}; }, digest,
         "pas un fichier d'état"},
        {"older version", [&](auto& b) { setU32(b, 8, 1); }, digest, "version 1"},
        {"cut short", [](auto& b) { b.resize(b.size() - 100); }, digest, "endommagé"},
        {"cut in the header", [](auto& b) { b.resize(14); }, digest, "tronqué"},
        {"one bit flipped", [&](auto& b) { b[carsAt + 9] ^= 4; }, digest, "endommagé"},
        {"bytes added", [](auto& b) { b.push_back(0); }, digest, "endommagé"},
        {"huge car count",
         [&](auto& b) {
             // Resealing lets the checksum pass, so the all-ones car count itself is what gets
             // refused.
             setU32(b, carsAt, 0xffffffffu);
             Reseal(b);
         },
         digest, "tronqué"},
        {"generator position",
         [&](auto& b) {
             // Offset 24 is the first four bytes after the tag, version, digest and seed, that is,
             // the start of the generator's state.
             setU32(b, 24, 625);
             Reseal(b);
         },
         digest, "générateur"},
        {"time near the end of 64 bits",
         [&](auto& b) {
             // Offset 2531 is the top byte of the first 8-byte statistics field; 0x60 there makes
             // that value at least 0x60 shifted left by 56.
             b[8 + 4 + 8 + 4 + 4 + 2496 + 7] = 0x60; // would overflow the trip time total
             Reseal(b);
         },
         digest, "hors limites"},
        {"car off the road",
         [&](auto& b) {
             // The first field of the first car is set to a value that is not a road unit, so the
             // message names car 1.
             setU32(b, carsAt + 4, 0x7fffffff);
             Reseal(b);
         },
         digest, "voiture 1"},
        {"two cars on one unit",
         [&](auto& b) {
             // Cars are 32 bytes apart; this copies car 1's first field into car 2's, which puts
             // both cars on one unit.
             for (std::size_t i = 0; i < 4; ++i)
                 b[carsAt + 4 + 32 + i] = b[carsAt + 4 + i];
             Reseal(b);
         },
         digest, "voiture 2"},
        {"car too fast",
         [&](auto& b) {
             // The first car's second field is set far beyond any speed allowed.
             setU32(b, carsAt + 8, 100000);
             Reseal(b);
         },
         digest, "hors limites"},
        {"other road end count",
         [&](auto& b) {
             // The count is set to 0 and the road-end records are cut out, so the file still
             // parses but holds a different number of road ends than the circuit has.
             setU32(b, sourcesAt, 0);
             b.erase(b.begin() + static_cast<std::ptrdiff_t>(sourcesAt + 4),
                     b.begin() + static_cast<std::ptrdiff_t>(lightsAt));
             Reseal(b);
         },
         digest, "extrémités"},
        {"unit counters that do not fit the circuit",
         [&](auto& b) {
             // One counter (all zero) where the circuit has many road units.
             const std::size_t countAt = b.size() - 8 - 4;
             // The unit-counter count is the last field before the checksum; setting it to 1 and
             // inserting 24 zero bytes makes one counter record.
             setU32(b, countAt, 1);
             b.insert(b.begin() + static_cast<std::ptrdiff_t>(countAt + 4), 24, 0);
             Reseal(b);
         },
         digest, "hors limites"},
        {"another circuit", [](auto&) {}, digest ^ 1, "autre circuit"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh copy for each case, so no damage carries over to the next.
        std::vector<std::uint8_t> bytes = good;
        c.damage(bytes);
        CMtRandom otherRandom(9);
        CSimulation other(otherRandom);
        other.BuildUnitGraph(*doc);
        // One step gives the target a state of its own, which a partial apply would change.
        other.Step();
        const std::string before = StateText(other, otherRandom);
        const SimStateReadResult read = ReadSimState(bytes);
        std::string error;
        // The read result is applied even when reading failed, so both failure paths must refuse
        // and fill in error.
        EXPECT_FALSE(ApplySimState(read, c.digest, other, otherRandom, error));
        EXPECT_NE(error.find(c.message), std::string::npos) << error;
        // Refused input must leave the simulation and its generator exactly as they were.
        EXPECT_EQ(StateText(other, otherRandom), before);
    }
}

} // namespace
