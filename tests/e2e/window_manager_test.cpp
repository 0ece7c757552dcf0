// End-to-end test of Alt+Enter under window managers that refuse the windowed size: i3 tiles
// every window, and openbox keeps a maximised window at its size. Every step of the cycle
// must be carried out promptly and show the whole picture where the placement puts it, the
// windowed one included (scaled to the window the manager granted, its shape kept).
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <optional>
#include <set>
#include <string>
#include <thread>

#include "tests/e2e/diagonal_on_screen.h"
#include "tests/e2e/rig/program_on_screen.h"
#include "tests/e2e/rig/wait.h"

// Xlib last: its macros would clash with the headers above.
#include <X11/Xlib.h>
#include <X11/keysym.h>

namespace tq::e2e {
namespace {

using std::chrono::milliseconds;

// A screen of another shape than the page, so that each placement puts the diagonal apart.
constexpr int SCREEN_WIDTH = 1280;
constexpr int SCREEN_HEIGHT = 1024;
constexpr int PAGE_WIDTH = 640;
constexpr int PAGE_HEIGHT = 350;
constexpr milliseconds FIRST_PICTURE_BOUND = answer_bound(milliseconds{10000});
constexpr milliseconds STEP_BOUND = answer_bound(milliseconds{1000});

// Where the diagonal's bright pixels are on the screen, within the window.
Box diagonal_on_screen(XSession& x, WindowId window) {
    const std::optional<WindowInfo> info = x.window_info(window);
    if (!info) return {};
    return diagonal_shown(x, info->rect);
}

// Windowed in a window of another size: the whole picture, its shape kept.
FullscreenMode mode_in(const WindowInfo& info, FullscreenMode mode) {
    if (mode == FullscreenMode::off &&
        (info.rect.width != PAGE_WIDTH || info.rect.height != PAGE_HEIGHT))
        return FullscreenMode::square;
    return mode;
}

// Where the placement puts the diagonal in the window as it is now, on the screen.
std::optional<Box> expected_diagonal(XSession& x, WindowId window, FullscreenMode mode) {
    const std::optional<WindowInfo> info = x.window_info(window);
    if (!info) return std::nullopt;
    return diagonal_placed(info->rect, mode_in(*info, mode));
}

// What is wrong with the page's edges in the window as it is now.
std::string edges_wrong(XSession& x, WindowId window, FullscreenMode mode, bool smooth) {
    const std::optional<WindowInfo> info = x.window_info(window);
    if (!info) return "no window";
    return frame_edges_wrong(x.read_screen(info->rect), mode_in(*info, mode),
                             smooth && mode != FullscreenMode::off);
}

// What a user's maximise button asks of an EWMH window manager.
void maximise(const std::string& display_name, WindowId window) {
    Display* display = XOpenDisplay(display_name.c_str());
    ASSERT_NE(display, nullptr);
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, "_NET_WM_STATE", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = 1;  // add
    event.xclient.data.l[1] =
        static_cast<long>(XInternAtom(display, "_NET_WM_STATE_MAXIMIZED_VERT", False));
    event.xclient.data.l[2] =
        static_cast<long>(XInternAtom(display, "_NET_WM_STATE_MAXIMIZED_HORZ", False));
    event.xclient.data.l[3] = 1;  // a normal application
    XSendEvent(display, DefaultRootWindow(display), False,
               SubstructureRedirectMask | SubstructureNotifyMask, &event);
    XSync(display, False);
    XCloseDisplay(display);
}

// Guards against a windowed start under a tiling manager that shows nothing: the manager
// never answers the size asked, and the title drawn in the corner while the answer was
// awaited was never placed again for the window the manager gave.
TEST(TiledWindowTest, AWindowedStartShowsTheTitleScaledToTheTile) {
    ProgramOnScreen program(PROGRAM_PATH, SCREEN_WIDTH, SCREEN_HEIGHT, {"--windowed"},
                            WindowManagement::i3);
    // The title's three colours, and its lines reaching past where the unscaled page ends.
    const auto title_scaled = [&] {
        const std::optional<WindowInfo> info = program.x.window_info(program.window);
        if (!info) return false;
        const ScreenImage image = program.x.read_screen(info->rect);
        if (image.empty()) return false;
        std::set<std::uint32_t> colours;
        int right = -1;
        for (int y = 0; y < info->rect.height; ++y) {
            for (int x = 0; x < info->rect.width; ++x) {
                const std::uint32_t colour =
                    image.pixels[static_cast<std::size_t>(y * info->rect.width + x)];
                if (colour == 0) continue;
                colours.insert(colour);
                right = std::max(right, x);
            }
        }
        return colours.size() >= 3 && right >= PAGE_WIDTH;
    };
    EXPECT_TRUE(wait_until(title_scaled, FIRST_PICTURE_BOUND, milliseconds{50}))
        << "the tiled window never showed the title scaled to it";
}

struct ManagerCase {
    const char* name;
    WindowManagement management;
    bool maximise_when_windowed;
};

void PrintTo(const ManagerCase& c, std::ostream* out) { *out << c.name; }

class RefusedSizeTest : public ::testing::TestWithParam<ManagerCase> {};

// Guards against Alt+Enter waiting for ever for a windowed size the manager never grants
// (the picture stuck unscaled in the corner, every later key ignored), and against a
// windowed picture that does not fit the window it got or loses an edge row or column in it.
TEST_P(RefusedSizeTest, EveryAltEnterStepIsCarriedOutAndShowsTheWholePicture) {
    const ManagerCase& c = GetParam();
    ProgramOnScreen program(DIAGONAL_PROGRAM_PATH, SCREEN_WIDTH, SCREEN_HEIGHT, {}, c.management);
    program.x.give_focus(program.window);
    struct Step {
        FullscreenMode mode;
        bool smooth;
    };
    // The diagonal where the placement puts it, and the page's edges on the placement's.
    const auto shows = [&](const Step& step) {
        const std::optional<Box> expected = expected_diagonal(program.x, program.window, step.mode);
        return expected && near(diagonal_on_screen(program.x, program.window), *expected) &&
               edges_wrong(program.x, program.window, step.mode, step.smooth).empty();
    };
    // The diagonal program asks for full screen, stretched, once its start-up screen has been seen.
    ASSERT_TRUE(wait_until(
        [&] {
            return shows({FullscreenMode::stretch, false});
        },
        FIRST_PICTURE_BOUND, milliseconds{50}))
        << describe(diagonal_on_screen(program.x, program.window)) << "; "
        << edges_wrong(program.x, program.window, FullscreenMode::stretch, false);
    // Stretched smoothed, square, square smoothed, windowed, and round again.
    const Step cycle[] = {{FullscreenMode::stretch, true},
                          {FullscreenMode::square, false},
                          {FullscreenMode::square, true},
                          {FullscreenMode::off, false},
                          {FullscreenMode::stretch, false}};
    for (int round = 0; round < 2; ++round) {
        for (int step = 0; step < 5; ++step) {
            SCOPED_TRACE(::testing::Message() << "round " << round << ", step " << step);
            program.x.give_focus(program.window);
            program.x.press_key(XK_Return, {XK_Alt_L});
            const FullscreenMode mode = cycle[step].mode;
            const bool shown =
                wait_until([&] { return shows(cycle[step]); }, STEP_BOUND, milliseconds{20});
            const std::optional<Box> expected = expected_diagonal(program.x, program.window, mode);
            EXPECT_TRUE(shown) << "shown "
                               << describe(diagonal_on_screen(program.x, program.window))
                               << ", expected " << (expected ? describe(*expected) : "no window")
                               << "; "
                               << edges_wrong(program.x, program.window, mode, cycle[step].smooth);
            if (mode == FullscreenMode::off && c.maximise_when_windowed && round == 0) {
                maximise(program.server->display_name(), program.window);
                EXPECT_TRUE(wait_until(
                    [&] {
                        const std::optional<WindowInfo> info =
                            program.x.window_info(program.window);
                        return info && info->rect.width > PAGE_WIDTH;
                    },
                    STEP_BOUND));
                EXPECT_TRUE(
                    wait_until([&] { return shows(cycle[step]); }, STEP_BOUND, milliseconds{20}))
                    << "the maximised window's picture; "
                    << edges_wrong(program.x, program.window, mode, false);
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Managers, RefusedSizeTest,
    ::testing::Values(ManagerCase{"tiling", WindowManagement::i3, false},
                      ManagerCase{"maximised", WindowManagement::openbox, true}),
    [](const ::testing::TestParamInfo<ManagerCase>& info) { return info.param.name; });

}  // namespace
}  // namespace tq::e2e
