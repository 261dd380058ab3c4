#include "model/Direction.h"
#include "sim/SimFixtures.h"

#include <gtest/gtest.h>
#include <vector>

namespace {

// A two-lane road from a road end at cell (0, 0) to one at (20, 0). Cars born at the left end
// (unit (1, 1), heading Right) drive along unit row 1 and leave at the right end's sink (40, 1).
std::unique_ptr<CDoc> Line(NodeProps leftEnd = Props(3, 50), NodeProps road = Props(3),
                           NodeProps rightEnd = Props(3, 50)) {
    return MakeDoc(21, 2,
                   {Rec(RoadEnd, 0, 0, Right, 0, leftEnd), Rec(StraightRoad, 1, 0, Right, 18, road),
                    Rec(RoadEnd, 20, 0, Left, 0, rightEnd)});
}

// Two road ends facing each other: cars born at the left one (unit (1, 1)) step straight into
// the right one's sink (2, 1).
std::unique_ptr<CDoc> FacingEnds(int leftStatistics, int rightStatistics) {
    return MakeDoc(2, 1,
                   {Rec(RoadEnd, 0, 0, Right, 0, Props(3, 50, leftStatistics)),
                    Rec(RoadEnd, 1, 0, Left, 0, Props(3, 50, rightStatistics))});
}

// A road from a road end at the top into a crossroad whose light on that branch stays red for
// `sync` steps. The lane runs down unit column 8 from the birth unit (8, 1) to the stop unit
// (8, 9); the centre of the crossroad starts at row 10.
std::unique_ptr<CDoc> RedLight(int sync, int birthProbability) {
    NodeProps junction;
    junction.lightSync = sync;
    return MakeDoc(9, 8,
                   {Rec(RoadEnd, 4, 0, Down, 0, Props(3, birthProbability)),
                    Rec(StraightRoad, 4, 1, Down, 2), Rec(Crossroad, 3, 4, Up, 0, junction)});
}

} // namespace

TEST(CSimulation_Step, LoneCarSpeedsUpToTheLimitAndASlowingDrawCostsOneUnit) {
    SimBench b(Line());
    // Step 1: one birth draw per source. Then per ready sub-step of the lone car: its slowing
    // draw and the draw that lets it into the next unit; per step two birth draws.
    b.random.Add({0, 99});
    b.random.Add(99, 18);
    b.random.Add({99, 0, 0}); // step 5: sub-step 1 slows the car down
    const std::vector<std::size_t> drawsAfter{2, 6, 12, 20, 27, 35};
    const std::vector<int> x{1, 2, 4, 7, 9, 12};
    const std::vector<int> speed{1, 2, 3, 3, 3, 3};
    for (std::size_t i = 0; i < x.size(); ++i) {
        b.sim.Step();
        SCOPED_TRACE(i + 1);
        ASSERT_EQ(b.sim.CarCount(), 1);
        const SimCar& car = b.sim.Cars()[0];
        EXPECT_EQ(car.x, x[i]);
        EXPECT_EQ(car.y, 1);
        EXPECT_EQ(car.speed, speed[i]);
        EXPECT_EQ(car.heading, Right);
        EXPECT_EQ(b.random.TotalDraws(), drawsAfter[i]);
    }
    EXPECT_TRUE(b.random.AllConsumed());
    EXPECT_EQ(b.sim.Stats().time, 6);
    EXPECT_EQ(b.sim.Stats().generated, 1);
    EXPECT_EQ(b.sim.Cars()[0].birthTime, 1);
}

// Slowing draws go to the cars in array order, not in the order of their units: here car 1
// stands further along the road than car 2 but comes first in the array.
TEST(CSimulation_Step, SlowingDrawsGoToTheCarsInArrayOrder) {
    struct Case {
        std::uint32_t firstDraw, secondDraw; // the slowing draws of sub-step 0
        int x1, x2;                          // where cars 1 and 2 stand after the step
    };
    for (const Case& c : {Case{0, 99, 20, 11}, Case{99, 0, 21, 10}}) {
        SCOPED_TRACE(c.firstDraw);
        SimBench b(Line(Props(3, 0), Props(3), Props(3, 0)));
        ASSERT_TRUE(b.sim.InjectCar(CarAtUnit(1, 20, 1, Right, 1)));
        ASSERT_TRUE(b.sim.InjectCar(CarAtUnit(2, 10, 1, Right, 1)));
        ASSERT_EQ(b.sim.Cars()[0].id, 1);
        // Then one draw to serve the unit the other car asks for, and two births.
        b.random.Add({c.firstDraw, c.secondDraw, 0, 99, 99});
        b.sim.Step();
        EXPECT_TRUE(b.random.AllConsumed());
        EXPECT_EQ(b.random.ExtraDraws(), 0u);
        EXPECT_EQ(b.Car(1)->x, c.x1);
        EXPECT_EQ(b.Car(2)->x, c.x2);
    }
}

TEST(CSimulation_Step, SpeedLimitStopsLaterSubStepsAndClampsTheSpeed) {
    SimBench b(Line(Props(3, 50), Props(2)));
    ASSERT_TRUE(b.sim.InjectCar(CarAtUnit(1, 10, 1, Right, 5)));
    b.sim.Step();
    const SimCar& car = b.sim.Cars()[0];
    EXPECT_EQ(car.x, 13); // moved in sub-steps 0, 1 and 2 only
    EXPECT_EQ(car.speed, 2);
    // Five slowing draws, three moves, two births.
    EXPECT_EQ(b.random.TotalDraws(), 10u);
}

TEST(CSimulation_Step, RoadEndWithLimitZeroLetsACarOutOnlyInTheFirstSubStep) {
    for (const bool blocked : {false, true}) {
        SCOPED_TRACE(blocked);
        SimBench b(Line(Props(0, 50)));
        b.random.Add({0, 99});
        b.sim.Step();
        ASSERT_EQ(b.sim.CarCount(), 1);
        if (blocked) {
            ASSERT_TRUE(b.sim.InjectCar(CarAtUnit(50, 2, 1, Right, 0)));
        }
        b.Steps(12);
        const SimCar* car = b.Car(1);
        ASSERT_NE(car, nullptr);
        if (blocked) {
            EXPECT_EQ(car->x, 1); // stays for good, clamped to 0 every step
            EXPECT_EQ(car->speed, 0);
            EXPECT_GT(b.Car(50)->x, 2); // the blocker went on long ago
        } else {
            EXPECT_GT(car->x, 20);
            EXPECT_EQ(car->speed, 3);
        }
    }
}

TEST(CSimulation_Step, RedLightHoldsTheStopUnitAndTheLaneFillsBehindIt) {
    SimBench b(RedLight(40, 100));
    for (int step = 1; step <= 40; ++step) {
        b.sim.Step();
        for (const SimCar& car : b.sim.Cars())
            ASSERT_LE(car.y, 9) << "a car passed the red light at step " << step;
    }
    // Nine units from the birth unit to the stop unit, all taken; the births since are refused.
    for (int uy = 1; uy <= 9; ++uy)
        EXPECT_NE(b.sim.CarAt(8, uy), nullptr) << uy;
    EXPECT_EQ(b.sim.CarCount(), 9);
    EXPECT_EQ(b.sim.Stats().generated, 9);
    EXPECT_EQ(b.sim.Stats().refused, 40 - 9);
    for (const SimCar& car : b.sim.Cars())
        EXPECT_LE(car.speed, 1);

    // Step 41 turns the light green: the stop unit's car goes as soon as it has speed.
    const int first = b.sim.CarAt(8, 9)->id;
    const int speed = b.sim.CarAt(8, 9)->speed;
    b.sim.Step();
    ASSERT_TRUE(b.sim.Lights()[0].green);
    if (speed == 0)
        b.sim.Step();
    EXPECT_NE(b.sim.CarAt(8, 9) ? b.sim.CarAt(8, 9)->id : 0, first);
    EXPECT_EQ(b.Car(first)->y, 10);
}

TEST(CSimulation_Step, PatienceDropsTheExitAtTheEleventhBlockedSubStep) {
    SimBench b(RedLight(1000, 0));
    ASSERT_TRUE(b.sim.InjectCar(CarAtUnit(1, 8, 9, Down, 0)));
    ASSERT_TRUE(b.sim.InjectCar(CarAtUnit(2, 8, 8, Down, 3)));
    // Blocked 3, 2 and 1 times in the first steps, then once every other step as its speed
    // swings between 0 and 1.
    const std::vector<int> patience{7, 5, 4, 4, 3, 3, 2, 2, 1, 1, 0, 0, 10, 10, 9};
    const std::vector<int> exit{2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, -1, -1, 2};
    for (std::size_t i = 0; i < patience.size(); ++i) {
        b.sim.Step();
        SCOPED_TRACE(i + 1);
        const SimCar* car = b.Car(2);
        ASSERT_NE(car, nullptr);
        EXPECT_EQ(car->y, 8);
        EXPECT_EQ(car->patience, patience[i]);
        EXPECT_EQ(car->exit, exit[i]);
    }
}

TEST(CSimulation_Step, FacingCarsSwapAndRequestsForTheirUnitsAreDropped) {
    SimBench b(Line(Props(3, 0), Props(3), Props(3, 0)));
    // C (11, 0) asks for (12, 1) before A (11, 1) and B (12, 1) swap; (12, 1) is then free in
    // the grid but taken for this sub-step, so C's request must not be served.
    ASSERT_TRUE(b.sim.InjectCar(CarAtUnit(1, 11, 1, Right, 1, Right)));
    ASSERT_TRUE(b.sim.InjectCar(CarAtUnit(2, 12, 1, Right, 1, Left)));
    ASSERT_TRUE(b.sim.InjectCar(CarAtUnit(3, 11, 0, Left, 1, HeadingDownRight)));
    b.sim.Step();
    const SimCar& a = *b.Car(1);
    const SimCar& bb = *b.Car(2);
    const SimCar& c = *b.Car(3);
    EXPECT_EQ((Point{a.x, a.y}), (Point{12, 1}));
    EXPECT_EQ(a.heading, Right);
    EXPECT_EQ(a.exit, -1);
    EXPECT_EQ((Point{bb.x, bb.y}), (Point{11, 1}));
    EXPECT_EQ(bb.heading, Left);
    EXPECT_EQ(bb.exit, -1);
    EXPECT_EQ((Point{c.x, c.y}), (Point{11, 0}));
    EXPECT_EQ(c.exit, HeadingDownRight);
    EXPECT_EQ(c.patience, 9);
    EXPECT_EQ(a.speed, 2);
    EXPECT_EQ(c.speed, 0);
    // Three slowing draws and two births: the swap and the refused request draw nothing.
    EXPECT_EQ(b.random.TotalDraws(), 5u);
}

TEST(CSimulation_Step, TwoCarsAskingForOneUnitGetItWithEqualChances) {
    // A (10, 0) moving DownRight and B (10, 1) moving Right both want (11, 1); A asked first.
    struct Case {
        std::uint32_t draw;
        int winner;
    };
    for (const Case& c : {Case{0, 1}, Case{1, 2}, Case{2, 1}, Case{7, 2}}) {
        SCOPED_TRACE(c.draw);
        SimBench b(Line(Props(3, 0), Props(3), Props(3, 0)));
        ASSERT_TRUE(b.sim.InjectCar(CarAtUnit(1, 10, 0, Left, 1, HeadingDownRight)));
        ASSERT_TRUE(b.sim.InjectCar(CarAtUnit(2, 10, 1, Right, 1, Right)));
        b.random.Add({99, 99, c.draw, 99, 99});
        b.sim.Step();
        const SimCar& winner = *b.Car(c.winner);
        const SimCar& loser = *b.Car(3 - c.winner);
        EXPECT_EQ((Point{winner.x, winner.y}), (Point{11, 1}));
        EXPECT_EQ(winner.heading, c.winner == 1 ? int{HeadingDownRight} : int{Right});
        EXPECT_EQ(loser.x, 10);
        EXPECT_EQ(loser.exit, c.winner == 1 ? int{Right} : int{HeadingDownRight});
        EXPECT_EQ(loser.patience, 9);
        EXPECT_TRUE(b.random.AllConsumed());
        EXPECT_EQ(b.random.ExtraDraws(), 0u);
    }
}

TEST(CSimulation_Step, UnitsFreedInAPassAreServedLastFreedFirst) {
    // Three parallel roads make a block of road units; exits are set by hand. A1 and A2 move
    // into free units in the first pass and free (1, 1) and (1, 4), each wanted by two cars.
    // The next pass serves (1, 4) first: it was freed last.
    SimBench b(MakeDoc(6, 3,
                       {Rec(StraightRoad, 0, 0, Right, 5), Rec(StraightRoad, 0, 1, Right, 5),
                        Rec(StraightRoad, 0, 2, Right, 5)}));
    ASSERT_TRUE(b.sim.InjectCar(CarAtUnit(1, 1, 1, Right, 1, Right)));            // A1
    ASSERT_TRUE(b.sim.InjectCar(CarAtUnit(2, 1, 4, Left, 1, Right)));             // A2
    ASSERT_TRUE(b.sim.InjectCar(CarAtUnit(3, 0, 0, Left, 1, HeadingDownRight)));  // B1
    ASSERT_TRUE(b.sim.InjectCar(CarAtUnit(4, 0, 1, Right, 1, Right)));            // C1
    ASSERT_TRUE(b.sim.InjectCar(CarAtUnit(5, 0, 3, Right, 1, HeadingDownRight))); // B2
    ASSERT_TRUE(b.sim.InjectCar(CarAtUnit(6, 0, 4, Left, 1, Right)));             // C2
    b.random.Add(99, 6);
    b.random.Add(
        {0, 0, 0, 1}); // first pass; then (1, 4) picks its first request, (1, 1) its second
    b.sim.Step();
    EXPECT_TRUE(b.random.AllConsumed());
    EXPECT_EQ(b.random.ExtraDraws(), 0u);
    const std::vector<Point> expected{{2, 1}, {2, 4}, {0, 0}, {1, 1}, {1, 4}, {0, 4}};
    for (int id = 1; id <= 6; ++id) {
        const SimCar& car = *b.Car(id);
        EXPECT_EQ((Point{car.x, car.y}), expected[static_cast<std::size_t>(id - 1)]) << id;
    }
}

TEST(CSimulation_Step, ArrivalCountsAtTheSinkAndInStatisticsByTheBirthEnd) {
    struct Case {
        int leftStatistics, rightStatistics;
    };
    for (const Case& c : {Case{1, 1}, Case{1, 0}, Case{0, 1}, Case{0, 0}}) {
        SCOPED_TRACE(testing::Message() << c.leftStatistics << c.rightStatistics);
        SimBench b(FacingEnds(c.leftStatistics, c.rightStatistics));
        b.random.Add({0, 99});
        b.sim.Step(); // born at time 1
        b.sim.Step(); // into the sink
        EXPECT_EQ(b.sim.CarCount(), 1);
        b.sim.Step(); // leaves at time 2
        EXPECT_EQ(b.sim.CarCount(), 0);
        const SimStats& s = b.sim.Stats();
        EXPECT_EQ(s.generated, c.leftStatistics);
        EXPECT_EQ(s.arrived, c.leftStatistics);
        EXPECT_EQ(s.tripTimeTotal, c.leftStatistics);
        EXPECT_EQ(b.sim.Sources()[0].generatedCount, 1);
        EXPECT_EQ(b.sim.Sources()[0].arrivedCount, 0);
        EXPECT_EQ(b.sim.Sources()[1].arrivedCount, 1);
    }
}

TEST(CSimulation_Step, TripTimeTotalCountsPastTwoBillion) {
    SimBench b(FacingEnds(1, 1));
    ASSERT_TRUE(b.sim.InjectCar(CarAtUnit(1, 2, 1, Right, 1), 0));
    b.sim.Stats().time = 1000;
    b.sim.Stats().tripTimeTotal = 2147483647 - 500;
    b.sim.Step();
    EXPECT_EQ(b.sim.Stats().arrived, 1);
    EXPECT_EQ(b.sim.Stats().tripTimeTotal, std::int64_t{2147483647} + 499);
}

TEST(CSimulation_Step, CarLeavingWhileNotReadyKeepsItsUnitOneSubStep) {
    struct Case {
        int leaverSpeed;
        int carsLeft;
        int arrivals;
        std::size_t draws;
    };
    // The follower (speed 3) wants the sink the leaver stands on.
    for (const Case& c : {Case{1, 0, 2, 9}, Case{0, 1, 1, 6}}) {
        SCOPED_TRACE(c.leaverSpeed);
        SimBench b(FacingEnds(1, 1));
        ASSERT_TRUE(b.sim.InjectCar(CarAtUnit(1, 2, 1, Right, c.leaverSpeed), 0));
        ASSERT_TRUE(b.sim.InjectCar(CarAtUnit(2, 1, 1, Right, 3, Right), 0));
        b.sim.Step();
        EXPECT_EQ(b.sim.CarCount(), c.carsLeft);
        EXPECT_EQ(b.sim.Sources()[1].arrivedCount, c.arrivals);
        EXPECT_EQ(b.sim.Stats().arrived, c.arrivals);
        EXPECT_EQ(b.random.TotalDraws(), c.draws);
        if (c.carsLeft == 1) {
            EXPECT_EQ(b.sim.CarAt(2, 1), b.Car(2));
        }
    }
}

TEST(CSimulation_Step, OccupiedBirthUnitRefusesBirthsCountedOnlyWithStatistics) {
    for (const int statistics : {1, 0}) {
        SCOPED_TRACE(statistics);
        // A lone road end: its car has nowhere to go.
        SimBench b(MakeDoc(3, 3, {Rec(RoadEnd, 1, 1, Right, 0, Props(3, 100, statistics))}));
        b.Steps(6);
        EXPECT_EQ(b.sim.CarCount(), 1);
        EXPECT_EQ(b.sim.Stats().refused, 5 * statistics);
        EXPECT_EQ(b.sim.Stats().generated, statistics);
        EXPECT_EQ(b.sim.Sources()[0].generatedCount, 1);
    }
}

TEST(CSimulation_Step, PendingObstacleCarsAreBornFirstInSourceOrder) {
    struct Case {
        bool firstBlocked;
        std::vector<bool> obstacle; // per car born, in slot order
    };
    for (const Case& c : {Case{false, {true, true, false}}, Case{true, {true, true}}}) {
        SCOPED_TRACE(c.firstBlocked);
        SimBench b(MakeDoc(9, 3,
                           {Rec(RoadEnd, 1, 1, Right, 0, Props(3, 100)),
                            Rec(RoadEnd, 4, 1, Right, 0, Props(3, 100)),
                            Rec(RoadEnd, 7, 1, Right, 0, Props(3, 100))}));
        if (c.firstBlocked) {
            ASSERT_TRUE(b.sim.InjectCar(CarAtUnit(99, 3, 3, Right, 0)));
        }
        b.sim.AddPendingObstacle();
        b.sim.AddPendingObstacle();
        b.sim.Step();
        std::vector<bool> obstacle;
        for (const SimCar& car : b.sim.Cars()) {
            if (car.id == 99)
                continue;
            obstacle.push_back(car.IsObstacle());
            EXPECT_EQ(car.slowDownPercent, car.IsObstacle() ? 50 : 5);
            EXPECT_EQ(car.speed, 1);
        }
        EXPECT_EQ(obstacle, c.obstacle);
        EXPECT_EQ(b.sim.PendingObstacles(), 0);
        EXPECT_EQ(b.sim.Stats().obstaclesPresent, 2);
        EXPECT_EQ(b.sim.Stats().obstaclesAdded, 2);
        EXPECT_EQ(b.sim.Stats().refused, c.firstBlocked ? 1 : 0);
    }
}

TEST(CSimulation_Step, ListWithAllZeroWeightsNeverGivesAnExit) {
    // Corner 0 of a crossroad's centre, all exit weights 0.
    struct Case {
        int heading;
        Point after;
        std::vector<std::size_t> drawsPerStep;
    };
    const Case cases[] = {
        // Three entries at 0 percent: draws whenever ready, never moves. Its speed swings
        // between 1 and 0, so it is ready every other step.
        {Left, {7, 6}, {2, 0, 2}},
        // One entry: taken without a draw, whatever its weight. It then runs up the branch to
        // the edge of the network.
        {Up, {7, 4}, {2, 3, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.heading);
        SimBench b(MakeDoc(8, 8, {Rec(Crossroad, 2, 2, Up, 0, ExitProps(0, 0, 0, 0))}));
        ASSERT_TRUE(b.sim.InjectCar(CarAtUnit(1, 7, 6, c.heading, 1)));
        for (int i = 0; i < 10; ++i)
            b.random.Add({99, 0}); // slowing draws of 99 (none), exit draws of 0
        std::vector<std::size_t> draws;
        for (int i = 0; i < 3; ++i) {
            const std::size_t before = b.random.TotalDraws();
            b.sim.Step();
            draws.push_back(b.random.TotalDraws() - before);
        }
        EXPECT_EQ(draws, c.drawsPerStep);
        const SimCar& car = b.sim.Cars()[0];
        EXPECT_EQ((Point{car.x, car.y}), c.after);
        if (c.heading == Left) {
            EXPECT_EQ(car.exit, -1);
        }
    }
}

TEST(CSimulation_Step, DrawsComeInTheirOrderAndDecideSwapsAndPasses) {
    // Two cars in a crossroad's centre: c1 on corner 0 coming from the right chooses among
    // (Up 33, DownLeft 66, Left 100); c2 on corner 1 already wants Up, onto c1's unit.
    // Draws: c1's slowing, c2's slowing, c1's exit, then one per attempt to serve a unit.
    struct Case {
        std::uint32_t exitDraw;
        Point c1, c2;
        int c1Heading;
        std::size_t draws;
    };
    const Case cases[] = {
        // Up: (7, 5) serves c1, which frees (7, 6) for c2 in the next pass.
        {10, {7, 5}, {7, 6}, Up, 5},
        // DownLeft: c1 asks for (6, 7), then swaps with c2 (a diagonal exit counts by its value
        // modulo 4); (6, 7) still draws once to drop c1's stale request.
        {50, {7, 7}, {7, 6}, Down, 4},
        // Left: as for Up, through (6, 6).
        {90, {6, 6}, {7, 6}, Left, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.exitDraw);
        SimBench b(MakeDoc(8, 8, {Rec(Crossroad, 2, 2)}), 12345);
        ASSERT_TRUE(b.sim.InjectCar(CarAtUnit(1, 7, 6, Left, 1)));
        ASSERT_TRUE(b.sim.InjectCar(CarAtUnit(2, 7, 7, Up, 1, Up)));
        b.random.Add({99, 99, c.exitDraw});
        b.random.Add(0, c.draws - 3);
        b.sim.Step();
        EXPECT_TRUE(b.random.AllConsumed());
        EXPECT_EQ(b.random.ExtraDraws(), 0u);
        const SimCar& c1 = *b.Car(1);
        const SimCar& c2 = *b.Car(2);
        EXPECT_EQ((Point{c1.x, c1.y}), c.c1);
        EXPECT_EQ((Point{c2.x, c2.y}), c.c2);
        EXPECT_EQ(c1.heading, c.c1Heading);
        EXPECT_EQ(c2.heading, Up);
        EXPECT_EQ(c1.exit, -1);
        EXPECT_EQ(c2.exit, -1);
    }
}
