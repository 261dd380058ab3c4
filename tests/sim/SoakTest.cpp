#include "model/Direction.h"
#include "sim/SimFixtures.h"
#include "support/CityBuilder.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <vector>

namespace {

// A 3 x 3 city in which every other road end keeps out of the statistics.
std::unique_ptr<CDoc> MixedCity(int blocks) {
    CityOptions options;
    options.columns = blocks;
    options.rows = blocks;
    CircuitData data = MakeCityData(options);
    int roadEnd = 0;
    for (NodeRecord& r : data.nodes)
        if (r.type == RoadEnd)
            r.props.statistics = roadEnd++ % 2;
    auto doc = std::make_unique<CDoc>();
    std::string error;
    EXPECT_TRUE(doc->LoadFrom(data, error)) << error;
    return doc;
}

void CheckInvariants(const CSimulation& sim, int obstaclesAsked, bool scanGrid) {
    ASSERT_LE(sim.CarCount(), sim.CarCapacity());
    const SimStats& s = sim.Stats();
    int obstacles = 0;
    int countedPresent = 0;
    for (const SimCar& car : sim.Cars()) {
        ASSERT_TRUE(sim.IsRoadUnit(car.x, car.y)) << car.id;
        ASSERT_EQ(sim.CarAt(car.x, car.y), &car) << car.id;
        ASSERT_GE(car.birthTime, 1);
        ASSERT_LE(car.birthTime, s.time);
        ASSERT_GE(car.speed, 0);
        ASSERT_LE(car.speed, car.IsObstacle() ? 1 : 3);
        ASSERT_GE(car.patience, 0);
        ASSERT_LE(car.patience, 10);
        ASSERT_NE(car.source, nullptr);
        obstacles += car.IsObstacle() ? 1 : 0;
        countedPresent += car.source->CountsInStatistics() ? 1 : 0;
    }
    if (scanGrid) {
        // Nothing else in the grid (cars stand on road units only, checked above).
        int occupied = 0;
        for (int i = 0; i < sim.ActiveUnitCount(); ++i) {
            const Point u = sim.ActiveUnit(i);
            occupied += sim.CarAt(u.x, u.y) != nullptr ? 1 : 0;
        }
        ASSERT_EQ(occupied, sim.CarCount());
    }

    ASSERT_EQ(s.obstaclesPresent, obstacles);
    ASSERT_EQ(s.obstaclesAdded, obstaclesAsked - sim.PendingObstacles());
    ASSERT_EQ(s.generated, s.arrived + countedPresent);
    std::int64_t born = 0;
    std::int64_t arrived = 0;
    for (const SimSource& source : sim.Sources()) {
        born += source.generatedCount;
        arrived += source.arrivedCount;
    }
    ASSERT_EQ(born, arrived + sim.CarCount());
    ASSERT_GE(s.tripTimeTotal, s.arrived);
}

// Folds the whole visible state after every step into one number.
struct Digest {
    std::uint64_t value = 1469598103934665603ULL;
    void Add(std::int64_t v) { value = (value ^ static_cast<std::uint64_t>(v)) * 1099511628211ULL; }
    void Add(const CSimulation& sim) {
        const SimStats& s = sim.Stats();
        for (std::int64_t v :
             {std::int64_t{s.time}, std::int64_t{s.generated}, std::int64_t{s.arrived},
              std::int64_t{s.refused}, s.tripTimeTotal, std::int64_t{s.obstaclesPresent},
              std::int64_t{s.obstaclesAdded}, std::int64_t{sim.CarCount()}})
            Add(v);
        for (const SimCar& c : sim.Cars())
            for (std::int64_t v :
                 {std::int64_t{c.id}, c.birthTime, std::int64_t{c.speed}, std::int64_t{c.heading},
                  std::int64_t{c.exit}, std::int64_t{c.x}, std::int64_t{c.y},
                  std::int64_t{c.patience}, std::int64_t{c.maxSpeed}})
                Add(v);
        for (const SimLight& l : sim.Lights())
            Add(l.green);
    }
};

// One line per step: the counters, then a digest of that step's cars and of the road ends'
// counters, so that a run that goes astray shows the first step where it did.
std::string StepLine(const CSimulation& sim) {
    const SimStats& s = sim.Stats();
    Digest cars;
    cars.Add(sim);
    Digest sources;
    for (const SimSource& source : sim.Sources()) {
        sources.Add(source.generatedCount);
        sources.Add(source.arrivedCount);
    }
    std::ostringstream line;
    line << s.time << ' ' << s.generated << ' ' << s.arrived << ' ' << s.refused << ' '
         << s.tripTimeTotal << ' ' << s.obstaclesPresent << ' ' << s.obstaclesAdded << ' '
         << sim.CarCount() << ' ' << std::hex << cars.value << ' ' << sources.value;
    return line.str();
}

struct SoakRun {
    std::uint64_t digest = 0;
    std::vector<std::string> lines;
};

SoakRun RunDigest(const CDoc& doc, std::uint32_t seed, int steps, bool withSources = false) {
    CMtRandom random(seed);
    CSimulation sim(random);
    sim.BuildUnitGraph(doc);
    Digest d;
    SoakRun run;
    for (int i = 0; i < steps; ++i) {
        if (i % 100 == 50)
            sim.AddPendingObstacle();
        sim.Step();
        d.Add(sim);
        if (withSources)
            for (const SimSource& source : sim.Sources()) {
                d.Add(source.generatedCount);
                d.Add(source.arrivedCount);
            }
        run.lines.push_back(StepLine(sim));
    }
    run.digest = d.value;
    return run;
}

// Compares a run with its log in tests/data/<name>/steps.txt and names the first line that
// differs. With TRAFILANE_WRITE_GOLDEN set in the environment the log is written instead (after a
// deliberate change of the rules).
void ExpectGoldenLog(const std::string& name, const std::vector<std::string>& lines) {
    const std::string path = std::string(TRAFILANE_TEST_DATA) + "/" + name + "/steps.txt";
    if (std::getenv("TRAFILANE_WRITE_GOLDEN") != nullptr) {
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        std::ofstream out(path, std::ios::binary);
        for (const std::string& line : lines)
            out << line << '\n';
        ASSERT_TRUE(out.good()) << path;
        return;
    }
    std::ifstream in(path, std::ios::binary);
    ASSERT_TRUE(in.good()) << "missing golden log " << path;
    std::string expected;
    std::size_t n = 0;
    for (; n < lines.size(); ++n) {
        ASSERT_TRUE(std::getline(in, expected)) << path << " ends before line " << n + 1;
        ASSERT_EQ(lines[n], expected) << path << ", first difference at line " << n + 1
                                      << " (time, generated, arrived, refused, trip time total, "
                                         "obstacles present, obstacles added, cars, car digest, "
                                         "road end digest)";
    }
    EXPECT_FALSE(std::getline(in, expected)) << path << " goes on after line " << n;
}

} // namespace

TEST(CSimulation_Soak, CityKeepsItsInvariantsStepAfterStep) {
    auto doc = MixedCity(3);
    ASSERT_TRUE(doc->m_errors.empty());
    CMtRandom random(20240611);
    CSimulation sim(random);
    sim.BuildUnitGraph(*doc);
    int asked = 0;
    int peak = 0;
    for (int step = 1; step <= 3000; ++step) {
        // Obstacle cars in bursts, so that several wait at once.
        if (step % 250 == 0)
            for (int k = 0; k < 3; ++k, ++asked)
                sim.AddPendingObstacle();
        sim.Step();
        ASSERT_EQ(sim.Stats().time, step);
        ASSERT_NO_FATAL_FAILURE(CheckInvariants(sim, asked, step % 5 == 0)) << "step " << step;
        peak = std::max(peak, sim.CarCount());
    }
    // The run was busy: cars came, went and were refused.
    EXPECT_GT(peak, sim.CarCapacity() / 8);
    EXPECT_GT(sim.Stats().arrived, 100);
    EXPECT_GT(sim.Stats().refused, 0);
    EXPECT_GT(sim.Stats().obstaclesAdded, 0);
}

TEST(CSimulation_Soak, SeededRunIsReproducedExactly) {
    auto doc = MixedCity(3);
    // Pinned: a change of layout or loops must not change a single draw or its use.
    const SoakRun run = RunDigest(*doc, 7, 1200);
    EXPECT_EQ(run.digest, 14971435988611309223u);
    ExpectGoldenLog("soak-mixed-3x3", run.lines);
    // The digest does follow the draws.
    EXPECT_NE(RunDigest(*doc, 8, 200).digest, RunDigest(*doc, 7, 200).digest);
}

// Busier cities than the soak: dense traffic that fills the junctions, and faster roads with
// lopsided turns, whose cars take several sub-steps per step.
TEST(CSimulation_Soak, LargerCityRunsAreReproducedExactly) {
    CityOptions fast;
    fast.columns = 4;
    fast.rows = 5;
    fast.roadLength = 9;
    fast.props.speedLimit = 7;
    fast.props.newCarProbability = 30;
    fast.props.exitProbability = {60, 5, 25, 10};
    fast.props.greenDuration = 12;
    fast.props.redDuration = 4;
    const struct {
        const char* name;
        const char* log;
        CityOptions options;
        std::uint32_t seed;
        int steps;
        std::uint64_t digest;
    } cases[] = {
        {"dense 10 x 10", "soak-dense-10x10", CityOptions{}, 12345, 500, 7853849296669231966u},
        {"fast 4 x 5", "soak-fast-4x5", fast, 99, 800, 15205700016240583186u},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto doc = MakeCityDoc(c.options);
        ASSERT_NE(doc, nullptr);
        ASSERT_TRUE(doc->m_errors.empty());
        const SoakRun run = RunDigest(*doc, c.seed, c.steps, true);
        EXPECT_EQ(run.digest, c.digest);
        ExpectGoldenLog(c.log, run.lines);
    }
}

// What a snapshot needs: the traffic and the generator's state, copied out and put back, give the
// very same run again, in the same simulation or in another one built from the same circuit.
TEST(CSimulation_Traffic, SavedTrafficAndGeneratorReplayTheSameRun) {
    auto doc = MixedCity(3);
    CMtRandom random(31);
    CSimulation sim(random);
    sim.BuildUnitGraph(*doc);
    const auto run = [](CSimulation& s, int steps) {
        Digest d;
        for (int i = 0; i < steps; ++i) {
            if (i % 40 == 7)
                s.AddPendingObstacle();
            s.Step();
            d.Add(s);
            for (const SimSource& source : s.Sources()) {
                d.Add(source.generatedCount);
                d.Add(source.arrivedCount);
            }
        }
        return d.value;
    };
    EXPECT_FALSE(sim.UnitCountersOn());
    EXPECT_TRUE(sim.UnitCounters().empty());
    sim.SetUnitCounters(true);
    run(sim, 700);
    sim.AddPendingObstacle(); // pending when saved
    const TrafficState traffic = sim.SaveTraffic();
    const CMtRandom::State generator = random.SaveState();
    ASSERT_EQ(traffic.cars.size(), static_cast<std::size_t>(sim.CarCount()));
    const std::uint64_t first = run(sim, 300);
    const std::vector<UnitCounter> counters(sim.UnitCounters().begin(), sim.UnitCounters().end());
    const std::int64_t moved = sim.MovedLastStep();
    ASSERT_GT(moved, 0);

    ASSERT_TRUE(sim.RestoreTraffic(traffic));
    random.RestoreState(generator);
    EXPECT_EQ(sim.Stats().time, 700);
    EXPECT_EQ(run(sim, 300), first);
    EXPECT_TRUE(std::equal(counters.begin(), counters.end(), sim.UnitCounters().begin(),
                           sim.UnitCounters().end()));
    EXPECT_EQ(sim.MovedLastStep(), moved);

    CMtRandom otherRandom(5);
    CSimulation other(otherRandom);
    other.BuildUnitGraph(*doc);
    ASSERT_TRUE(other.RestoreTraffic(traffic));
    otherRandom.RestoreState(generator);
    EXPECT_EQ(run(other, 300), first);
}

TEST(CSimulation_Traffic, TrafficThatDoesNotFitIsRefused) {
    auto small = MixedCity(2);
    auto large = MixedCity(3);
    CMtRandom random(1);
    CSimulation sim(random);
    sim.BuildUnitGraph(*small);
    for (int i = 0; i < 50; ++i)
        sim.Step();
    const TrafficState traffic = sim.SaveTraffic();
    const int cars = sim.CarCount();
    sim.BuildUnitGraph(*large);
    EXPECT_FALSE(sim.RestoreTraffic(traffic));
    EXPECT_EQ(sim.Stats().time, 0);
    CSimulation unbuilt(random);
    EXPECT_FALSE(unbuilt.RestoreTraffic(traffic));
    sim.BuildUnitGraph(*small);
    ASSERT_GT(cars, 1);

    // Damaged traffic would send the step outside its arrays.
    TrafficState damaged = traffic;
    damaged.cars[0].unit = sim.ActiveUnitCount();
    EXPECT_FALSE(sim.RestoreTraffic(damaged));
    damaged = traffic;
    damaged.cars[1].unit = damaged.cars[0].unit; // two cars on one unit
    EXPECT_FALSE(sim.RestoreTraffic(damaged));
    damaged = traffic;
    damaged.cars[0].heading = 8;
    EXPECT_FALSE(sim.RestoreTraffic(damaged));
    damaged = traffic;
    damaged.records[0].source = static_cast<std::int32_t>(damaged.sources.size());
    EXPECT_FALSE(sim.RestoreTraffic(damaged));
    damaged = traffic;
    damaged.carCount = cars + 1;
    EXPECT_FALSE(sim.RestoreTraffic(damaged));
    EXPECT_EQ(sim.CarCount(), 0);

    EXPECT_TRUE(sim.RestoreTraffic(traffic));
    EXPECT_EQ(sim.CarCount(), cars);
}

TEST(CSimulation_DetachNodes, SourceKeepsCountingWithTheLastFlagOnceItsNodeIsGone) {
    // The view detaches the sources of nodes the document is about to destroy.
    struct Detacher : IDocObserver {
        explicit Detacher(CSimulation& s) : sim(s) {}
        void OnUpdate(int) override {}
        void OnNodesDeleting(const std::vector<const CNode*>& nodes) override {
            sim.DetachNodes(nodes);
        }
        CSimulation& sim;
    };
    for (const int flag : {1, 0}) {
        SCOPED_TRACE(flag);
        // Facing road ends: cars of the left one arrive at the right one.
        SimBench b(MakeDoc(2, 1,
                           {Rec(RoadEnd, 0, 0, Right, 0, Props(3, 50, flag)),
                            Rec(RoadEnd, 1, 0, Left, 0, Props(3, 50))}));
        Detacher detacher(b.sim);
        b.doc->AddView(&detacher);
        b.random.Add({0, 99});
        b.sim.Step();
        ASSERT_EQ(b.sim.Stats().generated, flag);

        b.doc->SelectNode(b.doc->m_nodes[0].get(), false);
        b.doc->DeleteSelection();
        ASSERT_EQ(b.sim.Sources()[0].node, nullptr);
        EXPECT_EQ(b.sim.Sources()[0].lastStatistics, flag);
        b.random.Add({99, 0, 0, 99}); // a second birth at the detached end
        b.sim.Step();
        b.sim.Step();
        b.doc->RemoveView(&detacher);
        EXPECT_EQ(b.sim.Stats().arrived, flag);
        EXPECT_EQ(b.sim.Stats().tripTimeTotal, flag);
        EXPECT_EQ(b.sim.Stats().generated, 2 * flag);
        EXPECT_EQ(b.sim.Sources()[0].generatedCount, 2);
        EXPECT_EQ(b.sim.Sources()[1].arrivedCount, 1);
    }
}

TEST(CSimulation_DetachNodes, AttachedSourceReadsTheFlagAtEachCount) {
    SimBench b(
        MakeDoc(2, 1, {Rec(RoadEnd, 0, 0, Right, 0, Props(3, 50)), Rec(RoadEnd, 1, 0, Left)}));
    b.random.Add({0, 99});
    b.sim.Step();
    // Switched in the Properties window.
    b.doc->SelectNode(b.doc->m_nodes[0].get(), false);
    NodeProps statisticsOff = NodeProps::FromArray({-1, -1, -1, -1, -1, -1, -1, -1, -1, 0});
    ASSERT_TRUE(b.doc->SetSelectionProps(statisticsOff));
    b.Steps(2);
    EXPECT_EQ(b.sim.Stats().generated, 1);
    EXPECT_EQ(b.sim.Stats().arrived, 0);
    EXPECT_EQ(b.sim.Sources()[1].arrivedCount, 1);
}
