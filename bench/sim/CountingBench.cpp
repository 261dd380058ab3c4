// The per-unit counters' cost: the same steps on a city with a simulation that never
// counted (the plain step), one whose counting was switched on and off again, and one counting,
// in one process so that all three see the same machine.
#include "model/Doc.h"
#include "sim/Simulation.h"
#include "support/CityBuilder.h"

#include <benchmark/benchmark.h>
#include <memory>

namespace {

const CDoc& City(int n) {
    static const std::unique_ptr<CDoc> small = [] {
        CityOptions options;
        options.columns = 10;
        options.rows = 10;
        return MakeCityDoc(options);
    }();
    if (n == 10)
        return *small;
    static const std::unique_ptr<CDoc> large = [] {
        CityOptions options;
        options.columns = 110;
        options.rows = 110;
        return MakeCityDoc(options);
    }();
    return *large;
}

enum Counting { Plain, Off, On };

// Every run steps through the same traffic (same seed, same warm-up, a fixed number of steps):
// the city keeps filling up, so runs of different lengths would measure different steps.
void BM_StepCounting(benchmark::State& state) {
    const auto counting = static_cast<Counting>(state.range(0));
    CMtRandom random(12345);
    CSimulation sim(random);
    sim.BuildUnitGraph(City(static_cast<int>(state.range(1))));
    for (int i = 0; i < 600; ++i)
        sim.Step();
    if (counting != Plain)
        sim.SetUnitCounters(true);
    if (counting == Off)
        sim.SetUnitCounters(false);
    for (auto _ : state)
        sim.Step();
    state.SetLabel(counting == Plain ? "plain step" : counting == Off ? "counters off" : "counters on");
    state.counters["cars"] = static_cast<double>(sim.CarCount());
}
// Twice in turn: the two rounds show how much the machine drifts meanwhile.
BENCHMARK(BM_StepCounting)
    ->Args({Plain, 10})->Args({Off, 10})->Args({On, 10})->Args({Plain, 10})->Args({Off, 10})->Args({On, 10})
    ->Iterations(3000)
    ->Unit(benchmark::kMicrosecond);
// The 998 x 998 city, whose counters (20 MB) leave the caches: the cost a large run pays.
BENCHMARK(BM_StepCounting)
    ->Args({Plain, 110})->Args({On, 110})->Args({Plain, 110})->Args({On, 110})
    ->Iterations(200)
    ->Unit(benchmark::kMillisecond);

} // namespace
