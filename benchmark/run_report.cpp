#include "benchmark/run_report.h"

#include <stdio_ext.h>

#include <cerrno>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace tq {

namespace {

// JSON has no infinities or NaNs; none can occur here, but a report must stay readable.
std::string json_number(double value, const char* format) {
    if (!std::isfinite(value)) return "null";
    char text[64];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

}  // namespace

// Printed directly rather than through a JSON library: the object holds only these fixed
// member names and numbers made by printf formats that always give valid JSON numbers, so no
// text from outside ever needs escaping.
std::string format_report(const RunFigures& f, std::string_view result_text, ReportFormat format) {
    char text[512];
    if (format == ReportFormat::json) {
        // %.17g gives back the exact double, as many digits as the screen's or more.
        std::snprintf(text, sizeof text,
                      "{\"result\": %s, \"frames\": %" PRIu64 ", \"retraces\": %" PRIu64
                      ", \"frames_two_intervals\": %" PRIu64
                      ", \"interval_mean_ms\": %s, \"interval_p99_ms\": %s, \"stalls\": %" PRIu64
                      ", \"stalled_s\": %s, \"paused_s\": %s, \"paused_retraces\": %" PRIu64 "}\n",
                      json_number(f.result_s, "%.17g").c_str(), f.frames, f.retraces,
                      f.frames_two_intervals, json_number(f.interval_mean_ms, "%.3f").c_str(),
                      json_number(f.interval_p99_ms, "%.2f").c_str(), f.stalls,
                      json_number(f.stalled_s, "%.3f").c_str(),
                      json_number(f.paused_s, "%.3f").c_str(), f.paused_retraces);
        return text;
    }
    std::snprintf(text, sizeof text,
                  "Tessaloquine result: %.*s s\n"
                  "  animation frames: %" PRIu64
                  "\n"
                  "  retrace raises they consumed: %" PRIu64
                  "\n"
                  "  frames that cost two intervals: %" PRIu64
                  "\n"
                  "  display loop interval: mean %.3f ms, 99th percentile %.2f ms\n"
                  "  display loop stalls of %d ms or more: %" PRIu64
                  ", %.3f s in all\n"
                  "  time held by Pause: %.3f s, with %" PRIu64 " retrace raises\n",
                  static_cast<int>(result_text.size()), result_text.data(), f.frames, f.retraces,
                  f.frames_two_intervals, f.interval_mean_ms, f.interval_p99_ms,
                  static_cast<int>(RaiseIntervals::LONGEST_US / 1000), f.stalls, f.stalled_s,
                  f.paused_s, f.paused_retraces);
    return text;
}

std::string write_report(std::FILE* out, std::string_view report) {
    errno = 0;
    // A full device or a reader that has gone shows only at the flush, the buffer being
    // larger than the report.
    if (std::fwrite(report.data(), 1, report.size(), out) == report.size() &&
        std::fflush(out) == 0) {
        return {};
    }
    const int error = errno != 0 ? errno : EIO;
    __fpurge(out);
    std::clearerr(out);
    return std::strerror(error);
}

RunReport::RunReport(const RaiseIntervals& intervals, const ProgramClock& clock)
    : intervals_(intervals), clock_(clock), span_start_(std::make_unique<RaiseIntervals::Mark>()) {}

void RunReport::begin() {
    intervals_.mark(*span_start_);
    paused_at_start_us_ = clock_.paused_us();
    raises_in_pauses_at_start_ = clock_.raises_in_pauses();
}

RunFigures RunReport::figures(double result_s) const {
    const RaiseIntervals::Summary span = intervals_.since(*span_start_);
    RunFigures f;
    f.result_s = result_s;
    f.frames = frames_;
    f.retraces = retraces_;
    f.frames_two_intervals = frames_two_intervals_;
    f.interval_mean_ms = span.mean_ms;
    f.interval_p99_ms = span.p99_ms;
    f.stalls = span.stalls;
    f.stalled_s = span.stalled_ms / 1000.0;
    f.paused_s = static_cast<double>(clock_.paused_us() - paused_at_start_us_) / 1e6;
    f.paused_retraces = clock_.raises_in_pauses() - raises_in_pauses_at_start_;
    return f;
}

}  // namespace tq
