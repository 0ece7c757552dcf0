/*
 * Gathers the figures of a timed span and turns them into text. begin() records where the interval
 * counts, the pause clock and the raises in pauses stand, and figures() later takes the
 * differences from those baselines. In between, pass_ended() cuts the span into adjoining passes.
 * The resulting RunFigures go through format_report(), as lines or as JSON, both driven by the
 * same table of figures, and the finished text goes to write_report(), which reports failure as a
 * string.
 */
#include "benchmark/run_report.h"

#include <stdio_ext.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace tq {

namespace {

// The length test places the commas: past the opening bracket something has been written, so
// text_of must not return an empty string. No items give "[]".
template <typename Item, typename Text>
std::string json_array(const std::vector<Item>& items, Text text_of) {
    std::string text = "[";
    for (const Item& item : items) {
        if (text.size() > 1) text += ", ";
        text += text_of(item);
    }
    return text + "]";
}

// A row with a label opens a line and one without continues it, so table order shapes the text: a
// mean of 14.286 and a 99th percentile of 16.7 give "display loop interval: mean 14.286 ms, 99th
// percentile 16.70 ms".
std::string report_lines(const RunFigures& f, std::string_view result_text) {
    std::string text;
    for (const ReportFigure& figure : REPORT_FIGURES) {
        // Told by its place in the table, not by its key. The first row takes the caller's
        // wording, while the JSON prints the full-precision number.
        const bool result = &figure == &REPORT_FIGURES[0];
        if (result) {
            text.append(figure.line).append(": ");
        } else if (!figure.line.empty()) {
            text.append("\n  ").append(figure.line).append(": ");
        } else {
            text += ", ";
        }
        text.append(figure.before);
        text += result ? std::string(result_text) : figure_text(figure.value, f);
        text.append(figure.after);
    }
    return text + "\n";
}

// Printed directly rather than through a JSON library: the object holds only these fixed
// member names and numbers made by printf formats that always give valid JSON numbers, so no
// text from outside ever needs escaping.
std::string report_json(const RunFigures& f) {
    std::string json = "{";
    for (const ReportFigure& figure : REPORT_FIGURES) {
        if (json.size() > 1) json += ", ";
        json.append("\"").append(figure.key).append("\": ");
        json += figure_text(figure.value, f, Notation::json);
    }
    for (const PassSeries& series : PASS_SERIES) {
        json.append(", \"").append(series.key).append("\": ");
        json += json_array(f.passes, [&series](const PassFigures& pass) {
            return figure_text(series.value, pass, Notation::json);
        });
    }
    json += ", \"interval_histogram\": {\"edges_ms\": ";
    json += json_array(f.histogram.edges_ms, [](double edge) { return edge_text(edge); });
    json += ", \"counts\": ";
    json += json_array(f.histogram.counts, [](std::uint64_t n) { return number_text(n); });
    return json + "}}\n";
}

}  // namespace

std::string number_text(std::uint64_t count) { return std::to_string(count); }

std::string number_text(double value, const char* format, Notation notation) {
    if (notation == Notation::json && !std::isfinite(value)) return "null";
    // Holds 63 characters and the terminator; snprintf cuts anything longer.
    char text[64];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

std::string edge_text(double edge_ms) { return number_text(edge_ms, "%.1f", Notation::json); }

std::string format_report(const RunFigures& f, std::string_view result_text, ReportFormat format) {
    return format == ReportFormat::json ? report_json(f) : report_lines(f, result_text);
}

std::string write_report(std::FILE* out, std::string_view report) {
    // Cleared so that an error left by an earlier call is not reported as this one's; if the
    // failure sets none, EIO stands in.
    errno = 0;
    // A full device or a reader that has gone shows only at the flush, the buffer being
    // larger than the report.
    if (std::fwrite(report.data(), 1, report.size(), out) == report.size() &&
        std::fflush(out) == 0) {
        return {};
    }
    // Saved before the clean-up calls, which could change errno.
    const int error = errno != 0 ? errno : EIO;
    __fpurge(out);
    std::clearerr(out);
    return std::strerror(error);
}

std::string write_to_standard_output(StandardOutput output, std::string_view text) {
    if (output == StandardOutput::closed_at_start) return "standard output is closed";
    return write_report(stdout, text);
}

RunReport::RunReport(const RaiseIntervals& intervals, const ProgramClock& clock,
                     ShownPictures& shown, std::size_t passes)
    : intervals_(intervals),
      clock_(clock),
      shown_(shown),
      span_start_(std::make_unique<RaiseIntervals::Mark>()) {
    passes_.reserve(passes);
}

// Wall time is running plus paused time, so a pass's seconds include its pauses.
RunReport::PassStart RunReport::now() const {
    return {clock_.running_us() + clock_.paused_us(), clock_.paused_us(), frames_, retraces_};
}

// Sets baselines but does not zero the frame counters, so frames must be counted only after this
// call.
void RunReport::begin() {
    intervals_.mark(*span_start_);
    paused_at_start_us_ = clock_.paused_us();
    raises_in_pauses_at_start_ = clock_.raises_in_pauses();
    pass_start_ = now();
    // On the clock the window stamps its pictures with: the time since the process started.
    shown_.begin_span(pass_start_.wall_us);
}

void RunReport::pass_ended() {
    const PassStart end = now();
    if (passes_.size() < passes_.capacity()) {
        passes_.push_back({static_cast<double>(end.wall_us - pass_start_.wall_us) / 1e6,
                           static_cast<double>(end.paused_us - pass_start_.paused_us) / 1e6,
                           end.frames - pass_start_.frames, end.retraces - pass_start_.retraces});
    }
    // Moves on even when the pass was not kept, so the next one starts exactly where this ended.
    pass_start_ = end;
}

namespace {

IntervalHistogram histogram_of(const RaiseIntervals::Mark& counts) {
    // The added 0.5 rounds, so an inexact quotient is not truncated to one less. The bin width
    // must divide the bucket evenly, or edges and counts drift apart.
    constexpr auto BINS_PER_BUCKET =
        static_cast<std::size_t>(INTERVAL_BUCKET_MS * 1000 / RaiseIntervals::BIN_US + 0.5);
    // The last bin holds the stalls, which the report gives apart.
    constexpr std::size_t BELOW_STALLS = RaiseIntervals::BINS - 1;
    IntervalHistogram histogram;
    std::size_t first = BELOW_STALLS, last = 0;
    for (std::size_t i = 0; i < BELOW_STALLS; ++i) {
        if (counts.bins[i] == 0) continue;
        first = std::min(first, i);
        last = i;
    }
    // With nothing below the stalls, both vectors stay empty, edges included.
    if (first == BELOW_STALLS) return histogram;
    const std::size_t first_bucket = first / BINS_PER_BUCKET;
    // One past the last used bucket. If a bucket held 5 bins, bins 83 to 91 would give buckets 16
    // to 18, edges 1.6 to 1.9 and three counts.
    const std::size_t end_bucket = last / BINS_PER_BUCKET + 1;
    for (std::size_t bucket = first_bucket; bucket <= end_bucket; ++bucket) {
        histogram.edges_ms.push_back(static_cast<double>(bucket) * INTERVAL_BUCKET_MS);
    }
    histogram.counts.assign(end_bucket - first_bucket, 0);
    for (std::size_t i = first; i <= last; ++i) {
        histogram.counts[i / BINS_PER_BUCKET - first_bucket] += counts.bins[i];
    }
    return histogram;
}

}  // namespace

// Needs begin() first, and reads the clocks at the moment of the call, so it belongs right at the
// span's end.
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
    const ShownSpan shown = shown_.span(now().wall_us);
    f.pictures_shown = shown.pictures;
    f.longest_picture_gap_ms = static_cast<double>(shown.longest_gap_us) / 1000.0;
    f.passes = passes_;
    const auto counts = std::make_unique<RaiseIntervals::Mark>();
    intervals_.counts_since(*span_start_, *counts);
    f.histogram = histogram_of(*counts);
    return f;
}

}  // namespace tq
