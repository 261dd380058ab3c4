// run --save-state / --load-state, and the command line the editor gives for a run.
#include "cli/CliFixtures.h"
#include "model/CircuitFile.h"
#include "model/Doc.h"
#include "sim/RunCommand.h"
#include "sim/RunFixtures.h"
#include "sim/RunHistory.h"
#include "sim/Simulation.h"
#include "sim/StateFile.h"
#include "support/CityBuilder.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

// A 3 x 3 city written into the folder.
std::string WriteCity(const ScratchFolder& folder, const std::string& name, int birth = 50) {
    // Only size and birth chance are set. Two calls with different `birth` values therefore give
    // circuits that differ only in that property.
    CityOptions options;
    options.columns = 3;
    options.rows = 3;
    options.props.newCarProbability = birth;
    const std::string path = folder.File(name);
    std::string error;
    // A failed write only marks the test failed; the path is returned anyway.
    EXPECT_TRUE(WriteFileAtomically(path, WriteCircuit(MakeCityData(options)), error)) << error;
    return path;
}

// Builds "run <circuit> --steps N --period P" and appends `more` as given.
std::vector<std::string> RunArgs(const std::string& circuit, int steps, int period,
                                 std::vector<std::string> more) {
    std::vector<std::string> args = {
        "run", circuit, "--steps", std::to_string(steps), "--period", std::to_string(period)};
    args.insert(args.end(), more.begin(), more.end());
    return args;
}

TEST(TrafilaneSimState, SavedThenLoadedRunsGiveTheLogOfOneRun) {
    ScratchFolder folder;
    const std::string city = WriteCity(folder, "city.tfl");
    struct Case {
        int first;
        int second;
        int period;
    };
    // The cases are: a cut mid-run, an empty first part, an empty second part, and ticks of one
    // step. For Case{100, 150, 10}, the whole run is 250 steps in ticks of 10, split into 100 then
    // 150.
    for (const Case c : {Case{100, 150, 10}, Case{0, 40, 5}, Case{63, 0, 3}, Case{7, 30, 1}}) {
        SCOPED_TRACE(std::to_string(c.first) + " + " + std::to_string(c.second));
        // Obstacle times before, at and after the cut, all simulation times.
        const std::vector<std::string> obstacles = {"--obstacles-at", "5:1,63:2,100:1,120:3"};
        const auto with = [&](std::vector<std::string> a, std::vector<std::string> b) {
            a.insert(a.end(), b.begin(), b.end());
            return a;
        };
        // The whole run saves its state as well, so it can be compared with the state at the end
        // of the two parts.
        const Result whole =
            RunCli(RunArgs(city, c.first + c.second, c.period,
                           with({"--seed", "321", "--log", folder.File("whole.csv"), "--save-state",
                                 folder.File("whole.tfs")},
                                obstacles)));
        ASSERT_EQ(whole.status, 0) << whole.err;
        const Result first = RunCli(RunArgs(city, c.first, c.period,
                                            with({"--seed", "321", "--log", folder.File("a.csv"),
                                                  "--save-state", folder.File("a.tfs")},
                                                 obstacles)));
        ASSERT_EQ(first.status, 0) << first.err;
        // No --seed here: the random state must come from a.tfs. Passing a seed alongside
        // --load-state is refused below.
        const Result second =
            RunCli(RunArgs(city, c.second, c.period,
                           with({"--load-state", folder.File("a.tfs"), "--log",
                                 folder.File("b.csv"), "--save-state", folder.File("b.tfs")},
                                obstacles)));
        ASSERT_EQ(second.status, 0) << second.err;
        // The first log followed by the second must equal the whole log. So the second run logs
        // only its own ticks, with times that go on from the cut.
        EXPECT_EQ(ReadText(folder.File("a.csv")) + ReadText(folder.File("b.csv")),
                  ReadText(folder.File("whole.csv")));
        // The statistics printed after the second part cover the whole run, not only that part.
        EXPECT_EQ(second.out, whole.out);
        // The state after both parts is the state after the whole run, seed included.
        EXPECT_EQ(ReadText(folder.File("b.tfs")), ReadText(folder.File("whole.tfs")));
    }
}

// Every refusal must exit with 2 and leave the log, the state file and the circuit as they were.
TEST(TrafilaneSimState, StatesThatDoNotBelongAreRefusedBeforeAnythingIsWritten) {
    ScratchFolder folder;
    const std::string city = WriteCity(folder, "city.tfl");
    // Same city with a birth chance of 30 instead of 50, so its digest differs from the saved
    // state's.
    const std::string other = WriteCity(folder, "other.tfl", 30);
    const std::string state = folder.File("s.tfs");
    ASSERT_EQ(RunCli(RunArgs(city, 50, 5, {"--seed", "1", "--save-state", state})).status, 0);
    // A state saved under --set green=7 belongs to other property values and is refused like
    // another circuit's.
    ASSERT_EQ(
        RunCli(RunArgs(city, 50, 5,
                       {"--seed", "1", "--set", "green=7", "--save-state", folder.File("set.tfs")}))
            .status,
        0);
    const std::string circuitBytes = ReadText(city);
    const std::string good = ReadText(state);
    // Half of a good state file, which loading must report as damaged.
    WriteText(folder.File("cut.tfs"), good.substr(0, good.size() / 2));
    std::string newer = good;
    // The byte at offset 8 is set to 9, which the loader reports as "version 9".
    newer[8] = 9;
    WriteText(folder.File("newer.tfs"), newer);

    struct Case {
        const char* name;
        std::vector<std::string> args;
        const char* mentions;
    };
    const Case cases[] = {
        {"another circuit", RunArgs(other, 10, 5, {"--load-state", state}), "autre circuit"},
        {"other property values", RunArgs(city, 10, 5, {"--load-state", folder.File("set.tfs")}),
         "autre circuit"},
        {"cut short", RunArgs(city, 10, 5, {"--load-state", folder.File("cut.tfs")}), "endommagé"},
        {"another version", RunArgs(city, 10, 5, {"--load-state", folder.File("newer.tfs")}),
         "version 9"},
        {"a circuit as state", RunArgs(city, 10, 5, {"--load-state", city}),
         "pas un fichier d'état"},
        {"missing", RunArgs(city, 10, 5, {"--load-state", folder.File("none.tfs")}), "none.tfs"},
        {"with a seed", RunArgs(city, 10, 5, {"--load-state", state, "--seed", "3"}), "--seed"},
        {"state over the circuit", RunArgs(city, 10, 5, {"--save-state", city}), "circuit"},
        {"state over the log",
         RunArgs(city, 10, 5,
                 {"--save-state", folder.File("log.csv"), "--log", folder.File("log.csv")}),
         "--log"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Known contents are put back before each case, so the checks after it show the refused
        // run wrote nothing.
        WriteText(folder.File("log.csv"), "earlier lines\n");
        WriteText(folder.File("out.tfs"), "earlier state");
        std::vector<std::string> args = c.args;
        // --log and --save-state are added only when a case lacks them. This keeps the clashing
        // paths of "state over the log" and "state over the circuit".
        if (std::find(args.begin(), args.end(), "--log") == args.end()) {
            args.push_back("--log");
            args.push_back(folder.File("log.csv"));
        }
        if (std::find(args.begin(), args.end(), "--save-state") == args.end()) {
            args.push_back("--save-state");
            args.push_back(folder.File("out.tfs"));
        }
        const Result r = RunCli(args);
        // Exit 2 marks a refusal before the run. A write failure after the run exits with 1, as in
        // the next test.
        EXPECT_EQ(r.status, 2);
        EXPECT_NE(r.err.find(c.mentions), std::string::npos) << r.err;
        EXPECT_EQ(ReadText(folder.File("log.csv")), "earlier lines\n");
        EXPECT_EQ(ReadText(folder.File("out.tfs")), "earlier state");
        EXPECT_EQ(ReadText(city), circuitBytes);
    }
}

TEST(TrafilaneSimState, AStateThatCannotBeWrittenIsReportedWithExitOne) {
    ScratchFolder folder;
    const std::string city = WriteCity(folder, "city.tfl");
    const Result r = RunCli(
        RunArgs(city, 10, 5, {"--seed", "1", "--save-state", folder.File("no/such/dir.tfs")}));
    // Exit 1 with the statistics printed: the run happened and only the state file failed.
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("état non écrit"), std::string::npos) << r.err;
    EXPECT_NE(r.out.find("Temps 10"), std::string::npos);
}

// The editor's run, as its run history drives it, against the command line it gives for it, run
// by a shell: same seed, period and obstacle cars give the same log bytes.
TEST(EditorRunCommand, TheCopiedCommandWritesTheEditorsLog) {
    ScratchFolder folder;
    // The apostrophe, accent and space in the name test how the command line quotes the path for a
    // shell.
    const std::string city = WriteCity(folder, "l'été 2.tfl");
    CDoc doc;
    std::string error;
    ASSERT_TRUE(doc.LoadFrom(ReadCircuitFile(city).data, error)) << error;

    // The same seed goes to the generator and to history.Start, as a seeded command-line run would
    // use it.
    CMtRandom random(3141592653u);
    CSimulation sim(random);
    sim.BuildUnitGraph(doc);
    CRunHistory history(sim, random);
    history.Start(3141592653u, CircuitDigest(doc.ToCircuitData()));
    std::vector<std::string> lines;
    for (int tick = 0; tick < 30; ++tick) {
        // Two obstacle cars at tick 4 and one at tick 11, both before the step back at tick 20.
        if (tick == 4 || tick == 11)
            history.AddObstacles(tick == 4 ? 2 : 1);
        if (tick == 20) { // back two ticks, then on again: the log is cut back the same way
            ASSERT_TRUE(history.StepBack());
            ASSERT_TRUE(history.StepBack());
            // The last two log lines are dropped, matching the two ticks stepped back.
            lines.resize(lines.size() - 2);
        }
        // Ticks of six steps; each tick gives one log line.
        lines.push_back(history.Tick(6).logLine);
    }
    std::string log;
    for (const std::string& line : lines)
        log += line;
    const RunCommandResult command =
        BuildRunCommand(history, {city, false, history.CircuitDigest()});
    ASSERT_TRUE(command.ok) << command.reason;
    const std::string prefix = "trafilane-sim ";
    ASSERT_EQ(command.command.rfind(prefix, 0), 0u);
    // The program name is stripped because RunProgram supplies it. "--log -" sends the log to
    // standard output.
    const Result r = RunProgram(command.command.substr(prefix.size()) + " --log -");
    ASSERT_EQ(r.status, 0) << command.command;
    // Only the first log.size() bytes are compared, so any later output is ignored.
    EXPECT_EQ(r.out.substr(0, log.size()), log) << command.command;
}

} // namespace
