// Snapshots, state files and stepping back on generated Manhattan cities (n x n crossroads,
// as in SimBench): 10 gives the 98 x 98 city, 110 the 998 x 998 one.
#include "model/Doc.h"
#include "sim/RunHistory.h"
#include "sim/SimController.h"
#include "sim/SimSnapshot.h"
#include "sim/Simulation.h"
#include "sim/StateFile.h"
#include "support/CityBuilder.h"

#include <benchmark/benchmark.h>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>

namespace {

constexpr int WarmUpSteps = 600;

struct WarmCity {
    std::unique_ptr<CDoc> doc;
    SimSnapshot warm; // after the warm-up, so that the city is full of cars
};

// Built and warmed once per size: warming the large city costs seconds.
const WarmCity& City(int n) {
    static std::map<int, WarmCity> cities;
    WarmCity& city = cities[n];
    if (!city.doc) {
        CityOptions options;
        options.columns = n;
        options.rows = n;
        city.doc = MakeCityDoc(options);
        CMtRandom random(12345);
        CSimulation sim(random);
        sim.BuildUnitGraph(*city.doc);
        for (int i = 0; i < WarmUpSteps; ++i)
            sim.Step();
        city.warm = TakeSnapshot(sim, random);
    }
    return city;
}

// A simulation of the warmed city.
struct Warmed {
    explicit Warmed(int n) : city(City(n)), random(1), sim(random) {
        sim.BuildUnitGraph(*city.doc);
        RestoreSnapshot(sim, random, city.warm);
    }
    const WarmCity& city;
    CMtRandom random;
    CSimulation sim;
};

void Counters(benchmark::State& state, const CSimulation& sim, std::size_t bytes) {
    state.counters["cars"] = static_cast<double>(sim.CarCount());
    state.counters["KB"] = static_cast<double>(bytes) / 1e3;
}

void BM_SnapshotTake(benchmark::State& state) {
    Warmed w(static_cast<int>(state.range(0)));
    std::size_t bytes = 0;
    for (auto _ : state) {
        const SimSnapshot s = TakeSnapshot(w.sim, w.random);
        bytes = s.Bytes();
        benchmark::DoNotOptimize(bytes);
    }
    Counters(state, w.sim, bytes);
}
BENCHMARK(BM_SnapshotTake)->Arg(10)->Arg(110)->Unit(benchmark::kMicrosecond);

void BM_SnapshotRestore(benchmark::State& state) {
    Warmed w(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        RestoreSnapshot(w.sim, w.random, w.city.warm);
        benchmark::ClobberMemory();
    }
    Counters(state, w.sim, w.city.warm.Bytes());
}
BENCHMARK(BM_SnapshotRestore)->Arg(10)->Arg(110)->Unit(benchmark::kMicrosecond);

void BM_StateFileWrite(benchmark::State& state) {
    Warmed w(static_cast<int>(state.range(0)));
    std::size_t bytes = 0;
    for (auto _ : state) {
        const std::vector<std::uint8_t> file = WriteSimState(w.sim, w.random, {});
        bytes = file.size();
        benchmark::DoNotOptimize(bytes);
    }
    Counters(state, w.sim, bytes);
}
BENCHMARK(BM_StateFileWrite)->Arg(10)->Arg(110)->Unit(benchmark::kMicrosecond);

void BM_StateFileReadAndApply(benchmark::State& state) {
    Warmed w(static_cast<int>(state.range(0)));
    const std::vector<std::uint8_t> file = WriteSimState(w.sim, w.random, {});
    for (auto _ : state) {
        const SimStateReadResult read = ReadSimState(file);
        std::string error;
        benchmark::DoNotOptimize(ApplySimState(read, 0, w.sim, w.random, error));
    }
    Counters(state, w.sim, file.size());
}
BENCHMARK(BM_StateFileReadAndApply)->Arg(10)->Arg(110)->Unit(benchmark::kMicrosecond);

// One step back at period 1 with snapshots every `interval` steps, in the worst place: the tick
// to undo is the last before the next snapshot, so interval - 1 ticks are replayed. The large
// city's own interval is 2.
void BM_StepBack(benchmark::State& state) {
    Warmed w(static_cast<int>(state.range(0)));
    const int interval = static_cast<int>(state.range(1));
    CRunHistory history(w.sim, w.random);
    history.Start(1);
    const int chosen = history.SnapshotInterval();
    history.SetSnapshotInterval(interval);
    for (auto _ : state) {
        state.PauseTiming();
        history.Reset();
        for (int i = 0; i < interval; ++i)
            history.Tick(1);
        state.ResumeTiming();
        history.StepBack();
    }
    state.counters["cars"] = static_cast<double>(w.sim.CarCount());
    state.counters["defaultInterval"] = chosen;
}
BENCHMARK(BM_StepBack)
    ->Args({10, 1})
    ->Args({10, 16})
    ->Args({110, 1})
    ->Args({110, 2})
    ->Args({110, 4})
    ->Unit(benchmark::kMillisecond);

// A window that draws nothing: the run control alone.
class NoWindow : public ISimHost {
public:
    void SetTimer(int) override {}
    void KillTimer() override {}
    void ShowMessage(int) override {}
    void RedrawNow() override {}
    void RefreshStatusPanes() override {}
    void RenderSimBackground() override {}
    void ReportLogError(const std::string&) override {}
};

// The editor's "Reculer d'un pas" at period 1, from the run control: the history's step back with
// the run control's own interval, the log cut back by one line and the picture's copy of the
// traffic taken again. The run is warmed up in one tick of WarmUpSteps steps through the control.
void BM_ControllerStepBack(benchmark::State& state) {
    const WarmCity& city = City(static_cast<int>(state.range(0)));
    NoWindow window;
    CMtRandom random(1);
    CSimController control(window, random);
    control.EnableTimeControl(random);
    control.SetFixedSeed(12345);
    control.SetDocument(city.doc.get());
    const std::string log =
        (std::filesystem::temp_directory_path() / "trafilane-bench-back.csv").string();
    control.OpenLog(log);
    control.m_stepsPerTick = WarmUpSteps;
    control.OnSimRun();
    control.OnTimer(1);
    control.m_stepsPerTick = 1;
    for (auto _ : state) {
        state.PauseTiming();
        if (!control.m_timerActive)
            control.OnSimPause();
        // Worst place: the tick undone is the last before the next snapshot.
        do
            control.OnTimer(1);
        while (control.CurrentTime() % 2 != 1);
        control.OnTimer(1);
        state.ResumeTiming();
        control.OnSimStepBack();
    }
    state.counters["cars"] = static_cast<double>(control.m_sim.CarCount());
    control.CloseLog();
    std::filesystem::remove(log);
}
BENCHMARK(BM_ControllerStepBack)->Arg(10)->Arg(110)->Unit(benchmark::kMillisecond);

// Steps of a simulation put into its state by a restore, against SimBench's stepped one.
void BM_StepAfterRestore(benchmark::State& state) {
    Warmed w(static_cast<int>(state.range(0)));
    for (auto _ : state)
        w.sim.Step();
    state.counters["cars"] = static_cast<double>(w.sim.CarCount());
}
BENCHMARK(BM_StepAfterRestore)->Arg(10)->Arg(110)->Unit(benchmark::kMillisecond);

// One tick of one step with the history recording it (snapshot every tick on the large city),
// against the step alone in SimBench.
void BM_TickWithHistory(benchmark::State& state) {
    Warmed w(static_cast<int>(state.range(0)));
    CRunHistory history(w.sim, w.random);
    history.Start(1);
    for (auto _ : state)
        history.Tick(1);
    state.counters["interval"] = history.SnapshotInterval();
    state.counters["snapshots"] = static_cast<double>(history.SnapshotCount());
    state.counters["MB"] = static_cast<double>(history.SnapshotBytes()) / 1e6;
}
BENCHMARK(BM_TickWithHistory)->Arg(10)->Arg(110)->Unit(benchmark::kMillisecond);

} // namespace
