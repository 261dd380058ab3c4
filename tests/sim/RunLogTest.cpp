/*
 * Tests the run controller's log. They cover opening a CSV log and switching it on and off,
 * emptying it at each run start, proposing a log name from the circuit path, and refusing the
 * circuit file itself. They also check that a write failing wholly or partly turns logging off
 * without stopping the run. Each test builds a short road in an empty document and drives the
 * controller by calling OnTimer directly, with a FakeSimHost recording what the window is asked to
 * do.
 */
#include "model/Doc.h"
#include "sim/RunFixtures.h"
#include "sim/SimController.h"
#include "support/ModelFixtures.h"

#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>

namespace {

void BuildRoad(CDoc& doc) {
    CNode a = MakeNode(RoadEnd, 1, 1, Right);
    CNode b = MakeNode(RoadEnd, 4, 1, Left);
    // Both road ends get a newCarProbability of 50, one at column 1 facing right and one at column
    // 4 facing left, with a straight piece between them.
    a.m_props.newCarProbability = b.m_props.newCarProbability = 50;
    doc.AddNode(a);
    doc.AddNode(MakeNode(StraightRoad, 2, 1, Right, 1));
    doc.AddNode(b);
}

class RunLogTest : public testing::Test {
protected:
    void SetUp() override {
        BuildRoad(doc);
        control.SetDocument(&doc);
    }

    void Ticks(int n) {
        // Each OnTimer(1) call runs one tick, which advances the time by one here (two calls give
        // time 2).
        for (int i = 0; i < n; ++i)
            control.OnTimer(1);
    }
    std::size_t LineCount(const std::string& path) const { return SplitLines(ReadText(path)).size(); }

    // Members are built in declaration order, so host and random exist before control is
    // constructed from them.
    ScratchFolder folder;
    FakeSimHost host;
    CMtRandom random{5};
    CDoc doc;
    CSimController control{host, random};
};

TEST_F(RunLogTest, ChoosingAFileSwitchesLoggingOnAndAFailedOpenLeavesNoLog) {
    EXPECT_FALSE(control.IsLogOpen());
    const std::string first = folder.File("first.csv");
    WriteText(first, "old content\r\n");
    ASSERT_TRUE(control.OpenLog(first));
    EXPECT_TRUE(control.IsLogOpen());
    EXPECT_TRUE(control.m_logEnabled);
    EXPECT_EQ(control.LogPath(), first);
    EXPECT_EQ(ReadText(first), ""); // created or emptied

    // Toggles logging while the file stays open.
    control.OnLogEnable();
    EXPECT_FALSE(control.m_logEnabled);
    control.OnLogEnable();
    EXPECT_TRUE(control.m_logEnabled);

    // A failed open also leaves the earlier log closed and logging off, reporting only through
    // LastLogOpenError.
    EXPECT_FALSE(control.OpenLog(folder.File("no-such-folder/log.csv")));
    EXPECT_FALSE(control.IsLogOpen());
    EXPECT_FALSE(control.m_logEnabled);
    EXPECT_NE(control.LastLogOpenError(), "");
    EXPECT_EQ(host.Take(), std::vector<std::string>{}); // no message of its own

    ASSERT_TRUE(control.OpenLog(first));
    // Closing also switches logging off.
    control.CloseLog();
    EXPECT_FALSE(control.IsLogOpen());
    EXPECT_FALSE(control.m_logEnabled);
}

TEST_F(RunLogTest, TheLogIsEmptiedAtEachStartAndKeptWhenStopped) {
    const std::string path = folder.File("run.csv");
    ASSERT_TRUE(control.OpenLog(path));
    control.OnSimRun();
    Ticks(3);
    // Stopping keeps the three lines already written.
    control.OnSimRun(); // stop
    EXPECT_EQ(LineCount(path), 3u);
    // The file dialog proposes the open log; cancelling it leaves the log as it is.
    EXPECT_EQ(control.ProposedLogPath(), path);
    EXPECT_EQ(LineCount(path), 3u);

    // Starting again empties the file before any tick runs.
    control.OnSimRun();
    EXPECT_EQ(ReadText(path), "");
    Ticks(2);
    EXPECT_EQ(LineCount(path), 2u);
    const std::string text = ReadText(path);
    // The first line starts with time 0, and lines end with CRLF, which is what SplitLines splits
    // on by default.
    EXPECT_EQ(text.substr(0, 2), "0;");
    EXPECT_EQ(text.substr(text.size() - 2), "\r\n");
}

TEST_F(RunLogTest, ProposedNameIsTheCircuitAsCsv) {
    const struct {
        const char* docPath;
        const char* proposed;
    } cases[] = {
        {"", ".csv"}, // never saved
        {"/home/ana/ville.tfl", "/home/ana/ville.csv"},
        {"/home/ana/ville.v2.tfl", "/home/ana/ville.v2.csv"},
        {"/home/ana/circuits.old/ville", "/home/ana/circuits.old/ville.csv"},
        {"ville", "ville.csv"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.docPath);
        // The extension after the last dot of the file name becomes .csv; a dot in a folder name
        // or earlier in the name is kept, and an empty path gives just ".csv".
        doc.SetPathName(c.docPath);
        EXPECT_EQ(control.ProposedLogPath(), c.proposed);
    }
}

TEST_F(RunLogTest, TheCircuitFileIsNeverTakenAsItsLog) {
    const std::string circuit = folder.File("ville.tfl");
    std::string error;
    // The circuit is saved first so the file exists and its bytes can be compared after the
    // refused open.
    ASSERT_TRUE(doc.OnSaveDocument(circuit, error)) << error;
    const std::string bytes = ReadText(circuit);
    EXPECT_FALSE(control.OpenLog(circuit));
    EXPECT_FALSE(control.IsLogOpen());
    EXPECT_EQ(ReadText(circuit), bytes);
}

TEST_F(RunLogTest, AFailedWriteTurnsLoggingOffAndTheRunGoesOn) {
    // /dev/full opens fine but fails every write for lack of space, so the first logged tick
    // fails.
    ASSERT_TRUE(control.OpenLog("/dev/full"));
    control.OnSimRun();
    // Clears the calls made when the run started, so the next Take holds only the tick's.
    host.Take();
    control.OnTimer(1);
    EXPECT_EQ(host.Take(), (std::vector<std::string>{"ReportLogError", "RedrawNow",
                                                      "RefreshStatusPanes"}));
    ASSERT_EQ(host.logErrors.size(), 1u);
    EXPECT_NE(host.logErrors[0].find("/dev/full"), std::string::npos) << host.logErrors[0];
    EXPECT_NE(host.logErrors[0].find("disque est plein"), std::string::npos) << host.logErrors[0];
    EXPECT_FALSE(control.m_tickRunning);
    EXPECT_FALSE(control.m_logEnabled);
    EXPECT_TRUE(control.IsLogOpen()); // the user may switch it on again
    EXPECT_TRUE(control.m_timerActive);

    // The next tick runs without logging and reports no second error.
    control.OnTimer(1);
    EXPECT_EQ(control.m_sim.Stats().time, 2);
    EXPECT_EQ(host.logErrors.size(), 1u);
}

TEST_F(RunLogTest, APartlyWrittenLineIsTakenBack) {
    const std::string path = folder.File("small.csv");
    ASSERT_TRUE(control.OpenLog(path));
    control.OnSimRun();
    Ticks(2);
    const std::string whole = ReadText(path);
    ASSERT_EQ(LineCount(path), 2u);

    // The file may grow by five more bytes: the next line is cut short by the system.
    const auto previous = std::signal(SIGXFSZ, SIG_IGN);
    rlimit old{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
    rlimit small = old;
    small.rlim_cur = whole.size() + 5;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    control.OnTimer(1);
    ::setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, previous);

    EXPECT_EQ(host.logErrors.size(), 1u);
    // The partial bytes are removed, leaving exactly the two whole lines.
    EXPECT_EQ(ReadText(path), whole);
    EXPECT_FALSE(control.m_logEnabled);
    // The failed tick at time 2 still ran, so the tick logged next starts at time 3, which is its
    // line's first field.
    control.OnLogEnable();
    control.OnTimer(1);
    EXPECT_EQ(LineCount(path), 3u);
    EXPECT_EQ(SplitFields(SplitLines(ReadText(path)).back())[0], "3");
}

} // namespace
