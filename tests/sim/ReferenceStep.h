#pragma once

#include "sim/Random.h"
#include "sim/SimTypes.h"
#include "sim/TrafficState.h"

#include <cstdint>
#include <vector>

class CSimulation;

// The step's rules written out as plainly as possible, to check the engine against: one record
// per car, a car grid per unit of the grid, a queue of units, each rule in the order it is
// documented. No bitsets, no scratch kept between sub-steps, nothing skipped because it cannot
// matter. It takes the graph (limits, lights, exit lists, road ends) from a built engine, whose
// construction is tested on its own, and draws from its own random source.
class CReferenceStep {
public:
    struct Car {
        int id = 0;
        std::int64_t birthTime = 0;
        int source = -1;
        int speed = 0;
        int maxSpeed = 100;
        int slowDownPercent = 5;
        int heading = 0;
        int exit = -1;
        int x = 0;
        int y = 0;
        bool canMove = false;
        int moveCount = 0;
        int patience = 10;
    };

    // Copies the graph and the starting traffic (no cars) of a freshly built simulation.
    CReferenceStep(const CSimulation& built, IRandomSource& random);

    void Step();
    void AddPendingObstacle() { ++m_pendingObstacles; }

    const std::vector<Car>& Cars() const { return m_cars; }
    const SimStats& Stats() const { return m_stats; }
    const std::vector<SimSource>& Sources() const { return m_sources; }
    const std::vector<SimLight>& Lights() const { return m_lights; }
    // Cars that moved to another unit in the last step.
    std::int64_t MovedLastStep() const { return m_moved; }
    // Moves from one unit to the next in the last step: a car that went three units made three.
    std::int64_t UnitMovesLastStep() const { return m_unitMoves; }
    // What happened on each road unit, in the order of the active units.
    std::vector<UnitCounter> UnitCounters() const;

private:
    struct Unit {
        bool road = false;
        int speedLimit = 0;
        int light = -1;
        int source = -1;
        SimExitList exits[8];
        // Scratch of one sub-step.
        bool vacated = false;
        std::vector<int> requests; // headings pointing from this unit back to the askers
        UnitCounter counter;
    };

    void SubStep(int s);
    int Index(int x, int y) const { return y * m_width + x; }
    // The unit one step away in that heading, or -1 outside the grid.
    int Neighbour(int unit, int heading) const;
    void PlaceCar(std::vector<int>& grid, int unit, int car);
    void SetHeadingFrom(Car& car, int previousUnit);
    void Births();

    IRandomSource& m_random;
    int m_width = 0;
    int m_height = 0;
    std::vector<Unit> m_units;
    std::vector<int> m_activeUnits; // column by column, top to bottom
    std::vector<SimSource> m_sources;
    std::vector<SimLight> m_lights;
    std::vector<Car> m_cars;
    std::vector<int> m_carGrid; // car index per unit, or -1
    std::vector<int> m_nextCarGrid;
    SimStats m_stats;
    int m_pendingObstacles = 0;
    int m_lastCarId = 0;
    std::int64_t m_moved = 0;
    std::int64_t m_unitMoves = 0;
};
