// The time controls of a window's run: one tick at a time on the worker, back one tick, reset and
// run until give the states and the log of a run that went straight on; seeds chosen, fixed and
// kept; the command line of the run.
#include "model/CircuitFile.h"
#include "model/Doc.h"
#include "sim/RunFixtures.h"
#include "sim/SimController.h"
#include "sim/StateFile.h"
#include "support/CityBuilder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <map>
#include <thread>

namespace {

std::unique_ptr<CDoc> SmallCity() {
    CityOptions options;
    options.columns = 3;
    options.rows = 2;
    options.roadLength = 3;
    return MakeCityDoc(options);
}

// Ticks of varied lengths; an obstacle car asked for before some of them.
int Period(int tick) { return 1 + (tick * 7) % 5; }
bool ObstacleBefore(int tick) { return tick % 6 == 2; }

// A window's run control with its own generator and time controls; its worker's ticks are
// collected by the test's thread as a window's event loop collects them.
struct TimedRun {
    TimedRun(CDoc& doc, const std::string& log, std::optional<std::uint32_t> seed) {
        control.EnableTimeControl(random);
        control.SetFixedSeed(seed);
        control.SetDocument(&doc);
        EXPECT_TRUE(control.OpenLog(log));
        logPath = log;
    }
    ~TimedRun() { control.Shutdown(); }

    void Collect() {
        while (control.TickInFlight()) {
            host.WaitWake();
            control.CollectTick();
        }
    }
    // Tick `tick` of the plan, as a user does it: the period set, the obstacle car asked for
    // unless the run already has it (it was kept when the run went back to this tick's start).
    void Step(int tick, bool obstacleKept = false) {
        control.m_stepsPerTick = Period(tick);
        if (ObstacleBefore(tick) && !obstacleKept && control.m_running)
            control.OnSimAddObstacle();
        control.OnSimStep();
        Collect();
    }
    std::string State() const {
        const std::vector<std::uint8_t> bytes = WriteSimState(control.m_sim, random, {});
        return {bytes.begin(), bytes.end()};
    }
    std::string Log() const { return ReadText(logPath); }

    WorkerHost host;
    CMtRandom random{1};
    CSimController control{host, random};
    std::string logPath;
};

constexpr std::uint32_t Seed = 424242;
constexpr int Ticks = 16;

// The run that never goes back: its state at the start of every tick (after the tick's
// obstacle request) and its log after each tick.
struct Straight {
    std::vector<std::string> startStates;
    std::vector<std::string> logs; // logs[t]: after t ticks
    std::string finalState;
};

Straight RunStraight(CDoc& doc, const ScratchFolder& folder) {
    TimedRun run(doc, folder.File("straight.csv"), Seed);
    Straight s;
    s.logs.push_back("");
    for (int t = 0; t < Ticks; ++t) {
        if (t == 0) {
            s.startStates.push_back(""); // the run is built by the first step
        } else {
            if (ObstacleBefore(t))
                run.control.OnSimAddObstacle();
            s.startStates.push_back(run.State());
        }
        run.Step(t, true);
        s.logs.push_back(run.Log());
    }
    s.finalState = run.State();
    return s;
}

TEST(TimeControl, StepsBackAndResetsGiveTheStatesAndLogOfAStraightRun) {
    const std::unique_ptr<CDoc> doc = SmallCity();
    ScratchFolder folder;
    const Straight straight = RunStraight(*doc, folder);
    ASSERT_EQ(SplitLines(straight.logs.back()).size(), static_cast<std::size_t>(Ticks));

    struct Case {
        const char* name;
        std::map<int, int> backsAfter; // after tick t has run: so many steps back
        int resetAfter = -1;
    };
    const Case cases[] = {
        {"one back", {{5, 1}}},
        {"back over obstacle requests and period changes", {{9, 4}}},
        {"backs at several places", {{3, 2}, {7, 1}, {12, 5}}},
        {"back to the first tick", {{4, 4}}},
        {"reset", {}, 10},
        {"back, then reset", {{6, 3}}, 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TimedRun run(*doc, folder.File("timed.csv"), Seed);
        std::map<int, int> backs = c.backsAfter;
        int resetAfter = c.resetAfter;
        bool obstacleKept = false;
        for (int t = 0; t < Ticks;) {
            run.Step(t, obstacleKept);
            obstacleKept = false;
            ++t;
            ASSERT_EQ(run.Log(), straight.logs[t]) << "after tick " << t - 1;
            if (const auto it = backs.find(t); it != backs.end()) {
                const int count = it->second;
                backs.erase(it);
                for (int i = 0; i < count; ++i) {
                    ASSERT_TRUE(run.control.CanStepBack());
                    run.control.OnSimStepBack();
                    --t;
                    if (t > 0) {
                        ASSERT_EQ(run.State(), straight.startStates[t]) << "back to tick " << t;
                    }
                    ASSERT_EQ(run.Log(), straight.logs[t]) << "back to tick " << t;
                }
                // The obstacle car asked for at the start of the tick gone back to is kept.
                obstacleKept = ObstacleBefore(t);
            }
            if (t == resetAfter) {
                resetAfter = -1;
                ASSERT_TRUE(run.control.CanReset());
                run.control.OnSimReset();
                t = 0;
                EXPECT_TRUE(run.control.m_running);
                EXPECT_FALSE(run.control.CanStepBack());
                EXPECT_EQ(run.Log(), "");
                EXPECT_EQ(run.control.ShownSeed(), Seed);
            }
        }
        EXPECT_EQ(run.State(), straight.finalState);
        EXPECT_EQ(run.Log(), straight.logs.back());
    }
}

// Run until: the ticks of the current period, the last one shorter to land on the time, written
// to the log as if they had run one by one; stopped on the way, it goes on from where it stopped.
TEST(TimeControl, RunUntilWritesTheTicksItRan) {
    const std::unique_ptr<CDoc> doc = SmallCity();
    ScratchFolder folder;
    constexpr int PeriodK = 7;
    constexpr std::int64_t Target = 1000; // not a multiple of the period

    TimedRun stepped(*doc, folder.File("stepped.csv"), Seed);
    stepped.control.m_stepsPerTick = PeriodK;
    stepped.control.OnSimStep();
    stepped.Collect();
    while (stepped.control.CurrentTime() < Target) {
        stepped.control.m_stepsPerTick =
            static_cast<int>(std::min<std::int64_t>(PeriodK, Target - stepped.control.CurrentTime()));
        stepped.control.OnSimStep();
        stepped.Collect();
    }

    struct Case {
        const char* name;
        bool cancelFirst;
    };
    for (const Case c : {Case{"straight", false}, Case{"stopped, then again", true}}) {
        SCOPED_TRACE(c.name);
        TimedRun run(*doc, folder.File("until.csv"), Seed);
        run.control.m_stepsPerTick = PeriodK;
        ASSERT_TRUE(run.control.StartRunUntil(Target));
        EXPECT_TRUE(run.control.RunUntilActive());
        EXPECT_FALSE(run.control.CanStepBack());
        if (c.cancelFirst) {
            run.control.CancelRunUntil();
            run.Collect();
            EXPECT_FALSE(run.control.RunUntilActive());
            EXPECT_LE(run.control.CurrentTime(), Target);
            EXPECT_TRUE(run.control.m_running);
            EXPECT_FALSE(run.control.m_timerActive);
            ASSERT_TRUE(run.control.StartRunUntil(Target));
        }
        run.Collect();
        EXPECT_FALSE(run.control.RunUntilActive());
        EXPECT_EQ(run.control.CurrentTime(), Target);
        EXPECT_EQ(run.Log(), stepped.Log());
        EXPECT_EQ(run.State(), stepped.State());
        EXPECT_FALSE(run.control.StartRunUntil(Target)) << "nothing left to run";
        // Back one tick: the short last tick.
        run.control.OnSimStepBack();
        EXPECT_EQ(run.control.CurrentTime(), Target / PeriodK * PeriodK);
    }
}

// A run with seed S, period K and obstacle requests writes what the command line's run
// (trafilane-sim: generator std::mt19937(S), the obstacles added before the step at their time,
// ticks on the caller's thread) writes, and the command line says so.
TEST(TimeControl, AFixedSeedRunIsTheHeadlessRunOfItsCommandLine) {
    const std::unique_ptr<CDoc> doc = SmallCity();
    ScratchFolder folder;
    constexpr int PeriodK = 6;
    constexpr int TickCount = 30;

    TimedRun editor(*doc, folder.File("editor.csv"), Seed);
    editor.control.m_stepsPerTick = PeriodK;
    for (int t = 0; t < TickCount; ++t) {
        if (t == 4 || t == 11)
            editor.control.OnSimAddObstacle();
        if (t == 11)
            editor.control.OnSimAddObstacle();
        editor.control.OnSimStep();
        editor.Collect();
    }
    const RunCommandResult command = editor.control.RunCommandLine(
        {"/tmp/ville.tfl", false, CircuitDigest(doc->ToCircuitData())});
    ASSERT_TRUE(command.ok) << command.reason;
    EXPECT_EQ(command.command, "trafilane-sim run /tmp/ville.tfl --steps 180 --period 6 --seed "
                               "424242 --obstacles-at 24:1,66:2");

    FakeSimHost host;
    CMtRandom random(Seed);
    CSimController headless(host, random);
    headless.SetDocument(doc.get());
    ASSERT_TRUE(headless.OpenLog(folder.File("headless.csv")));
    const std::map<std::int64_t, int> obstacles{{24, 1}, {66, 2}};
    headless.m_beforeStep = [&obstacles](CSimulation& sim) {
        if (const auto it = obstacles.find(sim.Stats().time); it != obstacles.end())
            for (int i = 0; i < it->second; ++i)
                sim.AddPendingObstacle();
    };
    headless.OnSimRun();
    headless.m_stepsPerTick = PeriodK;
    for (int t = 0; t < TickCount; ++t)
        headless.OnTimer(1);
    headless.CloseLog();
    EXPECT_EQ(editor.Log(), ReadText(folder.File("headless.csv")));
}

// Paused in the middle of a tick: the command line leaves that tick out, and a step back goes to
// its start without a line in the log; going on gives the straight run's log.
TEST(TimeControl, ATickPausedInItsMiddleIsNotPartOfTheRunYet) {
    const std::unique_ptr<CDoc> doc = SmallCity();
    ScratchFolder folder;
    constexpr int PeriodK = 3000;
    const RunCircuitFile file{"ville.tfl", false, CircuitDigest(doc->ToCircuitData())};

    TimedRun straight(*doc, folder.File("straight.csv"), Seed);
    straight.control.m_stepsPerTick = PeriodK;
    for (int t = 0; t < 3; ++t) {
        straight.control.OnSimStep();
        straight.Collect();
    }

    TimedRun run(*doc, folder.File("paused.csv"), Seed);
    run.control.m_stepsPerTick = PeriodK;
    run.control.OnSimStep();
    run.Collect();
    std::atomic<int> steps{0};
    run.control.m_beforeStep = [&steps](CSimulation&) { ++steps; };
    run.control.OnSimPause(); // the timer goes; its tick runs on the worker
    run.control.StartTick();
    while (steps.load() < 20)
        std::this_thread::yield();
    run.control.OnSimPause();
    run.control.m_beforeStep = nullptr;
    ASSERT_FALSE(run.control.TickInFlight());
    ASSERT_GT(run.control.CurrentTime(), PeriodK);
    ASSERT_LT(run.control.CurrentTime(), 2 * PeriodK) << "the tick is in its middle";

    const RunCommandResult command = run.control.RunCommandLine(file);
    ASSERT_TRUE(command.ok) << command.reason;
    EXPECT_NE(command.command.find("--steps 3000 "), std::string::npos) << command.command;
    EXPECT_EQ(SplitLines(run.Log()).size(), 1u);

    run.control.OnSimStepBack();
    EXPECT_EQ(run.control.CurrentTime(), PeriodK);
    EXPECT_EQ(SplitLines(run.Log()).size(), 1u);
    run.control.OnSimStep();
    run.Collect();
    run.control.OnSimStep();
    run.Collect();
    EXPECT_EQ(run.Log(), straight.Log());
    EXPECT_EQ(run.State(), straight.State());
}

// The snapshot of a tick's start is taken by the worker before its first step, while the
// window's thread goes on asking for obstacle cars and reading the history. A statistics flag
// changed before the tick drops the older snapshots: that one is the only way back.
TEST(TimeControl, TheSnapshotOfATickIsItsStartWhileTheWorkerRunsOn) {
    const std::unique_ptr<CDoc> doc = SmallCity();
    ScratchFolder folder;
    constexpr int PeriodK = 3000;
    const RunCircuitFile file{"ville.tfl", false, CircuitDigest(doc->ToCircuitData())};
    TimedRun run(*doc, folder.File("run.csv"), Seed);
    run.control.m_stepsPerTick = PeriodK;
    run.control.OnSimStep();
    run.Collect();

    const auto end = std::find_if(doc->m_nodes.begin(), doc->m_nodes.end(),
                                  [](const auto& node) { return node->m_type == RoadEnd; });
    ASSERT_NE(end, doc->m_nodes.end());
    doc->SelectNode(end->get(), false);
    NodeProps values;
    for (int f = 0; f < NodeProps::FieldCount; ++f)
        values.Field(f) = CDoc::KeepValue;
    values.statistics = 0;
    doc->SetSelectionProps(values);
    run.control.OnDocumentChanged();
    EXPECT_FALSE(run.control.CanStepBack());

    const std::string start = run.State();
    std::atomic<int> steps{0};
    run.control.m_beforeStep = [&steps](CSimulation&) { ++steps; };
    run.control.OnSimStep();
    while (steps.load() < 20)
        std::this_thread::yield();
    EXPECT_TRUE(run.control.TickInFlight());
    EXPECT_TRUE(run.control.CanStepBack());
    EXPECT_FALSE(run.control.RunCommandLine(file).ok) << "no command line after a flag change";
    run.control.OnSimAddObstacle(); // taken by the worker at its next step
    run.Collect();
    run.control.m_beforeStep = nullptr;
    ASSERT_EQ(run.control.CurrentTime(), 2 * PeriodK);

    run.control.OnSimStepBack();
    EXPECT_EQ(run.control.CurrentTime(), PeriodK);
    EXPECT_EQ(run.State(), start);
    EXPECT_TRUE(run.control.ObstacleRequestTimes().empty());
    EXPECT_FALSE(run.control.CanStepBack());
}

// A log opened during the run holds none of the lines before: going back before it was opened
// leaves it alone, and the status bar says so.
TEST(TimeControl, ALogOpenedLaterIsLeftAloneWhenTheRunGoesBackBeforeIt) {
    const std::unique_ptr<CDoc> doc = SmallCity();
    ScratchFolder folder;
    TimedRun run(*doc, folder.File("first.csv"), Seed);
    run.control.CloseLog();
    run.control.m_stepsPerTick = 10;
    for (int t = 0; t < 4; ++t) {
        run.control.OnSimStep();
        run.Collect();
    }
    const std::string later = folder.File("later.csv");
    ASSERT_TRUE(run.control.OpenLog(later));
    for (int t = 0; t < 3; ++t) {
        run.control.OnSimStep();
        run.Collect();
    }
    ASSERT_EQ(SplitLines(ReadText(later)).size(), 3u);
    run.control.OnSimStepBack(); // to time 60: the log's last line goes
    EXPECT_EQ(SplitLines(ReadText(later)).size(), 2u);
    EXPECT_TRUE(run.host.statuses.empty());
    run.control.OnSimStepBack();
    run.control.OnSimStepBack(); // to time 40, when the log was opened: emptied
    EXPECT_EQ(ReadText(later), "");
    run.control.OnSimStepBack(); // to time 30, before it was opened
    EXPECT_EQ(run.control.CurrentTime(), 30);
    ASSERT_EQ(run.host.statuses.size(), 1u);
    EXPECT_NE(run.host.statuses[0].find("laissé tel quel"), std::string::npos);
}

TEST(TimeControl, SeedsAreNewAtEveryStartUnlessFixedOrReset) {
    const std::unique_ptr<CDoc> doc = SmallCity();
    ScratchFolder folder;
    TimedRun run(*doc, folder.File("seeds.csv"), std::nullopt);
    const auto startAndStep = [&run] {
        run.control.OnSimStep();
        run.Collect();
        return *run.control.ShownSeed();
    };
    const auto stop = [&run] {
        run.control.OnSimRun();
        EXPECT_FALSE(run.control.m_running);
    };
    EXPECT_FALSE(run.control.ShownSeed().has_value());
    EXPECT_FALSE(run.control.CanReset());
    const std::uint32_t first = startAndStep();
    const std::string firstLog = run.Log();
    stop();
    const std::uint32_t second = startAndStep();
    EXPECT_NE(second, first);
    stop();
    // Reset while stopped: the next start replays the last run.
    run.control.OnSimReset();
    EXPECT_EQ(startAndStep(), second);
    stop();
    EXPECT_NE(startAndStep(), second) << "only the next start keeps it";
    stop();
    run.control.SetFixedSeed(first);
    EXPECT_EQ(run.control.ShownSeed(), first) << "stopped, the fixed seed is the one shown";
    EXPECT_EQ(startAndStep(), first);
    EXPECT_EQ(run.Log(), firstLog);
    stop();
    EXPECT_EQ(startAndStep(), first);
}

} // namespace
