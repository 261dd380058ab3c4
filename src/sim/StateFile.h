#pragma once

#include "model/Language.h"
#include "sim/SimSnapshot.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

struct CircuitData;
class CSimulation;

// The state file (.tfs): the whole state of a run between two steps, to go on with later from
// the same circuit. Little-endian:
//   "TFLSTATE", u32 version, u64 circuit digest, u32 seed of the run,
//   generator (u32 position, 624 u32 words),
//   statistics (7 i64 counters, 3 f32 batch figures), i32 pending obstacles, i32 last car id,
//   u32 road ends, each i64 generated, i64 arrived,
//   u32 lights, each u8 green, i32 countdown,
//   u32 cars, each i32 road unit, i32 speed, i8 slowing percent, i8 maximum speed, i8 heading,
//   i8 exit, i8 patience, u8 flags, u8 moves this step, u8 moves last step, i32 id, i32 road end,
//   i64 birth time,
//   i64 moves in the last step, i64 time the unit counters started,
//   u32 unit counters (0 while they are off, else one per road unit), each i64 occupied steps,
//   i64 stopped steps, i64 passages,
//   u64 checksum (FNV-1a of every byte before it).
// The graph (units, exits, light timings) is not stored: it is built anew from the circuit,
// which the digest identifies.
inline constexpr char StateFileTag[8] = {'T', 'F', 'L', 'S', 'T', 'A', 'T', 'E'};
inline constexpr std::uint32_t StateFileVersion = 2;

// Identifies a circuit, node properties included: FNV-1a over its file bytes.
std::uint64_t CircuitDigest(const CircuitData& data);

struct SimStateHeader {
    std::uint64_t circuitDigest = 0;
    std::uint32_t seed = 0;
};

std::vector<std::uint8_t> WriteSimState(const CSimulation& sim, const CMtRandom& random,
                                        const SimStateHeader& header);

// A state file read back, checked for its form only (tag, version, lengths, checksum).
struct SimStateReadResult {
    bool ok = false;
    std::string error; // French, with the byte offset where it applies
    SimStateHeader header;
    CMtRandom::State random;
    SimStats stats;
    int pendingObstacles = 0;
    int lastCarId = 0;
    std::vector<std::int64_t> sourceCounts; // generated, arrived for each road end
    std::vector<std::pair<bool, std::int32_t>> lights;
    std::vector<CarState> cars;
    std::vector<CarRecord> records;
    std::int64_t movedLastStep = 0;
    std::int64_t unitCountersSince = 0;
    std::vector<UnitCounter> unitCounters;
};
SimStateReadResult ReadSimState(std::span<const std::uint8_t> bytes,
                                Language language = Language::French);

// Puts a state read back into a simulation built from the circuit with digest `circuitDigest`.
// Refuses (false, `error` in `language`, nothing changed) a state of another circuit or one whose
// cars, road ends or lights do not fit the graph.
bool ApplySimState(const SimStateReadResult& state, std::uint64_t circuitDigest, CSimulation& sim,
                   CMtRandom& random, std::string& error, Language language = Language::French);

// Whole-file helpers: the writer replaces the file atomically (the old file or the new one,
// never half of it).
bool SaveSimStateFile(const std::string& path, const CSimulation& sim, const CMtRandom& random,
                      const SimStateHeader& header, std::string& error,
                      Language language = Language::French);
SimStateReadResult ReadSimStateFile(const std::string& path, Language language = Language::French);
