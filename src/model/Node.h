#pragma once

#include "model/Direction.h"
#include "model/Geometry.h"
#include "model/GridCell.h"
#include "model/NodeProps.h"

#include <functional>

// One road element: its kind, anchor cell, orientation, length (straight roads) and traffic
// properties. Its footprint and the flags it stamps into the grid follow from those.
class CNode {
public:
    // Type NoNode at (-1, -1), facing Up, length 0, with the built-in default properties. The
    // program's current defaults are the application's: a view gives them to its preview node.
    CNode();

    // Copies everything but the state, which becomes Unselected.
    void CopyFrom(const CNode& other);
    void SetType(NodeType type) { m_type = type; }

    // Footprint width - 1 and height - 1; components may be negative for straight roads.
    Size GetExtent(bool exact) const;
    // Rectangle of cells; `exact` gives the tight box a T junction really covers.
    Rect GetFootprint(bool exact) const;

    // Writes the node's pattern into a grid of the given size, skipping cells outside it.
    void Stamp(GridCell* grid, int width, int height) const;
    void StampCell(GridCell* grid, int width, int height, int x, int y, int pattern) const;

    using PlacementTest = std::function<bool(const CNode&)>;
    // One step (1 clockwise, 3 counter-clockwise).
    void Rotate(int step);
    // Keeps turning until `fits` holds, at most four steps in all.
    void Rotate(int step, const PlacementTest& fits);

    void OrientTowards(int dx, int dy);
    void DragTo(int cx, int cy, int defaultDx, int defaultDy);

    // True for the types a document may hold and orientations 0..3, length >= 0.
    bool IsValidNetworkNode() const;

    NodeType m_type = NoNode;
    int m_x = -1;
    int m_y = -1;
    int m_orientation = Up;
    int m_length = 0;
    NodeProps m_props;
    NodeState m_state = Unselected;
};
