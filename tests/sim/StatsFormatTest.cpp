#include "sim/StatsFormat.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <climits>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {

std::string Printf(const char* format, double value) {
    char buf[512];
    std::snprintf(buf, sizeof buf, format, value);
    return buf;
}

TEST(FormatNumbers, RoundsFloatsExactlyAsPrintf) {
    // Ties of the decimal text, values just beside a tie, and large and tiny magnitudes.
    const double values[] = {0.0,     -0.0,    0.125,  0.375,   0.005,  0.015,   2.675,
                             13.45,   13.55,   0.05,   0.25,    0.35,   1.0 / 3, 2.0 / 3,
                             99.995,  -1.005,  1e-7,   123456789.125, 1e20, DBL_MAX,
                             static_cast<double>(0.1f), static_cast<double>(1.0f / 3)};
    for (const char* format : {"%1.1f", "%1.2f", "%8.3f", "%f"}) {
        for (const double v : values) {
            SCOPED_TRACE(std::string(format) + " " + Printf("%.17g", v));
            EXPECT_EQ(FormatNumbers(format, {v}), Printf(format, v));
        }
    }
}

TEST(FormatNumbers, IntegersPercentAndBadArguments) {
    EXPECT_EQ(FormatNumbers("%d;%d;%d", {0, -17, INT_MIN}), "0;-17;-2147483648");
    EXPECT_EQ(FormatNumbers("%5d|%%|%d", {42, INT_MAX}), "   42|%|2147483647");
    // A missing or mismatched argument prints nothing rather than reading past the list.
    EXPECT_EQ(FormatNumbers("a%db%fc%d", {1.5, 2}), "abc");
    EXPECT_EQ(FormatNumbers("trailing %", {}), "trailing %");
}

struct LogLineCase {
    const char* name;
    SimStats before;
    SimStats after;
    int steps;
    long long carSum;
    const char* line;
};

TEST(FormatLogLine, ColumnsOfABatch) {
    const LogLineCase cases[] = {
        // Ten steps from time 100: one birth, two arrivals with trip times 13 and 14, 125 cars
        // counted over the steps.
        {"reference batch", {.time = 100, .generated = 56, .arrived = 30, .tripTimeTotal = 400},
         {.time = 110, .generated = 57, .arrived = 32, .tripTimeTotal = 427}, 10, 125,
         "100;57;12;1;2;0;0;13,5;0,10\r\n"},
        {"no arrival gives a mean trip of 0", {.time = 7, .generated = 3},
         {.time = 8, .generated = 5}, 1, 9, "7;5;9;2;0;0;0;0,0;2,00\r\n"},
        {"obstacle cars leaving faster than born",
         {.time = 50, .generated = 20, .obstaclesPresent = 3, .obstaclesAdded = 4},
         {.time = 53, .generated = 21, .obstaclesPresent = 1, .obstaclesAdded = 5}, 3, 10,
         "50;21;3;1;0;-2;1;0,0;0,33\r\n"},
        // A large city over ten thousand steps: the car sum does not fit 32 bits.
        {"car sum beyond 32 bits", {.time = 0}, {.time = 10000, .generated = 1}, 10000,
         30'000'000'000LL, "0;1;3000000;1;0;0;0;0,0;0,00\r\n"},
        // A long headless run: time and totals past 32 bits still print whole.
        {"counters beyond 32 bits",
         {.time = 4'294'967'296LL, .generated = 3'000'000'000LL, .arrived = 2'999'999'990LL},
         {.time = 4'294'967'297LL, .generated = 3'000'000'001LL, .arrived = 2'999'999'991LL,
          .tripTimeTotal = 20},
         1, 5, "4294967296;3000000001;5;1;1;0;0;20,0;1,00\r\n"},
    };
    for (const LogLineCase& c : cases) {
        SCOPED_TRACE(c.name);
        SimStats after = c.after;
        ComputeBatchRates(c.before, after, c.steps);
        EXPECT_EQ(FormatLogLine(c.before, after, AverageCars(c.carSum, c.steps)), c.line);
    }
}

TEST(ComputeBatchRates, StoresThirtyTwoBitRatesOfTheBatch) {
    const SimStats before{.time = 10, .generated = 4, .arrived = 2, .refused = 1, .tripTimeTotal = 30};
    SimStats after{.time = 13, .generated = 5, .arrived = 5, .refused = 3, .tripTimeTotal = 40};
    ComputeBatchRates(before, after, 3);
    EXPECT_EQ(after.batchGenerationRate, 0.33333334f);
    EXPECT_EQ(after.batchRefusalRate, 0.6666667f);
    EXPECT_EQ(after.batchMeanTrip, 3.3333333f);
    // The counters themselves are left alone.
    EXPECT_EQ(after.generated, 5);
    EXPECT_EQ(after.time, 13);
}

TEST(FormatStatisticsText, AveragesSinceTheStartAndOverTheBatch) {
    EXPECT_EQ(FormatStatisticsText(SimStats{}, 0),
              "Temps 0   Voitures 0   Débit 0.00, 0.00   Refusé 0.00, 0.00   Trajet 0.0, 0.0");
    const SimStats s{.time = 200, .generated = 50, .arrived = 40, .refused = 3,
                     .tripTimeTotal = 300, .batchGenerationRate = 0.5f,
                     .batchRefusalRate = 0.1f, .batchMeanTrip = 6.25f};
    // 3 / 200 = 0.015 lies just below the tie in binary: printf shows 0.01.
    EXPECT_EQ(FormatStatisticsText(s, 17),
              "Temps 200   Voitures 17   Débit 0.25, 0.50   Refusé 0.01, 0.10   Trajet 7.5, 6.2");
}

// The application takes the C library's locale from the environment; the texts must not follow
// it. A locale with a decimal comma is compiled on the fly (its numeric part only).
TEST(FormatStatisticsText, IgnoresTheProcessLocale) {
    const auto dir = std::filesystem::temp_directory_path() /
                     ("trafilane-locale-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir / "commas");
    {
        std::ofstream source(dir / "numeric.src");
        source << "LC_NUMERIC\ndecimal_point \"<U002C>\"\nthousands_sep \"\"\ngrouping -1\n"
                  "END LC_NUMERIC\n";
    }
    // Warnings about the missing categories make localedef's status non-zero; setlocale says
    // whether the locale is usable.
    const std::string command = "localedef -c -i " + (dir / "numeric.src").string() +
                                " -f ANSI_X3.4-1968 " + (dir / "commas").string() +
                                " >/dev/null 2>&1";
    ::setenv("LOCPATH", dir.c_str(), 1);
    (void)std::system(command.c_str());
    const bool commas = std::setlocale(LC_NUMERIC, "commas") != nullptr;
    if (commas) {
        EXPECT_EQ(Printf("%1.2f", 0.5), "0,50"); // the locale is really in force
        SimStats after{.time = 10, .generated = 1, .arrived = 2, .tripTimeTotal = 27};
        ComputeBatchRates(SimStats{}, after, 10);
        EXPECT_EQ(FormatStatisticsText(after, 3),
                  "Temps 10   Voitures 3   Débit 0.10, 0.10   Refusé 0.00, 0.00   Trajet 13.5, 13.5");
        EXPECT_EQ(FormatLogLine(SimStats{}, after, 0), "0;1;0;1;2;0;0;13,5;0,10\r\n");
    }
    std::setlocale(LC_NUMERIC, "C");
    ::unsetenv("LOCPATH");
    std::filesystem::remove_all(dir);
    if (!commas)
        GTEST_SKIP() << "no locale with a decimal comma can be built here";
}

} // namespace
