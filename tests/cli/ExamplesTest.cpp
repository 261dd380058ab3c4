/*
 * Checks the bundled example circuits against the examples folder. Each committed circuit, built
 * by its generator and written, must match its file byte for byte. index.txt must name every
 * generated circuit in the generator's order, one line of five non-blank fields each. Three of the
 * examples must also load without errors and keep cars flowing through a run driven by the
 * simulation controller.
 */
#include "ExampleCircuits.h"
#include "model/Doc.h"
#include "sim/RunFixtures.h"

#include <gtest/gtest.h>

namespace {

// Examples are read from the examples folder under TRAFILANE_SOURCE_DIR.
std::string ExamplePath(const std::string& name) {
    return std::string(TRAFILANE_SOURCE_DIR) + "/examples/" + name;
}

TEST(ExampleCircuits, BuildingThemGivesTheCommittedBytes) {
    for (const ExampleCircuit& c : ExampleCircuits()) {
        // Only committed circuits have a file to compare with. The index test still expects the
        // others to be listed.
        if (!c.committed)
            continue;
        SCOPED_TRACE(c.fileName);
        const std::vector<std::uint8_t> bytes = WriteCircuit(c.make());
        EXPECT_EQ(ReadText(ExamplePath(c.fileName)), std::string(bytes.begin(), bytes.end()))
            << "the bytes written for this example differ from examples/: a fault in the "
               "writer or in the example's builder, to find and explain before touching the file";
    }
}

// The index lists every generated circuit, in the generator's order, with its four texts.
TEST(ExampleCircuits, IndexListsEveryCircuitWithItsTexts) {
    std::vector<std::string> listed;
    for (const std::string& line : SplitLines(ReadText(ExamplePath("index.txt")), "\n")) {
        if (line.empty() || line[0] == '#')
            continue;
        const std::vector<std::string> fields = SplitFields(line, '|');
        // Five fields: the file name, then its four texts.
        ASSERT_EQ(fields.size(), 5u) << line;
        for (const std::string& f : fields)
            EXPECT_NE(f.find_first_not_of(' '), std::string::npos) << line;
        // Trailing spaces are trimmed from the name. A field of spaces only gives npos + 1 = 0, so
        // an empty name.
        listed.push_back(fields[0].substr(0, fields[0].find_last_not_of(' ') + 1));
    }
    std::vector<std::string> generated;
    for (const ExampleCircuit& c : ExampleCircuits())
        generated.push_back(c.fileName);
    EXPECT_EQ(listed, generated);
}

// Each example loads without errors and keeps flowing: over the second half of a long run about
// as many cars leave as are born, so nothing is jammed for good.
TEST(ExampleCircuits, LoadCleanAndKeepFlowing) {
    for (const char* name : {"crossroad.tfl", "t-junctions.tfl", "city.tfl"}) {
        SCOPED_TRACE(name);
        CDoc doc;
        std::string error;
        ASSERT_TRUE(doc.OnOpenDocument(ExamplePath(name), error)) << error;
        EXPECT_TRUE(doc.m_errors.empty());

        FakeSimHost host;
        CMtRandom random(1);
        CSimController control(host, random);
        control.SetDocument(&doc);
        control.OnSimRun();
        ASSERT_TRUE(control.m_running);
        // Each OnTimer call now runs 600 steps, so the first call ends at the halfway point of a
        // 1200-step run.
        control.m_stepsPerTick = 600;
        control.OnTimer(1);
        // Copied by value, because Stats() is read again after the second tick.
        const SimStats half = control.m_sim.Stats();
        control.OnTimer(1);
        const SimStats& end = control.m_sim.Stats();
        const std::int64_t born = end.generated - half.generated;
        const std::int64_t left = end.arrived - half.arrived;
        EXPECT_GT(born, 200);
        // For example, 300 cars born in the second half need more than 255 arrivals (300 * 85 /
        // 100).
        EXPECT_GT(left, born * 85 / 100);
        EXPECT_GT(control.m_sim.Lights().size(), 0u);
    }
}

} // namespace
