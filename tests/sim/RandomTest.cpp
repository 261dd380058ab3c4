#include "sim/Random.h"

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
