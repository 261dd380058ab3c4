/*
 * Moves selected nodes between a document and a portable group. CopySelection takes the selected
 * nodes and rebases them on the box around their exact footprints. GroupToBytes and GroupFromBytes
 * carry a group through the circuit file format, with the box as the grid. RotateGroup turns a
 * whole group a quarter turn inside its box.
 */
#include "model/NodeGroup.h"

#include "model/CircuitFile.h"
#include "model/Doc.h"

#include <algorithm>
#include <climits>

NodeGroup CopySelection(const CDoc& doc) {
    NodeGroup group;
    // Starts inverted so the first footprint sets every edge; an empty selection returns before
    // its width and height are taken.
    Rect box{INT_MAX, INT_MAX, INT_MIN, INT_MIN};
    for (const auto& n : doc.m_nodes) {
        if (n->m_state == Unselected)
            continue;
        const Rect r = n->GetFootprint(true);
        box = {std::min(box.left, r.left), std::min(box.top, r.top), std::max(box.right, r.right),
               std::max(box.bottom, r.bottom)};
        CNode copy;
        copy.CopyFrom(*n);
        group.nodes.push_back(copy);
    }
    if (group.nodes.empty())
        return group;
    for (CNode& n : group.nodes) {
        // Anchors, not footprints, are shifted, so an anchor may end up negative when its exact
        // footprint starts right of or below it.
        n.m_x -= box.left;
        n.m_y -= box.top;
    }
    group.width = box.Width();
    group.height = box.Height();
    return group;
}

std::vector<std::uint8_t> GroupToBytes(const NodeGroup& group) {
    CircuitData data;
    data.width = group.width;
    data.height = group.height;
    for (const CNode& n : group.nodes)
        data.nodes.push_back({n.m_type, n.m_x, n.m_y, n.m_orientation, n.m_length, n.m_props});
    return WriteCircuit(data);
}

bool GroupFromBytes(std::span<const std::uint8_t> bytes, NodeGroup& group, std::string& error,
                    Language language) {
    const CircuitReadResult result = ReadCircuit(bytes, language);
    if (!result.ok) {
        error = result.error;
        return false;
    }
    if (result.data.nodes.empty()) {
        error = InLanguage(language, "aucun élément", "no element");
        return false;
    }
    // Built into a local group, so `group` is left untouched on any failure.
    NodeGroup read;
    read.width = result.data.width;
    read.height = result.data.height;
    for (const NodeRecord& r : result.data.nodes) {
        CNode n;
        n.SetType(static_cast<NodeType>(r.type));
        n.m_x = r.x;
        n.m_y = r.y;
        n.m_orientation = r.orientation;
        n.m_length = r.length;
        n.m_props = r.props;
        // Every node must lie inside the box, or the group could not be placed as a whole.
        const Rect f = n.GetFootprint(true);
        // Uses the exact footprint, the same box CopySelection measured.
        if (f.left < 0 || f.top < 0 || f.right > read.width || f.bottom > read.height) {
            error = InLanguage(language, "élément hors du groupe", "element outside the group");
            return false;
        }
        read.nodes.push_back(n);
    }
    group = std::move(read);
    return true;
}

NodeGroup RotateGroup(const NodeGroup& group, int step) {
    // Only a step whose low two bits are 1 turns clockwise; any other step is handled as
    // counter-clockwise.
    const bool clockwise = (step & 3) == 1;
    NodeGroup turned;
    turned.width = group.height;
    turned.height = group.width;
    for (const CNode& n : group.nodes) {
        const Rect r = n.GetFootprint(true);
        // Where the footprint goes when the box turns: a cell (x, y) goes to (H - 1 - y, x)
        // clockwise and to (y, W - 1 - x) counter-clockwise.
        const Point topLeft = clockwise ? Point{group.height - r.bottom, r.left}
                                        : Point{r.top, group.width - r.right};
        // Example, clockwise with box height 4: a footprint {1, 0, 2, 3} gets its new top-left at
        // (4 - 3, 1) = (1, 1).
        CNode t = n;
        t.Rotate(clockwise ? 1 : 3);
        const Rect now = t.GetFootprint(true);
        // The node is turned first, then moved by the gap between its new footprint and the
        // target, which also covers nodes whose footprint does not start at their anchor.
        t.m_x += topLeft.x - now.left;
        t.m_y += topLeft.y - now.top;
        turned.nodes.push_back(t);
    }
    return turned;
}
