// End-to-end test of the picture the user watches during the run: the full program, full
// screen, screenshots over many seconds. Each frame draws the cube, waits for the retrace,
// erases it and waits again; the window must show the drawn half of that, the whole cube, in
// nearly every picture, before and after a pause.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "runtime/screen/colour_tables.h"
#include "tests/e2e/page_picture.h"
#include "tests/e2e/rig/frozen_picture.h"
#include "tests/e2e/rig/program_on_screen.h"
#include "tests/e2e/rig/program_run.h"
#include "tests/e2e/rig/wait.h"
#include "tests/support/cube_scene_fixture.h"

// Xlib's key symbols last: its macros would clash with the headers above.
#include <X11/keysym.h>

namespace tq::e2e {
namespace {

using std::chrono::milliseconds;
using Clock = std::chrono::steady_clock;

constexpr milliseconds TITLE_BOUND{20000};
constexpr milliseconds WATCH_SPAN{15000};
constexpr milliseconds PICTURE_EVERY{100};
constexpr milliseconds PAUSE_HOLD{1000};
constexpr milliseconds END_BOUND = answer_bound(milliseconds{1000});
constexpr int MIN_PICTURES = 100;
constexpr double MIN_WHOLE_SHARE = 0.95;

// The lit pixels of the cube at one distance, as the benchmark's own scene draws it.
struct CubeDrawing {
    int distance = 0;
    PixelBox box;
    std::vector<int> lit;  // y * PAGE_WIDTH + x, ascending
};

std::vector<CubeDrawing> reference_drawings() {
    std::vector<CubeDrawing> drawings;
    testing::CubeSceneFixture scene;
    scene.prepare();
    // The animation's distances and the final picture of a pass.
    for (int distance = 800; distance >= 35; distance -= 5) {
        scene.screen.clear_screen(0, 0, ClearGiven::none);
        scene.scene.draw_cube(static_cast<std::int16_t>(distance), 1);
        CubeDrawing drawing{distance, {}, {}};
        for (int y = 0; y < PAGE_HEIGHT; ++y) {
            for (int x = 0; x < PAGE_WIDTH; ++x) {
                if (scene.page.pixels[static_cast<std::size_t>(y * PAGE_WIDTH + x)] == 0) continue;
                drawing.lit.push_back(y * PAGE_WIDTH + x);
                drawing.box.add(x, y);
            }
        }
        drawings.push_back(std::move(drawing));
    }
    return drawings;
}

std::uint32_t screen_colour(int colour) {
    return EGA_COLOURS[MODE9_PALETTE_MAP[static_cast<std::size_t>(colour)]] & 0xFFFFFF;
}

enum class Shown { whole_cube, part_of_a_cube, wrong };

// Whole: exactly one drawing's pixels in one pass colour. Part: some of one drawing's pixels
// in one pass colour, or nothing (a cube being drawn or erased, a cleared page). Anything
// else, a pixel of another colour or outside every drawing, is wrong.
Shown classify(const PagePicture& page, const std::vector<CubeDrawing>& drawings) {
    const LitPixels lit = lit_pixels(page);
    if (lit.colours.empty()) return Shown::part_of_a_cube;
    if (lit.colours.size() != 1) return Shown::wrong;
    bool pass_colour = false;
    for (int colour = 1; colour <= 15; ++colour)
        pass_colour |= lit.colours[0] == screen_colour(colour);
    if (!pass_colour) return Shown::wrong;
    std::vector<int> shown;
    for (int y = lit.box.top; y <= lit.box.bottom; ++y) {
        for (int x = lit.box.left; x <= lit.box.right; ++x) {
            if (page.at(x, y) != BLACK) shown.push_back(y * PAGE_WIDTH + x);
        }
    }
    bool part = false;
    for (const CubeDrawing& drawing : drawings) {
        if (drawing.box == lit.box && drawing.lit == shown) return Shown::whole_cube;
        if (lit.box.left >= drawing.box.left && lit.box.right <= drawing.box.right &&
            lit.box.top >= drawing.box.top && lit.box.bottom <= drawing.box.bottom &&
            std::includes(drawing.lit.begin(), drawing.lit.end(), shown.begin(), shown.end())) {
            part = true;
        }
    }
    return part ? Shown::part_of_a_cube : Shown::wrong;
}

struct Tally {
    int pictures = 0;
    int whole = 0;
    int part = 0;
    int black = 0;
    int wrong = 0;
    int changes = 0;  // pictures unlike the one before

    std::string describe() const {
        std::ostringstream text;
        text << pictures << " pictures, " << changes << " changes: " << whole << " whole cubes, "
             << part << " partly drawn (" << black << " of them black), " << wrong << " wrong";
        return text.str();
    }
};

// Waits for the title, presses the key that starts the run, and waits for the run's own
// pictures: not merely another picture than the title's first, since under load the screen
// changed within the title before the key took, and a watch then counted the title as a
// wrong picture.
void start_run_from_title(ProgramOnScreen& program, const std::vector<CubeDrawing>& drawings) {
    EXPECT_TRUE(wait_until(
        [&] { return lit_pixels(read_page(program.x)).colours.size() == 3; },  // its three lines
        TITLE_BOUND, milliseconds{50}));
    program.x.give_focus(program.window);
    program.x.press_key(XK_space);
    ASSERT_TRUE(wait_until([&] { return classify(read_page(program.x), drawings) != Shown::wrong; },
                           TITLE_BOUND))
        << "the run did not start";
}

Tally watch_animation(ProgramOnScreen& program, const std::vector<CubeDrawing>& drawings,
                      const char* name) {
    Tally tally;
    const auto end = Clock::now() + WATCH_SPAN;
    auto next = Clock::now();
    std::optional<PagePicture> before;
    while (Clock::now() < end) {
        PagePicture page = read_page(program.x);
        ++tally.pictures;
        tally.changes += before && !(page == *before);
        switch (classify(page, drawings)) {
            case Shown::whole_cube:
                ++tally.whole;
                break;
            case Shown::part_of_a_cube:
                ++tally.part;
                tally.black += lit_pixels(page).colours.empty();
                break;
            case Shown::wrong:
                if (tally.wrong++ == 0) save_page(page, picture_file(name));
                break;
        }
        before = std::move(page);
        next += PICTURE_EVERY;
        std::this_thread::sleep_until(next);
    }
    return tally;
}

void expect_cube_shown(const Tally& tally, const char* when) {
    SCOPED_TRACE(when);
    std::printf("%s: %s\n", when, tally.describe().c_str());
    EXPECT_GT(tally.pictures, 0);
    // A whole span without a whole cube, or without a change, is a frozen or black picture:
    // the program's fault, on any machine and in any build.
    if (tally.pictures > 1 && (tally.whole == 0 || tally.changes == 0))
        report_frozen_picture(std::string(when) + ": " + tally.describe());
    // How often the cube is on screen is a matter of timing, which holds for the normal build.
    // Under ThreadSanitizer this reading of the screen manages about 50 pictures in 15 s, and
    // the instrumented program now and then shows a black picture or two.
    if (!SANITIZER_BUILD) {
        EXPECT_GE(tally.pictures, MIN_PICTURES) << tally.describe();
        EXPECT_GE(tally.whole, MIN_WHOLE_SHARE * tally.pictures) << tally.describe();
    }
    EXPECT_EQ(tally.wrong, 0) << tally.describe() << "; the first saved as " << picture_file(when);
}

// Guards against the cube blinking out: a frame that shows its erased half for the whole
// interval (the retrace wait after the erase sleeping instead of the one after the draw), a
// start on the wrong half, a missed retrace that turns the frame over, and a pause that does.
TEST(AnimationTest, TheWholeCubeIsOnScreenInNearlyEveryPictureAlsoAfterAPause) {
    const std::vector<CubeDrawing> drawings = reference_drawings();
    ProgramOnScreen program(PROGRAM_PATH, SCREEN_WIDTH, SCREEN_HEIGHT);
    ASSERT_NO_FATAL_FAILURE(start_run_from_title(program, drawings));

    expect_cube_shown(watch_animation(program, drawings, "before-pause"), "before-pause");

    program.x.press_key(XK_Pause);
    std::this_thread::sleep_for(PAUSE_HOLD);
    program.x.press_key(XK_space);
    expect_cube_shown(watch_animation(program, drawings, "after-pause"), "after-pause");

    program.x.press_key(XK_F4, {XK_Alt_L});
    const ExitStatus status = program.run.wait_exit(END_BOUND);
    EXPECT_TRUE(status.exited_with(0)) << status;
    EXPECT_EQ(sanitizer_report(program.run.stderr_text()), "");
}

// What a loaded desktop does beside the program: a client reading the whole screen back to
// back, as a screen recorder does, and a process churning memory (8 MB blocks allocated
// and touched, 512 MB kept).
class DesktopLoad {
  public:
    explicit DesktopLoad(const std::string& display_name) {
        threads_.emplace_back([this, display_name] {
            XSession grabber(display_name);
            const ScreenRect whole = grabber.screen_rect();
            while (!stop_.load()) grabber.read_screen(whole);
        });
        threads_.emplace_back([this] {
            constexpr std::size_t BLOCK = std::size_t{8} << 20;
            constexpr std::size_t KEPT = 64;
            std::deque<std::unique_ptr<char[]>> blocks;
            while (!stop_.load()) {
                blocks.emplace_back(new char[BLOCK]);
                std::memset(blocks.back().get(), static_cast<int>(blocks.size()), BLOCK);
                if (blocks.size() > KEPT) blocks.pop_front();
            }
        });
    }
    ~DesktopLoad() {
        stop_.store(true);
        for (std::thread& t : threads_) t.join();
    }
    DesktopLoad(const DesktopLoad&) = delete;
    DesktopLoad& operator=(const DesktopLoad&) = delete;

  private:
    std::atomic<bool> stop_{false};
    std::vector<std::thread> threads_;
};

std::chrono::seconds loaded_watch_span() {
    const char* given = std::getenv("TQ_LOADED_WATCH_SECONDS");
    return std::chrono::seconds{given != nullptr && *given != '\0' ? std::atoi(given) : 60};
}

// Guards against the picture standing still while the run goes on: a late frame that turns
// the frame over and leaves its drawing where no display step finds it, a window that stops
// being drawn. The cube must move on screen at least every two seconds, and every picture
// must be one the program drew.
TEST(AnimationTest, UnderAScreenGrabberAndMemoryChurnTheCubeNeverStandsStill) {
    if (SANITIZER_BUILD) GTEST_SKIP() << "a pace of the program's own, not a sanitizer's";
    constexpr milliseconds MOST_STILL{2000};
    const std::vector<CubeDrawing> drawings = reference_drawings();
    ProgramOnScreen program(PROGRAM_PATH, SCREEN_WIDTH, SCREEN_HEIGHT, {},
                            WindowManagement::openbox);
    ASSERT_NO_FATAL_FAILURE(start_run_from_title(program, drawings));

    Tally tally;
    PagePicture last_cube;
    auto last_move = Clock::now();
    milliseconds longest_still{0};
    {
        const DesktopLoad load(program.server->display_name());
        const auto end = Clock::now() + loaded_watch_span();
        while (Clock::now() < end) {
            const PagePicture page = read_page(program.x);
            ++tally.pictures;
            const auto now = Clock::now();
            switch (classify(page, drawings)) {
                case Shown::whole_cube:
                    ++tally.whole;
                    if (!(page == last_cube)) {
                        last_cube = page;
                        last_move = now;
                    }
                    break;
                case Shown::part_of_a_cube:
                    ++tally.part;
                    tally.black += lit_pixels(page).colours.empty();
                    break;
                case Shown::wrong:
                    if (tally.wrong++ == 0) save_page(page, picture_file("loaded"));
                    break;
            }
            longest_still =
                std::max(longest_still, std::chrono::duration_cast<milliseconds>(now - last_move));
            std::this_thread::sleep_for(PICTURE_EVERY);
        }
    }
    std::printf("loaded: %s; longest without a new cube %lld ms\n", tally.describe().c_str(),
                static_cast<long long>(longest_still.count()));
    if (longest_still >= MOST_STILL) {
        report_frozen_picture("no new cube on screen for " + std::to_string(longest_still.count()) +
                              " ms; " + tally.describe());
    }
    EXPECT_EQ(tally.wrong, 0) << tally.describe() << "; the first saved as "
                              << picture_file("loaded");

    program.x.press_key(XK_F4, {XK_Alt_L});
    const ExitStatus status = program.run.wait_exit(END_BOUND);
    EXPECT_TRUE(status.exited_with(0)) << status;
}

}  // namespace
}  // namespace tq::e2e
