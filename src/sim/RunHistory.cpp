/*
 * Records a run as groups of consecutive same-length ticks, plus the obstacle cars asked for,
 * keyed by simulation time, and keeps whole-state snapshots taken at tick starts. The snapshots
 * sit in a deque held within a byte budget, and the oldest go first. Start seeds everything from
 * the current state, and Tick or BeginTick (or RecordTick followed by KeepTickStart) extend the
 * record. StepBack restores the newest snapshot at or before the wanted tick, replays the recorded
 * ticks and obstacles, and trims the record with Forget. A snapshot let go with no other holder
 * becomes the spare that the next snapshot is taken into.
 */
#include "sim/RunHistory.h"

#include "sim/Simulation.h"

#include <algorithm>
#include <utility>

namespace {

// Snapshots to aim for within the budget before spacing them out: a step back then replays less
// than an interval, which costs little on a small circuit. Never closer than every other step: a
// snapshot at every step made the ticks of a 998 x 998 city at period 1 about 1.5 to 2 times
// slower (sim_bench), while replaying one step keeps a step back far below a tenth of a second.
constexpr std::size_t SnapshotsBeforeSpacing = 64;
constexpr int MinInterval = 2;
constexpr int MaxInterval = 64;

} // namespace

CRunHistory::CRunHistory(CSimulation& sim, CMtRandom& random, std::size_t budgetBytes)
    : m_sim(sim), m_random(random), m_budget(budgetBytes) {}

void CRunHistory::Start(std::uint32_t seed, std::uint64_t circuitDigest) {
    m_seed = seed;
    m_circuitDigest = circuitDigest;
    m_start = std::make_shared<SimSnapshot>(TakeSnapshot(m_sim, m_random));
    m_startTime = m_sim.Stats().time;
    // A snapshot of a busy run holds about one car per four road units.
    const std::size_t perCar = sizeof(CarState) + sizeof(CarRecord);
    const auto roads = static_cast<std::size_t>(m_sim.ActiveUnitCount());
    const std::size_t estimate = m_start->Bytes() + roads / 4 * perCar;
    // Snapshots of the estimated size that fit in the budget, at least one. For example, a 256 MiB
    // budget and a 1 MiB estimate give 256, and 256 / 64 gives an interval of 4 steps, clamped to
    // 2..64.
    const std::size_t fit = std::max<std::size_t>(m_budget / std::max<std::size_t>(estimate, 1), 1);
    m_interval = static_cast<int>(
        std::clamp<std::size_t>(fit / SnapshotsBeforeSpacing, MinInterval, MaxInterval));
    m_ticks.clear();
    m_obstacles.clear();
    m_due.reset();
    m_snapshots.clear();
    m_snapshotBytes = 0;
    m_statisticsFlagChanged = false;
    // The start becomes the first kept snapshot, at tick 0, so every tick can be undone while it
    // stays. Since m_start also holds it, LetGo never turns it into a spare.
    Keep(m_start);
}

std::int64_t CRunHistory::TickCount() const {
    // With runs {firstTick 0, count 3} and {firstTick 3, count 4}, this gives 7.
    return m_ticks.empty() ? 0 : m_ticks.back().firstTick + m_ticks.back().count;
}

std::int64_t CRunHistory::TickStartTime(std::int64_t tick) const {
    // The first run starting after `tick`; the run before it is the one containing `tick`. For
    // example, tick 5 in a run at firstTick 3 of 2 steps starts 4 steps after that run's
    // startTime.
    const auto it =
        std::upper_bound(m_ticks.begin(), m_ticks.end(), tick,
                         [](std::int64_t t, const TickRun& run) { return t < run.firstTick; });
    // No run yet: the tick starts where the run started.
    if (it == m_ticks.begin())
        return m_startTime;
    const TickRun& run = *(it - 1);
    return run.startTime + (tick - run.firstTick) * run.steps;
}

int CRunHistory::TickSteps(std::int64_t tick) const {
    const auto it =
        std::upper_bound(m_ticks.begin(), m_ticks.end(), tick,
                         [](std::int64_t t, const TickRun& run) { return t < run.firstTick; });
    // Ticks with no recorded run count as one step, the same minimum RecordTick applies.
    return it == m_ticks.begin() ? 1 : (it - 1)->steps;
}

CRunHistory::Kept CRunHistory::HereAndNow() const {
    const std::int64_t time = m_sim.Stats().time;
    const auto asked = m_obstacles.find(time);
    // obstaclesIncluded counts obstacles already asked for at this time, so that a replay from
    // this snapshot does not add them twice.
    return {TickCount(), time, asked == m_obstacles.end() ? 0 : asked->second, nullptr};
}

void CRunHistory::Keep(std::shared_ptr<const SimSnapshot> snapshot) {
    Kept kept = HereAndNow();
    kept.snapshot = std::move(snapshot);
    Keep(std::move(kept));
}

void CRunHistory::Keep(Kept kept) {
    const std::size_t copied = kept.snapshot->CopiedBytes();
    // Rounded-up division of the snapshot's copy size by the per-step allowance, capped at 64. For
    // example, 10 MiB copied at 4 MiB per step gives 3. The setter keeps the divisor at least 1.
    m_intervalForSize = static_cast<int>(std::min<std::size_t>(
        (copied + m_copyBytesPerStep - 1) / m_copyBytesPerStep, MaxInterval));
    m_snapshotBytes += kept.snapshot->Bytes();
    m_snapshots.push_back(std::move(kept));
    // The newest snapshot always stays, even if it alone exceeds the budget.
    while (m_snapshotBytes > m_budget && m_snapshots.size() > 1) {
        m_snapshotBytes -= m_snapshots.front().snapshot->Bytes();
        LetGo(std::move(m_snapshots.front().snapshot));
        m_snapshots.pop_front();
    }
}

void CRunHistory::LetGo(std::shared_ptr<const SimSnapshot> snapshot) {
    // Only a snapshot this handle alone holds is reused; one still held by m_start or a caller is
    // simply released.
    if (snapshot.use_count() == 1)
        m_spare = std::move(snapshot);
}

std::shared_ptr<SimSnapshot> CRunHistory::TakeSpare() {
    // Every snapshot is made as a mutable object (see the make_shared calls); the history only
    // holds it as const, and a spare has no other holder.
    return std::const_pointer_cast<SimSnapshot>(std::exchange(m_spare, nullptr));
}

void CRunHistory::PrepareSpare() {
    // Skipped if a spare already exists or before Start.
    if (m_spare != nullptr || m_start == nullptr)
        return;
    const SimSnapshot& last = m_snapshots.empty() ? *m_start : *m_snapshots.back().snapshot;
    // If one more snapshot the size of the last would pass the budget, Keep will drop the oldest
    // instead, and LetGo can supply the spare.
    if (m_snapshotBytes + last.Bytes() > m_budget)
        return;
    m_spare = MakeRoomFor(last);
}

void CRunHistory::NoteStatisticsFlagChanged() {
    m_statisticsFlagChanged = true;
    // The tick in progress and every kept snapshot go, so nothing from before the change is
    // replayed. m_start stays for Reset, and with no snapshots the next RecordTick makes a
    // snapshot due.
    m_due.reset();
    m_snapshots.clear();
    m_snapshotBytes = 0;
}

void CRunHistory::AddObstacles(int count) {
    if (count <= 0)
        return;
    for (int i = 0; i < count; ++i)
        m_sim.AddPendingObstacle();
    // Requests at the same time add up.
    m_obstacles[m_sim.Stats().time] += count;
}

void CRunHistory::BeginTick(int steps) {
    if (!RecordTick(steps))
        return;
    std::shared_ptr<SimSnapshot> snapshot = TakeSpare();
    if (snapshot == nullptr)
        snapshot = std::make_shared<SimSnapshot>();
    TakeSnapshot(m_sim, m_random, *snapshot);
    KeepTickStart(std::move(snapshot));
}

bool CRunHistory::RecordTick(int steps) {
    steps = std::max(steps, 1);
    const std::int64_t tick = TickCount();
    m_due.reset();
    // A snapshot is due when none is kept or when enough time has passed since the last. For
    // example, with interval 4, a last snapshot at time 10 and 3-step ticks, time 13 is not due
    // and 16 is.
    if (m_snapshots.empty() || m_sim.Stats().time - m_snapshots.back().time >= SnapshotInterval())
        m_due = HereAndNow();
    // Same length extends the last run; otherwise a new run starts at this tick and time.
    if (!m_ticks.empty() && m_ticks.back().steps == steps)
        ++m_ticks.back().count;
    else
        m_ticks.push_back({tick, m_sim.Stats().time, steps, 1});
    return m_due.has_value();
}

void CRunHistory::KeepTickStart(std::shared_ptr<const SimSnapshot> snapshot) {
    // A snapshot arriving after m_due was cleared (by a statistics flag change, a step back or a
    // reset) is discarded.
    if (!m_due || snapshot == nullptr)
        return;
    Kept kept = *m_due;
    m_due.reset();
    kept.snapshot = std::move(snapshot);
    Keep(std::move(kept));
}

TickResult CRunHistory::Tick(int steps) {
    BeginTick(steps);
    return RunTickBatch(m_sim, std::max(steps, 1));
}

void CRunHistory::ApplyObstaclesAt(std::int64_t time, int alreadyApplied) {
    const auto it = m_obstacles.find(time);
    if (it == m_obstacles.end())
        return;
    for (int i = alreadyApplied; i < it->second; ++i)
        m_sim.AddPendingObstacle();
}

bool CRunHistory::CanStepBack() const {
    if (TickCount() == 0)
        return false;
    if (!m_snapshots.empty())
        return m_snapshots.front().tick < TickCount();
    return m_due && m_due->tick < TickCount();
}

std::int64_t CRunHistory::OldestTime() const {
    return !m_snapshots.empty() ? m_snapshots.front().time : m_due ? m_due->time : m_sim.Stats().time;
}

bool CRunHistory::StepBack() {
    if (!CanStepBack())
        return false;
    // A snapshot still on its way (KeepTickStart not called yet) is not needed: the one before
    // it and a replay give the same state.
    if (m_snapshots.empty())
        return false;
    const std::int64_t target = TickCount() - 1;
    auto kept = m_snapshots.rbegin();
    // Newest to oldest, this finds the latest snapshot at or before the target. CanStepBack
    // ensured the oldest one is no later than the target.
    while (kept->tick > target)
        ++kept;
    if (!RestoreSnapshot(m_sim, m_random, *kept->snapshot))
        return false;
    // Obstacle cars asked for after the snapshot was taken, at its time and later, as the run
    // had them: each before the first step at its time.
    const std::int64_t from = kept->time;
    // Obstacles asked for at the snapshot's time after it was taken.
    ApplyObstaclesAt(from, kept->obstaclesIncluded);
    const auto beforeStep = [this, from](CSimulation& sim) {
        if (sim.Stats().time > from)
            ApplyObstaclesAt(sim.Stats().time, 0);
    };
    // Replays each recorded tick between the snapshot and the target with its own number of steps.
    for (std::int64_t tick = kept->tick; tick < target; ++tick)
        RunTickBatch(m_sim, TickSteps(tick), beforeStep);
    const std::int64_t targetTime = TickStartTime(target);
    // Obstacles asked for between the last replayed tick and the target one. At the snapshot's own
    // time they were already applied above.
    if (targetTime > from)
        ApplyObstaclesAt(targetTime, 0);
    // Keeps a snapshot taken exactly at the target tick.
    Forget(target);
    return true;
}

void CRunHistory::Forget(std::int64_t fromTick) {
    const std::int64_t time = TickStartTime(fromTick);
    // Obstacles at the target time itself stay, since they precede its first step.
    m_obstacles.erase(m_obstacles.upper_bound(time), m_obstacles.end());
    m_due.reset();
    while (!m_ticks.empty() && m_ticks.back().firstTick >= fromTick)
        m_ticks.pop_back();
    if (!m_ticks.empty() && TickCount() > fromTick)
        m_ticks.back().count = fromTick - m_ticks.back().firstTick;
    while (!m_snapshots.empty() && m_snapshots.back().tick > fromTick) {
        m_snapshotBytes -= m_snapshots.back().snapshot->Bytes();
        LetGo(std::move(m_snapshots.back().snapshot));
        m_snapshots.pop_back();
    }
}

void CRunHistory::Reset() {
    if (m_start == nullptr)
        return;
    // The start snapshot is restored and everything recorded after it is dropped.
    RestoreSnapshot(m_sim, m_random, *m_start);
    m_ticks.clear();
    m_obstacles.clear();
    m_due.reset();
    m_snapshots.clear();
    m_snapshotBytes = 0;
    m_statisticsFlagChanged = false;
    Keep(m_start);
}

bool CRunHistory::RunUntil(std::int64_t target, int period, const std::function<bool()>& keepGoing,
                           const std::function<void(const TickResult&)>& onTick) {
    period = std::max(period, 1);
    while (m_sim.Stats().time < target) {
        if (keepGoing && !keepGoing())
            return false;
        const std::int64_t left = target - m_sim.Stats().time;
        // The last tick is shortened to land on the target. For example, at time 95 with target
        // 100 and period 10, it runs 5 steps.
        const TickResult result = Tick(static_cast<int>(std::min<std::int64_t>(period, left)));
        if (onTick)
            onTick(result);
    }
    return true;
}
