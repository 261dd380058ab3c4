/*
 * Runs the `sweep` command. MakePlan parses the --set lists and the seed list into a SweepPlan,
 * with the run count bounded by MaxSweepRuns. CommandSweep then checks the circuit and the output
 * path before doing any work. Each run is rebuilt by SweepPlan::Run from its index alone, so
 * worker threads share only an atomic next-index counter and each writes its own slot of a
 * presized vector. The rows are joined into one CSV table in index order; with --print-commands,
 * each run is printed as a standalone `run` command instead.
 */
#include "cli/Sweep.h"

#include "cli/CircuitCommands.h"
#include "cli/CliText.h"
#include "cli/HeadlessRun.h"
#include "cli/ProgressBar.h"
#include "cli/PropertyOverrides.h"
#include "cli/RunSummary.h"
#include "cli/SeedList.h"
#include "model/Doc.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <ostream>
#include <thread>
#include <unistd.h>

namespace {

// Everything a sweep will run: runs is the product of every value list's size and the seed count,
// so each index below runs names one distinct combination.
struct SweepPlan {
    std::vector<PropertySweep> sweeps;
    std::vector<std::uint32_t> seeds;
    std::size_t runs = 0;

    // The run at `index` of the cross product: the last --set list varies fastest but for the
    // seeds, which vary fastest of all.
    RunSummary Run(std::size_t index, const std::string& file) const {
        RunSummary s;
        s.file = file;
        s.seed = seeds[index % seeds.size()];
        index /= seeds.size();
        s.properties.resize(sweeps.size());
        // Mixed-radix decoding with the seed as lowest digit. Example: A={1,2}, B={5,6,7}, seeds
        // {10,20}, index 7: the seed is seeds[1]=20 and index becomes 3; B takes values[0]=5 and
        // index becomes 1; A takes values[1]=2.
        for (std::size_t k = sweeps.size(); k-- > 0;) {
            const std::vector<int>& values = sweeps[k].values;
            s.properties[k] = {sweeps[k].target, values[index % values.size()]};
            index /= values.size();
        }
        return s;
    }
};

// Fills plan from the options, or writes one message to err and returns false, possibly leaving
// plan partly filled.
bool MakePlan(const SweepOptions& options, SweepPlan& plan, std::ostream& err) {
    const Language lang = options.language;
    std::string error;
    if (!ParsePropertySweeps(options.sets, plan.sweeps, error, lang)) {
        err << ProgramName << ": " << CliText(lang, CliMsg::OptionSays, {"--set", error}) << '\n';
        return false;
    }
    std::size_t combinations = 1;
    for (const PropertySweep& s : plan.sweeps) {
        combinations *= s.values.size();
        // Checked after each multiplication, so the product never exceeds MaxSweepRuns before the
        // next factor is applied.
        if (combinations > MaxSweepRuns) {
            err << ProgramName << ": "
                << CliText(lang, CliMsg::TooManyRuns, {std::to_string(MaxSweepRuns)}) << '\n';
            return false;
        }
    }
    // The seed list gets whatever room the value lists leave: with 3 combinations, at most 333333
    // seeds.
    const std::size_t maxSeeds = MaxSweepRuns / combinations;
    if (!ParseSeedList(options.seeds, maxSeeds, plan.seeds, error, lang)) {
        // The seed parser's "too many seeds" message is recognised by its exact text, rebuilt with
        // the same bound, so that only it gets the hint about the total run limit.
        const bool tooMany =
            error == CliText(lang, CliMsg::TooManySeeds, {std::to_string(maxSeeds)});
        err << ProgramName
            << ": --seeds : " << (tooMany ? CliText(lang, CliMsg::TooManyRunsHint, {error}) : error)
            << '\n';
        return false;
    }
    plan.runs = combinations * plan.seeds.size();
    return true;
}

// The summary file of run `index` (from 0) for --print-commands: beside the table, numbered
// from 1 with as many digits as the last number, so that a glob lists them in order.
std::string SummaryPathOf(const std::string& outPath, std::size_t index, std::size_t runs) {
    std::string stem = outPath.empty() || outPath == "-" ? std::string("sweep") : outPath;
    // The size test keeps a path that is only ".csv" whole rather than leaving an empty stem.
    if (stem.size() > 4 && stem.ends_with(".csv"))
        stem.resize(stem.size() - 4);
    const std::string number = std::to_string(index + 1);
    const std::size_t width = std::to_string(runs).size();
    // Example: outPath "out/res.csv", 120 runs, index 4: stem "out/res", number "5", width 3,
    // giving "out/res.005.csv".
    return stem + '.' + std::string(width - number.size(), '0') + number + ".csv";
}

void PrintCommands(const SweepOptions& options, const SweepPlan& plan, std::ostream& out) {
    for (std::size_t i = 0; i < plan.runs; ++i) {
        const RunSummary run = plan.Run(i, options.file);
        out << ShellQuote(options.program) << " run " << ShellQuote(options.file) << " --steps "
            << options.steps << " --period " << options.period << " --seed " << run.seed;
        for (const PropertyValue& p : run.properties)
            out << " --set " << ShellQuote(p.target.label + '=' + std::to_string(p.value));
        out << " --summary " << ShellQuote(SummaryPathOf(options.outPath, i, plan.runs))
            << " --no-progress\n";
    }
}

bool FolderWritable(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    const std::string folder =
        slash == std::string::npos ? std::string(".") : path.substr(0, std::max<std::size_t>(slash, 1));
    // Creating the table needs both write and search rights on the folder; checking before the
    // runs keeps their time from being lost to an unusable output.
    return ::access(folder.c_str(), W_OK | X_OK) == 0;
}

} // namespace

std::string ShellQuote(const std::string& text) {
    // Text made only of these characters reads the same to the shell unquoted; empty text is never
    // plain, so it comes out as ''.
    const bool plain =
        !text.empty() && text.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ"
                                                "0123456789_-+=.,/:@%") == std::string::npos;
    if (plain)
        return text;
    std::string quoted = "'";
    for (const char c : text)
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + '\'';
}

int CommandSweep(const SweepOptions& options, std::ostream& out, std::ostream& err) {
    const Language lang = options.language;
    SweepPlan plan;
    if (!MakePlan(options, plan, err))
        return ExitBadInput;
    CDoc doc;
    if (!LoadCircuit(doc, options.file, err, lang))
        return ExitBadInput;
    if (!doc.m_errors.empty()) {
        err << ProgramName << ": "
            << CliText(lang, CliMsg::ConnectionErrorsSeeCommand,
                       {options.file, std::to_string(doc.m_errors.size()), ProgramName})
            << '\n';
        return ExitBadInput;
    }
    if (options.printCommands) {
        PrintCommands(options, plan, out);
        return ExitOk;
    }
    const bool toStdout = options.outPath.empty() || options.outPath == "-";
    if (!toStdout && IsCircuitFile(options.outPath, options.file)) {
        err << ProgramName << ": " << CliText(lang, CliMsg::IsCircuitFile, {"--out"}) << '\n';
        return ExitBadInput;
    }
    if (!toStdout && !FolderWritable(options.outPath)) {
        err << ProgramName << ": " << CliText(lang, CliMsg::OutFolderUnusable, {options.outPath})
            << '\n';
        return ExitBadInput;
    }

    const CircuitData base = doc.ToCircuitData();
    // One slot per run, so each worker writes only rows[i] for the indices it claimed and needs no
    // lock; the rows are read only after every thread is joined.
    std::vector<RunSummary> rows(plan.runs);
    std::atomic<std::size_t> next{0};
    std::atomic<long long> stepsDone{0};
    std::atomic<std::size_t> finished{0};
    const auto worker = [&] {
        // fetch_add hands each index to exactly one worker; a worker stops at its first index past
        // the end.
        for (std::size_t i; (i = next.fetch_add(1)) < plan.runs;) {
            rows[i] = plan.Run(i, options.file);
            RunCircuitData(base, options.steps, options.period, rows[i],
                           [&stepsDone](int steps) { stepsDone += steps; });
            ++finished;
        }
    };
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    // hardware_concurrency may report 0, hence the floor of 1; with 0 runs, jobs is 0 and the
    // calling thread's worker returns at once.
    const std::size_t jobs =
        std::min<std::size_t>(options.jobs > 0 ? static_cast<std::size_t>(options.jobs) : cores,
                              plan.runs);
    std::vector<std::thread> threads;
    // Starts jobs-1 threads; the last worker is either the calling thread or, with the progress
    // bar, the thread `last`.
    for (std::size_t j = 1; j < jobs; ++j)
        threads.emplace_back(worker);
    if (options.progress && jobs > 0) {
        // The bar is drawn here; the runs go to the other workers and, at the end, to this one.
        CProgressBar bar(err, true, static_cast<long long>(plan.runs) * options.steps);
        std::thread last(worker);
        while (finished.load() < plan.runs) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            bar.Update(stepsDone.load());
        }
        last.join();
        bar.Finish();
    } else {
        worker();
    }
    for (std::thread& t : threads)
        t.join();

    std::vector<PropertyValue> columns;
    for (const PropertySweep& s : plan.sweeps)
        columns.push_back({s.target, 0});
    std::string table = SummaryHeader(columns);
    bool anyFailed = false;
    for (const RunSummary& row : rows) {
        table += SummaryRow(row);
        if (!row.error.empty()) {
            anyFailed = true;
            err << ProgramName << ": "
                << CliText(lang, CliMsg::RunFailed, {std::to_string(row.seed), row.error}) << '\n';
        }
    }
    std::string error;
    // A table that cannot be written gives ExitLogFailed even when runs also failed; otherwise any
    // failed run gives ExitRunFailed.
    if (!WriteOutput(toStdout ? std::string("-") : options.outPath, table, out, error, lang)) {
        err << ProgramName << ": "
            << CliText(lang, CliMsg::TableNotWritten, {options.outPath, error}) << '\n';
        return ExitLogFailed;
    }
    return anyFailed ? ExitRunFailed : ExitOk;
}
