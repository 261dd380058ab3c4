#include "model/Doc.h"
#include "sim/RunFixtures.h"
#include "sim/SimController.h"
#include "sim/StatsFormat.h"
#include "support/ModelFixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

namespace {

// A straight road between two busy road ends: cars come and go in every batch.
void BuildRoad(CDoc& doc) {
    CNode a = MakeNode(RoadEnd, 1, 2, Right);
    CNode b = MakeNode(RoadEnd, 8, 2, Left);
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
            guardDuringBatch = guardDuringBatch && control.m_tickRunning;
        };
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
    control.OnTimer(1);
    control.m_stepsPerTick = 7;
    const SimStats before = control.m_sim.Stats();
    carsBeforeStep.clear();
    control.OnTimer(1);
    const SimStats& after = control.m_sim.Stats();

    EXPECT_EQ(after.time, 8);
    ASSERT_EQ(carsBeforeStep.size(), 7u);
    EXPECT_TRUE(guardDuringBatch);
    EXPECT_FALSE(control.m_tickRunning);
    EXPECT_EQ(host.Take(), (std::vector<std::string>{"RedrawNow", "RefreshStatusPanes",
                                                      "RedrawNow", "RefreshStatusPanes"}));

    const std::int64_t generated = after.generated - before.generated;
    const std::int64_t arrived = after.arrived - before.arrived;
    ASSERT_GT(generated, 0) << "the batch should see births";
    ASSERT_GT(arrived, 0) << "the batch should see arrivals";
    EXPECT_EQ(after.batchGenerationRate, static_cast<float>(generated) / 7.0f);
    EXPECT_EQ(after.batchRefusalRate, static_cast<float>(after.refused - before.refused) / 7.0f);
    EXPECT_EQ(after.batchMeanTrip,
              static_cast<float>(after.tripTimeTotal - before.tripTimeTotal) /
                  static_cast<float>(arrived));

    const std::vector<std::string> lines = LogLines();
    ASSERT_EQ(lines.size(), 2u);
    const std::vector<std::string> columns = SplitFields(lines[1]);
    ASSERT_EQ(columns.size(), 9u);
    int carSum = 0;
    for (const int n : carsBeforeStep)
        carSum += n;
    EXPECT_EQ(columns[0], "1");                                // time at the start of the batch
    EXPECT_EQ(columns[1], std::to_string(after.generated));    // a running total
    EXPECT_EQ(columns[2], std::to_string(carSum / 7));         // cars at the start of the steps
    EXPECT_EQ(columns[3], std::to_string(generated));
    EXPECT_EQ(columns[4], std::to_string(arrived));
    EXPECT_EQ(columns[5], "0");
    EXPECT_EQ(columns[6], "0");
    EXPECT_EQ(columns[8].find('.'), std::string::npos);
}

TEST_F(RunTickTest, OneStepPerTickGivesWholeRatesAndTheCarCountBeforeTheStep) {
    control.m_stepsPerTick = 1;
    for (int tick = 0; tick < 30; ++tick) {
        carsBeforeStep.clear();
        control.OnTimer(1);
        const SimStats& s = control.m_sim.Stats();
        EXPECT_EQ(s.batchGenerationRate, std::floor(s.batchGenerationRate));
        EXPECT_EQ(s.batchRefusalRate, std::floor(s.batchRefusalRate));
        const std::vector<std::string> lines = LogLines();
        ASSERT_EQ(lines.size(), static_cast<std::size_t>(tick + 1));
        EXPECT_EQ(SplitFields(lines.back())[2], std::to_string(carsBeforeStep.at(0)));
    }
}

TEST_F(RunTickTest, TicksOfOtherTimersAndTicksDuringABatchAreDropped) {
    control.OnTimer(2);
    control.m_tickRunning = true; // a batch is already running
    control.OnTimer(1);
    EXPECT_EQ(control.m_sim.Stats().time, 0);
    EXPECT_TRUE(control.m_tickRunning);
    EXPECT_EQ(host.Take(), std::vector<std::string>{});
    control.m_tickRunning = false;
    control.OnTimer(1);
    EXPECT_EQ(control.m_sim.Stats().time, 1);
}

TEST_F(RunTickTest, LoggingOffStillComputesTheBatchFigures) {
    control.OnLogEnable();
    control.m_stepsPerTick = 20;
    control.OnTimer(1);
    EXPECT_EQ(ReadText(folder.File("log.csv")), "");
    const SimStats& s = control.m_sim.Stats();
    EXPECT_GT(s.batchGenerationRate, 0.0f);
    EXPECT_EQ(s.batchGenerationRate, static_cast<float>(s.generated) / 20.0f);
}

TEST_F(RunTickTest, TwoViewsOfOneDocumentRunApart) {
    FakeSimHost otherHost;
    CMtRandom otherRandom{99};
    CSimController other(otherHost, otherRandom);
    other.SetDocument(&doc);
    other.OnSimRun();
    ASSERT_TRUE(other.m_running);
    // A tick of the other view arriving while this view's batch runs is dropped.
    control.m_beforeStep = [&other](CSimulation&) { other.OnTimer(1); };
    control.m_stepsPerTick = 5;
    control.OnTimer(1);
    EXPECT_EQ(control.m_sim.Stats().time, 5);
    EXPECT_EQ(other.m_sim.Stats().time, 0);
    control.m_beforeStep = nullptr;
    other.OnTimer(1);
    EXPECT_EQ(other.m_sim.Stats().time, 1);
    EXPECT_EQ(control.m_sim.Stats().time, 5);
    // Each has its own log state and its own stop.
    EXPECT_FALSE(other.IsLogOpen());
    other.OnSimRun();
    EXPECT_FALSE(other.m_running);
    EXPECT_TRUE(control.m_running);
}

} // namespace
