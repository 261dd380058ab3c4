// Feeds arbitrary bytes to the circuit reader. A refusal must say why and where; an accepted file
// must load into a document, and what the document writes back must read as the same circuit.

#include "model/CircuitFile.h"
#include "model/Direction.h"
#include "model/Doc.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <string>
#include <vector>

namespace {

void Require(bool holds, const char* what) {
    if (holds)
        return;
    std::fprintf(stderr, "circuit_reader_fuzz: %s\n", what);
    std::abort();
}

// The grid and error list as the plain definition gives them: clear, stamp every node in list
// order, then visit the cells column by column. The document's faster rebuild must agree.
void CheckGrid(CDoc& doc) {
    const int w = doc.m_width;
    const int h = doc.m_height;
    std::vector<GridCell> grid(static_cast<std::size_t>(w) * static_cast<std::size_t>(h));
    for (auto& n : doc.m_nodes)
        n->Stamp(grid.data(), w, h);
    Require(grid.size() == doc.m_grid.size(), "grid size does not match the document size");
    for (std::size_t i = 0; i < grid.size(); ++i)
        Require(grid[i].node == doc.m_grid[i].node && grid[i].flags == doc.m_grid[i].flags,
                "grid differs from stamping the nodes in order");

    const auto at = [&](int x, int y) -> const GridCell* {
        if (x < 0 || y < 0 || x >= w || y >= h)
            return nullptr;
        return &grid[static_cast<std::size_t>(y) * static_cast<std::size_t>(w) +
                     static_cast<std::size_t>(x)];
    };
    std::vector<Rect> errors;
    for (int x = 0; x < w; ++x)
        for (int y = 0; y < h; ++y) {
            const int flags = at(x, y)->flags;
            if ((flags & CellRoad) == 0)
                continue;
            for (int d = 0; d < 4; ++d) {
                if ((flags & (1 << d)) != 0)
                    continue;
                const Offset o = DirectionOffset[static_cast<std::size_t>(d)];
                const GridCell* n = at(x + o.dx, y + o.dy);
                if (n == nullptr || (n->flags & CellRoad) == 0 ||
                    (n->flags & (1 << Opposite(d))) != 0)
                    errors.push_back(SideEdge[static_cast<std::size_t>(d)].Offsetted(x, y));
            }
        }
    Require(errors == doc.m_errors, "error list differs from the column by column check");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const CircuitReadResult first = ReadCircuit(std::span<const std::uint8_t>(data, size));
    if (!first.ok) {
        Require(!first.error.empty(), "refusal without a message");
        Require(first.offset <= size, "refusal offset beyond the end of the file");
        Require(first.error.find("(octet " + std::to_string(first.offset) + ")") !=
                    std::string::npos,
                "refusal message does not name its offset");
        return 0;
    }
    Require(first.offset <= size, "reader stopped beyond the end of the file");

    CDoc doc;
    std::string error;
    Require(doc.LoadFrom(first.data, error), "the document refuses what the reader accepted");
    Require(doc.m_nodes.size() == first.data.nodes.size(), "nodes lost while loading");
    CheckGrid(doc);

    const std::vector<std::uint8_t> bytes = WriteCircuit(doc.ToCircuitData());
    const CircuitReadResult second = ReadCircuit(bytes);
    Require(second.ok, "the reader refuses what the writer wrote");
    Require(second.offset == bytes.size(), "written file has bytes the reader does not use");
    Require(second.data == first.data, "the written file reads as a different circuit");
    Require(WriteCircuit(second.data) == bytes, "writing is not stable");
    return 0;
}
