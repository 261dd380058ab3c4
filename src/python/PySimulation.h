#pragma once

#include "cli/HeadlessHost.h"
#include "model/Doc.h"
#include "python/PyCircuit.h"
#include "sim/Random.h"
#include "sim/SimController.h"

#include <cstdint>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

// One car on the road as Python sees it (a row of Simulation.cars).
struct PyCarRow {
    std::int32_t id;
    std::int32_t x; // unit
    std::int32_t y;
    std::int8_t heading;
    std::int32_t speed;
    bool obstacle;
};

// A simulation of its own copy of a circuit, driven by the run control trafilane-sim uses, with
// its own random source: several of them may run at once in different threads.
class CPySimulation {
public:
    // Builds the simulation; throws CircuitError when the circuit has connection errors.
    CPySimulation(const CPyCircuit& circuit, std::uint32_t seed);

    // `steps` steps in ticks of `period`, as trafilane-sim run does, from the current time.
    // With a log path, the file is created or emptied and holds this call's lines. Throws
    // FileError when the log cannot be opened (before running) or written (after).
    void Run(int steps, int period, const std::optional<std::string>& logPath);
    // `n` steps in one tick, without a log.
    void Step(int n);
    void AddObstacles(int count);
    // The state files of trafilane-sim run --save-state / --load-state. Saving replaces the file
    // atomically; loading checks the state against this simulation's circuit and takes over its
    // time, generator and seed. Throw FileError when the file cannot be written or read,
    // StateError when the state is refused (nothing changes then).
    void SaveState(const std::string& path) const;
    void LoadState(const std::string& path);
    std::uint32_t Seed() const { return m_seed; }

    const SimStats& Stats() const { return m_control.m_sim.Stats(); }
    int CarCount() const { return m_control.m_sim.CarCount(); }
    int UnitWidth() const { return m_control.m_sim.UnitWidth(); }
    int UnitHeight() const { return m_control.m_sim.UnitHeight(); }
    std::vector<PyCarRow> Cars() const;
    // The run's measures, one entry per tick since the simulation was built.
    const CMeasureSeries& Series() const { return m_control.Series(); }

    // Held by every call on the simulation: a second thread using it meanwhile is refused.
    std::mutex& Busy() { return m_busy; }

private:
    CDoc m_doc;
    std::uint32_t m_seed;
    CMtRandom m_random;
    std::ostringstream m_messages;
    CHeadlessHost m_host{m_messages};
    CSimController m_control{m_host, m_random};
    std::mutex m_busy;
};
