#pragma once

#include "model/CircuitFile.h"

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

// Builds circuit files by hand, field by field, so that tests do not depend on the writer
// they check.
class CircuitBytes {
public:
    CircuitBytes& U16(std::uint16_t v) {
        bytes.push_back(static_cast<std::uint8_t>(v & 0xFF));
        bytes.push_back(static_cast<std::uint8_t>(v >> 8));
        return *this;
    }
    CircuitBytes& I32(std::int32_t v) {
        const auto u = static_cast<std::uint32_t>(v);
        for (int shift = 0; shift < 32; shift += 8)
            bytes.push_back(static_cast<std::uint8_t>((u >> shift) & 0xFF));
        return *this;
    }
    CircuitBytes& U32(std::uint32_t v) { return I32(static_cast<std::int32_t>(v)); }
    CircuitBytes& Text(std::string_view s) {
        bytes.insert(bytes.end(), s.begin(), s.end());
        return *this;
    }
    CircuitBytes& Header(std::int32_t width, std::int32_t height, std::uint16_t count) {
        return I32(width).I32(height).U16(count);
    }
    CircuitBytes& ClassRecord(std::uint16_t schema = 1, std::string_view name = "CNode") {
        return U16(0xFFFF).U16(schema).U16(static_cast<std::uint16_t>(name.size())).Text(name);
    }
    // Schema 0 bodies leave out the statistics flag.
    CircuitBytes& Body(const NodeRecord& r, std::uint16_t schema = 1) {
        I32(r.type).I32(r.x).I32(r.y).I32(r.orientation).I32(r.length);
        const int fields = schema == 0 ? NodeProps::FieldCount - 1 : NodeProps::FieldCount;
        for (int i = 0; i < fields; ++i)
            I32(r.props.Field(i));
        return *this;
    }

    std::vector<std::uint8_t> bytes;
};

inline NodeRecord Rec(std::int32_t type, std::int32_t x, std::int32_t y, std::int32_t orientation,
                      std::int32_t length = 0, NodeProps props = BuiltInDefaultProps) {
    return {type, x, y, orientation, length, props};
}

// Properties with every field distinct, so that a shifted or dropped field shows.
inline NodeProps DistinctProps(std::int32_t seed) {
    NodeProps p;
    for (int i = 0; i < NodeProps::FieldCount; ++i)
        p.Field(i) = seed + 7 * i;
    p.statistics = seed % 2;
    return p;
}

// Properties written out field by field by name, so that they do not go through the field
// order they check.
inline NodeProps NamedProps(std::int32_t speed, std::int32_t newCar, std::int32_t green,
                            std::int32_t red, std::int32_t sync, std::int32_t up, std::int32_t right,
                            std::int32_t down, std::int32_t left, std::int32_t statistics) {
    NodeProps p;
    p.speedLimit = speed;
    p.newCarProbability = newCar;
    p.greenDuration = green;
    p.redDuration = red;
    p.lightSync = sync;
    p.exitProbability[0] = up;
    p.exitProbability[1] = right;
    p.exitProbability[2] = down;
    p.exitProbability[3] = left;
    p.statistics = statistics;
    return p;
}

// The circuit of tests/data/circuit/every-property.tfl, a file built by hand: one node of
// each kind, every property of every node a value of its own, so that a field read or written
// out of its place (green and red swapped, two exits swapped) shows.
inline CircuitData EveryPropertyCircuit() {
    CircuitData d;
    d.width = 30;
    d.height = 12;
    d.nodes = {
        Rec(RoadEnd, 1, 1, 1, 0, NamedProps(1, 2, 3, 4, 5, 6, 7, 8, 9, 0)),
        Rec(Turn, 5, 1, 2, 0, NamedProps(11, 12, 13, 14, 15, 16, 17, 18, 19, 1)),
        Rec(TJunction, 9, 1, 3, 0, NamedProps(21, 22, 23, 24, 25, 26, 27, 28, 29, 0)),
        Rec(Crossroad, 14, 1, 0, 0, NamedProps(31, 32, 33, 34, 35, 36, 37, 38, 39, 1)),
        Rec(StraightRoad, 20, 2, 2, 6, NamedProps(41, 42, 43, 44, 45, 46, 47, 48, 49, 0)),
    };
    return d;
}

inline std::vector<std::uint8_t> FileBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void WriteBytes(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

inline std::filesystem::path CircuitDataFile(const char* name) {
    return std::filesystem::path(TRAFILANE_TEST_DATA) / "circuit" / name;
}
