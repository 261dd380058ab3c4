#pragma once

#include <cstddef>
#include <cstdint>
#include <random>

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

// The program's generator: std::mt19937, so that a run with a given seed can be reproduced.
class CMtRandom : public IRandomSource {
public:
    explicit CMtRandom(std::uint32_t seed) : m_engine(seed) {}
    std::uint32_t Next() override { return static_cast<std::uint32_t>(m_engine()); }
    void Fill(std::uint32_t* out, std::size_t count) override {
        for (std::size_t i = 0; i < count; ++i)
            out[i] = static_cast<std::uint32_t>(m_engine());
    }
    void Seed(std::uint32_t seed) { m_engine.seed(seed); }

private:
    std::mt19937 m_engine;
};
