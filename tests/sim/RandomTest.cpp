#include "sim/Random.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <random>
#include <vector>

// Runs are reproduced from their seed, also by other builds of the program: the generator must
// give exactly the sequence of std::mt19937, whether the draws are taken one by one or in runs.
TEST(CMtRandom, GivesTheSequenceOfTheStandardMersenneTwister) {
    for (const std::uint32_t seed : {0u, 1u, 5489u, 20240611u, 0xffffffffu}) {
        SCOPED_TRACE(seed);
        std::mt19937 reference(seed);
        CMtRandom random(seed);
        std::vector<std::uint32_t> batch(1000);
        std::size_t drawn = 0;
        // Runs of varying length across several regenerations of the state.
        for (std::size_t run = 0; drawn < 5000; ++run) {
            const std::size_t n = (run * 37) % 700;
            if (run % 3 == 0) {
                for (std::size_t i = 0; i < n; ++i)
                    ASSERT_EQ(random.Next(), reference()) << drawn + i;
            } else {
                random.Fill(batch.data(), n);
                for (std::size_t i = 0; i < n; ++i)
                    ASSERT_EQ(batch[i], reference()) << drawn + i;
            }
            drawn += n;
        }
        random.Seed(seed + 1);
        reference.seed(seed + 1);
        EXPECT_EQ(random.Next(), reference());
    }
}

// A saved state put into a generator seeded otherwise gives the same draws from there on,
// whether it was saved at the start of a block of the state, in its middle or at its end.
TEST(CMtRandom, RestoredStateGivesTheSameDrawsAsTheSavedOne) {
    for (const std::size_t before : {std::size_t{0}, std::size_t{1}, std::size_t{300},
                                     std::size_t{624}, std::size_t{1000}}) {
        SCOPED_TRACE(before);
        CMtRandom random(11);
        for (std::size_t i = 0; i < before; ++i)
            random.Next();
        const CMtRandom::State saved = random.SaveState();
        std::vector<std::uint32_t> expected(900);
        random.Fill(expected.data(), expected.size());

        CMtRandom other(12);
        other.Next();
        other.RestoreState(saved);
        EXPECT_EQ(other.Next(), expected[0]);
        std::vector<std::uint32_t> rest(expected.size() - 1);
        other.Fill(rest.data(), rest.size());
        EXPECT_TRUE(std::equal(rest.begin(), rest.end(), expected.begin() + 1));
    }
}
