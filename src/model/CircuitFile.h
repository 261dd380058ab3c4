#pragma once

#include "model/Language.h"
#include "model/NodeProps.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

// The circuit file (.tfl): grid size, node count and the node entries of the archive layout,
// little-endian, without header or checksum. The reader refuses what would break the model and
// says what is wrong and where; the writer produces the layout byte for byte.

struct NodeRecord {
    std::int32_t type = 0;
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t orientation = 0;
    std::int32_t length = 0;
    NodeProps props;
    friend bool operator==(const NodeRecord&, const NodeRecord&) = default;
};

inline NodeRecord MakeNodeRecord(int type, int x, int y, int orientation, int length,
                                 const NodeProps& props) {
    return NodeRecord{type, x, y, orientation, length, props};
}

struct CircuitData {
    std::int32_t width = 20;
    std::int32_t height = 20;
    std::vector<NodeRecord> nodes;
    friend bool operator==(const CircuitData&, const CircuitData&) = default;
};

struct CircuitReadResult {
    bool ok = false;
    CircuitData data;
    std::string error;      // what is wrong, in the program's language, with the byte offset
    std::size_t offset = 0; // where the reader stopped
};

inline constexpr std::uint16_t CircuitSchema = 1;
inline constexpr std::int32_t MaxCircuitGridSize = 1000;
inline constexpr std::size_t MaxCircuitFileBytes = std::size_t{512} << 20;

CircuitReadResult ReadCircuit(std::span<const std::uint8_t> bytes,
                              Language language = Language::French);
std::vector<std::uint8_t> WriteCircuit(const CircuitData& data);
// Why `data` cannot become a document (grid size, node kind, orientation, length, coordinates
// out of range), or an empty string. The reader refuses the same things.
std::string CircuitDataProblem(const CircuitData& data, Language language = Language::French);

// Whole-file helpers (CircuitFileIo.cpp). The writer goes through a temporary file in the same
// folder, flushed to disk and renamed over the target, so the target is either the old file or
// the new one; an existing file that may not be written is refused, and the new file keeps the
// old one's permissions.
CircuitReadResult ReadCircuitFile(const std::string& path, Language language = Language::French);
bool ReadFileBytes(const std::string& path, std::vector<std::uint8_t>& bytes, std::string& error,
                   Language language = Language::French);
bool WriteFileAtomically(const std::string& path, std::span<const std::uint8_t> bytes,
                         std::string& error, Language language = Language::French);
