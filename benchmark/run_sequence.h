// The benchmark itself: the title screen, a wait for a key, the timed cube animations
// paced on the retrace, the result in seconds, and the program's end.
//
// THREADING: run_benchmark runs on the program thread and never returns.
#pragma once

#include <cstdint>

#include "benchmark/run_options.h"
#include "benchmark/run_report.h"
#include "runtime/app/program_services.h"

namespace tq {

inline constexpr const char* HEADLINE = "Tessaloquine    [Windows XP,7]";
inline constexpr const char* CREDIT_LINE = "by Tessaloquine devs";
inline constexpr const char* NOTICE_LINE = "Press any key to begin test.";
// Unattended, how long the title and the result show before the program goes on by itself
// (a key goes on at once). The title's moment also lets the switch to full screen settle
// before the timed run.
inline constexpr int UNATTENDED_TITLE_MS = 2000;
inline constexpr int UNATTENDED_RESULT_MS = 2000;

[[noreturn]] void run_benchmark(const ProgramServices& rt, const RunOptions& options,
                                StandardOutput output);

}  // namespace tq
