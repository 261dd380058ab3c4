/*
 * Tests of a controller's timer tick run on the caller's thread. The fixture builds one straight
 * road between two road ends, opens a CSV log, starts the run and installs a before-step hook that
 * records the car count and whether the tick guard is set at each step. Each test sets the steps
 * per tick, calls OnTimer and checks the simulation's stats, the host calls, the log lines and the
 * series of tick measures. Ticks from timer 2, and ticks that arrive while m_tickRunning is set,
 * change nothing.
 */
#include "model/Doc.h"
#include "sim/RunFixtures.h"
#include "sim/SimController.h"
#include "sim/StatsFormat.h"
#include "support/ModelFixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace {

// A straight road between two busy road ends: cars come and go in every batch.
void BuildRoad(CDoc& doc) {
    CNode a = MakeNode(RoadEnd, 1, 2, Right);
    CNode b = MakeNode(RoadEnd, 8, 2, Left);
    // The two ends get different newCarProbability values, so births at the two ends differ from
    // batch to batch.
    a.m_props.newCarProbability = 70;
    b.m_props.newCarProbability = 40;
    doc.AddNode(a);
    doc.AddNode(MakeNode(StraightRoad, 2, 2, Right, 5));
    doc.AddNode(b);
}

class RunTickTest : public testing::Test {
protected:
    void SetUp() override {
        BuildRoad(doc);
        control.SetDocument(&doc);
        ASSERT_TRUE(control.OpenLog(folder.File("log.csv")));
        control.OnSimRun();
        ASSERT_TRUE(control.m_running);
        // What a batch sees before each of its steps.
        control.m_beforeStep = [this](CSimulation& sim) {
            carsBeforeStep.push_back(sim.CarCount());
            // The flag stays true only if m_tickRunning was set at every step of every batch.
            guardDuringBatch = guardDuringBatch && control.m_tickRunning;
        };
        // Discards the calls made while opening the log and starting, so tests see only the calls
        // made by ticks.
        host.Take();
    }

    std::vector<std::string> LogLines() const { return SplitLines(ReadText(folder.File("log.csv"))); }

    ScratchFolder folder;
    FakeSimHost host;
    CMtRandom random{11};
    CDoc doc;
    CSimController control{host, random};
    std::vector<int> carsBeforeStep;
    bool guardDuringBatch = true;
};

TEST_F(RunTickTest, ABatchRunsItsStepsThenLogsRedrawsAndRefreshes) {
    control.m_stepsPerTick = 1;
    // This one-step tick takes the time from 0 to 1, so the seven-step batch below covers steps 2
    // to 8 and ends at time 8.
    control.OnTimer(1);
    host.Take();
    control.m_stepsPerTick = 7;
    // A copy, so the batch's own counts can be taken as differences from the totals.
    const SimStats before = control.m_sim.Stats();
    carsBeforeStep.clear();
    control.OnTimer(1);
    const SimStats& after = control.m_sim.Stats();

    EXPECT_EQ(after.time, 8);
    ASSERT_EQ(carsBeforeStep.size(), 7u);
    EXPECT_TRUE(guardDuringBatch);
    EXPECT_FALSE(control.m_tickRunning);
    std::vector<std::string> calls = host.Take();
    // Sorted because only which calls were made is checked, not their order.
    std::sort(calls.begin(), calls.end());
    EXPECT_EQ(calls, (std::vector<std::string>{"RedrawNow", "RefreshStatusPanes"}));

    // What seed 11 gives over steps 2 to 8: births, arrivals and trips of this batch alone.
    const std::int64_t generated = after.generated - before.generated;
    const std::int64_t arrived = after.arrived - before.arrived;
    EXPECT_EQ(generated, 9);
    EXPECT_EQ(arrived, 1);
    EXPECT_EQ(after.refused - before.refused, 1);
    EXPECT_EQ(after.tripTimeTotal - before.tripTimeTotal, 6);
    EXPECT_EQ(after.batchGenerationRate, 1.2857143f); // 9 / 7
    EXPECT_EQ(after.batchRefusalRate, 0.14285715f); // 1 / 7
    EXPECT_EQ(after.batchMeanTrip, 6.0f);

    const std::vector<std::string> lines = LogLines();
    // One line per tick and no header: two ticks have run.
    ASSERT_EQ(lines.size(), 2u);
    const std::vector<std::string> columns = SplitFields(lines[1]);
    ASSERT_EQ(columns.size(), 9u);
    int carSum = 0;
    for (const int n : carsBeforeStep)
        carSum += n;
    EXPECT_EQ(columns[0], "1");                                // time at the start of the batch
    EXPECT_EQ(columns[1], std::to_string(after.generated));    // a running total
    // An integer mean: a car sum of 23 over 7 steps is written as "3".
    EXPECT_EQ(columns[2], std::to_string(carSum / 7));         // cars at the start of the steps
    EXPECT_EQ(columns[3], std::to_string(generated));
    EXPECT_EQ(columns[4], std::to_string(arrived));
    EXPECT_EQ(columns[5], "0");
    EXPECT_EQ(columns[6], "0");
    // Column 8 is written without a decimal point.
    EXPECT_EQ(columns[8].find('.'), std::string::npos);
}

TEST_F(RunTickTest, OneStepPerTickGivesWholeRatesAndTheCarCountBeforeTheStep) {
    control.m_stepsPerTick = 1;
    for (int tick = 0; tick < 30; ++tick) {
        carsBeforeStep.clear();
        control.OnTimer(1);
        const SimStats& s = control.m_sim.Stats();
        // With one step per tick each rate is a count divided by 1, so it is a whole number.
        EXPECT_EQ(s.batchGenerationRate, std::floor(s.batchGenerationRate));
        EXPECT_EQ(s.batchRefusalRate, std::floor(s.batchRefusalRate));
        const std::vector<std::string> lines = LogLines();
        ASSERT_EQ(lines.size(), static_cast<std::size_t>(tick + 1));
        EXPECT_EQ(SplitFields(lines.back())[2], std::to_string(carsBeforeStep.at(0)));
    }
}

TEST_F(RunTickTest, TicksOfOtherTimersAndTicksDuringABatchAreDropped) {
    control.OnTimer(2);
    // Acts as if a batch were still running: the tick is dropped, and the guard is left set rather
    // than cleared.
    control.m_tickRunning = true; // this run's batch is still going
    control.OnTimer(1);
    EXPECT_EQ(control.m_sim.Stats().time, 0);
    EXPECT_TRUE(control.m_tickRunning);
    EXPECT_EQ(host.Take(), std::vector<std::string>{});
    control.m_tickRunning = false;
    control.OnTimer(1);
    EXPECT_EQ(control.m_sim.Stats().time, 1);
}

TEST_F(RunTickTest, LoggingOffStillComputesTheBatchFigures) {
    // SetUp opened the log, so this call turns logging off and the file stays empty.
    control.OnLogEnable();
    control.m_stepsPerTick = 20;
    control.OnTimer(1);
    EXPECT_EQ(ReadText(folder.File("log.csv")), "");
    const SimStats& s = control.m_sim.Stats();
    EXPECT_EQ(s.generated, 20);
    // 20 births over 20 steps gives a rate of 1.0.
    EXPECT_EQ(s.batchGenerationRate, 1.0f);
}

TEST_F(RunTickTest, TwoViewsOfOneDocumentRunApart) {
    FakeSimHost otherHost;
    CMtRandom otherRandom{99};
    CSimController other(otherHost, otherRandom);
    other.SetDocument(&doc);
    other.OnSimRun();
    ASSERT_TRUE(other.m_running);
    // Each run has its own tick guard: the other view's ticks run during this view's batch.
    control.m_beforeStep = [&other](CSimulation&) { other.OnTimer(1); };
    control.m_stepsPerTick = 5;
    control.OnTimer(1);
    EXPECT_EQ(control.m_sim.Stats().time, 5);
    EXPECT_EQ(other.m_sim.Stats().time, 5);
    EXPECT_FALSE(other.m_tickRunning);
    control.m_beforeStep = nullptr;
    other.OnTimer(1);
    EXPECT_EQ(other.m_sim.Stats().time, 6);
    EXPECT_EQ(control.m_sim.Stats().time, 5);
    // Each has its own log state and its own stop.
    EXPECT_FALSE(other.IsLogOpen());
    // OnSimRun toggles the run, so this call stops only the other view's run.
    other.OnSimRun();
    EXPECT_FALSE(other.m_running);
    EXPECT_TRUE(control.m_running);
}

} // namespace

// The measures of each tick agree with its log line and with the steps it ran; a new run starts
// a new series, and per-unit counting asked for before the start begins with the run.
TEST_F(RunTickTest, EachTickAddsItsMeasuresAsTheLogCountsThem) {
    // MovedLastStep describes the step before, so the moves seen before step k+1 belong to step k;
    // the step at time 0 is skipped.
    std::vector<std::int64_t> moves;
    control.m_beforeStep = [&](CSimulation& sim) {
        carsBeforeStep.push_back(sim.CarCount());
        if (sim.Stats().time > 0)
            moves.push_back(sim.MovedLastStep());
    };
    // 1 + 5 + 3 = 9 steps; the extra tick below brings the time to 10.
    const int periods[] = {1, 5, 3};
    for (const int period : periods) {
        control.m_stepsPerTick = period;
        control.OnTimer(1);
    }
    control.m_stepsPerTick = 1;
    control.OnTimer(1); // the last step's moves, seen before this one
    const std::vector<TickMeasures>& ticks = control.Series().Ticks();
    ASSERT_EQ(ticks.size(), 4u);
    const std::vector<std::string> lines = LogLines();
    ASSERT_EQ(lines.size(), 4u);
    std::size_t step = 0;
    // The number of active units is the divisor for both density and flow.
    const int roads = control.m_sim.ActiveUnitCount();
    for (std::size_t t = 0; t < 3; ++t) {
        SCOPED_TRACE(t);
        const int n = periods[t];
        const std::vector<std::string> columns = SplitFields(lines[t]);
        EXPECT_EQ(std::to_string(ticks[t].time), columns[0]);
        std::int64_t cars = 0;
        std::int64_t moved = 0;
        for (int k = 0; k < n; ++k, ++step) {
            cars += carsBeforeStep[step];
            moved += moves[step];
        }
        EXPECT_DOUBLE_EQ(ticks[t].cars, static_cast<double>(cars) / n);
        EXPECT_EQ(std::to_string(static_cast<int>(ticks[t].cars)), columns[2]);
        // Births and arrivals are stored as per-step rates, so multiplying by the period gives
        // back the counts in columns 3 and 4.
        EXPECT_DOUBLE_EQ(ticks[t].births * n, std::stod(columns[3]));
        EXPECT_DOUBLE_EQ(ticks[t].arrivals * n, std::stod(columns[4]));
        EXPECT_DOUBLE_EQ(ticks[t].moved, static_cast<double>(moved) / n);
        EXPECT_DOUBLE_EQ(ticks[t].density, ticks[t].cars / roads);
        EXPECT_DOUBLE_EQ(ticks[t].flow, ticks[t].moved / roads);
    }
    EXPECT_GT(ticks[1].moved, 0);

    // Counting turned on mid-run starts at the current time, 10.
    control.SetUnitCounting(true);
    EXPECT_TRUE(control.m_sim.UnitCountersOn());
    EXPECT_EQ(control.m_sim.UnitCountersSince(), 10);
    control.OnSimRun(); // stop
    control.OnSimRun(); // a new run
    // A new run starts an empty series, keeps counting on and restarts it at time 0.
    EXPECT_EQ(control.Series().Size(), 0u);
    EXPECT_TRUE(control.m_sim.UnitCountersOn());
    EXPECT_EQ(control.m_sim.UnitCountersSince(), 0);
    control.OnTimer(1);
    EXPECT_EQ(control.Series().Size(), 1u);
    // One counter for each active unit.
    EXPECT_EQ(control.Traffic().unitCounters.size(), static_cast<std::size_t>(roads));
    control.SetUnitCounting(false);
    // Turning counting off empties the picture's counters.
    EXPECT_TRUE(control.Traffic().unitCounters.empty());
}
