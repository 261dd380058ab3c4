#pragma once

#include <chrono>
#include <iosfwd>

// A one-line progress bar on a terminal. It appears only once a run has lasted a moment, so
// short runs print nothing, and is redrawn a few times a second at most.
class CProgressBar {
public:
    CProgressBar(std::ostream& out, bool enabled, long long total);
    void Update(long long done);
    // Erases the bar, if it was shown.
    void Finish();

private:
    using Clock = std::chrono::steady_clock;

    std::ostream& m_out;
    bool m_enabled;
    long long m_total;
    Clock::time_point m_start;
    Clock::time_point m_lastDraw;
    bool m_shown = false;
};
