// End-to-end tests of the runtime's window under its own Xvfb: the window and picture
// with the diagonal program (start-up screen, then title, full screen and a diagonal in
// mode 9), closing and a missing display with the real program.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <iterator>
#include <optional>
#include <random>
#include <string>
#include <thread>

#include "tests/e2e/rig/program_on_screen.h"
#include "tests/e2e/rig/program_run.h"
#include "tests/e2e/rig/screen_image.h"
#include "tests/e2e/rig/wait.h"
#include "tests/e2e/rig/window_close.h"
#include "tests/e2e/rig/xvfb_server.h"
#include "tests/support/test_seed.h"

namespace tq::e2e {
namespace {

using testing::test_seed;
using testing::TestSeed;

using std::chrono::milliseconds;

// A close ends an idle machine's program within about 100 ms; this says only that it ends.
constexpr milliseconds CLOSE_BOUND = answer_bound(milliseconds{5000});
constexpr milliseconds FULL_SCREEN_BOUND{10000};
constexpr milliseconds FIT_BOUND = answer_bound(milliseconds{3000});
// The next change waits until the drawings that followed the last fit are done: one that is
// under way when the window becomes 20000x20000 fills and shows that size, which takes
// seconds on a software renderer before the program learns of the change.
constexpr milliseconds SETTLE{500};
constexpr milliseconds PICTURE_BOUND{5000};
constexpr milliseconds STARTUP_PICTURE_BOUND{1500};
constexpr milliseconds NO_DISPLAY_EXIT_BOUND{10000};
constexpr milliseconds WINDOW_GONE_BOUND{5000};

// The 640x350 page stretches exactly 2x on this screen.
constexpr int STRETCH_SCREEN_WIDTH = 1280;
constexpr int STRETCH_SCREEN_HEIGHT = 700;
constexpr int STRETCH = 2;
constexpr int PAGE_WIDTH = 640;
constexpr int PAGE_HEIGHT = 350;
constexpr std::uint32_t BLACK = 0x000000;
constexpr std::uint32_t LIGHT_GREEN = 0x55FF55;
constexpr std::uint32_t WHITE = 0xFFFFFF;
// The square the diagonal program blinks with TQ_DIAGONAL_BLINK=1, on the screen.
constexpr int BLINK_PIXELS = 20 * 20 * STRETCH * STRETCH;

// The diagonal program's diagonal: page pixels (270 + i, 100 + i) for i in 0..99, colour 15;
// and its frame, the page's first and last rows and columns, colour 10.
std::uint32_t expected_stretched_pixel(int screen_x, int screen_y) {
    const int x = screen_x / STRETCH, y = screen_y / STRETCH;
    if (x == 0 || y == 0 || x == PAGE_WIDTH - 1 || y == PAGE_HEIGHT - 1) return LIGHT_GREEN;
    const int i = y - 100;
    const bool on_diagonal = i >= 0 && i < 100 && x == 270 + i;
    return on_diagonal ? WHITE : BLACK;
}

int count_pixels_unlike(const ScreenImage& image, std::uint32_t (*expected)(int, int)) {
    int wrong = 0;
    for (int y = image.rect.y; y < image.rect.y + image.rect.height; ++y) {
        for (int x = image.rect.x; x < image.rect.x + image.rect.width; ++x) {
            if (image.at(x, y) != expected(x, y)) ++wrong;
        }
    }
    return wrong;
}

std::string picture_file(const char* name) {
    return std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + "-" +
           name + ".ppm";
}

// Guards against a wrong start-up window: its size, its default title, stray pixels, and a
// start-up screen never drawn (on a white root, which shows through an undrawn window).
TEST(RuntimeWindowTest, StartupWindowIs640x400UntitledAndBlack) {
    XvfbServer xvfb(STRETCH_SCREEN_WIDTH, STRETCH_SCREEN_HEIGHT, XvfbServer::Root::white);
    ProgramRun run(DIAGONAL_PROGRAM_PATH, xvfb.display_name());
    XSession x(xvfb.display_name());
    const std::optional<WindowId> window =
        x.wait_for_program_window(run.pid(), WINDOW_APPEAR_BOUND);
    ASSERT_TRUE(window.has_value()) << "stderr:\n" << run.stderr_text();
    const std::optional<WindowInfo> info = x.window_info(*window);
    ASSERT_TRUE(info.has_value());
    EXPECT_EQ(info->rect.width, 640);
    EXPECT_EQ(info->rect.height, 400);
    EXPECT_EQ(info->title, "Untitled");

    // The diagonal program keeps its start-up screen for two seconds, so the first picture is the
    // start-up screen.
    ScreenImage image;
    int lit = 0;
    wait_until(
        [&] {
            image = x.read_screen(info->rect);
            lit = image.empty() ? -1 : count_pixels_unlike(image, [](int, int) { return BLACK; });
            return lit == 0;
        },
        STARTUP_PICTURE_BOUND);
    if (lit != 0) save_ppm(image, picture_file("window"));
    EXPECT_EQ(lit, 0) << "pixels other than black in the start-up window, picture saved as "
                      << picture_file("window");
}

// Guards against a full-screen window that misses part of the screen, a title that never
// arrives, and a picture that is not the page stretched with nearest-pixel scaling, its edges
// included.
TEST(RuntimeWindowTest, FullScreenRequestFillsTheScreenWithTheStretchedPage) {
    ProgramOnScreen program(DIAGONAL_PROGRAM_PATH, STRETCH_SCREEN_WIDTH, STRETCH_SCREEN_HEIGHT);
    const ScreenRect screen = program.x.screen_rect();
    std::optional<WindowInfo> info;
    const bool filled = wait_until(
        [&] {
            info = program.x.window_info(program.window);
            return info && info->title == "Tessaloquine" && info->rect.x == screen.x &&
                   info->rect.y == screen.y && info->rect.width == screen.width &&
                   info->rect.height == screen.height;
        },
        FULL_SCREEN_BOUND);
    ASSERT_TRUE(info.has_value());
    EXPECT_TRUE(filled) << "window at " << info->rect.width << "x" << info->rect.height << "+"
                        << info->rect.x << "+" << info->rect.y << " titled \"" << info->title
                        << "\"; screen " << screen.width << "x" << screen.height;

    ScreenImage image;
    wait_until(
        [&] {
            image = program.x.read_screen(screen);
            return count_pixels_unlike(image, expected_stretched_pixel) == 0;
        },
        PICTURE_BOUND);
    const int wrong = count_pixels_unlike(image, expected_stretched_pixel);
    if (wrong != 0) save_ppm(image, picture_file("screen"));
    EXPECT_EQ(wrong, 0) << "pixels unlike the stretched diagonal, picture saved as "
                        << picture_file("screen");
}

// Guards against a full-screen window without a window manager left where another client
// put it (1x1, far larger than the screen, off the screen), as it used to stay even after a
// key: with nobody else to look after it, the program makes it cover the screen again.
TEST(RuntimeWindowTest, FullScreenWithoutAManagerCoversTheScreenAgainAfterAnotherClient) {
    ProgramOnScreen program(DIAGONAL_PROGRAM_PATH, STRETCH_SCREEN_WIDTH, STRETCH_SCREEN_HEIGHT);
    const ScreenRect screen = program.x.screen_rect();
    std::optional<WindowInfo> info;
    const auto covers_screen = [&] {
        info = program.x.window_info(program.window);
        return info && info->rect.x == screen.x && info->rect.y == screen.y &&
               info->rect.width == screen.width && info->rect.height == screen.height;
    };
    const auto described = [&] {
        return info ? std::to_string(info->rect.width) + "x" + std::to_string(info->rect.height) +
                          "+" + std::to_string(info->rect.x) + "+" + std::to_string(info->rect.y)
                    : std::string("no window");
    };
    ASSERT_TRUE(wait_until(covers_screen, FULL_SCREEN_BOUND)) << described();
    const ScreenRect places[] = {
        {0, 0, 1, 1},
        {0, 0, 20000, 20000},
        {5000, 5000, screen.width, screen.height},
        {-200, -100, screen.width, screen.height},
    };
    for (const ScreenRect& place : places) {
        std::this_thread::sleep_for(SETTLE);
        SCOPED_TRACE(std::to_string(place.width) + "x" + std::to_string(place.height) + "+" +
                     std::to_string(place.x) + "+" + std::to_string(place.y));
        program.x.move_resize_window(program.window, place);
        EXPECT_TRUE(wait_until(covers_screen, FIT_BOUND)) << "the window stayed " << described();
    }
    EXPECT_TRUE(program.run.wait_exit(milliseconds{0}).running());
}

// The largest resident set the process has had, in kB; 0 when it cannot be read.
long peak_resident_kb(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmHWM:", 0) == 0) return std::strtol(line.c_str() + 6, nullptr, 10);
    }
    return 0;
}

// Guards against a full-screen window without a window manager drawn at a size another client
// forced on it in the middle of the program's drawings: the GL fills and shows that size
// (20000x20000 takes seconds and hundreds of MB) before the program fits the window back.
// Each move comes the moment the program has fitted the window back, over and over, while
// pictures keep coming.
TEST(RuntimeWindowTest, FullScreenWithoutAManagerIsNeverDrawnAtASizeAnotherClientForced) {
    // The old fault showed in about one round of fifty.
    constexpr int ROUNDS = SANITIZER_BUILD ? 10 : 200;
    // Far below what one drawing of 20000x20000 takes (1.6 GB), far above the drawings of
    // this screen (3.6 MB a buffer).
    constexpr long MOST_GROWTH_KB = 200 * 1024;
    ProgramOnScreen program(DIAGONAL_PROGRAM_PATH, STRETCH_SCREEN_WIDTH, STRETCH_SCREEN_HEIGHT, {},
                            WindowManagement::none, {"TQ_DIAGONAL_BLINK=1"});
    const ScreenRect screen = program.x.screen_rect();
    const auto page_fills_screen = [&] {
        const std::optional<WindowInfo> info = program.x.window_info(program.window);
        return info && info->rect.x == screen.x && info->rect.y == screen.y &&
               info->rect.width == screen.width && info->rect.height == screen.height &&
               count_pixels_unlike(program.x.read_screen(screen), expected_stretched_pixel) <=
                   BLINK_PIXELS;
    };
    ASSERT_TRUE(wait_until(page_fills_screen, FULL_SCREEN_BOUND)) << "no full-screen picture";
    const long peak_before = peak_resident_kb(program.run.pid());
    const ScreenRect places[] = {
        {0, 0, 20000, 20000},
        {0, 0, 1, 1},
        {5000, 5000, screen.width, screen.height},
        {-200, -100, screen.width, screen.height},
    };
    const auto covers_screen = [&] {
        const std::optional<WindowInfo> info = program.x.window_info(program.window);
        return info && info->rect.x == screen.x && info->rect.y == screen.y &&
               info->rect.width == screen.width && info->rect.height == screen.height;
    };
    for (int round = 0; round < ROUNDS; ++round) {
        for (const ScreenRect& place : places) {
            ASSERT_TRUE(wait_until(covers_screen, FIT_BOUND, milliseconds{0}))
                << "the window was not fitted back in round " << round
                << ": the program drew at the size another client gave, or stands still";
            program.x.move_resize_window(program.window, place);
        }
    }
    const auto moved = std::chrono::steady_clock::now();
    EXPECT_TRUE(wait_until(page_fills_screen, FIT_BOUND))
        << "the page never filled the screen again";
    const auto took =
        std::chrono::duration_cast<milliseconds>(std::chrono::steady_clock::now() - moved);
    std::cout << "from the last of " << ROUNDS * std::size(places)
              << " moves to the page filling the screen again: " << took.count() << " ms\n";
    const long growth = peak_resident_kb(program.run.pid()) - peak_before;
    EXPECT_LT(growth, MOST_GROWTH_KB) << "the program's resident set grew by " << growth
                                      << " kB: it drew at a size another client gave";
    EXPECT_TRUE(program.run.wait_exit(milliseconds{0}).running());
}

// Guards against a close that is ignored, ends with a non-zero status or a signal, or lets
// the toolkit destroy the window while the program still runs. Sent as soon as the window
// is mapped, while the program may still be setting it up.
TEST(RuntimeWindowTest, CloseRequestEndsTheProcessWithStatusZero) {
    ProgramOnScreen program(PROGRAM_PATH, STRETCH_SCREEN_WIDTH, STRETCH_SCREEN_HEIGHT);
    const CloseOutcome outcome =
        close_window_and_wait(program.x, program.run, program.window, CLOSE_BOUND);
    EXPECT_TRUE(outcome.ended_in_time()) << outcome;
    EXPECT_TRUE(outcome.status.exited_with(0)) << outcome;
    EXPECT_FALSE(outcome.window_destroyed_before_exit) << outcome;
    EXPECT_EQ(program.run.stdout_text(), "") << "a report of a run that ended early";
}

// Guards against a close that hangs or misbehaves at some moment of the program's life: on
// the start-up screen, during the switch to full screen, or once the program waits.
TEST(RuntimeWindowTest, CloseAtRandomMomentsAlwaysEndsWithStatusZero) {
    // A sanitizer's finding needs a moment's path taken, the normal build the moment itself.
    constexpr int RUNS = SANITIZER_BUILD ? 8 : 20;
    constexpr int MAX_DELAY_MS = 3000;
    const TestSeed seed = test_seed();
    SCOPED_TRACE(::testing::Message() << seed);
    std::mt19937 random(seed.value);
    std::uniform_int_distribution<int> delay_ms(0, MAX_DELAY_MS);

    XvfbServer xvfb(STRETCH_SCREEN_WIDTH, STRETCH_SCREEN_HEIGHT);
    XSession x(xvfb.display_name());
    for (int i = 0; i < RUNS; ++i) {
        const int delay = delay_ms(random);
        SCOPED_TRACE(::testing::Message()
                     << "run " << i << ", close " << delay << " ms after the window appeared");
        ProgramRun run(PROGRAM_PATH, xvfb.display_name());
        const std::optional<WindowId> window =
            x.wait_for_program_window(run.pid(), WINDOW_APPEAR_BOUND);
        ASSERT_TRUE(window.has_value()) << "stderr:\n" << run.stderr_text();
        std::this_thread::sleep_for(milliseconds{delay});

        const CloseOutcome outcome = close_window_and_wait(x, run, *window, CLOSE_BOUND);
        EXPECT_TRUE(outcome.ended_in_time()) << outcome;
        EXPECT_TRUE(outcome.status.exited_with(0)) << outcome;
        EXPECT_FALSE(outcome.window_destroyed_before_exit) << outcome;
        EXPECT_EQ(run.stdout_text(), "") << "a report of a run that ended early";
        // The next run must not find this run's window.
        ASSERT_TRUE(wait_until([&] { return x.window_destroyed(*window); }, WINDOW_GONE_BOUND));
    }
}

// Guards against a crash or a silent exit when there is no X display to open, and against
// more than that one line when the server refuses the program: the library prints the
// server's reason at every connection that is refused, and the toolkit adds its own line.
TEST(RuntimeWindowTest, NoDisplayGivesOneLineOnStderrAndNonZeroExit) {
    XvfbServer refusing(320, 200, XvfbServer::Root::black, XvfbServer::Access::refused);
    struct Case {
        const char* name;
        std::optional<std::string> display;
        const char* reason;  // the server's, in the line
    };
    const Case cases[] = {
        {"DISPLAY unset", std::nullopt, ""},
        {"DISPLAY where no server listens", unused_display_name(), ""},
        {"DISPLAY that names no display", std::string("no display"), ""},
        {"a server that refuses the client", refusing.display_name(), "Authorization required"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // No cookie of the test runner's may reach a server that asks for one.
        ProgramRun run(PROGRAM_PATH, c.display, {}, {}, {"XAUTHORITY=/nonexistent"});
        const ExitStatus status = run.wait_exit(NO_DISPLAY_EXIT_BOUND);
        EXPECT_TRUE(status.exited_with(1)) << status << " (the README's status without a display)";
        const std::string errors = run.stderr_text();
        EXPECT_FALSE(errors.empty());
        EXPECT_EQ(errors.find('\n'), errors.size() - 1) << "not one line:\n" << errors;
        EXPECT_NE(errors.find("display"), std::string::npos) << errors;
        if (c.display) {
            EXPECT_NE(errors.find(*c.display), std::string::npos) << errors;
        }
        EXPECT_NE(errors.find(c.reason), std::string::npos) << errors;
    }
}

}  // namespace
}  // namespace tq::e2e
