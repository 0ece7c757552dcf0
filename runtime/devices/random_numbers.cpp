/*
 * Reseeds and steps a 24-bit state, leaving it untouched while an error is pending.
 */
#include "runtime/devices/random_numbers.h"

#include <bit>

namespace tq {

void RandomNumbers::seed_random(double value) {
    if (state_.error_pending()) return;
    auto high = static_cast<std::uint32_t>(std::bit_cast<std::uint64_t>(value) >> 32);
    // Folds the top 16 bits into the 16 that the next line keeps.
    high ^= high >> 16;
    random_state_ = ((high & 0xFFFFu) << 8) | (random_state_ & 0xFFu);
}

float RandomNumbers::random_next() {
    if (state_.error_pending()) return 0.0f;
    random_state_ = (random_state_ * RANDOM_MULTIPLIER + RANDOM_INCREMENT) & RANDOM_STATE_MASK;
    return random_fraction(random_state_);
}

}  // namespace tq
