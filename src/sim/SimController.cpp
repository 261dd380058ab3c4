#include "sim/SimController.h"

#include "model/CommandIds.h"
#include "model/Doc.h"
#include "sim/StatsFormat.h"

#include <algorithm>
#include <cstdint>

namespace {

constexpr int SimTimerId = 1;

// Clears the tick flag on every way out of a batch.
class TickGuard {
public:
    explicit TickGuard(bool& flag) : m_flag(flag) { m_flag = true; }
    ~TickGuard() { m_flag = false; }
    TickGuard(const TickGuard&) = delete;
    TickGuard& operator=(const TickGuard&) = delete;

private:
    bool& m_flag;
};

} // namespace

CSimController::CSimController(ISimHost& host, IRandomSource& random)
    : m_sim(random), m_host(host) {}

// The host may already be half destroyed when its controller goes: only the file is closed here.
CSimController::~CSimController() {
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
        OnSimPause();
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
    if (m_running) {
        if (m_logFile != nullptr)
            EmptyLog();
        // A fresh build sized to the grid as it is now, whatever the view allocated before.
        m_sim.AllocSimArrays(m_doc->m_width, m_doc->m_height);
        m_sim.BuildUnitGraph(*m_doc);
        m_host.RenderSimBackground();
    }
    m_host.RedrawNow();
    if (m_running)
        OnSimPause();
    m_host.RefreshStatusPanes();
}

void CSimController::OnSimPause() {
    if (m_timerActive)
        m_host.KillTimer();
    m_timerActive = !m_timerActive;
    if (m_timerActive)
        m_host.SetTimer(m_timerInterval);
}

void CSimController::SetTimerInterval(int ms) {
    m_timerInterval = ms;
    if (m_timerActive) {
        m_host.KillTimer();
        m_host.SetTimer(ms);
    }
}

void CSimController::OnSimAddObstacle() {
    if (m_running)
        m_sim.AddPendingObstacle();
}

void CSimController::OnLogEnable() {
    if (m_logFile != nullptr)
        m_logEnabled = !m_logEnabled;
}

void CSimController::OnTimer(int id) {
    if (id != SimTimerId || m_tickRunning)
        return;
    // A tick already queued when the run stopped finds nothing to step.
    if (!m_running || !m_sim.IsBuilt())
        return;
    {
        const TickGuard guard(m_tickRunning);
        const int steps = std::max(m_stepsPerTick, 1);
        const SimStats before = m_sim.Stats();
        // 64 bits: ten thousand steps of a large city's cars exceed a 32-bit sum.
        std::int64_t carSum = 0;
        for (int i = 0; i < steps; ++i) {
            if (m_beforeStep)
                m_beforeStep(m_sim);
            carSum += m_sim.CarCount();
            m_sim.Step();
        }
        SimStats& after = m_sim.Stats();
        ComputeBatchRates(before, after, steps);
        if (m_logEnabled && m_logFile != nullptr)
            WriteLogLine(FormatLogLine(before, after, AverageCars(carSum, steps)));
    }
    m_host.RedrawNow();
    m_host.RefreshStatusPanes();
}

void CSimController::ForceStop() {
    if (m_timerActive)
        m_host.KillTimer();
    m_timerActive = false;
    m_running = false;
}

std::string CSimController::StatisticsText() const {
    if (!m_running)
        return {};
    return FormatStatisticsText(m_sim.Stats(), m_sim.CarCount());
}

std::string CSimController::StatisticsText(std::string_view format) const {
    if (!m_running)
        return {};
    return FormatStatisticsText(m_sim.Stats(), m_sim.CarCount(), format);
}

bool CSimController::OnCommand(int id) {
    switch (id) {
    case ID_SIM_RUN:
        OnSimRun();
        return true;
    case ID_SIM_PAUSE:
        if (m_running)
            OnSimPause();
        return true;
    case ID_SIM_ADD_OBSTACLE:
        OnSimAddObstacle();
        return true;
    case ID_LOG_ENABLE:
        OnLogEnable();
        return true;
    default:
        return false;
    }
}

bool CSimController::OnUpdateCommand(CCmdUI& ui) {
    switch (ui.m_nID) {
    case ID_SIM_RUN:
        ui.SetCheck(m_running ? 1 : 0);
        return true;
    case ID_SIM_PAUSE:
        ui.Enable(m_running);
        ui.SetCheck(m_timerActive ? 0 : 1);
        return true;
    case ID_SIM_ADD_OBSTACLE:
        ui.Enable(m_running);
        return true;
    case ID_LOG_ENABLE:
        ui.Enable(m_logFile != nullptr);
        ui.SetCheck(m_logEnabled ? 1 : 0);
        return true;
    default:
        return false;
    }
}
