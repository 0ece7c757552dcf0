// End-to-end tests of the keyboard: real key events (XTest) into the real program under its
// own Xvfb, with the diagonal program (start-up screen, then full screen in mode 9, waiting).
#include <gtest/gtest.h>

#include <chrono>
#include <cstddef>
#include <initializer_list>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/e2e/rig/key_storm.h"
#include "tests/e2e/rig/program_on_screen.h"
#include "tests/e2e/rig/program_run.h"
#include "tests/e2e/rig/wait.h"
#include "tests/support/test_seed.h"

// Key symbols last: their macros would clash with the headers above.
#include <X11/keysym.h>

namespace tq::e2e {
namespace {

using testing::test_seed;
using testing::TestSeed;

using std::chrono::milliseconds;

constexpr milliseconds END_KEY_BOUND = answer_bound(milliseconds{1000});
constexpr milliseconds FULL_SCREEN_BOUND{10000};
constexpr milliseconds WINDOW_SIZE_BOUND{5000};
constexpr milliseconds STORM_DRAIN_BOUND = answer_bound(milliseconds{5000});
constexpr milliseconds STILL_RUNNING_CHECK{500};

// The 640x350 page stretches exactly 2x on this screen.
constexpr int SCREEN_WIDTH = 1280;
constexpr int SCREEN_HEIGHT = 700;
constexpr int PAGE_WIDTH = 640;
constexpr int PAGE_HEIGHT = 350;

std::string describe(const std::optional<WindowInfo>& info) {
    if (!info) return "no window";
    return std::to_string(info->rect.width) + "x" + std::to_string(info->rect.height) + "+" +
           std::to_string(info->rect.x) + "+" + std::to_string(info->rect.y);
}

bool window_has_size(ProgramOnScreen& program, int width, int height, milliseconds bound) {
    return wait_until(
        [&] {
            const std::optional<WindowInfo> info = program.x.window_info(program.window);
            return info && info->rect.width == width && info->rect.height == height;
        },
        bound);
}

// The diagonal program's full-screen request has been carried out, and the window has the keys.
void wait_for_full_screen(ProgramOnScreen& program) {
    ASSERT_TRUE(window_has_size(program, SCREEN_WIDTH, SCREEN_HEIGHT, FULL_SCREEN_BOUND))
        << describe(program.x.window_info(program.window));
    program.x.give_focus(program.window);
}

void expect_no_sanitizer_report(const ProgramRun& run) {
    EXPECT_EQ(sanitizer_report(run.stderr_text()), "");
}

// Guards against Ctrl+Break being lost between the window hook and the program's end.
TEST(KeyboardTest, CtrlBreakEndsWithStatusZeroWithinOneSecond) {
    ProgramOnScreen program(DIAGONAL_PROGRAM_PATH, SCREEN_WIDTH, SCREEN_HEIGHT);
    wait_for_full_screen(program);
    const auto pressed = std::chrono::steady_clock::now();
    program.x.press_key(XK_Pause, {XK_Control_L});
    const ExitStatus status = program.run.wait_exit(END_KEY_BOUND);
    const auto elapsed =
        std::chrono::duration_cast<milliseconds>(std::chrono::steady_clock::now() - pressed);
    EXPECT_TRUE(status.exited_with(0)) << status << " after " << elapsed.count() << " ms";
    expect_no_sanitizer_report(program.run);
}

// Guards against Alt+F4 typed as plain F4: without a window manager it reaches the program as
// F4 with Alt held, on the start-up window as well as in full screen.
TEST(KeyboardTest, AltF4EndsWithStatusZero) {
    for (const bool full_screen : {false, true}) {
        SCOPED_TRACE(full_screen ? "full screen" : "start-up window");
        ProgramOnScreen program(DIAGONAL_PROGRAM_PATH, SCREEN_WIDTH, SCREEN_HEIGHT);
        if (full_screen) {
            wait_for_full_screen(program);
        } else {
            program.x.give_focus(program.window);
        }
        program.x.press_key(XK_F4, {XK_Alt_L});
        const ExitStatus status = program.run.wait_exit(END_KEY_BOUND);
        EXPECT_TRUE(status.exited_with(0)) << status;
        expect_no_sanitizer_report(program.run);
    }
}

// Guards the full-screen cycle: stretch, stretch smoothed, square, square smoothed stay full
// screen; the fourth Alt+Enter reaches windowed (the page's size), the fifth full screen again.
TEST(KeyboardTest, AltEnterStepsBetweenFullScreenAndWindowed) {
    ProgramOnScreen program(DIAGONAL_PROGRAM_PATH, SCREEN_WIDTH, SCREEN_HEIGHT);
    wait_for_full_screen(program);
    for (int press = 1; press <= 3; ++press) {
        SCOPED_TRACE("press " + std::to_string(press));
        program.x.press_key(XK_Return, {XK_Alt_L});
        std::this_thread::sleep_for(milliseconds{200});
        const std::optional<WindowInfo> info = program.x.window_info(program.window);
        ASSERT_TRUE(info.has_value());
        EXPECT_EQ(info->rect.width, SCREEN_WIDTH) << describe(info);
        EXPECT_EQ(info->rect.height, SCREEN_HEIGHT) << describe(info);
    }
    program.x.press_key(XK_Return, {XK_Alt_L});
    EXPECT_TRUE(window_has_size(program, PAGE_WIDTH, PAGE_HEIGHT, WINDOW_SIZE_BOUND))
        << "after the fourth press: " << describe(program.x.window_info(program.window));

    program.x.give_focus(program.window);  // the smaller window may no longer hold the pointer
    program.x.press_key(XK_Return, {XK_Alt_L});
    EXPECT_TRUE(window_has_size(program, SCREEN_WIDTH, SCREEN_HEIGHT, WINDOW_SIZE_BOUND))
        << "after the fifth press: " << describe(program.x.window_info(program.window));
    EXPECT_TRUE(program.run.wait_exit(milliseconds{0}).running());
    expect_no_sanitizer_report(program.run);
}

// Guards against a crash, a hang or a lost end key after a flood of arbitrary key events:
// modifiers, lock keys, keys the runtime does not know and keys without a key symbol.
TEST(KeyboardTest, StormOfRandomKeysLeavesTheProgramAliveAndCtrlBreakStillEnds) {
    constexpr int EVENTS = 10000;
    const TestSeed seed = test_seed();
    SCOPED_TRACE(::testing::Message() << seed);

    ProgramOnScreen program(DIAGONAL_PROGRAM_PATH, SCREEN_WIDTH, SCREEN_HEIGHT);
    wait_for_full_screen(program);

    {
        KeyStorm storm(program.server->display_name(), seed.value);
        ASSERT_GT(storm.key_count(), 100u);
        storm.blow(EVENTS);
    }

    EXPECT_TRUE(program.run.wait_exit(STILL_RUNNING_CHECK).running()) << "ended by the storm";
    program.x.give_focus(program.window);
    program.x.press_key(XK_Pause, {XK_Control_L});
    const ExitStatus status = program.run.wait_exit(STORM_DRAIN_BOUND);
    EXPECT_TRUE(status.exited_with(0)) << status;
    expect_no_sanitizer_report(program.run);
}

constexpr milliseconds KEY_ENTRY_BOUND = answer_bound(milliseconds{5000});

// The key-echo program's lines after the first `skip`.
std::vector<std::string> echoed_lines(const ProgramRun& run, std::size_t skip) {
    std::vector<std::string> lines;
    std::istringstream text(run.stdout_text());
    for (std::string line; std::getline(text, line);) lines.push_back(line);
    if (lines.size() <= skip) return {};
    return {lines.begin() + static_cast<std::ptrdiff_t>(skip), lines.end()};
}

// Guards the keys whose character the toolkit gets wrong or never reports: held Ctrl turns a
// key into a control character that other keys share (Ctrl+Enter into Ctrl+M's, Ctrl+2 into
// NUL), and Shift+Tab has no character at all. Each key must make the queue entry the key
// table gives it, seen as a program reads it. F12 after each key marks where its entries end.
TEST(KeyboardTest, KeysWithModifiersMakeTheEntriesOfTheKeyTable) {
    const struct {
        const char* name;
        KeySymbol key;
        std::initializer_list<KeySymbol> held;
        std::vector<std::string> entries;
    } cases[] = {
        {"Enter", XK_Return, {}, {"key 0D 1C"}},
        {"Ctrl+Enter", XK_Return, {XK_Control_L}, {"key 0A 1C"}},
        {"Ctrl+M", XK_m, {XK_Control_L}, {"key 0D 32"}},
        {"Ctrl+J", XK_j, {XK_Control_L}, {"key 0A 24"}},
        {"Backspace", XK_BackSpace, {}, {"key 08 0E"}},
        {"Ctrl+Backspace", XK_BackSpace, {XK_Control_L}, {"key 7F 0E"}},
        {"Ctrl+H", XK_h, {XK_Control_L}, {"key 08 23"}},
        {"Alt+Backspace", XK_BackSpace, {XK_Alt_L}, {"key 00 0E"}},
        {"Ctrl+2", XK_2, {XK_Control_L}, {"key 00 03"}},
        {"Ctrl+6", XK_6, {XK_Control_L}, {"key 1E 07"}},
        {"Ctrl+3", XK_3, {XK_Control_L}, {}},
        {"Ctrl+8", XK_8, {XK_Control_L}, {}},
        {"Ctrl+space", XK_space, {XK_Control_L}, {"key 20 39"}},
        {"Ctrl+[", XK_bracketleft, {XK_Control_L}, {"key 1B 1A"}},
        {"Ctrl+-", XK_minus, {XK_Control_L}, {"key 1F 0C"}},
        {"Ctrl+Shift+A", XK_a, {XK_Control_L, XK_Shift_L}, {"key 01 1E"}},
        {"Right Ctrl+Z", XK_z, {XK_Control_R}, {"key 1A 2C"}},
        {"Tab", XK_Tab, {}, {"key 09 0F"}},
        {"Shift+Tab", XK_Tab, {XK_Shift_L}, {"key 00 0F"}},
        {"Ctrl+Tab", XK_Tab, {XK_Control_L}, {"key 00 94"}},
        {"Ctrl+Escape", XK_Escape, {XK_Control_L}, {"key 1B 01"}},
        {"Ctrl+Delete", XK_Delete, {XK_Control_L}, {"key 00 93"}},
        {"Ctrl+Left", XK_Left, {XK_Control_L}, {"key 00 73"}},
        {"Alt+X", XK_x, {XK_Alt_L}, {"key 00 2D"}},
    };
    ProgramOnScreen program(KEY_ECHO_PROGRAM_PATH, SCREEN_WIDTH, SCREEN_HEIGHT);
    ASSERT_TRUE(wait_until(
        [&] { return echoed_lines(program.run, 0) == std::vector<std::string>{"ready"}; },
        KEY_ENTRY_BOUND))
        << "never ready: " << program.run.stdout_text() << program.run.stderr_text();
    program.x.give_focus(program.window);
    std::size_t seen = 1;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        program.x.press_key(c.key, c.held);
        program.x.press_key(XK_F12);
        std::vector<std::string> lines;
        const bool marked = wait_until(
            [&] {
                lines = echoed_lines(program.run, seen);
                return !lines.empty() && lines.back() == "key 00 86";
            },
            KEY_ENTRY_BOUND);
        ASSERT_TRUE(marked) << "F12 never read after it; read: " << ::testing::PrintToString(lines);
        seen += lines.size();
        lines.pop_back();
        EXPECT_EQ(lines, c.entries);
    }

    // Ctrl+Alt+Enter is Alt+Enter: from the start-up window the first step is full screen.
    program.x.press_key(XK_Return, {XK_Control_L, XK_Alt_L});
    EXPECT_TRUE(window_has_size(program, SCREEN_WIDTH, SCREEN_HEIGHT, WINDOW_SIZE_BOUND))
        << "Ctrl+Alt+Enter did not step to full screen: "
        << describe(program.x.window_info(program.window));
    EXPECT_EQ(echoed_lines(program.run, seen), std::vector<std::string>{});
    expect_no_sanitizer_report(program.run);
}

}  // namespace
}  // namespace tq::e2e
