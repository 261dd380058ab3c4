#pragma once

#include "sim/SimTypes.h"

#include <cstddef>
#include <cstdint>
#include <vector>

// When each light next changes colour, so that a step touches only the lights that change in it
// instead of counting every light down: a large city has tens of thousands of lights, of which
// a few in a hundred change at a given step. A light's countdown follows from it (the ticks left
// before its change) and is written out only when someone reads it.
class LightSchedule {
public:
    // Schedules every light from its countdown, as it stands before the next tick.
    void Reset(const std::vector<SimLight>& lights);

    // One tick: every light due now changes colour and starts its next countdown, exactly as
    // SimLight::Tick would; `changed` is called with the index of each, in no particular order.
    template <class Changed>
    void Tick(std::vector<SimLight>& lights, Changed&& changed) {
        if (m_wheel.empty())
            return; // no lights
        const std::size_t slot = Slot(m_now);
        m_current.swap(m_wheel[slot]);
        for (const std::int32_t l : m_current) {
            const auto index = static_cast<std::size_t>(l);
            if (m_due[index] != m_now) {
                m_wheel[slot].push_back(l); // due in a later turn of the wheel
                continue;
            }
            SimLight& light = lights[index];
            light.green = !light.green;
            Schedule(l, light.green ? light.greenTime : light.redTime, m_now + 1);
            changed(l);
        }
        m_current.clear();
        ++m_now;
    }

    // Writes into `lights` (the scheduled lights or a copy of them) every countdown as it stands
    // now.
    void WriteCountdowns(std::vector<SimLight>& lights) const;
    std::size_t Bytes() const;

private:
    static constexpr std::size_t WheelSize = 1024;
    static std::size_t Slot(std::int64_t tick) {
        return static_cast<std::size_t>(tick) & (WheelSize - 1);
    }
    // A countdown of c ticks from `from` changes the light at tick from + c; a negative duration
    // counts down the long way round, as an unsigned number.
    void Schedule(std::int32_t light, int countdown, std::int64_t from) {
        const std::int64_t due = from + static_cast<std::uint32_t>(countdown);
        m_due[static_cast<std::size_t>(light)] = due;
        m_wheel[Slot(due)].push_back(light);
    }

    std::int64_t m_now = 0;           // ticks since the last Reset
    std::vector<std::int64_t> m_due;  // per light, the tick at which it changes next
    std::vector<std::vector<std::int32_t>> m_wheel; // lights by due tick, modulo WheelSize
    std::vector<std::int32_t> m_current;            // the slot being ticked
};
