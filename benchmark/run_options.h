// What a run of the benchmark is asked for: its workload, whether it stays in the window,
// and the form of its report.
#pragma once

#include <cstdint>
#include <string>

namespace tq {

// How many cycles of colour passes the timed span runs; each pass animates the cube from
// its far end to its near one (cube_flight.h).
struct Workload {
    std::int16_t cycles;
    std::int16_t colours;
};

inline constexpr Workload FULL_WORKLOAD{50, 15};
// The same program with a workload of a few seconds: one cycle of two passes.
inline constexpr Workload SHORT_WORKLOAD{1, 2};

enum class ReportFormat { lines, json };

struct RunOptions {
    Workload workload = FULL_WORKLOAD;
    // Stay in the 640x350 window instead of switching to full screen at start.
    bool windowed = false;
    ReportFormat report = ReportFormat::lines;
    // Where a completed run's picture goes; empty for none.
    std::string plot_path;
    // For scripts: the title and the result each show for a moment instead of waiting for a
    // key, and the program ends after the result without the end prompt.
    bool unattended = false;
};

}  // namespace tq
