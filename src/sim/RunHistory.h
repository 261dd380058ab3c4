#pragma once

#include "sim/SimSnapshot.h"
#include "sim/TickBatch.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

class CSimulation;

// The ticks of one run and what it takes to go back in it. It records each tick's number of steps
// and the obstacle cars asked for with the simulation time at which they were asked; it keeps
// snapshots of the whole state at the start of a tick every so many steps, within a memory budget
// (the oldest go first). Going back restores the nearest snapshot and replays the recorded ticks
// and obstacles up to the wanted tick, which gives the very state the run had there: the steps are
// deterministic given the generator's state, which the snapshots hold.
//
// No thread of its own and no window: the run control calls it between ticks, from whichever
// thread steps the simulation.
class CRunHistory {
public:
    static constexpr std::size_t DefaultBudgetBytes = std::size_t{256} << 20;

    CRunHistory(CSimulation& sim, CMtRandom& random, std::size_t budgetBytes = DefaultBudgetBytes);

    // Takes the simulation as it stands, just built and seeded with `seed`, as the start of the
    // run, and forgets any earlier run. `circuitDigest` names the circuit it was built from.
    void Start(std::uint32_t seed, std::uint64_t circuitDigest = 0);
    bool IsStarted() const { return m_start != nullptr; }
    std::uint32_t Seed() const { return m_seed; }
    std::uint64_t CircuitDigest() const { return m_circuitDigest; }

    // `count` more obstacle cars asked for now, between two ticks.
    void AddObstacles(int count = 1);
    // For a run control that hands obstacle cars to the simulation itself: `count` cars it
    // handed over at `time`, before the step at that time. Recorded before the next tick begins.
    void NoteObstacles(std::int64_t time, int count) { m_obstacles[time] += count; }
    // One tick of `steps` steps, recorded, as the editor's timer runs it.
    TickResult Tick(int steps);
    // For a run control that runs the batch itself: records the tick of `steps` steps about to
    // run from the current state (and snapshots it when one is due). Obstacle cars must be asked
    // for through AddObstacles, between ticks.
    void BeginTick(int steps);
    // BeginTick in two halves, for a run control whose batch runs on another thread: records the
    // tick and answers whether a snapshot of its start is due. The thread that runs the batch
    // takes it (TakeSnapshot) before the first step; the snapshot reaches the history through
    // KeepTickStart once that thread has handed the simulation back, before the next tick is
    // recorded. In between, only the tick's snapshot is missing: a statistics flag change or a
    // step back drops it.
    bool RecordTick(int steps);
    void KeepTickStart(std::shared_ptr<const SimSnapshot> snapshot);

    // Back one tick: the state at the start of the last tick, exactly. The ticks from there on
    // and the obstacle cars asked for later than that time are forgotten. False when there is no
    // tick to undo or it is older than the oldest snapshot kept.
    bool StepBack();
    bool CanStepBack() const;
    // The earliest simulation time StepBack can reach.
    std::int64_t OldestTime() const;
    // Back to time 0 with the same seed: the run starts over; nothing of it is kept.
    void Reset();
    // Ticks of `period` steps until the time reaches `target`, the last one shorter when needed.
    // `keepGoing` is asked before each tick (false: stop there); `onTick`, when set, is given
    // each tick's result. True when the target was reached.
    bool RunUntil(std::int64_t target, int period, const std::function<bool()>& keepGoing = {},
                  const std::function<void(const TickResult&)>& onTick = {});

    // A road end's statistics flag changed during the run: no command line can reproduce it, and
    // a replay, which runs with the flags as they are now, cannot cross the change. The snapshots
    // from before it go, so going back stops at the start of the next tick.
    void NoteStatisticsFlagChanged();
    bool StatisticsFlagChanged() const { return m_statisticsFlagChanged; }

    // Consecutive ticks of the same length.
    struct TickRun {
        std::int64_t firstTick = 0;
        std::int64_t startTime = 0;
        int steps = 0;
        std::int64_t count = 0;
    };
    const std::vector<TickRun>& TickRuns() const { return m_ticks; }
    std::int64_t TickCount() const;
    std::int64_t StartTime() const { return m_startTime; }
    // Obstacle cars asked for, by the simulation time at which they were asked.
    const std::map<std::int64_t, int>& Obstacles() const { return m_obstacles; }

    // Snapshots: one at the start of the first tick that begins at least `interval` steps after
    // the last snapshot, so that a step back replays less than `interval` steps (or one tick,
    // when ticks are longer). Chosen at Start from the size of the circuit; settable for tests
    // and tuning. Snapshots larger than the copy allowance below are spaced further apart, so
    // that the history copies no more than that a step on average.
    int SnapshotInterval() const { return std::max(m_interval, m_intervalForSize); }
    void SetSnapshotInterval(int steps) { m_interval = steps < 1 ? 1 : steps; }
    // Per-unit counters make a large circuit's snapshots several times larger (20 MB more on a
    // 998 x 998 city): taken every other step they would cost the run a third of its step.
    static constexpr std::size_t DefaultCopyBytesPerStep = std::size_t{4} << 20;
    void SetCopyBytesPerStep(std::size_t bytes) { m_copyBytesPerStep = bytes < 1 ? 1 : bytes; }
    std::size_t SnapshotCount() const { return m_snapshots.size(); }
    std::size_t SnapshotBytes() const { return m_snapshotBytes; }
    // A snapshot the history let go of and nobody else holds, for the next one to be taken into
    // (its pages are already in memory); null when there is none.
    std::shared_ptr<SimSnapshot> TakeSpare();
    // While the history grows towards its budget, no snapshot is let go of, and each new one is
    // fresh memory that the thread taking it faults in page by page. A thread with time to spare
    // calls this to ready a spare beforehand, sized after the last snapshot. Nothing to do when
    // there is a spare already or the budget is about to be reached.
    void PrepareSpare();

private:
    struct Kept {
        std::int64_t tick = 0;
        std::int64_t time = 0;
        int obstaclesIncluded = 0; // asked for at `time` before it was taken
        std::shared_ptr<const SimSnapshot> snapshot;
    };
    std::int64_t TickStartTime(std::int64_t tick) const;
    int TickSteps(std::int64_t tick) const;
    // Where a snapshot taken now would be kept (without the snapshot).
    Kept HereAndNow() const;
    void Keep(std::shared_ptr<const SimSnapshot> snapshot);
    void Keep(Kept kept);
    void LetGo(std::shared_ptr<const SimSnapshot> snapshot);
    void ApplyObstaclesAt(std::int64_t time, int alreadyApplied);
    void Forget(std::int64_t fromTick);

    CSimulation& m_sim;
    CMtRandom& m_random;
    std::size_t m_budget;
    std::shared_ptr<const SimSnapshot> m_start;
    std::uint32_t m_seed = 0;
    std::uint64_t m_circuitDigest = 0;
    std::int64_t m_startTime = 0;
    std::vector<TickRun> m_ticks;
    std::map<std::int64_t, int> m_obstacles;
    std::deque<Kept> m_snapshots;
    std::shared_ptr<const SimSnapshot> m_spare; // see TakeSpare
    std::optional<Kept> m_due; // the last tick's start, whose snapshot RecordTick asked for
    std::size_t m_snapshotBytes = 0;
    int m_interval = 1;
    // The interval the last snapshot's size asks for (see DefaultCopyBytesPerStep).
    int m_intervalForSize = 1;
    std::size_t m_copyBytesPerStep = DefaultCopyBytesPerStep;
    bool m_statisticsFlagChanged = false;
};
