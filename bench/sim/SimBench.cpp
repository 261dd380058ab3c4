// The engine on generated Manhattan cities: n x n crossroads, roads of 6 cells, a road end on
// every border branch, speed limit 3 and birth chance 50 everywhere.
#include "model/Doc.h"
#include "sim/Simulation.h"
#include "support/CityBuilder.h"

#include <benchmark/benchmark.h>
#include <map>
#include <memory>

namespace {

CityOptions City(int n) {
    CityOptions options;
    options.columns = n;
    options.rows = n;
    return options;
}

// Cities are built once per size: loading a 1000 x 1000 city costs more than what is measured.
const CDoc& CityDoc(int n) {
    static std::map<int, std::unique_ptr<CDoc>> docs;
    auto& doc = docs[n];
    if (!doc)
        doc = MakeCityDoc(City(n));
    return *doc;
}

// Long enough for the traffic to reach deep into the city from its borders (it never stops
// filling up: the road ends feed more cars than the junctions let through).
constexpr int WarmUpSteps = 600;

void BM_StepCity(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    const CDoc& doc = CityDoc(n);
    CMtRandom random(12345);
    CSimulation sim(random);
    sim.BuildUnitGraph(doc);
    for (int i = 0; i < WarmUpSteps; ++i)
        sim.Step();
    std::int64_t carSteps = 0;
    for (auto _ : state) {
        carSteps += sim.CarCount();
        sim.Step();
    }
    state.counters["cars"] = static_cast<double>(sim.CarCount());
    state.counters["roadUnits"] = static_cast<double>(sim.ActiveUnitCount());
    state.counters["carSteps/s"] =
        benchmark::Counter(static_cast<double>(carSteps), benchmark::Counter::kIsRate);
    state.counters["steps/s"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_StepCity)->Arg(10)->Arg(30)->Arg(110)->Unit(benchmark::kMicrosecond);

// The cost of a car-step as the city grows: the same warm-up (seed 1, 2,000 steps) for every
// size, then steps 2,000 to 3,000 measured. Run the sizes together to compare them.
constexpr int ScaleWarmUpSteps = 2000;
constexpr int ScaleMeasuredSteps = 1000;

void BM_CarStepCost(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    const CDoc& doc = CityDoc(n);
    CMtRandom random(1);
    CSimulation sim(random);
    sim.BuildUnitGraph(doc);
    for (int i = 0; i < ScaleWarmUpSteps; ++i)
        sim.Step();
    std::int64_t carSteps = 0;
    for (auto _ : state) {
        carSteps += sim.CarCount();
        sim.Step();
    }
    state.counters["cars"] = static_cast<double>(sim.CarCount());
    state.counters["roadUnits"] = static_cast<double>(sim.ActiveUnitCount());
    state.counters["ns/carStep"] = benchmark::Counter(
        static_cast<double>(carSteps) * 1e-9,
        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["bytes/roadUnit"] =
        static_cast<double>(sim.AllocatedBytes()) / static_cast<double>(sim.ActiveUnitCount());
}
BENCHMARK(BM_CarStepCost)
    ->Arg(10)
    ->Arg(30)
    ->Arg(110)
    ->Iterations(ScaleMeasuredSteps)
    ->Unit(benchmark::kMillisecond);

void BM_BuildCity(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    const CDoc& doc = CityDoc(n);
    CMtRandom random(1);
    CSimulation sim(random);
    for (auto _ : state) {
        sim.BuildUnitGraph(doc);
        benchmark::ClobberMemory();
    }
    state.counters["grid"] = static_cast<double>(doc.m_width);
    state.counters["roadUnits"] = static_cast<double>(sim.ActiveUnitCount());
    state.counters["MB"] = static_cast<double>(sim.AllocatedBytes()) / 1e6;
    state.counters["bytes/roadUnit"] =
        static_cast<double>(sim.AllocatedBytes()) / static_cast<double>(sim.ActiveUnitCount());
}
BENCHMARK(BM_BuildCity)->Arg(10)->Arg(30)->Arg(110)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
