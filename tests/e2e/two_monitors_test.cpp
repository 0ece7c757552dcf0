// End-to-end test of Alt+Enter from windowed to full screen on a screen shown as two monitors
// side by side, under a compositing manager (xfwm4) that puts a full-screen window on the
// monitor holding it: the whole page must soon fill that monitor, stretched, with nothing of
// the windowed window's frame left. The time each switch took is printed.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tests/e2e/diagonal_on_screen.h"
#include "tests/e2e/rig/program_on_screen.h"
#include "tests/e2e/rig/wait.h"
#include "tests/e2e/rig/xorg_server.h"

// Xlib's key symbols last: its macros would clash with the headers above.
#include <X11/keysym.h>

namespace tq::e2e {
namespace {

using std::chrono::milliseconds;
using Clock = std::chrono::steady_clock;

constexpr int MONITOR_WIDTH = 1920;
constexpr int MONITOR_HEIGHT = 1080;
constexpr int PAGE_WIDTH = 640;
constexpr milliseconds FIRST_PICTURE_BOUND = answer_bound(milliseconds{10000});
constexpr milliseconds STEP_BOUND = answer_bound(milliseconds{5000});
// From stretched full screen, the cycle's steps up to windowed.
constexpr int STEPS_TO_WINDOWED = 4;

// The window covers `monitor` exactly, and the page fills it as `mode` places it, its edges
// on the placement's: nothing else shows there.
struct MonitorFit {
    ScreenRect window;
    Box shown, placed;
    std::string edges_wrong;
    bool fills(const ScreenRect& monitor) const {
        return window == monitor && near(shown, placed) && edges_wrong.empty();
    }
};

MonitorFit fit_on(ProgramOnScreen& program, const ScreenRect& monitor) {
    MonitorFit f;
    if (const std::optional<WindowInfo> info = program.x.window_info(program.window))
        f.window = info->rect;
    const ScreenImage image = program.x.read_screen(monitor);
    f.shown = diagonal_shown(image);
    f.placed = diagonal_placed(monitor, FullscreenMode::stretch);
    f.edges_wrong = frame_edges_wrong(image, FullscreenMode::stretch, false);
    return f;
}

// Guards against a switch to full screen whose first pictures show the page unscaled in the
// corner of the full-screen window, inside the windowed window's frame, for seconds (drawn for
// the size the toolkit last reported while the window already had the manager's new size),
// and against a full-screen window on the wrong monitor or across both.
TEST(TwoMonitorsTest, AltEnterFromWindowedFillsTheMonitorWithTheWholePage) {
    constexpr int SWITCHES = 4;
    auto server = std::make_unique<XorgServer>(2 * MONITOR_WIDTH, MONITOR_HEIGHT, 2 * MONITOR_WIDTH,
                                               MONITOR_HEIGHT);
    const ScreenRect monitors[] = {{0, 0, MONITOR_WIDTH, MONITOR_HEIGHT},
                                   {MONITOR_WIDTH, 0, MONITOR_WIDTH, MONITOR_HEIGHT}};
    XSession(server->display_name()).set_monitors({monitors[0], monitors[1]});
    ProgramOnScreen program(std::move(server), DIAGONAL_PROGRAM_PATH, {}, WindowManagement::xfwm4);
    // The diagonal program asks for full screen, stretched, once its start-up screen has been
    // seen: the manager puts it on the first monitor, where the window opened.
    ASSERT_TRUE(wait_until([&] { return fit_on(program, monitors[0]).fills(monitors[0]); },
                           FIRST_PICTURE_BOUND, milliseconds{20}))
        << "no full-screen picture on the first monitor; window "
        << describe(fit_on(program, monitors[0]).window);

    std::vector<milliseconds> latencies, answer_latencies;
    for (int i = 0; i < SWITCHES; ++i) {
        SCOPED_TRACE(::testing::Message() << "switch " << i);
        for (int step = 0; step < STEPS_TO_WINDOWED; ++step) {
            program.x.give_focus(program.window);
            program.x.press_key(XK_Return, {XK_Alt_L});
        }
        std::optional<WindowInfo> info;
        ASSERT_TRUE(wait_until(
            [&] {
                info = program.x.window_info(program.window);
                return info && info->rect.width == PAGE_WIDTH;
            },
            STEP_BOUND))
            << "the window never became windowed";
        // Full screen goes to the monitor that holds the window's middle.
        const int middle = info->rect.x + info->rect.width / 2;
        const ScreenRect& monitor = middle < MONITOR_WIDTH ? monitors[0] : monitors[1];
        program.x.give_focus(program.window);
        const Clock::time_point pressed = Clock::now();
        program.x.press_key(XK_Return, {XK_Alt_L});
        MonitorFit f;
        // The manager's answer: the window first seen at the monitor's size and place, by a
        // cheap look at its geometry until then.
        std::optional<Clock::time_point> answered;
        Clock::time_point looked{};
        const bool filled = wait_until(
            [&] {
                looked = Clock::now();
                if (!answered) {
                    const std::optional<WindowInfo> now = program.x.window_info(program.window);
                    if (!now || now->rect != monitor) return false;
                    answered = looked;
                }
                return (f = fit_on(program, monitor)).fills(monitor);
            },
            STEP_BOUND, milliseconds{5});
        ASSERT_TRUE(filled) << "not on monitor " << describe(monitor) << " within "
                            << STEP_BOUND.count() << " ms: window " << describe(f.window)
                            << "; diagonal shown " << describe(f.shown) << ", placed "
                            << describe(f.placed) << "; " << f.edges_wrong;
        const auto took = std::chrono::duration_cast<milliseconds>(looked - pressed);
        const auto after_answer = std::chrono::duration_cast<milliseconds>(looked - *answered);
        std::cout << "switch " << i << ": the page filled the monitor " << took.count()
                  << " ms after Alt+Enter, " << after_answer.count()
                  << " ms after the manager's answer\n";
        latencies.push_back(took);
        answer_latencies.push_back(after_answer);
    }
    const auto summary = [](const char* from, std::vector<milliseconds> times) {
        std::sort(times.begin(), times.end());
        std::cout << "from " << from << " to the page filling the monitor, over " << times.size()
                  << " switches: median " << times[times.size() / 2].count() << " ms, worst "
                  << times.back().count() << " ms\n";
    };
    summary("Alt+Enter", latencies);
    summary("the manager's answer", answer_latencies);
}

}  // namespace
}  // namespace tq::e2e
