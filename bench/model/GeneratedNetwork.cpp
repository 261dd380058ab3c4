/*
 * Builds a repeatable benchmark network: a fixed-seed generator walks the 200 x 200 blocks of a
 * 1000 x 1000 grid in order and puts at most one node in each kept block. It collects the nodes as
 * plain circuit records and loads them into the document in one call.
 */
#include "model/GeneratedNetwork.h"

#include "model/CircuitFile.h"

#include <cstdint>
#include <memory>

namespace {

// A small fixed generator: the network must not depend on the standard library's rand.
class Lcg {
public:
    std::uint32_t Next() {
        m_state = m_state * 6364136223846793005ull + 1442695040888963407ull;
        return static_cast<std::uint32_t>(m_state >> 33);
    }
    int Below(int n) { return static_cast<int>(Next() % static_cast<std::uint32_t>(n)); }

private:
    std::uint64_t m_state = 20240611;
};

} // namespace

void BuildGeneratedNetwork(CDoc& doc, int targetNodes) {
    constexpr int Side = 1000;
    constexpr int Block = 5;
    constexpr int Blocks = (Side / Block) * (Side / Block);
    CircuitData data;
    data.width = Side;
    data.height = Side;
    Lcg rng;
    for (int b = 0; b < Blocks && static_cast<int>(data.nodes.size()) < targetNodes; ++b) {
        // A block is kept when a draw below 40,000 falls under targetNodes. With 20,000 that keeps
        // about half the blocks, and the loop also stops once targetNodes nodes exist.
        if (rng.Below(Blocks) >= targetNodes)
            continue;
        auto n = std::make_unique<CNode>();
        n->SetType(static_cast<NodeType>(rng.Below(5)));
        n->m_orientation = rng.Below(4);
        // Block 201 lies in column 1, row 1, so its node sits at (6, 6), one cell inside the
        // block's corner.
        n->m_x = (b % (Side / Block)) * Block + 1;
        n->m_y = (b / (Side / Block)) * Block + 1;
        if (n->m_type == StraightRoad) {
            // Start where the road can run its full length inside the block.
            n->m_length = rng.Below(4);
            const int o = n->m_orientation;
            if (o == Up)
                n->m_y += 3;
            else if (o == Left)
                n->m_x += 3;
        }
        n->m_props.speedLimit = 1 + rng.Below(5);
        data.nodes.push_back({n->m_type, n->m_x, n->m_y, n->m_orientation, n->m_length, n->m_props});
    }
    std::string error;
    doc.LoadFrom(data, error);
}
