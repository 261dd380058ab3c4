// Measures of the traffic: per step against counts taken by hand on scripted circuits, per tick
// through the run control, and the per-unit counters against a plain recount.
#include "model/Direction.h"
#include "sim/Measures.h"
#include "sim/ReferenceStep.h"
#include "sim/SimController.h"
#include "sim/SimFixtures.h"
#include "support/CityBuilder.h"

#include <gtest/gtest.h>
#include <map>
#include <vector>

namespace {

std::unique_ptr<CDoc> Line(NodeProps leftEnd = Props(3, 50), NodeProps road = Props(3),
                           NodeProps rightEnd = Props(3, 50)) {
    return MakeDoc(21, 2,
                   {Rec(RoadEnd, 0, 0, Right, 0, leftEnd), Rec(StraightRoad, 1, 0, Right, 18, road),
                    Rec(RoadEnd, 20, 0, Left, 0, rightEnd)});
}

std::unique_ptr<CDoc> FacingEnds(int leftStatistics) {
    return MakeDoc(2, 1,
                   {Rec(RoadEnd, 0, 0, Right, 0, Props(3, 50, leftStatistics)),
                    Rec(RoadEnd, 1, 0, Left, 0, Props(3, 50, 1))});
}

std::vector<StepMeasures> MeasureSteps(CSimulation& sim, int steps) {
    std::vector<StepMeasures> out;
    for (int i = 0; i < steps; ++i) {
        const MeasureMark before = MarkMeasures(sim);
        sim.Step();
        out.push_back(MeasureStep(before, MarkMeasures(sim)));
    }
    return out;
}

std::int64_t Counter(const CSimulation& sim, const std::vector<std::int64_t>& values, int ux,
                     int uy) {
    for (int r = 0; r < sim.ActiveUnitCount(); ++r)
        if (sim.ActiveUnit(r) == Point{ux, uy})
            return values[static_cast<std::size_t>(r)];
    ADD_FAILURE() << "no road unit at " << ux << ", " << uy;
    return -1;
}

// Units with a non-zero count, as (x, y) -> count.
std::map<std::pair<int, int>, std::int64_t> NonZero(const CSimulation& sim,
                                                    const std::vector<std::int64_t>& values) {
    std::map<std::pair<int, int>, std::int64_t> out;
    for (int r = 0; r < sim.ActiveUnitCount(); ++r)
        if (values[static_cast<std::size_t>(r)] != 0)
            out[{sim.ActiveUnit(r).x, sim.ActiveUnit(r).y}] = values[static_cast<std::size_t>(r)];
    return out;
}

} // namespace

TEST(Measures_Step, CountsMatchScriptedRuns) {
    struct Case {
        const char* name;
        std::function<std::unique_ptr<CDoc>()> doc;
        std::function<void(SimBench&)> setUp;
        std::vector<StepMeasures> expected; // cars, moved, births, arrivals, refused
    };
    const std::vector<Case> cases{
        // A lone car speeds up along the line: 1, 2, 3 units, slowed once to 2, then 3.
        {"lone car",
         [] { return Line(); },
         [](SimBench& b) {
             b.random.Add({0, 99});
             b.random.Add(99, 18);
             b.random.Add({99, 0, 0});
         },
         {{0, 0, 1, 0, 0}, {1, 1, 0, 0, 0}, {1, 2, 0, 0, 0}, {1, 3, 0, 0, 0}, {1, 2, 0, 0, 0},
          {1, 3, 0, 0, 0}}},
        // Two cars swap (two moves), the third stays.
        {"swap",
         [] { return Line(Props(3, 0), Props(3), Props(3, 0)); },
         [](SimBench& b) {
             ASSERT_TRUE(b.sim.InjectCar(CarAtUnit(1, 11, 1, Right, 1, Right)));
             ASSERT_TRUE(b.sim.InjectCar(CarAtUnit(2, 12, 1, Right, 1, Left)));
             ASSERT_TRUE(b.sim.InjectCar(CarAtUnit(3, 11, 0, Left, 1, HeadingDownRight)));
         },
         {{3, 2, 0, 0, 0}}},
        // Born, into the sink, gone: the arrival is counted at the step in which it leaves.
        {"arrival counted",
         [] { return FacingEnds(1); },
         [](SimBench& b) { b.random.Add({0, 99}); },
         {{0, 0, 1, 0, 0}, {1, 1, 0, 0, 0}, {1, 0, 0, 1, 0}}},
        // The same from a road end without the statistics flag: the log counts neither.
        {"arrival uncounted",
         [] { return FacingEnds(0); },
         [](SimBench& b) { b.random.Add({0, 99}); },
         {{0, 0, 0, 0, 0}, {1, 1, 0, 0, 0}, {1, 0, 0, 0, 0}}},
        // A lone road end whose car cannot leave: every later birth is refused.
        {"refused",
         [] { return MakeDoc(3, 3, {Rec(RoadEnd, 1, 1, Right, 0, Props(3, 100))}); },
         [](SimBench&) {},
         {{0, 0, 1, 0, 0}, {1, 0, 0, 0, 1}, {1, 0, 0, 0, 1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SimBench b(c.doc());
        c.setUp(b);
        const auto got = MeasureSteps(b.sim, static_cast<int>(c.expected.size()));
        for (std::size_t i = 0; i < got.size(); ++i) {
            SCOPED_TRACE(testing::Message() << "step " << i + 1);
            EXPECT_EQ(got[i].cars, c.expected[i].cars);
            EXPECT_EQ(got[i].moved, c.expected[i].moved);
            EXPECT_EQ(got[i].births, c.expected[i].births);
            EXPECT_EQ(got[i].arrivals, c.expected[i].arrivals);
            EXPECT_EQ(got[i].refused, c.expected[i].refused);
        }
    }
}

TEST(Measures_Unit, CountsOccupiedStoppedAndPassagesByHand) {
    // The lone car of the line: on (1,1), (2,1), (4,1), (7,1) and (9,1) at the starts of steps
    // 2 to 6, never stopped, and it left every unit from (1,1) to (11,1) once.
    SimBench line(Line());
    line.sim.SetUnitCounting(true);
    line.random.Add({0, 99});
    line.random.Add(99, 18);
    line.random.Add({99, 0, 0});
    line.Steps(6);
    const UnitCounters& c = line.sim.Counters();
    using Units = std::map<std::pair<int, int>, std::int64_t>;
    EXPECT_EQ(NonZero(line.sim, c.occupied), (Units{{{1, 1}, 1}, {{2, 1}, 1}, {{4, 1}, 1},
                                                    {{7, 1}, 1}, {{9, 1}, 1}}));
    EXPECT_EQ(NonZero(line.sim, c.stopped), Units{});
    Units passed;
    for (int x = 1; x <= 11; ++x)
        passed[{x, 1}] = 1;
    EXPECT_EQ(NonZero(line.sim, c.passages), passed);

    // Leaving the network at the sink is a passage there, and not a stopped step.
    SimBench ends(FacingEnds(1));
    ends.sim.SetUnitCounting(true);
    ends.random.Add({0, 99});
    ends.Steps(3);
    EXPECT_EQ(Counter(ends.sim, ends.sim.Counters().occupied, 2, 1), 1);
    EXPECT_EQ(Counter(ends.sim, ends.sim.Counters().stopped, 2, 1), 0);
    EXPECT_EQ(Counter(ends.sim, ends.sim.Counters().passages, 2, 1), 1);
    EXPECT_EQ(Counter(ends.sim, ends.sim.Counters().passages, 1, 1), 1);

    // A car that cannot leave its road end is stopped at every step it begins there.
    SimBench stuck(MakeDoc(3, 3, {Rec(RoadEnd, 1, 1, Right, 0, Props(3, 100))}));
    stuck.sim.SetUnitCounting(true);
    stuck.Steps(6);
    EXPECT_EQ(Counter(stuck.sim, stuck.sim.Counters().occupied, 3, 3), 5);
    EXPECT_EQ(Counter(stuck.sim, stuck.sim.Counters().stopped, 3, 3), 5);
    EXPECT_EQ(Counter(stuck.sim, stuck.sim.Counters().passages, 3, 3), 0);
}

TEST(Measures_Unit, CountersAgreeWithAPlainRecountOverARun) {
    CityOptions options;
    options.columns = 3;
    options.rows = 2;
    options.roadLength = 4;
    const auto doc = MakeCityDoc(options);
    CMtRandom engineRandom(7);
    CMtRandom referenceRandom(7);
    CSimulation sim(engineRandom);
    sim.BuildUnitGraph(*doc);
    CReferenceStep ref(sim, referenceRandom);
    const int width = ref.UnitWidth();
    // Counting starts after a warm-up, on a network already full of cars.
    for (int i = 0; i < 200; ++i) {
        sim.Step();
        ref.Step();
    }
    sim.SetUnitCounting(true);
    EXPECT_EQ(sim.Counters().since, 200);
    const std::vector<std::int64_t> passagesBefore = ref.Passages();
    std::map<int, std::int64_t> occupied, stopped; // by y * width + x
    std::int64_t stoppedTotal = 0;
    for (int step = 0; step < 400; ++step) {
        std::map<int, int> startUnit; // car id -> unit
        for (const CReferenceStep::Car& car : ref.Cars()) {
            startUnit[car.id] = car.y * width + car.x;
            ++occupied[car.y * width + car.x];
        }
        sim.Step();
        ref.Step();
        for (const CReferenceStep::Car& car : ref.Cars()) {
            const auto start = startUnit.find(car.id);
            if (start != startUnit.end() && car.moveCount == 0) {
                ASSERT_EQ(start->second, car.y * width + car.x);
                ++stopped[start->second];
                ++stoppedTotal;
            }
        }
    }
    ASSERT_GT(stoppedTotal, 0); // the recount saw queues
    const UnitCounters& c = sim.Counters();
    for (int r = 0; r < sim.ActiveUnitCount(); ++r) {
        const Point p = sim.ActiveUnit(r);
        const int key = p.y * width + p.x;
        const auto u = static_cast<std::size_t>(r);
        SCOPED_TRACE(testing::Message() << "unit " << p.x << ", " << p.y);
        EXPECT_EQ(c.occupied[u], occupied.count(key) ? occupied[key] : 0);
        EXPECT_EQ(c.stopped[u], stopped.count(key) ? stopped[key] : 0);
        EXPECT_EQ(c.passages[u], ref.Passages()[static_cast<std::size_t>(key)] -
                                     passagesBefore[static_cast<std::size_t>(key)]);
    }
}

TEST(Measures_Unit, CountersTravelWithTheSavedTrafficAndStopWhenAskedTo) {
    SimBench b(Line(Props(3, 100), Props(3), Props(3, 0)));
    b.sim.SetUnitCounting(true);
    b.Steps(5);
    const TrafficState saved = b.sim.SaveTraffic();
    const std::vector<std::int64_t> occupied = b.sim.Counters().occupied;
    b.Steps(5);
    ASSERT_NE(b.sim.Counters().occupied, occupied);
    ASSERT_TRUE(b.sim.RestoreTraffic(saved));
    EXPECT_EQ(b.sim.Counters().occupied, occupied);
    EXPECT_EQ(b.sim.Moves(), saved.moves);

    // Counters of another size do not fit this graph.
    TrafficState wrong = saved;
    wrong.unitCounters.passages.pop_back();
    EXPECT_FALSE(b.sim.RestoreTraffic(wrong));

    b.sim.SetUnitCounting(false);
    EXPECT_FALSE(b.sim.Counters().On());
    b.Steps(2);
    EXPECT_FALSE(b.sim.Counters().On());
    // Asked for before the build: counting starts with the run.
    b.sim.SetUnitCounting(true);
    b.sim.BuildUnitGraph(*b.doc);
    EXPECT_TRUE(b.sim.Counters().On());
    EXPECT_EQ(b.sim.Counters().since, 0);
}
