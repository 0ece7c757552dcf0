// The report of a completed run on standard output: the result as a script can take it, and
// the figures that explain it, each of one thing: the frames, the retrace raises they
// consumed (not those of a pause), the frames that cost two intervals, the display loop's
// interval and its stalls (where a stopped process's time goes), and what Pause held.
//
// THREADING: program thread only. Counting a frame is a read of the port's count and a few
// integer additions: no allocation and no lock on the animation's path.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

#include "benchmark/run_options.h"
#include "runtime/core/program_clock.h"
#include "runtime/core/shown_pictures.h"
#include "runtime/devices/raise_intervals.h"
#include "runtime/devices/status_port.h"

namespace tq {

// The exit status of a run that completed but whose report could not be written, and of
// --help and --version whose text could not be.
inline constexpr int EXIT_REPORT_NOT_WRITTEN = 3;

// Whether standard output was there when the program started. Closed, it holds /dev/null,
// where the report would vanish without a failure to see.
enum class StandardOutput { open, closed_at_start };

// One colour pass of the timed span.
struct PassFigures {
    double seconds = 0.0;   // from its start to its end, pauses included
    double paused_s = 0.0;  // of which Pause held the program
    std::uint64_t frames = 0;
    std::uint64_t retraces = 0;  // the raises its frames consumed
};

// The display loop's intervals below the stalls, in buckets of INTERVAL_BUCKET_MS from the
// shortest one's to the longest one's.
struct IntervalHistogram {
    std::vector<double> edges_ms;  // one more than counts
    std::vector<std::uint64_t> counts;
};

inline constexpr double INTERVAL_BUCKET_MS = 0.1;

struct RunFigures {
    double result_s = 0.0;  // the number shown
    std::uint64_t frames = 0;
    std::uint64_t retraces = 0;
    std::uint64_t frames_two_intervals = 0;
    double interval_mean_ms = 0.0;
    double interval_p99_ms = 0.0;
    std::uint64_t stalls = 0;  // display loop intervals of RaiseIntervals::LONGEST_US or more
    double stalled_s = 0.0;
    double paused_s = 0.0;
    std::uint64_t paused_retraces = 0;  // raises while Pause held the program
    // How well the window kept up: new pictures it showed, and the longest time without one
    // (Pause's time left out).
    std::uint64_t pictures_shown = 0;
    double longest_picture_gap_ms = 0.0;
    std::vector<PassFigures> passes;
    IntervalHistogram histogram;
};

// A figure's number, read from a member of `Of`: a count is written as a whole number, any
// other number with printf's `format`.
template <typename Of>
struct FigureMember {
    std::variant<std::uint64_t Of::*, double Of::*> member;
    const char* format = nullptr;
};

// How the picture marks a figure on its interval axis: a line of `colour` across the panel,
// with the figure's words and number beside it. A figure without a name is not marked.
struct IntervalMark {
    std::string_view name = {};  // the line's class
    std::string_view colour = {};
    bool dashed = false;
};

// One figure of the report, from which its lines, its JSON and the picture's marks are
// written. In the lines, a figure with a `line` label starts a line of its own ("  label: "),
// and one without goes on the line before after ", "; its number stands between `before` and
// `after`.
struct ReportFigure {
    std::string_view key;  // its member in the JSON; the picture finds the row by it
    std::string_view line = {};
    std::string_view before = {};
    std::string_view after = {};
    FigureMember<RunFigures> value;
    IntervalMark mark = {};
};

static_assert(RaiseIntervals::LONGEST_US == 200000, "the stalls' label gives their length");

// The report's figures in their order. The first, the result, heads the lines without an
// indent, as the screen shows it.
inline constexpr ReportFigure REPORT_FIGURES[] = {
    {.key = "result",
     .line = "Tessaloquine result",
     .after = " s",
     .value = {&RunFigures::result_s, "%.17g"}},
    {.key = "frames", .line = "animation frames", .value = {&RunFigures::frames}},
    {.key = "retraces", .line = "retrace raises they consumed", .value = {&RunFigures::retraces}},
    {.key = "frames_two_intervals",
     .line = "frames that cost two intervals",
     .value = {&RunFigures::frames_two_intervals}},
    {.key = "interval_mean_ms",
     .line = "display loop interval",
     .before = "mean ",
     .after = " ms",
     .value = {&RunFigures::interval_mean_ms, "%.3f"},
     .mark = {.name = "mean", .colour = "#c0392b"}},
    {.key = "interval_p99_ms",
     .before = "99th percentile ",
     .after = " ms",
     .value = {&RunFigures::interval_p99_ms, "%.2f"},
     .mark = {.name = "p99", .colour = "#8e3fbf", .dashed = true}},
    {.key = "stalls",
     .line = "display loop stalls of 200 ms or more",
     .value = {&RunFigures::stalls}},
    {.key = "stalled_s", .after = " s in all", .value = {&RunFigures::stalled_s, "%.3f"}},
    {.key = "paused_s",
     .line = "time held by Pause",
     .after = " s",
     .value = {&RunFigures::paused_s, "%.3f"}},
    {.key = "paused_retraces",
     .before = "with ",
     .after = " retrace raises",
     .value = {&RunFigures::paused_retraces}},
    {.key = "pictures_shown", .line = "pictures shown", .value = {&RunFigures::pictures_shown}},
    {.key = "longest_picture_gap_ms",
     .before = "longest time without a new one: ",
     .after = " ms",
     .value = {&RunFigures::longest_picture_gap_ms, "%.1f"}},
};

// The report's figures of each pass, one JSON array each, after the run's figures.
struct PassSeries {
    std::string_view key;
    FigureMember<PassFigures> value;
};

inline constexpr PassSeries PASS_SERIES[] = {
    {.key = "pass_seconds", .value = {&PassFigures::seconds, "%.3f"}},
    {.key = "pass_paused_s", .value = {&PassFigures::paused_s, "%.3f"}},
    {.key = "pass_retraces", .value = {&PassFigures::retraces}},
};

// The row with `key`; a key that no row has does not build.
consteval const ReportFigure& report_figure(std::string_view key) {
    for (const ReportFigure& figure : REPORT_FIGURES) {
        if (figure.key == key) return figure;
    }
    throw "no report figure has this key";
}
consteval const PassSeries& pass_series(std::string_view key) {
    for (const PassSeries& series : PASS_SERIES) {
        if (series.key == key) return series;
    }
    throw "no pass series has this key";
}

// Where a number is written: the lines and the picture print it as printf does; JSON, which
// has no infinities or NaNs, gets null for them.
enum class Notation { text, json };

std::string number_text(std::uint64_t count);
std::string number_text(double value, const char* format, Notation notation);

template <typename Of>
std::string figure_text(const FigureMember<Of>& figure, const Of& of,
                        Notation notation = Notation::text) {
    return std::visit(
        [&](auto member) {
            if constexpr (std::is_same_v<decltype(member), std::uint64_t Of::*>) {
                return number_text(of.*member);
            } else {
                return number_text(of.*member, figure.format, notation);
            }
        },
        figure.member);
}

template <typename Of>
double figure_value(const FigureMember<Of>& figure, const Of& of) {
    return std::visit([&](auto member) { return static_cast<double>(of.*member); }, figure.member);
}

// A histogram edge's milliseconds as the report and the plot write them.
std::string edge_text(double edge_ms);

// The report as printed. `result_text` is the result as the screen shows it, without its
// leading blank. Pure.
std::string format_report(const RunFigures& figures, std::string_view result_text,
                          ReportFormat format);

// Writes the report to `out` and flushes it. Empty when all of it got there, else why not
// (strerror's text); what was not written is then dropped, so that no later flush sends a
// part of it.
std::string write_report(std::FILE* out, std::string_view report);
// The same on standard output, which says it is closed when it was at start.
std::string write_to_standard_output(StandardOutput output, std::string_view text);

// Follows the timed span: begin() at its start, frame_started() and frame_ended() around
// each animation frame (or count_frame() with the raises its waits were reported),
// pass_ended() after each colour pass, figures() at its end. Room for `passes` passes is made at
// construction, so that the span allocates nothing; passes beyond them are not kept.
class RunReport {
  public:
    RunReport(const RaiseIntervals& intervals, const ProgramClock& clock, ShownPictures& shown,
              std::size_t passes);

    void begin();
    void count_frame(std::uint32_t raises) {
        ++frames_;
        retraces_ += raises;
        frames_two_intervals_ += raises >= 2 ? 1 : 0;
    }
    void pass_ended();
    RunFigures figures(double result_s) const;

    // Around one animation frame of the timed span, which is counted by the raises the
    // port reported to its waits in between.
    void frame_started(const StatusPort& port) { raises_at_frame_start_ = port.raises_reported(); }
    void frame_ended(const StatusPort& port) {
        count_frame(port.raises_reported() - raises_at_frame_start_);
    }

  private:
    const RaiseIntervals& intervals_;
    const ProgramClock& clock_;
    ShownPictures& shown_;
    // Made before the run, so that the span's start allocates nothing.
    std::unique_ptr<RaiseIntervals::Mark> span_start_;
    std::int64_t paused_at_start_us_ = 0;
    std::uint64_t raises_in_pauses_at_start_ = 0;
    std::vector<PassFigures> passes_;
    // Where the pass under way began.
    struct PassStart {
        std::int64_t wall_us = 0;
        std::int64_t paused_us = 0;
        std::uint64_t frames = 0;
        std::uint64_t retraces = 0;
    } pass_start_;
    PassStart now() const;
    std::uint64_t frames_ = 0;
    std::uint64_t retraces_ = 0;
    std::uint64_t frames_two_intervals_ = 0;
    std::uint32_t raises_at_frame_start_ = 0;
};

}  // namespace tq
