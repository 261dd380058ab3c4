// trafilane-sim run --series and --heatmap: golden tables of the short run, the series checked
// against the activity log of the same run, and the refusals.
#include "cli/CliFixtures.h"
#include "sim/RunFixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

namespace {

const std::string ShortLog = std::string(TRAFILANE_TEST_DATA) + "/short-log/";
const std::string Golden = std::string(TRAFILANE_TEST_DATA) + "/measures/";
const std::string Circuit = ShortLog + "circuit.tfl";
// The golden run of the activity log: sixty steps in ticks of five.
const std::vector<std::string> GoldenRun = {"run",  Circuit, "--steps", "60",  "--period",
                                            "5",    "--seed", "2024",   "--obstacles-at",
                                            "10:2,30:1"};

std::vector<std::string> Split(const std::string& line, char separator) {
    std::vector<std::string> fields;
    std::istringstream in(line);
    for (std::string f; std::getline(in, f, separator);)
        fields.push_back(f);
    return fields;
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);) {
        if (!l.empty() && l.back() == '\r')
            l.pop_back();
        lines.push_back(l);
    }
    return lines;
}

double Decimal(std::string text) {
    for (char& c : text)
        if (c == ',')
            c = '.';
    return std::stod(text);
}

} // namespace

TEST(TrafilaneSimMeasures, WritesTheGoldenSeriesAndHeatmap) {
    ScratchFolder folder;
    std::vector<std::string> args = GoldenRun;
    args.insert(args.end(), {"--series", folder.File("series.csv"), "--heatmap",
                             folder.File("heatmap.csv"), "--log", folder.File("log.csv")});
    const Result r = RunCli(args);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(ReadText(folder.File("series.csv")), ReadText(Golden + "series.csv"));
    EXPECT_EQ(ReadText(folder.File("heatmap.csv")), ReadText(Golden + "heatmap.csv"));
    // Counting per unit changes nothing of the run.
    EXPECT_EQ(ReadText(folder.File("log.csv")), ReadText(ShortLog + "log.csv"));
    EXPECT_EQ(r.out, ReadText(ShortLog + "stats.txt"));
}

TEST(TrafilaneSimMeasures, SeriesAgreesWithTheLogOfTheSameRun) {
    const std::vector<std::string> series = Lines(ReadText(Golden + "series.csv"));
    const std::vector<std::string> log = Lines(ReadText(ShortLog + "log.csv"));
    ASSERT_EQ(series.size(), log.size() + 1);
    EXPECT_EQ(series[0], "time,cars,moved,births,arrivals,refused,obstacles,density,flow,"
                         "mean_trip_time");
    const double steps = 5;
    std::int64_t obstacles = 0;
    for (std::size_t i = 0; i < log.size(); ++i) {
        SCOPED_TRACE(log[i]);
        const auto s = Split(series[i + 1], ',');
        const auto l = Split(log[i], ';');
        ASSERT_EQ(s.size(), 10u);
        EXPECT_EQ(s[0], l[0]);
        // The log rounds the mean number of cars down.
        EXPECT_EQ(static_cast<int>(std::floor(std::stod(s[1]) + 1e-9)), std::stoi(l[2]));
        // The cars that moved are some of the cars present when each step began.
        EXPECT_LE(std::stod(s[2]), std::stod(s[1]) + 1e-9);
        EXPECT_NEAR(std::stod(s[3]) * steps, std::stod(l[3]), 1e-9);
        EXPECT_NEAR(std::stod(s[4]) * steps, std::stod(l[4]), 1e-9);
        obstacles += std::stoi(l[5]);
        EXPECT_EQ(std::stoll(s[6]), obstacles);
        EXPECT_NEAR(std::stod(s[9]), Decimal(l[7]), 0.05 + 1e-9);
    }
}

TEST(TrafilaneSimMeasures, RefusesTwoTablesOnStandardOutputAndTheCircuitItself) {
    const Result both = RunCli({"run", Circuit, "--steps", "5", "--series", "-", "--heatmap", "-"});
    EXPECT_EQ(both.status, 2);
    EXPECT_NE(both.err.find("--series et --heatmap"), std::string::npos) << both.err;

    ScratchFolder folder;
    const std::string copy = folder.File("circuit.tfl");
    WriteText(copy, ReadText(Circuit));
    const Result over = RunCli({"run", copy, "--steps", "5", "--heatmap", copy});
    EXPECT_EQ(over.status, 2);
    EXPECT_EQ(ReadText(copy), ReadText(Circuit));

    // A table that cannot be written: exit 1 after the run, the statistics printed.
    const Result unwritable =
        RunCli({"run", Circuit, "--steps", "5", "--seed", "1", "--series",
                folder.File("missing/series.csv")});
    EXPECT_EQ(unwritable.status, 1);
    EXPECT_NE(unwritable.err.find("série"), std::string::npos) << unwritable.err;
    EXPECT_EQ(unwritable.out.rfind("Temps 5 ", 0), 0u) << unwritable.out;

    // On standard output, the table alone.
    const Result table = RunCli({"run", Circuit, "--steps", "10", "--period", "5", "--seed", "1",
                                 "--series", "-"});
    EXPECT_EQ(table.status, 0);
    EXPECT_EQ(Lines(table.out).size(), 3u) << table.out;
}

// The counters go into the state file and on from it: a run in two halves writes the table of
// the whole run.
TEST(TrafilaneSimMeasures, HeatmapGoesOnFromASavedState) {
    ScratchFolder folder;
    std::vector<std::string> whole = GoldenRun;
    whole.insert(whole.end(), {"--heatmap", folder.File("whole.csv")});
    ASSERT_EQ(RunCli(whole).status, 0);

    const std::vector<std::string> first = {"run",          Circuit,  "--steps",
                                            "30",           "--period", "5",
                                            "--seed",       "2024",   "--obstacles-at",
                                            "10:2",         "--heatmap", folder.File("half.csv"),
                                            "--save-state", folder.File("half.tfs")};
    const Result a = RunCli(first);
    ASSERT_EQ(a.status, 0) << a.err;
    const Result b = RunCli({"run", Circuit, "--steps", "30", "--period", "5", "--obstacles-at",
                             "30:1", "--load-state", folder.File("half.tfs"), "--heatmap",
                             folder.File("rest.csv")});
    ASSERT_EQ(b.status, 0) << b.err;
    EXPECT_EQ(ReadText(folder.File("rest.csv")), ReadText(folder.File("whole.csv")));
    EXPECT_NE(ReadText(folder.File("half.csv")), ReadText(folder.File("whole.csv")));
}
