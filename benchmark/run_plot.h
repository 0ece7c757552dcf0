// The picture of a completed run: one self-contained SVG (no scripts, fonts or files from
// outside) with two panels, each pass's time against its number beside the time expected of
// it, and the display loop's intervals as a histogram on a log count axis. Its numbers are
// written as the JSON report writes them.
//
// THREADING: program thread, once at the run's end. Pure.
#pragma once

#include <string>
#include <string_view>

#include "benchmark/run_report.h"

namespace tq {

struct PlotHeading {
    std::string_view result_text;  // as the screen shows it
    std::string_view date;
    int screen_width = 0;
    int screen_height = 0;
};

std::string plot_svg(const RunFigures& figures, const PlotHeading& heading);

}  // namespace tq
