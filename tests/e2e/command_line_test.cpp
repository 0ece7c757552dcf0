// End-to-end tests of the command line and the report on standard output: the real program,
// its options, its exit status and what a script would read from it.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "runtime/core/retrace_timing.h"
#include "tests/e2e/benchmark_screens.h"
#include "tests/e2e/page_picture.h"
#include "tests/e2e/rig/program_on_screen.h"
#include "tests/e2e/rig/program_run.h"
#include "tests/e2e/rig/wait.h"

// Xlib's key symbols last: its macros would clash with the headers above.
#include <X11/keysym.h>

namespace tq::e2e {
namespace {

using std::chrono::milliseconds;
using Clock = std::chrono::steady_clock;

constexpr milliseconds EXIT_BOUND = answer_bound(milliseconds{2000});
constexpr milliseconds STILL_WINDOWED_CHECK{1500};

struct OptionCase {
    const char* name;
    std::vector<std::string> arguments;
    int status;
    const char* in_stdout;
    const char* in_stderr;
};

// How far the result the screen prints may lie from the report's: the screen keeps 15 or 16
// significant digits, the JSON every one, and after midnight, when the timer's readings are
// small, a result needs 17.
double printed_result_slack(const std::string& printed) {
    return std::pow(10.0, std::floor(std::log10(std::abs(std::stod(printed)))) - 14);
}

// Guards against options that open a window, need a display or end with the wrong status,
// and an unknown option that is handed on silently instead of refused.
TEST(CommandLineTest, HelpVersionAndBadOptionsAnswerWithoutADisplay) {
    const OptionCase cases[] = {
        {"help", {"--help"}, 0, "--windowed", ""},
        {"help lists the keys", {"--help"}, 0, "Alt+Enter", ""},
        {"version", {"--version"}, 0, "tessaloquine ", ""},
        {"help first wins over a bad option after it", {"--help", "--bogus"}, 0, "Usage:", ""},
        {"unknown option", {"--bogus"}, 2, "", "unknown option '--bogus'"},
        {"unknown toolkit-like option", {"-fullscreen"}, 2, "", "Try 'tessaloquine --help'"},
        {"toolkit option without its value", {"-display"}, 2, "", "needs a value"},
    };
    for (const OptionCase& c : cases) {
        SCOPED_TRACE(c.name);
        ProgramRun run(PROGRAM_PATH, std::nullopt, c.arguments);
        const ExitStatus status = run.wait_exit(EXIT_BOUND);
        EXPECT_TRUE(status.exited_with(c.status)) << status;
        const std::string out = run.stdout_text();
        const std::string err = run.stderr_text();
        EXPECT_NE(out.find(c.in_stdout), std::string::npos) << out;
        EXPECT_NE(err.find(c.in_stderr), std::string::npos) << err;
        if (c.status == 2) {
            EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 2)
                << "one line and the usage hint: " << err;
        }
    }
}

// Guards against --help and --version whose text is lost without a word and with status 0:
// into a full device, a standard output closed at start, a pipe whose reader has gone.
TEST(CommandLineTest, HelpAndVersionThatCannotBeWrittenAreSaidWithStatusThree) {
    constexpr int EXIT_NOT_WRITTEN = 3;
    struct Sink {
        StdoutSink sink;
        std::string reason;
    };
    const Sink sinks[] = {{StdoutSink::closed, "standard output is closed"},
                          {StdoutSink::full_device, std::strerror(ENOSPC)},
                          {StdoutSink::gone_reader, std::strerror(EPIPE)}};
    for (const char* what : {"help", "version"}) {
        for (const Sink& s : sinks) {
            SCOPED_TRACE(std::string(what) + ": " + s.reason);
            ProgramRun run(PROGRAM_PATH, std::nullopt, {std::string("--") + what}, {}, {}, s.sink);
            const ExitStatus status = run.wait_exit(EXIT_BOUND);
            EXPECT_TRUE(status.exited_with(EXIT_NOT_WRITTEN)) << status;
            EXPECT_EQ(run.stderr_text(), "tessaloquine: cannot write the " + std::string(what) +
                                             ": " + s.reason + "\n");
        }
    }
}

// Guards against an argument that is not an option being run with (a mistyped `short` starts
// the half-hour run), and against a message that carries a huge argument whole or breaks
// its line on the argument's control characters.
TEST(CommandLineTest, ArgumentsThatAreNotOptionsAreRefusedWithoutADisplay) {
    // The longest argument one exec passes (128 KB with its end), every byte but 0 in turn.
    std::string junk = "short";
    while (junk.size() < 128 * 1024 - 1) junk += static_cast<char>(junk.size() % 255 + 1);
    constexpr std::size_t LONGEST_LINE = 200;
    struct Case {
        const char* name;
        std::vector<std::string> arguments;
        const char* shown;  // in the first line
    };
    const Case cases[] = {
        {"a bare word", {"short"}, "'short'"},
        {"an empty argument", {""}, "''"},
        {"128 KB of junk", {junk}, "'short"},
        {"a second bare word after a toolkit option's value",
         {"-geometry", "320x200+0+0", "short"},
         "'short'"},
        {"a bare word after one of our options", {"--json", "short"}, "'short'"},
        {"an option after --", {"--", "--short"}, "'--short'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ProgramRun run(PROGRAM_PATH, std::nullopt, c.arguments);
        const ExitStatus status = run.wait_exit(EXIT_BOUND);
        EXPECT_TRUE(status.exited_with(2)) << status;
        EXPECT_EQ(run.stdout_text(), "");
        const std::string err = run.stderr_text();
        const std::size_t first_end = err.find('\n');
        ASSERT_NE(first_end, std::string::npos) << err.substr(0, LONGEST_LINE);
        const std::string first = err.substr(0, first_end);
        EXPECT_EQ(first.rfind("tessaloquine: ", 0), 0u) << first.substr(0, LONGEST_LINE);
        EXPECT_NE(first.find(c.shown), std::string::npos) << first.substr(0, LONGEST_LINE);
        EXPECT_LE(first.size(), LONGEST_LINE);
        EXPECT_EQ(err.substr(first_end + 1), "Try 'tessaloquine --help' for more information.\n")
            << "not the usage hint alone after the line";
    }
}

// Guards against --windowed being ignored (the window going full screen) or keeping the
// start-up window's 640x400 instead of the picture's size.
TEST(CommandLineTest, WindowedKeepsThePicturesSizeAndStillRuns) {
    ProgramOnScreen program(SHORT_PROGRAM_PATH, SCREEN_WIDTH, SCREEN_HEIGHT, {"--windowed"});
    const auto window_is_picture_sized = [&] {
        const std::optional<WindowInfo> info = program.x.window_info(program.window);
        return info && info->rect.width == PAGE_WIDTH && info->rect.height == PAGE_HEIGHT;
    };
    ASSERT_TRUE(wait_until(window_is_picture_sized, TITLE_BOUND));
    std::this_thread::sleep_for(STILL_WINDOWED_CHECK);
    EXPECT_TRUE(window_is_picture_sized()) << "the window changed size";
    program.x.give_focus(program.window);
    program.x.press_key(XK_Pause, {XK_Control_L});
    EXPECT_TRUE(program.run.wait_exit(EXIT_BOUND).exited_with(0));
    expect_no_sanitizer_report(program.run);
}

// Guards against a report whose result differs from the screen's, that is missing or
// malformed, or counts the frames wrongly.
TEST(CommandLineTest, ACompletedRunReportsItsResultAsTheScreenShowsIt) {
    {
        SCOPED_TRACE("lines");
        ProgramOnScreen program(SHORT_PROGRAM_PATH, SCREEN_WIDTH, SCREEN_HEIGHT);
        ASSERT_NO_FATAL_FAILURE(start_run(program));
        std::string shown;
        const std::string report = report_after_result(program, shown);
        std::istringstream lines(report);
        std::string first;
        std::getline(lines, first);
        EXPECT_EQ(first, "Tessaloquine result: " + shown + " s") << report;
        EXPECT_NE(report.find("animation frames: " + std::to_string(SHORT_FRAMES)),
                  std::string::npos)
            << report;
        expect_no_sanitizer_report(program.run);
    }
    {
        SCOPED_TRACE("json");
        ProgramOnScreen program(SHORT_PROGRAM_PATH, SCREEN_WIDTH, SCREEN_HEIGHT, {"--json"});
        ASSERT_NO_FATAL_FAILURE(start_run(program));
        std::string shown;
        const std::string report = report_after_result(program, shown);
        const nlohmann::json json = nlohmann::json::parse(report, nullptr, false);
        ASSERT_FALSE(json.is_discarded()) << "not JSON: " << report;
        EXPECT_NEAR(json.value("result", -1.0), std::stod(shown), printed_result_slack(shown))
            << report;
        for (const char* member :
             {"frames_two_intervals", "interval_mean_ms", "interval_p99_ms", "stalls", "stalled_s",
              "paused_s", "paused_retraces", "pictures_shown", "longest_picture_gap_ms"}) {
            ASSERT_TRUE(json.contains(member) && json[member].is_number()) << member;
        }
        // The figures against what the run did: its frames, each taking one raise or more,
        // at the display loop's pace, with nothing paused.
        const int frames = json["frames"], retraces = json["retraces"];
        const int two_intervals = json["frames_two_intervals"];
        EXPECT_EQ(frames, SHORT_FRAMES);
        EXPECT_GE(retraces - frames, two_intervals) << "a frame of two intervals takes two raises";
        EXPECT_LE(two_intervals, frames);
        if (two_intervals == 0) {
            EXPECT_EQ(retraces, frames) << report;
        }
        const double mean_ms = json["interval_mean_ms"], p99_ms = json["interval_p99_ms"];
        EXPECT_GT(mean_ms, RETRACE_QUIET_US / 1000.0) << "faster than the display loop's sleeps";
        EXPECT_LT(mean_ms, 2.5 * RETRACE_PERIOD_US / 1000.0);
        EXPECT_GE(p99_ms + 0.01, mean_ms * 0.9) << "a 99th percentile below the mean's bulk";
        EXPECT_EQ(json["paused_s"].get<double>(), 0.0);
        EXPECT_EQ(json["paused_retraces"].get<int>(), 0);
        // The result is the run's time: its raises at the loop's pace, less a tick of the
        // 18.2 Hz timer either way, and the stalls' time.
        const double paced_s = retraces * mean_ms / 1000.0;
        EXPECT_NEAR(json["result"].get<double>(), paced_s, 2 * 0.055 + 0.05 * paced_s) << report;
        // The window's pictures: some, at most one a pass, and no gap as long as the run. How
        // many a loaded machine's window keeps up with is the figure's to say, not the test's.
        const int pictures = json["pictures_shown"];
        EXPECT_GT(pictures, 0) << report;
        EXPECT_LE(pictures, retraces + 2) << report;
        EXPECT_LT(json["longest_picture_gap_ms"].get<double>(), 1000.0 * paced_s) << report;
        expect_no_sanitizer_report(program.run);
    }
}

// The screen read back to back on a connection of its own while a run goes on: the spans in
// which it stood still, each known to within the readings around it.
class ScreenWatch {
  public:
    struct Still {
        double at_least_ms, at_most_ms;
    };

    explicit ScreenWatch(const std::string& display_name)
        : thread_([this, display_name] {
              XSession x(display_name);
              PagePicture last;
              while (!stop_.load()) {
                  const Clock::time_point before = Clock::now();
                  PagePicture page = read_page(x);
                  const bool changed = readings_.empty() || !(page == last);
                  readings_.push_back({before, changed});
                  if (changed) last = std::move(page);
              }
          }) {}
    ~ScreenWatch() { stop(); }
    ScreenWatch(const ScreenWatch&) = delete;
    ScreenWatch& operator=(const ScreenWatch&) = delete;

    void stop() {
        stop_.store(true);
        if (thread_.joinable()) thread_.join();
    }
    // After stop(): every still span with a change on both sides, none touching [from, to].
    std::vector<Still> stills_apart_from(Clock::time_point from, Clock::time_point to) const {
        std::vector<Still> stills;
        std::size_t first = 0;  // the reading that first showed the picture
        for (std::size_t i = 1; i < readings_.size(); ++i) {
            if (!readings_[i].changed) continue;
            if (first > 0 && (readings_[i].at < from || readings_[first - 1].at > to)) {
                stills.push_back({ms_between(readings_[first].at, readings_[i - 1].at),
                                  ms_between(readings_[first - 1].at, readings_[i].at)});
            }
            first = i;
        }
        return stills;
    }
    std::size_t readings() const { return readings_.size(); }

  private:
    struct Reading {
        Clock::time_point at;
        bool changed;
    };
    static double ms_between(Clock::time_point a, Clock::time_point b) {
        return std::chrono::duration<double, std::milli>(b - a).count();
    }

    std::atomic<bool> stop_{false};
    std::vector<Reading> readings_;  // the watch's thread's until stop()
    std::thread thread_;
};

// Guards against a pause's raises booked to the frame it fell in (one frame "costing" every
// raise of the pause), against a stopped process's time shown by no figure, and against a
// report whose longest time without a new picture is not what the screen showed: a stop of the
// process left out, or the pause (no gap: nothing new is drawn) counted in.
TEST(CommandLineTest, APauseAndAStopOfTheProcessShowInTheirOwnFigures) {
    constexpr milliseconds INTO_THE_RUN{1000}, PAUSED{2000}, STOPPED{1000};
    // Between a picture's present and the screen showing it, and a reading's start and the
    // moment the server reads the screen.
    constexpr double SCREEN_SLACK_MS = 150;
    ProgramOnScreen program(SHORT_PROGRAM_PATH, SCREEN_WIDTH, SCREEN_HEIGHT, {"--json"});
    ASSERT_NO_FATAL_FAILURE(start_run(program));
    ScreenWatch watch(program.server->display_name());
    std::this_thread::sleep_for(INTO_THE_RUN);
    const Clock::time_point pause_pressed = Clock::now();
    program.x.press_key(XK_Pause);
    std::this_thread::sleep_for(PAUSED);
    program.x.press_key(XK_space);  // only resumes
    const Clock::time_point resumed = Clock::now();
    std::this_thread::sleep_for(INTO_THE_RUN / 2);
    kill(program.run.pid(), SIGSTOP);
    std::this_thread::sleep_for(STOPPED);
    kill(program.run.pid(), SIGCONT);
    std::this_thread::sleep_for(INTO_THE_RUN / 2);
    watch.stop();
    std::string shown;
    const std::string report = report_after_result(program, shown);
    const nlohmann::json json = nlohmann::json::parse(report, nullptr, false);
    ASSERT_FALSE(json.is_discarded()) << "not JSON: " << report;

    // The report's longest gap against the screen's stills, the pause's left out: at least
    // the longest the screen surely stood still, at most the longest it may have.
    const double gap_ms = json.value("longest_picture_gap_ms", 0.0);
    double surely_ms = 0, maybe_ms = 0;
    for (const ScreenWatch::Still& still : watch.stills_apart_from(pause_pressed, resumed)) {
        surely_ms = std::max(surely_ms, still.at_least_ms);
        maybe_ms = std::max(maybe_ms, still.at_most_ms);
    }
    std::printf(
        "longest time without a new picture: report %.1f ms, screen %.1f to %.1f ms "
        "(%zu readings)\n",
        gap_ms, surely_ms, maybe_ms, watch.readings());
    EXPECT_GE(gap_ms, 0.9 * STOPPED.count()) << "the stop left no gap; " << report;
    EXPECT_GE(gap_ms, surely_ms - SCREEN_SLACK_MS) << "the screen stood still longer; " << report;
    // The stop holds the screen still for its whole length, so a watch that read around it
    // has a span as long; one that read too seldom to see it (7 readings in the run, under
    // ThreadSanitizer beside two busy processes) cannot say how long the screen may have stood
    // still.
    if (maybe_ms >= 0.9 * STOPPED.count()) {
        EXPECT_LE(gap_ms, maybe_ms + SCREEN_SLACK_MS)
            << "the screen never stood still so long; " << report;
    } else {
        std::printf(
            "the screen watch read too seldom to see the stop: the report's longest "
            "time without a new picture is not held to it from above\n");
    }

    const double paused_s = json.value("paused_s", 0.0);
    const auto paused_retraces = json.value("paused_retraces", 0);
    EXPECT_GE(paused_s, 0.9 * PAUSED.count() / 1000.0) << report;
    // The display loop goes on at its pace while the program is held: the run's own mean
    // interval, which a loaded machine lengthens, give or take a quarter.
    const double mean_ms = json.value("interval_mean_ms", 0.0);
    EXPECT_GE(mean_ms, RETRACE_QUIET_US / 1000.0) << report;
    EXPECT_GE(paused_retraces, static_cast<int>(paused_s * 1000 / (mean_ms * 5 / 4))) << report;
    EXPECT_LE(paused_retraces, static_cast<int>(paused_s * 1e6 / RETRACE_QUIET_US) + 2) << report;
    EXPECT_LT(json.value("retraces", 0) - json.value("frames", 0), paused_retraces / 2) << report;
    EXPECT_GE(json.value("stalls", 0), 1) << report;
    EXPECT_GE(json.value("stalled_s", 0.0), 0.9 * STOPPED.count() / 1000.0) << report;
    expect_no_sanitizer_report(program.run);
}

// Guards against a run that ends early still printing a report a script would take for a
// result.
TEST(CommandLineTest, ARunEndedEarlyPrintsNothing) {
    ProgramOnScreen program(SHORT_PROGRAM_PATH, SCREEN_WIDTH, SCREEN_HEIGHT);
    ASSERT_NO_FATAL_FAILURE(start_run(program));
    program.x.press_key(XK_Pause, {XK_Control_L});
    EXPECT_TRUE(program.run.wait_exit(EXIT_BOUND).exited_with(0));
    EXPECT_EQ(program.run.stdout_text(), "");
    expect_no_sanitizer_report(program.run);
}

// How long an unattended run shows its title and its result, as the program has it.
constexpr milliseconds UNATTENDED_MOMENT{2000};

// Guards against --unattended still waiting for a key at the title, the result or an end
// prompt, leaving out the result's moment on the screen, or losing the report on the way.
// No key is pressed, so a result at all says the title did not wait for one; the title is
// not looked for, since its two seconds count from its drawing and a loaded machine's window
// may go full screen only after most of them.
TEST(CommandLineTest, UnattendedRunsToItsReportWithoutAKey) {
    ProgramOnScreen program(PROGRAM_PATH, SCREEN_WIDTH, SCREEN_HEIGHT,
                            {"--short", "--unattended", "--json"});
    // From the window's appearance: the title's bound, then the run's.
    const std::optional<ResultScreen> result = wait_for_result(program, TITLE_BOUND + RESULT_BOUND);
    ASSERT_TRUE(result.has_value()) << "the run did not start, or its result did not show";
    const ExitStatus status = program.run.wait_exit(answer_bound(UNATTENDED_MOMENT) + EXIT_BOUND);
    EXPECT_TRUE(status.exited_with(0)) << status;
    const std::string report = program.run.stdout_text();
    const nlohmann::json json = nlohmann::json::parse(report, nullptr, false);
    ASSERT_FALSE(json.is_discarded()) << "not JSON: " << report;
    EXPECT_NEAR(json.value("result", -1.0), std::stod(result->number_text),
                printed_result_slack(result->number_text))
        << report;
    EXPECT_EQ(json.value("frames", 0), SHORT_FRAMES) << report;
    expect_no_sanitizer_report(program.run);
}

// Guards against an unattended title whose moment runs out beneath a pause, so that the run
// starts held and the pause counts in its result; and against Ctrl+Break that an unattended
// run does not obey at once, or that still leaves a report.
TEST(CommandLineTest, UnattendedStillHoldsOnPauseAndEndsOnBreak) {
    constexpr milliseconds HELD{UNATTENDED_MOMENT + milliseconds{1000}};
    {
        SCOPED_TRACE("Pause at the title, then a key");
        ProgramOnScreen program(SHORT_PROGRAM_PATH, SCREEN_WIDTH, SCREEN_HEIGHT,
                                {"--unattended", "--json"});
        // Once the window bears the program's name, which it gives the window just before it
        // draws the title: the title's two seconds count from that drawing, and a slow
        // machine's or a sanitizer's window went full screen only after most of them, so that
        // a Pause sent once the title was seen there came after them.
        ASSERT_TRUE(wait_until(
            [&] { return program.x.window_title(program.window) == "Tessaloquine"; }, TITLE_BOUND));
        program.x.give_focus(program.window);
        program.x.press_key(XK_Pause);
        std::this_thread::sleep_for(HELD);
        program.x.press_key(XK_space);
        const ExitStatus status =
            program.run.wait_exit(RESULT_BOUND + answer_bound(UNATTENDED_MOMENT) + EXIT_BOUND);
        EXPECT_TRUE(status.exited_with(0)) << status;
        const std::string report = program.run.stdout_text();
        const nlohmann::json json = nlohmann::json::parse(report, nullptr, false);
        ASSERT_FALSE(json.is_discarded()) << "not JSON: " << report;
        EXPECT_EQ(json.value("frames", 0), SHORT_FRAMES) << report;
        // Held before the run began, the pause is no part of it.
        EXPECT_LT(json.value("paused_s", -1.0), std::chrono::duration<double>(HELD).count() / 2)
            << report;
        EXPECT_GE(json.value("paused_s", -1.0), 0.0) << report;
        expect_no_sanitizer_report(program.run);
    }
    {
        SCOPED_TRACE("Ctrl+Break at the title");
        ProgramOnScreen program(SHORT_PROGRAM_PATH, SCREEN_WIDTH, SCREEN_HEIGHT, {"--unattended"});
        // At the program's first picture full screen: the title, or on a slow machine the run
        // after it, which Ctrl+Break ends at once and without a report just the same.
        ASSERT_TRUE(
            picture_shows(program, "first-picture", TITLE_BOUND, [](const PagePicture& page) {
                return !lit_pixels(page).colours.empty() &&
                       std::find(page.pixels.begin(), page.pixels.end(), UNEVEN) ==
                           page.pixels.end();
            }));
        program.x.give_focus(program.window);
        program.x.press_key(XK_Pause, {XK_Control_L});
        EXPECT_TRUE(program.run.wait_exit(EXIT_BOUND).exited_with(0));
        EXPECT_EQ(program.run.stdout_text(), "");
        expect_no_sanitizer_report(program.run);
    }
}

// Not a test: the whole benchmark for scripts/full-run.sh, full screen on an Xvfb of
// TQ_FULL_RUN_SCREEN (WIDTHxHEIGHT, 1920x1080 by default), its picture to TQ_FULL_RUN_PLOT
// when that is set. Prints the report and how far the
// result lies from the frames' raises times the display loop's mean interval.
TEST(CommandLineTest, DISABLED_FullRunReport) {
    constexpr milliseconds WHOLE_RUN_BOUND{75 * 60 * 1000};
    int width = 1920, height = 1080;
    if (const char* size = std::getenv("TQ_FULL_RUN_SCREEN"))
        std::sscanf(size, "%dx%d", &width, &height);
    std::vector<std::string> arguments{"--json"};
    if (const char* plot = std::getenv("TQ_FULL_RUN_PLOT"))
        arguments.insert(arguments.end(), {"--plot", plot});
    ProgramOnScreen program(PROGRAM_PATH, width, height, arguments);
    ASSERT_TRUE(wait_until(
        [&] {
            const std::optional<WindowInfo> info = program.x.window_info(program.window);
            return info && info->rect.width == width && info->rect.height == height;
        },
        TITLE_BOUND));
    std::this_thread::sleep_for(milliseconds{3000});
    program.x.give_focus(program.window);
    program.x.press_key(XK_space);
    const auto started = std::chrono::steady_clock::now();
    std::string report;
    ASSERT_TRUE(wait_until([&] { return !(report = program.run.stdout_text()).empty(); },
                           WHOLE_RUN_BOUND, milliseconds{5000}));
    const double wall_s =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    const nlohmann::json json = nlohmann::json::parse(report, nullptr, false);
    ASSERT_FALSE(json.is_discarded()) << report;
    const double result = json.value("result", 0.0);
    const double expected =
        json.value("retraces", 0) * json.value("interval_mean_ms", 0.0) / 1000.0;
    std::printf("screen %dx%d, wall time from the key to the report %.1f s\n%s", width, height,
                wall_s, report.c_str());
    std::printf("raises x mean interval = %.3f s; the result lies %.3f%% from it\n", expected,
                100.0 * (result - expected) / expected);
    program.x.press_key(XK_space);
    std::this_thread::sleep_for(milliseconds{300});
    program.x.press_key(XK_space);
    EXPECT_TRUE(program.run.wait_exit(milliseconds{2000}).exited_with(0));
}

}  // namespace
}  // namespace tq::e2e
