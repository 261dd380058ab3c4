#pragma once

#include "model/CmdTarget.h"
#include "model/Language.h"
#include "sim/Simulation.h"

#include <cstdio>
#include <functional>
#include <string>
#include <string_view>

class CDoc;

// What the run control needs of the window that shows the simulation. The Qt view implements it;
// the command-line runner and the tests use a few lines of their own.
class ISimHost {
public:
    virtual ~ISimHost() = default;
    virtual void SetTimer(int intervalMs) = 0; // (re)starts the periodic tick
    virtual void KillTimer() = 0;
    virtual void ShowMessage(int stringId) = 0; // 500: errors left in the network
    virtual void RedrawNow() = 0;
    virtual void RefreshStatusPanes() = 0;
    virtual void RenderSimBackground() = 0; // the network picture behind the cars
    virtual void ReportLogError(const std::string& message) = 0;
};

// The string of the run command's refusal.
inline constexpr int IDS_ERRORS_LEFT = 500;
inline constexpr const char* ErrorsLeftText =
    "Il reste des erreurs dans le réseau. Veuillez les corriger avant de commencer la simulation.";

// Run control of one view: start, pause, stop, ticks of m_stepsPerTick steps, batch statistics,
// the statistics text and the activity log.
class CSimController {
public:
    CSimController(ISimHost& host, IRandomSource& random);
    ~CSimController();
    CSimController(const CSimController&) = delete;
    CSimController& operator=(const CSimController&) = delete;

    void SetDocument(CDoc* doc);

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
    // The tick of timer 1: a batch of m_stepsPerTick steps, its statistics and its log line.
    void OnTimer(int id);
    // Leaves simulation mode without any check (the network the run was built from is gone):
    // stops the timer; cars, statistics and log stay. The caller redraws.
    void ForceStop();

    // The statistics pane's text, empty outside simulation mode; decimal point.
    std::string StatisticsText() const;
    // The same with the words of `format` (the statistics format in another language: the same
    // conversions in the same order).
    std::string StatisticsText(std::string_view format) const;

    // Commands of the view's map that need no window of their own.
    bool OnCommand(int id);
    bool OnUpdateCommand(CCmdUI& ui);

    // Called before every step of a batch (the runner uses it to add obstacle cars at a time).
    std::function<void(CSimulation&)> m_beforeStep;

    bool m_running = false;
    bool m_timerActive = false;
    int m_timerInterval = 20;
    int m_stepsPerTick = 1;
    bool m_logEnabled = false;
    // Set while a tick runs its batch: a tick that arrives meanwhile is dropped.
    bool m_tickRunning = false;
    // The language of the log error messages; the log lines themselves never change with it.
    Language m_language = Language::French;
    CSimulation m_sim;

private:
    void EmptyLog();
    void WriteLogLine(const std::string& line);
    void FailLog(int err);

    ISimHost& m_host;
    CDoc* m_doc = nullptr;
    std::FILE* m_logFile = nullptr;
    std::string m_logPath;
    std::string m_logOpenError;
};
