// The per-unit counters' cost: the same step on the 10 x 10 city with counting off and on, in
// one process so that both see the same machine.
#include "model/Doc.h"
#include "sim/Simulation.h"
#include "support/CityBuilder.h"

#include <benchmark/benchmark.h>
#include <memory>

namespace {

const CDoc& TenByTenCity() {
    static const std::unique_ptr<CDoc> doc = [] {
        CityOptions options;
        options.columns = 10;
        options.rows = 10;
        return MakeCityDoc(options);
    }();
    return *doc;
}

void BM_StepCounting(benchmark::State& state) {
    const bool counting = state.range(0) != 0;
    CMtRandom random(12345);
    CSimulation sim(random);
    sim.BuildUnitGraph(TenByTenCity());
    for (int i = 0; i < 600; ++i)
        sim.Step();
    sim.SetUnitCounters(counting);
    for (auto _ : state)
        sim.Step();
    state.SetLabel(counting ? "counters on" : "counters off");
    state.counters["cars"] = static_cast<double>(sim.CarCount());
}
// Off, on, off, on: the pairs show how much the machine drifts between runs.
BENCHMARK(BM_StepCounting)->Arg(0)->Arg(1)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

} // namespace
