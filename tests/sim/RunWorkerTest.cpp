// Ticks on the worker thread: the same results and log as ticks on the caller's thread, pause
// and stop between two steps, and commands and edits arriving while the worker steps (this file
// also runs under ThreadSanitizer).
#include "model/Doc.h"
#include "sim/RunFixtures.h"
#include "sim/SimController.h"
#include "support/CityBuilder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace {

using Calls = std::vector<std::string>;

// Forwards what the document tells its views, as a view does.
class ViewOfRun : public IDocObserver {
public:
    explicit ViewOfRun(CSimController& control) : m_control(control) {}
    void OnUpdate(int hint) override {
        if (hint == HintRedraw)
            m_control.OnDocumentChanged();
    }
    void OnNodesDeleting(const std::vector<const CNode*>& nodes) override { m_control.OnNodesDeleting(nodes); }

private:
    CSimController& m_control;
};

std::unique_ptr<CDoc> SmallCity() {
    CityOptions options;
    options.columns = 3;
    options.rows = 2;
    options.roadLength = 3;
    return MakeCityDoc(options);
}

const CNode* FirstRoadEnd(const CDoc& doc) {
    for (const auto& node : doc.m_nodes)
        if (node->m_type == RoadEnd)
            return node.get();
    return nullptr;
}

// The statistics flag of one road end, set as the Properties window sets it: through the
// document, on the selection.
void SetStatistics(CDoc& doc, const CNode* node, int flag) {
    doc.SetAllSelected(Unselected);
    doc.SelectNode(node, false);
    NodeProps values;
    for (int f = 0; f < NodeProps::FieldCount; ++f)
        values.Field(f) = CDoc::KeepValue;
    values.statistics = flag;
    doc.SetSelectionProps(values);
    doc.SetAllSelected(Unselected);
}

// One run: a controller with its own host, random source and log, over a shared document.
struct TestRun {
    TestRun(CDoc& doc, const std::string& log, bool onWorker) : worker(onWorker) {
        control.SetDocument(&doc);
        EXPECT_TRUE(control.OpenLog(log));
        control.OnSimRun();
        EXPECT_TRUE(control.m_running);
    }
    // One tick on the caller's thread, or on the worker collected here.
    void Tick() {
        if (!worker) {
            control.OnTimer(1);
            return;
        }
        control.StartTick();
        Collect();
    }
    // As a window's event loop does: every wake, until no tick is in flight (a wake may be that
    // of a tick halted earlier).
    void Collect() {
        do {
            host.WaitWake();
            control.CollectTick();
        } while (control.TickInFlight());
    }

    bool worker;
    WorkerHost host;
    CMtRandom random{2024};
    CSimController control{host, random};
};

struct Plan {
    const char* name;
    int period;
    bool overlap;  // each tick asked for while the last one runs
    bool commands; // obstacles, a statistics flag, a period and the log toggled between ticks
};

class RunWorkerResults : public testing::TestWithParam<Plan> {};

TEST_P(RunWorkerResults, AreThoseOfTicksOnTheCallersThread) {
    const Plan plan = GetParam();
    const std::unique_ptr<CDoc> doc = SmallCity();
    ASSERT_TRUE(doc);
    ScratchFolder folder;
    TestRun plain(*doc, folder.File("plain.csv"), false);
    TestRun worker(*doc, folder.File("worker.csv"), true);
    const CNode* end = FirstRoadEnd(*doc);
    ASSERT_NE(end, nullptr);
    constexpr int Ticks = 12;

    for (TestRun* run : {&plain, &worker})
        run->control.m_stepsPerTick = plan.period;
    if (plan.overlap) {
        for (TestRun* run : {&plain, &worker})
            ASSERT_FALSE(run->control.TickInFlight());
        worker.control.StartTick();
        for (int t = 0; t < Ticks; ++t) {
            plain.control.OnTimer(1);
            if (t + 1 < Ticks)
                worker.control.StartTick(); // asked for while tick t runs
            worker.host.WaitWake();
            worker.control.CollectTick();
        }
    } else {
        for (int t = 0; t < Ticks; ++t) {
            if (plan.commands) {
                if (t == 2 || t == 3)
                    for (TestRun* run : {&plain, &worker})
                        run->control.OnSimAddObstacle();
                if (t == 4)
                    SetStatistics(*doc, end, 0);
                if (t == 8)
                    SetStatistics(*doc, end, 1);
                for (TestRun* run : {&plain, &worker}) {
                    run->control.OnDocumentChanged();
                    if (t == 5)
                        run->control.m_stepsPerTick = plan.period + 3;
                    if (t == 6 || t == 9)
                        run->control.OnLogEnable();
                }
            }
            plain.Tick();
            worker.Tick();
        }
    }

    EXPECT_FALSE(worker.control.TickInFlight());
    const std::string plainLog = ReadText(folder.File("plain.csv"));
    EXPECT_EQ(ReadText(folder.File("worker.csv")), plainLog);
    EXPECT_GE(SplitLines(plainLog).size(), plan.commands ? Ticks - 3u : Ticks * 1u);
    const SimStats& a = plain.control.m_sim.Stats();
    const SimStats& b = worker.control.m_sim.Stats();
    EXPECT_EQ(a.time, b.time);
    EXPECT_EQ(a.generated, b.generated);
    EXPECT_EQ(a.arrived, b.arrived);
    EXPECT_EQ(a.tripTimeTotal, b.tripTimeTotal);
    EXPECT_EQ(a.obstaclesAdded, b.obstaclesAdded);
    EXPECT_EQ(worker.control.StatisticsText(), plain.control.StatisticsText());
    EXPECT_EQ(worker.control.ObstacleRequestTimes(), plain.control.ObstacleRequestTimes());
    if (plan.commands) {
        EXPECT_EQ(worker.control.ObstacleRequestTimes(),
                  (std::vector<std::int64_t>{2 * plan.period, 3 * plan.period}));
    }
    // The picture's copy is the simulation as the last tick left it.
    const TrafficSnapshot& shown = worker.control.Traffic();
    ASSERT_EQ(shown.cars.size(), static_cast<std::size_t>(worker.control.m_sim.CarCount()));
    for (std::size_t i = 0; i < shown.cars.size(); ++i) {
        const SimCar& car = worker.control.m_sim.Cars()[i];
        EXPECT_EQ(shown.cars[i].x, car.x);
        EXPECT_EQ(shown.cars[i].y, car.y);
    }
}

INSTANTIATE_TEST_SUITE_P(Plans, RunWorkerResults,
                         testing::Values(Plan{"OneStepATick", 1, false, false},
                                         Plan{"Overlapped", 7, true, false},
                                         Plan{"OverlappedOneStep", 1, true, false},
                                         Plan{"CommandsBetweenTicks", 5, false, true}),
                         [](const testing::TestParamInfo<Plan>& p) { return std::string(p.param.name); });

// A worker run held after `steps` steps of its tick, until the test lets it go.
class HeldRun : public testing::Test {
protected:
    void SetUp() override {
        doc = SmallCity();
        ASSERT_TRUE(doc);
        run = std::make_unique<TestRun>(*doc, folder.File("log.csv"), true);
        run->control.m_stepsPerTick = Period;
        run->control.m_beforeStep = [this](CSimulation&) { ++stepsSeen; };
        run->control.StartTick();
        while (stepsSeen.load() < 20)
            std::this_thread::yield();
        run->host.Take();
    }

    static constexpr int Period = 3000;
    ScratchFolder folder;
    std::unique_ptr<CDoc> doc;
    std::unique_ptr<TestRun> run;
    std::atomic<int> stepsSeen{0};
};

TEST_F(HeldRun, PauseInTheMiddleOfATickResumesTheRestOfIt) {
    CSimController& control = run->control;
    control.OnSimPause();
    EXPECT_FALSE(control.TickInFlight());
    EXPECT_FALSE(control.m_timerActive);
    const std::int64_t pausedAt = control.m_sim.Stats().time;
    EXPECT_GE(pausedAt, 20);
    EXPECT_LT(pausedAt, Period) << "the pause waits for a step, not for the tick";
    EXPECT_EQ(control.Traffic().stats.time, pausedAt);
    EXPECT_EQ(ReadText(folder.File("log.csv")), "");
    EXPECT_EQ(run->host.Take(), (Calls{"KillTimer", "RedrawNow", "RefreshStatusPanes"}));

    // Paused, a tick steps nothing, whichever way it comes.
    control.m_stepsPerTick = 5;
    control.StartTick();
    control.OnTimer(1);
    control.CollectTick();
    EXPECT_EQ(control.m_sim.Stats().time, pausedAt);

    control.OnSimPause();
    control.StartTick();
    run->Collect();
    EXPECT_EQ(control.m_sim.Stats().time, Period) << "the rest of the tick, with its own period";

    // The same tick without a pause.
    const std::unique_ptr<CDoc> other = SmallCity();
    TestRun plain(*other, folder.File("plain.csv"), false);
    plain.control.m_stepsPerTick = Period;
    plain.Tick();
    EXPECT_EQ(ReadText(folder.File("log.csv")), ReadText(folder.File("plain.csv")));
    EXPECT_EQ(control.StatisticsText(), plain.control.StatisticsText());
}

TEST_F(HeldRun, StopInTheMiddleOfATickEndsTheRunAfterTheStep) {
    CSimController& control = run->control;
    control.OnSimRun();
    EXPECT_FALSE(control.m_running);
    EXPECT_FALSE(control.TickInFlight());
    EXPECT_LT(control.m_sim.Stats().time, Period);
    EXPECT_EQ(ReadText(folder.File("log.csv")), "");
    // The wake of the stopped tick finds nothing to collect.
    run->host.WaitWake();
    control.CollectTick();
    EXPECT_EQ(run->host.Take(), (Calls{"KillTimer", "RedrawNow", "RefreshStatusPanes"}));

    control.OnSimRun();
    EXPECT_TRUE(control.m_running);
    EXPECT_EQ(control.m_sim.Stats().time, 0);
    control.m_stepsPerTick = 2;
    control.StartTick();
    run->Collect();
    EXPECT_EQ(control.m_sim.Stats().time, 2);
    EXPECT_EQ(SplitLines(ReadText(folder.File("log.csv"))).size(), 1u);
}

// Commands, edits of the document and reads of the picture's copy while the worker steps: no
// data race (ThreadSanitizer), and every request counted once.
TEST(RunWorker, TicksWhileCommandsAndEditsArrive) {
    const std::unique_ptr<CDoc> doc = SmallCity();
    ASSERT_TRUE(doc);
    ScratchFolder folder;
    TestRun run(*doc, folder.File("log.csv"), true);
    CSimController& control = run.control;
    ViewOfRun view(control);
    doc->AddView(&view);
    std::vector<const CNode*> ends;
    for (const auto& node : doc->m_nodes)
        if (node->m_type == RoadEnd)
            ends.push_back(node.get());
    ASSERT_GE(ends.size(), 4u);

    int obstacles = 0;
    std::size_t shown = 0;
    control.StartTick();
    for (int t = 0; t < 60; ++t) {
        control.m_stepsPerTick = 1 + t % 9;
        control.StartTick();
        if (t % 3 == 0) {
            control.OnSimAddObstacle();
            ++obstacles;
        }
        const CNode* end = ends[static_cast<std::size_t>(t) % ends.size()];
        SetStatistics(*doc, end, 1 - end->m_props.statistics);
        doc->UpdateAllViews(HintRedraw);
        if (t == 30) {
            // A road end deleted through another window.
            doc->SetAllSelected(Unselected);
            doc->SelectNode(ends.back(), false);
            doc->DeleteSelection();
            ends.pop_back();
        }
        if (t % 10 == 5)
            control.OnLogEnable();
        if (t % 7 == 2)
            control.SetUnitCounting(t % 14 == 2); // on, then off seven ticks later
        shown += control.Traffic().cars.size() + control.StatisticsText().size() +
                 control.Traffic().unitCounters.size() + control.Series().Size() +
                 control.StatisticsText("%d %d %1.2f %1.2f %1.2f %1.2f %1.1f %1.1f").size();
        if (t % 20 == 10) {
            control.OnSimPause(); // often in the middle of a tick
            control.OnSimAddObstacle();
            ++obstacles;
            control.OnSimPause();
            control.StartTick();
        }
        run.host.WaitWake();
        control.CollectTick();
    }
    if (control.TickInFlight())
        run.Collect();
    doc->RemoveView(&view);

    EXPECT_GT(shown, 0u);
    const std::vector<std::int64_t> times = control.ObstacleRequestTimes();
    ASSERT_EQ(times.size(), static_cast<std::size_t>(obstacles));
    EXPECT_TRUE(std::is_sorted(times.begin(), times.end()));
    const SimStats& s = control.m_sim.Stats();
    EXPECT_LE(times.back(), s.time);
    EXPECT_EQ(s.obstaclesAdded + control.m_sim.PendingObstacles(), obstacles);
    for (const std::string& line : SplitLines(ReadText(folder.File("log.csv"))))
        EXPECT_EQ(SplitFields(line).size(), 9u) << line;
    // One entry per tick that ran to its end, in time order.
    const std::vector<TickMeasures>& ticks = control.Series().Ticks();
    ASSERT_FALSE(ticks.empty());
    for (std::size_t i = 1; i < ticks.size(); ++i)
        EXPECT_LT(ticks[i - 1].time, ticks[i].time);
    EXPECT_LT(ticks.back().time, s.time);
    // Last asked for at t = 58: on.
    EXPECT_TRUE(control.m_sim.UnitCountersOn());
    for (const UnitCounter& c : control.m_sim.UnitCounters())
        EXPECT_LE(c.stoppedSteps, c.occupiedSteps);
}

} // namespace
