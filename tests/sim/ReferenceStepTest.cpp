// The engine against the plain reference step, step after step, on generated cities and the
// bundled circuits: every car, every counter and every light must agree after every step.
#include "model/Doc.h"
#include "sim/ReferenceStep.h"
#include "sim/Simulation.h"
#include "support/CityBuilder.h"

#include <gtest/gtest.h>
#include <memory>
#include <sstream>
#include <string>

namespace {

// A city whose nodes differ from one another: lights out of step with their neighbours, lopsided
// and blocked turns, slow and fast roads, road ends that always give birth or stay out of the
// statistics.
// With `farLimits`, speed limits a file may hold but the editor never gives: far below 0 and far
// above any car's speed.
std::unique_ptr<CDoc> VariedCity(int columns, int rows, int roadLength, unsigned salt,
                                 bool farLimits = false) {
    CityOptions options;
    options.columns = columns;
    options.rows = rows;
    options.roadLength = roadLength;
    CircuitData data = MakeCityData(options);
    unsigned k = salt;
    const auto next = [&k](unsigned bound) {
        k = k * 1103515245u + 12345u;
        return static_cast<int>((k >> 16) % bound);
    };
    static const int FarLimits[] = {-1000, -129, -128, -1, 0, 2, 127, 128, 5000};
    for (NodeRecord& r : data.nodes) {
        r.props.speedLimit = 1 + next(6);
        if (farLimits && next(4) == 0)
            r.props.speedLimit = FarLimits[next(std::size(FarLimits))];
        if (r.type == Crossroad) {
            r.props.lightSync = next(25);
            r.props.greenDuration = 3 + next(12);
            r.props.redDuration = 3 + next(12);
            for (int& weight : r.props.exitProbability)
                weight = next(4) == 0 ? 0 : next(60);
        } else if (r.type == RoadEnd) {
            r.props.newCarProbability = next(3) == 0 ? 100 : 10 + next(60);
            r.props.statistics = next(4) == 0 ? 0 : 1;
        }
    }
    auto doc = std::make_unique<CDoc>();
    std::string error;
    EXPECT_TRUE(doc->LoadFrom(data, error)) << error;
    return doc;
}

std::unique_ptr<CDoc> Example(const char* name) {
    auto doc = std::make_unique<CDoc>();
    std::string error;
    EXPECT_TRUE(doc->OnOpenDocument(std::string(TRAFILANE_SOURCE_DIR) + "/examples/" + name, error))
        << error;
    return doc;
}

// The first difference between the two, or an empty text.
std::string Difference(const CSimulation& sim, const CReferenceStep& ref) {
    std::ostringstream out;
    const SimStats& a = sim.Stats();
    const SimStats& b = ref.Stats();
    const auto stat = [&out](const char* name, std::int64_t engine, std::int64_t reference) {
        if (engine != reference && out.tellp() == 0)
            out << name << ": engine " << engine << ", reference " << reference;
    };
    stat("time", a.time, b.time);
    stat("generated", a.generated, b.generated);
    stat("arrived", a.arrived, b.arrived);
    stat("refused", a.refused, b.refused);
    stat("tripTimeTotal", a.tripTimeTotal, b.tripTimeTotal);
    stat("obstaclesPresent", a.obstaclesPresent, b.obstaclesPresent);
    stat("obstaclesAdded", a.obstaclesAdded, b.obstaclesAdded);
    stat("cars", sim.CarCount(), static_cast<std::int64_t>(ref.Cars().size()));
    stat("moved", sim.MovedLastStep(), ref.MovedLastStep());
    for (std::size_t s = 0; s < ref.Sources().size(); ++s) {
        stat("source generatedCount", sim.Sources()[s].generatedCount,
             ref.Sources()[s].generatedCount);
        stat("source arrivedCount", sim.Sources()[s].arrivedCount, ref.Sources()[s].arrivedCount);
    }
    for (std::size_t l = 0; l < ref.Lights().size(); ++l) {
        stat("light green", sim.Lights()[l].green, ref.Lights()[l].green);
        stat("light countdown", sim.Lights()[l].countdown, ref.Lights()[l].countdown);
    }
    if (out.tellp() != 0 || sim.CarCount() != static_cast<int>(ref.Cars().size()))
        return out.str();
    for (std::size_t i = 0; i < ref.Cars().size(); ++i) {
        const SimCar& e = sim.Cars()[i];
        const CReferenceStep::Car& r = ref.Cars()[i];
        const int engineSource =
            e.source == nullptr ? -1 : static_cast<int>(e.source - sim.Sources().data());
        const std::int64_t engine[] = {e.id,      e.birthTime,       engineSource, e.speed,
                                       e.maxSpeed, e.slowDownPercent, e.heading,    e.exit,
                                       e.x,       e.y,               e.moveCount,  e.patience};
        const std::int64_t reference[] = {r.id,      r.birthTime,       r.source,  r.speed,
                                          r.maxSpeed, r.slowDownPercent, r.heading, r.exit,
                                          r.x,       r.y,               r.moveCount, r.patience};
        static const char* const names[] = {"id",      "birthTime", "source", "speed",
                                            "maxSpeed", "slowDown",  "heading", "exit",
                                            "x",       "y",         "moveCount", "patience"};
        for (std::size_t f = 0; f < std::size(engine); ++f)
            if (engine[f] != reference[f]) {
                out << "car in slot " << i << " (id " << r.id << ") " << names[f] << ": engine "
                    << engine[f] << ", reference " << reference[f];
                return out.str();
            }
    }
    return {};
}

// The counters of every road unit, compared now and then: they only add up what the cars do.
std::string CounterDifference(const CSimulation& sim, const CReferenceStep& ref) {
    const std::vector<UnitCounter> expected = ref.UnitCounters();
    if (sim.UnitCounters().size() != expected.size())
        return "counters off or of another size";
    for (std::size_t r = 0; r < expected.size(); ++r) {
        const UnitCounter& e = sim.UnitCounters()[r];
        const UnitCounter& x = expected[r];
        if (!(e == x)) {
            std::ostringstream out;
            const Point p = sim.ActiveUnit(static_cast<int>(r));
            out << "unit (" << p.x << ", " << p.y << "): engine " << e.occupiedSteps << '/'
                << e.stoppedSteps << '/' << e.passages << ", reference " << x.occupiedSteps << '/'
                << x.stoppedSteps << '/' << x.passages;
            return out.str();
        }
    }
    return {};
}

// `numberingLimit`, when set, makes the engine clear its request states every few sub-steps.
void RunSideBySide(const CDoc& doc, std::uint32_t seed, int steps, int obstacleEvery,
                   int numberingLimit = 0) {
    ASSERT_TRUE(doc.m_errors.empty());
    CMtRandom engineRandom(seed);
    CMtRandom referenceRandom(seed);
    CSimulation sim(engineRandom);
    sim.BuildUnitGraph(doc);
    CReferenceStep ref(sim, referenceRandom);
    sim.SetUnitCounters(true);
    if (numberingLimit > 0)
        sim.SetRequestNumberingLimit(numberingLimit);
    int peak = 0;
    for (int step = 1; step <= steps; ++step) {
        if (step % obstacleEvery == 0)
            for (int k = 0; k < 2; ++k) {
                sim.AddPendingObstacle();
                ref.AddPendingObstacle();
            }
        sim.Step();
        ref.Step();
        const std::string difference = Difference(sim, ref);
        ASSERT_EQ(difference, "") << "after step " << step;
        if (step % 50 == 0 || step == steps) {
            ASSERT_EQ(CounterDifference(sim, ref), "") << "after step " << step;
        }
        peak = std::max(peak, sim.CarCount());
    }
    // Both drew exactly as often.
    EXPECT_EQ(engineRandom.Next(), referenceRandom.Next());
    // The run was not an empty one.
    EXPECT_GT(peak, 20);
    EXPECT_GT(sim.Stats().arrived, 0);
}

} // namespace

TEST(CSimulation_Reference, EngineFollowsThePlainRulesOnGeneratedCities) {
    const struct {
        int columns, rows, roadLength;
        unsigned salt;
        std::uint32_t seed;
        int steps;
    } cases[] = {
        {1, 1, 2, 1, 11, 800},  {2, 3, 3, 2, 12, 800}, {3, 3, 6, 3, 13, 600},
        {4, 2, 1, 4, 14, 600},  {5, 5, 4, 5, 15, 400}, {2, 2, 9, 6, 16, 1000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.columns << " x " << c.rows << " city, roads of "
                                        << c.roadLength << ", seed " << c.seed);
        auto doc = VariedCity(c.columns, c.rows, c.roadLength, c.salt);
        RunSideBySide(*doc, c.seed, c.steps, 97);
    }
}

TEST(CSimulation_Reference, EngineFollowsThePlainRulesWithFarSpeedLimits) {
    for (const unsigned salt : {7u, 8u, 9u}) {
        SCOPED_TRACE(salt);
        auto doc = VariedCity(3, 3, 3, salt, true);
        RunSideBySide(*doc, salt, 300, 50);
    }
}

// The request states are numbered on from sub-step to sub-step and cleared only when the numbers
// run out, which a long run of the largest city reaches: a state left from before a clearing
// must never read as a request after it.
TEST(CSimulation_Reference, EngineFollowsThePlainRulesWhenRequestNumbersRunOut) {
    for (const int spare : {0, 7, 40}) {
        SCOPED_TRACE(spare);
        auto doc = VariedCity(3, 3, 3, 21);
        CMtRandom random(1);
        CSimulation sized(random);
        sized.BuildUnitGraph(*doc);
        RunSideBySide(*doc, 31, 400, 45, sized.ActiveUnitCount() + 1 + spare);
    }
}

TEST(CSimulation_Reference, EngineFollowsThePlainRulesOnTheBundledCircuits) {
    for (const char* name : {"city.tfl", "crossroad.tfl", "t-junctions.tfl"}) {
        SCOPED_TRACE(name);
        auto doc = Example(name);
        RunSideBySide(*doc, 2024, 1500, 60);
    }
}
