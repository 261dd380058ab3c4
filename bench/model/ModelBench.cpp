/*
 * Google Benchmark cases for the document model, all run against one shared generated network:
 * grid rebuilds, placement checks, circuit encoding and decoding in memory, full document loads,
 * and saving and opening through a temporary file. Cases that read bytes encode the network once
 * before timing, so only the read side is measured. Cases report node, error or byte counters
 * after their loop.
 */
#include "model/CircuitFile.h"
#include "model/Doc.h"
#include "model/GeneratedNetwork.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// Built once: generating it costs more than most of what is measured.
CDoc& Network() {
    static CDoc doc;
    // The comma expression runs the build only once, on the first call, through the static's
    // one-time initialisation; later calls return the same document.
    static const bool built = (BuildGeneratedNetwork(doc), true);
    (void)built;
    return doc;
}

void AddNetworkCounters(benchmark::State& state, const CDoc& doc) {
    state.counters["nodes"] = static_cast<double>(doc.m_nodes.size());
    state.counters["errors"] = static_cast<double>(doc.m_errors.size());
}

void BM_RebuildGrid(benchmark::State& state) {
    CDoc& doc = Network();
    for (auto _ : state) {
        // Each iteration rebuilds the grid of the same shared document, so cases that call
        // Network() afterwards see it in its rebuilt state.
        doc.RebuildGrid(false);
        benchmark::DoNotOptimize(doc.m_errors.data());
    }
    AddNetworkCounters(state, doc);
}
BENCHMARK(BM_RebuildGrid)->Unit(benchmark::kMillisecond);

// Probes of every kind spread over the grid, as the preview moves under the mouse.
void BM_CanPlace(benchmark::State& state) {
    const CDoc& doc = Network();
    std::vector<CNode> probes(1024);
    for (std::size_t i = 0; i < probes.size(); ++i) {
        const int k = static_cast<int>(i);
        probes[i].SetType(static_cast<NodeType>(k % 5));
        probes[i].m_orientation = (k / 5) % 4;
        probes[i].m_length = k % 7;
        // Coordinates stay within 0..997; for k = 3 the probe is type 3, orientation 0, length 3
        // at (803, 815).
        probes[i].m_x = (k * 7919) % 998;
        probes[i].m_y = (k * 104729) % 998;
    }
    std::size_t i = 0;
    std::int64_t fits = 0;
    for (auto _ : state) {
        fits += doc.CanPlace(probes[i], false) ? 1 : 0;
        // One probe per iteration, cycling through all 1024 so the whole spread is timed.
        i = (i + 1) % probes.size();
    }
    benchmark::DoNotOptimize(fits);
    // The fitting counter is the share of iterations whose probe fits, for example 256 fits over
    // 1024 iterations gives 0.25.
    state.counters["fitting"] = benchmark::Counter(static_cast<double>(fits) /
                                                   static_cast<double>(state.iterations()));
}
BENCHMARK(BM_CanPlace)->Unit(benchmark::kMicrosecond);

void BM_WriteCircuitInMemory(benchmark::State& state) {
    const CDoc& doc = Network();
    std::size_t size = 0;
    for (auto _ : state) {
        const std::vector<std::uint8_t> bytes = WriteCircuit(doc.ToCircuitData());
        size = bytes.size();
        benchmark::DoNotOptimize(bytes.data());
    }
    // The last encoded size stands for every iteration, since the const document encodes the same
    // way each time.
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(size));
}
BENCHMARK(BM_WriteCircuitInMemory)->Unit(benchmark::kMillisecond);

void BM_ReadCircuitInMemory(benchmark::State& state) {
    const std::vector<std::uint8_t> bytes = WriteCircuit(Network().ToCircuitData());
    for (auto _ : state) {
        const CircuitReadResult r = ReadCircuit(bytes);
        benchmark::DoNotOptimize(r.data.nodes.data());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bytes.size()));
}
BENCHMARK(BM_ReadCircuitInMemory)->Unit(benchmark::kMillisecond);

// Reading plus everything a document does with it: grid, stamping, error check.
void BM_LoadDocumentInMemory(benchmark::State& state) {
    const std::vector<std::uint8_t> bytes = WriteCircuit(Network().ToCircuitData());
    CDoc doc;
    for (auto _ : state) {
        const CircuitReadResult r = ReadCircuit(bytes);
        std::string error;
        // A failed read or load ends the loop at once, and the counters then describe whatever the
        // document last held.
        if (!r.ok || !doc.LoadFrom(r.data, error)) {
            state.SkipWithError("load failed");
            break;
        }
    }
    AddNetworkCounters(state, doc);
}
BENCHMARK(BM_LoadDocumentInMemory)->Unit(benchmark::kMillisecond);

std::string TempCircuitPath() {
    // The process id keeps separate benchmark processes that run at the same time from sharing one
    // file.
    return (std::filesystem::temp_directory_path() /
            ("trafilane-bench-" + std::to_string(::getpid()) + ".tfl"))
        .string();
}

// Through the disk: the temporary file, its flush to disk and the rename are part of the cost.
void BM_SaveDocumentFile(benchmark::State& state) {
    CDoc& doc = Network();
    const std::string path = TempCircuitPath();
    for (auto _ : state) {
        std::string error;
        if (!doc.OnSaveDocument(path, error)) {
            state.SkipWithError(error.c_str());
            break;
        }
    }
    std::filesystem::remove(path);
}
BENCHMARK(BM_SaveDocumentFile)->Unit(benchmark::kMillisecond);

void BM_OpenDocumentFile(benchmark::State& state) {
    const std::string path = TempCircuitPath();
    std::string error;
    // The file is written once before timing, so only opening is measured.
    if (!Network().OnSaveDocument(path, error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    CDoc doc;
    for (auto _ : state) {
        if (!doc.OnOpenDocument(path, error)) {
            state.SkipWithError(error.c_str());
            break;
        }
    }
    AddNetworkCounters(state, doc);
    std::filesystem::remove(path);
}
BENCHMARK(BM_OpenDocumentFile)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
