// The run's picture read as its reader reads it, from its SVG elements: each pass's point
// and what it says of the pass, the expected line, the histogram's bars against the axes'
// labelled ticks, the marked figures, and the legend.
#include "benchmark/run_plot.h"

#include <gtest/gtest.h>
#include <libxml/parser.h>
#include <libxml/xpath.h>
#include <libxml/xpathInternals.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace tq {
namespace {

// An element of the picture: its attributes, its text and its child elements.
struct Element {
    std::string name;
    std::map<std::string, std::string> attributes;
    std::string text;
    std::vector<Element> children;

    std::string operator[](const std::string& name) const {
        const auto found = attributes.find(name);
        return found == attributes.end() ? std::string() : found->second;
    }
    double number(const std::string& name) const { return std::stod((*this)[name]); }
    const Element& child(const std::string& name) const {
        for (const Element& c : children) {
            if (c.name == name) return c;
        }
        static const Element none;
        return none;
    }
};

Element element_of(xmlNode* node) {
    Element element;
    element.name = reinterpret_cast<const char*>(node->name);
    for (xmlAttr* a = node->properties; a != nullptr; a = a->next) {
        xmlChar* value = xmlNodeListGetString(node->doc, a->children, 1);
        element.attributes[reinterpret_cast<const char*>(a->name)] =
            value != nullptr ? reinterpret_cast<const char*>(value) : "";
        xmlFree(value);
    }
    // Without the line ends between elements, which show nothing.
    xmlChar* text = xmlNodeGetContent(node);
    element.text = text != nullptr ? reinterpret_cast<const char*>(text) : "";
    xmlFree(text);
    std::erase(element.text, '\n');
    for (xmlNode* c = node->children; c != nullptr; c = c->next) {
        if (c->type == XML_ELEMENT_NODE) element.children.push_back(element_of(c));
    }
    return element;
}

// The picture parsed; its elements found by XPath, the SVG namespace as `svg:`.
class Picture {
  public:
    explicit Picture(const std::string& svg)
        : document_(xmlReadMemory(svg.data(), static_cast<int>(svg.size()), "plot.svg", nullptr,
                                  XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING),
                    xmlFreeDoc) {}

    bool well_formed() const { return document_ != nullptr; }

    std::vector<Element> all(const std::string& xpath) const {
        std::vector<Element> found;
        if (!document_) return found;
        const std::unique_ptr<xmlXPathContext, decltype(&xmlXPathFreeContext)> context(
            xmlXPathNewContext(document_.get()), xmlXPathFreeContext);
        xmlXPathRegisterNs(context.get(), reinterpret_cast<const xmlChar*>("svg"),
                           reinterpret_cast<const xmlChar*>("http://www.w3.org/2000/svg"));
        const std::unique_ptr<xmlXPathObject, decltype(&xmlXPathFreeObject)> result(
            xmlXPathEvalExpression(reinterpret_cast<const xmlChar*>(xpath.c_str()), context.get()),
            xmlXPathFreeObject);
        if (!result || result->nodesetval == nullptr) return found;
        for (int i = 0; i < result->nodesetval->nodeNr; ++i) {
            found.push_back(element_of(result->nodesetval->nodeTab[i]));
        }
        return found;
    }

    Element one(const std::string& xpath) const {
        const std::vector<Element> found = all(xpath);
        EXPECT_EQ(found.size(), 1u) << xpath;
        return found.empty() ? Element{} : found.front();
    }

  private:
    std::unique_ptr<xmlDoc, decltype(&xmlFreeDoc)> document_;
};

constexpr const char* PASSES = "//svg:g[@class='passes']";
constexpr const char* INTERVALS = "//svg:g[@class='intervals']";
// The picture's coordinates carry one decimal, two for a bar's sides; a position read
// against two ticks carries the three roundings.
constexpr double PRINTED = 0.05;
constexpr double READ = 3 * PRINTED;

// A labelled tick as read: its number, and where it stands along its axis.
struct Tick {
    double value;
    double at;
};

std::vector<Tick> ticks_of(const Picture& picture, const std::string& panel, const char* axis) {
    std::vector<Tick> ticks;
    for (const Element& tick : picture.all(panel + "/svg:g[@class='" + axis + "-tick']")) {
        const Element& line = tick.child("line");
        ticks.push_back(
            {std::stod(tick.text), line.number(std::string(axis) == "y" ? "y1" : "x1")});
    }
    return ticks;
}

// A number read off a linear axis from where it stands, between its first and last ticks.
double read_linear(const std::vector<Tick>& ticks, double at) {
    const Tick& a = ticks.front();
    const Tick& b = ticks.back();
    return a.value + (at - a.at) / (b.at - a.at) * (b.value - a.value);
}

// A pass of 153 frames: `seconds` long, its frames' raises, and the part Pause held.
PassFigures pass_of(double seconds, std::uint64_t retraces = 153, double paused_s = 0.0) {
    return {seconds, paused_s, 153, retraces};
}

// Intervals in 0.1 ms buckets from `first_ms`, the counts given by bucket number; the mean
// and the 99th percentile as the report would give them.
RunFigures run_with(std::vector<PassFigures> passes, double first_ms, int buckets,
                    const std::vector<std::pair<int, std::uint64_t>>& counts) {
    RunFigures f;
    f.passes = std::move(passes);
    for (int i = 0; i <= buckets; ++i) f.histogram.edges_ms.push_back(first_ms + 0.1 * i);
    f.histogram.counts.assign(static_cast<std::size_t>(buckets), 0);
    std::uint64_t total = 0;
    double sum_ms = 0.0;
    for (const auto& [bucket, count] : counts) {
        f.histogram.counts[static_cast<std::size_t>(bucket)] = count;
        total += count;
        sum_ms += static_cast<double>(count) * (first_ms + 0.1 * bucket + 0.05);
    }
    f.interval_mean_ms = sum_ms / static_cast<double>(total);
    std::uint64_t seen = 0;
    for (const auto& [bucket, count] : counts) {
        seen += count;
        if (seen >= total - total / 100) {
            f.interval_p99_ms = first_ms + 0.1 * (bucket + 1);
            break;
        }
    }
    for (const PassFigures& pass : f.passes) {
        f.frames += pass.frames;
        f.retraces += pass.retraces;
        f.result_s += pass.seconds;
    }
    return f;
}

// A loaded machine's intervals: a tight peak at 16.2 ms and a long tail to 190 ms, which
// lifts the mean far above what most intervals took.
RunFigures long_tail_run(std::vector<PassFigures> passes) {
    std::vector<std::pair<int, std::uint64_t>> counts = {
        {0, 40}, {1, 2100}, {2, 9000}, {3, 1800}, {4, 300}};
    for (int bucket = 5; bucket <= 90; ++bucket) counts.emplace_back(bucket, 10);
    for (int bucket = 100; bucket < 1750; bucket += 50) counts.emplace_back(bucket, 3);
    return run_with(std::move(passes), 16.0, 1750, counts);
}

// An idle machine's: all within two milliseconds, the 99th percentile far enough out that
// the axis is linear.
RunFigures idle_run(std::vector<PassFigures> passes) {
    return run_with(std::move(passes), 15.9, 16,
                    {{0, 12},
                     {1, 80},
                     {2, 400},
                     {3, 2600},
                     {4, 900},
                     {5, 60},
                     {8, 30},
                     {9, 25},
                     {12, 20},
                     {15, 2}});
}

std::string picture_of(const RunFigures& f) {
    return plot_svg(f, {"12.5", "2025-03-14", 1920, 1080});
}

// Guards against a pass drawn as another kind than its figures make it (frames of two
// intervals shown as steady, a pause's time passed off as slow frames) and against a point
// whose colour is not the one the legend gives its kind.
TEST(PlotSvg, EachPassIsDrawnAsItsFramesAndPausesMakeIt) {
    struct Case {
        const char* name;
        PassFigures pass;
        const char* kind;
        const char* words;  // the legend's, for the kind
    };
    const Case cases[] = {
        {"each frame took one interval", pass_of(2.49), "steady", "every frame took one interval"},
        {"one frame took two", pass_of(2.51, 154), "extra", "some frames took two or more"},
        {"frames took three", pass_of(2.56, 160), "extra", "some frames took two or more"},
        {"held by Pause", pass_of(4.0, 153, 1.5), "paused", "held by Pause (its time included)"},
        {"held by Pause, and frames of two intervals", pass_of(4.1, 157, 1.5), "paused",
         "held by Pause (its time included)"},
    };
    std::vector<PassFigures> passes;
    for (const Case& c : cases) passes.push_back(c.pass);
    const Picture picture(picture_of(idle_run(passes)));
    ASSERT_TRUE(picture.well_formed());
    const std::vector<Element> points =
        picture.all(std::string(PASSES) + "//svg:circle[@class='pass']");
    ASSERT_EQ(points.size(), std::size(cases));
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].name);
        EXPECT_EQ(points[i]["data-pass"], std::to_string(i + 1));
        EXPECT_EQ(points[i]["data-kind"], cases[i].kind);
        const Element legend = picture.one(
            std::string(PASSES) + "/svg:g[@class='legend'][@data-kind='" + cases[i].kind + "']");
        EXPECT_EQ(legend.text, cases[i].words);
        EXPECT_EQ(points[i]["fill"], legend.child("circle")["fill"]);
    }
    const std::vector<Element> legend =
        picture.all(std::string(PASSES) + "/svg:g[@class='legend']");
    ASSERT_EQ(legend.size(), 3u);
    EXPECT_NE(legend[0].child("circle")["fill"], legend[1].child("circle")["fill"]);
    EXPECT_NE(legend[1].child("circle")["fill"], legend[2].child("circle")["fill"]);
    EXPECT_NE(legend[0].child("circle")["fill"], legend[2].child("circle")["fill"]);
    // A paused pass says how much of its time Pause held.
    EXPECT_EQ(picture.all(std::string(PASSES) + "/svg:text[contains(., 'held by Pause')]").size(),
              2u);
}

// Guards against the line that joins the passes in the colour of one kind of point, which
// runs a steady pass's colour through the others.
TEST(PlotSvg, TheLineThroughThePassesHasTheColourOfNoKind) {
    const Picture picture(
        picture_of(idle_run({pass_of(2.49), pass_of(2.6, 156), pass_of(4.0, 153, 1.5)})));
    const Element line = picture.one(std::string(PASSES) + "/svg:polyline");
    for (const Element& legend : picture.all(std::string(PASSES) + "/svg:g[@class='legend']")) {
        EXPECT_NE(line["stroke"], legend.child("circle")["fill"]) << legend["data-kind"];
    }
}

// Guards against an expected line that a loaded run's long tail lifts above the steady
// passes it is meant to be the floor of (the mean interval's), and against points and the
// line that do not stand where the seconds axis reads their times.
TEST(PlotSvg, SteadyPassesLieOnTheExpectedLineHoweverLongTheTail) {
    // 153 intervals of the peak's 16.2 to 16.3 ms, and a little over, as the frames' work adds.
    const std::vector<PassFigures> passes = {pass_of(2.487), pass_of(2.489), pass_of(2.492),
                                             pass_of(2.75, 160), pass_of(2.488)};
    const RunFigures f = long_tail_run(passes);
    ASSERT_GT(f.interval_mean_ms, 16.9) << "the tail lifts the mean";
    const Picture picture(picture_of(f));
    const std::vector<Tick> ticks = ticks_of(picture, PASSES, "y");
    ASSERT_GE(ticks.size(), 2u);
    const std::vector<Element> points =
        picture.all(std::string(PASSES) + "//svg:circle[@class='pass']");
    ASSERT_EQ(points.size(), passes.size());
    const double px_s =
        std::abs((ticks.back().value - ticks.front().value) / (ticks.back().at - ticks.front().at));
    for (std::size_t i = 0; i < passes.size(); ++i) {
        EXPECT_NEAR(read_linear(ticks, points[i].number("cy")), passes[i].seconds, READ * px_s)
            << "pass " << i + 1;
    }
    const Element line = picture.one(std::string(PASSES) + "/svg:line[@class='expected']");
    const double expected_s = read_linear(ticks, line.number("y1"));
    EXPECT_GE(expected_s, 153 * 16.2 / 1000 - READ * px_s) << "below the peak's intervals";
    EXPECT_LE(expected_s, 153 * 16.3 / 1000 + READ * px_s) << "above the peak's intervals";
    for (std::size_t i = 0; i < passes.size(); ++i) {
        EXPECT_GE(passes[i].seconds, expected_s - READ * px_s) << "pass " << i + 1 << " below";
    }
    // The legend says which interval it is, and what it makes.
    const std::string label =
        picture.one(std::string(PASSES) + "/svg:text[@class='expected-label']").text;
    const std::size_t named = label.find("the median interval, ");
    ASSERT_NE(named, std::string::npos) << label;
    double interval_ms = 0.0, made_s = 0.0;
    ASSERT_EQ(std::sscanf(label.c_str() + named, "the median interval, %lf ms, = %lf s",
                          &interval_ms, &made_s),
              2)
        << label;
    EXPECT_NEAR(made_s, 153 * interval_ms / 1000, 0.001) << label;
    EXPECT_NEAR(made_s, expected_s, 0.001 + READ * px_s) << label;
    // The pass axis: each tick below the point of the pass it names.
    for (const Tick& tick : ticks_of(picture, PASSES, "x")) {
        EXPECT_NEAR(tick.at, points[static_cast<std::size_t>(tick.value) - 1].number("cx"), PRINTED)
            << "pass " << tick.value;
    }
}

// Guards against bars that lie on the panel's frame or outside it, that do not stand where
// the axes read their intervals and counts, marks off their values, and a peak pressed into
// a sliver at the left by a long tail.
TEST(PlotSvg, TheHistogramReadsRightOnItsAxes) {
    struct Case {
        const char* name;
        RunFigures figures;
    };
    const Case cases[] = {
        {"a long tail", long_tail_run({pass_of(2.49)})},
        {"an idle machine", idle_run({pass_of(2.49)})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const RunFigures& f = c.figures;
        const Picture picture(picture_of(f));
        const Element frame = picture.one(std::string(INTERVALS) + "/svg:rect[@class='frame']");
        const double left = frame.number("x"), right = left + frame.number("width");
        const double floor = frame.number("y") + frame.number("height");
        const std::vector<Element> bars =
            picture.all(std::string(INTERVALS) + "/svg:rect[@class='bar']");
        std::size_t buckets_with_intervals = 0;
        for (const std::uint64_t n : f.histogram.counts) buckets_with_intervals += n > 0 ? 1 : 0;
        ASSERT_EQ(bars.size(), buckets_with_intervals);

        // Counts on the log axis, read between the labelled powers of ten around them.
        const std::vector<Tick> counts = ticks_of(picture, INTERVALS, "y");
        ASSERT_GE(counts.size(), 2u);
        const auto y_of_count = [&](double n) {
            const double decades = std::log10(n / counts.front().value);
            return counts.front().at + decades * (counts[1].at - counts[0].at);
        };
        const std::vector<Tick> times = ticks_of(picture, INTERVALS, "x");
        ASSERT_GE(times.size(), 3u);
        for (std::size_t i = 0; i + 1 < times.size(); ++i) {
            EXPECT_LT(times[i].value, times[i + 1].value);
            EXPECT_LT(times[i].at, times[i + 1].at);
        }
        // Left of a tick everything below its interval, right of it everything above; a bar
        // may reach a pixel beyond its interval's end, the least a bar is wide.
        const auto expect_on_the_time_axis = [&](double from_ms, double to_ms, double x0, double x1,
                                                 const std::string& what) {
            for (const Tick& tick : times) {
                if (to_ms <= tick.value + 1e-9) {
                    EXPECT_LE(x1, tick.at + 1 + PRINTED) << what << " at " << tick.value;
                }
                if (from_ms >= tick.value - 1e-9) {
                    EXPECT_GE(x0, tick.at - PRINTED) << what << " at " << tick.value;
                }
            }
        };
        for (std::size_t i = 0; i < bars.size(); ++i) {
            const Element& bar = bars[i];
            const std::string what = "the bar from " + bar["data-from"];
            const double x0 = bar.number("x"), x1 = x0 + bar.number("width");
            const double top = bar.number("y");
            EXPECT_GE(x0, left + 5) << what << ": on the frame";
            EXPECT_LE(x1, right - 5) << what << ": on the frame";
            EXPECT_NEAR(top + bar.number("height"), floor, PRINTED) << what;
            EXPECT_NEAR(top, y_of_count(bar.number("data-count")), 2 * PRINTED) << what;
            // In their order; a bar narrower than its least width may reach into the next.
            if (i + 1 < bars.size()) {
                EXPECT_LT(x0, bars[i + 1].number("x")) << what;
                EXPECT_LE(x1, bars[i + 1].number("x") + 1 + PRINTED) << what;
            }
            expect_on_the_time_axis(bar.number("data-from"), bar.number("data-to"), x0, x1, what);
        }
        // The peak's room: the bars up to the 99th percentile, or up to two milliseconds past
        // the median where that lies further, take half the panel or more.
        const double median_ms = std::stod(
            picture.one(std::string(INTERVALS) + "/svg:g[@class='median']").text.substr(7));
        const double peak_ms = std::min(f.interval_p99_ms, median_ms + 2.0);
        double peak_end = left;
        for (const Element& bar : bars) {
            if (bar.number("data-to") <= peak_ms + 1e-9) {
                peak_end = bar.number("x") + bar.number("width");
            }
        }
        EXPECT_GE((peak_end - bars.front().number("x")) / (right - left), 0.5);

        // The marks, each at its value, with the report's words and number.
        char mean[32], p99[48];
        std::snprintf(mean, sizeof mean, "mean %.3f ms", f.interval_mean_ms);
        std::snprintf(p99, sizeof p99, "99th percentile %.2f ms", f.interval_p99_ms);
        struct Mark {
            const char* name;
            double ms;
            std::string words;
        };
        for (const Mark& mark :
             {Mark{"mean", f.interval_mean_ms, mean}, Mark{"p99", f.interval_p99_ms, p99}}) {
            const Element drawn =
                picture.one(std::string(INTERVALS) + "/svg:g[@class='" + mark.name + "']");
            EXPECT_EQ(drawn.text, mark.words);
            const double x = drawn.child("line").number("x1");
            expect_on_the_time_axis(mark.ms, mark.ms, x, x, mark.name);
        }
        const Element median = picture.one(std::string(INTERVALS) + "/svg:g[@class='median']");
        EXPECT_EQ(median.text.rfind("median ", 0), 0u) << median.text;
    }
}

}  // namespace
}  // namespace tq
