#include "benchmark/run_plot.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>

namespace tq {

namespace {

constexpr int WIDTH = 960;
constexpr int HEIGHT = 780;
constexpr double LEFT = 90;
constexpr double RIGHT = 930;

struct Panel {
    double top;
    double bottom;
    double height() const { return bottom - top; }
};
constexpr Panel PASS_PANEL{100, 380};
constexpr Panel INTERVAL_PANEL{480, 730};

constexpr const char* CURVE_COLOUR = "#1f5fbf";
constexpr const char* EXTRA_COLOUR = "#e07b00";
constexpr const char* PAUSED_COLOUR = "#8e3fbf";
constexpr const char* BAR_COLOUR = "#3a8f3a";
constexpr const char* STALL_COLOUR = "#c0392b";
constexpr const char* AXIS_COLOUR = "#444444";
constexpr const char* GRID_COLOUR = "#e4e4e4";

// Room above and below the passes' spread, as a share of it; the spread is taken as at
// least this share of the expected time, so that a steady run is not a magnified jitter.
constexpr double PASS_MARGIN = 0.3;
constexpr double LEAST_PASS_SPREAD = 0.01;
// A label over the drawing: a white edge keeps it readable on bars and lines.
constexpr const char* HALO = " stroke=\"white\" stroke-width=\"3\" paint-order=\"stroke\"";
// The log axis starts below one, so that a bucket of one interval still shows.
constexpr double LOG_AXIS_FLOOR = 0.5;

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
    const double raw = span / count;
    const double power = std::pow(10.0, std::floor(std::log10(raw)));
    for (const double factor : {1.0, 2.0, 5.0}) {
        if (raw <= factor * power) return factor * power;
    }
    return 10.0 * power;
}

// Enough digits to tell two ticks `step` apart.
std::string tick_text(double value, double step) {
    const int decimals = std::max(0, static_cast<int>(-std::floor(std::log10(step) + 1e-9)));
    return format("%.*f", decimals, value);
}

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
        text_ += words + "</text>\n";
    }
    void raw(const std::string& text) { text_ += text; }
    const std::string& text() const { return text_; }

  private:
    std::string text_;
};

void draw_frame(Drawing& d, const Panel& panel) {
    d.raw(
        format("<rect x=\"%.1f\" y=\"%.1f\" width=\"%.1f\" height=\"%.1f\" fill=\"none\" "
               "stroke=\"%s\"/>\n",
               LEFT, panel.top, RIGHT - LEFT, panel.height(), AXIS_COLOUR));
}

void draw_passes(Drawing& d, const RunFigures& f) {
    const Panel& panel = PASS_PANEL;
    d.label(LEFT, panel.top - 12, "Time of each pass", "start", 15, " font-weight=\"bold\"");
    d.label((LEFT + RIGHT) / 2, panel.bottom + 40, "pass");
    d.label(
        LEFT - 55, (panel.top + panel.bottom) / 2, "seconds", "middle", 13,
        format(" transform=\"rotate(-90 %.1f %.1f)\"", LEFT - 55, (panel.top + panel.bottom) / 2)
            .c_str());
    const std::size_t count = f.passes.size();
    if (count == 0) {
        draw_frame(d, panel);
        d.label((LEFT + RIGHT) / 2, (panel.top + panel.bottom) / 2, "no pass completed");
        return;
    }
    std::uint64_t frames = 0;
    for (const PassFigures& pass : f.passes) frames += pass.frames;
    const double frames_per_pass = static_cast<double>(frames) / static_cast<double>(count);
    const double expected_s = frames_per_pass * f.interval_mean_ms / 1000.0;
    // The axis spans the passes that Pause did not hold, and the expected time; a paused
    // pass above it is drawn at its top, with its time written beside it.
    double lowest = expected_s, highest = expected_s;
    for (const PassFigures& pass : f.passes) {
        if (pass.paused_s > 0.0) continue;
        lowest = std::min(lowest, pass.seconds);
        highest = std::max(highest, pass.seconds);
    }
    const double margin =
        std::max({highest - lowest, LEAST_PASS_SPREAD * expected_s, 1e-3}) * PASS_MARGIN;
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
        d.line(LEFT, y_of(v), RIGHT, y_of(v), GRID_COLOUR, 1);
        d.label(LEFT - 8, y_of(v) + 4, tick_text(v, y_step), "end", 12);
    }
    const auto x_step = static_cast<std::size_t>(std::max(1.0, tick_step(count, 10)));
    for (std::size_t pass = x_step; pass <= count; pass += x_step) {
        d.line(x_of(pass - 1), panel.bottom, x_of(pass - 1), panel.bottom + 5, AXIS_COLOUR, 1);
        d.label(x_of(pass - 1), panel.bottom + 19, std::to_string(pass), "middle", 12);
    }
    if (x_step > 1) d.label(x_of(0), panel.bottom + 19, "1", "middle", 12);
    draw_frame(d, panel);

    d.line(LEFT, y_of(expected_s), RIGHT, y_of(expected_s), "#777777", 1.5,
           " stroke-dasharray=\"6 4\" class=\"expected\"");
    d.line(RIGHT - 330, panel.top - 16, RIGHT - 300, panel.top - 16, "#777777", 1.5,
           " stroke-dasharray=\"6 4\"");
    d.label(RIGHT, panel.top - 12,
            format("expected: %.0f frames \xC3\x97 %.3f ms = %.3f s", frames_per_pass,
                   f.interval_mean_ms, expected_s),
            "end", 12, " fill=\"#555555\"");

    std::string points;
    for (std::size_t i = 0; i < count; ++i) {
        points += format("%.1f,%.1f ", x_of(i), y_of(f.passes[i].seconds));
    }
    d.raw(format("<polyline class=\"curve\" fill=\"none\" stroke=\"%s\" stroke-width=\"1.5\" "
                 "points=\"",
                 CURVE_COLOUR) +
          points + "\"/>\n");
    const double radius = count <= 100 ? 4.0 : 2.5;
    for (std::size_t i = 0; i < count; ++i) {
        const PassFigures& pass = f.passes[i];
        const bool paused = pass.paused_s > 0.0;
        const bool extra = pass.retraces > pass.frames;
        const char* kind = paused ? "paused" : extra ? "extra" : "steady";
        const char* colour = paused ? PAUSED_COLOUR : extra ? EXTRA_COLOUR : CURVE_COLOUR;
        const std::string seconds =
            figure_text(pass_series("pass_seconds").value, pass, Notation::json);
        d.raw(
            format("<circle class=\"pass\" data-pass=\"%zu\" data-seconds=\"%s\" "
                   "data-kind=\"%s\" cx=\"%.1f\" cy=\"%.1f\" r=\"%.1f\" fill=\"%s\">",
                   i + 1, seconds.c_str(), kind, x_of(i), y_of(pass.seconds), radius, colour));
        d.raw(format("<title>pass %zu: %s s, %llu raises for %llu frames", i + 1, seconds.c_str(),
                     static_cast<unsigned long long>(pass.retraces),
                     static_cast<unsigned long long>(pass.frames)));
        if (paused)
            d.raw(format(
                ", %s s of it held by Pause",
                figure_text(pass_series("pass_paused_s").value, pass, Notation::json).c_str()));
        d.raw("</title></circle>\n");
        if (paused) {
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
    const std::pair<const char*, const char*> legend[] = {
        {CURVE_COLOUR, "every frame took one interval"},
        {EXTRA_COLOUR, "some frames took two or more"},
        {PAUSED_COLOUR, "held by Pause (its time included)"},
    };
    double x = LEFT;
    for (const auto& [colour, words] : legend) {
        d.raw(format("<circle cx=\"%.1f\" cy=\"%.1f\" r=\"4\" fill=\"%s\"/>\n", x + 4, legend_y - 4,
                     colour));
        d.label(x + 14, legend_y, words, "start", 12);
        x += 270;
    }
}

void draw_intervals(Drawing& d, const RunFigures& f) {
    const Panel& panel = INTERVAL_PANEL;
    const IntervalHistogram& h = f.histogram;
    d.label(LEFT, panel.top - 12, "Display loop: time between retrace raises", "start", 15,
            " font-weight=\"bold\"");
    d.label((LEFT + RIGHT) / 2, panel.bottom + 40, "interval (ms)");
    d.label(
        LEFT - 55, (panel.top + panel.bottom) / 2, "intervals (log scale)", "middle", 13,
        format(" transform=\"rotate(-90 %.1f %.1f)\"", LEFT - 55, (panel.top + panel.bottom) / 2)
            .c_str());
    if (h.counts.empty()) {
        draw_frame(d, panel);
        d.label((LEFT + RIGHT) / 2, (panel.top + panel.bottom) / 2, "no intervals");
        return;
    }
    const double low_ms = h.edges_ms.front();
    const double high_ms = h.edges_ms.back();
    const std::uint64_t most = *std::max_element(h.counts.begin(), h.counts.end());
    const double top_count = std::pow(10.0, std::max(1.0, std::ceil(std::log10(most))));
    const double log_floor = std::log10(LOG_AXIS_FLOOR);
    const auto x_of = [&](double ms) {
        return LEFT + (ms - low_ms) / (high_ms - low_ms) * (RIGHT - LEFT);
    };
    const auto y_of = [&](double count) {
        return panel.bottom - (std::log10(count) - log_floor) /
                                  (std::log10(top_count) - log_floor) * panel.height();
    };
    for (double c = 1.0; c <= top_count; c *= 10.0) {
        d.line(LEFT, y_of(c), RIGHT, y_of(c), GRID_COLOUR, 1);
        d.label(LEFT - 8, y_of(c) + 4, format("%.0f", c), "end", 12);
    }
    const double x_step = tick_step(high_ms - low_ms, 8);
    for (double ms = std::ceil(low_ms / x_step - 1e-9) * x_step; ms <= high_ms + 1e-9;
         ms += x_step) {
        d.line(x_of(ms), panel.bottom, x_of(ms), panel.bottom + 5, AXIS_COLOUR, 1);
        d.label(x_of(ms), panel.bottom + 19, tick_text(ms, x_step), "middle", 12);
    }
    for (std::size_t i = 0; i < h.counts.size(); ++i) {
        if (h.counts[i] == 0) continue;
        const double x0 = x_of(h.edges_ms[i]);
        const double width = std::max(1.0, x_of(h.edges_ms[i + 1]) - x0 - 1.0);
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
    // The marked figures, each label a line below the one before.
    double label_y = panel.top + 16;
    for (const ReportFigure& figure : REPORT_FIGURES) {
        const IntervalMark& mark = figure.mark;
        if (mark.name.empty()) continue;
        const double ms = figure_value(figure.value, f);
        const double y = label_y;
        label_y += 16;
        if (!(ms >= low_ms && ms <= high_ms)) continue;
        const std::string colour(mark.colour);
        d.line(x_of(ms), panel.top, x_of(ms), panel.bottom, colour.c_str(), 1.5,
               (std::string(mark.dashed ? " stroke-dasharray=\"5 3\"" : "") + " class=\"" +
                std::string(mark.name) + "\"")
                   .c_str());
        const bool on_the_right = x_of(ms) > RIGHT - 200;
        d.label(
            x_of(ms) + (on_the_right ? -5 : 5), y,
            std::string(figure.before) + figure_text(figure.value, f) + std::string(figure.after),
            on_the_right ? "end" : "start", 12, (" fill=\"" + colour + "\"" + HALO).c_str());
    }
    if (f.stalls > 0) {
        d.label(RIGHT, panel.top - 12,
                "not shown: " + figure_text(report_figure("stalls").value, f) + " stall(s) of " +
                    std::to_string(RaiseIntervals::LONGEST_US / 1000) + " ms or more, " +
                    figure_text(report_figure("stalled_s").value, f) + " s in all",
                "end", 12, format(" fill=\"%s\"", STALL_COLOUR).c_str());
    }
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
