#pragma once

#include "model/CircuitFile.h"
#include "model/NodeProps.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

class CDoc;

// Node properties by their English names, as scripts and sweeps name them, with the ranges the
// Properties window accepts.
struct PropertyName {
    const char* name;
    int field; // NodeProps field index
    int min;
    int max;
};
inline constexpr PropertyName PropertyNames[NodeProps::FieldCount] = {
    {"speed_limit", 0, 0, 100}, {"birth", 1, 0, 100},      {"green", 2, 0, 100},
    {"red", 3, 0, 100},         {"offset", 4, 0, 100},     {"exit_up", 5, 0, 100},
    {"exit_right", 6, 0, 100},  {"exit_down", 7, 0, 100},  {"exit_left", 8, 0, 100},
    {"stats", 9, 0, 1},
};

// Node types by name; the index is the NodeType.
inline constexpr const char* NodeTypeNames[] = {"roadend", "turn", "tjunction", "crossroad",
                                                "straight"};

const PropertyName* FindProperty(std::string_view name);
std::optional<NodeType> FindNodeType(std::string_view name);

// One property set on every node, or on every node of one type.
struct PropertyTarget {
    std::string label; // as written: "birth", "roadend.birth"
    int field = 0;
    std::optional<NodeType> type;
    bool Covers(NodeType nodeType) const { return !type || *type == nodeType; }
};

// "PROP=V1,V2,...": a property and the values it takes in turn.
struct PropertySweep {
    PropertyTarget target;
    std::vector<int> values;
};

// Parses "[TYPE.]PROP" into `target`; on failure `error` says why, in `language`.
bool ParsePropertyTarget(std::string_view text, PropertyTarget& target, std::string& error,
                         Language language = Language::French);
// Parses "[TYPE.]PROP=V1,V2,..." and checks every value against the property's range.
bool ParsePropertySweep(std::string_view text, PropertySweep& sweep, std::string& error,
                        Language language = Language::French);
// Parses every text and refuses a property named twice (also "birth" with "roadend.birth":
// both would set road ends' birth chance).
bool ParsePropertySweeps(const std::vector<std::string>& texts, std::vector<PropertySweep>& sweeps,
                         std::string& error, Language language = Language::French);

// A value for each of `targets`, in their order.
struct PropertyValue {
    PropertyTarget target;
    int value = 0;
};
void ApplyProperties(CircuitData& data, const std::vector<PropertyValue>& values);
void ApplyProperties(CDoc& doc, const std::vector<PropertyValue>& values);
