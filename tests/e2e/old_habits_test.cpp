// End-to-end test of the runtime off the benchmark's path: a program with other old
// programs' habits (the xor-then-plain retrace idiom, a read loop, drawing at random moments,
// scrolling text, palette changes, a mode change, a pause) must end every phase with the
// screen showing exactly the page it drew, and end normally.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <thread>

#include "tests/e2e/page_picture.h"
#include "tests/e2e/rig/program_on_screen.h"
#include "tests/e2e/rig/wait.h"

// Xlib's key symbols last: its macros would clash with the headers above.
#include <X11/keysym.h>

namespace tq::e2e {
namespace {

using std::chrono::milliseconds;

// A phase's frames paced on the retrace take about a second; sanitizer builds are slower.
constexpr milliseconds PHASE_BOUND = answer_bound(milliseconds{10000});
constexpr milliseconds SCREEN_BOUND = answer_bound(milliseconds{3000});
constexpr milliseconds EXIT_BOUND = answer_bound(milliseconds{3000});
constexpr milliseconds HELD_FOR{400};

bool stdout_has(ProgramRun& run, const std::string& line) {
    return run.stdout_text().find(line + "\n") != std::string::npos;
}

TEST(OldHabitsTest, EveryPhaseEndsWithTheScreenShowingThePage) {
    const std::string dump_dir = ::testing::TempDir();
    ProgramOnScreen program(OLD_HABITS_PROGRAM_PATH, SCREEN_WIDTH, SCREEN_HEIGHT, {},
                            WindowManagement::none, {"TQ_PAGE_DUMP_DIR=" + dump_dir});
    program.x.give_focus(program.window);
    for (const char* phase : {"xor-then-plain", "read-loop", "random-moments", "scrolling-text",
                              "palette", "mode-change", "pause"}) {
        SCOPED_TRACE(phase);
        if (std::string(phase) == "pause") {
            // Paused mid-animation, the window keeps its picture until the key that resumes.
            ASSERT_TRUE(
                wait_until([&] { return stdout_has(program.run, "animating"); }, PHASE_BOUND));
            std::this_thread::sleep_for(milliseconds{300});
            program.x.press_key(XK_Pause);
            std::this_thread::sleep_for(HELD_FOR);
            const PagePicture held = read_page(program.x);
            std::this_thread::sleep_for(HELD_FOR);
            EXPECT_EQ(pixels_unlike(read_page(program.x), held), 0) << "moved while paused";
            program.x.press_key(XK_space);
        }
        // A wait that never ends (the xor idiom hung so) fails here.
        ASSERT_TRUE(wait_until(
            [&] { return stdout_has(program.run, std::string("phase ") + phase); }, PHASE_BOUND))
            << program.run.stdout_text() << program.run.stderr_text();
        const PagePicture expected =
            page_written(dump_dir + "/" + phase + ".page").value_or(PagePicture{});
        PagePicture shown;
        const bool same =
            wait_until([&] { return pixels_unlike(shown = read_page(program.x), expected) == 0; },
                       SCREEN_BOUND, milliseconds{50});
        if (!same) {
            save_page(shown, picture_file(phase));
            save_page(expected, picture_file((std::string(phase) + "-expected").c_str()));
        }
        EXPECT_TRUE(same) << pixels_unlike(shown, expected) << " pixels unlike the page; saved as "
                          << picture_file(phase);
        program.x.press_key(XK_space);
    }
    // The end prompt, then its key.
    std::this_thread::sleep_for(milliseconds{300});
    program.x.press_key(XK_space);
    const ExitStatus status = program.run.wait_exit(EXIT_BOUND);
    EXPECT_TRUE(status.exited_with(0)) << status << program.run.stderr_text();
}

}  // namespace
}  // namespace tq::e2e
