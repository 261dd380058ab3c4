#pragma once

#include "model/Language.h"
#include "model/Node.h"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

class CDoc;

// Nodes cut loose from a circuit, as the clipboard carries them: anchors relative to the
// group's top-left cell, inside a box of width x height cells that holds every exact footprint.
struct NodeGroup {
    int width = 0;
    int height = 0;
    std::vector<CNode> nodes;
};

// The selected nodes of `doc` with all their properties, in list order; empty when nothing
// is selected.
NodeGroup CopySelection(const CDoc& doc);

// The group as a circuit file: the box is the grid, the nodes its nodes.
std::vector<std::uint8_t> GroupToBytes(const NodeGroup& group);
// Reads a group back; false with the reason, in `language`, for damaged bytes or an empty group.
bool GroupFromBytes(std::span<const std::uint8_t> bytes, NodeGroup& group, std::string& error,
                    Language language = Language::French);

// The group turned a quarter turn (step 1 clockwise, 3 counter-clockwise) inside its box.
NodeGroup RotateGroup(const NodeGroup& group, int step);
