// Feeds arbitrary bytes to the state file reader, as they come and again with a checksum that
// matches, so that the checks behind the checksum are reached too. A refusal must say why; an
// accepted state must fit the simulation it goes into and step without fault.

#include "model/CircuitFile.h"
#include "model/Doc.h"
#include "sim/Simulation.h"
#include "sim/StateFile.h"
#include "support/CityBuilder.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <span>
#include <vector>

namespace {

void Require(bool holds, const char* what) {
    if (holds)
        return;
    std::fprintf(stderr, "state_reader_fuzz: %s\n", what);
    std::abort();
}

const CDoc& SmallCity() {
    static const std::unique_ptr<CDoc> doc = [] {
        CityOptions options;
        options.columns = 2;
        options.rows = 2;
        options.roadLength = 2;
        return MakeCityDoc(options);
    }();
    return *doc;
}

void Try(std::span<const std::uint8_t> bytes) {
    const SimStateReadResult read = ReadSimState(bytes);
    if (!read.ok) {
        Require(!read.error.empty(), "refusal without a message");
        return;
    }
    const CDoc& doc = SmallCity();
    CMtRandom random(1);
    CSimulation sim(random);
    sim.BuildUnitGraph(doc);
    std::string error;
    if (!ApplySimState(read, read.header.circuitDigest, sim, random, error)) {
        Require(!error.empty(), "refusal without a message");
        Require(sim.Stats().time == 0, "a refused state changed the simulation");
        return;
    }
    for (int i = 0; i < 3; ++i)
        sim.Step();
    Require(sim.CarCount() <= sim.CarCapacity(), "more cars than units");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::vector<std::uint8_t> bytes(data, data + size);
    Try(bytes);
    if (bytes.size() >= 8) {
        std::uint64_t h = 1469598103934665603ULL;
        for (std::size_t i = 0; i + 8 < bytes.size(); ++i)
            h = (h ^ bytes[i]) * 1099511628211ULL;
        for (std::size_t i = 0; i < 8; ++i)
            bytes[bytes.size() - 8 + i] = static_cast<std::uint8_t>(h >> (8 * i));
        Try(bytes);
    }
    return 0;
}
