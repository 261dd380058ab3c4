/*
 * Checks the circuit file layout that ReadCircuit and WriteCircuit share, one bit at a time. The
 * layout is a header of width, height and a 16-bit count, escaped to 32 bits from 65535 on. Then
 * come a class record (tag 0xFFFF, schema, name length, name) and node bodies of five 32-bit
 * values plus the properties. Later entries refer back to earlier ones by index: 0x8000 plus an
 * index names a class, a bare index names an object, 0 is a null entry, and 0x7FFF announces a
 * 32-bit form of any of these. Reference files must be written and read exactly, and every refusal
 * must report the byte offset where the damage is.
 */
#include "model/CircuitBytes.h"
#include "model/CircuitFile.h"
#include "model/Direction.h"
#include "model/NodeProps.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>

namespace {

using Bytes = std::vector<std::uint8_t>;

// A road end open to the right at (2, 3) feeding a straight road from (3, 3) to (7, 3).
CircuitData ExampleCircuit() {
    CircuitData d;
    // Gives no grid size: the comparison with the reference file relies on CircuitData's default
    // being the 20 by 20 that ExampleBytes writes.
    d.nodes = {Rec(RoadEnd, 2, 3, Right), Rec(StraightRoad, 3, 3, Right, 4)};
    return d;
}

Bytes ExampleBytes() {
    // Layout: header at 0 (10 bytes), class record at 10 (11 bytes), first body at 21 (60 bytes),
    // second tag at 81 and second body at 83, ending at 143.
    return CircuitBytes()
        .Header(20, 20, 2)
        .ClassRecord()
        .Body(Rec(RoadEnd, 2, 3, Right))
        .U16(0x8001)
        .Body(Rec(StraightRoad, 3, 3, Right, 4))
        .bytes;
}

// Overwrites four bytes with value in little-endian order, as the file stores every 32-bit field.
Bytes Patched(Bytes b, std::size_t offset, std::int32_t value) {
    const auto u = static_cast<std::uint32_t>(value);
    for (std::size_t i = 0; i < 4; ++i)
        b[offset + i] = static_cast<std::uint8_t>((u >> (8 * i)) & 0xFF);
    return b;
}

Bytes PatchedTag(Bytes b, std::size_t offset, std::uint16_t tag) {
    b[offset] = static_cast<std::uint8_t>(tag & 0xFF);
    b[offset + 1] = static_cast<std::uint8_t>(tag >> 8);
    return b;
}

TEST(CircuitFile_Golden, ReferenceFilesAreWrittenByteForByteAndReadBack) {
    struct Case {
        const char* file;
        CircuitData data;
    };
    const Case cases[] = {{"example.tfl", ExampleCircuit()},
                          {"empty.tfl", CircuitData{}},
                          {"every-property.tfl", EveryPropertyCircuit()}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const Bytes golden = FileBytes(CircuitDataFile(c.file));
        ASSERT_FALSE(golden.empty());
        EXPECT_EQ(WriteCircuit(c.data), golden);
        const CircuitReadResult r = ReadCircuit(golden);
        ASSERT_TRUE(r.ok) << r.error;
        EXPECT_EQ(r.data, c.data);
        // The reader consumed every byte of the file, with nothing left over.
        EXPECT_EQ(r.offset, golden.size());
    }
    // The builder's bytes match too, so offsets computed from ExampleBytes hold for the reference
    // file.
    EXPECT_EQ(ExampleBytes(), FileBytes(CircuitDataFile("example.tfl"))); // the builder agrees
}

TEST(CircuitFile_Count, SixtyFiveThousandFiveHundredThirtyFiveNodesAndMoreUseTheEscape) {
    struct Case {
        std::size_t nodes;
        Bytes countField;
    };
    // 65534 fits in 16 bits; 65535 and above write 0xFFFF and then 32 bits, e.g. 70000 =
    // 0x00011170 gives 70 11 01 00.
    const Case cases[] = {
        {65534, {0xFE, 0xFF}},
        {65535, {0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00}},
        {70000, {0xFF, 0xFF, 0x70, 0x11, 0x01, 0x00}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.nodes);
        CircuitData data;
        data.width = data.height = 1000;
        for (std::size_t i = 0; i < c.nodes; ++i) {
            const auto k = static_cast<std::int32_t>(i);
            // All five types, four orientations and three lengths appear, with positions inside
            // the 1000 by 1000 grid.
            data.nodes.push_back(Rec(k % 5, k % 997, k / 997, k % 4, k % 3, DistinctProps(k)));
        }
        const Bytes bytes = WriteCircuit(data);
        ASSERT_GT(bytes.size(), 8 + c.countField.size());
        EXPECT_EQ(Bytes(bytes.begin() + 8, bytes.begin() + 8 + static_cast<long>(c.countField.size())),
                  c.countField);
        // The 8 header bytes and the count field, then 9 extra bytes for the one class record,
        // then a 2-byte tag and a 60-byte body for each node: 11 + 60 = 9 + 62.
        EXPECT_EQ(bytes.size(), 8 + c.countField.size() + 9 + 62 * c.nodes);
        const CircuitReadResult r = ReadCircuit(bytes);
        ASSERT_TRUE(r.ok) << r.error;
        EXPECT_TRUE(r.data == data);
    }
}

// Forms the writer never produces but the archive layout allows.
TEST(CircuitFile_Reader, AcceptsEveryFormOfTheArchiveLayout) {
    const NodeRecord a = Rec(RoadEnd, 1, 1, Down, 0, DistinctProps(1));
    const NodeRecord b = Rec(Turn, 4, 2, Left, 0, DistinctProps(2));
    const NodeRecord c = Rec(StraightRoad, 0, 9, Up, 6, DistinctProps(3));
    struct Case {
        const char* name;
        Bytes bytes;
        CircuitData expected;
    };
    const Case cases[] = {
        {"smallest and largest grid sides", CircuitBytes().Header(0, 1000, 0).bytes, {0, 1000, {}}},
        {"count escape used for a small count",
         CircuitBytes().I32(20).I32(20).U16(0xFFFF).U32(2).ClassRecord().Body(a).U16(0x8001).Body(b).bytes,
         {20, 20, {a, b}}},
        // Nulls take no index: the second class record is index 3, not 4.
        {"null entries are dropped",
         CircuitBytes().Header(20, 20, 4).ClassRecord().Body(a).U16(0).ClassRecord().Body(b)
             .U16(0x8003).Body(c).bytes,
         {20, 20, {a, b, c}}},
        {"long form of the null entry",
         CircuitBytes().Header(20, 20, 2).U16(0x7FFF).U32(0).ClassRecord().Body(a).bytes,
         {20, 20, {a}}},
        {"long class reference",
         CircuitBytes().Header(20, 20, 2).ClassRecord().Body(a).U16(0x7FFF).U32(0x80000001u).Body(b).bytes,
         {20, 20, {a, b}}},
        {"schema other than 0 has the full body",
         CircuitBytes().Header(20, 20, 1).ClassRecord(7).Body(a).bytes, {20, 20, {a}}},
        {"overlapping nodes and nodes outside the grid stay as they are",
         CircuitBytes().Header(10, 10, 3).ClassRecord().Body(Rec(Crossroad, 2, 2, 0))
             .U16(0x8001).Body(Rec(Crossroad, 3, 3, 1)).U16(0x8001).Body(Rec(RoadEnd, -40, 80, 2)).bytes,
         {10, 10, {Rec(Crossroad, 2, 2, 0), Rec(Crossroad, 3, 3, 1), Rec(RoadEnd, -40, 80, 2)}}},
        {"a length has no effect outside straight roads",
         CircuitBytes().Header(20, 20, 1).ClassRecord().Body(Rec(Turn, 5, 5, Up, INT_MAX)).bytes,
         {20, 20, {Rec(Turn, 5, 5, Up, INT_MAX)}}},
    };
    for (const Case& tc : cases) {
        SCOPED_TRACE(tc.name);
        const CircuitReadResult r = ReadCircuit(tc.bytes);
        ASSERT_TRUE(r.ok) << r.error;
        EXPECT_EQ(r.data, tc.expected);
    }
}

TEST(CircuitFile_Reader, RefusesDamageWithItsOffset) {
    const Bytes example = ExampleBytes();
    // Offsets in the example: first body at 21 (x 25, y 29, orientation 33, length 37), second
    // tag at 81, second body at 83 (x 87, y 91, orientation 95, length 99).
    const auto twoNodes = [](std::uint16_t secondTag) {
        return CircuitBytes().Header(20, 20, 2).ClassRecord().Body(Rec(RoadEnd, 2, 3, 1)).U16(secondTag);
    };
    struct Case {
        const char* name;
        Bytes bytes;
        std::size_t offset;
        const char* says;
    };
    // The offset is where the bad field starts: 99 for a cut inside the second body's length, 143
    // where a third entry should begin, and 16 for a class name that runs past the end of the
    // file.
    const Case cases[] = {
        {"empty file", {}, 0, "fin de fichier"},
        {"cut inside a body", Bytes(example.begin(), example.begin() + 100), 99, "fin de fichier"},
        {"count beyond the entries", PatchedTag(example, 8, 3), 143, "fin de fichier"},
        {"class name cut short",
         CircuitBytes().Header(20, 20, 1).U16(0xFFFF).U16(1).U16(50).Text("CNode").bytes, 16,
         "fin de fichier"},
        {"negative width", Patched(example, 0, -1), 0, "largeur de grille -1"},
        {"width above 1000", Patched(example, 0, 1001), 0, "largeur de grille 1001"},
        {"height above 1000", Patched(example, 4, 1001), 4, "hauteur de grille 1001"},
        {"count the file cannot hold", PatchedTag(example, 8, 0xFFFE), 8, "trop grand"},
        {"escaped count the file cannot hold",
         CircuitBytes().I32(20).I32(20).U16(0xFFFF).U32(0xFFFFFFFFu).ClassRecord().bytes, 8,
         "trop grand"},
        {"unknown class", CircuitBytes().Header(20, 20, 1).ClassRecord(1, "CNodf").bytes, 10,
         "classe inconnue « CNodf »"},
        {"class reference before any class",
         CircuitBytes().Header(20, 20, 1).U16(0x8001).Body(Rec(RoadEnd, 0, 0, 0)).bytes, 10, "classe"},
        {"class reference to a node", PatchedTag(example, 81, 0x8002), 81, "classe d'index 2"},
        {"class reference to the null index", PatchedTag(example, 81, 0x8000), 81, "classe d'index 0"},
        {"long class reference to nothing", twoNodes(0x7FFF).U32(0x80000009u).bytes, 81,
         "classe d'index 9"},
        {"node listed twice", PatchedTag(example, 81, 0x0002), 81, "deux fois"},
        {"node listed twice by a long tag", twoNodes(0x7FFF).U32(2).bytes, 81, "deux fois"},
        {"class used as a node", PatchedTag(example, 81, 0x0001), 81, "classe et non un nœud"},
        {"reference beyond what was read", PatchedTag(example, 81, 0x0009), 81, "au-delà"},
        {"type NoNode", Patched(example, 21, NoNode), 21, "type de nœud 5"},
        {"negative type", Patched(example, 83, -1), 83, "type de nœud -1"},
        {"orientation 4", Patched(example, 33, 4), 33, "orientation 4"},
        {"negative orientation", Patched(example, 95, -1), 95, "orientation -1"},
        {"negative length", Patched(example, 37, -1), 37, "longueur négative"},
        {"anchor x at the integer limit", Patched(example, 25, INT_MAX), 25, "position"},
        {"anchor y at the integer limit", Patched(example, 91, INT_MIN), 87, "position"},
        {"straight road running off the coordinates", Patched(example, 87, 999'999'999), 99,
         "route droite"},
        {"straight road of the largest length", Patched(example, 99, INT_MAX), 99, "route droite"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CircuitReadResult r = ReadCircuit(c.bytes);
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(r.offset, c.offset);
        EXPECT_NE(r.error.find(c.says), std::string::npos) << r.error;
        // The message carries the same offset in its "(octet N)" text.
        EXPECT_NE(r.error.find("(octet " + std::to_string(c.offset) + ")"), std::string::npos)
            << r.error;
        // A refused file yields no nodes, not the ones read before the damage.
        EXPECT_TRUE(r.data.nodes.empty());
    }
}

} // namespace
