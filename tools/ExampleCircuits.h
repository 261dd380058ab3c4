#pragma once

#include "model/CircuitFile.h"

#include <span>

// The circuits bundled in examples/: built node by node through the document, so that every
// node is placed by the editor's own placement test, and checked free of connection errors.
// Each shows one thing to watch; examples/index.txt gives their titles and descriptions.

// A single crossroad fed by four roads.
CircuitData MakeCrossroadExample();
// Four T junctions joining two streets by two cross streets.
CircuitData MakeTJunctionsExample();
// A small city: a lattice of twenty junctions, with slower and faster streets, staggered lights
// and busier entrances.
CircuitData MakeCityExample();

// An avenue of six crossroads fed from its west end. In the green wave the lights of each
// crossroad turn green AvenueTravelSteps after those of the one before (modulo the cycle): the
// steps a car at full speed takes from one to the next, 24 units at 3 a step. In the other
// every offset is 0.
inline constexpr int AvenueTravelSteps = 8;
CircuitData MakeGreenWaveExample();
CircuitData MakeAvenueWithoutWaveExample();
// A block of four crossroads whose entrances bring more cars than its exits let out: the
// crossroads favour the streets of the block ten to one over the ways out.
CircuitData MakeGridlockExample();
// A main road and a ramp merging through a T junction, both fed with `birth` percent a step.
CircuitData MakeMergeExample(int birth);
inline constexpr int MergeBirth = 50;
// A ring of four turns and five T junctions, each junction a way in and out.
CircuitData MakeRingExample();
// A long road with two bends, fed from one end.
CircuitData MakeBottleneckExample();
// 110 x 110 crossroads on a 998 x 998 grid, with an avenue every tenth row and column.
CircuitData MakeLargeCityExample();

struct ExampleCircuit {
    const char* fileName;
    CircuitData (*make)();
    // Kept in the repository. The others are too large: the build writes them into the examples
    // folder of the build tree, and installing copies them from there.
    bool committed = true;
};

// All of them, in the order of the index. make() throws std::logic_error when a circuit does not
// come out as intended (a node that does not fit, a connection error).
std::span<const ExampleCircuit> ExampleCircuits();
