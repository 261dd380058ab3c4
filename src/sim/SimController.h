#pragma once

#include "model/Language.h"
#include "sim/Measures.h"
#include "sim/Simulation.h"
#include "sim/TickBatch.h"
#include "sim/TrafficSnapshot.h"

#include "sim/RunCommand.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class CDoc;
class CMtRandom;
class CNode;
class CRunHistory;
class CSimWorker;
struct SimSnapshot;

// What the run control needs of the window that shows the simulation. The Qt view implements it;
// the command-line runner and the tests use a few lines of their own.
class ISimHost {
public:
    virtual ~ISimHost() = default;
    virtual void SetTimer(int intervalMs) = 0; // (re)starts the periodic tick
    virtual void KillTimer() = 0;
    // The periodic tick would come now: its interval is over (at once for an interval of 0).
    // A tick collected from the worker then starts the next one before it is drawn.
    virtual bool TickDue() const { return false; }
    virtual void ShowMessage(int stringId) = 0; // 500: errors left in the network
    virtual void RedrawNow() = 0;
    virtual void RefreshStatusPanes() = 0;
    virtual void RenderSimBackground() = 0; // the network picture behind the cars
    virtual void ReportLogError(const std::string& message) = 0;
    // Called on the worker's thread when a tick handed to it by StartTick has run: the host has
    // CSimController::CollectTick called on its own thread. Only hosts that call StartTick.
    virtual void WakeForTick() {}
    // False for a host that never draws the traffic: the copy for the picture is spared.
    virtual bool ShowsTraffic() const { return true; }
    // What the copy for the picture takes of the per-unit counters (all of them by default).
    // Called on the thread that copies: the worker's too.
    virtual CounterRequest CountersWanted() const { return {}; }
    // A short notice for the status bar (French).
    virtual void ShowStatus(const std::string& /*message*/) {}
    // A run until a time advanced by one batch of ticks, or ended (RunUntilActive() false).
    virtual void RunUntilProgress() {}
};

// The string of the run command's refusal.
inline constexpr int IDS_ERRORS_LEFT = 500;
inline constexpr const char* ErrorsLeftText =
    "Il reste des erreurs dans le réseau. Veuillez les corriger avant de commencer la simulation.";

// Run control of one view: start, pause, stop, ticks of m_stepsPerTick steps, batch statistics,
// the statistics text and the activity log.
//
// A tick runs either on the caller's thread (OnTimer) or on a worker thread (StartTick, then
// CollectTick once the host is woken), which leaves the window's thread free. While a tick is on
// the worker, the simulation belongs to the worker: the window reads Traffic(), a copy taken at
// the end of each tick, and commands reach the simulation between two steps. Pause and stop wait
// for the step in progress, not for the tick.
class CSimController {
public:
    CSimController(ISimHost& host, IRandomSource& random);
    ~CSimController();
    CSimController(const CSimController&) = delete;
    CSimController& operator=(const CSimController&) = delete;

    void SetDocument(CDoc* doc);
    bool HasDocument() const { return m_doc != nullptr; }

    void OnSimRun();
    void OnSimPause();
    void SetTimerInterval(int ms);
    void OnSimAddObstacle();
    void OnLogEnable();
    // Opens (creates or empties) the log and switches logging on. False when the file cannot be
    // opened: no log is open then, and LastLogOpenError() says why.
    bool OpenLog(const std::string& path);
    // Takes over a stream already open for writing (the runner's standard output) as the log.
    void AttachLog(std::FILE* file, const std::string& name);
    void CloseLog();
    const std::string& LastLogOpenError() const { return m_logOpenError; }
    bool IsLogOpen() const { return m_logFile != nullptr; }
    const std::string& LogPath() const { return m_logPath; }
    // The name the log file dialog proposes: the open log, else the circuit's path as .csv.
    std::string ProposedLogPath() const;
    // The tick of timer 1: a batch of m_stepsPerTick steps, its statistics and its log line, on
    // the caller's thread. Dropped while a tick runs, and while the run is paused.
    void OnTimer(int id);
    // The same tick handed to the worker thread. A tick asked for while the last one still runs
    // starts as soon as that one is collected, before its picture is drawn: stepping and drawing
    // overlap.
    void StartTick();
    // On the host's thread, after WakeForTick: ends the tick the worker ran (log line, next tick,
    // redraw, status panes). Does nothing when there is nothing to collect.
    void CollectTick();
    // A tick is on the worker thread.
    bool TickInFlight() const { return m_inFlight; }
    // Stops the worker for good: waits for the step in progress. A host that calls StartTick
    // calls this before it goes, so that no tick wakes it any more.
    void Shutdown();
    // Stops a run as the run command does, without its check of the network: the window
    // returns to editing; cars, statistics and log stay.
    void StopRun();
    // Leaves simulation mode without any check (the network the run was built from is gone):
    // stops the timer; cars, statistics and log stay. The caller redraws.
    void ForceStop();

    // The document's nodes changed: the statistics flags of road ends reach the run between two
    // steps. The run reads copies of its road ends, never the document's nodes.
    void OnDocumentChanged();
    // The document is about to destroy these nodes: their road ends keep their last flag.
    void OnNodesDeleting(const std::vector<const CNode*>& nodes);

    // What the window draws and the status panes show: the run as of the end of the last tick.
    const TrafficSnapshot& Traffic() const { return m_traffic[m_front]; }
    // Copies the simulation into Traffic() now, for callers that step or change m_sim
    // themselves. Not while a tick is in flight.
    void RefreshTraffic();
    // The measures of every tick of the run since it started, on the host's thread: a tick's
    // entry is added when the tick ends, with its log line.
    const CMeasureSeries& Series() const { return m_series; }
    // Per road unit counting, for the heatmap: switched on or off between two steps (from the
    // start of the run when asked for before it); it holds for later runs too.
    void SetUnitCounting(bool on);
    bool UnitCounting() const { return m_countUnits; }
    // Simulation time of the step in which each obstacle request of this run took effect.
    std::vector<std::int64_t> ObstacleRequestTimes() const;

    // The statistics pane's text, empty outside simulation mode; decimal point.
    std::string StatisticsText() const;
    // The same with the words of `format` (the statistics format in another language: the same
    // conversions in the same order).
    std::string StatisticsText(std::string_view format) const;

    // Time control (SimControllerTime.cpp). Runs seeded by the controller and recorded, so that
    // they can be stepped, stepped back, reset and reproduced by a command line. `random` is the
    // source the controller was given. Without it the runs draw from the source as it stands.
    void EnableTimeControl(CMtRandom& random);
    bool HasTimeControl() const { return m_history != nullptr; }
    // The seed of this window's next runs, or none for a new seed at every start.
    void SetFixedSeed(std::optional<std::uint32_t> seed);
    std::optional<std::uint32_t> FixedSeed() const { return m_fixedSeed; }
    // The seed of the run in progress, else of the last run; else the fixed seed.
    std::optional<std::uint32_t> ShownSeed() const;
    // One tick, then paused; from Stopped the run is built first. The tick runs on the worker.
    void OnSimStep();
    // Back to the start of the last tick (one paused in its middle: its start).
    void OnSimStepBack();
    bool CanStepBack() const;
    // Back to time 0, paused, with the same seed; stopped: the next start keeps the last seed.
    void OnSimReset();
    bool CanReset() const;
    // Ticks of the current period without drawing until the time reaches `target`, in batches
    // on the worker; the host is told after each batch. False when there is nothing to run.
    bool StartRunUntil(std::int64_t target);
    void CancelRunUntil();
    bool RunUntilActive() const { return m_until.has_value(); }
    struct UntilProgress {
        std::int64_t from = 0;
        std::int64_t time = 0;
        std::int64_t target = 0;
        double stepsPerSecond = 0;
    };
    UntilProgress RunUntilState() const;
    // The trafilane-sim command that reproduces this run up to its last whole tick.
    RunCommandResult RunCommandLine(const RunCircuitFile& circuit) const;
    // The simulation time of the current state (not while a tick is in flight).
    std::int64_t CurrentTime() const;

    // Called before every step of a batch, on the thread that steps (the runner uses it to add
    // obstacle cars at a time).
    std::function<void(CSimulation&)> m_beforeStep;

    bool m_running = false;
    bool m_timerActive = false;
    int m_timerInterval = 20;
    int m_stepsPerTick = 1;
    bool m_logEnabled = false;
    // Set while a tick runs its batch: a tick of this run that arrives meanwhile is dropped.
    // Each run has its own, so that the runs of several windows never hold one another up.
    bool m_tickRunning = false;
    // The language of the log error messages; the log lines themselves never change with it.
    Language m_language = Language::French;
    CSimulation m_sim;

private:
    // A tick from its start to its log line; it survives a pause in its middle.
    struct Batch {
        CTickBatch tick;
        bool log = false;
        unsigned logGeneration = 0;
        std::string line;
        TickMeasures measures;
    };
    // A run until a time, between its batches.
    struct Until {
        std::int64_t from = 0;
        std::int64_t target = 0;
        std::int64_t time = 0; // as of the last batch collected
        double seconds = 0;    // spent stepping
        int period = 1;
        bool log = false;
        unsigned logGeneration = 0;
        // Written by the worker's batch, read by the window's thread between batches.
        std::string lines; // log lines of the batch, written by the host
        std::vector<TickMeasures> measures; // of the batch's ticks, added to the run's series
        bool reached = false;
        bool cancelled = false;
    };
    // Commands for the simulation while it belongs to the worker.
    struct Inbox {
        int obstacles = 0;
        std::optional<bool> counting;
        std::vector<std::pair<CNode*, int>> statistics; // road-end copy, new flag
    };
    // A document road end and the copy the run reads.
    struct RoadEndCopy {
        const CNode* node = nullptr; // null once the node is gone
        CNode* copy = nullptr;
        int sent = 1; // the flag last handed to the run
    };

    void BuildRun();
    // Seeds the run just built and starts its record.
    void StartHistory();
    // From Stopped: checks and builds the run, paused. False when the network has errors.
    bool StartPaused();
    // Pauses the timer, waits for the step in progress.
    void PauseForControl();
    void BeginRun();
    void NewBatch(int steps, bool log, unsigned logGeneration);
    void BeginTick();
    // On the thread that steps, before the first step of a new tick: its snapshot for the run's
    // history, when one is due. The window's thread reads the history meanwhile.
    void TakeTickStart();
    // On the thread that owns the history, once the stepping thread is done: hands the snapshot
    // TakeTickStart took to the history.
    void KeepTickStart();
    // The worker's job of a run until: ticks for a few tens of milliseconds.
    void RunUntilBatch();
    void CollectRunUntil();
    void EndRunUntil(bool tellHost);
    // Obstacle cars taken by the simulation, into the run's record.
    void RecordObstacles();
    // Cuts the open log back to the ticks before `time`, when it has been this run's log since.
    void CutLogTo(std::int64_t time);
    // Runs the steps of m_batch that are left, on whichever thread owns the simulation; stops
    // early when a halt is asked for.
    void RunBatch();
    // The steps of m_batch that are left, until a halt is asked for or the deadline passes.
    void RunSteps(std::optional<std::chrono::steady_clock::time_point> deadline);
    void TakeCommands();
    // On the host's thread, the simulation idle: the copy for the picture, and for a whole
    // batch its log line and the redraw. `collected`: a tick of the worker, after which the
    // next one starts before the redraw when the timer asked for it or is about to.
    void EndTick(bool collected = false);
    // Waits for the step in progress on the worker; the batch stays, half done or done.
    void Halt();
    void DropBatch();
    void StopTicking();
    void SyncStatisticsFlags();
    void EmptyLog();
    void WriteLogLine(const std::string& line);
    void FailLog(int err);

    ISimHost& m_host;
    CDoc* m_doc = nullptr;
    std::FILE* m_logFile = nullptr;
    std::string m_logPath;
    std::string m_logOpenError;
    unsigned m_logGeneration = 0; // changes with every log opened or closed

    std::optional<Batch> m_batch;
    bool m_inFlight = false;
    bool m_tickOwed = false;
    std::atomic<bool> m_haltAsked{false};
    TrafficSnapshot m_traffic[2];
    int m_front = 0;
    CMeasureSeries m_series;
    bool m_countUnits = false;

    mutable std::mutex m_inboxMutex;
    Inbox m_inbox;
    std::atomic<bool> m_inboxFull{false};
    std::vector<std::int64_t> m_obstacleTimes; // under m_inboxMutex
    std::vector<std::int64_t> m_obstaclesToRecord; // under m_inboxMutex

    // Time control.
    CMtRandom* m_mt = nullptr;
    std::unique_ptr<CRunHistory> m_history;
    bool m_snapshotDue = false;                   // for the tick just recorded
    std::shared_ptr<const SimSnapshot> m_tickStart; // taken, not yet kept
    std::shared_ptr<SimSnapshot> m_spare; // one the history let go of, for the next to reuse
    std::optional<std::uint32_t> m_fixedSeed;
    std::optional<std::uint32_t> m_runSeed; // of the run in progress or the last one
    bool m_reuseSeed = false;               // reset: the next start keeps m_runSeed
    std::int64_t m_logFrom = 0;             // the open log holds this run's ticks from then on
    std::optional<Until> m_until;
    bool m_shuttingDown = false;

    // The road ends the run counts with, copied from the document at the start.
    // The circuit the run was built from: a copy of the document's nodes, whose road ends the
    // run reads.
    std::unique_ptr<CDoc> m_runCircuit;
    std::vector<RoadEndCopy> m_roadEnds;

    std::unique_ptr<CSimWorker> m_worker; // last: its thread goes first
};
