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

// A pass's seconds and a histogram edge's milliseconds as the report and the plot write
// them, so that the two give the same numbers.
std::string seconds_text(double seconds);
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
