/*
 * Maps the ten traffic properties to indices 0 to 9 so they can be read and written as one flat
 * array.
 */
#include "model/NodeProps.h"

std::int32_t& NodeProps::Field(int i) {
    switch (i) {
    case 0: return speedLimit;
    case 1: return newCarProbability;
    case 2: return greenDuration;
    case 3: return redDuration;
    case 4: return lightSync;
    case 5:
    case 6:
    case 7:
    case 8: return exitProbability[static_cast<std::size_t>(i - 5)];
    // Any index outside 0..8, negative ones included, lands on statistics.
    default: return statistics;
    }
}

std::array<std::int32_t, NodeProps::FieldCount> NodeProps::ToArray() const {
    std::array<std::int32_t, FieldCount> a{};
    for (int i = 0; i < FieldCount; ++i)
        a[static_cast<std::size_t>(i)] = Field(i);
    return a;
}

// Starts from the built-in defaults, though the loop then overwrites every field.
NodeProps NodeProps::FromArray(const std::array<std::int32_t, FieldCount>& values) {
    NodeProps p;
    for (int i = 0; i < FieldCount; ++i)
        p.Field(i) = values[static_cast<std::size_t>(i)];
    return p;
}
