// Each bundled circuit is meant to show one thing; these runs check that it does, over five seeds.
#include "ExampleCircuits.h"
#include "model/Doc.h"
#include "sim/Simulation.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace {

constexpr std::uint32_t Seeds[] = {1, 2, 3, 4, 5};

std::string ExamplePath(const std::string& name) {
    return std::string(TRAFILANE_SOURCE_DIR) + "/examples/" + name;
}

// A bundled circuit as committed, loaded without connection errors.
std::unique_ptr<CDoc> LoadExample(const std::string& name) {
    auto doc = std::make_unique<CDoc>();
    std::string error;
    EXPECT_TRUE(doc->OnOpenDocument(ExamplePath(name), error)) << name << ": " << error;
    EXPECT_TRUE(doc->m_errors.empty()) << name;
    return doc;
}

std::unique_ptr<CDoc> FromData(const CircuitData& data) {
    auto doc = std::make_unique<CDoc>();
    std::string error;
    EXPECT_TRUE(doc->LoadFrom(data, error)) << error;
    EXPECT_TRUE(doc->m_errors.empty());
    return doc;
}

// One simulation of a document with its own seed.
struct ScenarioRun {
    ScenarioRun(const CDoc& doc, std::uint32_t seed) : random(seed), sim(random) {
        sim.AllocSimArrays(doc.m_width, doc.m_height);
        sim.BuildUnitGraph(doc);
    }
    void Run(int steps) {
        for (int i = 0; i < steps; ++i)
            sim.Step();
    }

    CMtRandom random;
    CSimulation sim;
};

// Every scenario must hold for each seed, not on average: `check` gets a fresh run per seed.
template <class Check>
void ForEachSeed(const CDoc& doc, Check check) {
    for (const std::uint32_t seed : Seeds) {
        SCOPED_TRACE(seed);
        ScenarioRun run(doc, seed);
        check(run);
    }
}

// Watches which cars change unit from one step to the next. Only cars on the road before and
// after a step count: a car born or gone during it has no move to compare.
class CMoveCounter {
public:
    // One step of `run`; returns how many of the cars present on both sides of it moved.
    int Step(ScenarioRun& run) {
        m_before.clear();
        for (const SimCar& c : run.sim.Cars())
            if (c.birthTime != 0)
                m_before[c.id] = Unit(c);
        run.sim.Step();
        int moved = 0;
        std::unordered_map<int, bool> stoppedNow;
        for (const SimCar& c : run.sim.Cars()) {
            const auto it = m_before.find(c.id);
            if (c.birthTime == 0 || it == m_before.end())
                continue;
            const bool stopped = it->second == Unit(c);
            ++carSteps;
            if (stopped) {
                ++stops;
            } else {
                ++moved;
                if (const auto last = m_stoppedLast.find(c.id);
                    last != m_stoppedLast.end() && last->second)
                    ++restarts;
            }
            stoppedNow[c.id] = stopped;
        }
        m_stoppedLast = std::move(stoppedNow);
        moves += moved;
        return moved;
    }
    double MovingShare() const { return carSteps == 0 ? 0.0 : double(moves) / double(carSteps); }
    double StoppedShare() const { return carSteps == 0 ? 0.0 : double(stops) / double(carSteps); }

    std::int64_t carSteps = 0; // cars present on both sides of a step, summed over the steps
    std::int64_t moves = 0;
    std::int64_t stops = 0;
    std::int64_t restarts = 0; // a car that stood still in one step and moved in the next

private:
    static std::int64_t Unit(const SimCar& c) {
        return (std::int64_t{c.y} << 32) | std::uint32_t(c.x);
    }
    std::unordered_map<int, std::int64_t> m_before;
    std::unordered_map<int, bool> m_stoppedLast;
};

double MeanTrip(const SimStats& from, const SimStats& to) {
    const std::int64_t arrived = to.arrived - from.arrived;
    return arrived == 0 ? 0.0 : double(to.tripTimeTotal - from.tripTimeTotal) / double(arrived);
}

// Cars held on their unit by a red light at this moment.
int CarsHeldByRed(const CSimulation& sim) {
    int held = 0;
    for (const SimCar& c : sim.Cars()) {
        const int light = sim.UnitLight(c.x, c.y);
        if (c.birthTime != 0 && light >= 0 && !sim.Lights()[static_cast<std::size_t>(light)].green)
            ++held;
    }
    return held;
}

TEST(Scenarios, EveryCommittedCircuitLoadsWithoutConnectionErrors) {
    for (const ExampleCircuit& c : ExampleCircuits()) {
        if (!c.committed)
            continue;
        SCOPED_TRACE(c.fileName);
        const std::unique_ptr<CDoc> doc = LoadExample(c.fileName);
        EXPECT_FALSE(doc->m_nodes.empty());
    }
}

// The lights stop the cars: on average at least one car waits at a red light, and the
// crossroad still lets through nearly every car that comes.
TEST(Scenarios, CrossroadLightsHoldQueuesThatClear) {
    const std::unique_ptr<CDoc> doc = LoadExample("crossroad.tfl");
    ForEachSeed(*doc, [&](ScenarioRun& run) {
        run.Run(500);
        const SimStats start = run.sim.Stats();
        std::int64_t held = 0;
        constexpr int steps = 2000;
        for (int i = 0; i < steps; ++i) {
            run.sim.Step();
            held += CarsHeldByRed(run.sim);
        }
        const SimStats& end = run.sim.Stats();
        EXPECT_GE(double(held) / steps, 1.0);
        EXPECT_GE(end.arrived - start.arrived, (end.generated - start.generated) * 9 / 10);
    });
}

// Every road end both sends and receives a fair part of the traffic, and nothing jams.
// `minShare` is the smallest part of all arrivals that each road end must receive.
void ExpectTrafficReachesEveryRoadEnd(const CDoc& doc, int warmUp, int steps, double minShare) {
    ForEachSeed(doc, [&](ScenarioRun& run) {
        run.Run(warmUp);
        const SimStats start = run.sim.Stats();
        std::vector<std::int64_t> arrivedBefore;
        for (const SimSource& s : run.sim.Sources())
            arrivedBefore.push_back(s.arrivedCount);
        run.Run(steps);
        const SimStats& end = run.sim.Stats();
        const std::int64_t arrived = end.arrived - start.arrived;
        EXPECT_GE(arrived, (end.generated - start.generated) * 85 / 100);
        for (std::size_t i = 0; i < run.sim.Sources().size(); ++i) {
            SCOPED_TRACE("road end " + std::to_string(i));
            const std::int64_t here = run.sim.Sources()[i].arrivedCount - arrivedBefore[i];
            EXPECT_GE(double(here), minShare * double(arrived));
        }
    });
}

TEST(Scenarios, TJunctionsSendCarsToEveryRoadEnd) {
    ExpectTrafficReachesEveryRoadEnd(*LoadExample("t-junctions.tfl"), 500, 3000, 0.10);
}

TEST(Scenarios, CityFlowsToEveryEdge) {
    // 13 road ends of unequal traffic: each gets at least a fifth of an even share.
    ExpectTrafficReachesEveryRoadEnd(*LoadExample("city.tfl"), 600, 3000, 0.2 / 13);
}

TEST(Scenarios, RingCarsLeaveByEveryExit) {
    ExpectTrafficReachesEveryRoadEnd(*LoadExample("ring.tfl"), 1000, 2000, 0.10);
}

// The lights of the avenue turn green one after the other at the pace of the cars: a car that
// catches one green light catches the next, and trips are shorter by more than a tenth than
// with every light changing at once.
TEST(Scenarios, GreenWaveShortensTripsByMoreThanATenth) {
    const std::unique_ptr<CDoc> wave = LoadExample("green-wave.tfl");
    const std::unique_ptr<CDoc> plain = LoadExample("avenue-no-wave.tfl");
    double waveTotal = 0;
    double plainTotal = 0;
    for (const std::uint32_t seed : Seeds) {
        for (const auto& [doc, total] :
             {std::pair{wave.get(), &waveTotal}, std::pair{plain.get(), &plainTotal}}) {
            ScenarioRun run(*doc, seed);
            run.Run(500);
            const SimStats start = run.sim.Stats();
            run.Run(3000);
            *total += MeanTrip(start, run.sim.Stats());
        }
    }
    const double waveMean = waveTotal / std::size(Seeds);
    const double plainMean = plainTotal / std::size(Seeds);
    EXPECT_LE(waveMean, 0.9 * plainMean)
        << "green wave " << waveMean << ", offsets 0 " << plainMean;
}

// The block fills up and locks: for every seed, over the last 500 of 5,000 steps fewer than
// 5 % of the cars on the road move in a step.
TEST(Scenarios, GridlockLocksTheBlock) {
    const std::unique_ptr<CDoc> doc = LoadExample("gridlock.tfl");
    ForEachSeed(*doc, [&](ScenarioRun& run) {
        run.Run(4500);
        CMoveCounter counter;
        for (int i = 0; i < 500; ++i)
            counter.Step(run);
        EXPECT_GT(run.sim.CarCount(), 100);
        EXPECT_LT(counter.MovingShare(), 0.05);
    });
}

// At high demand the queue at the junction reaches back to both entrances, which refuse more
// than 15 % of their births; at low demand the same roads refuse almost none.
TEST(Scenarios, MergeRefusesBirthsUpstreamWhenBusy) {
    struct Case {
        int birth;
        double minRefused;
        double maxRefused;
    };
    for (const Case& c : {Case{MergeBirth, 0.15, 1.0}, Case{10, 0.0, 0.02}}) {
        SCOPED_TRACE(c.birth);
        const std::unique_ptr<CDoc> doc =
            c.birth == MergeBirth ? LoadExample("merge.tfl") : FromData(MakeMergeExample(c.birth));
        ForEachSeed(*doc, [&](ScenarioRun& run) {
            run.Run(3000);
            const SimStats& s = run.sim.Stats();
            const double refused = double(s.refused) / double(s.refused + s.generated);
            EXPECT_GE(refused, c.minRefused);
            EXPECT_LE(refused, c.maxRefused);
        });
    }
}

// Free traffic hardly ever stops; once an obstacle car is on the road the cars behind it stop
// and start again over and over.
TEST(Scenarios, BottleneckObstacleMakesStopAndGo) {
    const std::unique_ptr<CDoc> doc = LoadExample("bottleneck.tfl");
    ForEachSeed(*doc, [&](ScenarioRun& run) {
        run.Run(300);
        CMoveCounter free;
        for (int i = 0; i < 400; ++i)
            free.Step(run);
        run.sim.AddPendingObstacle();
        CMoveCounter blocked;
        for (int i = 0; i < 400; ++i)
            blocked.Step(run);
        EXPECT_EQ(run.sim.Stats().obstaclesAdded, 1);
        EXPECT_LT(free.StoppedShare(), 0.03);
        EXPECT_GT(blocked.StoppedShare(), 0.30);
        EXPECT_GT(blocked.restarts, 20 * std::max<std::int64_t>(free.restarts, 1));
    });
}

// The large city is built as data; it loads clean, and thousands of cars drive in it at once.
TEST(Scenarios, LargeCityRunsThousandsOfCars) {
    const CircuitData data = MakeLargeCityExample();
    EXPECT_EQ(data.width, 998);
    EXPECT_EQ(data.height, 998);
    const std::unique_ptr<CDoc> doc = FromData(data);
    int crossroads = 0;
    for (const auto& n : doc->m_nodes)
        crossroads += n->m_type == Crossroad ? 1 : 0;
    EXPECT_EQ(crossroads, 110 * 110);
    ForEachSeed(*doc, [&](ScenarioRun& run) {
        run.Run(100);
        CMoveCounter counter;
        for (int i = 0; i < 20; ++i)
            counter.Step(run);
        EXPECT_GT(run.sim.CarCount(), 1500);
        EXPECT_GT(run.sim.Stats().arrived, 0);
        EXPECT_GT(counter.MovingShare(), 0.5);
    });
}

} // namespace
