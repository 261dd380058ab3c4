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
        if (m_head.empty())
            return; // no lights
        const std::size_t slot = Slot(m_now);
        std::int32_t l = m_head[slot];
        m_head[slot] = None;
        while (l != None) {
            const auto index = static_cast<std::size_t>(l);
            const std::int32_t next = m_next[index];
            if (m_due[index] != m_now) {
                File(l, slot); // due in a later turn of the wheel
            } else {
                SimLight& light = lights[index];
                light.green = !light.green;
                Schedule(l, light.green ? light.greenTime : light.redTime, m_now + 1);
                changed(l);
            }
            l = next;
        }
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
        File(light, Slot(due));
    }
    void File(std::int32_t light, std::size_t slot) {
        m_next[static_cast<std::size_t>(light)] = m_head[slot];
        m_head[slot] = light;
    }

    static constexpr std::int32_t None = -1;
    std::int64_t m_now = 0;           // ticks since the last Reset
    std::vector<std::int64_t> m_due;  // per light, the tick at which it changes next
    // Lights by due tick, modulo WheelSize: one list per slot, linked through the lights
    // themselves, so that the wheel holds a fixed 4 bytes a light however the lights bunch up
    // from one slot to another over a run (slots of their own would each keep the room of the
    // largest crowd they ever held: tens of MB on a large city after a few thousand ticks).
    std::vector<std::int32_t> m_head; // per slot, its first light or None
    std::vector<std::int32_t> m_next; // per light, the next light of its slot or None
};
