#include "model/Direction.h"
#include "sim/SimFixtures.h"
#include "sim/UnitGraph.h"

#include <array>
#include <gtest/gtest.h>
#include <sstream>
#include <vector>

namespace {

struct Entry {
    int heading;
    int cumulative;
    friend bool operator==(const Entry&, const Entry&) = default;
};

std::vector<Entry> List(const CSimulation& sim, int ux, int uy, int heading) {
    const SimExitList& l = sim.UnitExits(ux, uy, heading);
    std::vector<Entry> out;
    for (int i = 0; i < l.count; ++i)
        out.push_back({l.entries[static_cast<std::size_t>(i)].heading,
                       l.entries[static_cast<std::size_t>(i)].cumulativePercent});
    return out;
}

std::vector<int> Headings(const CSimulation& sim, int ux, int uy, int heading) {
    std::vector<int> out;
    for (const Entry& e : List(sim, ux, uy, heading))
        out.push_back(e.heading);
    return out;
}

Point CellUnit(int cx, int cy, int corner) {
    const Offset c = CornerOffset[static_cast<std::size_t>(Wrap4(corner))];
    return {2 * cx + c.dx, 2 * cy + c.dy};
}

// Everything the step reads from the graph, as text, for comparing two builds.
std::string Dump(const CSimulation& sim) {
    std::ostringstream out;
    for (int uy = 0; uy < sim.UnitHeight(); ++uy)
        for (int ux = 0; ux < sim.UnitWidth(); ++ux) {
            out << sim.IsRoadUnit(ux, uy) << sim.UnitSpeedLimit(ux, uy) << ','
                << sim.UnitLight(ux, uy) << ','
                << (sim.SourceAt(ux, uy) ? sim.SourceAt(ux, uy) - sim.Sources().data() : -1);
            for (int h = 0; h < 8; ++h)
                for (const Entry& e : List(sim, ux, uy, h))
                    out << ' ' << e.heading << ':' << e.cumulative;
            out << '\n';
        }
    for (const SimSource& s : sim.Sources())
        out << s.x << ',' << s.y << ',' << s.probability << ',' << s.heading << ','
            << s.generatedCount << ',' << s.arrivedCount << '\n';
    for (const SimLight& l : sim.Lights())
        out << l.x << ',' << l.y << ',' << l.direction << ',' << l.green << ',' << l.countdown
            << ',' << l.greenTime << ',' << l.redTime << '\n';
    return out.str();
}

} // namespace

TEST(CSimulation_BuildUnitGraph, RoadEndHasBirthUnitSinkAndSourceOnAllFourUnits) {
    // (orientation, birth unit, sink unit) for a road end in cell (3, 4).
    struct Case {
        int orientation;
        Point birth;
        Point sink;
    };
    const Case cases[] = {
        {Up, {7, 8}, {6, 8}},
        {Right, {7, 9}, {7, 8}},
        {Down, {6, 9}, {7, 9}},
        {Left, {6, 8}, {6, 9}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.orientation);
        NodeProps p = Props(4, 35);
        SimBench b(MakeDoc(8, 8, {Rec(RoadEnd, 3, 4, c.orientation, 0, p)}));
        const CSimulation& sim = b.sim;
        ASSERT_EQ(sim.Sources().size(), 1u);
        const SimSource& s = sim.Sources()[0];
        EXPECT_EQ((Point{s.x, s.y}), c.birth);
        EXPECT_EQ(s.heading, c.orientation);
        EXPECT_EQ(s.probability, 35);
        EXPECT_EQ(s.node, b.doc->m_nodes[0].get());
        EXPECT_EQ(sim.ActiveUnitCount(), 2);
        for (int k = 0; k < 4; ++k) {
            const Point u = CellUnit(3, 4, k);
            EXPECT_EQ(sim.SourceAt(u.x, u.y), &s);
            EXPECT_EQ(sim.IsRoadUnit(u.x, u.y), u == c.birth || u == c.sink);
        }
        EXPECT_EQ(sim.SourceAt(5, 8), nullptr);
        EXPECT_EQ(sim.UnitSpeedLimit(c.birth.x, c.birth.y), 4);
        EXPECT_EQ(sim.ArrowHeading(c.birth.x, c.birth.y), c.orientation);
        for (int h = 0; h < 8; ++h)
            EXPECT_EQ(sim.UnitExits(c.sink.x, c.sink.y, h).count, 0) << "sink heading " << h;
        EXPECT_EQ(sim.ArrowHeading(c.sink.x, c.sink.y), -1);
    }
}

TEST(CSimulation_BuildUnitGraph, SingleCandidateIsOfferedWithinAQuarterTurn) {
    // The birth unit of a road end facing Up has the single candidate Up.
    SimBench b(MakeDoc(8, 8, {Rec(RoadEnd, 3, 4, Up)}));
    const std::vector<int> expectedCount{1, 1, 0, 1, 1, 0, 0, 1}; // by incoming heading
    for (int h = 0; h < 8; ++h) {
        EXPECT_EQ(b.sim.UnitExits(7, 8, h).count, expectedCount[static_cast<std::size_t>(h)]) << h;
        if (expectedCount[static_cast<std::size_t>(h)] == 1) {
            EXPECT_EQ(List(b.sim, 7, 8, h), (std::vector<Entry>{{Up, 100}}));
        }
    }
}

TEST(CSimulation_BuildUnitGraph, StraightRoadHasTwoOneWayLanes) {
    for (int o = 0; o < 4; ++o) {
        SCOPED_TRACE(o);
        SimBench b(MakeDoc(10, 10, {Rec(StraightRoad, 4, 4, o, 2, Props(2))}));
        const CSimulation& sim = b.sim;
        ASSERT_EQ(sim.ActiveUnitCount(), 12);
        // Column by column, top to bottom.
        for (int i = 1; i < sim.ActiveUnitCount(); ++i) {
            const Point p = sim.ActiveUnit(i - 1);
            const Point q = sim.ActiveUnit(i);
            EXPECT_TRUE(p.x < q.x || (p.x == q.x && p.y < q.y));
        }
        for (int i = 0; i < 3; ++i) {
            const Offset d = DirectionOffset[static_cast<std::size_t>(o)];
            const int cx = 4 + i * d.dx;
            const int cy = 4 + i * d.dy;
            for (int k = 0; k < 4; ++k) {
                const Point u = CellUnit(cx, cy, o + k);
                // Corners o and o + 1 run towards o (the right-hand lane), the others back.
                const int exit = k < 2 ? o : Wrap4(o + 2);
                EXPECT_EQ(sim.ArrowHeading(u.x, u.y), exit);
                EXPECT_EQ(sim.UnitSpeedLimit(u.x, u.y), 2);
                EXPECT_EQ(sim.UnitLight(u.x, u.y), -1);
                for (int h = 0; h < 4; ++h)
                    EXPECT_EQ(sim.UnitExits(u.x, u.y, h).count, h == Wrap4(exit + 2) ? 0 : 1);
            }
        }
    }
}

TEST(CSimulation_BuildUnitGraph, CrossroadCornerOffersStraightRightAndLeft) {
    SimBench b(MakeDoc(8, 8, {Rec(Crossroad, 2, 2, Up, 0, ExitProps(10, 10, 10, 10))}));
    // Centre cell (3, 3). A car coming from the right onto corner 0.
    EXPECT_EQ(List(b.sim, 7, 6, Left),
              (std::vector<Entry>{{Up, 33}, {HeadingDownLeft, 66}, {Left, 100}}));
    // Passing the corner straight on: only straight on.
    EXPECT_EQ(Headings(b.sim, 7, 6, Up), std::vector<int>{Up});

    // Distinct weights (up 10, right 20, down 30, left 40), every corner: the car arriving
    // with heading k + 3 onto corner k has its three exits in list order, each with the
    // running sum of the weights in whole percents, rounded down.
    SimBench w(MakeDoc(8, 8, {Rec(Crossroad, 2, 2, Up, 0, ExitProps(10, 20, 30, 40))}));
    const std::vector<Entry> expected[4] = {
        {{Up, 12}, {HeadingDownLeft, 50}, {Left, 100}},         // 10, 30, 40 of 80
        {{Right, 28}, {HeadingUpLeft, 85}, {Up, 100}},          // 20, 40, 10 of 70
        {{Down, 50}, {HeadingUpRight, 66}, {Right, 100}},       // 30, 10, 20 of 60
        {{Left, 44}, {HeadingDownRight, 66}, {Down, 100}},      // 40, 20, 30 of 90
    };
    for (int k = 0; k < 4; ++k) {
        SCOPED_TRACE(k);
        const Point u = CellUnit(3, 3, k);
        EXPECT_EQ(List(w.sim, u.x, u.y, Wrap4(k + 3)), expected[k]);
        EXPECT_EQ(Headings(w.sim, u.x, u.y, k), std::vector<int>{k});
        EXPECT_EQ(w.sim.UnitLight(u.x, u.y), -1);
    }
}

TEST(CSimulation_BuildUnitGraph, CrossroadLightsHoldTheLaneEnteringTheCentre) {
    NodeProps p;
    p.greenDuration = 7;
    p.redDuration = 4;
    p.lightSync = 2;
    SimBench b(MakeDoc(8, 8, {Rec(Crossroad, 2, 2, Up, 0, p)}));
    const CSimulation& sim = b.sim;
    ASSERT_EQ(sim.Lights().size(), 4u);
    EXPECT_EQ(sim.ActiveUnitCount(), 20);
    for (int k = 0; k < 4; ++k) {
        SCOPED_TRACE(k);
        const SimLight& l = sim.Lights()[static_cast<std::size_t>(k)];
        const bool green = k % 2 == 1;
        EXPECT_EQ(l.green, green);
        EXPECT_EQ(l.countdown, 2);
        EXPECT_EQ(l.greenTime, green ? 7 : 4);
        EXPECT_EQ(l.redTime, green ? 4 : 7);
        EXPECT_EQ(l.direction, Wrap4(k + 3));
        const Point centreCorner = CellUnit(3, 3, k + 1);
        const Offset diag = DiagonalOffset[static_cast<std::size_t>(Wrap4(k + 1))];
        EXPECT_EQ((Point{l.x, l.y}), (Point{centreCorner.x + diag.dx, centreCorner.y + diag.dy}));
        // Branch k: its stop unit is the last unit of the lane heading into the centre.
        const Offset d = DirectionOffset[static_cast<std::size_t>(k)];
        for (int c = 0; c < 4; ++c) {
            const Point u = CellUnit(3 + d.dx, 3 + d.dy, k + c);
            EXPECT_EQ(sim.UnitLight(u.x, u.y), c == 2 ? k : -1);
        }
    }
    // The corner cells of the 3 x 3 box hold no road.
    EXPECT_FALSE(sim.IsRoadUnit(4, 4));
    EXPECT_FALSE(sim.IsRoadUnit(9, 9));
}

TEST(CSimulation_BuildUnitGraph, TJunctionWeightsComeFromTheSideWhereTheCarLeaves) {
    // Weights Up 10, Right 30, Down 10, Left 50 for orientation Up, turned with the junction: a
    // car coming down the branch opposite the stem gets (straight, 25), (right turn, 100).
    for (int o = 0; o < 4; ++o) {
        SCOPED_TRACE(o);
        NodeProps p;
        p.exitProbability[static_cast<std::size_t>(o)] = 10;
        p.exitProbability[static_cast<std::size_t>(Wrap4(o + 1))] = 30;
        p.exitProbability[static_cast<std::size_t>(Wrap4(o + 2))] = 10;
        p.exitProbability[static_cast<std::size_t>(Wrap4(o + 3))] = 50;
        SimBench b(MakeDoc(8, 8, {Rec(TJunction, 2, 2, o, 0, p)}));
        const Point corner3 = CellUnit(3, 3, o + 3);
        EXPECT_EQ(List(b.sim, corner3.x, corner3.y, Wrap4(o + 2)),
                  (std::vector<Entry>{{Wrap4(o + 2), 25}, {4 + Wrap4(o + 1), 100}}));
        const Point corner1 = CellUnit(3, 3, o + 1);
        EXPECT_EQ(List(b.sim, corner1.x, corner1.y, o),
                  (std::vector<Entry>{{o, 25}, {Wrap4(o + 1), 100}}));
        const Point corner0 = CellUnit(3, 3, o);
        EXPECT_EQ(List(b.sim, corner0.x, corner0.y, Wrap4(o + 3)),
                  (std::vector<Entry>{{o, 50}, {4 + Wrap4(o + 2), 100}}));

        // The stem (branch o + 1) has the green light La, the bar shares the red light Lb.
        ASSERT_EQ(b.sim.Lights().size(), 2u);
        EXPECT_TRUE(b.sim.Lights()[0].green);
        EXPECT_FALSE(b.sim.Lights()[1].green);
        for (int j = 0; j < 4; ++j) {
            const Offset d = DirectionOffset[static_cast<std::size_t>(j)];
            const Point stop = CellUnit(3 + d.dx, 3 + d.dy, j + 2);
            const int expected = j == Wrap4(o + 3) ? -1 : (j == Wrap4(o + 1) ? 0 : 1);
            EXPECT_EQ(b.sim.UnitLight(stop.x, stop.y), expected) << "branch " << j;
            EXPECT_EQ(b.sim.IsRoadUnit(stop.x, stop.y), j != Wrap4(o + 3));
        }
        EXPECT_EQ(b.sim.ActiveUnitCount(), 16);
    }
}

TEST(CSimulation_BuildUnitGraph, AllZeroWeightsGiveZeroCumulativePercents) {
    SimBench b(MakeDoc(8, 8, {Rec(Crossroad, 2, 2, Up, 0, ExitProps(0, 0, 0, 0))}));
    EXPECT_EQ(List(b.sim, 7, 6, Left),
              (std::vector<Entry>{{Up, 0}, {HeadingDownLeft, 0}, {Left, 0}}));
    EXPECT_EQ(List(b.sim, 7, 6, Up), (std::vector<Entry>{{Up, 0}}));
}

TEST(CSimulation_BuildUnitGraph, TurnLeadsBothLanesRoundTheBend) {
    SimBench b(MakeDoc(4, 4, {Rec(Turn, 1, 1, Right)}));
    // Orientation Right joins the sides Right and Down. A car coming up from below turns out
    // Right at once; one coming in from the right runs Left, then Down twice.
    EXPECT_EQ(b.sim.ArrowHeading(3, 3), Right);
    EXPECT_EQ(b.sim.ArrowHeading(2, 3), Down);
    EXPECT_EQ(b.sim.ArrowHeading(2, 2), Down);
    EXPECT_EQ(b.sim.ArrowHeading(3, 2), Left);
}

TEST(CSimulation_BuildUnitGraph, LightsStartAfterSyncThenAlternateWithDurationsPlusOne) {
    struct Case {
        int sync, green, red;
        const char* light0; // colour of the crossroad's first light after each step, G or R
    };
    const Case cases[] = {
        {0, 10, 10, "GGGGGGGGGGGRRRRRRRRRRRGG"},
        {0, 2, 5, "GGGGGGRRRGGGGGG"},
        {3, 1, 1, "RRRGGRRGG"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.light0);
        NodeProps p;
        p.lightSync = c.sync;
        p.greenDuration = c.green;
        p.redDuration = c.red;
        SimBench b(MakeDoc(8, 8, {Rec(Crossroad, 2, 2, Up, 0, p)}));
        std::string seen;
        for (std::size_t i = 0; c.light0[i] != '\0'; ++i) {
            b.sim.Step();
            seen += b.sim.Lights()[0].green ? 'G' : 'R';
            EXPECT_NE(b.sim.Lights()[0].green, b.sim.Lights()[1].green);
        }
        EXPECT_EQ(seen, c.light0);
    }
}

TEST(CSimulation_BuildUnitGraph, FacingRoadEndsLeadIntoEachOthersSink) {
    SimBench b(MakeDoc(4, 2, {Rec(RoadEnd, 1, 0, Right), Rec(RoadEnd, 2, 0, Left)}));
    const auto& sources = b.sim.Sources();
    ASSERT_EQ(sources.size(), 2u);
    for (int i = 0; i < 2; ++i) {
        const SimSource& s = sources[static_cast<std::size_t>(i)];
        const Offset d = DirectionOffset[static_cast<std::size_t>(s.heading)];
        const Point target{s.x + d.dx, s.y + d.dy};
        EXPECT_EQ(b.sim.SourceAt(target.x, target.y), &sources[static_cast<std::size_t>(1 - i)]);
        EXPECT_TRUE(b.sim.IsRoadUnit(target.x, target.y));
        EXPECT_EQ(b.sim.UnitExits(target.x, target.y, s.heading).count, 0);
    }
}

TEST(CSimulation_BuildUnitGraph, RebuildGivesTheSameGraphAndEmptiesTheRun) {
    auto doc =
        MakeDoc(12, 12,
                {Rec(RoadEnd, 0, 5, Right, 0, Props(3, 100)), Rec(StraightRoad, 1, 5, Right, 2),
                 Rec(Crossroad, 4, 4), Rec(TJunction, 7, 4, Left), Rec(Turn, 9, 9, Up)});
    ASSERT_NE(doc, nullptr);
    ScriptedRandom random(0);
    CSimulation sim(random);
    sim.BuildUnitGraph(*doc);
    const std::string first = Dump(sim);
    sim.AddPendingObstacle();
    for (int i = 0; i < 20; ++i)
        sim.Step();
    ASSERT_GT(sim.CarCount(), 0);
    ASSERT_GT(sim.Stats().generated, 0);

    sim.BuildUnitGraph(*doc);
    EXPECT_EQ(Dump(sim), first);
    EXPECT_EQ(sim.CarCount(), 0);
    EXPECT_EQ(sim.PendingObstacles(), 0);
    const SimStats& s = sim.Stats();
    EXPECT_EQ(s.time + s.generated + s.arrived + s.refused + s.tripTimeTotal + s.obstaclesPresent +
                  s.obstaclesAdded,
              0);
    sim.Step();
    ASSERT_EQ(sim.CarCount(), 1);
    EXPECT_EQ(sim.Cars()[0].id, 1);
}

TEST(CSimulation_AllocSimArrays, FreesTheBuildAndTakesTheNewSize) {
    SimBench b(
        MakeDoc(6, 6, {Rec(RoadEnd, 0, 2, Right, 0, Props(3, 100)), Rec(RoadEnd, 1, 2, Left)}));
    b.sim.Step();
    ASSERT_TRUE(b.sim.IsBuilt());
    ASSERT_NE(b.sim.CarAt(1, 5), nullptr);
    b.sim.AllocSimArrays(30, 20);
    EXPECT_FALSE(b.sim.IsBuilt());
    EXPECT_EQ(b.sim.UnitWidth(), 60);
    EXPECT_EQ(b.sim.UnitHeight(), 40);
    EXPECT_EQ(b.sim.AllocatedBytes(), 0u);
    EXPECT_EQ(b.sim.CarAt(1, 5), nullptr);
    EXPECT_EQ(b.sim.SourceAt(1, 5), nullptr);
    EXPECT_EQ(b.sim.ArrowHeading(1, 5), -1);
    EXPECT_TRUE(b.sim.Sources().empty());
    b.sim.Step(); // nothing to step, nothing drawn
    EXPECT_EQ(b.random.TotalDraws(), 2u);
}

TEST(CSimulation_BuildUnitGraph, NodesFromAFileThatOverlapOrLeaveTheGridAreSafe) {
    // A file may hold overlapping nodes and nodes beyond the grid; the editor never makes them.
    SimBench b(MakeDoc(6, 6,
                       {Rec(StraightRoad, 0, 1, Right, 5), Rec(StraightRoad, 2, 0, Down, 5),
                        Rec(StraightRoad, 3, -1000000, Down, 2000000),
                        Rec(RoadEnd, 100, 100, Up, 0, Props(3, 100)), Rec(Crossroad, 4, 4)}));
    const CSimulation& sim = b.sim;
    int road = 0;
    for (int uy = 0; uy < sim.UnitHeight(); ++uy)
        for (int ux = 0; ux < sim.UnitWidth(); ++ux)
            road += sim.IsRoadUnit(ux, uy) ? 1 : 0;
    // Each unit counts once: the crossing cell (2, 1) belongs to the later road.
    EXPECT_EQ(sim.ActiveUnitCount(), road);
    EXPECT_EQ(sim.ArrowHeading(4, 3), Down);
    EXPECT_EQ(sim.CarCapacity(), road);
    ASSERT_EQ(sim.Sources().size(), 1u);
    EXPECT_EQ(sim.Lights().size(), 4u);
    for (int i = 0; i < 50; ++i)
        b.sim.Step();
    EXPECT_EQ(b.sim.CarCount(), 0); // a road end outside the grid gives no birth
    EXPECT_EQ(b.sim.Stats().refused, 0);
}

// The links of a unit share one word: each field must come back as written, signs included,
// whatever its neighbours hold.
TEST(UnitLinks, FieldsKeepTheirValuesAndSignsSideBySide) {
    const std::uint32_t lastTable = UnitLinks::MaxTables - 1;
    const struct {
        std::uint32_t table;
        std::array<int, 3> steps;
    } cases[] = {
        {0, {0, 0, 0}},
        {lastTable, {UnitLinks::MaxStep, -UnitLinks::MaxStep, -1}},
        {1, {-1, 1, UnitLinks::MaxStep}},
        {lastTable, {-UnitLinks::MaxStep, -UnitLinks::MaxStep, -UnitLinks::MaxStep}},
        {123456, {2000, -4000, 0}},
    };
    for (const auto& c : cases) {
        UnitLinks links;
        // Written over a word full of ones, so that a field that leaks into another shows.
        links.bits = ~std::uint64_t{0};
        links.SetExitTable(c.table);
        for (int slot = 0; slot < 3; ++slot)
            links.SetStep(slot, c.steps[static_cast<std::size_t>(slot)]);
        EXPECT_EQ(links.ExitTable(), c.table);
        for (int slot = 0; slot < 3; ++slot)
            EXPECT_EQ(links.Step(slot), c.steps[static_cast<std::size_t>(slot)]) << "slot " << slot;
        links.SetExitTable(0);
        for (int slot = 0; slot < 3; ++slot)
            EXPECT_EQ(links.Step(slot), c.steps[static_cast<std::size_t>(slot)]) << "slot " << slot;
    }
}
