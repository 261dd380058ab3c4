// Measures of the traffic: per step against counts taken by hand on scripted circuits, and the
// per-unit counters against a plain recount over a run.
#include "model/Direction.h"
#include "sim/Measures.h"
#include "sim/MeasuresCsv.h"
#include "sim/ReferenceStep.h"
#include "sim/SimFixtures.h"
#include "sim/StateFile.h"
#include "support/CityBuilder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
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
        const SimStats before = sim.Stats();
        const int cars = sim.CarCount();
        sim.Step();
        out.push_back(MeasureStep(before, cars, sim));
    }
    return out;
}

using Units = std::map<std::pair<int, int>, std::int64_t>;

// Units with a non-zero count of one field, as (x, y) -> count.
Units NonZero(const CSimulation& sim, std::int64_t UnitCounter::*field) {
    Units out;
    const std::span<const UnitCounter> counters = sim.UnitCounters();
    for (int r = 0; r < sim.ActiveUnitCount(); ++r) {
        const std::int64_t v = counters[static_cast<std::size_t>(r)].*field;
        if (v != 0)
            out[{sim.ActiveUnit(r).x, sim.ActiveUnit(r).y}] = v;
    }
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
        // A lone car speeds up along the line: 1, 2, 3 units, slowed once to 2, then 3. It is
        // one car that moved at each step, however many units it went.
        {"lone car",
         [] { return Line(); },
         [](SimBench& b) {
             b.random.Add({0, 99});
             b.random.Add(99, 18);
             b.random.Add({99, 0, 0});
         },
         {{0, 0, 1, 0, 0}, {1, 1, 0, 0, 0}, {1, 1, 0, 0, 0}, {1, 1, 0, 0, 0}, {1, 1, 0, 0, 0},
          {1, 1, 0, 0, 0}}},
        // Two cars swap (two cars moved), the third stays.
        {"swap",
         [] { return Line(Props(3, 0), Props(3), Props(3, 0)); },
         [](SimBench& b) {
             ASSERT_TRUE(b.sim.InjectCar(CarAtUnit(1, 11, 1, Right, 1, Right)));
             ASSERT_TRUE(b.sim.InjectCar(CarAtUnit(2, 12, 1, Right, 1, Left)));
             ASSERT_TRUE(b.sim.InjectCar(CarAtUnit(3, 11, 0, Left, 1, HeadingDownRight)));
         },
         {{3, 2, 0, 0, 0}}},
        // Born, into the sink, gone: the arrival is counted at the step in which it leaves,
        // which is not a move.
        {"arrival counted",
         [] { return FacingEnds(1); },
         [](SimBench& b) { b.random.Add({0, 99}); },
         {{0, 0, 1, 0, 0}, {1, 1, 0, 0, 0}, {1, 0, 0, 1, 0}}},
        // Onto the sink and out in the same step: it moved before it left.
        {"moved, then left",
         [] { return FacingEnds(1); },
         [](SimBench& b) { ASSERT_TRUE(b.sim.InjectCar(CarAtUnit(1, 1, 1, Right, 2, Right), 0)); },
         {{1, 1, 0, 1, 0}}},
        // Three cars in a row at speed 2: the line advances as a whole, two units in the step;
        // three cars moved (six moves from unit to unit).
        {"queue",
         [] { return Line(Props(3, 0), Props(3), Props(3, 0)); },
         [](SimBench& b) {
             for (int k = 0; k < 3; ++k)
                 ASSERT_TRUE(b.sim.InjectCar(CarAtUnit(k + 1, 12 - k, 1, Right, 2, Right)));
         },
         {{3, 3, 0, 0, 0}}},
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

TEST(Measures_Tick, MeansOverTheStepsAndTheNetworksDensityAndFlow) {
    SimStats before;
    before.time = 40;
    before.generated = 10;
    before.arrived = 4;
    before.refused = 1;
    SimStats after = before;
    after.time = 44;
    after.generated = 16;
    after.arrived = 7;
    after.refused = 3;
    after.obstaclesPresent = 2;
    after.batchMeanTrip = 12.5f;
    const TickMeasures t = MeasureTick(before, after, 4 * 25, 30, 4, 50);
    EXPECT_EQ(t.time, 40);
    EXPECT_DOUBLE_EQ(t.cars, 25);
    EXPECT_DOUBLE_EQ(t.moved, 7.5);
    EXPECT_DOUBLE_EQ(t.births, 1.5);
    EXPECT_DOUBLE_EQ(t.arrivals, 0.75);
    EXPECT_DOUBLE_EQ(t.refused, 0.5);
    EXPECT_EQ(t.obstacles, 2);
    EXPECT_DOUBLE_EQ(t.density, 0.5);
    EXPECT_DOUBLE_EQ(t.flow, 0.15);
    EXPECT_DOUBLE_EQ(t.meanTripTime, 12.5);
    // A network without road: no density, no flow, no division by zero.
    const TickMeasures empty = MeasureTick(before, after, 0, 0, 4, 0);
    EXPECT_EQ(empty.density, 0);
    EXPECT_EQ(empty.flow, 0);
}

TEST(Measures_Unit, CountsOccupiedStoppedAndPassagesByHand) {
    // The lone car of the line: on (1,1), (2,1), (4,1), (7,1) and (9,1) at the starts of steps
    // 2 to 6, never stopped, and it left every unit from (1,1) to (11,1) once.
    SimBench line(Line());
    line.sim.SetUnitCounters(true);
    line.random.Add({0, 99});
    line.random.Add(99, 18);
    line.random.Add({99, 0, 0});
    line.Steps(6);
    EXPECT_EQ(NonZero(line.sim, &UnitCounter::occupiedSteps),
              (Units{{{1, 1}, 1}, {{2, 1}, 1}, {{4, 1}, 1}, {{7, 1}, 1}, {{9, 1}, 1}}));
    EXPECT_EQ(NonZero(line.sim, &UnitCounter::stoppedSteps), Units{});
    Units passed;
    for (int x = 1; x <= 11; ++x)
        passed[{x, 1}] = 1;
    EXPECT_EQ(NonZero(line.sim, &UnitCounter::passages), passed);

    // Leaving the network at the sink is a passage there, and not a stopped step.
    SimBench ends(FacingEnds(1));
    ends.sim.SetUnitCounters(true);
    ends.random.Add({0, 99});
    ends.Steps(3);
    EXPECT_EQ(NonZero(ends.sim, &UnitCounter::occupiedSteps), (Units{{{1, 1}, 1}, {{2, 1}, 1}}));
    EXPECT_EQ(NonZero(ends.sim, &UnitCounter::stoppedSteps), Units{});
    EXPECT_EQ(NonZero(ends.sim, &UnitCounter::passages), (Units{{{1, 1}, 1}, {{2, 1}, 1}}));

    // A car that cannot leave its road end is stopped at every step it begins there; the step
    // of its birth is not one of them.
    SimBench stuck(MakeDoc(3, 3, {Rec(RoadEnd, 1, 1, Right, 0, Props(3, 100))}));
    stuck.sim.SetUnitCounters(true);
    stuck.Steps(6);
    EXPECT_EQ(NonZero(stuck.sim, &UnitCounter::occupiedSteps), (Units{{{3, 3}, 5}}));
    EXPECT_EQ(NonZero(stuck.sim, &UnitCounter::stoppedSteps), (Units{{{3, 3}, 5}}));
    EXPECT_EQ(NonZero(stuck.sim, &UnitCounter::passages), Units{});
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
    // Counting starts after a warm-up, on a network already full of cars.
    for (int i = 0; i < 200; ++i) {
        sim.Step();
        ref.Step();
    }
    sim.SetUnitCounters(true);
    EXPECT_EQ(sim.UnitCountersSince(), 200);
    const auto departures = [&sim] {
        std::int64_t n = 0;
        for (const SimSource& s : sim.Sources())
            n += s.arrivedCount;
        return n;
    };
    const std::int64_t departedBefore = departures();
    std::map<std::pair<int, int>, std::int64_t> occupied, stopped;
    std::int64_t stoppedTotal = 0;
    std::int64_t unitMovesTotal = 0;
    std::int64_t leftTotal = 0;
    for (int step = 0; step < 400; ++step) {
        std::map<int, std::pair<int, int>> start; // car id -> unit
        for (const CReferenceStep::Car& car : ref.Cars()) {
            start[car.id] = {car.x, car.y};
            ++occupied[{car.x, car.y}];
        }
        sim.Step();
        ref.Step();
        unitMovesTotal += ref.UnitMovesLastStep();
        // Cars that ended the step on another unit than they began it; those that left the
        // network count when they moved before leaving, which the positions do not tell.
        std::int64_t elsewhere = 0;
        std::int64_t left = static_cast<std::int64_t>(start.size());
        for (const CReferenceStep::Car& car : ref.Cars()) {
            const auto from = start.find(car.id);
            if (from == start.end())
                continue; // born at the end of the step
            --left;
            if (from->second != std::make_pair(car.x, car.y))
                ++elsewhere;
            if (car.moveCount == 0) {
                ASSERT_EQ(from->second, std::make_pair(car.x, car.y));
                ++stopped[from->second];
                ++stoppedTotal;
            }
        }
        ASSERT_GE(sim.MovedLastStep(), elsewhere) << "step " << step;
        ASSERT_LE(sim.MovedLastStep(), elsewhere + left) << "step " << step;
        leftTotal += left;
    }
    ASSERT_GT(leftTotal, 0); // the recount saw cars leave
    ASSERT_GT(stoppedTotal, 0); // the recount saw queues
    std::int64_t passagesTotal = 0;
    for (int r = 0; r < sim.ActiveUnitCount(); ++r) {
        const Point p = sim.ActiveUnit(r);
        const UnitCounter& c = sim.UnitCounters()[static_cast<std::size_t>(r)];
        SCOPED_TRACE(testing::Message() << "unit " << p.x << ", " << p.y);
        const std::pair<int, int> at{p.x, p.y};
        EXPECT_EQ(c.occupiedSteps, occupied.count(at) ? occupied[at] : 0);
        EXPECT_EQ(c.stoppedSteps, stopped.count(at) ? stopped[at] : 0);
        passagesTotal += c.passages;
    }
    // Every move from unit to unit leaves a unit, and so does every car that left the network.
    EXPECT_EQ(passagesTotal, unitMovesTotal + departures() - departedBefore);
}

TEST(Measures_Unit, CountersTravelWithTheSavedTrafficAndTheStateFile) {
    auto doc = MakeCityDoc(CityOptions{});
    CMtRandom random(4);
    CSimulation sim(random);
    sim.BuildUnitGraph(*doc);
    for (int i = 0; i < 30; ++i)
        sim.Step();
    sim.SetUnitCounters(true);
    for (int i = 0; i < 50; ++i)
        sim.Step();
    const std::vector<UnitCounter> counters(sim.UnitCounters().begin(), sim.UnitCounters().end());
    const std::uint64_t digest = CircuitDigest(doc->ToCircuitData());
    const std::vector<std::uint8_t> bytes = WriteSimState(sim, random, {digest, 4});

    CMtRandom otherRandom(9);
    CSimulation other(otherRandom);
    other.BuildUnitGraph(*doc);
    std::string error;
    ASSERT_TRUE(ApplySimState(ReadSimState(bytes), digest, other, otherRandom, error)) << error;
    EXPECT_TRUE(std::equal(counters.begin(), counters.end(), other.UnitCounters().begin(),
                           other.UnitCounters().end()));
    EXPECT_EQ(other.UnitCountersSince(), 30);
    EXPECT_EQ(other.MovedLastStep(), sim.MovedLastStep());
    sim.Step();
    other.Step();
    EXPECT_TRUE(std::equal(sim.UnitCounters().begin(), sim.UnitCounters().end(),
                           other.UnitCounters().begin(), other.UnitCounters().end()));

    // Switched off, they are gone from the file too, and a build forgets them.
    sim.SetUnitCounters(false);
    other.BuildUnitGraph(*doc);
    ASSERT_TRUE(ApplySimState(ReadSimState(WriteSimState(sim, random, {digest, 4})), digest,
                              other, otherRandom, error))
        << error;
    EXPECT_FALSE(other.UnitCountersOn());
    sim.BuildUnitGraph(*doc);
    EXPECT_FALSE(sim.UnitCountersOn());
}

// The busiest unit's passages are kept as the run steps: they must equal a scan of every unit
// after steps, after a step back to a saved traffic (whose counts are lower), after a state file
// read into another simulation, and once counting starts again from 0.
TEST(Measures_Unit, MostPassagesFollowsTheCountersThroughRestores) {
    auto doc = MakeCityDoc(CityOptions{});
    CMtRandom random(5);
    CSimulation sim(random);
    sim.BuildUnitGraph(*doc);
    const auto scan = [](const CSimulation& s) {
        std::int64_t most = 0;
        for (const UnitCounter& c : s.UnitCounters())
            most = std::max(most, c.passages);
        return most;
    };
    EXPECT_EQ(sim.MostPassages(), 0);
    for (int i = 0; i < 30; ++i)
        sim.Step();
    sim.SetUnitCounters(true);
    for (int i = 0; i < 20; ++i)
        sim.Step();
    const TrafficState early = sim.SaveTraffic();
    const std::int64_t earlyMost = scan(sim);
    ASSERT_GT(earlyMost, 0);
    for (int i = 0; i < 80; ++i) {
        sim.Step();
        ASSERT_EQ(sim.MostPassages(), scan(sim)) << "step " << i;
    }
    ASSERT_GT(sim.MostPassages(), earlyMost);

    ASSERT_TRUE(sim.RestoreTraffic(early));
    EXPECT_EQ(sim.MostPassages(), earlyMost);
    sim.Step();
    EXPECT_EQ(sim.MostPassages(), scan(sim));

    const std::uint64_t digest = CircuitDigest(doc->ToCircuitData());
    CMtRandom otherRandom(9);
    CSimulation other(otherRandom);
    other.BuildUnitGraph(*doc);
    std::string error;
    ASSERT_TRUE(ApplySimState(ReadSimState(WriteSimState(sim, random, {digest, 5})), digest, other, otherRandom,
                              error))
        << error;
    EXPECT_EQ(other.MostPassages(), scan(sim));

    sim.SetUnitCounters(false);
    EXPECT_EQ(sim.MostPassages(), 0);
    sim.SetUnitCounters(true);
    EXPECT_EQ(sim.MostPassages(), 0);
    for (int i = 0; i < 10; ++i)
        sim.Step();
    EXPECT_EQ(sim.MostPassages(), scan(sim));
    sim.BuildUnitGraph(*doc);
    EXPECT_EQ(sim.MostPassages(), 0);
}

TEST(Measures_Csv, HeatmapGoesRowByRowAndSeriesKeepsSixDigits) {
    const std::vector<UnitCounter> counters{{1, 0, 2}, {3, 1, 4}, {5, 2, 6}};
    // Road units numbered column by column.
    const std::vector<Point> places{{0, 0}, {0, 1}, {1, 0}};
    EXPECT_EQ(HeatmapCsv(counters, [&](int r) { return places[static_cast<std::size_t>(r)]; }),
              "unit_x,unit_y,occupied_steps,stopped_steps,passages\n"
              "0,0,1,0,2\n"
              "1,0,5,2,6\n"
              "0,1,3,1,4\n");
    EXPECT_EQ(HeatmapCsv({}, [](int) { return Point{}; }),
              "unit_x,unit_y,occupied_steps,stopped_steps,passages\n");

    const struct {
        double value;
        const char* text;
    } numbers[] = {{0, "0"},          {-0.0, "0"},           {1.0 / 3, "0.333333"},
                   {1234567, "1.23457e+06"}, {12.5, "12.5"}, {100, "100"}};
    for (const auto& n : numbers)
        EXPECT_EQ(MeasureNumber(n.value), n.text) << n.value;

    CMeasureSeries series;
    TickMeasures t;
    t.time = 10;
    t.cars = 2.5;
    t.obstacles = 1;
    t.density = 1.0 / 3;
    series.Add(t);
    EXPECT_EQ(SeriesCsv(series),
              "time,cars,moved,births,arrivals,refused,obstacles,density,flow,mean_trip_time\n"
              "10,2.5,0,0,0,0,1,0.333333,0,0\n");
}
