/*
 * Tests trafilane-sim's commands as a user sees them. The errors command lists unanswered sides,
 * and info prints the circuit as JSON. Unreadable files and bad options end in one line on
 * standard error with status 2, and help names every command and option. A run must reproduce the
 * golden activity log and statistics kept in the test data's short-log folder. Most cases call the
 * program in this process through RunCli, while the order of the log and the statistics on real
 * standard output needs the built program through RunProgram. Messages are checked in French, the
 * language these runs get with no --lang.
 */
#include "cli/CliFixtures.h"
#include "model/Doc.h"
#include "sim/RunFixtures.h"
#include "support/ModelFixtures.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <sys/wait.h>

namespace {

// Holds the circuit together with the log.csv and stats.txt that the golden run must reproduce
// byte for byte.
const std::string ShortLog = std::string(TRAFILANE_TEST_DATA) + "/short-log/";
const std::string Circuit = ShortLog + "circuit.tfl";
// The golden run: sixty steps in ticks of five, two obstacle cars asked for at time 10, one
// at 30.
const std::vector<std::string> GoldenRun = {"run",  Circuit, "--steps", "60",  "--period",
                                            "5",    "--seed", "2024",   "--obstacles-at",
                                            "10:2,30:1"};

// rfind(prefix, 0) is a starts-with test. A first newline found at size - 1 means standard error
// holds exactly one line, ending in its only newline.
void ExpectOneLineError(const Result& r, const std::string& mentions) {
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err.rfind("trafilane-sim: ", 0), 0u) << r.err;
    EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << r.err;
    EXPECT_NE(r.err.find(mentions), std::string::npos) << r.err;
}

TEST(TrafilaneSimErrors, ListsTheUnansweredSidesInCheckOrder) {
    ScratchFolder folder;
    const Result ok = RunCli({"errors", Circuit});
    // The test data circuit has no unanswered side, so the command succeeds and prints nothing.
    EXPECT_EQ(ok.status, 0);
    EXPECT_EQ(ok.out, "");

    // A road end open upwards on the top border, and one open to the right onto nothing: the
    // check goes column by column.
    CDoc doc;
    // A grid 10 wide and 4 high, so row 0 is the top border and column 9 the last column.
    ASSERT_TRUE(doc.ResizeGrid(10, 4));
    doc.AddNode(MakeNode(RoadEnd, 6, 0, Up));
    doc.AddNode(MakeNode(RoadEnd, 2, 3, Right));
    const std::string path = folder.File("errors.tfl");
    std::string error;
    ASSERT_TRUE(doc.OnSaveDocument(path, error)) << error;
    const Result r = RunCli({"errors", path});
    // Listing problems is this command's job, not a failure, so the status stays 0 and nothing
    // goes to standard error.
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "3 3 3 4\n6 0 7 0\n");
    EXPECT_EQ(r.err, "");

    // The run refuses such a circuit and says why.
    const Result run = RunCli({"run", path, "--steps", "10", "--seed", "1"});
    // The run, unlike errors, fails with status 2. On standard error it gives the count in French
    // followed by the same lines the errors command printed.
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.out, "");
    EXPECT_NE(run.err.find("2 erreur(s) de connexion"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("3 3 3 4\n6 0 7 0\n"), std::string::npos) << run.err;
}

TEST(TrafilaneSimInfo, DescribesTheCircuitAsJsonInFileOrder) {
    const Result r = RunCli({"info", Circuit});
    EXPECT_EQ(r.status, 0);
    // The whole text is compared as one string, so key order, the absence of spaces and the final
    // newline are all fixed. The nodes come in the file's order and not sorted by position.
    EXPECT_EQ(r.out,
              "{\"width\":7,\"height\":4,\"nodes\":["
              "{\"type\":2,\"x\":2,\"y\":0,\"orientation\":1,\"length\":0,"
              "\"props\":[3,10,3,4,1,10,10,10,10,1]},"
              "{\"type\":0,\"x\":1,\"y\":1,\"orientation\":1,\"length\":0,"
              "\"props\":[3,30,10,10,0,10,10,10,10,1]},"
              "{\"type\":0,\"x\":5,\"y\":1,\"orientation\":3,\"length\":0,"
              "\"props\":[3,25,10,10,0,10,10,10,10,0]},"
              "{\"type\":0,\"x\":3,\"y\":3,\"orientation\":0,\"length\":0,"
              "\"props\":[2,40,10,10,0,10,10,10,10,1]}]}\n");
}

TEST(TrafilaneSimInput, UnreadableFilesAreOneLineAndExitTwo) {
    ScratchFolder folder;
    const std::string damaged = folder.File("damaged.tfl");
    // The first 30 bytes of the circuit make a cut-off file, while the missing path is never
    // created.
    WriteText(damaged, ReadText(Circuit).substr(0, 30));
    const std::string missing = folder.File("missing.tfl");
    for (const char* command : {"errors", "info", "run"}) {
        SCOPED_TRACE(command);
        std::vector<std::string> args = {command, damaged};
        // run also needs --steps, so the failure comes from reading the file and not from the
        // missing option.
        if (std::string(command) == "run")
            args.insert(args.end(), {"--steps", "5"});
        // The one-line message must name the path of the file it could not read.
        ExpectOneLineError(RunCli(args), damaged);
        args[1] = missing;
        ExpectOneLineError(RunCli(args), missing);
    }
}

TEST(TrafilaneSimInput, BadOptionsAreOneLineAndExitTwo) {
    struct Case {
        std::vector<std::string> args;
        std::string names; // what the message must name: the refused option or value
    };
    // A trailing comma in --obstacles-at leaves an empty item, quoted as "«  »". A count of 0, a
    // negative time and a missing colon are each refused too, and a second file after info is an
    // unexpected argument.
    const Case cases[] = {
        {{}, "une commande est obligatoire"},
        {{"simulate", Circuit}, "« simulate »"},
        {{"errors"}, "fichier"},
        {{"run", Circuit}, "--steps"},
        {{"run", Circuit, "--steps", "-1"}, "--steps : « -1 »"},
        {{"run", Circuit, "--steps", "ten"}, "--steps : « ten »"},
        {{"run", Circuit, "--steps", "5", "--period", "0"}, "--period : « 0 »"},
        {{"run", Circuit, "--steps", "5", "--seed", "-1"}, "--seed : la graine « -1 »"},
        {{"run", Circuit, "--steps", "5", "--seed", "4294967296"},
         "--seed : la graine « 4294967296 »"},
        {{"run", Circuit, "--steps", "5", "--obstacles-at", "3"}, "--obstacles-at : « 3 »"},
        {{"run", Circuit, "--steps", "5", "--obstacles-at", "3:0"}, "--obstacles-at : « 3:0 »"},
        {{"run", Circuit, "--steps", "5", "--obstacles-at", "-1:2"}, "--obstacles-at : « -1:2 »"},
        {{"run", Circuit, "--steps", "5", "--obstacles-at", "1:2,"}, "--obstacles-at : «  »"},
        {{"run", Circuit, "--steps", "5", "--frobnicate"}, "--frobnicate"},
        {{"info", Circuit, Circuit}, "argument inattendu : " + Circuit},
    };
    for (const Case& c : cases) {
        std::string line;
        for (const std::string& a : c.args)
            line += a + " ";
        SCOPED_TRACE(line);
        ExpectOneLineError(RunCli(c.args), c.names);
    }
}

TEST(TrafilaneSimHelp, DocumentsEveryCommand) {
    const Result r = RunCli({"--help"});
    EXPECT_EQ(r.status, 0);
    // "Codes de sortie" checks that the general help also documents the exit statuses.
    for (const char* word : {"run", "errors", "info", "sweep", "--steps", "--period", "--seed",
                             "--log", "--obstacles-at", "--set", "--summary", "--seeds", "--jobs",
                             "--print-commands", "Codes de sortie"})
        EXPECT_NE(r.out.find(word), std::string::npos) << word;
    // Help for a single command is also accepted with status 0 and shows that command's own
    // options.
    const Result sub = RunCli({"run", "--help"});
    EXPECT_EQ(sub.status, 0);
    EXPECT_NE(sub.out.find("--obstacles-at"), std::string::npos) << sub.out;
}

TEST(TrafilaneSimRun, GivesTheGoldenLogAndStatistics) {
    ScratchFolder folder;
    std::vector<std::string> args = GoldenRun;
    args.insert(args.end(), {"--log", folder.File("log.csv")});
    const Result r = RunCli(args);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    // The log and standard output are compared against the golden files whole, not field by field.
    EXPECT_EQ(ReadText(folder.File("log.csv")), ReadText(ShortLog + "log.csv"));
    EXPECT_EQ(r.out, ReadText(ShortLog + "stats.txt"));

    // On standard output, the log comes first and the statistics line last.
    std::string line;
    for (const std::string& a : GoldenRun)
        line += a + " ";
    // "--log -" sends the log to the program's real standard output. RunProgram runs the built
    // program and drops its standard error, so the output must be the golden log followed by the
    // statistics.
    const Result program = RunProgram(line + "--log -");
    EXPECT_EQ(program.status, 0);
    EXPECT_EQ(program.out, ReadText(ShortLog + "log.csv") + ReadText(ShortLog + "stats.txt"));
}

TEST(TrafilaneSimRun, TheSameSeedGivesTheSameBytes) {
    ScratchFolder folder;
    const auto runWith = [&](const std::string& seed, const std::string& log, int period) {
        return RunCli({"run", Circuit, "--steps", "300", "--period",
                    std::to_string(period), "--seed", seed, "--log", folder.File(log)});
    };
    const Result a = runWith("77", "a.csv", 10);
    const Result b = runWith("77", "b.csv", 10);
    // Seed 78 must give a different log, which shows the seed is actually used.
    const Result c = runWith("78", "c.csv", 10);
    const Result d = runWith("77", "d.csv", 7); // the last tick of 300 = 42 x 7 + 6 is shorter
    ASSERT_EQ(a.status, 0) << a.err;
    EXPECT_EQ(ReadText(folder.File("a.csv")), ReadText(folder.File("b.csv")));
    EXPECT_EQ(a.out, b.out);
    EXPECT_NE(ReadText(folder.File("a.csv")), ReadText(folder.File("c.csv")));
    // The batches differ, the steps do not.
    EXPECT_EQ(a.out.substr(0, a.out.find("Débit")), d.out.substr(0, d.out.find("Débit")));
    const std::vector<std::string> lines = SplitLines(ReadText(folder.File("d.csv")));
    // 300 steps in ticks of 7 give 42 full ticks and one short tick, so 43 lines. The last line
    // starts at 42 × 7 = 294, so the first field is the time at which a tick starts.
    ASSERT_EQ(lines.size(), 43u);
    EXPECT_EQ(SplitFields(lines.back())[0], "294");

    // Without a seed, one is drawn and told so that the run can be made again.
    const Result e = RunCli({"run", Circuit, "--steps", "20"});
    EXPECT_EQ(e.status, 0);
    const std::size_t at = e.err.find("--seed ");
    ASSERT_NE(at, std::string::npos) << e.err;
    // Takes the digits after "--seed " (7 characters) up to the first non-digit. Running again
    // with that seed must give the same standard output.
    const std::string seed = e.err.substr(at + 7, e.err.find_first_not_of("0123456789", at + 7) - at - 7);
    EXPECT_EQ(RunCli({"run", Circuit, "--steps", "20", "--seed", seed}).out, e.out);
}

TEST(TrafilaneSimRun, ObstacleCarsAreAskedForAtTheirTime) {
    ScratchFolder folder;
    // "12:1" given twice adds up, so the run asks for two cars at time 12 and one at time 20.
    const Result r = RunCli({"run", Circuit, "--steps", "40", "--seed", "5", "--obstacles-at",
                          "12:1,12:1,20:1", "--log", folder.File("log.csv")});
    ASSERT_EQ(r.status, 0) << r.err;
    int addedBefore12 = 0;
    int added = 0;
    for (const std::string& line : SplitLines(ReadText(folder.File("log.csv")))) {
        const std::vector<std::string> f = SplitFields(line);
        // Each log line has nine fields. The seventh is summed as the cars added, and the first is
        // compared with the asked time.
        ASSERT_EQ(f.size(), 9u);
        added += std::stoi(f[6]);
        if (std::stoi(f[0]) < 12)
            addedBefore12 += std::stoi(f[6]);
    }
    EXPECT_EQ(addedBefore12, 0);
    EXPECT_EQ(added, 3);

    // A time equal to the step count falls after the last step. The run still ends with status 0
    // and warns on standard error.
    const Result late = RunCli({"run", Circuit, "--steps", "10", "--seed", "5", "--obstacles-at", "10:1"});
    EXPECT_EQ(late.status, 0);
    EXPECT_NE(late.err.find("après la fin"), std::string::npos) << late.err;
}

TEST(TrafilaneSimRun, LogProblemsAreReported) {
    ScratchFolder folder;
    // The log's folder does not exist, so opening fails and the run is refused before it starts.
    const Result cannotOpen = RunCli({"run", Circuit, "--steps", "5", "--seed", "1", "--log",
                                   folder.File("missing/log.csv")});
    ExpectOneLineError(cannotOpen, "journal");

    // Opening /dev/full succeeds but writing to it fails. The status is then 1 rather than 2, and
    // the statistics still reach standard output.
    const Result full = RunCli({"run", Circuit, "--steps", "5", "--seed", "1", "--log", "/dev/full"});
    EXPECT_EQ(full.status, 1);
    EXPECT_NE(full.err.find("disque est plein"), std::string::npos) << full.err;
    EXPECT_EQ(full.out.rfind("Temps 5 ", 0), 0u) << full.out;

    // The circuit is never overwritten by its own log.
    const std::string copy = folder.File("circuit.tfl");
    WriteText(copy, ReadText(Circuit));
    // Giving the circuit's own path as the log is refused before anything is written, so the copy
    // stays the same as the original.
    ExpectOneLineError(RunCli({"run", copy, "--steps", "5", "--log", copy}), "circuit");
    EXPECT_EQ(ReadText(copy), ReadText(Circuit));
}

} // namespace
