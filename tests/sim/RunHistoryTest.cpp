// The run history behind the editor's time controls, the command line that reproduces a run and
// the seeds users type.
#include "sim/RunHistory.h"

#include "model/Doc.h"
#include "sim/LogCut.h"
#include "sim/RunCommand.h"
#include "sim/RunFixtures.h"
#include "sim/RunSeed.h"
#include "sim/Simulation.h"
#include "sim/StateFile.h"
#include "support/CityBuilder.h"

#include <gtest/gtest.h>
#include <algorithm>
#include <string>
#include <vector>

namespace {

std::unique_ptr<CDoc> City(int blocks) {
    CityOptions options;
    options.columns = blocks;
    options.rows = blocks;
    return MakeCityDoc(options);
}

std::string StateText(const CSimulation& sim, const CMtRandom& random) {
    const std::vector<std::uint8_t> bytes = WriteSimState(sim, random, {});
    return {bytes.begin(), bytes.end()};
}

// A simulation with its generator and history, started from a fresh build.
struct HistoryRun {
    explicit HistoryRun(const CDoc& doc, std::uint32_t seed,
                        std::size_t budget = CRunHistory::DefaultBudgetBytes)
        : random(seed), sim(random), history(sim, random, budget) {
        sim.BuildUnitGraph(doc);
        history.Start(seed, CircuitDigest(doc.ToCircuitData()));
    }
    CMtRandom random;
    CSimulation sim;
    CRunHistory history;
};

// Ticks of varied lengths, obstacle cars asked for before some of them.
int TickSteps(int i) {
    return 1 + (i * 7) % 5;
}
bool ObstacleBefore(int i) {
    return i % 6 == 2;
}

struct Straight {
    std::vector<std::string> startStates; // before each tick (after its obstacle requests)
    std::vector<std::string> lines;
};
Straight RunStraight(const CDoc& doc, std::uint32_t seed, int ticks) {
    HistoryRun run(doc, seed);
    Straight s;
    for (int i = 0; i < ticks; ++i) {
        if (ObstacleBefore(i))
            run.history.AddObstacles(2);
        s.startStates.push_back(StateText(run.sim, run.random));
        s.lines.push_back(run.history.Tick(TickSteps(i)).logLine);
    }
    return s;
}

TEST(CRunHistory, BackThenForwardGivesTheStatesAndLinesOfAStraightRun) {
    auto doc = City(4);
    const int ticks = 60;
    const Straight straight = RunStraight(*doc, 99, ticks);

    struct Case {
        const char* name;
        int interval;
        std::size_t budget;
        bool spares = false; // readied before every tick, as a window waiting for its worker does
    };
    for (const Case& c : {Case{"snapshot every tick", 1, CRunHistory::DefaultBudgetBytes},
                          Case{"every 12 steps or more", 12, CRunHistory::DefaultBudgetBytes},
                          Case{"every 4 steps or more, budget of a few", 4, 250'000},
                          Case{"every tick into readied spares", 1, CRunHistory::DefaultBudgetBytes, true}}) {
        SCOPED_TRACE(c.name);
        HistoryRun run(*doc, 99, c.budget);
        run.history.SetSnapshotInterval(c.interval);
        int done = 0;
        const auto forward = [&](int until) {
            for (; done < until; ++done) {
                if (ObstacleBefore(done) && run.history.TickCount() == done &&
                    run.history.Obstacles().count(run.sim.Stats().time) == 0)
                    run.history.AddObstacles(2);
                ASSERT_EQ(StateText(run.sim, run.random), straight.startStates[done]) << done;
                if (c.spares)
                    run.history.PrepareSpare();
                ASSERT_EQ(run.history.Tick(TickSteps(done)).logLine, straight.lines[done]) << done;
            }
        };
        const auto back = [&](int count) {
            for (int i = 0; i < count && run.history.CanStepBack(); ++i) {
                ASSERT_TRUE(run.history.StepBack());
                --done;
                // The state at the start of the undone tick, its obstacle cars asked for.
                ASSERT_EQ(StateText(run.sim, run.random), straight.startStates[done]) << done;
            }
        };
        forward(30);
        back(1);
        back(9);
        forward(35);
        back(13);
        forward(ticks);
        EXPECT_EQ(run.history.TickCount(), ticks);
    }
}

TEST(CRunHistory, GoingBackForgetsTheObstacleCarsAskedForLater) {
    auto doc = City(3);
    HistoryRun run(*doc, 4);
    run.history.SetSnapshotInterval(3);
    for (int i = 0; i < 5; ++i)
        run.history.Tick(2);
    run.history.AddObstacles(1); // at time 10, before the sixth tick
    run.history.Tick(2);
    run.history.AddObstacles(3); // at time 12
    run.history.Tick(2);
    ASSERT_EQ(run.history.Obstacles().size(), 2u);

    ASSERT_TRUE(run.history.StepBack()); // to time 12: its request was made before that tick
    EXPECT_EQ(run.sim.Stats().time, 12);
    EXPECT_EQ(run.history.Obstacles().count(12), 1u);
    ASSERT_TRUE(run.history.StepBack()); // to time 10
    EXPECT_EQ(run.sim.Stats().time, 10);
    EXPECT_EQ(run.history.Obstacles().size(), 1u);
    EXPECT_EQ(run.sim.PendingObstacles() + run.sim.Stats().obstaclesAdded, 1);
}

TEST(CRunHistory, ReachIsBoundByTheOldestSnapshotKept) {
    auto doc = City(3);
    HistoryRun sized(*doc, 1);
    HistoryRun run(*doc, 1, 3 * TakeSnapshot(sized.sim, sized.random).Bytes() + 1000);
    run.history.SetSnapshotInterval(2);
    EXPECT_FALSE(run.history.CanStepBack());
    EXPECT_EQ(run.history.OldestTime(), 0);
    for (int i = 0; i < 20; ++i)
        run.history.Tick(3);
    EXPECT_LE(run.history.SnapshotCount(), 3u);
    const std::int64_t oldest = run.history.OldestTime();
    EXPECT_GT(oldest, 0);
    int backs = 0;
    while (run.history.CanStepBack()) {
        ASSERT_TRUE(run.history.StepBack());
        ++backs;
    }
    EXPECT_EQ(run.sim.Stats().time, oldest);
    EXPECT_EQ(backs, 20 - oldest / 3);
    EXPECT_FALSE(run.history.StepBack());
    EXPECT_EQ(run.sim.Stats().time, oldest);
}

// Replays run with the flags as they are now: the reach starts again after a flag change.
TEST(CRunHistory, GoingBackStopsAtTheFirstTickAfterAStatisticsFlagChange) {
    auto doc = City(3);
    HistoryRun run(*doc, 5);
    run.history.SetSnapshotInterval(4);
    for (int i = 0; i < 6; ++i)
        run.history.Tick(2);
    run.history.NoteStatisticsFlagChanged();
    EXPECT_FALSE(run.history.CanStepBack());
    std::vector<std::string> starts;
    for (int i = 0; i < 3; ++i) {
        starts.push_back(StateText(run.sim, run.random));
        run.history.Tick(2);
    }
    EXPECT_EQ(run.history.OldestTime(), 12);
    for (int i = 2; i >= 0; --i) {
        ASSERT_TRUE(run.history.StepBack());
        EXPECT_EQ(StateText(run.sim, run.random), starts[static_cast<std::size_t>(i)]);
    }
    EXPECT_FALSE(run.history.CanStepBack());
    EXPECT_EQ(run.sim.Stats().time, 12);
}

TEST(CRunHistory, LargeCircuitsGetFewerSnapshotsFartherApartThanSmallOnes) {
    auto small = City(2);
    auto large = City(30);
    HistoryRun a(*small, 1);
    // Room for fewer snapshots than the ticks below would take (they grow as cars are born).
    HistoryRun sized(*large, 1);
    const std::size_t budget = 10 * TakeSnapshot(sized.sim, sized.random).Bytes();
    HistoryRun b(*large, 1, budget);
    EXPECT_GT(a.history.SnapshotInterval(), 2);
    EXPECT_EQ(b.history.SnapshotInterval(), 2);
    for (int i = 0; i < 40; ++i)
        b.history.Tick(1);
    EXPECT_LE(b.history.SnapshotBytes(), budget);
    EXPECT_LT(b.history.SnapshotCount(), 20u);
    // Still one step back after another, within the reach.
    ASSERT_TRUE(b.history.StepBack());
    ASSERT_TRUE(b.history.StepBack());
    EXPECT_EQ(b.sim.Stats().time, 38);
}

// The history's memory budget must see the per-unit counters a snapshot carries while they are on.
TEST(CRunHistory, SnapshotSizeCountsTheUnitCounters) {
    auto doc = City(3);
    HistoryRun run(*doc, 1);
    const std::size_t plain = TakeSnapshot(run.sim, run.random).Bytes();
    run.sim.SetUnitCounters(true);
    const std::size_t counted = TakeSnapshot(run.sim, run.random).Bytes();
    EXPECT_GE(counted - plain,
              static_cast<std::size_t>(run.sim.ActiveUnitCount()) * sizeof(UnitCounter));
}

// Snapshots that the per-unit counters make larger are kept further apart, so that the history
// copies no more a step than its allowance; without the counters the spacing comes back, and a
// step back from a counted run still lands on the state of that time.
TEST(CRunHistory, SnapshotsWithCountersAreKeptFurtherApart) {
    auto doc = City(3);
    HistoryRun run(*doc, 5);
    run.history.SetSnapshotInterval(2);
    for (int i = 0; i < 10; ++i)
        run.history.Tick(1);
    const std::size_t counters = static_cast<std::size_t>(run.sim.ActiveUnitCount()) * sizeof(UnitCounter);
    const std::size_t allowance = counters / 2; // a snapshot with counters needs three steps' or more
    run.history.SetCopyBytesPerStep(allowance);
    const std::size_t plain = TakeSnapshot(run.sim, run.random).CopiedBytes();
    const int plainInterval = std::max(2, static_cast<int>((plain + allowance - 1) / allowance));

    run.sim.SetUnitCounters(true);
    std::vector<std::string> states;
    const std::size_t before = run.history.SnapshotCount();
    for (int i = 0; i < 36; ++i) {
        states.push_back(StateText(run.sim, run.random));
        run.history.Tick(1);
    }
    const int counted = run.history.SnapshotInterval();
    EXPECT_GE(counted, 3);
    EXPECT_GT(counted, plainInterval);
    EXPECT_LE(run.history.SnapshotCount() - before, 36u / 3 + 1);
    for (std::size_t i = states.size(); i-- > states.size() - 8;) {
        ASSERT_TRUE(run.history.StepBack());
        EXPECT_EQ(StateText(run.sim, run.random), states[i]) << i;
    }

    run.sim.SetUnitCounters(false);
    for (int i = 0; i < 2 * counted; ++i)
        run.history.Tick(1);
    EXPECT_LT(run.history.SnapshotInterval(), counted);
}

// A spare readied while the history grows takes the next snapshot in its own memory, which the
// thread taking it then need not fault in; with the budget about full none is readied (the
// snapshots let go of serve instead).
TEST(CRunHistory, APreparedSpareTakesTheNextSnapshotInItsOwnMemory) {
    auto doc = City(3);
    HistoryRun run(*doc, 3);
    run.history.SetSnapshotInterval(1);
    for (int i = 0; i < 10; ++i)
        run.history.Tick(5);
    run.history.PrepareSpare();
    const std::shared_ptr<SimSnapshot> spare = run.history.TakeSpare();
    ASSERT_NE(spare, nullptr);
    const CarState* memory = spare->traffic.cars.data();
    TakeSnapshot(run.sim, run.random, *spare);
    EXPECT_EQ(spare->traffic.cars.data(), memory);
    HistoryRun other(*doc, 3);
    ASSERT_TRUE(RestoreSnapshot(other.sim, other.random, *spare));
    EXPECT_EQ(StateText(other.sim, other.random), StateText(run.sim, run.random));

    HistoryRun tight(*doc, 3, /*budget: full with one snapshot*/ 1);
    tight.history.SetSnapshotInterval(1);
    tight.history.Tick(5);
    tight.history.PrepareSpare();
    EXPECT_EQ(tight.history.TakeSpare(), nullptr);
}

TEST(CRunHistory, ResetReplaysTheSameRunFromTimeZero) {
    auto doc = City(3);
    const Straight straight = RunStraight(*doc, 8, 25);
    HistoryRun run(*doc, 8);
    run.history.Tick(4);
    run.history.AddObstacles(5);
    run.history.Tick(1);
    run.history.NoteStatisticsFlagChanged();
    run.history.Reset();
    EXPECT_EQ(run.sim.Stats().time, 0);
    EXPECT_EQ(run.sim.PendingObstacles(), 0);
    EXPECT_EQ(run.history.TickCount(), 0);
    EXPECT_TRUE(run.history.Obstacles().empty());
    EXPECT_FALSE(run.history.StatisticsFlagChanged());
    EXPECT_EQ(run.history.Seed(), 8u);
    for (int i = 0; i < 25; ++i) {
        if (ObstacleBefore(i))
            run.history.AddObstacles(2);
        ASSERT_EQ(run.history.Tick(TickSteps(i)).logLine, straight.lines[i]) << i;
    }
}

TEST(CRunHistory, RunUntilLandsOnTheTimeInTicksAndCanBeStopped) {
    auto doc = City(3);
    HistoryRun run(*doc, 12);
    std::vector<std::string> lines;
    const auto keep = [&](const TickResult& r) { lines.push_back(r.logLine); };
    int asked = 0;
    EXPECT_FALSE(run.history.RunUntil(
        100, 7, [&] { return ++asked <= 3; }, keep));
    EXPECT_EQ(run.sim.Stats().time, 21);
    EXPECT_TRUE(run.history.RunUntil(100, 7, {}, keep));
    EXPECT_EQ(run.sim.Stats().time, 100);
    ASSERT_EQ(run.history.TickRuns().size(), 2u);
    EXPECT_EQ(run.history.TickRuns()[1].steps, 2); // 14 ticks of 7, then 2
    EXPECT_TRUE(run.history.RunUntil(50, 7));      // already past: nothing to do
    EXPECT_EQ(run.sim.Stats().time, 100);

    // The lines are those of the same ticks run one by one.
    HistoryRun other(*doc, 12);
    for (std::size_t i = 0; i < lines.size(); ++i)
        ASSERT_EQ(other.history.Tick(i < 14 ? 7 : 2).logLine, lines[i]) << i;
}

// The run control runs the ticks and writes the log; the history is told of each tick before it
// runs. Going back restores the state and cuts the log: going on then writes what a run that
// never went back writes.
TEST(CRunHistory, WorksAlongsideTheRunControlAndItsLog) {
    auto doc = City(3);
    const auto run = [&](bool goBack, const std::string& logPath) {
        FakeSimHost host;
        CMtRandom random(2718);
        CSimController control(host, random);
        control.SetDocument(doc.get());
        EXPECT_TRUE(control.OpenLog(logPath));
        control.OnSimRun();
        CRunHistory history(control.m_sim, random);
        history.Start(2718, CircuitDigest(doc->ToCircuitData()));
        control.m_stepsPerTick = 4;
        const auto tick = [&] {
            history.BeginTick(control.m_stepsPerTick);
            control.OnTimer(1);
        };
        for (int i = 0; i < 12; ++i) {
            if (i == 5)
                history.AddObstacles(3);
            tick();
        }
        if (goBack) {
            for (int i = 0; i < 4; ++i)
                EXPECT_TRUE(history.StepBack());
            std::string error;
            // The controller's stream is private: a second stream on the file stands in for it.
            std::FILE* f = std::fopen(logPath.c_str(), "r+b");
            EXPECT_TRUE(CutLogFile(f, logPath, control.m_sim.Stats().time, error)) << error;
            std::fclose(f);
            control.CloseLog();
            std::FILE* append = std::fopen(logPath.c_str(), "ab");
            control.AttachLog(append, logPath);
        }
        for (int i = goBack ? 8 : 12; i < 20; ++i)
            tick();
        control.CloseLog();
        return ReadText(logPath);
    };
    ScratchFolder folder;
    const std::string straight = run(false, folder.File("straight.csv"));
    EXPECT_EQ(SplitLines(straight).size(), 20u);
    EXPECT_EQ(run(true, folder.File("back.csv")), straight);
}

TEST(RunCommand, ReproducesTheRunOrSaysWhyItCannot) {
    auto doc = City(2);
    const std::uint64_t digest = CircuitDigest(doc->ToCircuitData());
    const RunCircuitFile saved{"/home/prof/cours 1/ville.tfl", false, digest};

    HistoryRun run(*doc, 4000000000u);
    for (int i = 0; i < 3; ++i)
        run.history.Tick(10);
    run.history.AddObstacles(2);
    run.history.Tick(10);
    run.history.AddObstacles(1); // at the end: no car of the run comes from it
    RunCommandResult r = BuildRunCommand(run.history, saved);
    ASSERT_TRUE(r.ok) << r.reason;
    EXPECT_EQ(r.command, "trafilane-sim run '/home/prof/cours 1/ville.tfl' --steps 40 "
                         "--period 10 --seed 4000000000 --obstacles-at 30:2");
    run.history.Tick(4); // a shorter last tick is what --steps 44 --period 10 runs
    EXPECT_EQ(BuildRunCommand(run.history, saved).command,
              "trafilane-sim run '/home/prof/cours 1/ville.tfl' --steps 44 --period 10 "
              "--seed 4000000000 --obstacles-at 30:2,40:1");

    struct Case {
        const char* name;
        RunCircuitFile file;
        std::function<void(CRunHistory&)> during;
        const char* reason;
    };
    const Case refused[] = {
        {"period changed", saved, [](CRunHistory& h) { h.Tick(12); }, "période"},
        {"shorter tick not last", saved,
         [](CRunHistory& h) {
             h.Tick(3);
             h.Tick(10);
         },
         "période"},
        {"statistics flag", saved, [](CRunHistory& h) { h.NoteStatisticsFlagChanged(); },
         "statistiques"},
        {"never saved", {"", false, digest}, {}, "enregistrez-le"},
        {"edited", {saved.path, true, digest}, {}, "enregistrez-le"},
        {"saved since with changes", {saved.path, false, digest + 1}, {}, "relancez"},
    };
    for (const Case& c : refused) {
        SCOPED_TRACE(c.name);
        HistoryRun other(*doc, 1);
        other.history.Tick(10);
        if (c.during)
            c.during(other.history);
        const RunCommandResult res = BuildRunCommand(other.history, c.file);
        EXPECT_FALSE(res.ok);
        EXPECT_TRUE(res.command.empty());
        EXPECT_NE(res.reason.find(c.reason), std::string::npos) << res.reason;
    }
}

TEST(RunCommand, ShellQuotingKeepsEveryWordWhole) {
    const std::pair<const char*, const char*> cases[] = {
        {"ville.tfl", "ville.tfl"},
        {"/a/b-c_d/x.tfl", "/a/b-c_d/x.tfl"},
        {"", "''"},
        {"deux mots.tfl", "'deux mots.tfl'"},
        {"l'été.tfl", "'l'\\''été.tfl'"},
        {"$(rm -rf ~).tfl", "'$(rm -rf ~).tfl'"},
        {"a;b`c`\n", "'a;b`c`\n'"},
    };
    for (const auto& [word, quoted] : cases)
        EXPECT_EQ(ShellQuote(word), quoted) << word;
}

TEST(RunSeed, OnlyWholeNumbersFromZeroTo2Pow32MinusOneAreSeeds) {
    const std::pair<const char*, std::uint32_t> good[] = {
        {"0", 0u}, {"123456", 123456u}, {" 4294967295 ", 4294967295u}, {"007", 7u}};
    for (const auto& [text, value] : good) {
        std::uint32_t seed = 1;
        std::string error;
        EXPECT_TRUE(ParseRunSeed(text, seed, error)) << text;
        EXPECT_EQ(seed, value) << text;
    }
    for (const char* text : {"", "  ", "-1", "+5", "4294967296", "99999999999999999999", "1.5",
                             "1e3", "0x10", "12 34", "douze"}) {
        std::uint32_t seed = 42;
        std::string error;
        EXPECT_FALSE(ParseRunSeed(text, seed, error)) << text;
        EXPECT_EQ(seed, 42u) << text;
        EXPECT_NE(error.find("4294967295"), std::string::npos) << text << ": " << error;
    }
}

} // namespace
