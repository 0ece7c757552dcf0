// End-to-end test of drawing only what changed: the window after a picture drawn and shown
// only in its changed part must equal, pixel for pixel, the window after the whole picture is
// drawn again (which uncovering the window forces), in every full-screen mode, on a screen
// the page does not fit a whole number of times; on a plain screen and under compositing
// managers, which show the window from a picture of it kept off the screen (and so give an
// uncovered window nothing to draw: there the test has the server wipe part of the window
// instead, as uncovering it would without a compositor).
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "tests/e2e/page_picture.h"
#include "tests/e2e/rig/compositor.h"
#include "tests/e2e/rig/program_on_screen.h"
#include "tests/e2e/rig/program_run.h"
#include "tests/e2e/rig/screen_image.h"
#include "tests/e2e/rig/wait.h"

// Xlib's key symbols last: its macros would clash with the headers above.
#include <X11/keysym.h>

namespace tq::e2e {
namespace {

using std::chrono::milliseconds;

constexpr int SCREEN_WIDTH = 1366;
constexpr int SCREEN_HEIGHT = 768;
constexpr int STEPS_PER_MODE = 5;
constexpr milliseconds FULL_SCREEN_BOUND{20000};
constexpr milliseconds CHANGE_BOUND{5000};
constexpr milliseconds STEADY_FOR{300};
constexpr milliseconds POLL{100};
constexpr milliseconds COVERED_FOR{150};

const char* const MODE_NAMES[] = {"stretch", "stretch smoothed", "square pixels",
                                  "square pixels smoothed"};

ScreenImage whole_screen(XSession& x) { return x.read_screen({0, 0, SCREEN_WIDTH, SCREEN_HEIGHT}); }

int pixels_unlike(const ScreenImage& a, const ScreenImage& b) {
    if (a.pixels.size() != b.pixels.size()) return -1;
    int unlike = 0;
    for (std::size_t i = 0; i < a.pixels.size(); ++i) unlike += a.pixels[i] != b.pixels[i];
    return unlike;
}

// The screen once it differs from `before` (when given) and has stayed the same a while.
ScreenImage settled_screen(XSession& x, const std::optional<ScreenImage>& before) {
    ScreenImage shown = whole_screen(x);
    if (before) {
        wait_until([&] { return pixels_unlike(shown = whole_screen(x), *before) != 0; },
                   CHANGE_BOUND, POLL);
    }
    const auto deadline = std::chrono::steady_clock::now() + CHANGE_BOUND;
    auto steady_since = std::chrono::steady_clock::now();
    while (std::chrono::steady_clock::now() < deadline &&
           std::chrono::steady_clock::now() - steady_since < STEADY_FOR) {
        std::this_thread::sleep_for(POLL);
        ScreenImage again = whole_screen(x);
        if (pixels_unlike(again, shown) != 0) steady_since = std::chrono::steady_clock::now();
        shown = std::move(again);
    }
    return shown;
}

// The screen's pixels that do not show what a full-screen stretch of `page` shows, to a
// nearest texel: the texel under the pixel's centre, or, where that centre lies within
// EDGE_SLACK of a texel's edge, the one across it. -1 when the screen is not the screen's
// size.
constexpr double EDGE_SLACK = 0.01;

int pixels_unlike_stretched(const ScreenImage& screen, const PagePicture& page) {
    if (screen.rect.width != SCREEN_WIDTH || screen.rect.height != SCREEN_HEIGHT) return -1;
    const auto texels = [](int pixel, int screen_size, int page_size) {
        const double at = (pixel + 0.5) * page_size / screen_size;
        const int texel = static_cast<int>(at);
        const double within = at - texel;
        int other = texel;
        if (within < EDGE_SLACK && texel > 0) other = texel - 1;
        if (within > 1 - EDGE_SLACK && texel + 1 < page_size) other = texel + 1;
        return std::pair{texel, other};
    };
    int unlike = 0;
    for (int y = 0; y < SCREEN_HEIGHT; ++y) {
        const auto [row, other_row] = texels(y, SCREEN_HEIGHT, PAGE_HEIGHT);
        for (int x = 0; x < SCREEN_WIDTH; ++x) {
            const auto [column, other_column] = texels(x, SCREEN_WIDTH, PAGE_WIDTH);
            const std::uint32_t shown = screen.at(x, y);
            unlike += shown != page.at(column, row) && shown != page.at(other_column, row) &&
                      shown != page.at(column, other_row) &&
                      shown != page.at(other_column, other_row);
        }
    }
    return unlike;
}

struct CompositingCase {
    const char* name;
    Compositing compositing;
};

void PrintTo(const CompositingCase& c, std::ostream* out) { *out << c.name; }

class PresentationTest : public ::testing::TestWithParam<CompositingCase> {};

// Guards the drawing of the changed part only: a region that misses a changed pixel, a
// margin too thin for smoothing, a stale part of the window, or an uncovered window left
// undrawn all make the two pictures differ. Under a compositor, a changed part shown
// without the compositor learning of it leaves the old picture on the screen. In the plain
// stretch, the picture is also checked against the page the program drew, so that a wrong
// upload, which both drawings would show alike, is seen too.
TEST_P(PresentationTest, DrawingTheChangedPartShowsWhatDrawingEverythingShows) {
    const std::string dump_dir = ::testing::TempDir();
    ProgramOnScreen program(PICTURE_STEPS_PROGRAM_PATH, SCREEN_WIDTH, SCREEN_HEIGHT, {},
                            WindowManagement::none, {"TQ_PAGE_DUMP_DIR=" + dump_dir},
                            GetParam().compositing);
    ASSERT_TRUE(wait_until([&] { return program.window_covers_screen(); }, FULL_SCREEN_BOUND));
    program.x.give_focus(program.window);
    std::optional<ScreenImage> previous = settled_screen(program.x, std::nullopt);
    int compared = 0;
    int picture = 0;  // the program's step: one for each key
    for (int mode = 0; mode < 4; ++mode) {
        for (int step = 0; step < STEPS_PER_MODE; ++step) {
            SCOPED_TRACE(std::string(MODE_NAMES[mode]) + ", step " + std::to_string(step));
            // Alt+Enter steps to the next mode (and, being a key, to the next picture too).
            if (mode > 0 && step == 0) {
                program.x.press_key(XK_Return, {XK_Alt_L});
            } else {
                program.x.press_key(XK_space);
            }
            ++picture;
            const ScreenImage changed_part = settled_screen(program.x, previous);
            if (mode == 0) {
                const std::string path = dump_dir + "/step-" + std::to_string(picture) + ".page";
                std::optional<PagePicture> drawn;
                wait_until([&] { return (drawn = page_written(path)).has_value(); }, CHANGE_BOUND,
                           POLL);
                ASSERT_TRUE(drawn.has_value()) << "the program wrote no " << path;
                EXPECT_EQ(pixels_unlike_stretched(changed_part, *drawn), 0)
                    << "the screen does not show the page the program drew";
            }
            const ScreenRect middle{SCREEN_WIDTH / 4, SCREEN_HEIGHT / 4, SCREEN_WIDTH / 2,
                                    SCREEN_HEIGHT / 2};
            if (GetParam().compositing == Compositing::none) {
                const WindowId cover = program.x.cover(middle);
                std::this_thread::sleep_for(COVERED_FOR);
                program.x.destroy_window(cover);
            } else {
                program.x.wipe(program.window, middle);
            }
            ScreenImage everything = whole_screen(program.x);
            wait_until(
                [&] {
                    return pixels_unlike(everything = whole_screen(program.x), changed_part) == 0;
                },
                CHANGE_BOUND, POLL);
            const int unlike = pixels_unlike(changed_part, everything);
            if (unlike != 0) {
                const std::string name = std::string("presentation-") + std::to_string(mode) + "-" +
                                         std::to_string(step);
                save_ppm(changed_part, name + "-changed-part.ppm");
                save_ppm(everything, name + "-everything.ppm");
            }
            EXPECT_EQ(unlike, 0) << "pixels differ; both pictures saved";
            ++compared;
            previous = everything;
        }
    }
    EXPECT_EQ(compared, 4 * STEPS_PER_MODE);
    EXPECT_TRUE(program.run.wait_exit(milliseconds{0}).running());
    EXPECT_EQ(sanitizer_report(program.run.stderr_text()), "");
}

// What the program drew into the window after a key, as the server reported it.
std::vector<ScreenRect> drawn_after_a_key(XSession& x) {
    // What a window change still has to draw comes first: the whole picture that a compositing
    // manager's end, uncovering the window, asks for would otherwise take the key's picture in.
    const auto still_since = [&] {
        auto since = std::chrono::steady_clock::now();
        return [&x, since]() mutable {
            if (!x.rects_drawn().empty()) since = std::chrono::steady_clock::now();
            return std::chrono::steady_clock::now() - since >= STEADY_FOR;
        };
    };
    EXPECT_TRUE(wait_until(still_since(), CHANGE_BOUND, POLL)) << "the window never stood still";
    x.press_key(XK_space);
    std::vector<ScreenRect> drawn;
    const auto collect = [&] {
        const std::vector<ScreenRect> more = x.rects_drawn();
        drawn.insert(drawn.end(), more.begin(), more.end());
        return !drawn.empty();
    };
    wait_until(collect, CHANGE_BOUND, POLL);
    // What the picture goes on to draw.
    std::this_thread::sleep_for(STEADY_FOR);
    collect();
    EXPECT_FALSE(drawn.empty()) << "the key's picture drew nothing";
    return drawn;
}

bool all_whole(const std::vector<ScreenRect>& drawn) {
    return std::all_of(drawn.begin(), drawn.end(), [](const ScreenRect& r) {
        return r.x == 0 && r.y == 0 && r.width == SCREEN_WIDTH && r.height == SCREEN_HEIGHT;
    });
}

std::string listed(const std::vector<ScreenRect>& drawn) {
    std::ostringstream out;
    out << "drawn:";
    for (const ScreenRect& r : drawn)
        out << ' ' << r.width << 'x' << r.height << '+' << r.x << '+' << r.y;
    return out.str();
}

// Guards the change of compositing while the program runs: a compositing manager started
// after the window opened is given whole pictures (given only where they changed, GNOME's lost
// parts of them), and once it has gone, the window shows only what changed again.
TEST(CompositingChangeTest, AManagerStartedLaterIsGivenWholePictures) {
    ProgramOnScreen program(PICTURE_STEPS_PROGRAM_PATH, SCREEN_WIDTH, SCREEN_HEIGHT, {},
                            WindowManagement::none, {"TQ_PAGE_DUMP_DIR=" + ::testing::TempDir()});
    ASSERT_TRUE(wait_until([&] { return program.window_covers_screen(); }, FULL_SCREEN_BOUND));
    program.x.give_focus(program.window);
    program.x.watch_drawing(program.window);
    std::vector<ScreenRect> drawn = drawn_after_a_key(program.x);
    EXPECT_FALSE(all_whole(drawn)) << "without a compositing manager; " << listed(drawn);
    {
        const Compositor compositor(program.server->display_name(), CompositorKind::xcompmgr);
        drawn = drawn_after_a_key(program.x);
        EXPECT_TRUE(all_whole(drawn)) << "under the compositing manager; " << listed(drawn);
    }
    ASSERT_TRUE(
        wait_until([&] { return !compositing(program.server->display_name()); }, CHANGE_BOUND))
        << "the compositing manager never let go of the screen";
    drawn = drawn_after_a_key(program.x);
    EXPECT_FALSE(all_whole(drawn)) << "once the compositing manager is gone; " << listed(drawn);
    EXPECT_EQ(sanitizer_report(program.run.stderr_text()), "");
}

// Guards against a window uncovered while the program is paused keeping what the other window
// left there until the pause ends: Pause holds back new pictures, not the window's own.
TEST(PausedPresentationTest, AWindowUncoveredWhilePausedShowsThePictureAgain) {
    ProgramOnScreen program(PICTURE_STEPS_PROGRAM_PATH, SCREEN_WIDTH, SCREEN_HEIGHT);
    ASSERT_TRUE(wait_until([&] { return program.window_covers_screen(); }, FULL_SCREEN_BOUND));
    program.x.give_focus(program.window);
    program.x.press_key(XK_Pause);
    const ScreenImage before = settled_screen(program.x, std::nullopt);
    const ScreenRect middle{SCREEN_WIDTH / 4, SCREEN_HEIGHT / 4, SCREEN_WIDTH / 2,
                            SCREEN_HEIGHT / 2};
    const WindowId cover = program.x.cover(middle);
    std::this_thread::sleep_for(COVERED_FOR);
    program.x.destroy_window(cover);
    ScreenImage after = whole_screen(program.x);
    const bool shown_again =
        wait_until([&] { return pixels_unlike(after = whole_screen(program.x), before) == 0; },
                   CHANGE_BOUND, POLL);
    if (!shown_again) {
        save_ppm(before, "paused-before.ppm");
        save_ppm(after, "paused-after.ppm");
    }
    EXPECT_TRUE(shown_again) << pixels_unlike(after, before)
                             << " pixels unlike the picture before the cover; both saved";
    // Paused, not ended.
    EXPECT_TRUE(program.run.wait_exit(milliseconds{0}).running());
    EXPECT_EQ(sanitizer_report(program.run.stderr_text()), "");
}

INSTANTIATE_TEST_SUITE_P(Compositing, PresentationTest,
                         ::testing::Values(CompositingCase{"plain", Compositing::none},
                                           CompositingCase{"xcompmgr", Compositing::xcompmgr},
                                           CompositingCase{"picom", Compositing::picom}),
                         [](const ::testing::TestParamInfo<CompositingCase>& info) {
                             return info.param.name;
                         });

}  // namespace
}  // namespace tq::e2e
