/*
 * Runs a circuit without a window. CommandRun checks the output paths, loads the circuit and an
 * optional saved state, and seeds and starts a CSimController. It then drives its ticks through
 * RunTicks and writes the statistics line, summary, series, heatmap and saved state.
 * RunCircuitData does one run for a given seed and property set, and reports only through a
 * RunSummary. RunTicks temporarily wraps the controller's m_beforeStep hook to count car-steps and
 * puts the caller's hook back afterwards.
 */
#include "cli/HeadlessRun.h"

#include "cli/CircuitCommands.h"
#include "cli/CliText.h"
#include "cli/HeadlessHost.h"
#include "cli/ProgressBar.h"
#include "model/Doc.h"
#include "sim/MeasuresCsv.h"
#include "sim/Random.h"
#include "sim/RunSeed.h"
#include "sim/SimController.h"
#include "sim/StateFile.h"

#include <algorithm>
#include <cstdio>
#include <ostream>
#include <sstream>
#include <string_view>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

// The log on standard output: a stream of its own on a copy of the descriptor, so that the run
// control may close it like any log.
std::FILE* OpenStandardOutput() {
    // Works on a copy of the descriptor, so closing the log's FILE closes only the copy and
    // standard output stays open.
    const int fd = ::dup(STDOUT_FILENO);
    if (fd < 0)
        return nullptr;
    std::FILE* f = ::fdopen(fd, "wb");
    // fdopen failed, so the copy is closed here; nothing else owns it.
    if (f == nullptr)
        ::close(fd);
    return f;
}

} // namespace

// Splits `steps` into ticks of at most `period` steps. With steps 10 and period 4, the ticks run
// 4, 4 and 2 steps, and afterTick gets 4, 8 and 10. A period of 0 or less counts as 1, and steps
// of 0 or less run no tick and return 0.
std::int64_t RunTicks(CSimController& control, int steps, int period,
                      const std::function<void(int)>& afterTick) {
    std::int64_t carSteps = 0;
    // The caller's hook runs first; it is given back on every way out.
    struct Restore {
        CSimController& control;
        std::function<void(CSimulation&)> hook;
        ~Restore() { control.m_beforeStep = std::move(hook); }
    } restore{control, control.m_beforeStep};
    // Refers to restore.hook, which lives until the function returns. The total is the sum of
    // CarCount() over every call of the hook.
    control.m_beforeStep = [&carSteps, &hook = restore.hook](CSimulation& sim) {
        if (hook)
            hook(sim);
        carSteps += sim.CarCount();
    };
    period = std::max(period, 1);
    for (int done = 0; done < steps;) {
        control.m_stepsPerTick = std::min(period, steps - done);
        control.OnTimer(1);
        done += control.m_stepsPerTick;
        if (afterTick)
            afterTick(done);
    }
    return carSteps;
}

// Works on a copy of `base`, so the shared circuit is unchanged between runs. Load failures, a
// refused start and exceptions all end up in summary.error instead of escaping. wallSeconds is set
// only on the paths that reach the end of the try block or throw.
void RunCircuitData(const CircuitData& base, int steps, int period, RunSummary& summary,
                    const std::function<void(int)>& afterTick) {
    const auto start = std::chrono::steady_clock::now();
    try {
        CircuitData data = base;
        ApplyProperties(data, summary.properties);
        CDoc doc;
        std::string error;
        if (!doc.LoadFrom(data, error)) {
            summary.error = error;
            return;
        }
        // The run's messages are collected here and not shown.
        std::ostringstream messages;
        CHeadlessHost host(messages);
        CMtRandom random(summary.seed);
        CSimController control(host, random);
        control.SetDocument(&doc);
        control.OnSimRun();
        // The controller did not start, which this code reports as the errors-left text.
        if (!control.m_running) {
            summary.error = ErrorsLeftText;
            return;
        }
        int last = 0;
        // Turns RunTicks' running total into steps per tick: totals 4, 8 and 10 reach afterTick as
        // 4, 4 and 2.
        const std::int64_t carSteps = RunTicks(control, steps, period, [&](int done) {
            if (afterTick)
                afterTick(done - last);
            last = done;
        });
        SummarizeRun(control, steps, carSteps, summary);
    } catch (const std::exception& e) {
        summary.error = e.what();
    }
    summary.wallSeconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Every check on paths and on the circuit is made before anything is written, and each refusal
// returns ExitBadInput. Write failures after the run only set `failed`, so the remaining outputs
// are still attempted and ExitLogFailed is returned.
int CommandRun(const RunOptions& options, std::ostream& out, std::ostream& err) {
    const Language lang = options.language;
    const std::pair<const char*, const std::string*> outputs[] = {
        {"--log", &options.logPath},
        {"--summary", &options.summaryPath},
        {"--series", &options.seriesPath},
        {"--heatmap", &options.heatmapPath}};
    std::vector<const char*> toStandardOutput;
    for (const auto& [name, path] : outputs)
        if (*path == "-")
            toStandardOutput.push_back(name);
    // At most one output may be "-", since all would share standard output.
    if (toStandardOutput.size() > 1) {
        err << ProgramName << ": "
            << CliText(lang, CliMsg::TwoOnStandardOutput,
                       {toStandardOutput[0], toStandardOutput[1]})
            << '\n';
        return ExitBadInput;
    }
    // Outputs other than --log are checked against the circuit file.
    for (const auto& [name, path] : outputs) {
        if (name != std::string_view("--log") && !path->empty() &&
            IsCircuitFile(*path, options.file)) {
            err << ProgramName << ": " << CliText(lang, CliMsg::IsCircuitFile, {name}) << '\n';
            return ExitBadInput;
        }
    }
    if (!options.saveStatePath.empty() && IsCircuitFile(options.saveStatePath, options.file)) {
        err << ProgramName << ": " << CliText(lang, CliMsg::IsCircuitFile, {"--save-state"})
            << '\n';
        return ExitBadInput;
    }
    // The save-state path is compared with every output, --log included.
    for (const auto& [name, other] : outputs) {
        if (!options.saveStatePath.empty() && !other->empty() &&
            (*other == options.saveStatePath || IsCircuitFile(options.saveStatePath, *other))) {
            err << ProgramName << ": " << CliText(lang, CliMsg::SaveStateSameAsOutput, {name})
                << '\n';
            return ExitBadInput;
        }
    }
    CDoc doc;
    if (!LoadCircuit(doc, options.file, err, lang))
        return ExitBadInput;
    if (!doc.m_errors.empty()) {
        err << ProgramName << ": "
            << CliText(lang, CliMsg::ConnectionErrorsListed,
                       {options.file, std::to_string(doc.m_errors.size())})
            << '\n';
        for (const Rect& r : doc.m_errors)
            err << r.left << ' ' << r.top << ' ' << r.right << ' ' << r.bottom << '\n';
        return ExitBadInput;
    }
    ApplyProperties(doc, options.properties);
    // The digest is taken after the properties are applied, so a state saved with other properties
    // does not match.
    const std::uint64_t digest = CircuitDigest(doc.ToCircuitData());

    // A state to go on from is read and checked against the circuit before anything is written.
    SimStateReadResult state;
    if (!options.loadStatePath.empty()) {
        if (options.seed) {
            err << ProgramName << ": " << CliText(lang, CliMsg::SeedWithLoadState) << '\n';
            return ExitBadInput;
        }
        state = ReadSimStateFile(options.loadStatePath, lang);
        if (state.ok && state.header.circuitDigest != digest)
            state.error = CliText(lang, CliMsg::StateOfOtherCircuit);
        if (!state.ok || !state.error.empty()) {
            err << ProgramName << ": "
                << CliText(lang, CliMsg::StateRefused, {options.loadStatePath, state.error})
                << '\n';
            return ExitBadInput;
        }
    }
    const bool loaded = state.ok;
    // Obstacle times and the end time are counted from the loaded state's time. With startTime 100
    // and 50 steps, a request at time 150 or later draws the first warning.
    const std::int64_t startTime = loaded ? state.stats.time : 0;
    if (options.obstacles.LastTime() >= startTime + options.steps)
        err << ProgramName << ": "
            << CliText(lang, CliMsg::ObstaclesAfterEnd, {std::to_string(startTime + options.steps)})
            << '\n';
    // The first request is read only when LastTime() is at least 0.
    if (options.obstacles.LastTime() >= 0 && options.obstacles.Requests().begin()->first < startTime)
        err << ProgramName << ": "
            << CliText(lang, CliMsg::ObstaclesBeforeState, {std::to_string(startTime)}) << '\n';

    const auto start = std::chrono::steady_clock::now();
    // The loaded state's seed comes first, then --seed, and a new seed only when neither is given.
    const std::uint32_t seed =
        loaded ? state.header.seed : options.seed ? *options.seed : NewRunSeed();
    CMtRandom random(seed);
    CHeadlessHost host(err);
    CSimController control(host, random);
    control.m_language = lang;
    control.SetDocument(&doc);
    // Obstacle requests are applied before each step; RunTicks wraps this hook, not replaces it.
    control.m_beforeStep = [&options](CSimulation& sim) { options.obstacles.Apply(sim); };
    control.SetUnitCounting(!options.heatmapPath.empty());

    control.OnSimRun();
    if (!control.m_running)
        return ExitBadInput;
    if (loaded) {
        std::string error;
        if (!ApplySimState(state, digest, control.m_sim, random, error, lang)) {
            err << ProgramName << ": "
                << CliText(lang, CliMsg::StateRefused, {options.loadStatePath, error}) << '\n';
            return ExitBadInput;
        }
        // Counters saved with the state go on; a state saved without them starts them now.
        control.SetUnitCounting(!options.heatmapPath.empty() || control.m_sim.UnitCountersOn());
        // What the statistics line reads is the run's last picture, taken at a tick's end: a
        // loaded state that runs no further step is shown as it stands.
        control.RefreshTraffic();
    }
    const bool toStdout = options.logPath == "-";
    // A log on "-" is not opened by path; it is attached after the start instead.
    if (!options.logPath.empty() && !toStdout && !control.OpenLog(options.logPath)) {
        err << ProgramName << ": "
            << CliText(lang, CliMsg::LogNotOpened, {options.logPath, control.LastLogOpenError()})
            << '\n';
        return ExitBadInput;
    }
    // The seed is told only when this code chose it, so that --seed can repeat the run.
    if (!options.seed && !loaded)
        err << ProgramName << ": " << CliText(lang, CliMsg::SeedTold, {std::to_string(seed)})
            << '\n';
    // Attached after the start, which empties an open log: standard output is not ours to empty.
    if (toStdout) {
        // Flushed first so that text already in `out` comes before what the log writes through the
        // copied descriptor.
        out.flush();
        std::FILE* f = OpenStandardOutput();
        if (f == nullptr) {
            err << ProgramName << ": " << CliText(lang, CliMsg::LogNotOnStdout) << '\n';
            return ExitBadInput;
        }
        control.AttachLog(f, CliText(lang, CliMsg::StandardOutput));
    }

    CProgressBar progress(err, options.progress, options.steps);
    const std::int64_t carSteps = RunTicks(control, options.steps, options.period,
                                           [&progress](int done) { progress.Update(done); });
    progress.Finish();
    control.CloseLog();
    // `failed` gathers log write errors and the output failures below.
    bool failed = host.LogFailed();
    if (!options.saveStatePath.empty()) {
        std::string error;
        if (!SaveSimStateFile(options.saveStatePath, control.m_sim, random, {digest, seed}, error,
                              lang)) {
            err << ProgramName << ": "
                << CliText(lang, CliMsg::StateNotWritten, {options.saveStatePath, error}) << '\n';
            failed = true;
        }
    }
    // The statistics line goes to `out` unless the summary, series or heatmap claimed standard
    // output. With the log on standard output, the line follows the log, which was closed above.
    if (toStandardOutput.empty() || std::string_view(toStandardOutput[0]) == "--log")
        out << control.StatisticsText() << '\n';
    out.flush();
    if (!options.summaryPath.empty()) {
        RunSummary summary;
        summary.file = options.file;
        summary.seed = seed;
        summary.properties = options.properties;
        SummarizeRun(control, options.steps, carSteps, summary);
        summary.wallSeconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        std::string error;
        if (!WriteOutput(options.summaryPath,
                         SummaryHeader(options.properties) + SummaryRow(summary), out, error,
                         lang)) {
            err << ProgramName << ": "
                << CliText(lang, CliMsg::SummaryNotWritten, {options.summaryPath, error}) << '\n';
            failed = true;
        }
    }
    // Writes one table if its path is given. A failure is reported with the table's own message
    // and marks the run as failed.
    const auto writeTable = [&](const std::string& path, const std::string& text,
                                CliMsg notWritten) {
        std::string error;
        if (!path.empty() && !WriteOutput(path, text, out, error, lang)) {
            err << ProgramName << ": " << CliText(lang, notWritten, {path, error}) << '\n';
            failed = true;
        }
    };
    if (!options.seriesPath.empty())
        writeTable(options.seriesPath, SeriesCsv(control.Series()), CliMsg::SeriesNotWritten);
    if (!options.heatmapPath.empty()) {
        const CSimulation& sim = control.m_sim;
        writeTable(options.heatmapPath,
                   HeatmapCsv(sim.UnitCounters(), [&sim](int r) { return sim.ActiveUnit(r); }),
                   CliMsg::HeatmapNotWritten);
    }
    // Refusals returned earlier, so any failure here is in the run's outputs.
    return failed ? ExitLogFailed : ExitOk;
}
