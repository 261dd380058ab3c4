#pragma once

#include "sim/LargeArray.h"
#include "sim/LightSchedule.h"
#include "sim/UnitSet.h"

#include <cstddef>
#include <cstdint>
#include <vector>

// What the step keeps between steps that follows from the graph and the traffic alone, so that
// it need not work it out again at every step. Thrown away and worked out anew whenever the
// traffic is changed from outside (a car put in by hand, a snapshot restored).
struct StepCache {
    // Per road unit: the last sub-step in which a car may leave it now, from its speed limit
    // (capped; a car never goes faster than 100) and its light (-1 while red).
    LargeVector<std::int8_t> gates;
    // Units where a car came onto a sink and leaves when next visited.
    UnitSet sinkPending;
    // When each light changes next; the lights' countdowns in the traffic are written from it
    // when read.
    LightSchedule lights;
    // Slots of the cars with speed, array order, and the number of sub-steps of the next step.
    LargeVector<std::int32_t> movers;
    int moverCount = 0;
    int subSteps = 1;
    bool prepared = false; // movers and subSteps are up to date
};

// Buffers of one sub-step, sized by the build so that the step never allocates. Each sub-step
// clears what it touched, or leaves it to read as stale (the request states), so its cost
// follows the cars, not the network.
struct StepScratch {
    // The request state of each unit lives in its UnitSlot: the requests waiting for it, their
    // number and the number of its place (RequestStates in Step.cpp).
    // 8 entries per place, places given out in the order units are first asked for, so that
    // what the resolution reads lies close together: distances from the unit to the askers.
    LargeVector<std::int16_t> requests;
    // Places are numbered on from sub-step to sub-step, from 1 (a state of 0 is no request);
    // this sub-step's start at firstPlace, at requests[0]. A place number times 8 fits in a
    // state.
    // When the numbers come near lastFirstPlace the states are cleared and numbered from 1 again.
    static constexpr int MaxLastFirstPlace = (1 << 28) - 1;
    int lastFirstPlace = MaxLastFirstPlace;
    int firstPlace = 1;
    int requestPlaces = 0; // units given places in this sub-step
    int freeRequested = 0; // of those, units free
    // Units the request pass visits (a ready car, or one that leaves), and units asked for
    // while free, which the resolution's first pass serves.
    UnitSet visit;
    UnitSet requestedFree;
    // Room the unit lists keep past their last possible entry: what UnitSet::Take writes past
    // the last unit, and the entries the loops read ahead of the one they serve.
    static constexpr int Padding = 32;
    LargeVector<std::int32_t> visitUnits; // units the request pass visits, in order
    // The pass being served; the units freed during the pass go into visitUnits, which is done
    // with by then.
    LargeVector<std::int32_t> queue;
    LargeVector<std::int32_t> readyCars; // slots, array order
    // Slots of the cars that left: those whose unit is freed at the end of this sub-step from the
    // front, those that left while not ready, and keep their unit for one more sub-step, from the
    // back. A car leaves once, so the two never hold more than one entry per car.
    LargeVector<std::int32_t> leaving;
    LargeVector<std::uint32_t> draws; // slowing draws of a sub-step, birth draws
    int readyCount = 0;
    int leaveNowCount = 0;
    int leaveLaterCount = 0;

    void Allocate(std::size_t roads, std::size_t sources);
    std::size_t Bytes() const;
};
