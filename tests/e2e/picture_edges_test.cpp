// End-to-end test of the picture's edges: the page's first and last rows and columns must
// reach the screen where each presentation mode puts them, in every mode of the Alt+Enter
// cycle, on a screen wider than the page's shape and on one narrower, so that square pixels
// leave bars beside the picture on the one and above and below it on the other.
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>

#include "tests/e2e/diagonal_on_screen.h"
#include "tests/e2e/rig/program_on_screen.h"
#include "tests/e2e/rig/screen_image.h"
#include "tests/e2e/rig/wait.h"

// Xlib's key symbols last: its macros would clash with the headers above.
#include <X11/keysym.h>

namespace tq::e2e {
namespace {

using std::chrono::milliseconds;

constexpr milliseconds FIRST_PICTURE_BOUND = answer_bound(milliseconds{10000});
constexpr milliseconds STEP_BOUND = answer_bound(milliseconds{3000});

struct ScreenCase {
    const char* name;
    int width, height;
};

void PrintTo(const ScreenCase& c, std::ostream* out) { *out << c.name; }

class PictureEdgesTest : public ::testing::TestWithParam<ScreenCase> {};

// Guards against a picture that loses an edge row or column in some mode: a bar painted over
// the last row or column, a target rectangle one pixel short or long, a picture moved by a
// pixel. The diagonal program draws a frame on the page's edges.
TEST_P(PictureEdgesTest, TheFirstAndLastRowsAndColumnsReachTheScreenInEveryMode) {
    const ScreenCase& screen = GetParam();
    ProgramOnScreen program(DIAGONAL_PROGRAM_PATH, screen.width, screen.height);
    struct Step {
        const char* name;
        FullscreenMode mode;
        bool smooth;
    };
    // The program asks for the first itself; each Alt+Enter steps to the next.
    const Step steps[] = {{"stretch", FullscreenMode::stretch, false},
                          {"stretch smoothed", FullscreenMode::stretch, true},
                          {"square pixels", FullscreenMode::square, false},
                          {"square pixels smoothed", FullscreenMode::square, true},
                          {"windowed", FullscreenMode::off, false}};
    std::optional<ScreenImage> before;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        if (before) {
            program.x.give_focus(program.window);
            program.x.press_key(XK_Return, {XK_Alt_L});
        }
        // The step's own picture: unlike the one before, since each step changes the picture.
        ScreenImage shown;
        std::string wrong;
        const bool right = wait_until(
            [&] {
                const std::optional<WindowInfo> info = program.x.window_info(program.window);
                if (!info) return false;
                shown = program.x.read_screen(info->rect);
                if (before && shown.rect.width == before->rect.width &&
                    shown.rect.height == before->rect.height && shown.pixels == before->pixels) {
                    wrong = "the picture of the step before";
                    return false;
                }
                wrong = frame_edges_wrong(shown, step.mode, step.smooth);
                return wrong.empty();
            },
            before ? STEP_BOUND : FIRST_PICTURE_BOUND, milliseconds{50});
        if (!right) {
            const std::string file = std::string("picture-edges-") + screen.name + "-" +
                                     std::to_string(&step - steps) + ".ppm";
            save_ppm(shown, file);
            ADD_FAILURE() << wrong << " (" << shown.rect.width << "x" << shown.rect.height
                          << " window, picture saved as " << file << ")";
        }
        before = std::move(shown);
    }
    EXPECT_TRUE(program.run.wait_exit(milliseconds{0}).running());
    EXPECT_EQ(sanitizer_report(program.run.stderr_text()), "");
}

INSTANTIATE_TEST_SUITE_P(Screens, PictureEdgesTest,
                         ::testing::Values(ScreenCase{"wide", 1400, 700},
                                           ScreenCase{"narrow", 1280, 1024}),
                         [](const ::testing::TestParamInfo<ScreenCase>& info) {
                             return info.param.name;
                         });

}  // namespace
}  // namespace tq::e2e
