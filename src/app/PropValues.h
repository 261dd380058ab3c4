#pragma once

#include "model/NodeProps.h"

class CDoc;

// The values the Properties window shows and applies. A field holding MixedValue is shown empty:
// the selected nodes differ there, or the user emptied the field; applying leaves it alone.
namespace PropValues {

inline constexpr std::int32_t MixedValue = -1;

// The order in which the window exchanges and validates its fields (NodeProps field indexes):
// the five edits at the top, the statistics box, then the four exits.
inline constexpr int ExchangeOrder[NodeProps::FieldCount] = {0, 1, 2, 3, 4, 9, 5, 6, 7, 8};
inline constexpr int StatisticsField = 9;

// The selected nodes of `doc` merged field by field (MixedValue where they differ), or
// `defaults` when doc is null or nothing is selected; `anySelected` tells which.
NodeProps MergeSelection(const CDoc* doc, const NodeProps& defaults, bool& anySelected);

// Writes every field that is not MixedValue into each selected node of `doc` (one undo step
// when it changes something); false when no node was selected (or no document).
bool ApplyToSelection(const NodeProps& values, CDoc* doc);

// Writes every field that is not MixedValue into `defaults`.
void ApplyToDefaults(const NodeProps& values, NodeProps& defaults);

} // namespace PropValues
