// The picture of a completed run: one self-contained SVG (no scripts, fonts or files from
// outside) with two panels, each pass's time against its number beside the time expected of
// it (its frames at the median interval), and the display loop's intervals as a histogram on
// a log count axis, with the figures the report's table marks. Its numbers are written as the
// report writes them. Its parts carry classes (passes, intervals, x-tick, legend, ...) by
// which scripts and tests find them.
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
