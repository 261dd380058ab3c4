/*
 * Builds the trafilane-sim command line that replays an editor run, or the reason none can.
 * BuildRunCommand refuses in a fixed order: no run, a circuit never saved or edited since, a saved
 * file that is not the run's, a start other than time 0, a changed statistics flag, a changed
 * period. Otherwise it drops the unfinished ticks and adds up the steps. It then writes the quoted
 * path, the step count, period, seed and obstacle items.
 */
#include "sim/RunCommand.h"

#include "sim/RunHistory.h"

#include <algorithm>
#include <vector>

namespace {

// What trafilane-sim accepts as the count of one --obstacles-at item.
constexpr int MaxObstaclesPerItem = 1'000'000;

// Characters a POSIX shell takes literally inside a word.
bool SafeShellChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
           std::string_view("_@%+=:,./-").find(c) != std::string_view::npos;
}

} // namespace

std::string ShellQuote(std::string_view word) {
    // An empty word becomes '' so that it stays one argument.
    if (!word.empty() && std::all_of(word.begin(), word.end(), SafeShellChar))
        return std::string(word);
    std::string quoted = "'";
    for (const char c : word) {
        // E.g. it's becomes 'it'\''s': close the quote, an escaped quote, open again.
        if (c == '\'')
            quoted += "'\\''";
        else
            quoted += c;
    }
    return quoted + "'";
}

RunCommandResult BuildRunCommand(const CRunHistory& history, const RunCircuitFile& circuit,
                                 std::int64_t unfinishedTicks, Language language) {
    const auto say = [language](const char* french, const char* english) {
        return std::string(InLanguage(language, french, english));
    };
    RunCommandResult result;
    if (!history.IsStarted()) {
        result.reason = say("Aucun calcul n'est en cours.", "No run is going on.");
        return result;
    }
    if (circuit.path.empty()) {
        result.reason = say("Le circuit n'a pas encore de fichier : enregistrez-le d'abord.",
                            "The circuit has no file yet: save it first.");
        return result;
    }
    if (circuit.modified) {
        result.reason =
            say("Le circuit a été modifié depuis son enregistrement : enregistrez-le d'abord.",
                "The circuit has changed since it was saved: save it first.");
        return result;
    }
    if (circuit.digest != history.CircuitDigest()) {
        result.reason = say("Le fichier du circuit n'est plus celui d'où ce calcul est parti : "
                            "relancez le calcul.",
                            "The circuit's file is no longer the one this run started from: "
                            "start the run again.");
        return result;
    }
    if (history.StartTime() != 0) {
        result.reason =
            say("Ce calcul ne part pas du temps 0.", "This run does not start at time 0.");
        return result;
    }
    if (history.StatisticsFlagChanged()) {
        result.reason =
            say("Le drapeau de statistiques d'une extrémité a changé pendant le calcul : "
                "aucune commande ne le reproduit.",
                "The statistics flag of a road end changed during the run: no "
                "command repeats it.");
        return result;
    }
    // One period throughout; only the very last tick may be shorter, as trafilane-sim makes it
    // when the steps are not a multiple of the period.
    std::vector<CRunHistory::TickRun> runs = history.TickRuns();
    // Unfinished ticks are taken off the last runs of equal ticks: runs of 10 and 2 ticks with 3
    // unfinished leave 9 of the first.
    while (unfinishedTicks > 0 && !runs.empty()) {
        const std::int64_t drop = std::min(unfinishedTicks, runs.back().count);
        runs.back().count -= drop;
        unfinishedTicks -= drop;
        if (runs.back().count == 0)
            runs.pop_back();
    }
    // With no whole tick left, the command runs 0 steps with period 1.
    int period = runs.empty() ? 1 : runs.front().steps;
    // E.g. 4 ticks of 10 steps, then 1 of 3, is accepted: 43 steps, period 10.
    const bool shorterLast = runs.size() == 2 && runs[1].count == 1 && runs[1].steps < period;
    if (runs.size() > 2 || (runs.size() == 2 && !shorterLast)) {
        result.reason = say("La période a changé pendant le calcul : aucune commande ne le "
                            "reproduit (gardez la même période du début à la fin).",
                            "The period changed during the run: no command repeats it (keep "
                            "the same period from start to end).");
        return result;
    }
    std::int64_t steps = 0;
    for (const auto& run : runs)
        steps += run.count * run.steps;
    // 2147483647 is the largest 32-bit int.
    if (steps > 2147483647) {
        result.reason = say("Le calcul compte plus de 2147483647 pas, plus que trafilane-sim n'en "
                            "accepte.",
                            "The run counts more than 2147483647 steps, more than trafilane-sim "
                            "accepts.");
        return result;
    }

    std::string command = "trafilane-sim run ";
    // A name starting with "-" would be taken for an option.
    command += ShellQuote(circuit.path.front() == '-' ? "./" + circuit.path : circuit.path);
    command += " --steps " + std::to_string(steps) + " --period " + std::to_string(period) +
               " --seed " + std::to_string(history.Seed());
    std::string obstacles;
    for (const auto& [time, count] : history.Obstacles()) {
        // Cars asked for at the end time are not born within the run.
        if (time >= steps)
            break;
        // Counts above the per-item maximum are split into several items at the same time:
        // 2,500,000 at time 7 gives 7:1000000,7:1000000,7:500000.
        for (int left = count; left > 0; left -= MaxObstaclesPerItem) {
            obstacles += obstacles.empty() ? "" : ",";
            obstacles +=
                std::to_string(time) + ":" + std::to_string(std::min(left, MaxObstaclesPerItem));
        }
    }
    if (!obstacles.empty())
        command += " --obstacles-at " + obstacles;
    result.ok = true;
    result.command = std::move(command);
    return result;
}
