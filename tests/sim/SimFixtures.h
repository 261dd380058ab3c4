/*
 * Helpers that build small documents from node records and wrap one in a bench that owns the
 * document, a scripted random source and a simulation over them. The bench's members are declared
 * in the order doc, random, sim, which is also the order they are constructed in: the simulation
 * is given the random source, and the constructor then builds the unit graph from the document.
 * Because of that order, tests can call Step on a new bench straight away.
 */
#pragma once

#include "model/CircuitFile.h"
#include "model/Doc.h"
#include "sim/Simulation.h"
#include "support/ScriptedRandom.h"

#include <initializer_list>
#include <memory>
#include <string>

// Networks for the simulation tests, built from node records in list order.
inline NodeRecord Rec(NodeType type, int x, int y, int orientation = 0, int length = 0,
                      NodeProps props = NodeProps{}) {
    return MakeNodeRecord(type, x, y, orientation, length, props);
}

// statistics defaults to 1, so a road end built this way counts in the statistics unless a caller
// passes 0.
inline NodeProps Props(int speedLimit, int newCarProbability = 0, int statistics = 1) {
    NodeProps p;
    p.speedLimit = speedLimit;
    p.newCarProbability = newCarProbability;
    p.statistics = statistics;
    return p;
}

inline NodeProps ExitProps(int up, int right, int down, int left) {
    NodeProps p;
    p.exitProbability = {up, right, down, left};
    return p;
}

inline std::unique_ptr<CDoc> MakeDoc(int width, int height,
                                     std::initializer_list<NodeRecord> nodes) {
    CircuitData data;
    data.width = width;
    data.height = height;
    data.nodes = nodes;
    auto doc = std::make_unique<CDoc>();
    std::string error;
    // A load failure drops the error text and returns null, so a caller only learns that loading
    // failed.
    if (!doc->LoadFrom(data, error))
        return nullptr;
    return doc;
}

// A document, a scripted random source and a simulation built from the document.
struct SimBench {
    explicit SimBench(std::unique_ptr<CDoc> d, std::uint32_t fallback = 99)
        : doc(std::move(d)), random(fallback), sim(random) {
        // The graph is built once, here, from the document as it stands at construction.
        sim.BuildUnitGraph(*doc);
    }
    // Linear search by id over the current cars; gives null for an id that is not among them.
    const SimCar* Car(int id) const {
        for (const SimCar& c : sim.Cars())
            if (c.id == id)
                return &c;
        return nullptr;
    }
    void Steps(int n) {
        for (int i = 0; i < n; ++i)
            sim.Step();
    }

    std::unique_ptr<CDoc> doc;
    ScriptedRandom random;
    CSimulation sim;
};

// A car ready to be injected at a unit.
inline SimCar CarAtUnit(int id, int x, int y, int heading, int speed, int exit = -1) {
    SimCar c;
    c.id = id;
    c.birthTime = 1;
    c.x = x;
    c.y = y;
    // Heading and exit are narrowed to 8 bits; the default exit of -1 is stored as is.
    c.heading = static_cast<std::int8_t>(heading);
    c.speed = speed;
    c.exit = static_cast<std::int8_t>(exit);
    return c;
}
