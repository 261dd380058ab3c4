#include "model/Doc.h"
#include "sim/RunCommand.h"
#include "sim/RunFixtures.h"
#include "sim/SimController.h"
#include "support/ModelFixtures.h"

#include <algorithm>
#include <gtest/gtest.h>

namespace {

using Calls = std::vector<std::string>;

// The calls sorted, for where their order is not part of the behaviour.
Calls Unordered(Calls calls) {
    std::sort(calls.begin(), calls.end());
    return calls;
}

// Whether `first` was asked of the window before `then`, both asked once.
bool AskedBefore(const Calls& calls, const std::string& first, const std::string& then) {
    const auto a = std::find(calls.begin(), calls.end(), first);
    const auto b = std::find(calls.begin(), calls.end(), then);
    return a != calls.end() && b != calls.end() && a < b;
}

const char* const StartedText =
    "Temps 0   Voitures 0   Débit 0.00, 0.00   Refusé 0.00, 0.00   Trajet 0.0, 0.0";

// Two road ends facing each other: a network without errors where cars are born and leave.
void BuildConnected(CDoc& doc) {
    CNode a = MakeNode(RoadEnd, 2, 2, Right);
    CNode b = MakeNode(RoadEnd, 3, 2, Left);
    a.m_props.newCarProbability = b.m_props.newCarProbability = 60;
    doc.AddNode(a);
    doc.AddNode(b);
}

class RunControlTest : public testing::Test {
protected:
    void SetUp() override {
        BuildConnected(doc);
        control.SetDocument(&doc);
    }

    // A road end open towards an empty cell: one connection error.
    void AddError() {
        m_error = doc.AddNode(MakeNode(RoadEnd, 10, 10, Up));
        ASSERT_NE(m_error, nullptr);
    }
    void RemoveError() {
        doc.SetAllSelected(Unselected);
        doc.SelectNode(m_error, false);
        doc.DeleteSelection();
        ASSERT_TRUE(doc.m_errors.empty());
    }

    void Start() {
        control.OnSimRun();
        ASSERT_TRUE(control.m_running);
        host.Take();
    }

    FakeSimHost host;
    CMtRandom random{7};
    CDoc doc; // outlives the controller, as the view's document does
    CSimController control{host, random};
    const CNode* m_error = nullptr;
};

TEST_F(RunControlTest, StartIsRefusedWhileTheNetworkHasErrors) {
    AddError();
    control.OnSimRun();
    EXPECT_EQ(host.Take(), Calls{"ShowMessage 500"});
    EXPECT_FALSE(control.m_running);
    EXPECT_FALSE(control.m_timerActive);
    EXPECT_FALSE(control.m_sim.IsBuilt());
    EXPECT_EQ(control.StatisticsText(), "");
}

TEST_F(RunControlTest, StartBuildsDrawsAndStartsTheTimer) {
    control.OnSimRun();
    const Calls calls = host.Take();
    EXPECT_EQ(Unordered(calls), (Calls{"RedrawNow", "RefreshStatusPanes", "RenderSimBackground",
                                       "SetTimer 20"}));
    // The first picture of the run shows the new background.
    EXPECT_TRUE(AskedBefore(calls, "RenderSimBackground", "RedrawNow"));
    EXPECT_TRUE(control.m_running);
    EXPECT_TRUE(control.m_timerActive);
    EXPECT_TRUE(control.m_sim.IsBuilt());
    EXPECT_EQ(control.StatisticsText(), StartedText);
}

TEST_F(RunControlTest, RunWhileRunningStopsAtOnceEvenWithNewErrors) {
    Start();
    control.OnTimer(1);
    AddError(); // through another window of the document
    host.Take();
    control.OnSimRun();
    EXPECT_EQ(Unordered(host.Take()), (Calls{"KillTimer", "RedrawNow", "RefreshStatusPanes"}));
    EXPECT_FALSE(control.m_running);
    EXPECT_FALSE(control.m_timerActive);
    EXPECT_EQ(control.StatisticsText(), "");
    // Stopping keeps what the run reached.
    EXPECT_EQ(control.m_sim.Stats().time, 1);
}

TEST_F(RunControlTest, RunWhilePausedChecksTheNetworkFirst) {
    Start();
    control.OnSimPause();
    EXPECT_EQ(host.Take(), Calls{"KillTimer"});
    AddError();
    control.OnSimRun();
    EXPECT_EQ(host.Take(), Calls{"ShowMessage 500"});
    EXPECT_TRUE(control.m_running);
    EXPECT_FALSE(control.m_timerActive);

    RemoveError();
    control.OnSimRun();
    EXPECT_EQ(Unordered(host.Take()), (Calls{"RedrawNow", "RefreshStatusPanes"}));
    EXPECT_FALSE(control.m_running);
}

// Only the running timer steps: a tick that reaches a paused run (queued before the pause, or
// sent by hand) leaves it as it is.
TEST_F(RunControlTest, APausedRunDoesNotStepOnATimerTick) {
    Start();
    control.m_stepsPerTick = 3;
    control.OnTimer(1);
    ASSERT_EQ(control.m_sim.Stats().time, 3);
    control.OnSimPause();
    host.Take();
    const std::int64_t generated = control.m_sim.Stats().generated;
    for (int i = 0; i < 4; ++i)
        control.OnTimer(1);
    EXPECT_EQ(control.m_sim.Stats().time, 3);
    EXPECT_EQ(control.m_sim.Stats().generated, generated);
    EXPECT_EQ(host.Take(), Calls{});
    EXPECT_TRUE(control.m_running);

    control.OnSimPause();
    control.OnTimer(1);
    EXPECT_EQ(control.m_sim.Stats().time, 6);
}

TEST_F(RunControlTest, RestartBuildsEverythingAnew) {
    control.m_stepsPerTick = 5;
    Start();
    for (int i = 0; i < 3; ++i)
        control.OnTimer(1);
    ASSERT_EQ(control.m_sim.Stats().time, 15);
    ASSERT_GT(control.m_sim.Stats().generated, 0);
    control.OnSimRun();
    control.OnSimAddObstacle(); // refused while stopped
    control.OnSimRun();
    EXPECT_TRUE(control.m_running);
    EXPECT_EQ(control.m_sim.Stats().time, 0);
    EXPECT_EQ(control.m_sim.Stats().generated, 0);
    EXPECT_EQ(control.m_sim.CarCount(), 0);
    EXPECT_EQ(control.m_sim.PendingObstacles(), 0);
    EXPECT_EQ(control.StatisticsText(), StartedText);
}

// The pane reads the picture taken at the end of the last tick, in whatever words: never the
// simulation itself, which a worker may be stepping.
TEST_F(RunControlTest, StatisticsInOtherWordsReadTheLastPicture) {
    Start();
    const std::string_view words =
        "Time %d   Cars %d   Rate %1.2f, %1.2f   Refused %1.2f, %1.2f   Trip %1.1f, %1.1f";
    control.m_sim.Step();
    ASSERT_EQ(control.m_sim.Stats().time, 1);
    EXPECT_EQ(control.StatisticsText(words), "Time 0   Cars 0   Rate 0.00, 0.00   Refused 0.00, "
                                             "0.00   Trip 0.0, 0.0");
    control.RefreshTraffic();
    EXPECT_EQ(control.StatisticsText(words).substr(0, 14), "Time 1   Cars ");
}

// The run control's own words follow its language: why no command repeats a run that is not
// going on.
TEST_F(RunControlTest, CommandRefusalInEnglish) {
    control.m_language = Language::English;
    const RunCommandResult none = control.RunCommandLine(RunCircuitFile{"c.tfl", false, 0});
    EXPECT_FALSE(none.ok);
    EXPECT_EQ(none.reason, "No run is going on.");
}

TEST_F(RunControlTest, TimerIntervalAppliesAtOnceOnlyWhileTheTimerRuns) {
    control.SetTimerInterval(35);
    EXPECT_EQ(host.Take(), Calls{});
    control.OnSimRun();
    EXPECT_EQ(Unordered(host.Take()), (Calls{"RedrawNow", "RefreshStatusPanes",
                                             "RenderSimBackground", "SetTimer 35"}));
    // Stopped, then started again: the other way round no timer would run.
    control.SetTimerInterval(50);
    EXPECT_EQ(host.Take(), (Calls{"KillTimer", "SetTimer 50"}));
    control.OnSimPause();
    control.SetTimerInterval(70);
    EXPECT_EQ(host.Take(), Calls{"KillTimer"});
    control.OnSimPause();
    EXPECT_EQ(host.Take(), Calls{"SetTimer 70"});
    EXPECT_EQ(control.m_timerInterval, 70);
}

TEST_F(RunControlTest, DisabledOperationsDoNothing) {
    control.OnSimAddObstacle();
    control.OnLogEnable();
    EXPECT_EQ(host.Take(), Calls{});
    EXPECT_FALSE(control.m_logEnabled);
    EXPECT_EQ(control.m_sim.PendingObstacles(), 0);

    Start();
    control.OnSimAddObstacle();
    control.OnSimAddObstacle();
    EXPECT_EQ(control.m_sim.PendingObstacles(), 2);
}

TEST_F(RunControlTest, ForceStopLeavesSimulationModeWithoutACheck) {
    Start();
    control.OnTimer(1);
    AddError();
    host.Take();
    control.ForceStop();
    EXPECT_EQ(host.Take(), Calls{"KillTimer"});
    EXPECT_FALSE(control.m_running);
    EXPECT_FALSE(control.m_timerActive);
    // A tick already on its way finds nothing to step.
    control.OnTimer(1);
    EXPECT_EQ(host.Take(), Calls{});
    EXPECT_EQ(control.m_sim.Stats().time, 1);

    // Paused: there is no timer to stop.
    RemoveError();
    Start();
    control.OnSimPause();
    host.Take();
    control.ForceStop();
    EXPECT_EQ(host.Take(), Calls{});
    EXPECT_FALSE(control.m_running);
}

TEST_F(RunControlTest, AnotherDocumentStopsTheRun) {
    Start();
    CDoc other;
    control.SetDocument(&other);
    EXPECT_FALSE(control.m_running);
    EXPECT_EQ(host.Take(), Calls{"KillTimer"});
    control.SetDocument(&doc);
}

} // namespace
