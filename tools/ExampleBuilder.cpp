/*
 * Builds example circuits through a real document. The property helpers copy BuiltInDefaultProps
 * and change one field. CExampleBuilder sizes the grid, places each node through CDoc::AddNode,
 * and in Finish runs CheckErrors before converting to CircuitData. Every failure throws
 * std::logic_error prefixed with the builder's name. CheckExampleData instead loads ready-made
 * data into a fresh document and applies the same error test.
 */
#include "ExampleBuilder.h"

#include <stdexcept>

NodeProps Props(int speedLimit) {
    NodeProps p = BuiltInDefaultProps;
    p.speedLimit = speedLimit;
    return p;
}

NodeProps Entrance(int probability, int speedLimit) {
    NodeProps p = Props(speedLimit);
    p.newCarProbability = probability;
    return p;
}

NodeProps Lights(int green, int red, int sync, int speedLimit) {
    NodeProps p = Props(speedLimit);
    p.greenDuration = green;
    p.redDuration = red;
    p.lightSync = sync;
    return p;
}

NodeProps Uncounted(NodeProps props) {
    props.statistics = 0;
    return props;
}

// A rejected grid size throws at once, so no builder exists for an unusable grid.
CExampleBuilder::CExampleBuilder(const char* name, int width, int height) : m_name(name) {
    if (!m_doc.ResizeGrid(width, height))
        Fail("grid size");
}

void CExampleBuilder::Add(NodeType type, int x, int y, int orientation, int length,
                          const NodeProps& props) {
    CNode n;
    n.SetType(type);
    n.m_x = x;
    n.m_y = y;
    n.m_orientation = orientation;
    n.m_length = length;
    n.m_props = props;
    // A null result means the document refused the placement; the message names the type number
    // and anchor cell.
    if (m_doc.AddNode(n) == nullptr)
        Fail("node " + std::to_string(type) + " at " + std::to_string(x) + "," + std::to_string(y) +
             " does not fit");
}

// The length field counts extra cells: 6 cells give length 5. A count of zero or less adds
// nothing.
void CExampleBuilder::Road(int x, int y, int direction, int cells, const NodeProps& props) {
    if (cells > 0)
        Add(StraightRoad, x, y, direction, cells - 1, props);
}

CircuitData CExampleBuilder::Finish() {
    // Connections are judged only here, once every node is placed, so half-built circuits never
    // fail early.
    m_doc.CheckErrors();
    if (!m_doc.m_errors.empty()) {
        const Rect& r = m_doc.m_errors.front();
        Fail(std::to_string(m_doc.m_errors.size()) + " connection errors, the first at " +
             std::to_string(r.left) + "," + std::to_string(r.top));
    }
    return m_doc.ToCircuitData();
}

void CExampleBuilder::Fail(const std::string& what) const {
    throw std::logic_error(m_name + ": " + what);
}

void CheckExampleData(const char* name, const CircuitData& data) {
    CDoc doc;
    std::string error;
    // A load failure and connection errors found after loading are reported separately.
    if (!doc.LoadFrom(data, error))
        throw std::logic_error(std::string(name) + ": " + error);
    if (!doc.m_errors.empty())
        throw std::logic_error(std::string(name) + ": " + std::to_string(doc.m_errors.size()) +
                               " connection errors");
}
