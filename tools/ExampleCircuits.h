#pragma once

#include "model/CircuitFile.h"

#include <string>
#include <vector>

// The circuits bundled in examples/: built node by node through the document, so that every
// node is placed by the editor's own placement test, and checked free of connection errors.
struct ExampleCircuit {
    std::string fileName;
    CircuitData data;
};

// A single crossroad fed by four roads.
CircuitData MakeCrossroadExample();
// Four T junctions joining two streets by two cross streets.
CircuitData MakeTJunctionsExample();
// A small city: a lattice of twenty junctions, with slower and faster streets, staggered lights
// and busier entrances.
CircuitData MakeCityExample();

// All of them with their file names, in a fixed order. Throws std::logic_error when a circuit
// does not come out as intended (a node that does not fit, a connection error).
std::vector<ExampleCircuit> MakeExampleCircuits();
