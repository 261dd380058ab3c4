// Time control of a run: seeds, one tick at a time, back one tick, reset, run until a time.
#include "model/CircuitFile.h"
#include "model/Doc.h"
#include "sim/LogCut.h"
#include "sim/Random.h"
#include "sim/RunHistory.h"
#include "sim/RunSeed.h"
#include "sim/SimController.h"
#include "sim/SimWorker.h"
#include "sim/StateFile.h"

#include <algorithm>

namespace {

// A run until a time hands its progress to the window this often: often enough for a progress
// dialog that answers, seldom enough that the hand-over costs nothing.
constexpr auto UntilBatchTime = std::chrono::milliseconds(40);

} // namespace

// The history works on m_sim and this source, and m_mt is kept so that BeginRun can seed it; from
// here on HasTimeControl is true.
void CSimController::EnableTimeControl(CMtRandom& random) {
    m_mt = &random;
    m_history = std::make_unique<CRunHistory>(m_sim, random);
}

void CSimController::SetFixedSeed(std::optional<std::uint32_t> seed) { m_fixedSeed = seed; }

std::optional<std::uint32_t> CSimController::ShownSeed() const {
    // While a run goes on, or with no fixed seed, this is the run's seed, which is empty before
    // the first run; stopped with a fixed seed, it is the seed the next start will use.
    if (m_running || !m_fixedSeed)
        return m_runSeed;
    return m_fixedSeed;
}

// The seed goes in before the run is built, as trafilane-sim seeds its generator before it builds.
void CSimController::BeginRun() {
    // Each start empties the open log, which then holds this run from time 0.
    if (m_logFile != nullptr)
        EmptyLog();
    m_logFrom = 0;
    if (m_history != nullptr) {
        // Fixed seed first, then, after a reset, the last run's seed, else a new one. For example:
        // no fixed seed, run seeded 42, reset: 42 again. The flag is cleared so that only one
        // start reuses it.
        const std::uint32_t seed = m_fixedSeed                 ? *m_fixedSeed
                                   : m_reuseSeed && m_runSeed ? *m_runSeed
                                                              : NewRunSeed();
        m_reuseSeed = false;
        m_runSeed = seed;
        m_mt->Seed(seed);
    }
    BuildRun();
    // m_runSeed is set above whenever there is a history; the record starts with the seed and the
    // digest of the circuit copy BuildRun made.
    if (m_history != nullptr)
        m_history->Start(*m_runSeed, CircuitDigest(m_runCircuit->ToCircuitData()));
    m_host.RenderSimBackground();
}

bool CSimController::StartPaused() {
    if (m_doc == nullptr)
        return false;
    // The check comes before anything changes: with errors the run stays stopped.
    m_doc->CheckErrors();
    if (!m_doc->m_errors.empty()) {
        m_host.ShowMessage(IDS_ERRORS_LEFT);
        return false;
    }
    DropBatch();
    m_running = true;
    BeginRun();
    m_host.RedrawNow();
    m_host.RefreshStatusPanes();
    return true;
}

// A running timer is stopped through StopTicking, otherwise Halt waits for the step on the worker;
// a tick may still be uncollected afterwards, so callers test m_inFlight.
void CSimController::PauseForControl() {
    if (m_timerActive)
        StopTicking();
    else
        Halt();
}

// Moves the times of obstacle cars the simulation took into the history; the list is emptied even
// when no history has started, so that it never carries them into another run.
void CSimController::RecordObstacles() {
    const std::lock_guard lock(m_inboxMutex);
    if (m_history != nullptr && m_history->IsStarted())
        for (const std::int64_t time : m_obstaclesToRecord)
            m_history->NoteObstacles(time, 1);
    m_obstaclesToRecord.clear();
}

std::int64_t CSimController::CurrentTime() const { return m_sim.Stats().time; }

void CSimController::OnSimStep() {
    // Ignored during a run until, without time control or without a document.
    if (!HasTimeControl() || m_until || m_doc == nullptr)
        return;
    if (!m_running) {
        if (!StartPaused())
            return;
    } else if (m_timerActive) {
        StopTicking();
    } else if (m_inFlight) {
        return; // the last step is still on its way
    }
    // The worker is made on first use; its callback runs on the worker's thread and only wakes the
    // host.
    if (m_worker == nullptr)
        m_worker = std::make_unique<CSimWorker>([this] { m_host.WakeForTick(); });
    // A tick paused in its middle is the one that ends.
    BeginTick();
    m_inFlight = true;
    m_worker->Start([this] { RunBatch(); });
    m_host.RefreshStatusPanes();
}

bool CSimController::CanStepBack() const {
    // During a run until the history is the worker's.
    return m_running && m_history != nullptr && !m_until && m_history->CanStepBack();
}

void CSimController::OnSimStepBack() {
    if (!CanStepBack())
        return;
    // After the pause a tick may still wait for CollectTick: then nothing is stepped back, and the
    // history is asked again.
    PauseForControl();
    if (m_inFlight || !m_history->CanStepBack())
        return;
    // Obstacles go into the history before it rewinds; the half-done batch is dropped, since
    // stepping back returns to that tick's start.
    RecordObstacles();
    m_batch.reset();
    m_tickRunning = false;
    if (m_history->StepBack()) {
        // Obstacle times later than the restored time go: back to 40, times 41 and 45 are erased
        // and 40 stays. The log and the series lose the same ticks.
        const std::int64_t time = m_sim.Stats().time;
        {
            const std::lock_guard lock(m_inboxMutex);
            std::erase_if(m_obstacleTimes, [time](std::int64_t t) { return t > time; });
        }
        CutLogTo(time);
        m_series.DropFrom(time);
    }
    RefreshTraffic();
    m_host.RedrawNow();
    m_host.RefreshStatusPanes();
}

bool CSimController::CanReset() const {
    return HasTimeControl() && !m_until && (m_running || m_runSeed.has_value());
}

void CSimController::OnSimReset() {
    if (!CanReset())
        return;
    // Stopped, a reset only makes the next start reuse the last seed.
    m_reuseSeed = true;
    if (!m_running) {
        m_host.RefreshStatusPanes();
        return;
    }
    PauseForControl();
    if (m_inFlight)
        return;
    // Every pending tick is forgotten: the batch, the running flag and the one owed to the timer,
    // so that nothing old starts after time 0.
    m_batch.reset();
    m_tickRunning = false;
    m_tickOwed = false;
    RecordObstacles();
    m_history->Reset();
    {
        const std::lock_guard lock(m_inboxMutex);
        m_obstacleTimes.clear();
    }
    CutLogTo(0);
    m_series.Clear();
    RefreshTraffic();
    m_host.RedrawNow();
    m_host.RefreshStatusPanes();
}

void CSimController::CutLogTo(std::int64_t time) {
    if (m_logFile == nullptr)
        return;
    const bool english = m_language == Language::English;
    const std::string left = english ? "The activity log \"" + m_logPath + "\" is left as it is: "
                                     : "Le journal « " + m_logPath + " » est laissé tel quel : ";
    // A log attached in the middle of a run holds nothing before m_logFrom, so it is not cut:
    // attached at 300, a step back to 200 leaves it as it is, with a status notice.
    if (time < m_logFrom) {
        m_host.ShowStatus(left +
                          InLanguage(m_language,
                                     "il n'était pas encore le journal de ce calcul au temps ",
                                     "it was not yet this run's log at time ") +
                          std::to_string(time) + ".");
        return;
    }
    std::string error;
    if (!CutLogFile(m_logFile, m_logPath, time, error, m_language))
        m_host.ShowStatus(left + error + ".");
}

bool CSimController::StartRunUntil(std::int64_t target) {
    if (!HasTimeControl() || m_until || m_doc == nullptr)
        return false;
    if (!m_running) {
        if (!StartPaused())
            return false;
    } else {
        PauseForControl();
    }
    // Nothing to run when the time is already at or past the target and no tick is half done; a
    // half-done tick still ends.
    if (m_inFlight || (m_sim.Stats().time >= target && !m_batch))
        return false;
    // Flags and obstacles are brought up to date before the worker takes the simulation.
    SyncStatisticsFlags();
    RecordObstacles();
    Until until;
    until.from = m_sim.Stats().time;
    until.time = until.from;
    until.target = target;
    until.period = std::max(m_stepsPerTick, 1);
    // The log generation is kept so that lines of a batch are written only to the log that was
    // open when the run began.
    until.log = m_logEnabled && m_logFile != nullptr;
    until.logGeneration = m_logGeneration;
    m_until = std::move(until);
    if (m_worker == nullptr)
        m_worker = std::make_unique<CSimWorker>([this] { m_host.WakeForTick(); });
    m_haltAsked = false;
    // While the run until goes on, ticks of the timer are dropped.
    m_tickRunning = true;
    m_inFlight = true;
    m_worker->Start([this] { RunUntilBatch(); });
    return true;
}

// On the worker: whole ticks as the timer runs them, their log lines kept for the window's
// thread; a tick still going when the batch's time is up goes on in the next batch.
void CSimController::RunUntilBatch() {
    Until& until = *m_until;
    const auto start = std::chrono::steady_clock::now();
    const auto deadline = start + UntilBatchTime;
    while (!m_haltAsked.load(std::memory_order_relaxed)) {
        if (!m_batch) {
            const std::int64_t time = m_sim.Stats().time;
            // The deadline is checked between ticks here and inside RunSteps too, so a tick cut by
            // it breaks out below and goes on in the next batch.
            if (time >= until.target) {
                until.reached = true;
                break;
            }
            if (std::chrono::steady_clock::now() >= deadline)
                break;
            RecordObstacles();
            // The last tick is shortened to land on the target: period 10, time 95, target 100: 5
            // steps.
            NewBatch(static_cast<int>(std::min<std::int64_t>(until.period, until.target - time)),
                     until.log, until.logGeneration);
            // The history is this thread's during a run until.
            TakeTickStart();
            KeepTickStart();
        }
        RunSteps(deadline);
        if (!m_batch->tick.Finished())
            break;
        if (m_batch->log)
            until.lines += m_batch->line;
        until.measures.push_back(m_batch->measures);
        m_batch.reset();
    }
    // Seconds add up over batches for the steps-per-second figure.
    until.seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void CSimController::CollectRunUntil() {
    Until& until = *m_until;
    // Commands the window queued while the worker stepped reach the simulation now, on this
    // thread.
    if (m_inboxFull.load())
        TakeCommands();
    if (!until.lines.empty()) {
        if (m_logFile != nullptr && until.logGeneration == m_logGeneration)
            WriteLogLine(until.lines);
        until.lines.clear();
    }
    for (const TickMeasures& tick : until.measures)
        m_series.Add(tick);
    until.measures.clear();
    until.time = m_sim.Stats().time;
    // On shutdown the run ends without telling the host.
    if (until.reached || until.cancelled || m_shuttingDown) {
        EndRunUntil(!m_shuttingDown);
        return;
    }
    // The host may cancel from inside this call; the run then ends here instead of starting
    // another batch.
    m_host.RunUntilProgress();
    if (!m_until || m_until->cancelled) {
        EndRunUntil(true);
        return;
    }
    m_haltAsked = false;
    m_inFlight = true;
    m_worker->Start([this] { RunUntilBatch(); });
}

void CSimController::CancelRunUntil() {
    if (!m_until)
        return;
    m_until->cancelled = true;
    // The worker sees it between two steps; the batch is collected as usual.
    m_haltAsked = true;
}

void CSimController::EndRunUntil(bool tellHost) {
    m_until.reset();
    m_tickRunning = false;
    RecordObstacles();
    RefreshTraffic();
    if (!tellHost)
        return;
    m_host.RedrawNow();
    m_host.RefreshStatusPanes();
    m_host.RunUntilProgress();
}

CSimController::UntilProgress CSimController::RunUntilState() const {
    UntilProgress p;
    if (!m_until)
        return p;
    p.from = m_until->from;
    p.time = m_until->time;
    p.target = m_until->target;
    // Steps over seconds spent stepping: 2000 steps in 0.5 s give 4000; 0 before any batch has
    // run.
    p.stepsPerSecond =
        m_until->seconds > 0 ? static_cast<double>(p.time - p.from) / m_until->seconds : 0;
    return p;
}

RunCommandResult CSimController::RunCommandLine(const RunCircuitFile& circuit) const {
    // Refused while stopped, without a history, or during a run until, whose history belongs to
    // the worker.
    if (!m_running || m_history == nullptr || m_until) {
        RunCommandResult result;
        result.reason = InLanguage(m_language, "Aucun calcul n'est en cours.", "No run is going on.");
        return result;
    }
    // A tick begun and not ended is not part of what the command reproduces.
    return BuildRunCommand(*m_history, circuit, m_batch ? 1 : 0, m_language);
}
