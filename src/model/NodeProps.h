#pragma once

#include <array>
#include <cstdint>

enum NodeType : std::int32_t {
    RoadEnd = 0,
    Turn = 1,
    TJunction = 2,
    Crossroad = 3,
    StraightRoad = 4,
    NoNode = 5,
};

enum NodeState : std::int32_t {
    Unselected = 0,
    Selected = 1,
    PreviewPlaceable = 2,
    PreviewBlocked = 3,
};

// The ten traffic properties of a node, in the order of the circuit file, the settings store and
// the Properties window.
struct NodeProps {
    std::int32_t speedLimit = 3;
    std::int32_t newCarProbability = 10;
    std::int32_t greenDuration = 10;
    std::int32_t redDuration = 10;
    std::int32_t lightSync = 0;
    std::array<std::int32_t, 4> exitProbability{10, 10, 10, 10}; // indexed by Direction
    std::int32_t statistics = 1;

    static constexpr int FieldCount = 10;

    // Field i in NodeProps order (0 speedLimit ... 5-8 exits ... 9 statistics).
    std::int32_t& Field(int i);
    std::int32_t Field(int i) const { return const_cast<NodeProps*>(this)->Field(i); }
    std::array<std::int32_t, FieldCount> ToArray() const;
    static NodeProps FromArray(const std::array<std::int32_t, FieldCount>& values);

    friend bool operator==(const NodeProps&, const NodeProps&) = default;
};

// The built-in defaults: 3, 10, 10, 10, 0, 10, 10, 10, 10, 1.
inline constexpr NodeProps BuiltInDefaultProps{};
