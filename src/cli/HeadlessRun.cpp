#include "cli/HeadlessRun.h"

#include "cli/CircuitCommands.h"
#include "cli/HeadlessHost.h"
#include "cli/ProgressBar.h"
#include "model/Doc.h"
#include "sim/MeasuresCsv.h"
#include "sim/Random.h"
#include "sim/SimController.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ostream>
#include <random>
#include <sstream>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

std::uint32_t SeedFromClock() {
    const auto ticks = std::chrono::high_resolution_clock::now().time_since_epoch().count();
    std::seed_seq seq{static_cast<std::uint32_t>(ticks), static_cast<std::uint32_t>(ticks >> 32),
                      std::random_device{}()};
    std::uint32_t seed = 0;
    seq.generate(&seed, &seed + 1);
    return seed;
}

// The log on standard output: a stream of its own on a copy of the descriptor, so that the run
// control may close it like any log.
std::FILE* OpenStandardOutput() {
    const int fd = ::dup(STDOUT_FILENO);
    if (fd < 0)
        return nullptr;
    std::FILE* f = ::fdopen(fd, "wb");
    if (f == nullptr)
        ::close(fd);
    return f;
}

} // namespace

std::int64_t RunTicks(CSimController& control, int steps, int period,
                      const std::function<void(int)>& afterTick) {
    std::int64_t carSteps = 0;
    // The caller's hook runs first; it is given back on every way out.
    struct Restore {
        CSimController& control;
        std::function<void(CSimulation&)> hook;
        ~Restore() { control.m_beforeStep = std::move(hook); }
    } restore{control, control.m_beforeStep};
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
        std::ostringstream messages;
        CHeadlessHost host(messages);
        CMtRandom random(summary.seed);
        CSimController control(host, random);
        control.SetDocument(&doc);
        control.OnSimRun();
        if (!control.m_running) {
            summary.error = ErrorsLeftText;
            return;
        }
        int last = 0;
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

int CommandRun(const RunOptions& options, std::ostream& out, std::ostream& err) {
    const std::pair<const char*, const std::string*> outputs[] = {
        {"--log", &options.logPath},
        {"--summary", &options.summaryPath},
        {"--series", &options.seriesPath},
        {"--heatmap", &options.heatmapPath}};
    std::vector<const char*> toStandardOutput;
    for (const auto& [name, path] : outputs)
        if (*path == "-")
            toStandardOutput.push_back(name);
    if (toStandardOutput.size() > 1) {
        err << ProgramName << ": " << toStandardOutput[0] << " et " << toStandardOutput[1]
            << " ne peuvent pas écrire tous deux sur la sortie standard\n";
        return ExitBadInput;
    }
    for (const auto& [name, path] : outputs) {
        if (!path->empty() && IsCircuitFile(*path, options.file)) {
            err << ProgramName << ": " << name << " : c'est le fichier du circuit\n";
            return ExitBadInput;
        }
    }
    CDoc doc;
    if (!LoadCircuit(doc, options.file, err))
        return ExitBadInput;
    if (!doc.m_errors.empty()) {
        err << ProgramName << ": " << options.file << " : " << doc.m_errors.size()
            << " erreur(s) de connexion (gauche haut droite bas) :\n";
        for (const Rect& r : doc.m_errors)
            err << r.left << ' ' << r.top << ' ' << r.right << ' ' << r.bottom << '\n';
        return ExitBadInput;
    }
    ApplyProperties(doc, options.properties);
    if (options.obstacles.LastTime() >= options.steps)
        err << ProgramName << ": attention : des gêneurs sont demandés après la fin du calcul (temps "
            << options.steps << ")\n";

    const auto start = std::chrono::steady_clock::now();
    const std::uint32_t seed = options.seed ? *options.seed : SeedFromClock();
    CMtRandom random(seed);
    CHeadlessHost host(err);
    CSimController control(host, random);
    control.SetDocument(&doc);
    control.m_beforeStep = [&options](CSimulation& sim) { options.obstacles.Apply(sim); };

    const bool toStdout = options.logPath == "-";
    if (!options.logPath.empty() && !toStdout && !control.OpenLog(options.logPath)) {
        err << ProgramName << ": impossible d'ouvrir le journal « " << options.logPath
            << " » : " << control.LastLogOpenError() << '\n';
        return ExitBadInput;
    }
    if (!options.seed)
        err << ProgramName << ": graine " << seed << " (--seed " << seed
            << " refait ce calcul)\n";
    if (!options.heatmapPath.empty())
        control.m_sim.SetUnitCounting(true);
    control.OnSimRun();
    if (!control.m_running)
        return ExitBadInput;
    // Attached after the start, which empties an open log: standard output is not ours to empty.
    if (toStdout) {
        out.flush();
        std::FILE* f = OpenStandardOutput();
        if (f == nullptr) {
            err << ProgramName << ": impossible d'écrire le journal sur la sortie standard\n";
            return ExitBadInput;
        }
        control.AttachLog(f, "sortie standard");
    }

    CProgressBar progress(err, options.progress, options.steps);
    const std::int64_t carSteps = RunTicks(control, options.steps, options.period,
                                           [&progress](int done) { progress.Update(done); });
    progress.Finish();
    control.CloseLog();
    bool failed = host.LogFailed();
    if (options.summaryPath != "-" && options.seriesPath != "-" && options.heatmapPath != "-")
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
                         SummaryHeader(options.properties) + SummaryRow(summary), out, error)) {
            err << ProgramName << ": résumé non écrit (" << options.summaryPath << ") : " << error
                << '\n';
            failed = true;
        }
    }
    const auto writeTable = [&](const std::string& path, const std::string& text,
                                const char* what) {
        std::string error;
        if (!path.empty() && !WriteOutput(path, text, out, error)) {
            err << ProgramName << ": " << what << " non écrite (" << path << ") : " << error
                << '\n';
            failed = true;
        }
    };
    if (!options.seriesPath.empty())
        writeTable(options.seriesPath, SeriesCsv(control.m_series), "série");
    if (!options.heatmapPath.empty())
        writeTable(options.heatmapPath, HeatmapCsv(control.m_sim), "carte de chaleur");
    return failed ? ExitLogFailed : ExitOk;
}
