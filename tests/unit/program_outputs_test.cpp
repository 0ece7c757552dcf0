// The program's outputs for hand-made run figures and argument lists, against fixtures that
// the program wrote: the report's lines and JSON, the picture, the usage, the version and
// every refusal. A change of an output that is meant takes new fixtures with
//   TQ_WRITE_FIXTURES=1 build/test/tests/unit_tests --gtest_filter='ProgramOutputs.*'
// and shows in the fixtures' diff.
#include <gtest/gtest.h>

#include <cstdlib>
#include <limits>
#include <string>
#include <vector>

#include "benchmark/command_line.h"
#include "benchmark/run_plot.h"
#include "benchmark/run_report.h"
#include "runtime/app/version.h"
#include "runtime/screen/number_format.h"
#include "runtime/window/freeglut/freeglut_options.h"
#include "tests/support/unit_data.h"

namespace tq {
namespace {

// A named output, as the fixture files hold them: "=== NAME" on a line, then the text.
struct Output {
    std::string name;
    std::string text;
};

std::string sections(const std::vector<Output>& outputs) {
    std::string text;
    for (const Output& output : outputs) text += "=== " + output.name + "\n" + output.text;
    return text;
}

// The first line at which two texts part, for a failure message that shows the change.
std::string first_difference(const std::string& expected, const std::string& actual) {
    std::size_t line_start = 0;
    int line = 1;
    for (std::size_t i = 0; i < expected.size() && i < actual.size(); ++i) {
        if (expected[i] != actual[i]) break;
        if (expected[i] == '\n') {
            line_start = i + 1;
            ++line;
        }
    }
    const auto line_of = [line_start](const std::string& text) {
        if (line_start >= text.size()) return std::string("(the end)");
        return text.substr(line_start, text.find('\n', line_start) - line_start);
    };
    return "line " + std::to_string(line) + ":\n  fixture: " + line_of(expected) +
           "\n  now:     " + line_of(actual);
}

void expect_fixture(const std::string& file, const std::string& actual) {
    if (std::getenv("TQ_WRITE_FIXTURES") != nullptr) {
        testing::write_unit_data(file, actual);
        return;
    }
    const std::string expected = testing::read_unit_data(file);
    ASSERT_FALSE(expected.empty()) << "no fixture " << testing::unit_data_path(file);
    EXPECT_TRUE(expected == actual) << file << " differs at " << first_difference(expected, actual);
}

struct FiguresCase {
    const char* name;  // for the fixtures: a word or two, as a file name takes them
    RunFigures figures;
};

// The result as the screen shows it, without its leading blank.
std::string result_text(double result_s) {
    std::string text(format_double(result_s).view());
    if (!text.empty() && text.front() == ' ') text.erase(0, 1);
    return text;
}

// What the passes do not tell of a run.
struct Pace {
    double interval_mean_ms;
    double interval_p99_ms;
    std::uint64_t stalls;
    double stalled_s;
    double longest_picture_gap_ms;
};

// A run's figures from its passes, its pace, and its histogram's counts in 0.1 ms buckets
// from `first_edge_ms` (bucket number, count; the rest hold none).
RunFigures run_of(const std::vector<PassFigures>& passes, const Pace& pace, double first_edge_ms,
                  int buckets, const std::vector<std::pair<int, std::uint64_t>>& counts) {
    RunFigures f;
    for (const PassFigures& pass : passes) {
        f.result_s += pass.seconds;
        f.frames += pass.frames;
        f.retraces += pass.retraces;
        f.frames_two_intervals += pass.retraces - pass.frames;
        f.paused_s += pass.paused_s;
        f.paused_retraces += pass.paused_s > 0.0 ? 61 : 0;
    }
    f.interval_mean_ms = pace.interval_mean_ms;
    f.interval_p99_ms = pace.interval_p99_ms;
    f.stalls = pace.stalls;
    f.stalled_s = pace.stalled_s;
    f.pictures_shown = f.frames / 2;
    f.longest_picture_gap_ms = pace.longest_picture_gap_ms;
    f.passes = passes;
    for (int i = 0; i <= buckets; ++i) f.histogram.edges_ms.push_back(first_edge_ms + 0.1 * i);
    f.histogram.counts.assign(static_cast<std::size_t>(buckets), 0);
    for (const auto& [bucket, count] : counts) {
        f.histogram.counts[static_cast<std::size_t>(bucket)] = count;
    }
    return f;
}

RunFigures steady_run() {
    return run_of({{2.4931, 0.0, 153, 153}, {2.4962, 0.0, 153, 153}, {2.4989, 0.0, 153, 153}},
                  {16.2951, 17.12, 0, 0.0, 34.75}, 16.0, 12,
                  {{0, 3}, {1, 41}, {2, 288}, {3, 97}, {4, 12}, {5, 6}, {8, 4}, {10, 1}, {11, 2}});
}

// Passes of every kind, stalls, and a histogram with gaps and a tail.
RunFigures loaded_run() {
    std::vector<PassFigures> passes;
    for (int i = 0; i < 12; ++i) {
        PassFigures pass{2.51 + 0.013 * (i % 5), 0.0, 153, 153};
        if (i == 2 || i == 7) {
            pass.retraces = 153 + 3 + static_cast<std::uint64_t>(i);
            pass.seconds += 0.06 * static_cast<double>(pass.retraces - 153);
        }
        if (i == 4) pass.seconds += 0.7;  // a stall
        if (i == 9) {
            pass.paused_s = 3.25;
            pass.seconds += 3.25;
        }
        passes.push_back(pass);
    }
    return run_of(passes, {19.4821, 48.57, 2, 1.2034, 612.5}, 16.0, 440,
                  {{0, 5},
                   {1, 120},
                   {2, 1310},
                   {3, 301},
                   {4, 40},
                   {5, 9},
                   {7, 3},
                   {12, 2},
                   {25, 1},
                   {40, 4},
                   {41, 2},
                   {90, 1},
                   {200, 1},
                   {439, 1}});
}

// Enough passes for the small points and the sparse pass ticks; a tail to the stalls' edge.
RunFigures many_passes() {
    std::vector<PassFigures> passes;
    for (int i = 0; i < 120; ++i) {
        PassFigures pass{2.49 + 0.004 * ((i * 7) % 11), 0.0, 153, 153};
        if (i % 17 == 5) {
            pass.retraces += 1 + static_cast<std::uint64_t>(i % 3);
            pass.seconds += 0.0163 * static_cast<double>(pass.retraces - 153) + 0.2;
        }
        passes.push_back(pass);
    }
    return run_of(passes, {16.5878, 21.34, 0, 0.0, 187.3}, 15.9, 1841,
                  {{0, 14},
                   {1, 2210},
                   {2, 9822},
                   {3, 4100},
                   {4, 1502},
                   {5, 380},
                   {6, 91},
                   {8, 30},
                   {14, 12},
                   {30, 7},
                   {61, 3},
                   {150, 1},
                   {900, 1},
                   {1840, 1}});
}

// Numbers that a report must survive.
RunFigures odd_numbers() {
    RunFigures f = steady_run();
    f.result_s = -0.5;
    f.interval_mean_ms = std::numeric_limits<double>::quiet_NaN();
    f.interval_p99_ms = std::numeric_limits<double>::infinity();
    return f;
}

std::vector<FiguresCase> figures_cases() {
    return {
        {"steady", steady_run()},  {"loaded", loaded_run()},       {"many-passes", many_passes()},
        {"nothing", RunFigures{}}, {"odd-numbers", odd_numbers()},
    };
}

TEST(ProgramOutputs, TheReportIsAsItWas) {
    std::vector<Output> outputs;
    for (const FiguresCase& c : figures_cases()) {
        const std::string shown = result_text(c.figures.result_s);
        outputs.push_back(
            {std::string(c.name) + " lines", format_report(c.figures, shown, ReportFormat::lines)});
        outputs.push_back(
            {std::string(c.name) + " json", format_report(c.figures, shown, ReportFormat::json)});
    }
    expect_fixture("outputs/report.txt", sections(outputs));
}

TEST(ProgramOutputs, ThePictureIsAsItWas) {
    for (const FiguresCase& c : figures_cases()) {
        SCOPED_TRACE(c.name);
        const std::string shown = result_text(c.figures.result_s);
        const PlotHeading heading{shown, "2025-03-14", 1920, 1080};
        expect_fixture(std::string("outputs/plot-") + c.name + ".svg",
                       plot_svg(c.figures, heading));
    }
}

TEST(ProgramOutputs, TheUsageVersionAndRefusalsAreAsTheyWere) {
    const std::string long_word(5000, 'x');
    const std::vector<std::vector<std::string>> refused = {
        {"short"},
        {""},
        {"-"},
        {"--bogus"},
        {"-Sync"},
        {"--plot"},
        {"--plot", ""},
        {"-display"},
        {"-geometry"},
        {"--", "--short"},
        {"-sync", "value"},
        {"a\nb\tc\x7f"},
        {long_word},
        {std::string(39, 'x') + "\xc3\xa9" + long_word},
        {"--short", "--bogus"},
        {"--bogus", "--help"},
        {"-display", ":3", "word"},
        {"--windowed", "--json", "--unattended", "--plot", "p.svg", "-iconic", "--shorter"},
    };
    std::vector<Output> outputs;
    outputs.push_back({"--help", usage_text("tessaloquine", freeglut::command_line_options())});
    // The version as the build gives it: the fixture stays true across releases.
    std::string version = version_text();
    const std::size_t at = version.find(PROGRAM_VERSION);
    if (at != std::string::npos) version.replace(at, PROGRAM_VERSION.size(), "@VERSION@");
    outputs.push_back({"--version", version});
    for (const std::vector<std::string>& arguments : refused) {
        std::vector<std::string> line{"tessaloquine"};
        line.insert(line.end(), arguments.begin(), arguments.end());
        const CommandLine parsed =
            parse_command_line(line, FULL_WORKLOAD, freeglut::command_line_options());
        std::string name;
        for (const std::string& argument : arguments) name += quoted_argument(argument) + " ";
        EXPECT_EQ(parsed.action, CommandAction::usage_error) << name;
        outputs.push_back({name, refusal_text("tessaloquine", parsed.error)});
    }
    expect_fixture("outputs/command_line.txt", sections(outputs));
}

}  // namespace
}  // namespace tq
