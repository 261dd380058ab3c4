#include "sim/SimController.h"

#include "model/CircuitFile.h"
#include "model/Doc.h"
#include "sim/RunHistory.h"
#include "sim/SimSnapshot.h"
#include "sim/SimWorker.h"
#include "sim/StatsFormat.h"

#include <algorithm>
#include <cstdint>

namespace {

constexpr int SimTimerId = 1;

} // namespace

CSimController::CSimController(ISimHost& host, IRandomSource& random)
    : m_sim(random), m_host(host) {}

// The host may already be half destroyed when its controller goes: nothing is asked of it here
// (a host that hands ticks to the worker calls Shutdown first), the worker only ends.
CSimController::~CSimController() {
    m_haltAsked = true;
    m_until.reset();
    m_worker.reset();
    if (m_logFile != nullptr)
        std::fclose(m_logFile);
}

void CSimController::SetDocument(CDoc* doc) {
    if (doc != m_doc && m_running)
        ForceStop();
    m_doc = doc;
}

void CSimController::OnSimRun() {
    if (m_timerActive) {
        StopTicking();
    } else {
        if (m_doc == nullptr)
            return;
        m_doc->CheckErrors();
        if (!m_doc->m_errors.empty()) {
            m_host.ShowMessage(IDS_ERRORS_LEFT);
            return;
        }
    }
    m_running = !m_running;
    // A stop ends the tick that was paused in its middle; a start begins afresh.
    DropBatch();
    if (m_running)
        BeginRun();
    m_host.RedrawNow();
    if (m_running)
        OnSimPause();
    m_host.RefreshStatusPanes();
}

// The run is built from copies of the document's nodes: the road ends it counts with stay its
// own, so that edits of the document never touch what a stepping thread reads. Only the road
// ends are kept once built: the simulation refers to no other node.
void CSimController::BuildRun() {
    auto circuit = std::make_unique<CDoc>();
    std::string error;
    // The document's own nodes: they always load.
    circuit->LoadFrom(m_doc->ToCircuitData(), error);
    // A fresh build sized to the grid as it is now, whatever the view allocated before.
    m_sim.AllocSimArrays(m_doc->m_width, m_doc->m_height);
    m_sim.BuildUnitGraph(*circuit);
    m_sim.SetUnitCounters(m_countUnits);
    m_series.Clear();

    m_roadEnds.clear();
    for (std::size_t i = 0; i < circuit->m_nodes.size(); ++i) {
        const CNode* copy = circuit->m_nodes[i].get();
        if (copy->m_type != RoadEnd)
            continue;
        // The copy belongs to this run alone, which hands it the document's statistics flag
        // between two steps; no document operation ever reaches it.
        CNode* own = const_cast<CNode*>(copy);
        m_roadEnds.push_back({m_doc->m_nodes[i].get(), own, own->m_props.statistics});
    }
    m_runCircuit = std::move(circuit);

    {
        const std::lock_guard lock(m_inboxMutex);
        m_inbox = {};
        m_inboxFull = false;
        m_obstacleTimes.clear();
        m_obstaclesToRecord.clear();
    }
    m_traffic[1 - m_front].Clear();
    RefreshTraffic();
}

void CSimController::OnSimPause() {
    if (m_until)
        return;
    if (m_timerActive) {
        StopTicking();
        // Paused in the middle of a tick: the picture shows where it stopped.
        if (m_batch) {
            m_host.RedrawNow();
            m_host.RefreshStatusPanes();
        }
        return;
    }
    m_timerActive = true;
    m_host.SetTimer(m_timerInterval);
}

// The step in progress ends; the rest of its tick waits for the run to go on.
void CSimController::StopTicking() {
    m_host.KillTimer();
    m_tickOwed = false;
    Halt();
    m_timerActive = false;
}

void CSimController::SetTimerInterval(int ms) {
    m_timerInterval = ms;
    if (m_timerActive) {
        m_host.KillTimer();
        m_host.SetTimer(ms);
    }
}

void CSimController::OnSimAddObstacle() {
    if (!m_running)
        return;
    const std::lock_guard lock(m_inboxMutex);
    if (m_inFlight) {
        ++m_inbox.obstacles;
        m_inboxFull = true;
        return;
    }
    m_sim.AddPendingObstacle();
    m_obstacleTimes.push_back(m_sim.Stats().time);
    m_obstaclesToRecord.push_back(m_sim.Stats().time);
}

void CSimController::SetUnitCounting(bool on) {
    m_countUnits = on;
    if (!m_sim.IsBuilt())
        return;
    {
        const std::lock_guard lock(m_inboxMutex);
        if (m_inFlight) {
            m_inbox.counting = on;
            m_inboxFull = true;
            return;
        }
    }
    if (on != m_sim.UnitCountersOn())
        m_sim.SetUnitCounters(on);
    RefreshTraffic();
}

std::vector<std::int64_t> CSimController::ObstacleRequestTimes() const {
    const std::lock_guard lock(m_inboxMutex);
    return m_obstacleTimes;
}

void CSimController::OnLogEnable() {
    if (m_logFile != nullptr)
        m_logEnabled = !m_logEnabled;
}

void CSimController::OnTimer(int id) {
    if (id != SimTimerId || m_tickRunning || m_inFlight)
        return;
    // A tick already queued when the run stopped or paused finds nothing to step.
    if (!m_running || !m_timerActive || !m_sim.IsBuilt())
        return;
    BeginTick();
    RunBatch();
    KeepTickStart();
    EndTick();
}

void CSimController::StartTick() {
    if (!m_running || !m_timerActive || !m_sim.IsBuilt() || m_until)
        return;
    if (m_inFlight) {
        // One tick owed is enough: the timer rests until it starts, rather than keep the
        // window's thread busy while the worker needs the core.
        m_host.KillTimer();
        m_tickOwed = true;
        m_worker->ExpectJob();
        return;
    }
    if (m_worker == nullptr)
        m_worker = std::make_unique<CSimWorker>([this] { m_host.WakeForTick(); });
    BeginTick();
    m_inFlight = true;
    m_worker->Start([this] { RunBatch(); });
}

void CSimController::CollectTick() {
    if (!m_inFlight || !m_worker->JobEnded())
        return;
    m_worker->Wait();
    m_inFlight = false;
    KeepTickStart();
    if (m_until) {
        CollectRunUntil();
        return;
    }
    EndTick(true);
}

// A tick reads the period and the log choice when it begins; a tick paused in its middle goes
// on with its own.
void CSimController::BeginTick() {
    SyncStatisticsFlags();
    if (!m_batch) {
        RecordObstacles();
        NewBatch(m_stepsPerTick, m_logEnabled && m_logFile != nullptr, m_logGeneration);
    }
    m_haltAsked = false;
    m_tickRunning = true;
}

// The tick's record comes first; its snapshot, when one is due, is taken by the thread that
// steps, before the first step (TakeTickStart), so that stepping back to this tick restores the
// state it starts from.
void CSimController::NewBatch(int steps, bool log, unsigned logGeneration) {
    m_batch = Batch{CTickBatch(m_sim, steps), log, logGeneration, {}, {}};
    m_snapshotDue = m_history != nullptr && m_history->IsStarted() &&
                    m_history->RecordTick(m_batch->tick.Steps());
    if (m_snapshotDue && m_spare == nullptr)
        m_spare = m_history->TakeSpare();
}

void CSimController::TakeTickStart() {
    if (!m_snapshotDue)
        return;
    m_snapshotDue = false;
    std::shared_ptr<SimSnapshot> snapshot = std::exchange(m_spare, nullptr);
    if (snapshot == nullptr)
        snapshot = std::make_shared<SimSnapshot>();
    TakeSnapshot(m_sim, *m_mt, *snapshot);
    m_tickStart = std::move(snapshot);
}

void CSimController::KeepTickStart() {
    if (m_tickStart != nullptr)
        m_history->KeepTickStart(std::move(m_tickStart));
    m_tickStart.reset();
}

void CSimController::RunBatch() {
    TakeTickStart();
    RunSteps({});
    m_traffic[1 - m_front].Take(m_sim, m_host.ShowsTraffic(), m_host.CountersWanted());
}

void CSimController::RunSteps(std::optional<std::chrono::steady_clock::time_point> deadline) {
    Batch& batch = *m_batch;
    while (!batch.tick.Finished()) {
        if (m_haltAsked.load(std::memory_order_relaxed))
            break;
        if (deadline && std::chrono::steady_clock::now() >= *deadline)
            break;
        if (m_inboxFull.load(std::memory_order_acquire))
            TakeCommands();
        if (m_beforeStep)
            m_beforeStep(m_sim);
        batch.tick.Step(m_sim);
    }
    if (batch.tick.Finished()) {
        TickResult result = batch.tick.Finish(m_sim, batch.log);
        batch.line = std::move(result.logLine);
        batch.measures = result.measures;
    }
}

void CSimController::TakeCommands() {
    const std::lock_guard lock(m_inboxMutex);
    for (int i = 0; i < m_inbox.obstacles; ++i) {
        m_sim.AddPendingObstacle();
        m_obstacleTimes.push_back(m_sim.Stats().time);
        m_obstaclesToRecord.push_back(m_sim.Stats().time);
    }
    for (const auto& [copy, flag] : m_inbox.statistics)
        copy->m_props.statistics = flag;
    if (m_inbox.counting && *m_inbox.counting != m_sim.UnitCountersOn())
        m_sim.SetUnitCounters(*m_inbox.counting);
    m_inbox = {};
    m_inboxFull = false;
}

void CSimController::EndTick(bool collected) {
    // Commands that came after the last step began are the next step's.
    if (m_inboxFull.load())
        TakeCommands();
    m_front = 1 - m_front;
    m_tickRunning = false;
    if (!m_batch || !m_batch->tick.Finished())
        return;
    const Batch batch = std::move(*m_batch);
    m_batch.reset();
    m_series.Add(batch.measures);
    if (batch.log && m_logFile != nullptr && batch.logGeneration == m_logGeneration)
        WriteLogLine(batch.line);
    // The next tick steps while this one is drawn: the one the timer asked for meanwhile, or the
    // one it is about to ask for. Left to the timer, that one would wait for the drawing when
    // the wake-up that collects this tick comes first.
    if (m_tickOwed || (collected && m_running && m_timerActive && m_host.TickDue())) {
        m_tickOwed = false;
        m_host.SetTimer(m_timerInterval);
        StartTick();
    }
    m_host.RedrawNow();
    m_host.RefreshStatusPanes();
    // A worker still stepping after the drawing leaves this thread waiting: it readies the
    // memory of a coming snapshot, which the worker would otherwise fault in itself.
    if (m_inFlight && m_history != nullptr && !m_worker->JobEnded())
        m_history->PrepareSpare();
}

void CSimController::Halt() {
    if (!m_inFlight)
        return;
    m_haltAsked = true;
    m_worker->Wait();
    m_inFlight = false;
    m_haltAsked = false;
    KeepTickStart();
    if (m_until) {
        m_until->cancelled = true;
        CollectRunUntil();
        return;
    }
    if (m_inboxFull.load())
        TakeCommands();
    if (m_batch && m_batch->tick.Finished()) {
        // It ran to its end before the halt: ended as any other tick, without a next one.
        const bool owed = std::exchange(m_tickOwed, false);
        EndTick();
        m_tickOwed = owed;
        return;
    }
    m_front = 1 - m_front;
    m_tickRunning = false;
}

void CSimController::DropBatch() {
    Halt();
    m_batch.reset();
    m_tickOwed = false;
    m_tickRunning = false;
}

void CSimController::Shutdown() {
    m_shuttingDown = true;
    DropBatch();
    m_worker.reset();
}

void CSimController::RefreshTraffic() {
    if (m_inFlight)
        return;
    m_traffic[m_front].Take(m_sim, m_host.ShowsTraffic(), m_host.CountersWanted());
}

void CSimController::OnDocumentChanged() {
    if (m_running)
        SyncStatisticsFlags();
}

void CSimController::OnNodesDeleting(const std::vector<const CNode*>& nodes) {
    if (m_roadEnds.empty())
        return;
    SyncStatisticsFlags();
    // A whole document may be going: look the nodes up in a sorted copy.
    std::vector<const CNode*> doomed(nodes);
    std::sort(doomed.begin(), doomed.end(), std::less<>());
    for (RoadEndCopy& end : m_roadEnds)
        if (end.node != nullptr && std::binary_search(doomed.begin(), doomed.end(), end.node, std::less<>()))
            end.node = nullptr;
}

void CSimController::SyncStatisticsFlags() {
    const std::lock_guard lock(m_inboxMutex);
    for (RoadEndCopy& end : m_roadEnds) {
        if (end.node == nullptr || end.node->m_props.statistics == end.sent)
            continue;
        end.sent = end.node->m_props.statistics;
        // The history is the window's thread's, except during a run until (no edits then).
        if (m_history != nullptr && m_running && !m_until)
            m_history->NoteStatisticsFlagChanged();
        if (m_inFlight) {
            m_inbox.statistics.emplace_back(end.copy, end.sent);
            m_inboxFull = true;
        } else {
            end.copy->m_props.statistics = end.sent;
        }
    }
}

void CSimController::StopRun() {
    if (!m_running)
        return;
    if (m_timerActive)
        StopTicking();
    m_running = false;
    DropBatch();
    m_host.RedrawNow();
    m_host.RefreshStatusPanes();
}

void CSimController::ForceStop() {
    if (m_timerActive)
        m_host.KillTimer();
    DropBatch();
    m_timerActive = false;
    m_running = false;
}

std::string CSimController::StatisticsText() const {
    if (!m_running)
        return {};
    return FormatStatisticsText(Traffic().stats, Traffic().carCount);
}

std::string CSimController::StatisticsText(std::string_view format) const {
    if (!m_running)
        return {};
    return FormatStatisticsText(Traffic().stats, Traffic().carCount, format);
}
