#pragma once

#include "sim/LargeArray.h"
#include "sim/SimTypes.h"
#include "sim/UnitCodes.h"

#include <cstdint>
#include <vector>

// What the step reads and writes of a car at every sub-step, kept apart from the rest of its
// record so that the loops over the cars stay in cache.
struct CarState {
    std::int32_t unit = 0; // road index
    std::int32_t speed = 0;
    std::int8_t slowDownPercent = 5;
    std::int8_t maxSpeed = 100;
    std::int8_t heading = 0;
    std::int8_t exit = -1;
    std::int8_t patience = 10;
    std::uint8_t flags = 0;
    std::uint8_t moveCount = 0;     // moves in the step being run
    std::uint8_t lastMoveCount = 0; // moves in the last step run (what SimCar shows)
};
// CarState::flags
inline constexpr std::uint8_t CarCanMove = 1;
inline constexpr std::uint8_t CarOnSink = 2;   // no move offered for its heading: it leaves
inline constexpr std::uint8_t CarDeparted = 4; // left the network (birthTime 0)
// Moved onto its unit in the sub-step being run (never set between steps): the unit counts as
// free for what stood there when the sub-step began.
inline constexpr std::uint8_t CarMovedIn = 8;

// What the step reads of a car only when it is born or leaves.
struct CarRecord {
    std::int32_t id = 0;
    std::int32_t source = -1;   // index of the road end where it was born, or -1
    std::int64_t birthTime = 0; // 0 once the car has left the network
};

// What happened on a road unit, counted step by step while the counters are on.
struct UnitCounter {
    std::int64_t occupiedSteps = 0; // steps that began with a car on the unit
    std::int64_t stoppedSteps = 0;  // of those, steps in which that car did not move
    std::int64_t passages = 0;      // cars that left the unit, leaving the network included
    friend bool operator==(const UnitCounter&, const UnitCounter&) = default;
};

// Per road unit of a running simulation: the car standing there (its car grid entry, see
// UnitCodes.h) beside the requests a sub-step gathers for the unit (0 between sub-steps). A
// sub-step reads both of every unit it visits; side by side they come in one cache line, where
// two arrays would cost two memory reads on a large city.
struct UnitSlot {
    std::int32_t car = NoCar;
    std::int32_t requests = 0;
};

// Everything that decides what later steps do, apart from the graph and the random source: what
// a snapshot of a run saves. A plain value: copy it out and back in.
//
// The car arrays of a running simulation have room for a car on every road unit (and one blank
// state past the end that stands for no car); a saved copy holds only the carCount cars in use.
// Which car stands on which unit (the car grid, in the running simulation's UnitSlot records)
// follows from the cars' units: a saved copy leaves it out and a restore builds it again.
struct TrafficState {
    // Road ends with their counters, and the lights with their phases (and their timings).
    std::vector<SimSource> sources;
    std::vector<SimLight> lights;
    LargeVector<CarState> cars;
    LargeVector<CarRecord> records;
    int carCount = 0;
    int pendingObstacles = 0;
    int lastCarId = 0;
    SimStats stats;
    // Measures of the run that decide nothing: cars that moved to another unit in the last step,
    // and per road unit (empty while the counters are off) what happened there since the time
    // the counters were switched on.
    std::int64_t movedLastStep = 0;
    LargeVector<UnitCounter> unitCounters;
    std::int64_t unitCountersSince = 0;
};
