#pragma once

#include "view/CmdTarget.h"

class CSimController;

// The run control's stage of a view's command route: turns the menu ids of the simulation into
// the run control's operations and their menu states. Commands that need a window of their own
// (dialogs, the log file) are the view's.
class CSimCommands : public CCmdTarget {
public:
    explicit CSimCommands(CSimController& sim) : m_sim(sim) {}

    bool OnCommand(int id) override;
    bool OnUpdateCommand(CCmdUI& ui) override;

private:
    CSimController& m_sim;
};
