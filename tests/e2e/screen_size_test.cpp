// End-to-end test of full screen on a screen that changes size, as `xrandr` changes it: the
// picture must fill the new screen, at its corner, as the full-screen mode places it, with
// no window manager as under one; and soon after each change, on a screen that grows far
// beyond its first size, while pictures keep coming.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "tests/e2e/diagonal_on_screen.h"
#include "tests/e2e/page_picture.h"
#include "tests/e2e/rig/program_on_screen.h"
#include "tests/e2e/rig/wait.h"
#include "tests/e2e/rig/xorg_server.h"

// Xlib's key symbols last: its macros would clash with the headers above.
#include <X11/keysym.h>

namespace tq::e2e {
namespace {

using std::chrono::milliseconds;

// Xvfb starts at the largest size it allows.
constexpr int START_WIDTH = 1920;
constexpr int START_HEIGHT = 1080;
constexpr milliseconds FIRST_PICTURE_BOUND = answer_bound(milliseconds{10000});
constexpr milliseconds FIT_BOUND = answer_bound(milliseconds{3000});
// A picture that fits once must still fit in the screenshots after it: a window fitted and
// then put back at the old size fails here.
constexpr int SCREENSHOTS_THAT_MUST_AGREE = 5;
constexpr milliseconds BETWEEN_SCREENSHOTS{100};

struct ManagementCase {
    const char* name;
    WindowManagement management;
};

void PrintTo(const ManagementCase& c, std::ostream* out) { *out << c.name; }

class ScreenSizeTest : public ::testing::TestWithParam<ManagementCase> {};

// The window covers the screen exactly, the diagonal is where `mode` places it on it, and
// the page's edges are on the placement's.
struct Fit {
    ScreenRect screen, window;
    Box shown, placed;
    std::string edges_wrong;
    bool fills() const { return window == screen && near(shown, placed) && edges_wrong.empty(); }
};

// From one picture of the screen, so that a large screen costs one read.
Fit fit(ProgramOnScreen& program, FullscreenMode mode) {
    Fit f;
    f.screen = program.x.screen_rect();
    if (const std::optional<WindowInfo> info = program.x.window_info(program.window))
        f.window = info->rect;
    const ScreenImage image = program.x.read_screen(f.screen);
    f.shown = diagonal_shown(image);
    f.placed = diagonal_placed(f.screen, mode);
    f.edges_wrong = frame_edges_wrong(image, mode, false);
    return f;
}

using Clock = std::chrono::steady_clock;

// Waits for the picture to fill the screen, then sees that it stays so. When it filled, the
// moment of the screenshot that first showed it is left in `filled_at`.
void expect_fills(ProgramOnScreen& program, FullscreenMode mode, milliseconds bound,
                  std::optional<Clock::time_point>* filled_at = nullptr) {
    Fit f;
    Clock::time_point looked{};
    const bool filled = wait_until(
        [&] {
            looked = Clock::now();
            return (f = fit(program, mode)).fills();
        },
        // Not faster: a large screen's picture keeps the server busy for tens of ms, which
        // would slow the program's drawing that is measured.
        bound, milliseconds{50});
    if (filled && filled_at != nullptr) *filled_at = looked;
    for (int i = 1; filled && f.fills() && i < SCREENSHOTS_THAT_MUST_AGREE; ++i) {
        std::this_thread::sleep_for(BETWEEN_SCREENSHOTS);
        f = fit(program, mode);
    }
    EXPECT_TRUE(f.fills()) << "screen " << describe(f.screen) << ", window " << describe(f.window)
                           << "; diagonal shown " << describe(f.shown) << ", placed "
                           << describe(f.placed) << "; " << f.edges_wrong;
}

// Whether a few pixels that only the whole page stretched over `screen` shows are right: the
// four corners in the frame's colour and the middle of the diagonal. Cheap enough to time a
// change by: one screenshot of 3840x2160 took up to 3 s of two busy processors, and would have
// timed itself.
bool stretched_page_probed(XSession& x, const ScreenRect& screen) {
    const auto pixel = [&](int px, int py) { return x.read_screen({px, py, 1, 1}).at(px, py); };
    const int right = screen.x + screen.width - 1;
    const int bottom = screen.y + screen.height - 1;
    // The page's pixel (319, 149) lies on the diagonal (diagonal_program.cpp).
    const int middle_x = screen.x + static_cast<int>((319 + 0.5) * screen.width / PAGE_WIDTH);
    const int middle_y = screen.y + static_cast<int>((149 + 0.5) * screen.height / PAGE_HEIGHT);
    return pixel(screen.x, screen.y) == LIGHT_GREEN && pixel(right, screen.y) == LIGHT_GREEN &&
           pixel(screen.x, bottom) == LIGHT_GREEN && pixel(right, bottom) == LIGHT_GREEN &&
           pixel(middle_x, middle_y) == WHITE;
}

// Guards against a full-screen window left at the screen's old size when the screen shrinks
// or grows (the picture cropped and off-centre, or a strip of the screen uncovered, or an
// edge row or column lost to drawing set up for the old size), and against full screen
// entered at the size the screen had when the program started.
TEST_P(ScreenSizeTest, FullScreenFollowsTheScreenSize) {
    ProgramOnScreen program(DIAGONAL_PROGRAM_PATH, START_WIDTH, START_HEIGHT, {},
                            GetParam().management);
    // The diagonal program asks for full screen, stretched, once its start-up screen has been seen.
    expect_fills(program, FullscreenMode::stretch, FIRST_PICTURE_BOUND);

    struct Size {
        int width, height;
    };
    // Shrinks, grows back, and to another shape than the page's and the first screens'.
    const Size sizes[] = {{1280, 720}, {1920, 1080}, {1024, 768}};
    for (const Size& size : sizes) {
        SCOPED_TRACE(::testing::Message() << "screen " << size.width << "x" << size.height);
        program.x.set_screen_size(size.width, size.height);
        expect_fills(program, FullscreenMode::stretch, FIT_BOUND);
    }

    // Square pixels leave bars whose width depends on the screen's shape.
    program.x.give_focus(program.window);
    program.x.press_key(XK_Return, {XK_Alt_L});
    program.x.press_key(XK_Return, {XK_Alt_L});
    {
        SCOPED_TRACE("square pixels");
        expect_fills(program, FullscreenMode::square, FIT_BOUND);
    }

    // Windowed while the screen changes size, then full screen again: at the new size.
    program.x.press_key(XK_Return, {XK_Alt_L});
    program.x.press_key(XK_Return, {XK_Alt_L});
    ASSERT_TRUE(wait_until(
        [&] {
            const std::optional<WindowInfo> info = program.x.window_info(program.window);
            return info && info->rect.width == PAGE_WIDTH;
        },
        FIT_BOUND))
        << "the window never became windowed";
    program.x.set_screen_size(1280, 720);
    program.x.give_focus(program.window);
    program.x.press_key(XK_Return, {XK_Alt_L});
    SCOPED_TRACE("full screen entered on a screen of 1280x720");
    expect_fills(program, FullscreenMode::stretch, FIT_BOUND);
}

// Guards against a picture misplaced or black for seconds after the screen changes size with
// no window manager (the window followed at once, but the drawings went on at the old size,
// or into the GL's buffers of the old size while regions were shown): from each change to the
// whole page placed right, on a screen that grows to four times its first size, while
// pictures keep coming. The time each took is printed.
TEST(LargeScreenSizeTest, TheWholePageIsPlacedSoonAfterEachChange) {
    constexpr int LARGEST_WIDTH = 3840, LARGEST_HEIGHT = 2160;
    constexpr int ROUNDS = 3;
    ProgramOnScreen program(
        std::make_unique<XorgServer>(START_WIDTH, START_HEIGHT, LARGEST_WIDTH, LARGEST_HEIGHT),
        DIAGONAL_PROGRAM_PATH, {}, WindowManagement::none, {"TQ_DIAGONAL_BLINK=1"});
    expect_fills(program, FullscreenMode::stretch, FIRST_PICTURE_BOUND);

    struct Size {
        int width, height;
    };
    const Size sizes[] = {
        {1280, 720}, {LARGEST_WIDTH, LARGEST_HEIGHT}, {START_WIDTH, START_HEIGHT}};
    std::vector<milliseconds> latencies;
    for (int round = 0; round < ROUNDS; ++round) {
        for (const Size& size : sizes) {
            SCOPED_TRACE(::testing::Message()
                         << "round " << round << ", screen " << size.width << "x" << size.height);
            std::optional<Clock::time_point> filled_at;
            const Clock::time_point changed = Clock::now();
            program.x.set_screen_size(size.width, size.height);
            // The server has the new size, and has told the program.
            const Clock::time_point answered = Clock::now();
            const ScreenRect screen{0, 0, size.width, size.height};
            const bool probed = wait_until([&] { return stretched_page_probed(program.x, screen); },
                                           FIT_BOUND, milliseconds{5});
            const Clock::time_point probed_at = Clock::now();
            // The whole screen, as it then stays.
            expect_fills(program, FullscreenMode::stretch, FIT_BOUND, &filled_at);
            if (!filled_at) return;
            ASSERT_TRUE(probed) << "the page filled the screen, but its corners or its diagonal "
                                   "never showed where the probe looks";
            const auto took = std::chrono::duration_cast<milliseconds>(probed_at - answered);
            std::cout << "screen " << size.width << "x" << size.height << ": the page placed right "
                      << took.count() << " ms after the server's answer ("
                      << std::chrono::duration_cast<milliseconds>(answered - changed).count()
                      << " ms the change itself took)\n";
            latencies.push_back(took);
        }
    }
    std::sort(latencies.begin(), latencies.end());
    std::cout << "from the server's answer to a change of the screen's size to the page placed "
                 "right, over "
              << latencies.size() << " changes: median " << latencies[latencies.size() / 2].count()
              << " ms, worst " << latencies.back().count() << " ms\n";
}

INSTANTIATE_TEST_SUITE_P(Management, ScreenSizeTest,
                         ::testing::Values(ManagementCase{"unmanaged", WindowManagement::none},
                                           ManagementCase{"openbox", WindowManagement::openbox}),
                         [](const ::testing::TestParamInfo<ManagementCase>& info) {
                             return info.param.name;
                         });

}  // namespace
}  // namespace tq::e2e
