// Per road unit counting, run only while counters are on: one pass over the cars before the
// sub-steps and one after them, so that a step without counters pays a test and nothing more.
// Passages are counted where a car leaves a unit (PlaceCar, LeaveNetwork).
#include "sim/Simulation.h"

void CSimulation::SetUnitCounting(bool on) {
    m_countUnits = on;
    if (!on)
        m_traffic.unitCounters.Stop();
    else if (m_built && !m_traffic.unitCounters.On())
        m_traffic.unitCounters.Start(m_graph.roads.size(), m_traffic.stats.time);
}

// Every car in the array stands on its unit when a step begins: the departed were removed at
// the end of the last one.
void CSimulation::CountOccupiedUnits() {
    std::int64_t* const occupied = m_traffic.unitCounters.occupied.data();
    const CarState* const cars = m_traffic.cars.data();
    for (int i = 0; i < m_traffic.carCount; ++i)
        ++occupied[cars[i].unit];
}

// Before the departed are removed: a car that made no move and did not leave the network stood
// still on the unit where the step found it.
void CSimulation::CountStoppedCars() {
    std::int64_t* const stopped = m_traffic.unitCounters.stopped.data();
    const CarState* const cars = m_traffic.cars.data();
    for (int i = 0; i < m_traffic.carCount; ++i) {
        const CarState& car = cars[i];
        stopped[car.unit] += static_cast<int>((car.moveCount == 0) & ((car.flags & CarDeparted) == 0));
    }
}
