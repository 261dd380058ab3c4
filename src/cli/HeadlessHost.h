#pragma once

#include "sim/SimController.h"

#include <iosfwd>

// The window of a run without a window: no timer (the runner calls the ticks itself), no
// drawing; messages go to the error stream.
class CHeadlessHost : public ISimHost {
public:
    explicit CHeadlessHost(std::ostream& err) : m_err(err) {}

    void SetTimer(int intervalMs) override { (void)intervalMs; }
    void KillTimer() override {}
    void ShowMessage(int stringId) override;
    void RedrawNow() override {}
    void RefreshStatusPanes() override {}
    void RenderSimBackground() override {}
    void ReportLogError(const std::string& message) override;
    bool ShowsTraffic() const override { return false; }

    bool LogFailed() const { return m_logFailed; }

private:
    std::ostream& m_err;
    bool m_logFailed = false;
};
