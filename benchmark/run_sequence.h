// The benchmark itself: the title screen, a wait for a key, the timed cube animations
// paced on the retrace, the result in seconds, and the program's end.
//
// THREADING: run_benchmark runs on the program thread and never returns.
#pragma once

#include <cstdint>

#include "runtime/app/runtime.h"

namespace tq {

// How many cycles of colour passes the timed span runs; each pass animates the cube from
// distance 800 to 40.
struct Workload {
    std::int16_t cycles;
    std::int16_t colours;
};

inline constexpr Workload FULL_WORKLOAD{50, 15};
// The same program with a workload of a few seconds, for the end-to-end tests.
inline constexpr Workload SHORT_WORKLOAD{1, 2};

inline constexpr const char* HEADLINE = "Tessaloquine    [Windows XP,7]";
inline constexpr const char* CREDIT_LINE = "by Tessaloquine devs";
inline constexpr const char* NOTICE_LINE = "Press any key to begin test.";

[[noreturn]] void run_benchmark(Runtime& runtime, Workload workload);

// The start-of-program step of a chaining facility this system does not have: a program
// started with a hand-over file would pick it up here. Nothing to do.
inline void start_of_program_hook() {}

}  // namespace tq
