#pragma once

#include "model/CircuitFile.h"
#include "model/Doc.h"
#include "model/NodeProps.h"

#include <string>

// Property blocks the example circuits are made of: built-in defaults with one concern changed.
NodeProps Props(int speedLimit = 3);
NodeProps Entrance(int probability, int speedLimit = 3);
NodeProps Lights(int green, int red, int sync, int speedLimit = 3);
// The same with the statistics flag cleared: cars born there count nowhere.
NodeProps Uncounted(NodeProps props);

// Adds nodes to a document through its placement test and hands back the circuit.
class CExampleBuilder {
public:
    CExampleBuilder(const char* name, int width, int height);

    void Add(NodeType type, int x, int y, int orientation, int length, const NodeProps& props);
    // A straight road of `cells` cells from (x, y) towards `direction`; nothing for 0 cells.
    void Road(int x, int y, int direction, int cells, const NodeProps& props);
    // Throws std::logic_error when the circuit has connection errors.
    CircuitData Finish();

    [[noreturn]] void Fail(const std::string& what) const;

private:
    std::string m_name;
    CDoc m_doc;
};

// Checks a circuit built as data (too large to place node by node): it must load and be free of
// connection errors. Throws std::logic_error otherwise.
void CheckExampleData(const char* name, const CircuitData& data);
