#pragma once

#include "sim/TrafficState.h"
#include "sim/UnitGraph.h"

#include <cstdint>

// The records of a running simulation's cars and road units, laid out by the order in which the
// step reads them. Saved traffic (TrafficState) holds the same data in its own plain form.
//
// Each car's CarState is kept in two records of 8 bytes, one array each. The passes in road-unit
// order (requests, resolution) meet the cars in no order at all, each a read far from the last on
// a large city: what they read and write of a car is in CarPlace, so that a car costs them one
// small record and the array of those stays in the second-level cache longer. The rest is only
// read in car-array order, which walks its array from start to end.

// What the passes in road-unit order read and write of a car.
struct CarPlace {
    std::int32_t unit = 0; // road index
    std::int8_t heading = 0;
    std::int8_t exit = -1;
    std::uint8_t flags = 0;     // CarState::flags
    std::uint8_t moveCount = 0; // moves in the step being run
};

// The rest, read in car-array order only.
struct CarDrive {
    std::int32_t speed = 0;
    std::int8_t slowDownPercent = 5;
    std::int8_t maxSpeed = 100;
    std::int8_t patience = 10;
    std::uint8_t lastMoveCount = 0; // moves in the last step run (what SimCar shows)
};
static_assert(sizeof(CarPlace) == 8 && sizeof(CarDrive) == 8);

inline CarState JoinCar(const CarPlace& place, const CarDrive& drive) {
    CarState car;
    car.unit = place.unit;
    car.speed = drive.speed;
    car.slowDownPercent = drive.slowDownPercent;
    car.maxSpeed = drive.maxSpeed;
    car.heading = place.heading;
    car.exit = place.exit;
    car.patience = drive.patience;
    car.flags = place.flags;
    car.moveCount = place.moveCount;
    car.lastMoveCount = drive.lastMoveCount;
    return car;
}

inline void SplitCar(const CarState& car, CarPlace& place, CarDrive& drive) {
    place = {car.unit, car.heading, car.exit, car.flags, car.moveCount};
    drive = {car.speed, car.slowDownPercent, car.maxSpeed, car.patience, car.lastMoveCount};
}

// Per road unit of a running simulation: its links (UnitGraph.h), which never change, the car
// standing there (its car grid entry, see UnitCodes.h) and the requests a sub-step gathers for
// the unit (0 between sub-steps). A sub-step reads all three of every unit it visits with a car
// that may move: side by side they come in one cache line, where separate arrays would cost a
// memory read each on a large city.
struct UnitSlot {
    UnitLinks links;
    std::int32_t car = NoCar;
    std::int32_t requests = 0;
};
static_assert(sizeof(UnitSlot) == 16);
