// End-to-end test of what desktop shells read to match the window to its program: WM_CLASS
// (which the desktop entry's StartupWMClass names), _NET_WM_PID and _NET_WM_ICON.
#include "runtime/app/window_identity.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "tests/e2e/benchmark_screens.h"
#include "tests/e2e/rig/program_on_screen.h"
#include "tests/e2e/rig/wait.h"

namespace tq::e2e {
namespace {

using std::chrono::milliseconds;

// The properties come right after the window is created, which may be just after it shows.
constexpr milliseconds PROPERTY_BOUND = answer_bound(milliseconds{1000});
// Sizes a desktop uses for a window's icon, from a panel's to a task switcher's.
constexpr unsigned long SMALLEST_ICON = 16;
constexpr unsigned long LARGEST_ICON = 256;

// Guards against a window a desktop shell cannot match to the desktop entry (whose
// StartupWMClass is Tessaloquine) or to its process, and one that has no icon, an icon
// whose sizes do not add up to its data, or one that is not the runtime's drawing.
TEST(WindowIdentityTest, TheWindowNamesItsClassItsProcessAndItsIcon) {
    ProgramOnScreen program(SHORT_PROGRAM_PATH, SCREEN_WIDTH, SCREEN_HEIGHT);
    const std::string expected_class("tessaloquine\0Tessaloquine\0", 26);
    EXPECT_TRUE(wait_until([&] { return program.x.window_class(program.window) == expected_class; },
                           PROPERTY_BOUND))
        << "WM_CLASS is " << program.x.window_class(program.window).value_or("not set");
    // The server may carry out the program's later requests, which set the other properties,
    // after it has answered the test's reads.
    const std::vector<unsigned long> pid{static_cast<unsigned long>(program.run.pid())};
    EXPECT_TRUE(wait_until(
        [&] { return program.x.cardinals(program.window, "_NET_WM_PID") == pid; }, PROPERTY_BOUND))
        << "_NET_WM_PID is not " << pid[0];
    std::vector<unsigned long> icon;
    wait_until(
        [&] {
            icon = program.x.cardinals(program.window, "_NET_WM_ICON")
                       .value_or(std::vector<unsigned long>{});
            return !icon.empty();
        },
        PROPERTY_BOUND);
    ASSERT_FALSE(icon.empty()) << "no _NET_WM_ICON";
    // A run of images, each its width, its height, then its ARGB pixels row by row.
    std::set<std::pair<unsigned long, unsigned long>> sizes;
    for (std::size_t at = 0; at < icon.size();) {
        ASSERT_GE(icon.size() - at, 2u) << "an image without its height at item " << at;
        const unsigned long width = icon[at], height = icon[at + 1];
        ASSERT_TRUE(width >= SMALLEST_ICON && width <= LARGEST_ICON && height >= SMALLEST_ICON &&
                    height <= LARGEST_ICON)
            << width << "x" << height << " at item " << at;
        const std::size_t pixels = width * height;
        ASSERT_LE(pixels, icon.size() - at - 2)
            << "a " << width << "x" << height << " image cut short";
        std::size_t opaque = 0;
        std::set<unsigned long> colours;
        for (std::size_t i = at + 2; i < at + 2 + pixels; ++i) {
            if ((icon[i] >> 24) != 0) ++opaque;
            colours.insert(icon[i]);
        }
        EXPECT_GE(opaque, pixels / 2) << width << "x" << height << " is mostly see-through";
        EXPECT_GE(colours.size(), 3u) << width << "x" << height << " is a plain patch";
        sizes.insert({width, height});
        at += 2 + pixels;
    }
    EXPECT_TRUE(sizes.count({16, 16}) == 1 && sizes.count({32, 32}) == 1)
        << "a desktop scales a single size badly; the icon has " << sizes.size() << " sizes";
    // The very pixels the runtime drew: a mix-up of channels, rows or images keeps every
    // count above.
    const std::vector<std::uint32_t> drawn = window_icon_images();
    EXPECT_TRUE(std::equal(icon.begin(), icon.end(), drawn.begin(), drawn.end()))
        << "the icon's items are not the runtime's drawing of it";
    expect_no_sanitizer_report(program.run);
}

}  // namespace
}  // namespace tq::e2e
