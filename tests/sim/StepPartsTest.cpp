// The step's own bookkeeping, checked against the plain form it stands for: the light schedule
// against counting every light down, the unit sets against a sorted list.
#include "sim/LightSchedule.h"
#include "sim/UnitSet.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <vector>

namespace {

SimLight Light(bool green, int countdown, int greenTime, int redTime) {
    SimLight light;
    light.green = green;
    light.countdown = countdown;
    light.greenTime = greenTime;
    light.redTime = redTime;
    return light;
}

} // namespace

// Every light must change at the very tick SimLight::Tick changes it and show the same countdown
// between ticks, whatever its durations: 0, longer than one turn of the schedule's wheel, or
// negative (from a file: counted down the long way round).
TEST(LightSchedule, ChangesEveryLightWhenCountingDownWould) {
    const std::vector<SimLight> start = {
        Light(true, 0, 0, 0),        Light(false, 3, 2, 5),     Light(true, 1023, 1, 1),
        Light(false, 1024, 3, 1500), Light(true, 2500, 1024, 0), Light(false, -1, 4, 4),
        Light(true, 5, -3, 7),       Light(false, 2, 1023, 2047),
    };
    std::vector<SimLight> counted = start;
    std::vector<SimLight> scheduled = start;
    LightSchedule schedule;
    schedule.Reset(scheduled);
    for (int tick = 0; tick < 6000; ++tick) {
        std::set<int> expected;
        for (std::size_t l = 0; l < counted.size(); ++l) {
            const bool green = counted[l].green;
            counted[l].Tick();
            if (counted[l].green != green)
                expected.insert(static_cast<int>(l));
        }
        std::set<int> changed;
        schedule.Tick(scheduled, [&changed](int l) { EXPECT_TRUE(changed.insert(l).second); });
        ASSERT_EQ(changed, expected) << "tick " << tick;
        if (tick % 97 == 0 || tick > 5990) {
            schedule.WriteCountdowns(scheduled);
            for (std::size_t l = 0; l < counted.size(); ++l) {
                ASSERT_EQ(scheduled[l].green, counted[l].green) << "light " << l << " tick " << tick;
                ASSERT_EQ(scheduled[l].countdown, counted[l].countdown)
                    << "light " << l << " tick " << tick;
            }
        }
        // Scheduling again from the written countdowns changes nothing.
        if (tick == 3000) {
            schedule.WriteCountdowns(scheduled);
            schedule.Reset(scheduled);
        }
    }
}

// Lights that change together move from one slot of the wheel to the next over a run (here a
// period of 12 ticks visits a quarter of the slots): the schedule must not keep room for the
// whole crowd in every slot it has passed through.
TEST(LightSchedule, HoldsTheSameMemoryThroughoutARun) {
    std::vector<SimLight> lights(2000, Light(true, 3, 7, 5));
    LightSchedule schedule;
    schedule.Reset(lights);
    const std::size_t bytes = schedule.Bytes();
    SimLight counted = lights.front();
    int expected = 0;
    int changes = 0;
    for (int tick = 0; tick < 3000; ++tick) {
        const bool green = counted.green;
        counted.Tick();
        expected += counted.green != green ? 2000 : 0;
        schedule.Tick(lights, [&changes](int) { ++changes; });
    }
    EXPECT_EQ(changes, expected);
    EXPECT_EQ(schedule.Bytes(), bytes);
}

TEST(LightSchedule, WithoutLightsTicksNothing) {
    std::vector<SimLight> none;
    LightSchedule schedule;
    schedule.Reset(none);
    int calls = 0;
    schedule.Tick(none, [&calls](int) { ++calls; });
    schedule.WriteCountdowns(none);
    EXPECT_EQ(calls, 0);
}

// A set is read back in increasing order and left empty, whether it is read as a dense set (16
// bits of a word taken without a test) or a sparse one (4), with words holding more bits than
// that, bits at the ends of words and the last unit.
TEST(UnitSet, ReadsBackInOrderAndEmpties) {
    constexpr std::size_t Units = 300;
    struct Case {
        const char* name;
        std::vector<std::size_t> units;
    };
    std::vector<std::size_t> fullWord;
    for (std::size_t u = 64; u < 128; ++u)
        fullWord.push_back(u);
    const Case cases[] = {
        {"empty", {}},
        {"one", {5}},
        {"ends of words and the last unit", {0, 63, 64, 127, 128, 255, 256, Units - 1}},
        {"five in a word", {200, 199, 198, 201, 197}},
        {"a whole word", fullWord},
        {"seventeen and more", {1, 3, 5, 7, 9, 11, 13, 15, 17, 19, 21, 23, 25, 27, 29, 31, 33, 35, 290}},
    };
    for (const Case& c : cases) {
        for (const int expected : {0, 1000}) {
            SCOPED_TRACE(testing::Message() << c.name << ", expected " << expected);
            UnitSet set;
            set.Allocate(Units);
            for (const std::size_t u : c.units) {
                set.Add(u);
                set.Add(u + 1 < Units ? u + 1 : u, false); // adds nothing
            }
            const std::set<std::size_t> sorted(c.units.begin(), c.units.end());
            std::vector<std::int32_t> out(Units + 16, -1);
            const int n = set.Take(out.data(), expected);
            ASSERT_EQ(static_cast<std::size_t>(n), sorted.size());
            std::size_t k = 0;
            for (const std::size_t u : sorted)
                EXPECT_EQ(out[k++], static_cast<std::int32_t>(u));
            EXPECT_EQ(set.Take(out.data(), expected), 0);
        }
    }
}

TEST(UnitSet, TakeAllMovesEveryUnitAcross) {
    UnitSet from;
    UnitSet into;
    from.Allocate(200);
    into.Allocate(200);
    from.Add(3);
    from.Add(130);
    into.Add(3);
    into.Add(199);
    into.TakeAll(from);
    std::vector<std::int32_t> out(216, -1);
    ASSERT_EQ(into.Take(out.data(), 0), 3);
    EXPECT_EQ(out[0], 3);
    EXPECT_EQ(out[1], 130);
    EXPECT_EQ(out[2], 199);
    EXPECT_EQ(from.Take(out.data(), 0), 0);
}
