/*
 * Draws a text bar that overwrites one terminal line by returning to its start with a carriage
 * return. The bar stays hidden for the first 700 ms and is then redrawn at most every 100 ms.
 * Finish blanks the line so that later output starts clean.
 */
#include "cli/ProgressBar.h"

#include <algorithm>
#include <ostream>
#include <string>

namespace {

constexpr auto ShowAfter = std::chrono::milliseconds(700);
constexpr auto RedrawEvery = std::chrono::milliseconds(100);
constexpr int BarWidth = 40;
constexpr int LineWidth = BarWidth + 40;

} // namespace

// A total of zero or less disables the bar, which also keeps Update from dividing by zero.
CProgressBar::CProgressBar(std::ostream& out, bool enabled, long long total)
    : m_out(out), m_enabled(enabled && total > 0), m_total(total), m_start(Clock::now()),
      m_lastDraw(m_start) {}

void CProgressBar::Update(long long done) {
    if (!m_enabled)
        return;
    const Clock::time_point now = Clock::now();
    if (now - m_start < ShowAfter || (m_shown && now - m_lastDraw < RedrawEvery))
        return;
    m_lastDraw = now;
    m_shown = true;
    done = std::clamp(done, 0LL, m_total);
    // Integer scaling after the clamp: 25 done out of 100 fills 10 of the 40 cells and shows 25 %.
    const auto filled = static_cast<int>(done * BarWidth / m_total);
    const auto percent = static_cast<int>(done * 100 / m_total);
    m_out << "\r[" << std::string(static_cast<std::size_t>(filled), '#')
          << std::string(static_cast<std::size_t>(BarWidth - filled), ' ') << "] " << percent
          << " %  " << done << '/' << m_total << std::flush;
}

void CProgressBar::Finish() {
    if (!m_shown)
        return;
    // LineWidth spaces cover the bar and its counts before the cursor goes back to the line's
    // start.
    m_out << '\r' << std::string(LineWidth, ' ') << '\r' << std::flush;
    m_shown = false;
}
