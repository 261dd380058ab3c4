#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

// Every random decision of the simulation is one call of Next(), reduced modulo a bound (100 for
// percentages, the number of waiting cars when a unit picks one). Tests script the values.
class IRandomSource {
public:
    virtual ~IRandomSource() = default;
    virtual std::uint32_t Next() = 0;
    int Draw(int bound) { return static_cast<int>(Next() % static_cast<std::uint32_t>(bound)); }
    // The next `count` outputs, exactly as `count` calls of Next() would give them. The step
    // takes the draws it knows it will make in one go.
    virtual void Fill(std::uint32_t* out, std::size_t count) {
        for (std::size_t i = 0; i < count; ++i)
            out[i] = Next();
    }
};

// A seed that differs from run to run and from one simulation to the next: the clock mixed with
// the system's entropy source.
std::uint32_t SeedFromClock();

// The program's generator: the 32-bit Mersenne Twister, output for output the sequence of
// std::mt19937 with the same seed, so that a run with a given seed can be reproduced. Its own
// implementation hands out many draws at once without a call per draw.
class CMtRandom : public IRandomSource {
public:
    explicit CMtRandom(std::uint32_t seed) { Seed(seed); }
    std::uint32_t Next() override {
        if (m_pos == StateSize)
            Twist();
        return m_outputs[m_pos++];
    }
    void Fill(std::uint32_t* out, std::size_t count) override;
    void Seed(std::uint32_t seed);

    // Where the generator stands in its sequence: restoring it replays the same outputs.
    struct State {
        std::array<std::uint32_t, 624> words{};
        std::uint32_t pos = 624;
        friend bool operator==(const State&, const State&) = default;
    };
    State SaveState() const;
    void RestoreState(const State& state);

private:
    static constexpr std::size_t StateSize = 624;
    static std::uint32_t Temper(std::uint32_t y) {
        y ^= y >> 11;
        y ^= (y << 7) & 0x9d2c5680u;
        y ^= (y << 15) & 0xefc60000u;
        return y ^ (y >> 18);
    }
    // Renews the state and tempers its outputs.
    void Twist();
    void TemperOutputs();

    std::uint32_t m_state[StateSize];
    // The outputs of the state's words, tempered once when the state is renewed: a draw is then
    // one read.
    std::uint32_t m_outputs[StateSize];
    std::size_t m_pos = StateSize;
};
