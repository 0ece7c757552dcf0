// A small program that exercises what the runtime offers so far, until the benchmark
// itself runs on it: a title, a full-screen request, mode 9 with a few pixels, and a wait.
#pragma once

#include "runtime/frame/runtime.h"

namespace tq {

inline constexpr int STAND_IN_STARTUP_SCREEN_MS = 2000;

void run_stand_in_program(Runtime& runtime);

}  // namespace tq
