/*
 * Reads and writes the circuit file as little-endian bytes: two 32-bit grid sides, then a 16-bit
 * node count, or BigCountEscape followed by a 32-bit count, then one tagged entry per node. Reader
 * walks the bytes with a cursor and keeps m_entries so that later tags can refer back by index to
 * an earlier class record. A tag naming a new or known class is followed by a node body, while one
 * pointing at an already read node is refused. NodeRecordProblem holds the value rules that both
 * the reader and CircuitDataProblem apply. WriteCircuit writes the class record once, before the
 * first node, and every later node refers back to it.
 */
#include "model/CircuitFile.h"

#include "model/Direction.h"

#include <string_view>

namespace {

constexpr std::uint16_t NullTag = 0x0000;
constexpr std::uint16_t NewClassTag = 0xFFFF;
constexpr std::uint16_t ClassTag = 0x8000;
constexpr std::uint16_t BigObjectTag = 0x7FFF;
constexpr std::uint32_t BigClassTag = 0x80000000u;
constexpr std::uint16_t BigCountEscape = 0xFFFF;
constexpr std::string_view NodeClassName = "CNode";
// Coordinates and lengths beyond this could overflow once a node is rotated or moved.
constexpr std::int64_t CoordinateLimit = 1'000'000'000;

// Appends the byte offset, so each reader error says where in the file it arose.
std::string AtOffset(std::string what, std::size_t offset, Language language) {
    return what + InLanguage(language, " (octet ", " (byte ") + std::to_string(offset) + ")";
}

std::string Say(Language language, const char* french, const char* english) {
    return InLanguage(language, french, english);
}

bool GridSideOutOfRange(std::int32_t v) { return v < 0 || v > MaxCircuitGridSize; }

// Why a node record cannot enter a document, or an empty string; `field` gets the offset of the
// faulty field inside the node body.
std::string NodeRecordProblem(const NodeRecord& r, std::size_t& field, Language l) {
    // The offsets put in field are those of the body's 32-bit fields: type at 0, x at 4,
    // orientation at 12, length at 16. Only the first problem found is returned.
    if (r.type < 0 || r.type > 4) {
        field = 0;
        return Say(l, "type de nœud ", "node type ") + std::to_string(r.type) +
               Say(l, " hors de 0 à 4", " outside 0 to 4");
    }
    if (r.orientation < 0 || r.orientation > 3) {
        field = 12;
        return "orientation " + std::to_string(r.orientation) +
               Say(l, " hors de 0 à 3", " outside 0 to 3");
    }
    if (r.length < 0) {
        field = 16;
        return Say(l, "longueur négative ", "negative length ") + std::to_string(r.length);
    }
    const auto outside = [](std::int64_t v) { return v < -CoordinateLimit || v > CoordinateLimit; };
    if (outside(r.x) || outside(r.y)) {
        // Either coordinate out of range reports the offset of x.
        field = 4;
        return "position (" + std::to_string(r.x) + ", " + std::to_string(r.y) +
               Say(l, ") hors des coordonnées possibles", ") outside the possible coordinates");
    }
    // For a straight road the far end is computed in 64 bits, so neither product nor sum can
    // overflow. Example: x 999,999,990, an orientation whose offset has dx 1, length 20: endX
    // 1,000,000,010 passes CoordinateLimit and the record is refused at the length field.
    if (r.type == 4) {
        const Offset d = DirectionOffset[static_cast<std::size_t>(r.orientation)];
        const std::int64_t endX = std::int64_t{r.x} + std::int64_t{d.dx} * r.length;
        const std::int64_t endY = std::int64_t{r.y} + std::int64_t{d.dy} * r.length;
        if (r.length > CoordinateLimit || outside(endX) || outside(endY)) {
            field = 16;
            return Say(l, "route droite de longueur ", "straight road of length ") +
                   std::to_string(r.length) +
                   Say(l, " qui déborde des coordonnées", " that overflows the coordinates");
        }
    }
    return {};
}

// What the archive has read so far: index 0 is the null entry, then every class record and every
// node body in reading order.
struct ArchiveEntry {
    // isClass tells class records from node bodies; schema is set only for class records.
    bool isClass = false;
    std::uint16_t schema = 0;
};

class Reader {
public:
    Reader(std::span<const std::uint8_t> bytes, Language language)
        : m_bytes(bytes), m_language(language) {}

    CircuitReadResult Read() {
        CircuitReadResult result;
        // On failure data is cleared so no caller sees the nodes read before the error; on success
        // offset is where parsing ended, which may fall short of the span's end.
        if (!ReadAll(result.data)) {
            result.error = m_error;
            result.offset = m_errorOffset;
            result.data = {};
            return result;
        }
        result.ok = true;
        result.offset = m_pos;
        return result;
    }

private:
    bool Fail(std::string what, std::size_t offset) {
        m_error = AtOffset(std::move(what), offset, m_language);
        m_errorOffset = offset;
        return false;
    }

    // m_pos never passes m_bytes.size(), so the subtraction cannot wrap; a short read names the
    // count wanted and the current offset.
    bool Need(std::size_t n) {
        if (m_bytes.size() - m_pos >= n)
            return true;
        return Fail(Say(m_language, "fin de fichier inattendue : ", "unexpected end of file: ") +
                        std::to_string(n) + Say(m_language, " octets attendus", " bytes expected"),
                    m_pos);
    }

    bool U16(std::uint16_t& v) {
        if (!Need(2))
            return false;
        v = static_cast<std::uint16_t>(m_bytes[m_pos] | (m_bytes[m_pos + 1] << 8));
        m_pos += 2;
        return true;
    }

    bool U32(std::uint32_t& v) {
        if (!Need(4))
            return false;
        v = static_cast<std::uint32_t>(m_bytes[m_pos]) |
            (static_cast<std::uint32_t>(m_bytes[m_pos + 1]) << 8) |
            (static_cast<std::uint32_t>(m_bytes[m_pos + 2]) << 16) |
            (static_cast<std::uint32_t>(m_bytes[m_pos + 3]) << 24);
        m_pos += 4;
        return true;
    }

    bool I32(std::int32_t& v) {
        std::uint32_t u = 0;
        if (!U32(u))
            return false;
        v = static_cast<std::int32_t>(u);
        return true;
    }

    bool ReadAll(CircuitData& data) {
        if (!I32(data.width) || !I32(data.height))
            return false;
        // The side errors report offsets 0 and 4, where width and height were read.
        if (GridSideOutOfRange(data.width))
            return Fail(Say(m_language, "largeur de grille ", "grid width ") +
                            std::to_string(data.width) +
                            Say(m_language, " hors de 0 à 1000", " outside 0 to 1000"),
                        0);
        if (GridSideOutOfRange(data.height))
            return Fail(Say(m_language, "hauteur de grille ", "grid height ") +
                            std::to_string(data.height) +
                            Say(m_language, " hors de 0 à 1000", " outside 0 to 1000"),
                        4);

        // The count error points at the start of the count, before any escape.
        const std::size_t countOffset = m_pos;
        std::uint16_t shortCount = 0;
        if (!U16(shortCount))
            return false;
        std::uint64_t count = shortCount;
        if (shortCount == BigCountEscape) {
            std::uint32_t bigCount = 0;
            if (!U32(bigCount))
                return false;
            count = bigCount;
        }
        // Every entry takes at least its two-byte tag: refuse a count the file cannot hold
        // before reserving anything for it.
        if (count > (m_bytes.size() - m_pos) / 2)
            return Fail(
                Say(m_language, "nombre de nœuds ", "node count ") + std::to_string(count) +
                    Say(m_language, " trop grand pour le fichier", " too large for the file"),
                countOffset);

        // Because index 0 is the null entry, the first class record is entry 1, which
        // WriteCircuit's ClassTag | 1 relies on.
        m_entries.push_back({}); // index 0: the null entry
        for (std::uint64_t i = 0; i < count; ++i)
            if (!ReadEntry(data))
                return false;
        return true;
    }

    bool ReadEntry(CircuitData& data) {
        const std::size_t tagOffset = m_pos;
        std::uint16_t tag = 0;
        if (!U16(tag))
            return false;
        // A null tag adds no entry, so later indices are not shifted.
        if (tag == NullTag)
            return true; // null entries are dropped
        // A new class record is followed at once by the body of its first node, read with the
        // schema just stored.
        if (tag == NewClassTag)
            return ReadClassRecord(tagOffset) && ReadBody(data, m_entries.back().schema);

        std::uint32_t classIndex = 0;
        bool isClassRef = false;
        std::uint32_t objectIndex = 0;
        // Long form: a 32-bit tag whose BigClassTag bit marks a class reference and whose other
        // bits are the index.
        if (tag == BigObjectTag) {
            std::uint32_t bigTag = 0;
            if (!U32(bigTag))
                return false;
            isClassRef = (bigTag & BigClassTag) != 0;
            classIndex = bigTag & ~BigClassTag;
            objectIndex = bigTag;
        } else if ((tag & ClassTag) != 0) {
            isClassRef = true;
            classIndex = tag & ~ClassTag;
        } else {
            objectIndex = tag;
        }

        if (!isClassRef && objectIndex == 0)
            return true; // the long form of the null entry
        if (isClassRef) {
            if (classIndex >= m_entries.size() || !m_entries[classIndex].isClass)
                return Fail(Say(m_language, "référence à la classe d'index ",
                                "reference to the class of index ") +
                                std::to_string(classIndex) +
                                Say(m_language, ", qui n'est pas une classe lue",
                                    ", which is not a class read"),
                            tagOffset);
            const std::uint16_t schema = m_entries[classIndex].schema;
            return ReadBody(data, schema);
        }
        // Any object reference is refused: past the entries read, naming a class, or naming a node
        // already read, since each node may appear only once.
        if (objectIndex >= m_entries.size())
            return Fail(
                Say(m_language, "référence à l'objet d'index ",
                    "reference to the object of index ") +
                    std::to_string(objectIndex) +
                    Say(m_language, ", au-delà des objets lus", ", beyond the objects read"),
                tagOffset);
        if (m_entries[objectIndex].isClass)
            return Fail(Say(m_language, "référence à l'index ", "reference to index ") +
                            std::to_string(objectIndex) +
                            Say(m_language, ", qui est une classe et non un nœud",
                                ", which is a class and not a node"),
                        tagOffset);
        return Fail(
            Say(m_language, "le nœud d'index ", "the node of index ") +
                std::to_string(objectIndex) +
                Say(m_language, " figure deux fois dans la liste", " appears twice in the list"),
            tagOffset);
    }

    bool ReadClassRecord(std::size_t tagOffset) {
        std::uint16_t schema = 0;
        std::uint16_t nameLength = 0;
        if (!U16(schema) || !U16(nameLength) || !Need(nameLength))
            return false;
        const std::string_view name(reinterpret_cast<const char*>(m_bytes.data() + m_pos),
                                    nameLength);
        // The name is compared before m_pos moves; a failure reports the tag's offset.
        if (name != NodeClassName) {
            std::string shown;
            // The unknown name is shown cut to 40 characters with unprintable bytes as '?', so a
            // corrupt file cannot flood or garble the message.
            for (char c : name.substr(0, 40))
                shown += (c >= 0x20 && c < 0x7F) ? c : '?';
            return Fail(m_language == Language::English ? "unknown class \"" + shown + "\""
                                                        : "classe inconnue « " + shown + " »",
                        tagOffset);
        }
        m_pos += nameLength;
        // The record takes the next index, where later ClassTag references reach it.
        m_entries.push_back({true, schema});
        return true;
    }

    bool ReadBody(CircuitData& data, std::uint16_t schema) {
        const std::size_t bodyOffset = m_pos;
        NodeRecord r;
        if (!I32(r.type) || !I32(r.x) || !I32(r.y) || !I32(r.orientation) || !I32(r.length))
            return false;
        // Schema 0 bodies hold one field fewer, and props.statistics is then set to 1; every other
        // schema reads all FieldCount fields.
        const int fields = schema == 0 ? NodeProps::FieldCount - 1 : NodeProps::FieldCount;
        for (int i = 0; i < fields; ++i)
            if (!I32(r.props.Field(i)))
                return false;
        if (schema == 0)
            r.props.statistics = 1;

        std::size_t field = 0;
        // The error offset is the body start plus the faulty field's offset within it.
        std::string problem = NodeRecordProblem(r, field, m_language);
        if (!problem.empty())
            return Fail(std::move(problem), bodyOffset + field);
        data.nodes.push_back(r);
        // Only an accepted body takes an entry index.
        m_entries.push_back({false, 0});
        return true;
    }

    std::span<const std::uint8_t> m_bytes;
    Language m_language;
    std::size_t m_pos = 0;
    std::vector<ArchiveEntry> m_entries;
    std::string m_error;
    std::size_t m_errorOffset = 0;
};

// Low byte first, matching U16.
void PutU16(std::vector<std::uint8_t>& out, std::uint16_t v) {
    out.push_back(static_cast<std::uint8_t>(v & 0xFF));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
}

void PutI32(std::vector<std::uint8_t>& out, std::int32_t v) {
    const auto u = static_cast<std::uint32_t>(v);
    for (int shift = 0; shift < 32; shift += 8)
        out.push_back(static_cast<std::uint8_t>((u >> shift) & 0xFF));
}

} // namespace

CircuitReadResult ReadCircuit(std::span<const std::uint8_t> bytes, Language language) {
    return Reader(bytes, language).Read();
}

// Reports only the first problem, numbering nodes from 1.
std::string CircuitDataProblem(const CircuitData& data, Language l) {
    if (GridSideOutOfRange(data.width) || GridSideOutOfRange(data.height))
        return Say(l, "taille de grille ", "grid size ") + std::to_string(data.width) + " x " +
               std::to_string(data.height) + Say(l, " hors de 0 à 1000", " outside 0 to 1000");
    for (std::size_t i = 0; i < data.nodes.size(); ++i) {
        std::size_t field = 0;
        std::string problem = NodeRecordProblem(data.nodes[i], field, l);
        if (!problem.empty())
            return Say(l, "nœud ", "node ") + std::to_string(i + 1) + Say(l, " : ", ": ") + problem;
    }
    return {};
}

std::vector<std::uint8_t> WriteCircuit(const CircuitData& data) {
    std::vector<std::uint8_t> out;
    // The reservation is only an estimate; the vector grows past it if needed.
    out.reserve(16 + data.nodes.size() * 62);
    PutI32(out, data.width);
    PutI32(out, data.height);
    const std::size_t n = data.nodes.size();
    // A count equal to BigCountEscape must take the long form, since the reader treats that value
    // as the escape.
    if (n < BigCountEscape) {
        PutU16(out, static_cast<std::uint16_t>(n));
    } else {
        PutU16(out, BigCountEscape);
        // The count goes out as its 32-bit pattern, the same four bytes U32 reads back.
        PutI32(out, static_cast<std::int32_t>(static_cast<std::uint32_t>(n)));
    }
    bool first = true;
    for (const NodeRecord& r : data.nodes) {
        // With no nodes no class record is written, and the reader stops after reading a count of
        // 0.
        if (first) {
            PutU16(out, NewClassTag);
            PutU16(out, CircuitSchema);
            PutU16(out, static_cast<std::uint16_t>(NodeClassName.size()));
            out.insert(out.end(), NodeClassName.begin(), NodeClassName.end());
            first = false;
        } else {
            // Entry 1 is the class record written with the first node.
            PutU16(out, ClassTag | 1);
        }
        PutI32(out, r.type);
        PutI32(out, r.x);
        PutI32(out, r.y);
        PutI32(out, r.orientation);
        PutI32(out, r.length);
        // The class record carries CircuitSchema, which is nonzero, so the reader expects all
        // FieldCount fields here.
        for (int i = 0; i < NodeProps::FieldCount; ++i)
            PutI32(out, r.props.Field(i));
    }
    return out;
}

