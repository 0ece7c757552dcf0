// The cube's flight towards the viewer in each colour pass: from far to near in even steps.
// The run, the unit tests and the benchmarks take it from here; the end-to-end tests keep
// their own copy, as they check the program from outside.
#pragma once

#include <cstdint>

namespace tq {

inline constexpr std::int16_t FLIGHT_FIRST_DISTANCE = 800;
inline constexpr std::int16_t FLIGHT_LAST_DISTANCE = 40;
inline constexpr std::int16_t FLIGHT_STEP = 5;
// Animation frames in one pass: 153.
inline constexpr int FLIGHT_FRAMES =
    (FLIGHT_FIRST_DISTANCE - FLIGHT_LAST_DISTANCE) / FLIGHT_STEP + 1;

// The distance of a pass's frame, for loops that fly pass after pass.
constexpr std::int16_t flight_distance(int frame) {
    return static_cast<std::int16_t>(FLIGHT_FIRST_DISTANCE - FLIGHT_STEP * (frame % FLIGHT_FRAMES));
}

}  // namespace tq
