#include "benchmark/run_plot.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <optional>
#include <utility>
#include <vector>

namespace tq {

namespace {

constexpr int WIDTH = 960;
constexpr int HEIGHT = 780;
// Both panels share these edges, 840 units apart. The space to the left holds the tick labels and
// the rotated axis title.
constexpr double LEFT = 90;
constexpr double RIGHT = 930;

// SVG's y grows downwards, so top is the smaller number and larger values are drawn at smaller y.
struct Panel {
    double top;
    double bottom;
    double height() const { return bottom - top; }
};
// The 100 units between the panels hold the tick labels, the axis title, the legend and the lower
// panel's heading.
constexpr Panel PASS_PANEL{100, 380};
constexpr Panel INTERVAL_PANEL{480, 730};

constexpr const char* STEADY_COLOUR = "#1f5fbf";
constexpr const char* EXTRA_COLOUR = "#e07b00";
constexpr const char* PAUSED_COLOUR = "#8e3fbf";
// The line that joins the passes in their order: neutral, so that it colours no point.
constexpr const char* CURVE_COLOUR = "#b8b8b8";
constexpr const char* TYPICAL_COLOUR = "#777777";
constexpr const char* BAR_COLOUR = "#3a8f3a";
constexpr const char* STALL_COLOUR = "#c0392b";
constexpr const char* AXIS_COLOUR = "#444444";
constexpr const char* GRID_COLOUR = "#e4e4e4";

// Room above and below the passes' spread, as a share of it; the spread is taken as at
// least this share of the shortest time, so that a steady run is not a magnified jitter.
constexpr double PASS_MARGIN = 0.3;
constexpr double LEAST_PASS_SPREAD = 0.01;
// A label over the drawing: a white edge keeps it readable on bars and lines.
constexpr const char* HALO = " stroke=\"white\" stroke-width=\"3\" paint-order=\"stroke\"";
// The log axis starts below one, so that a bucket of one interval still shows.
constexpr double LOG_AXIS_FLOOR = 0.5;
// The bars keep this far from the panel's sides.
constexpr double INTERVAL_ROOM = 12;
// Beside a long tail, the peak (the intervals up to the 99th percentile, or up to this far
// past the median when the 99th percentile lies further) gets this share of the axis.
constexpr double BULK_SHARE = 0.6;
constexpr double PEAK_REACH_MS = 2.0;
// Labelled ticks are this far apart at least.
constexpr double LEAST_TICK_GAP = 40;

// What a pass's point says of it, and the legend's words for that.
struct PassKind {
    const char* name;
    const char* colour;
    const char* words;
};
constexpr PassKind STEADY{"steady", STEADY_COLOUR, "every frame took one interval"};
constexpr PassKind EXTRA{"extra", EXTRA_COLOUR, "some frames took two or more"};
constexpr PassKind PAUSED{"paused", PAUSED_COLOUR, "held by Pause (its time included)"};

// A pause's time is in the pass's, whatever its frames took; else a frame that took two
// raises or more shows as more raises than frames.
const PassKind& kind_of(const PassFigures& pass) {
    if (pass.paused_s > 0.0) return PAUSED;
    return pass.retraces > pass.frames ? EXTRA : STEADY;
}

// The attribute lets the compiler check the arguments against the pattern. The result is cut at
// 511 bytes, so text of unbounded length, such as the curve's points, is joined outside it.
__attribute__((format(printf, 1, 2))) std::string format(const char* pattern, ...) {
    char text[512];
    va_list arguments;
    va_start(arguments, pattern);
    std::vsnprintf(text, sizeof text, pattern, arguments);
    va_end(arguments);
    return text;
}

// A round step (1, 2 or 5 times a power of ten) that cuts `span` into about `count` parts.
double tick_step(double span, int count) {
    // The span must be above zero for the logarithm. A span of 0.37 in 5 parts gives raw 0.074 and
    // power 0.01; 1, 2 and 5 times that are too small, so the step is 0.1.
    const double raw = span / count;
    const double power = std::pow(10.0, std::floor(std::log10(raw)));
    for (const double factor : {1.0, 2.0, 5.0}) {
        if (raw <= factor * power) return factor * power;
    }
    return 10.0 * power;
}

// Enough digits to tell two ticks `step` apart.
std::string tick_text(double value, double step) {
    // A step of 0.05 gives 2 decimals, 0.1 gives 1 and 20 gives 0. The 1e-9 keeps a logarithm that
    // falls a hair below a whole number from adding a decimal.
    const int decimals = std::max(0, static_cast<int>(-std::floor(std::log10(step) + 1e-9)));
    return format("%.*f", decimals, value);
}

// Collects the elements in the order of the calls, which is also the order in which they are
// painted.
class Drawing {
  public:
    void line(double x0, double y0, double x1, double y1, const char* colour, double width,
              const char* extra = "") {
        text_ += format(
            "<line x1=\"%.1f\" y1=\"%.1f\" x2=\"%.1f\" y2=\"%.1f\" stroke=\"%s\" "
            "stroke-width=\"%.1f\"%s/>\n",
            x0, y0, x1, y1, colour, width, extra);
    }
    void label(double x, double y, const std::string& words, const char* anchor = "middle",
               int size = 13, const char* extra = "") {
        text_ += format("<text x=\"%.1f\" y=\"%.1f\" font-size=\"%d\" text-anchor=\"%s\"%s>", x, y,
                        size, anchor, extra);
        // The words are appended outside format(), so its buffer does not limit their length.
        text_ += words + "</text>\n";
    }
    void raw(const std::string& text) { text_ += text; }
    const std::string& text() const { return text_; }

  private:
    std::string text_;
};

void draw_frame(Drawing& d, const Panel& panel) {
    d.raw(
        format("<rect class=\"frame\" x=\"%.1f\" y=\"%.1f\" width=\"%.1f\" height=\"%.1f\" "
               "fill=\"none\" stroke=\"%s\"/>\n",
               LEFT, panel.top, RIGHT - LEFT, panel.height(), AXIS_COLOUR));
}

// A panel's title, and its axes' names.
void draw_titles(Drawing& d, const Panel& panel, const std::string& title,
                 const std::string& x_name, const std::string& y_name) {
    d.label(LEFT, panel.top - 12, title, "start", 15, " font-weight=\"bold\"");
    d.label((LEFT + RIGHT) / 2, panel.bottom + 40, x_name);
    const double middle = (panel.top + panel.bottom) / 2;
    d.label(LEFT - 55, middle, y_name, "middle", 13,
            format(" transform=\"rotate(-90 %.1f %.1f)\"", LEFT - 55, middle).c_str());
}

// A labelled tick: a grid line across the panel at `y`, or a mark below it at `x`.
void y_tick(Drawing& d, double y, const std::string& text) {
    d.raw("<g class=\"y-tick\">");
    d.line(LEFT, y, RIGHT, y, GRID_COLOUR, 1);
    d.label(LEFT - 8, y + 4, text, "end", 12);
    d.raw("</g>\n");
}
void x_tick(Drawing& d, const Panel& panel, double x, const std::string& text) {
    d.raw("<g class=\"x-tick\">");
    d.line(x, panel.bottom, x, panel.bottom + 5, AXIS_COLOUR, 1);
    d.label(x, panel.bottom + 19, text, "middle", 12);
    d.raw("</g>\n");
}

// The interval a steady pass's frames each take: the median of the histogram's, taken as
// spread evenly over its bucket; none without intervals. Not the mean, which a loaded run's
// long tail lifts above what most intervals are.
std::optional<double> median_interval_ms(const IntervalHistogram& h) {
    std::uint64_t total = 0;
    for (const std::uint64_t n : h.counts) total += n;
    const double half = static_cast<double>(total) / 2.0;
    double below = 0.0;
    for (std::size_t i = 0; i < h.counts.size(); ++i) {
        const auto n = static_cast<double>(h.counts[i]);
        if (n > 0.0 && below + n >= half) {
            return h.edges_ms[i] + (half - below) / n * (h.edges_ms[i + 1] - h.edges_ms[i]);
        }
        below += n;
    }
    return std::nullopt;
}

void draw_passes(Drawing& d, const RunFigures& f) {
    const Panel& panel = PASS_PANEL;
    d.raw("<g class=\"passes\">\n");
    draw_titles(d, panel, "Time of each pass", "pass", "seconds");
    const std::size_t count = f.passes.size();
    if (count == 0) {
        draw_frame(d, panel);
        d.label((LEFT + RIGHT) / 2, (panel.top + panel.bottom) / 2, "no pass completed");
        d.raw("</g>\n");
        return;
    }
    std::uint64_t frames = 0;
    for (const PassFigures& pass : f.passes) frames += pass.frames;
    const double frames_per_pass = static_cast<double>(frames) / static_cast<double>(count);
    const std::optional<double> typical_ms = median_interval_ms(f.histogram);
    const double expected_s = frames_per_pass * typical_ms.value_or(0.0) / 1000.0;
    // The axis spans the passes that Pause did not hold, and the expected time; a paused
    // pass above it is drawn at its top, with its time written beside it.
    double lowest = typical_ms ? expected_s : HUGE_VAL;
    double highest = typical_ms ? expected_s : -HUGE_VAL;
    for (const PassFigures& pass : f.passes) {
        if (pass.paused_s > 0.0) continue;
        lowest = std::min(lowest, pass.seconds);
        highest = std::max(highest, pass.seconds);
    }
    // Every pass held by Pause, and no interval to expect a pass's time from.
    if (lowest > highest) lowest = highest = f.passes.front().seconds;
    const double margin =
        std::max({highest - lowest, LEAST_PASS_SPREAD * lowest, 1e-3}) * PASS_MARGIN;
    const double bottom_s = std::max(0.0, lowest - margin);
    const double top_s = highest + margin;
    const auto x_of = [&](std::size_t index) {
        return LEFT +
               (static_cast<double>(index) + 0.5) / static_cast<double>(count) * (RIGHT - LEFT);
    };
    const auto y_of = [&](double seconds) {
        return panel.bottom - (std::clamp(seconds, bottom_s, top_s) - bottom_s) /
                                  (top_s - bottom_s) * panel.height();
    };

    const double y_step = tick_step(top_s - bottom_s, 5);
    for (double v = std::ceil(bottom_s / y_step - 1e-9) * y_step; v <= top_s + 1e-9; v += y_step) {
        y_tick(d, y_of(v), tick_text(v, y_step));
    }
    const auto x_step = static_cast<std::size_t>(std::max(1.0, tick_step(count, 10)));
    if (x_step > 1) x_tick(d, panel, x_of(0), "1");
    for (std::size_t pass = x_step; pass <= count; pass += x_step) {
        x_tick(d, panel, x_of(pass - 1), std::to_string(pass));
    }
    draw_frame(d, panel);

    if (typical_ms) {
        d.line(LEFT, y_of(expected_s), RIGHT, y_of(expected_s), TYPICAL_COLOUR, 1.5,
               " stroke-dasharray=\"6 4\" class=\"expected\"");
        // Its legend, after the panel's title.
        d.line(LEFT + 210, panel.top - 16, LEFT + 240, panel.top - 16, TYPICAL_COLOUR, 1.5,
               " stroke-dasharray=\"6 4\"");
        d.label(LEFT + 248, panel.top - 12,
                format("expected: %.0f frames \xC3\x97 the median interval, %.2f ms, = %.3f s",
                       frames_per_pass, *typical_ms, expected_s),
                "start", 12, " fill=\"#555555\" class=\"expected-label\"");
    }

    std::string points;
    for (std::size_t i = 0; i < count; ++i) {
        points += format("%.1f,%.1f ", x_of(i), y_of(f.passes[i].seconds));
    }
    d.raw(format("<polyline class=\"curve\" fill=\"none\" stroke=\"%s\" stroke-width=\"1\" "
                 "points=\"",
                 CURVE_COLOUR) +
          points + "\"/>\n");
    const double radius = count <= 100 ? 4.0 : 2.5;
    for (std::size_t i = 0; i < count; ++i) {
        const PassFigures& pass = f.passes[i];
        const PassKind& kind = kind_of(pass);
        const std::string seconds =
            figure_text(pass_series("pass_seconds").value, pass, Notation::json);
        d.raw(format(
            "<circle class=\"pass\" data-pass=\"%zu\" data-seconds=\"%s\" "
            "data-kind=\"%s\" cx=\"%.1f\" cy=\"%.1f\" r=\"%.1f\" fill=\"%s\">",
            i + 1, seconds.c_str(), kind.name, x_of(i), y_of(pass.seconds), radius, kind.colour));
        d.raw(format("<title>pass %zu: %s s, %llu raises for %llu frames", i + 1, seconds.c_str(),
                     static_cast<unsigned long long>(pass.retraces),
                     static_cast<unsigned long long>(pass.frames)));
        if (&kind == &PAUSED)
            d.raw(format(
                ", %s s of it held by Pause",
                figure_text(pass_series("pass_paused_s").value, pass, Notation::json).c_str()));
        d.raw("</title></circle>\n");
        if (&kind == &PAUSED) {
            const bool on_the_right = x_of(i) > (LEFT + RIGHT) / 2;
            d.label(x_of(i) + (on_the_right ? -8 : 8), y_of(pass.seconds) + 16,
                    format("pass %zu: %.1f s, of it %.1f s held by Pause", i + 1, pass.seconds,
                           pass.paused_s),
                    on_the_right ? "end" : "start", 12,
                    (format(" fill=\"%s\"", PAUSED_COLOUR) + HALO).c_str());
        }
    }
    // The legend, below the axis.
    const double legend_y = panel.bottom + 58;
    double x = LEFT;
    for (const PassKind* kind : {&STEADY, &EXTRA, &PAUSED}) {
        d.raw(format("<g class=\"legend\" data-kind=\"%s\">", kind->name));
        d.raw(format("<circle cx=\"%.1f\" cy=\"%.1f\" r=\"4\" fill=\"%s\"/>", x + 4, legend_y - 4,
                     kind->colour));
        d.label(x + 14, legend_y, kind->words, "start", 12);
        d.raw("</g>\n");
        x += 270;
    }
    d.raw("</g>\n");
}

// The interval axis. Linear, unless the peak would get less than BULK_SHARE of it beside a
// long tail: the peak then gets that share, linearly, and the tail beyond it is logarithmic,
// so that the peak has room however long the tail, and a loaded run's 99th percentile far out
// does not squeeze it either. The bars keep INTERVAL_ROOM from the panel's sides.
class IntervalAxis {
  public:
    IntervalAxis(double low_ms, double high_ms, double p99_ms, std::optional<double> median_ms)
        : low_(low_ms), high_(high_ms) {
        const double peak_end = median_ms ? std::min(p99_ms, *median_ms + PEAK_REACH_MS) : p99_ms;
        const bool long_tail = peak_end > low_ms && peak_end < high_ms &&
                               (peak_end - low_ms) / (high_ms - low_ms) < BULK_SHARE;
        knee_ = long_tail ? peak_end : high_ms;
        bulk_share_ = long_tail ? BULK_SHARE : 1.0;
    }

    bool logarithmic_tail() const { return knee_ < high_; }
    // Where the logarithmic tail begins.
    double knee_ms() const { return knee_; }

    double x_of(double ms) const {
        const double left = LEFT + INTERVAL_ROOM;
        const double width = RIGHT - LEFT - 2 * INTERVAL_ROOM;
        if (ms <= knee_) return left + (ms - low_) / (knee_ - low_) * bulk_share_ * width;
        return left + (bulk_share_ +
                       std::log(ms / knee_) / std::log(high_ / knee_) * (1.0 - bulk_share_)) *
                          width;
    }

    // Round steps over the bulk; over a logarithmic tail, 1, 2, 3 and 5 of each power of ten;
    // each at least LEAST_TICK_GAP from the one before.
    std::vector<std::pair<double, std::string>> ticks() const {
        std::vector<std::pair<double, std::string>> ticks;
        const auto add = [&](double ms, const std::string& text) {
            if (ticks.empty() || x_of(ms) - x_of(ticks.back().first) >= LEAST_TICK_GAP) {
                ticks.emplace_back(ms, text);
            }
        };
        const double step = tick_step(knee_ - low_, static_cast<int>(10 * bulk_share_ + 0.5));
        for (double ms = std::ceil(low_ / step - 1e-9) * step; ms <= knee_ + 1e-9; ms += step) {
            add(ms, tick_text(ms, step));
        }
        if (!logarithmic_tail()) return ticks;
        for (double power = std::pow(10.0, std::floor(std::log10(knee_))); power <= high_;
             power *= 10.0) {
            for (const double factor : {1.0, 2.0, 3.0, 5.0}) {
                const double ms = factor * power;
                if (ms > knee_ && ms <= high_) add(ms, tick_text(ms, ms));
            }
        }
        return ticks;
    }

  private:
    double low_;
    double high_;
    double knee_;
    double bulk_share_;
};

// A mark across the interval panel at `ms`, with its label a line below the one before.
void draw_mark(Drawing& d, const IntervalAxis& axis, double ms, double label_y,
               const std::string& name, const std::string& colour, bool dashed,
               const std::string& words) {
    const Panel& panel = INTERVAL_PANEL;
    const double x = axis.x_of(ms);
    d.raw("<g class=\"" + name + "\">");
    d.line(x, panel.top, x, panel.bottom, colour.c_str(), 1.5,
           dashed ? " stroke-dasharray=\"5 3\"" : "");
    const bool on_the_right = x > RIGHT - 200;
    d.label(x + (on_the_right ? -5 : 5), label_y, words, on_the_right ? "end" : "start", 12,
            (" fill=\"" + colour + "\"" + HALO).c_str());
    d.raw("</g>\n");
}

void draw_intervals(Drawing& d, const RunFigures& f) {
    const Panel& panel = INTERVAL_PANEL;
    const IntervalHistogram& h = f.histogram;
    d.raw("<g class=\"intervals\">\n");
    if (h.counts.empty()) {
        draw_titles(d, panel, "Display loop: time between retrace raises", "interval (ms)",
                    "intervals (log scale)");
        draw_frame(d, panel);
        d.label((LEFT + RIGHT) / 2, (panel.top + panel.bottom) / 2, "no intervals");
        d.raw("</g>\n");
        return;
    }
    const double low_ms = h.edges_ms.front();
    const double high_ms = h.edges_ms.back();
    const std::optional<double> median_ms = median_interval_ms(h);
    const IntervalAxis axis(low_ms, high_ms, f.interval_p99_ms, median_ms);
    draw_titles(d, panel, "Display loop: time between retrace raises",
                axis.logarithmic_tail()
                    ? format("interval (ms), logarithmic beyond %.1f ms", axis.knee_ms())
                    : std::string("interval (ms)"),
                "intervals (log scale)");
    const std::uint64_t most = *std::max_element(h.counts.begin(), h.counts.end());
    const double top_count = std::pow(10.0, std::max(1.0, std::ceil(std::log10(most))));
    const double log_floor = std::log10(LOG_AXIS_FLOOR);
    const auto y_of = [&](double count) {
        return panel.bottom - (std::log10(count) - log_floor) /
                                  (std::log10(top_count) - log_floor) * panel.height();
    };
    for (double c = 1.0; c <= top_count; c *= 10.0) y_tick(d, y_of(c), format("%.0f", c));
    for (const auto& [ms, text] : axis.ticks()) x_tick(d, panel, axis.x_of(ms), text);
    for (std::size_t i = 0; i < h.counts.size(); ++i) {
        if (h.counts[i] == 0) continue;
        const double x0 = axis.x_of(h.edges_ms[i]);
        const double width = std::max(1.0, axis.x_of(h.edges_ms[i + 1]) - x0 - 1.0);
        const double y = y_of(static_cast<double>(h.counts[i]));
        const std::string from = edge_text(h.edges_ms[i]);
        const std::string to = edge_text(h.edges_ms[i + 1]);
        const auto n = static_cast<unsigned long long>(h.counts[i]);
        d.raw(
            format("<rect class=\"bar\" data-from=\"%s\" data-to=\"%s\" data-count=\"%llu\" "
                   "x=\"%.2f\" y=\"%.1f\" width=\"%.2f\" height=\"%.1f\" fill=\"%s\">"
                   "<title>%s to %s ms: %llu</title></rect>\n",
                   from.c_str(), to.c_str(), n, x0, y, width, panel.bottom - y, BAR_COLOUR,
                   from.c_str(), to.c_str(), n));
    }
    draw_frame(d, panel);
    // The marked figures and the typical interval, each label a line below the one before.
    double label_y = panel.top + 16;
    for (const ReportFigure& figure : REPORT_FIGURES) {
        const IntervalMark& mark = figure.mark;
        if (mark.name.empty()) continue;
        const double ms = figure_value(figure.value, f);
        if (ms >= low_ms && ms <= high_ms) {
            draw_mark(d, axis, ms, label_y, std::string(mark.name), std::string(mark.colour),
                      mark.dashed,
                      std::string(figure.before) + figure_text(figure.value, f) +
                          std::string(figure.after));
        }
        label_y += 16;
    }
    if (median_ms) {
        draw_mark(d, axis, *median_ms, label_y, "median", TYPICAL_COLOUR, true,
                  format("median %.2f ms", *median_ms));
    }
    if (f.stalls > 0) {
        d.label(RIGHT, panel.top - 12,
                "not shown: " + figure_text(report_figure("stalls").value, f) + " stall(s) of " +
                    std::to_string(RaiseIntervals::LONGEST_US / 1000) + " ms or more, " +
                    figure_text(report_figure("stalled_s").value, f) + " s in all",
                "end", 12, format(" fill=\"%s\"", STALL_COLOUR).c_str());
    }
    d.raw("</g>\n");
}

}  // namespace

std::string plot_svg(const RunFigures& f, const PlotHeading& heading) {
    Drawing d;
    d.raw(
        format("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
               "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"%d\" height=\"%d\" "
               "viewBox=\"0 0 %d %d\" font-family=\"sans-serif\">\n"
               "<rect width=\"100%%\" height=\"100%%\" fill=\"white\"/>\n",
               WIDTH, HEIGHT, WIDTH, HEIGHT));
    // The result as the report's first line gives it.
    const ReportFigure& result = REPORT_FIGURES[0];
    const std::string title = std::string(result.line) + ": " + std::string(heading.result_text) +
                              std::string(result.after);
    d.raw("<title>" + title + "</title>\n");
    d.label(LEFT, 34, title, "start", 20, " font-weight=\"bold\"");
    d.label(
        LEFT, 58,
        std::string(heading.date) +
            format(" \xC2\xB7 screen %d\xC3\x97%d \xC2\xB7 ", heading.screen_width,
                   heading.screen_height) +
            figure_text(report_figure("frames").value, f) + " frames in " +
            std::to_string(f.passes.size()) + " passes \xC2\xB7 " +
            figure_text(report_figure("pictures_shown").value, f) + " pictures shown, at most " +
            figure_text(report_figure("longest_picture_gap_ms").value, f) + " ms without a new one",
        "start", 13, " fill=\"#555555\"");
    draw_passes(d, f);
    draw_intervals(d, f);
    d.raw("</svg>\n");
    return d.text();
}

}  // namespace tq
