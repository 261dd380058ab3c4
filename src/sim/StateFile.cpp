/*
 * Serialises a run's traffic and generator state to bytes and back, and applies what was read to a
 * built simulation. WriteSimState writes, all little-endian, the tag, version, header, generator
 * words, statistics, per-source counts, lights, cars and unit counters, then an FNV-1a checksum of
 * all that. ReadSimState checks tag, version and checksum before parsing, and bounds counts only
 * by the bytes left. ApplySimState then checks every value against the simulation and the circuit
 * digest, and changes nothing until the whole state has passed.
 */
#include "sim/StateFile.h"

#include "model/CircuitFile.h"
#include "sim/Simulation.h"

#include <bit>
#include <cstring>

namespace {

// The 64-bit FNV-1a offset basis and prime.
constexpr std::uint64_t FnvOffset = 1469598103934665603ULL;
constexpr std::uint64_t FnvPrime = 1099511628211ULL;

// `h` lets a hash be continued over several spans; each byte is xored in and then multiplied by
// the prime.
std::uint64_t Fnv1a(std::span<const std::uint8_t> bytes, std::uint64_t h = FnvOffset) {
    for (const std::uint8_t b : bytes)
        h = (h ^ b) * FnvPrime;
    return h;
}

// Bytes per record as ReadSimState reads them: a car is 4 + 4 + eight one-byte fields + 4 + 4 + 8
// = 32, a source two int64 counts, a light a flag byte and an int32 countdown, a counter three
// int64s. Count uses these sizes to bound record counts.
constexpr std::size_t CarBytes = 4 + 4 + 8 * 1 + 4 + 4 + 8;
constexpr std::size_t SourceBytes = 16;
constexpr std::size_t LightBytes = 5;
constexpr std::size_t CounterBytes = 3 * 8;

class CWriter {
public:
    void Bytes(const void* data, std::size_t n) {
        const auto* p = static_cast<const std::uint8_t*>(data);
        out.insert(out.end(), p, p + n);
    }
    // Goes through the unsigned type, so a negative value is written as its two's complement,
    // lowest byte first: an int32 of -2 writes FE FF FF FF.
    template <typename T> void Int(T v) {
        using U = std::make_unsigned_t<T>;
        auto u = static_cast<U>(v);
        for (std::size_t i = 0; i < sizeof(T); ++i) {
            out.push_back(static_cast<std::uint8_t>(u & 0xffu));
            u = static_cast<U>(u >> 8);
        }
    }
    // A float travels as its bit pattern, so it reads back exactly.
    void Float(float f) { Int(std::bit_cast<std::uint32_t>(f)); }

    std::vector<std::uint8_t> out;
};

// Reads little-endian values; past the end it reads nothing and remembers where it stopped.
class CReader {
public:
    explicit CReader(std::span<const std::uint8_t> bytes) : m_bytes(bytes) {}

    // m_pos only advances after a successful Has, so it never passes the end and the subtraction
    // cannot wrap.
    bool Has(std::size_t n) const { return !m_failed && m_bytes.size() - m_pos >= n; }
    template <typename T> T Int() {
        // After the first failure every read returns 0, so parsing can run on to the end and check
        // Failed once.
        if (!Has(sizeof(T))) {
            m_failed = true;
            return T{};
        }
        using U = std::make_unsigned_t<T>;
        U u = 0;
        for (std::size_t i = 0; i < sizeof(T); ++i)
            u = static_cast<U>(u | static_cast<U>(static_cast<U>(m_bytes[m_pos + i]) << (8 * i)));
        m_pos += sizeof(T);
        return static_cast<T>(u);
    }
    float Float() { return std::bit_cast<float>(Int<std::uint32_t>()); }
    // A count of records of `size` bytes each that the rest of the file can hold.
    bool Count(std::uint32_t& n, std::size_t size) {
        n = Int<std::uint32_t>();
        // Dividing the bytes left by the record size, rather than multiplying n by it, cannot
        // overflow, and refuses a count before anything is resized for it: with 100 bytes left and
        // 16-byte records, at most 6 pass.
        if (m_failed || n > (m_bytes.size() - m_pos) / size) {
            m_failed = true;
            return false;
        }
        return true;
    }
    bool Failed() const { return m_failed; }
    std::size_t Pos() const { return m_pos; }

private:
    std::span<const std::uint8_t> m_bytes;
    std::size_t m_pos = 0;
    bool m_failed = false;
};

// Appends the byte offset in the chosen language, as in "truncated state file (byte 40)".
std::string At(const std::string& what, std::size_t offset, Language language) {
    return what + InLanguage(language, " (octet ", " (byte ") + std::to_string(offset) + ")";
}

} // namespace

std::uint64_t CircuitDigest(const CircuitData& data) {
    // Digest of the circuit as WriteCircuit serialises it, so anything that goes into that output
    // changes it.
    return Fnv1a(WriteCircuit(data));
}

std::vector<std::uint8_t> WriteSimState(const CSimulation& sim, const CMtRandom& random,
                                        const SimStateHeader& header) {
    const TrafficState t = sim.SaveTraffic();
    const CMtRandom::State r = random.SaveState();
    CWriter w;
    // The reservation is an estimate; the vector still grows if it falls short.
    w.out.reserve(64 + 4 * 625 + t.sources.size() * SourceBytes + t.lights.size() * LightBytes +
                  static_cast<std::size_t>(t.carCount) * CarBytes);
    // ReadSimState reads the fields back in exactly this order and width.
    w.Bytes(StateFileTag, sizeof StateFileTag);
    w.Int(StateFileVersion);
    w.Int(header.circuitDigest);
    w.Int(header.seed);
    w.Int(r.pos);
    for (const std::uint32_t word : r.words)
        w.Int(word);
    const SimStats& s = t.stats;
    for (const std::int64_t v : {s.time, s.generated, s.arrived, s.refused, s.tripTimeTotal,
                                 s.obstaclesPresent, s.obstaclesAdded})
        w.Int(v);
    w.Float(s.batchGenerationRate);
    w.Float(s.batchRefusalRate);
    w.Float(s.batchMeanTrip);
    w.Int(std::int32_t{t.pendingObstacles});
    w.Int(std::int32_t{t.lastCarId});
    w.Int(static_cast<std::uint32_t>(t.sources.size()));
    // Only the counts of each source are stored: positions and rates come from the built graph
    // when the state is applied.
    for (const SimSource& source : t.sources) {
        w.Int(source.generatedCount);
        w.Int(source.arrivedCount);
    }
    w.Int(static_cast<std::uint32_t>(t.lights.size()));
    for (const SimLight& light : t.lights) {
        // The light's state as 1 or 0, then its countdown.
        w.Int(std::uint8_t{light.green ? std::uint8_t{1} : std::uint8_t{0}});
        w.Int(std::int32_t{light.countdown});
    }
    // Only the cars in use, as SaveTraffic returns them; each car's record follows its state.
    w.Int(static_cast<std::uint32_t>(t.carCount));
    for (std::size_t i = 0; i < static_cast<std::size_t>(t.carCount); ++i) {
        const CarState& c = t.cars[i];
        const CarRecord& rec = t.records[i];
        w.Int(c.unit);
        w.Int(c.speed);
        w.Int(c.slowDownPercent);
        w.Int(c.maxSpeed);
        w.Int(c.heading);
        w.Int(c.exit);
        w.Int(c.patience);
        w.Int(c.flags);
        w.Int(c.moveCount);
        w.Int(c.lastMoveCount);
        w.Int(rec.id);
        w.Int(rec.source);
        w.Int(rec.birthTime);
    }
    w.Int(t.movedLastStep);
    w.Int(t.unitCountersSince);
    w.Int(static_cast<std::uint32_t>(t.unitCounters.size()));
    for (const UnitCounter& c : t.unitCounters) {
        w.Int(c.occupiedSteps);
        w.Int(c.stoppedSteps);
        w.Int(c.passages);
    }
    // The checksum covers every byte before it, tag and version included, and is itself written
    // little-endian as the last 8 bytes.
    w.Int(Fnv1a(w.out));
    return std::move(w.out);
}

SimStateReadResult ReadSimState(std::span<const std::uint8_t> bytes, Language language) {
    const auto say = [language](const char* french, const char* english) {
        return std::string(InLanguage(language, french, english));
    };
    SimStateReadResult res;
    // The tag is checked on the raw bytes, before any reader is made.
    if (bytes.size() < sizeof StateFileTag ||
        std::memcmp(bytes.data(), StateFileTag, sizeof StateFileTag) != 0) {
        res.error =
            say("ce n'est pas un fichier d'état de Trafilane", "not a Trafilane state file");
        return res;
    }
    CReader in(bytes.subspan(sizeof StateFileTag));
    const auto version = in.Int<std::uint32_t>();
    if (in.Failed()) {
        res.error =
            At(say("fichier d'état tronqué", "truncated state file"), bytes.size(), language);
        return res;
    }
    // Any other version is refused outright, with both version numbers in the message.
    if (version != StateFileVersion) {
        res.error = say("fichier d'état de version ", "state file of version ") +
                    std::to_string(version) +
                    say(" ; cette version de Trafilane lit la version ",
                        "; this version of Trafilane reads version ") +
                    std::to_string(StateFileVersion);
        return res;
    }
    // The checksum first: a damaged file is refused as such, whatever its damage looks like.
    if (bytes.size() < sizeof StateFileTag + 4 + 8) {
        res.error =
            At(say("fichier d'état tronqué", "truncated state file"), bytes.size(), language);
        return res;
    }
    // body is everything the checksum was computed over; the hash is compared before any field is
    // trusted.
    const std::span<const std::uint8_t> body = bytes.first(bytes.size() - 8);
    CReader tail(bytes.last(8));
    if (Fnv1a(body) != tail.Int<std::uint64_t>()) {
        res.error = say("fichier d'état endommagé (somme de contrôle fausse)",
                        "damaged state file (wrong checksum)");
        return res;
    }

    CReader r(body.subspan(sizeof StateFileTag + 4));
    // The readers count from after the tag and version; base turns their position back into a file
    // offset.
    const std::size_t base = sizeof StateFileTag + 4;
    res.header.circuitDigest = r.Int<std::uint64_t>();
    res.header.seed = r.Int<std::uint32_t>();
    res.random.pos = r.Int<std::uint32_t>();
    for (std::uint32_t& word : res.random.words)
        word = r.Int<std::uint32_t>();
    // pos may equal the number of words but not exceed it; its error offset is base + 12 because
    // the 8-byte digest and the 4-byte seed come before it.
    if (!r.Failed() && res.random.pos > res.random.words.size()) {
        res.error =
            At(say("position du générateur hors limites", "generator position out of bounds"),
               base + 12, language);
        return res;
    }
    SimStats& s = res.stats;
    for (std::int64_t* v : {&s.time, &s.generated, &s.arrived, &s.refused, &s.tripTimeTotal,
                            &s.obstaclesPresent, &s.obstaclesAdded})
        *v = r.Int<std::int64_t>();
    s.batchGenerationRate = r.Float();
    s.batchRefusalRate = r.Float();
    s.batchMeanTrip = r.Float();
    res.pendingObstacles = r.Int<std::int32_t>();
    res.lastCarId = r.Int<std::int32_t>();
    std::uint32_t n = 0;
    // A Count that fails marks the reader failed; later reads return 0 and the error is reported
    // once, below. sourceCounts gets two values per source: generated, then arrived.
    if (r.Count(n, SourceBytes)) {
        res.sourceCounts.resize(std::size_t{n} * 2);
        for (std::int64_t& v : res.sourceCounts)
            v = r.Int<std::int64_t>();
    }
    if (r.Count(n, LightBytes)) {
        res.lights.resize(n);
        for (auto& [green, countdown] : res.lights) {
            green = r.Int<std::uint8_t>() != 0;
            countdown = r.Int<std::int32_t>();
        }
    }
    if (r.Count(n, CarBytes)) {
        res.cars.resize(n);
        res.records.resize(n);
        for (std::size_t i = 0; i < n; ++i) {
            CarState& c = res.cars[i];
            CarRecord& rec = res.records[i];
            c.unit = r.Int<std::int32_t>();
            c.speed = r.Int<std::int32_t>();
            c.slowDownPercent = r.Int<std::int8_t>();
            c.maxSpeed = r.Int<std::int8_t>();
            c.heading = r.Int<std::int8_t>();
            c.exit = r.Int<std::int8_t>();
            c.patience = r.Int<std::int8_t>();
            c.flags = r.Int<std::uint8_t>();
            c.moveCount = r.Int<std::uint8_t>();
            c.lastMoveCount = r.Int<std::uint8_t>();
            rec.id = r.Int<std::int32_t>();
            rec.source = r.Int<std::int32_t>();
            rec.birthTime = r.Int<std::int64_t>();
        }
    }
    res.movedLastStep = r.Int<std::int64_t>();
    res.unitCountersSince = r.Int<std::int64_t>();
    if (r.Count(n, CounterBytes)) {
        res.unitCounters.resize(n);
        for (UnitCounter& c : res.unitCounters) {
            c.occupiedSteps = r.Int<std::int64_t>();
            c.stoppedSteps = r.Int<std::int64_t>();
            c.passages = r.Int<std::int64_t>();
        }
    }
    // Truncation is reported at the position where reading stopped.
    if (r.Failed()) {
        res.error =
            At(say("fichier d'état tronqué", "truncated state file"), base + r.Pos(), language);
        return res;
    }
    // Every byte of the body must have been consumed; leftovers before the checksum are refused.
    if (r.Pos() != body.size() - base) {
        res.error = At(say("octets en trop à la fin du fichier d'état",
                           "extra bytes at the end of the state file"),
                       base + r.Pos(), language);
        return res;
    }
    res.ok = true;
    return res;
}

bool ApplySimState(const SimStateReadResult& state, std::uint64_t circuitDigest, CSimulation& sim,
                   CMtRandom& random, std::string& error, Language language) {
    const auto say = [language](const char* french, const char* english) {
        return std::string(InLanguage(language, french, english));
    };
    if (!state.ok) {
        error = state.error;
        return false;
    }
    if (state.header.circuitDigest != circuitDigest) {
        error = say("l'état a été pris sur un autre circuit (ou avec d'autres propriétés)",
                    "the state was taken on another circuit (or with other properties)");
        return false;
    }
    if (!sim.IsBuilt()) {
        error = say("la simulation n'est pas construite", "the simulation is not built");
        return false;
    }
    // Starts from the simulation's own traffic, so what the file does not hold (positions,
    // probabilities and nodes of sources, the lights' places and durations) stays as built, and
    // only counts and states are replaced.
    TrafficState t = sim.SaveTraffic();
    const SimStats& s = state.stats;
    // Sources and lights must match in number, since the file names them only by position.
    if (state.sourceCounts.size() != t.sources.size() * 2 ||
        state.lights.size() != t.lights.size()) {
        error = say("l'état ne correspond pas aux extrémités et aux feux du circuit",
                    "the state does not match the circuit's road ends and lights");
        return false;
    }
    // Bounds far beyond any real run that leave the counters room to go on without overflow.
    constexpr std::int64_t MaxTime = std::int64_t{1} << 40;
    constexpr std::int64_t MaxCount = std::int64_t{1} << 62;
    const auto counter = [](std::int64_t v) { return v >= 0 && v <= MaxCount; };
    if (s.time < 0 || s.time > MaxTime || !counter(s.generated) || !counter(s.arrived) ||
        !counter(s.refused) || !counter(s.tripTimeTotal) || !counter(s.obstaclesPresent) ||
        !counter(s.obstaclesAdded) || state.pendingObstacles < 0 || state.lastCarId < 0) {
        error = say("compteurs hors limites dans le fichier d'état",
                    "counters out of bounds in the state file");
        return false;
    }
    // Counts are written into the copy, then checked; on refusal the copy is simply dropped.
    for (std::size_t i = 0; i < t.sources.size(); ++i) {
        t.sources[i].generatedCount = state.sourceCounts[2 * i];
        t.sources[i].arrivedCount = state.sourceCounts[2 * i + 1];
        if (!counter(t.sources[i].generatedCount) || !counter(t.sources[i].arrivedCount)) {
            error = say("compteurs hors limites dans le fichier d'état",
                        "counters out of bounds in the state file");
            return false;
        }
    }
    for (std::size_t i = 0; i < t.lights.size(); ++i) {
        t.lights[i].green = state.lights[i].first;
        t.lights[i].countdown = state.lights[i].second;
    }
    const std::size_t count = state.cars.size();
    // Capacity is one car per road unit, the length of the records array.
    if (count > static_cast<std::size_t>(sim.CarCapacity())) {
        error = say("plus de voitures que le circuit n'en peut tenir",
                    "more cars than the circuit can hold");
        return false;
    }
    t.cars.resize(count);
    t.records.resize(count);
    const int roads = sim.ActiveUnitCount();
    std::vector<bool> taken(static_cast<std::size_t>(roads), false);
    const int sources = static_cast<int>(t.sources.size());
    for (std::size_t i = 0; i < count; ++i) {
        CarState c = state.cars[i];
        const CarRecord& rec = state.records[i];
        // Cars are numbered from 1 in messages: the third car reads "car 3: ".
        const std::string which =
            say("voiture ", "car ") + std::to_string(i + 1) + say(" : ", ": ");
        // The same unit check as RestoreTraffic, done here so that the error can name the car.
        if (c.unit < 0 || c.unit >= roads || taken[static_cast<std::size_t>(c.unit)]) {
            error = which + say("place hors du réseau ou déjà occupée",
                                "place outside the network or already taken");
            return false;
        }
        // Speeds above 127 would make the step run that many sub-steps.
        if (c.speed < 0 || c.speed > 127 || c.maxSpeed < 1 || c.slowDownPercent < 0 ||
            c.slowDownPercent > 100 || c.heading < 0 || c.heading > 7 || c.exit < -1 ||
            c.exit > 7 || c.patience < 0 || c.patience > 10 ||
            (c.flags & ~(CarCanMove | CarOnSink)) != 0) {
            error = which + say("valeurs hors limites", "values out of bounds");
            return false;
        }
        // Ids must lie in 1..lastCarId and birth times in 1..the saved time, so no car is born
        // after the state was taken.
        if (rec.id < 1 || rec.id > state.lastCarId || rec.source < -1 || rec.source >= sources ||
            rec.birthTime < 1 || rec.birthTime > s.time) {
            error = which + say("numéro, extrémité ou temps de naissance hors limites",
                                "number, road end or birth time out of bounds");
            return false;
        }
        // Whether the car stands on a sink follows from the graph.
        const Point p = sim.ActiveUnit(c.unit);
        // The flag read from the file is not trusted: a unit whose exit list for the car's heading
        // is empty is a sink, CarCanMove is kept and CarOnSink is set from the graph. RebuildCache
        // builds its sink set from this flag.
        const bool sink = sim.UnitExits(p.x, p.y, c.heading).count == 0;
        c.flags = static_cast<std::uint8_t>((c.flags & CarCanMove) | (sink ? CarOnSink : 0));
        t.cars[i] = c;
        t.records[i] = rec;
        taken[static_cast<std::size_t>(c.unit)] = true;
    }
    // Unit counters are either off (empty) or one per road unit, switched on at a time between 0
    // and the saved time.
    if (!counter(state.movedLastStep) ||
        (!state.unitCounters.empty() &&
         (state.unitCounters.size() != static_cast<std::size_t>(roads) ||
          state.unitCountersSince < 0 || state.unitCountersSince > s.time))) {
        error = say("compteurs hors limites dans le fichier d'état",
                    "counters out of bounds in the state file");
        return false;
    }
    for (const UnitCounter& c : state.unitCounters)
        if (!counter(c.occupiedSteps) || !counter(c.stoppedSteps) || !counter(c.passages)) {
            error = say("compteurs hors limites dans le fichier d'état",
                        "counters out of bounds in the state file");
            return false;
        }
    t.movedLastStep = state.movedLastStep;
    t.unitCounters.assign(state.unitCounters.begin(), state.unitCounters.end());
    // With counters off, the start time is 0, as SetUnitCounters leaves it.
    t.unitCountersSince = state.unitCounters.empty() ? 0 : state.unitCountersSince;
    t.carCount = static_cast<int>(count);
    t.pendingObstacles = state.pendingObstacles;
    t.lastCarId = state.lastCarId;
    t.stats = s;
    // RestoreTraffic checks again against the graph and changes nothing if it refuses.
    if (!sim.RestoreTraffic(t)) {
        error = say("l'état ne correspond pas au circuit", "the state does not match the circuit");
        return false;
    }
    // The generator is restored only once the traffic was accepted, so a refusal leaves both
    // untouched.
    random.RestoreState(state.random);
    return true;
}

bool SaveSimStateFile(const std::string& path, const CSimulation& sim, const CMtRandom& random,
                      const SimStateHeader& header, std::string& error, Language language) {
    // The bytes are built in full before any file is written.
    return WriteFileAtomically(path, WriteSimState(sim, random, header), error, language);
}

SimStateReadResult ReadSimStateFile(const std::string& path, Language language) {
    std::vector<std::uint8_t> bytes;
    SimStateReadResult res;
    // A read failure returns the result carrying only the reader's error.
    if (!ReadFileBytes(path, bytes, res.error, language))
        return res;
    return ReadSimState(bytes, language);
}
