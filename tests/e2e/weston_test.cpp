// End-to-end test of Alt+Enter under Weston (its x11 backend, with Xwayland). From windowed to
// full screen, Weston shows the full-screen window at once with what the window held, its own
// frame around the windowed picture among it, and only the program's drawing of the whole
// picture at the new size clears that (stopped before it drew, the program left the frame on
// the screen for good). So the whole page must reach the screen, placed as the mode says,
// soon after Weston's answer, the window's new size, every time.
#include "tests/e2e/rig/weston.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "tests/e2e/page_picture.h"
#include "tests/e2e/rig/program_on_screen.h"
#include "tests/e2e/rig/program_run.h"
#include "tests/e2e/rig/wait.h"
#include "tests/e2e/rig/x_session.h"
#include "tests/e2e/rig/xvfb_server.h"

// Xlib's key symbols last: its macros would clash with the headers above.
#include <X11/keysym.h>

namespace tq::e2e {
namespace {

using std::chrono::milliseconds;
using Clock = std::chrono::steady_clock;

// Weston's output fills the test's screen; it draws the pointer over the picture, so the
// pointer waits at the output's bottom-right corner, where only its tip shows, and the page
// pixels under the tip are not compared. Now and then Weston never takes the pointer on (about
// 1 run in 6 beside two busy processes), and its own arrow stays in the top-left corner,
// whatever the test's server's pointer does: the page pixels under it are not compared either.
// Weston's frames lie far from both corners.
constexpr int POINTER_TIP = 4;
constexpr int RESTING_ARROW_WIDTH = 12;
constexpr int RESTING_ARROW_HEIGHT = 16;
constexpr int CYCLES = 6;
// Alt+Enter steps from the program's stretch to windowed in four, and back in one.
constexpr int STEPS_TO_WINDOWED = 4;
constexpr int WINDOWED_WIDTH = 640;
constexpr int WINDOWED_HEIGHT = 350;
constexpr milliseconds FIRST_PICTURE_BOUND = answer_bound(milliseconds{20000});
constexpr milliseconds STEP_BOUND = answer_bound(milliseconds{5000});
constexpr milliseconds STILL_FOR{300};

// The diagonal program's page (diagonal_program.cpp): a white diagonal in a light green frame
// on the page's first and last rows and columns.
PagePicture diagonal_page() {
    PagePicture page;
    for (int x = 0; x < PAGE_WIDTH; ++x) page.at(x, 0) = page.at(x, PAGE_HEIGHT - 1) = LIGHT_GREEN;
    for (int y = 0; y < PAGE_HEIGHT; ++y) page.at(0, y) = page.at(PAGE_WIDTH - 1, y) = LIGHT_GREEN;
    for (int i = 0; i < 100; ++i) page.at(270 + i, 100 + i) = WHITE;
    return page;
}

bool shows(PagePicture shown, const PagePicture& page) {
    for (int y = PAGE_HEIGHT - POINTER_TIP; y < PAGE_HEIGHT; ++y) {
        for (int x = PAGE_WIDTH - POINTER_TIP; x < PAGE_WIDTH; ++x) shown.at(x, y) = page.at(x, y);
    }
    for (int y = 0; y < RESTING_ARROW_HEIGHT; ++y) {
        for (int x = 0; x < RESTING_ARROW_WIDTH; ++x) shown.at(x, y) = page.at(x, y);
    }
    return shown == page;
}

// Once the screen has stood still a while, or the bound passed.
void wait_until_still(XSession& x) {
    PagePicture shown = read_page(x);
    auto still_since = Clock::now();
    wait_until(
        [&] {
            PagePicture again = read_page(x);
            if (!(again == shown)) still_since = Clock::now();
            shown = std::move(again);
            return Clock::now() - still_since >= STILL_FOR;
        },
        STEP_BOUND, milliseconds{20});
}

// Guards against Weston's frame of the windowed window left over the full-screen picture: the
// window must be drawn whole at its new size once Weston has given it, and shown.
TEST(WestonTest, WindowedToFullScreenShowsTheWholePageOverWestonsOldFrame) {
    XvfbServer outer_server(SCREEN_WIDTH, SCREEN_HEIGHT);
    Weston weston(outer_server.display_name(), SCREEN_WIDTH, SCREEN_HEIGHT);
    ProgramRun run(DIAGONAL_PROGRAM_PATH, weston.display_name());
    XSession outer(outer_server.display_name());
    XSession inner(weston.display_name());
    const std::optional<WindowId> window =
        inner.wait_for_program_window(run.pid(), WINDOW_APPEAR_BOUND);
    ASSERT_TRUE(window.has_value()) << "no program window; stderr:\n" << run.stderr_text();
    // Without a window manager on the test's server its focus follows the pointer, into
    // Weston's window.
    outer.move_pointer(SCREEN_WIDTH - 1, SCREEN_HEIGHT - 1);
    const PagePicture page = diagonal_page();
    // The program asks for full screen, stretched, once its start-up screen has been seen.
    ASSERT_TRUE(wait_until([&] { return shows(read_page(outer), page); }, FIRST_PICTURE_BOUND))
        << "the stretched page never showed";
    inner.watch_size(*window);
    std::vector<double> latencies_ms;
    for (int cycle = 0; cycle < CYCLES; ++cycle) {
        SCOPED_TRACE("cycle " + std::to_string(cycle));
        for (int step = 0; step < STEPS_TO_WINDOWED; ++step) outer.press_key(XK_Return, {XK_Alt_L});
        const auto windowed = [&] {
            const std::vector<SizeReport> reports = inner.size_reports();
            return std::any_of(reports.begin(), reports.end(), [](const SizeReport& r) {
                return r.width == WINDOWED_WIDTH && r.height == WINDOWED_HEIGHT;
            });
        };
        ASSERT_TRUE(wait_until(windowed, STEP_BOUND)) << "the window never became windowed";
        // Weston's frame around the windowed window drawn.
        wait_until_still(outer);
        inner.size_reports();
        outer.press_key(XK_Return, {XK_Alt_L});
        std::optional<Clock::time_point> answered;
        PagePicture shown;
        const bool reached = wait_until(
            [&] {
                for (const SizeReport& r : inner.size_reports()) {
                    if (r.width == SCREEN_WIDTH && r.height == SCREEN_HEIGHT) answered = r.read_at;
                }
                shown = read_page(outer);
                return answered && shows(shown, page);
            },
            STEP_BOUND, milliseconds{2});
        ASSERT_TRUE(answered.has_value()) << "Weston never gave the window the screen's size";
        if (!reached) {
            save_page(shown, picture_file("shown"));
            FAIL() << "the whole page never showed over Weston's old frame, "
                   << pixels_unlike(shown, page) << " page pixels unlike it ("
                   << picture_file("shown") << ")";
        }
        latencies_ms.push_back(
            std::chrono::duration<double, std::milli>(Clock::now() - *answered).count());
    }
    std::sort(latencies_ms.begin(), latencies_ms.end());
    std::printf(
        "from Weston's answer to the whole page on the screen, %zu switches: median "
        "%.0f ms, worst %.0f ms\n",
        latencies_ms.size(), latencies_ms[latencies_ms.size() / 2], latencies_ms.back());
    EXPECT_TRUE(run.wait_exit(milliseconds{0}).running());
    EXPECT_EQ(sanitizer_report(run.stderr_text()), "");
}

}  // namespace
}  // namespace tq::e2e
