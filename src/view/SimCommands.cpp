/*
 * Routes the simulation's menu commands to the run controller and sets their menu states from its
 * flags and queries. Both handlers return true for each id they own and false otherwise, so later
 * stages of the command route can take the rest. OnCommand only forwards the command, except that
 * pause is ignored while nothing runs. OnUpdateCommand sets the enabled and checked states and,
 * for the seed entry, its text.
 */
#include "view/SimCommands.h"

#include "sim/SimController.h"
#include "view/CommandIds.h"

#include <QCoreApplication>

#include <cstdint>
#include <optional>
#include <string>

bool CSimCommands::OnCommand(int id) {
    switch (id) {
    case ID_SIM_RUN:
        m_sim.OnSimRun();
        return true;
    case ID_SIM_PAUSE:
        if (m_sim.m_running)
            m_sim.OnSimPause();
        return true;
    case ID_SIM_ADD_OBSTACLE:
        m_sim.OnSimAddObstacle();
        return true;
    case ID_LOG_ENABLE:
        m_sim.OnLogEnable();
        return true;
    case ID_SIM_STEP:
        m_sim.OnSimStep();
        return true;
    case ID_SIM_STEP_BACK:
        m_sim.OnSimStepBack();
        return true;
    case ID_SIM_RESET:
        m_sim.OnSimReset();
        return true;
    default:
        return false;
    }
}

bool CSimCommands::OnUpdateCommand(CCmdUI& ui) {
    switch (ui.m_nID) {
    case ID_SIM_RUN:
        ui.SetCheck(m_sim.m_running ? 1 : 0);
        return true;
    case ID_SIM_PAUSE:
        ui.Enable(m_sim.m_running);
        // Pause is usable only during a run, and shows checked while the run's timer is stopped.
        ui.SetCheck(m_sim.m_timerActive ? 0 : 1);
        return true;
    case ID_SIM_ADD_OBSTACLE:
        ui.Enable(m_sim.m_running);
        return true;
    case ID_LOG_ENABLE:
        ui.Enable(m_sim.IsLogOpen());
        ui.SetCheck(m_sim.m_logEnabled ? 1 : 0);
        return true;
    case ID_SIM_STEP:
        // Stepping, like run-until and choosing a seed below, needs time control, no run-until in
        // progress and an open document.
        ui.Enable(m_sim.HasTimeControl() && !m_sim.RunUntilActive() && m_sim.HasDocument());
        return true;
    case ID_SIM_STEP_BACK:
        ui.Enable(m_sim.CanStepBack());
        return true;
    case ID_SIM_RESET:
        ui.Enable(m_sim.CanReset());
        return true;
    case ID_SIM_RUN_UNTIL:
    case ID_SIM_CHOOSE_SEED:
        ui.Enable(m_sim.HasTimeControl() && !m_sim.RunUntilActive() && m_sim.HasDocument());
        return true;
    case ID_SIM_COPY_COMMAND:
        ui.Enable(m_sim.HasTimeControl() && !m_sim.RunUntilActive() && m_sim.m_running);
        return true;
    // This entry only shows the seed and is never enabled. Its text names the shown seed, or says
    // that a new one is drawn at each launch.
    case ID_SIM_SEED_INFO: {
        ui.Enable(false);
        const std::optional<std::uint32_t> seed = m_sim.ShownSeed();
        const QString text =
            seed ? QCoreApplication::translate("CSimCommands", "Graine : %1").arg(*seed)
                 : QCoreApplication::translate("CSimCommands",
                                               "Graine : nouvelle à chaque lancement");
        ui.SetText(text.toStdString());
        return true;
    }
    default:
        return false;
    }
}
