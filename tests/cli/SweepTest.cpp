/*
 * Drives the command line end to end and checks the summary tables it writes. A sweep runs the
 * cross product of its seed list and of each --set value list, one row per run. Rows must not
 * depend on --jobs, and each must equal a single run with the same settings once the wall_seconds
 * column is dropped. Bad arguments must be refused with status 2 before any run starts, and a
 * summary that cannot be written must give status 1. The row and number formatting is also checked
 * directly through SummaryRow and MeasureNumber.
 */
#include "cli/CliFixtures.h"
#include "cli/HeadlessRun.h"
#include "cli/RunSummary.h"
#include "model/CircuitFile.h"
#include "sim/MeasuresCsv.h"
#include "sim/RunFixtures.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

const std::string Circuit = std::string(TRAFILANE_TEST_DATA) + "/short-log/circuit.tfl";

// Keeps empty pieces between two separators but drops the empty piece after a final one, so
// "a\nb\n" gives two lines and "" gives none; callers append "," to a row so that an empty last
// field still counts: "a,," plus "," gives "a", "", "".
std::vector<std::string> Split(const std::string& text, char sep) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (std::size_t at; (at = text.find(sep, start)) != std::string::npos; start = at + 1)
        parts.push_back(text.substr(start, at - start));
    if (start < text.size())
        parts.push_back(text.substr(start));
    return parts;
}

// The table without its wall_seconds column, the one thing that differs between equal runs.
std::string WithoutWallTime(const std::string& csv) {
    const std::vector<std::string> lines = Split(csv, '\n');
    if (lines.empty())
        return {};
    const std::vector<std::string> header = Split(lines[0], ',');
    // The default is an index no column has, so a table without wall_seconds comes back whole.
    std::size_t wall = header.size();
    for (std::size_t i = 0; i < header.size(); ++i)
        if (header[i] == "wall_seconds")
            wall = i;
    std::string result;
    for (const std::string& line : lines) {
        // The appended comma keeps an empty last field, such as an empty error, and resize makes
        // every line as wide as the header, so lines of other widths still compare field by field.
        std::vector<std::string> fields = Split(line + ",", ',');
        fields.resize(header.size());
        for (std::size_t i = 0; i < fields.size(); ++i)
            if (i != wall)
                result += fields[i] + (i + 1 == fields.size() ? "\n" : ",");
    }
    return result;
}

// Four seeds (5, 6, 7, 11) times two green values times two road-end birth values give 16 runs;
// only --jobs differs between calls.
std::vector<std::string> SweepArgs(const std::string& jobs) {
    return {"sweep", Circuit,        "--steps", "150",     "--period",       "7",
            "--seeds", "5-7,11",     "--set",   "green=2,9", "--set", "roadend.birth=20,60",
            "--jobs", jobs};
}

TEST(TrafilaneSimSweep, RowsFollowTheCrossProductWhateverTheJobsAndEqualSingleRuns) {
    // The same sweep with one job and with three must give the same table, in the same row order,
    // apart from wall time.
    const Result one = RunCli(SweepArgs("1"));
    ASSERT_EQ(one.status, 0) << one.err;
    const Result three = RunCli(SweepArgs("3"));
    ASSERT_EQ(three.status, 0) << three.err;
    EXPECT_EQ(WithoutWallTime(three.out), WithoutWallTime(one.out));

    const std::vector<std::string> rows = Split(one.out, '\n');
    // One header line plus 2 * 2 * 4 = 16 data rows; the output's final newline adds no empty
    // line.
    ASSERT_EQ(rows.size(), 1u + 2 * 2 * 4);
    EXPECT_EQ(rows[0], "file,seed,green,roadend.birth,steps,generated,arrived,refused,mean_cars,"
                       "mean_trip_time,birth_rate,wall_seconds,error");
    // Seeds vary fastest, then the last list.
    const std::string seeds[] = {"5", "6", "7", "11"};
    // Row i has seed i % 4, birth (i / 4) % 2 and green i / 8, so green, the first --set, varies
    // slowest; for example, i = 9 gives seed 6, green 9 and birth 20.
    for (std::size_t i = 0; i < 16; ++i) {
        const std::vector<std::string> f = Split(rows[1 + i] + ",", ',');
        SCOPED_TRACE(rows[1 + i]);
        // The header has 13 columns; the appended comma keeps the empty error field.
        ASSERT_EQ(f.size(), 13u);
        EXPECT_EQ(f[0], Circuit);
        EXPECT_EQ(f[1], seeds[i % 4]);
        EXPECT_EQ(f[2], i < 8 ? "2" : "9");
        EXPECT_EQ(f[3], (i / 4) % 2 == 0 ? "20" : "60");
        EXPECT_EQ(f[12], "");

        // A run with the row's own seed and settings, with "--summary -" for the table on standard
        // output, must print the sweep's header and exactly that row.
        const Result single = RunCli({"run", Circuit, "--steps", "150", "--period", "7", "--seed",
                                      f[1], "--set", "green=" + f[2], "--set",
                                      "roadend.birth=" + f[3], "--summary", "-"});
        ASSERT_EQ(single.status, 0) << single.err;
        EXPECT_EQ(WithoutWallTime(single.out),
                  WithoutWallTime(rows[0] + "\n" + rows[1 + i] + "\n"));
    }
}

TEST(TrafilaneSimSweep, PrintedCommandsRerunByAShellGiveTheSameRows) {
    ScratchFolder folder;
    const std::string out = folder.File("results.csv");
    std::vector<std::string> args = SweepArgs("2");
    args.insert(args.end(), {"--out", out});
    ASSERT_EQ(RunCli(args).status, 0);

    const std::string program = std::string(TRAFILANE_SIM_EXE);
    std::string line;
    // Each argument is wrapped in single quotes so the command line hands it over as one word.
    for (const std::string& a : args)
        line += "'" + a + "' ";
    const Result printed = RunProgram(line + "--print-commands");
    ASSERT_EQ(printed.status, 0);
    const std::vector<std::string> commands = Split(printed.out, '\n');
    // One printed command per run of the cross product.
    ASSERT_EQ(commands.size(), 16u);
    // Printing the commands runs nothing: the numbered summaries appear only once the script runs.
    EXPECT_FALSE(std::filesystem::exists(folder.File("results.01.csv")));
    const std::string script = folder.File("commands.sh");
    WriteText(script, printed.out);
    ASSERT_EQ(std::system(("sh " + script).c_str()), 0);

    // Joined as the README shows: one header, then the rows of the numbered summaries.
    const std::string joined = folder.File("joined.csv");
    // head keeps the first file's header; tail -q -n +2 drops each file's header and prints no
    // file names; the shell sorts the glob's matches, so the joined rows must come out in the
    // sweep's row order.
    const std::string join = "cd " + folder.path.string() +
                             " && head -n 1 results.01.csv > joined.csv"
                             " && tail -q -n +2 results.[0-9]*.csv >> joined.csv";
    ASSERT_EQ(std::system(join.c_str()), 0);
    EXPECT_EQ(WithoutWallTime(ReadText(joined)), WithoutWallTime(ReadText(out)));
}

TEST(TrafilaneSimSweep, BadSettingsAndSeedsAreRefusedBeforeAnythingRuns) {
    ScratchFolder folder;
    const std::string out = folder.File("results.csv");
    // Each case pairs extra arguments with a text the error must contain.
    const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
        {{"--seeds", "1", "--set", "wind=3"}, "wind"},
        {{"--seeds", "1", "--set", "bridge.birth=3"}, "bridge"},
        {{"--seeds", "1", "--set", "birth=101"}, "101"},
        {{"--seeds", "1", "--set", "birth=-1"}, "-1"},
        {{"--seeds", "1", "--set", "stats=0,2"}, "2"},
        {{"--seeds", "1", "--set", "green=3,"}, "green"},
        {{"--seeds", "1", "--set", "green"}, "green"},
        {{"--seeds", "1", "--set", "green=1", "--set", "green=2"}, "green"},
        {{"--seeds", "1", "--set", "birth=1", "--set", "roadend.birth=2"}, "roadend.birth"},
        {{"--seeds", "9-3"}, "9-3"},
        {{"--seeds", "1,,2"}, "--seeds"},
        {{"--seeds", "4294967296"}, "4294967296"},
        {{"--seeds", "x"}, "x"},
        {{"--seeds", "0-4294967295"}, "--seeds"},
    };
    for (const auto& [extra, mentions] : cases) {
        std::vector<std::string> args = {"sweep", Circuit, "--steps", "10", "--out", out};
        args.insert(args.end(), extra.begin(), extra.end());
        std::string line;
        for (const std::string& a : extra)
            line += a + " ";
        SCOPED_TRACE(line);
        const Result r = RunCli(args);
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.out, "");
        // The message is exactly one line: its first newline is its last character.
        EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << r.err;
        EXPECT_NE(r.err.find(mentions), std::string::npos) << r.err;
        // Refused before any run, so not even an empty output file is created.
        EXPECT_FALSE(std::filesystem::exists(out));
    }
    // The table and a summary never go over the circuit.
    const std::string copy = folder.File("circuit.tfl");
    // A copy, so the attempts to write over a circuit cannot touch the test data.
    std::filesystem::copy_file(Circuit, copy);
    const Result overCircuit =
        RunCli({"sweep", copy, "--steps", "10", "--seeds", "1", "--out", copy});
    EXPECT_EQ(overCircuit.status, 2);
    EXPECT_EQ(RunCli({"run", copy, "--steps", "10", "--summary", copy}).status, 2);
    // Both refusals left the copy's bytes as they were.
    EXPECT_EQ(ReadText(copy), ReadText(Circuit));
    // run takes one value per property.
    const Result twoValues = RunCli({"run", Circuit, "--steps", "5", "--set", "green=1,2"});
    EXPECT_EQ(twoValues.status, 2);
    EXPECT_EQ(twoValues.out, "");
}

TEST(TrafilaneSimRun, SetReachesTheNodesOfItsTypeOnly) {
    const auto generated = [](const std::string& set) {
        const Result r = RunCli({"run", Circuit, "--steps", "200", "--seed", "3", "--set", set,
                                 "--summary", "-"});
        EXPECT_EQ(r.status, 0) << r.err;
        const std::vector<std::string> rows = Split(r.out, '\n');
        // A summary of header plus one row gives the sixth field of that row; any other shape
        // gives "?".
        return rows.size() == 2 ? Split(rows[1], ',').at(5) : std::string("?");
    };
    EXPECT_EQ(generated("birth=0"), "0");
    EXPECT_EQ(generated("roadend.birth=0"), "0");
    // Only road ends give birth: the crossing's value changes nothing.
    EXPECT_EQ(generated("tjunction.birth=0"), generated("tjunction.birth=100"));
    EXPECT_NE(generated("roadend.birth=100"), generated("roadend.birth=0"));
}

TEST(TrafilaneSimRun, AnUnwritableSummaryExitsOneAfterTheRun) {
    ScratchFolder folder;
    const Result r = RunCli({"run", Circuit, "--steps", "20", "--seed", "1", "--summary",
                             folder.File("missing/summary.csv")});
    // The run itself completes and its report is printed; only writing the summary fails, which
    // gives status 1 and names the file.
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out.rfind("Temps 20 ", 0), 0u) << r.out;
    EXPECT_NE(r.err.find("summary.csv"), std::string::npos) << r.err;
}

TEST(TrafilaneSimSweep, ARunThatCannotStartFillsItsErrorField) {
    CircuitReadResult read = ReadCircuitFile(Circuit);
    ASSERT_TRUE(read.ok) << read.error;
    read.data.nodes.pop_back(); // a road end: its neighbour's side is left open
    RunSummary row;
    row.file = "open.tfl";
    row.seed = 1;
    // The broken network does not abort the run: the error lands in the row's error field.
    RunCircuitData(read.data, 50, 1, row);
    EXPECT_NE(row.error.find("erreurs dans le réseau"), std::string::npos) << row.error;
    const std::vector<std::string> fields = Split(SummaryRow(row), ',');
    // Without --set columns a row has 11 fields; the measures are empty because the run never
    // started.
    ASSERT_EQ(fields.size(), 11u);
    EXPECT_EQ(fields[3], "");
}

TEST(RunSummaryCsv, NumbersHaveSixSignificantDigitsAndFieldsAreQuoted) {
    // Six significant digits, as printf's %g gives them, except that negative zero prints as 0;
    // 123456.7 rounds to 123457 and 1234567 switches to exponent form.
    const std::pair<double, const char*> numbers[] = {
        {0.0, "0"},          {-0.0, "0"},           {2.5, "2.5"},
        {100.0, "100"},      {1.0 / 3, "0.333333"}, {123456.7, "123457"},
        {1234567.0, "1.23457e+06"},
    };
    for (const auto& [value, text] : numbers)
        EXPECT_EQ(MeasureNumber(value), text) << value;

    RunSummary failed;
    failed.file = "a,b.tfl";
    failed.seed = 4;
    failed.steps = 10;
    failed.error = "dit \"non\", deux fois";
    // A failed row keeps file, seed and steps, leaves the six measures empty and writes 0 for wall
    // time; fields holding a comma or a quote are quoted, and inner quotes are doubled.
    EXPECT_EQ(SummaryRow(failed), "\"a,b.tfl\",4,10,,,,,,,0,\"dit \"\"non\"\", deux fois\"\n");
}

} // namespace
