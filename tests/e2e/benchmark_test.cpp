// End-to-end tests of the whole benchmark with the short workload (one cycle of two colour
// passes, about five seconds): the title screen, the cube animation, the result, the end
// prompt, and the ways out and the pause during the run, under its own Xvfb with real keys.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <ctime>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "runtime/core/retrace_timing.h"
#include "tests/e2e/benchmark_screens.h"
#include "tests/e2e/page_picture.h"
#include "tests/e2e/rig/program_on_screen.h"
#include "tests/e2e/rig/program_run.h"
#include "tests/e2e/rig/screen_image.h"
#include "tests/e2e/rig/wait.h"
#include "tests/e2e/rig/window_close.h"

// Xlib's key symbols last: its macros would clash with the headers above.
#include <X11/keysym.h>

namespace tq::e2e {
namespace {

using std::chrono::milliseconds;
using Clock = std::chrono::steady_clock;

constexpr milliseconds END_BOUND = answer_bound(milliseconds{1000});
constexpr milliseconds PROMPT_BOUND{5000};
constexpr milliseconds STILL_RUNNING_CHECK{500};
constexpr std::string_view END_PROMPT = "Press any key to continue";
constexpr int PROMPT_ROW = 25;

constexpr double MIN_INTERVAL_S = RETRACE_PERIOD_US / 1e6;
// Two intervals a frame, each a little over the period, and more for a loaded machine or a
// sanitizer build.
constexpr double MAX_FRAME_S = 2.5 * RETRACE_PERIOD_US / 1e6;
constexpr double TIMER_TICKS_PER_SECOND = 18.2;
// One timer tick of rounding either way, on top of the reading's single precision.
constexpr double TIMER_SLACK_S = 1.0 / TIMER_TICKS_PER_SECOND;
// The last bit of a single-precision reading from 65536 s (18:12) on.
constexpr double COARSEST_LAST_BIT_S = 1.0 / 128;

bool first_cube_shown(ProgramOnScreen& program) {
    return picture_shows(program, "first-cube", CUBE_BOUND, [](const PagePicture& page) {
        return shown_distance(page, lit_pixels(page), BLUE).has_value();
    });
}

double seconds_since_midnight_now() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return local.tm_hour * 3600.0 + local.tm_min * 60.0 + local.tm_sec;
}

// The finest last bit a timer reading taken within a few seconds of `at` (seconds since
// midnight, as the test saw it) can have: the reading has 24 significant bits, no reading but
// 0 is below one tick, and near midnight the reading may fall on either side of it.
double finest_last_bit_near(double at) {
    const double at_least = at < 5.0 || at > 24 * 3600 - 5.0 ? 0.0 : at - 5.0;
    return std::ldexp(1.0, std::ilogb(std::max(at_least, 1.0 / TIMER_TICKS_PER_SECOND)) - 23);
}

// Guards against a title screen with a line out of place, in the wrong colour or with wrong
// glyphs, stray pixels, a missing title or a window that does not fill the screen.
TEST(BenchmarkTest, TitleScreenShowsTheThreeLinesInFullScreen) {
    ProgramOnScreen program(SHORT_PROGRAM_PATH, SCREEN_WIDTH, SCREEN_HEIGHT);
    wait_for_title_screen(program);
    const std::optional<WindowInfo> info = program.x.window_info(program.window);
    ASSERT_TRUE(info.has_value());
    EXPECT_EQ(info->title, "Tessaloquine");
    EXPECT_EQ(program.x.utf8_window_name(program.window), "Tessaloquine") << "_NET_WM_NAME";
    EXPECT_EQ(info->rect.x, 0);
    EXPECT_EQ(info->rect.y, 0);
    EXPECT_EQ(info->rect.width, SCREEN_WIDTH);
    EXPECT_EQ(info->rect.height, SCREEN_HEIGHT);
    EXPECT_TRUE(program.run.wait_exit(STILL_RUNNING_CHECK).running())
        << "the title screen did not wait";
    expect_no_sanitizer_report(program.run);
}

// Guards against the lock keys going unnoticed: no key callback reports Caps Lock, only the
// display loop's look at the locks, and switching one on is a key-down that ends the wait.
TEST(BenchmarkTest, CapsLockSwitchedOnStartsTheRun) {
    ProgramOnScreen program(SHORT_PROGRAM_PATH, SCREEN_WIDTH, SCREEN_HEIGHT);
    ASSERT_NO_FATAL_FAILURE(wait_for_title_screen(program));
    program.x.press_key(XK_Caps_Lock);
    const PagePicture title = title_page();
    EXPECT_TRUE(picture_shows(program, "run-started", CUBE_BOUND,
                              [&](const PagePicture& page) { return !(page == title); }));
    expect_no_sanitizer_report(program.run);
}

// Guards against a cube drawn in the wrong place or colour, a pass that never starts, an
// erase that leaves traces, and anything else showing up during the animation.
TEST(BenchmarkTest, RunShowsTheProjectedCubeInEachPassColour) {
    ProgramOnScreen program(SHORT_PROGRAM_PATH, SCREEN_WIDTH, SCREEN_HEIGHT);
    ASSERT_NO_FATAL_FAILURE(start_run(program));
    ASSERT_TRUE(first_cube_shown(program));
    // The final picture of a pass, at distance 35, reaches furthest: x 208 to 412, y 48 to 252.
    constexpr PixelBox CUBE_REACH{208, 48, 412, 252};
    int foreign = 0;
    int beyond_reach = 0;
    const bool second_pass = wait_until(
        [&] {
            const PagePicture page = read_page(program.x);
            const LitPixels lit = lit_pixels(page);
            for (const std::uint32_t colour : lit.colours) {
                if (colour != BLUE && colour != GREEN && foreign++ == 0) {
                    save_page(page, picture_file("foreign"));
                }
            }
            if (!lit.colours.empty() &&
                (lit.box.left < CUBE_REACH.left || lit.box.right > CUBE_REACH.right ||
                 lit.box.top < CUBE_REACH.top || lit.box.bottom > CUBE_REACH.bottom) &&
                beyond_reach++ == 0) {
                save_page(page, picture_file("beyond-reach"));
            }
            return shown_distance(page, lit, GREEN).has_value();
        },
        RESULT_BOUND, PICTURE_POLL);
    EXPECT_TRUE(second_pass) << "no cube in the second pass's colour";
    EXPECT_EQ(foreign, 0) << "colours other than the passes', first picture saved as "
                          << picture_file("foreign");
    EXPECT_EQ(beyond_reach, 0) << "lit pixels beyond the cube's reach, first picture saved as "
                               << picture_file("beyond-reach");
    expect_no_sanitizer_report(program.run);
}

// Guards against the display loop waiting for the X server: the retrace is the program's
// clock, so a server stalled for seconds must not stall it and lengthen the result. The
// report says where the stall went, whatever the machine's pace: into the display loop's
// stalls (intervals of 200 ms and more), or into frames that took many raises.
TEST(BenchmarkTest, AStalledXServerDoesNotHoldTheRetraceBack) {
    constexpr milliseconds STALL{3000};
    ProgramOnScreen program(SHORT_PROGRAM_PATH, SCREEN_WIDTH, SCREEN_HEIGHT, {"--json"});
    ASSERT_NO_FATAL_FAILURE(start_run(program));
    std::this_thread::sleep_for(milliseconds{500});
    ASSERT_EQ(kill(program.server->pid(), SIGSTOP), 0);
    std::this_thread::sleep_for(STALL);
    ASSERT_EQ(kill(program.server->pid(), SIGCONT), 0);
    std::string shown;
    const std::string report = report_after_result(program, shown);
    const nlohmann::json json = nlohmann::json::parse(report, nullptr, false);
    ASSERT_FALSE(json.is_discarded()) << "not JSON: " << report;
    // Half the stall in either place is the stall held.
    const double half_stall_s = std::chrono::duration<double>(STALL).count() / 2;
    EXPECT_LT(json.value("stalled_s", -1.0), half_stall_s) << "the display loop stood still\n"
                                                           << report;
    EXPECT_GE(json.value("stalled_s", -1.0), 0.0) << report;
    EXPECT_LT(json.value("retraces", 0) - json.value("frames", 0),
              half_stall_s * 1e6 / RETRACE_PERIOD_US)
        << "frames waited for the server\n"
        << report;
    EXPECT_EQ(json.value("frames", 0), SHORT_FRAMES) << report;
    expect_no_sanitizer_report(program.run);
}

// Guards against a result line out of place or wrongly formatted, a time that does not
// count display intervals on the timer's grid (306 frames of one or two intervals, the
// difference of two single-precision readings of 1/18.2 s ticks), and a timed span that
// takes in the title's wait for the key.
TEST(BenchmarkTest, ResultShowsTheElapsedSecondsOnTheTimerGrid) {
    constexpr milliseconds AT_THE_TITLE{1000};
    ProgramOnScreen program(SHORT_PROGRAM_PATH, SCREEN_WIDTH, SCREEN_HEIGHT);
    ASSERT_NO_FATAL_FAILURE(wait_for_title_screen(program));
    std::this_thread::sleep_for(AT_THE_TITLE);
    const double started_at = seconds_since_midnight_now();
    const auto pressed = Clock::now();
    program.x.press_key(XK_space);
    const std::optional<ResultScreen> result = wait_for_result(program);
    ASSERT_TRUE(result.has_value());
    const double ended_at = seconds_since_midnight_now();
    SCOPED_TRACE("printed \"" + result->number_text + "\"");
    EXPECT_EQ(pixels_unlike(result->page, result_page(*result)), 0)
        << "stray pixels beside the result";

    const double seconds = run_seconds(*result);
    EXPECT_GE(seconds, SHORT_FRAMES * MIN_INTERVAL_S - TIMER_SLACK_S);
    EXPECT_LE(seconds, SHORT_FRAMES * MAX_FRAME_S);

    // Each reading lies within half its last bit of its tick.
    const double key_to_result_s =
        std::chrono::duration<double>(result->appeared - pressed).count();
    EXPECT_LE(seconds, key_to_result_s + TIMER_SLACK_S + COARSEST_LAST_BIT_S)
        << "longer than from the key to the result (" << key_to_result_s << " s)";
    const double ticks = seconds * TIMER_TICKS_PER_SECOND;
    EXPECT_NEAR(ticks, std::round(ticks), 0.01 + COARSEST_LAST_BIT_S * TIMER_TICKS_PER_SECOND)
        << "off the 1/18.2 s grid";

    // The difference is a whole multiple of the finer reading's last bit: the earlier
    // reading's, or the later's if the run passed midnight (which adds a whole day, a
    // multiple of it). The printed text keeps 15 or 16 significant digits of it.
    const double printed = std::stod(result->number_text);
    const double fine_bit_s = finest_last_bit_near(ended_at < started_at ? ended_at : started_at);
    const double print_slack_s = std::pow(10.0, std::floor(std::log10(std::abs(printed))) - 14);
    const double units = seconds / fine_bit_s;
    EXPECT_NEAR(units, std::round(units), print_slack_s / fine_bit_s)
        << "not a difference of two single-precision readings";
    expect_no_sanitizer_report(program.run);
}

// Guards against the result screen's key also answering the end prompt, a prompt out of
// place, and a prompt that does not end the program with status 0 on a new key.
TEST(BenchmarkTest, EndPromptWaitsForAFreshKeyThenEndsWithStatusZero) {
    ProgramOnScreen program(SHORT_PROGRAM_PATH, SCREEN_WIDTH, SCREEN_HEIGHT);
    ASSERT_NO_FATAL_FAILURE(wait_for_title_screen(program));
    program.x.press_key(XK_space);
    const std::optional<ResultScreen> result = wait_for_result(program);
    ASSERT_TRUE(result.has_value());

    program.x.press_key(XK_space);
    PagePicture expected = result_page(*result);
    draw_text(expected, PROMPT_ROW, 1, END_PROMPT, LIGHT_CYAN);
    ASSERT_TRUE(picture_shows(program, "end-prompt", PROMPT_BOUND,
                              [&](const PagePicture& page) { return page == expected; }));
    EXPECT_TRUE(program.run.wait_exit(STILL_RUNNING_CHECK).running()) << "ended without a new key";

    program.x.press_key(XK_space);
    const ExitStatus status = program.run.wait_exit(END_BOUND);
    EXPECT_TRUE(status.exited_with(0)) << status;
    expect_no_sanitizer_report(program.run);
}

// Guards against a way out that is ignored or slow during the animation, ends with another
// status, or lets the result appear first.
TEST(BenchmarkTest, CloseAltF4AndCtrlBreakDuringTheRunEndAtOnce) {
    struct Case {
        const char* name;
        void (*end)(ProgramOnScreen&);
    };
    const Case cases[] = {
        {"close request", [](ProgramOnScreen& p) { p.x.send_close_request(p.window); }},
        {"Alt+F4", [](ProgramOnScreen& p) { p.x.press_key(XK_F4, {XK_Alt_L}); }},
        {"Ctrl+Break", [](ProgramOnScreen& p) { p.x.press_key(XK_Pause, {XK_Control_L}); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ProgramOnScreen program(SHORT_PROGRAM_PATH, SCREEN_WIDTH, SCREEN_HEIGHT);
        ASSERT_NO_FATAL_FAILURE(start_run(program));
        const auto asked = Clock::now();
        c.end(program);
        bool result_seen = false;
        ExitStatus status;
        wait_until(
            [&] {
                status = program.run.wait_exit(milliseconds{0});
                if (!status.running()) return true;
                const PagePicture page = read_page(program.x);
                result_seen = result_seen ||
                              row_shows(page, RESULT_ROW, RESULT_COLUMN, RESULT_LABEL, LIGHT_CYAN);
                return false;
            },
            END_BOUND);
        const auto elapsed = std::chrono::duration_cast<milliseconds>(Clock::now() - asked);
        EXPECT_TRUE(status.exited_with(0)) << status << " after " << elapsed.count() << " ms";
        EXPECT_FALSE(result_seen);
        EXPECT_EQ(program.run.stdout_text(), "") << "a report of a run that ended early";
        expect_no_sanitizer_report(program.run);
    }
}

// Guards against a Pause that only freezes the picture while the run goes on (or does not
// freeze it), and against a resume key that is lost or ends a wait it was not meant for.
TEST(BenchmarkTest, PauseHoldsTheRunUntilTheNextKey) {
    constexpr milliseconds HOLD{1500};
    ProgramOnScreen program(SHORT_PROGRAM_PATH, SCREEN_WIDTH, SCREEN_HEIGHT);
    ASSERT_NO_FATAL_FAILURE(start_run(program));
    program.x.press_key(XK_Pause);
    const auto paused_at = Clock::now();
    std::this_thread::sleep_for(milliseconds{200});
    const PagePicture held = read_page(program.x);
    int changes = 0;
    while (Clock::now() - paused_at < HOLD) {
        std::this_thread::sleep_for(milliseconds{100});
        changes += read_page(program.x) != held;
    }
    EXPECT_EQ(changes, 0) << "the picture changed while paused";
    EXPECT_TRUE(program.run.wait_exit(milliseconds{0}).running());

    program.x.press_key(XK_space);
    const auto held_for = std::chrono::duration<double>(Clock::now() - paused_at).count();
    const std::optional<ResultScreen> result = wait_for_result(program);
    ASSERT_TRUE(result.has_value());
    // The pause counts in the timed span only if the program itself was held.
    EXPECT_GE(run_seconds(*result), SHORT_FRAMES * MIN_INTERVAL_S + held_for - 0.3)
        << "printed \"" << result->number_text << "\" after a pause of " << held_for << " s";
    expect_no_sanitizer_report(program.run);
}

// Not a test: saves the pictures the README shows, for scripts/make-readme-pictures.sh, into
// the working directory as title-screen.ppm and animation-1.ppm to animation-3.ppm.
TEST(BenchmarkTest, DISABLED_SaveReadmePictures) {
    ProgramOnScreen program(SHORT_PROGRAM_PATH, SCREEN_WIDTH, SCREEN_HEIGHT);
    ASSERT_NO_FATAL_FAILURE(wait_for_title_screen(program));
    save_page(read_page(program.x), "title-screen.ppm");
    program.x.press_key(XK_space);
    // The cube far away, half-way and near.
    const int nearer_than[] = {700, 300, 100};
    int saved = 0;
    wait_until(
        [&] {
            const PagePicture page = read_page(program.x);
            const std::optional<int> distance = shown_distance(page, lit_pixels(page), BLUE);
            if (distance && *distance <= nearer_than[saved]) {
                save_page(page, "animation-" + std::to_string(++saved) + ".ppm");
            }
            return saved == 3;
        },
        RESULT_BOUND, milliseconds{20});
    EXPECT_EQ(saved, 3);
}

}  // namespace
}  // namespace tq::e2e
