// The 24-bit linear congruential generator behind the program's random numbers.
//
// THREADING: program thread only; the state needs no protection.
#pragma once

#include <cstdint>

#include "runtime/core/frame_state.h"

namespace tq {

inline constexpr std::uint32_t RANDOM_MULTIPLIER = 16598013;  // &HFD43FD
inline constexpr std::uint32_t RANDOM_INCREMENT = 12820163;   // &HC39EC3
inline constexpr std::uint32_t RANDOM_STATE_MASK = 0xFFFFFF;
inline constexpr std::uint32_t RANDOM_INITIAL_STATE = 327680;  // &H50000

// The value of a generator state: state / 2^24, narrowed to single precision.
inline float random_fraction(std::uint32_t state) {
    return static_cast<float>(static_cast<double>(state) / 16777216.0);
}

class RandomNumbers {
  public:
    explicit RandomNumbers(const FrameState& state) : state_(state) {}

    // Only the upper 32 bits of the seed's bit pattern count, and the low byte of the old
    // state survives.
    void seed_random(double value);
    // A value in [0, 1); never 1.
    float random_next();

    std::uint32_t random_state() const { return random_state_; }

  private:
    const FrameState& state_;
    std::uint32_t random_state_ = RANDOM_INITIAL_STATE;
};

}  // namespace tq
