#include "runtime/devices/random_numbers.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <utility>
#include <vector>

namespace tq {
namespace {

TEST(RandomNumbers, SequenceAfterSeed686) {
    // Guards against a wrong seed hash, multiplier, increment, mask or conversion.
    FrameState state;
    RandomNumbers random{state};
    EXPECT_EQ(random.random_state(), RANDOM_INITIAL_STATE);
    random.seed_random(686);
    EXPECT_EQ(random.random_state(), 3179776u);
    const std::vector<std::pair<std::uint32_t, float>> expected = {
        {8785859, 0.523678f},   {1588090, 0.09465754f}, {14242901, 0.8489431f},
        {10433988, 0.6219141f}, {14814583, 0.883018f},
    };
    for (const auto& [state_after, value] : expected) {
        const float drawn = random.random_next();
        EXPECT_EQ(random.random_state(), state_after);
        EXPECT_EQ(drawn, static_cast<float>(state_after / 16777216.0));
        EXPECT_FLOAT_EQ(drawn, value);
    }
}

TEST(RandomNumbers, SeedUsesOnlyTheUpperHalfAndKeepsTheLowByte) {
    // Guards against hashing all 64 bits of the seed, or dropping the old state's low byte.
    FrameState state;
    RandomNumbers a{state}, b{state};
    a.seed_random(686);
    b.seed_random(686.0000001);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(a.random_next(), b.random_next());
    const std::uint32_t low_byte = a.random_state() & 0xFF;
    a.seed_random(686);
    EXPECT_EQ(a.random_state(), 3179776u | low_byte);
}

TEST(RandomNumbers, NeverReachesOneAndObeysPendingErrors) {
    // Guards against the largest state rounding up to 1.0, and draws after an error.
    EXPECT_LT(random_fraction(RANDOM_STATE_MASK), 1.0f);
    EXPECT_EQ(random_fraction(RANDOM_STATE_MASK), 16777215.0f / 16777216.0f);
    FrameState state;
    RandomNumbers random{state};
    state.pending_error.store(5);
    random.seed_random(686);
    EXPECT_EQ(random.random_next(), 0.0f);
    EXPECT_EQ(random.random_state(), RANDOM_INITIAL_STATE);
}

}  // namespace
}  // namespace tq
