#pragma once

#include "sim/Random.h"

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <vector>

// A random source that hands out scripted values in order, so that a test decides every draw of
// the simulation. Script the outcome itself: a draw modulo 100 of 99 never slows a car down.
// Once the script is used up it answers `fallback` and counts the extra draws.
class ScriptedRandom : public IRandomSource {
public:
    explicit ScriptedRandom(std::uint32_t fallback = 99) : m_fallback(fallback) {}
    ScriptedRandom(std::initializer_list<std::uint32_t> values, std::uint32_t fallback = 99)
        : m_values(values), m_fallback(fallback) {}

    std::uint32_t Next() override {
        ++m_drawn;
        if (m_pos < m_values.size())
            return m_values[m_pos++];
        ++m_extra;
        return m_fallback;
    }

    void Add(std::initializer_list<std::uint32_t> values) {
        m_values.insert(m_values.end(), values);
    }
    void Add(std::uint32_t value, std::size_t times) {
        m_values.insert(m_values.end(), times, value);
    }
    void SetFallback(std::uint32_t fallback) { m_fallback = fallback; }
    // Forgets the script and the counters.
    void Reset() {
        m_values.clear();
        m_pos = 0;
        m_extra = 0;
        m_drawn = 0;
    }

    std::size_t Remaining() const { return m_values.size() - m_pos; }
    bool AllConsumed() const { return m_pos == m_values.size(); }
    // Draws made after the script ran out.
    std::size_t ExtraDraws() const { return m_extra; }
    std::size_t TotalDraws() const { return m_drawn; }

private:
    std::vector<std::uint32_t> m_values;
    std::size_t m_pos = 0;
    std::size_t m_extra = 0;
    std::size_t m_drawn = 0;
    std::uint32_t m_fallback;
};
