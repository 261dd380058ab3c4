/*
 * Sets up the timing wheel, reads the countdowns back out of it, and reports its memory.
 */
#include "sim/LightSchedule.h"

void LightSchedule::Reset(const std::vector<SimLight>& lights) {
    m_now = 0;
    m_due.assign(lights.size(), 0);
    m_next.assign(lights.size(), None);
    // With no lights the wheel stays empty, which Tick treats as the sign to return at once.
    m_head.assign(lights.empty() ? 0 : WheelSize, None);
    for (std::size_t l = 0; l < lights.size(); ++l)
        Schedule(static_cast<std::int32_t>(l), lights[l].countdown, m_now);
}

void LightSchedule::WriteCountdowns(std::vector<SimLight>& lights) const {
    for (std::size_t l = 0; l < lights.size() && l < m_due.size(); ++l)
        lights[l].countdown = static_cast<int>(static_cast<std::uint32_t>(m_due[l] - m_now));
}

std::size_t LightSchedule::Bytes() const {
    return m_due.capacity() * sizeof(std::int64_t) +
           (m_head.capacity() + m_next.capacity()) * sizeof(std::int32_t);
}
