#pragma once

#include <QString>

class CDoc;
class IRandomSource;

// What a circuit view needs from the application shell: the Properties window, the simulation
// control bar and the status bar. The shell registers one implementation at start-up; without
// one (tests of the view alone) the calls go nowhere.
class IViewShell {
public:
    virtual ~IViewShell() = default;
    // Reload the Properties window from doc's selection (null: the defaults).
    virtual void LoadSelection(CDoc* doc) = 0;
    // Show a view's timer interval and steps per tick on the control bar; -1 disables a slider.
    virtual void SetSimBarInterval(int intervalMs) = 0;
    virtual void SetSimBarPeriod(int stepsPerTick) = 0;
    // Refresh the status panes at once (after every simulation tick).
    virtual void RefreshStatusPanes() = 0;
    // A short message in the status bar's message pane.
    virtual void ShowStatusMessage(const QString& text) = 0;
};

void SetViewShell(IViewShell* shell);
IViewShell* GetViewShell();
