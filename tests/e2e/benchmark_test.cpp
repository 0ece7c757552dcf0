// End-to-end tests of the whole benchmark with the short workload (one cycle of two colour
// passes, about five seconds): the title screen, the cube animation, the result, the end
// prompt, and the ways out and the pause during the run, under its own Xvfb with real keys.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "runtime/glyphs/fonts.h"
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

#if defined(__SANITIZE_THREAD__) || defined(__SANITIZE_ADDRESS__)
// Under a sanitizer the main thread's drawing is slow enough to hold a key event back.
constexpr milliseconds END_BOUND{5000};
#else
constexpr milliseconds END_BOUND{1000};
#endif
// Start-up waits up to a second for the clock's next second, then switches to full screen.
constexpr milliseconds TITLE_BOUND{20000};
constexpr milliseconds CUBE_BOUND{5000};
// 306 frames of one or two display intervals, with room for a loaded machine.
constexpr milliseconds RESULT_BOUND{30000};
constexpr milliseconds PROMPT_BOUND{5000};
constexpr milliseconds STILL_RUNNING_CHECK{500};
constexpr milliseconds PICTURE_POLL{50};

// The 640x350 page stretches exactly 2x on this screen.
constexpr int SCREEN_WIDTH = 1280;
constexpr int SCREEN_HEIGHT = 700;
constexpr int STRETCH = 2;
constexpr int PAGE_WIDTH = 640;
constexpr int PAGE_HEIGHT = 350;
constexpr int CELL_WIDTH = 8;
constexpr int CELL_HEIGHT = 14;

constexpr std::uint32_t BLACK = 0x000000;
constexpr std::uint32_t BLUE = 0x0000AA;         // colour 1, the first pass
constexpr std::uint32_t GREEN = 0x00AA00;        // colour 2, the second pass
constexpr std::uint32_t LIGHT_GREEN = 0x55FF55;  // colour 10
constexpr std::uint32_t LIGHT_CYAN = 0x55FFFF;   // colour 11
constexpr std::uint32_t WHITE = 0xFFFFFF;        // colour 15
// A page pixel whose 2x2 block on the screen is not one colour: matches no expectation.
constexpr std::uint32_t UNEVEN = 0xFF000000;

constexpr std::string_view HEADLINE = "Tessaloquine    [Windows XP,7]";
constexpr std::string_view CREDIT_LINE = "by Tessaloquine devs";
constexpr std::string_view NOTICE_LINE = "Press any key to begin test.";
constexpr std::string_view RESULT_LABEL = "Result: ";
constexpr std::string_view END_PROMPT = "Press any key to continue";
constexpr int RESULT_ROW = 10;
constexpr int RESULT_COLUMN = 10;
constexpr int PROMPT_ROW = 25;

// The short workload: one cycle of two passes of distances 800 down to 40 in steps of 5.
constexpr int SHORT_FRAMES = 2 * 153;
constexpr double MIN_INTERVAL_S = 0.016;
// Two 17 ms intervals a frame, and more for a loaded machine or a sanitizer build.
constexpr double MAX_FRAME_S = 0.040;
constexpr double TIMER_TICKS_PER_SECOND = 18.2;
// One timer tick of rounding either way, on top of the reading's single precision.
constexpr double TIMER_SLACK_S = 1.0 / TIMER_TICKS_PER_SECOND;

// The screen's picture brought back to page pixels.
struct PagePicture {
    std::vector<std::uint32_t> pixels = std::vector<std::uint32_t>(PAGE_WIDTH * PAGE_HEIGHT, BLACK);

    std::uint32_t at(int x, int y) const {
        return pixels[static_cast<std::size_t>(y * PAGE_WIDTH + x)];
    }
    std::uint32_t& at(int x, int y) { return pixels[static_cast<std::size_t>(y * PAGE_WIDTH + x)]; }
    bool operator==(const PagePicture&) const = default;
};

PagePicture read_page(XSession& x) {
    const ScreenImage image = x.read_screen({0, 0, SCREEN_WIDTH, SCREEN_HEIGHT});
    PagePicture page;
    if (image.empty()) {
        std::fill(page.pixels.begin(), page.pixels.end(), UNEVEN);
        return page;
    }
    for (int y = 0; y < PAGE_HEIGHT; ++y) {
        for (int x0 = 0; x0 < PAGE_WIDTH; ++x0) {
            const int sx = x0 * STRETCH;
            const int sy = y * STRETCH;
            const std::uint32_t colour = image.at(sx, sy);
            const bool even = image.at(sx + 1, sy) == colour && image.at(sx, sy + 1) == colour &&
                              image.at(sx + 1, sy + 1) == colour;
            page.at(x0, y) = even ? colour : UNEVEN;
        }
    }
    return page;
}

void save_page(const PagePicture& page, const std::string& path) {
    save_ppm(ScreenImage{{0, 0, PAGE_WIDTH, PAGE_HEIGHT}, page.pixels}, path);
}

std::string picture_file(const char* name) {
    return std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + "-" +
           name + ".ppm";
}

// Text cells, drawn the way the page draws them: 8x14 cells from rows 1 to 14 of the 8x16
// glyphs, the foreground on black.
const GlyphTables& glyph_tables() {
    static const GlyphTables tables;
    return tables;
}

bool cell_shows(const PagePicture& page, int row, int column, char code, std::uint32_t colour) {
    const std::uint8_t* glyph = glyph_tables().rows(FONT_8X14, static_cast<std::uint8_t>(code));
    for (int gy = 0; gy < CELL_HEIGHT; ++gy) {
        for (int gx = 0; gx < CELL_WIDTH; ++gx) {
            const std::uint32_t expected = glyph[gy * CELL_WIDTH + gx] != 0 ? colour : BLACK;
            if (page.at((column - 1) * CELL_WIDTH + gx, (row - 1) * CELL_HEIGHT + gy) != expected) {
                return false;
            }
        }
    }
    return true;
}

void draw_text(PagePicture& page, int row, int column, std::string_view text,
               std::uint32_t colour) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        const int left = (column - 1 + static_cast<int>(i)) * CELL_WIDTH;
        const std::uint8_t* glyph =
            glyph_tables().rows(FONT_8X14, static_cast<std::uint8_t>(text[i]));
        for (int gy = 0; gy < CELL_HEIGHT; ++gy) {
            for (int gx = 0; gx < CELL_WIDTH; ++gx) {
                page.at(left + gx, (row - 1) * CELL_HEIGHT + gy) =
                    glyph[gy * CELL_WIDTH + gx] != 0 ? colour : BLACK;
            }
        }
    }
}

bool row_shows(const PagePicture& page, int row, int column, std::string_view text,
               std::uint32_t colour) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (!cell_shows(page, row, column + static_cast<int>(i), text[i], colour)) return false;
    }
    return true;
}

// Reads the cells from `column` to the end of the row, each matched exactly against the
// characters a printed number can hold; '?' for a cell that is none of them.
std::string read_number_cells(const PagePicture& page, int row, int column, std::uint32_t colour) {
    constexpr std::string_view NUMBER_CHARACTERS = " 0123456789.-D+";
    std::string text;
    for (int c = column; c <= PAGE_WIDTH / CELL_WIDTH; ++c) {
        const auto found =
            std::find_if(NUMBER_CHARACTERS.begin(), NUMBER_CHARACTERS.end(),
                         [&](char code) { return cell_shows(page, row, c, code, colour); });
        text.push_back(found != NUMBER_CHARACTERS.end() ? *found : '?');
    }
    return text;
}

int pixels_unlike(const PagePicture& page, const PagePicture& expected) {
    int wrong = 0;
    for (std::size_t i = 0; i < page.pixels.size(); ++i)
        wrong += page.pixels[i] != expected.pixels[i];
    return wrong;
}

PagePicture title_page() {
    PagePicture page;
    draw_text(page, 10, 22, HEADLINE, WHITE);
    draw_text(page, 11, 28, CREDIT_LINE, LIGHT_GREEN);
    draw_text(page, 12, 23, NOTICE_LINE, LIGHT_CYAN);
    return page;
}

// The cube as the benchmark projects it, restated here: v * 256 / (z - distance) in extended
// precision, plus the centre and 200, through single precision to the nearest integer, then
// the offset.
int project(int v, int z, int distance, int centre, int offset) {
    const long double quotient =
        static_cast<long double>(v * 256) / static_cast<long double>(z - distance);
    const auto sum = static_cast<float>(quotient + centre + 200);
    return static_cast<int>(std::nearbyint(sum)) + offset;
}

struct PixelBox {
    int left = PAGE_WIDTH, top = PAGE_HEIGHT, right = -1, bottom = -1;

    void add(int x, int y) {
        left = std::min(left, x);
        top = std::min(top, y);
        right = std::max(right, x);
        bottom = std::max(bottom, y);
    }
    bool operator==(const PixelBox&) const = default;
};

// What a picture of the animation holds: the box around its lit pixels and their colours.
struct LitPixels {
    PixelBox box;
    std::vector<std::uint32_t> colours;
};

LitPixels lit_pixels(const PagePicture& page) {
    LitPixels lit;
    for (int y = 0; y < PAGE_HEIGHT; ++y) {
        for (int x = 0; x < PAGE_WIDTH; ++x) {
            const std::uint32_t colour = page.at(x, y);
            if (colour == BLACK) continue;
            if (std::find(lit.colours.begin(), lit.colours.end(), colour) == lit.colours.end()) {
                lit.colours.push_back(colour);
            }
            lit.box.add(x, y);
        }
    }
    return lit;
}

// The animation distance whose projected cube the picture shows in `colour`: each of the
// eight corners lit in that colour and nothing lit outside the corners' box.
std::optional<int> shown_distance(const PagePicture& page, const LitPixels& lit,
                                  std::uint32_t colour) {
    if (lit.colours != std::vector<std::uint32_t>{colour}) return std::nullopt;
    for (int distance = 800; distance >= 40; distance -= 5) {
        PixelBox corners;
        bool all_lit = true;
        for (const int cx : {-10, 10}) {
            for (const int cy : {-10, 10}) {
                for (const int cz : {-10, 10}) {
                    const int x = project(cx, cz, distance, 160, -50);
                    const int y = project(cy, cz, distance, 100, -150);
                    corners.add(x, y);
                    all_lit = all_lit && page.at(x, y) == colour;
                }
            }
        }
        if (all_lit && corners == lit.box) return distance;
    }
    return std::nullopt;
}

void expect_no_sanitizer_report(const ProgramRun& run) {
    EXPECT_EQ(sanitizer_report(run.stderr_text()), "");
}

// Waits for `condition` on the page's picture; on failure the last picture is saved and
// its file name returned in the message.
template <typename Condition>
::testing::AssertionResult picture_shows(ProgramOnScreen& program, const char* what,
                                         milliseconds bound, Condition&& condition,
                                         PagePicture* shown = nullptr) {
    PagePicture page;
    const bool held = wait_until(
        [&] {
            page = read_page(program.x);
            return condition(page);
        },
        bound, PICTURE_POLL);
    if (shown != nullptr) *shown = page;
    if (held) return ::testing::AssertionSuccess();
    save_page(page, picture_file(what));
    return ::testing::AssertionFailure()
           << "no " << what << " within " << bound.count() << " ms; last picture saved as "
           << picture_file(what) << "; the program is " << program.run.wait_exit(milliseconds{0});
}

void wait_for_title_screen(ProgramOnScreen& program) {
    const PagePicture expected = title_page();
    ASSERT_TRUE(picture_shows(program, "title-screen", TITLE_BOUND,
                              [&](const PagePicture& page) { return page == expected; }));
    program.x.give_focus(program.window);
}

// Up to the run's first picture: the title screen cleared away. (Waiting for a cube here
// would depend on a screenshot catching one, which slow sanitizer builds may not.)
void start_run(ProgramOnScreen& program) {
    wait_for_title_screen(program);
    program.x.press_key(XK_space);
    const PagePicture title = title_page();
    ASSERT_TRUE(picture_shows(program, "run-started", CUBE_BOUND,
                              [&](const PagePicture& page) { return !(page == title); }));
}

bool first_cube_shown(ProgramOnScreen& program) {
    return picture_shows(program, "first-cube", CUBE_BOUND, [](const PagePicture& page) {
        return shown_distance(page, lit_pixels(page), BLUE).has_value();
    });
}

struct ResultScreen {
    PagePicture page;
    std::string number_text;  // as printed, with its leading blank or sign
};

std::optional<std::string> printed_number(const PagePicture& page) {
    if (!row_shows(page, RESULT_ROW, RESULT_COLUMN, RESULT_LABEL, LIGHT_CYAN)) return std::nullopt;
    const std::string cells = read_number_cells(
        page, RESULT_ROW, RESULT_COLUMN + static_cast<int>(RESULT_LABEL.size()), LIGHT_CYAN);
    // A blank or a minus, the number, one blank, then blanks to the end of the row.
    const std::size_t end = cells.find(' ', 1);
    if (end == std::string::npos || end < 2) return std::nullopt;
    if (cells.find_first_not_of(' ', end) != std::string::npos) return std::nullopt;
    if (cells[0] != ' ' && cells[0] != '-') return std::nullopt;
    return cells.substr(0, end);
}

// Waits for the result line and reads it once it stands still.
std::optional<ResultScreen> wait_for_result(ProgramOnScreen& program) {
    const bool shown = picture_shows(program, "result", RESULT_BOUND, [](const PagePicture& page) {
        return printed_number(page).has_value();
    });
    EXPECT_TRUE(shown);
    if (!shown) return std::nullopt;
    std::this_thread::sleep_for(milliseconds{200});
    ResultScreen result{read_page(program.x), {}};
    const std::optional<std::string> number = printed_number(result.page);
    if (!number) {
        save_page(result.page, picture_file("result-changed"));
        ADD_FAILURE() << "the result line changed after it was shown, picture saved as "
                      << picture_file("result-changed");
        return std::nullopt;
    }
    result.number_text = *number;
    return result;
}

PagePicture result_page(const ResultScreen& result) {
    PagePicture page;
    draw_text(page, RESULT_ROW, RESULT_COLUMN, std::string(RESULT_LABEL) + result.number_text + " ",
              LIGHT_CYAN);
    return page;
}

double seconds_since_midnight_now() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return local.tm_hour * 3600.0 + local.tm_min * 60.0 + local.tm_sec;
}

// Guards against a title screen with a line out of place, in the wrong colour or with wrong
// glyphs, stray pixels, a missing title or a window that does not fill the screen.
TEST(BenchmarkTest, TitleScreenShowsTheThreeLinesInFullScreen) {
    ProgramOnScreen program(SHORT_PROGRAM_PATH, SCREEN_WIDTH, SCREEN_HEIGHT);
    wait_for_title_screen(program);
    const std::optional<WindowInfo> info = program.x.window_info(program.window);
    ASSERT_TRUE(info.has_value());
    EXPECT_EQ(info->title, "Tessaloquine");
    EXPECT_EQ(info->rect.x, 0);
    EXPECT_EQ(info->rect.y, 0);
    EXPECT_EQ(info->rect.width, SCREEN_WIDTH);
    EXPECT_EQ(info->rect.height, SCREEN_HEIGHT);
    EXPECT_TRUE(program.run.wait_exit(STILL_RUNNING_CHECK).running())
        << "the title screen did not wait";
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

// Guards against a result line out of place or wrongly formatted, and a time that does not
// count display intervals on the timer's grid: 306 frames of one or two intervals, the
// difference of two single-precision readings of 1/18.2 s ticks.
TEST(BenchmarkTest, ResultShowsTheElapsedSecondsOnTheTimerGrid) {
    ProgramOnScreen program(SHORT_PROGRAM_PATH, SCREEN_WIDTH, SCREEN_HEIGHT);
    ASSERT_NO_FATAL_FAILURE(wait_for_title_screen(program));
    const double started_at = seconds_since_midnight_now();
    program.x.press_key(XK_space);
    const std::optional<ResultScreen> result = wait_for_result(program);
    ASSERT_TRUE(result.has_value());
    SCOPED_TRACE("printed \"" + result->number_text + "\"");
    EXPECT_EQ(pixels_unlike(result->page, result_page(*result)), 0)
        << "stray pixels beside the result";

    double seconds = std::stod(result->number_text);
    if (seconds < 0) seconds += 24 * 3600;  // the run passed midnight
    EXPECT_GE(seconds, SHORT_FRAMES * MIN_INTERVAL_S - TIMER_SLACK_S);
    EXPECT_LE(seconds, SHORT_FRAMES * MAX_FRAME_S);

    // Both readings have 24 significant bits, so the difference is a whole multiple of the
    // earlier reading's last bit (or a finer one), and each reading lies within half a last
    // bit of its tick: the difference within one last bit of a whole number of ticks.
    const int exponent = std::ilogb(std::max(1.0, started_at - 5.0));
    const double last_bit_s = std::ldexp(1.0, exponent - 23);
    const double ticks = seconds * TIMER_TICKS_PER_SECOND;
    EXPECT_NEAR(ticks, std::round(ticks), 0.01 + 2 * last_bit_s * TIMER_TICKS_PER_SECOND)
        << "off the 1/18.2 s grid";
    const double units = std::ldexp(seconds, 23 - exponent);
    EXPECT_EQ(units, std::floor(units)) << "not a difference of two single-precision readings";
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
    EXPECT_GE(std::stod(result->number_text), SHORT_FRAMES * MIN_INTERVAL_S + held_for - 0.3)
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
