/*
 * Tests finding the byte offset at which a semicolon-separated log is cut, and cutting an open log
 * file there. A line is kept only when its first field, the tick time, is below the given time. No
 * offset is returned for malformed or unfinished input. Truncating an open file must leave its
 * next write right after the cut.
 */
#include "sim/LogCut.h"

#include "sim/RunFixtures.h"

#include <gtest/gtest.h>

namespace {

const std::string Log = "0;9;4;9;0;0;0;0,0;1,50\r\n"
                        "6;17;12;8;0;0;0;0,0;1,33\r\n"
                        "12;24;19;7;1;0;0;7,0;1,75\r\n";
// These are the offsets where the second and third lines begin, used as expected cut points.
const std::size_t SecondLine = Log.find("\n") + 1;
const std::size_t ThirdLine = Log.find("\n", SecondLine) + 1;

// Example: at time 7 the lines of times 0 and 6 stay and 12 goes, so the cut falls at ThirdLine.
// At time 6 only the line of time 0 stays, so the cut falls at SecondLine.
TEST(LogCutOffset, KeepsTheTicksThatBeganBeforeTheTime) {
    const struct {
        std::string log;
        std::int64_t time;
        std::optional<std::size_t> cut;
    } cases[] = {
        {"", 5, 0},
        {Log, 0, 0},
        {Log, 6, SecondLine},
        {Log, 7, ThirdLine}, // the tick of time 6 began before 7: it stays
        {Log, 12, ThirdLine},
        {Log, 13, Log.size()},
        {"6;1\n", 6, 0},
        {"ville;12\r\n", 0, std::nullopt},
        {"12\r\n", 0, std::nullopt},
        {Log + "18;3", 100, std::nullopt}, // an unfinished last line
    };
    for (const auto& c : cases)
        EXPECT_EQ(LogCutOffset(c.log, c.time), c.cut) << c.log << " at " << c.time;
}

TEST(CutLogFile, CutsTheOpenLogAndTheNextLineFollowsTheCut) {
    ScratchFolder folder;
    const std::string path = folder.File("log.csv");
    std::FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    // The stream is unbuffered so the written log is in the file before it is cut, and the later
    // line is written straight after.
    std::setvbuf(f, nullptr, _IONBF, 0);
    std::fputs(Log.c_str(), f);
    std::string error;
    ASSERT_TRUE(CutLogFile(f, path, 7, error)) << error;
    // This line must land at the cut offset, not at the old end of the file.
    std::fputs("6;18;12;8;0;0;0;0,0;1,33\r\n", f);
    std::fclose(f);
    EXPECT_EQ(ReadText(path), Log.substr(0, ThirdLine) + "6;18;12;8;0;0;0;0,0;1,33\r\n");

    WriteText(path, "not a log\n");
    f = std::fopen(path.c_str(), "ab");
    ASSERT_NE(f, nullptr);
    // A file that does not parse as a log is refused, the error mentions "journal", and the
    // content is left as it was.
    EXPECT_FALSE(CutLogFile(f, path, 0, error));
    EXPECT_NE(error.find("journal"), std::string::npos);
    EXPECT_FALSE(CutLogFile(f, folder.File("other.csv"), 0, error));
    std::fclose(f);
    EXPECT_EQ(ReadText(path), "not a log\n");
}

} // namespace
